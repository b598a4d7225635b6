-- The cash hand-ins' look-ups: a hand-in's records by its number (totals, the sheet, the
-- finance office's "查看明细", a cancel), an operator's returns not yet handed in, the
-- registration query by day and the finance check by hand-in and check time.

CREATE INDEX Clin_Reg_Balance ON Clin_Reg (BalanceID);
CREATE INDEX Clin_Reg_ReturnOp ON Clin_Reg (ReturnOpID, ReturnBalanceID);
CREATE INDEX Clin_Reg_ReturnBalance ON Clin_Reg (ReturnBalanceID);
CREATE INDEX Clin_Reg_RegDate ON Clin_Reg (RegDate);
CREATE INDEX Clin_FeeMaster_BalanceID ON Clin_FeeMaster (BalanceID);
CREATE INDEX Clin_Payment_Balance ON Clin_Payment (BalanceID);
CREATE INDEX Fee_Balance_Time ON Fee_Balance (BalanceTime);
CREATE INDEX Fee_Balance_CheckTime ON Fee_Balance (CheckTime);
