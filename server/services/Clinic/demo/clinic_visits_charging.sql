-- The charging demo, after the other outpatient demo files (file names run in order): the
-- refund-invoice code 9258 for the cashiers (sf01/sf02, who charge with 403010 and prepare
-- refunds with 403020 already; the village doctor cy01 charges with 4025), the terminal payment
-- buttons of the charging dialog switched on, a discount of 5% on expert registrations (type
-- 03) and 10% at the village clinic (type 06), and a WeChat payment of 50.00 that today's
-- patient 0002 made toward the western prescription (9) still to be charged. Today's open
-- prescriptions 7 and 8 (patient 0001), 9 (0002) and 10 (0003) are what the cashiers charge.

INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '92', '专项权限', '' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '92');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '9258', '门诊退费发票', '92' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '9258');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '12', '9258' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '12' AND PowerID = '9258');

UPDATE Sys_Param SET ParamValue = 'True' WHERE ParamName IN ('Clin.Fee.PayAsPos', 'Clin.Fee.PayAsZFB', 'Clin.Fee.PayAsWX');

INSERT INTO Clin_DiscountRule (RuleID, RegTypeID, FeeTypeID, Rate, StopSign) VALUES (1, '03', 0, 0.0500, 0);
INSERT INTO Clin_DiscountRule (RuleID, RegTypeID, FeeTypeID, Rate, StopSign) VALUES (2, '06', 0, 0.1000, 0);

INSERT INTO Clin_PayIDDraw (PayID, OpID, DrawTime, UsedSign) VALUES (replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '000002', 'sf01', CURRENT_TIMESTAMP, 1);
INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, CancelSign, PowerTranID, TrID, RefundOrderID, IsTranCancel, OrigPayID, RefundPayID, OpID, OpOfficeID, PayTime, BalanceID, TranCardNum) VALUES (replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '000002', replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0002', '', '11', 50.0000, 0, 0, '302002', 302002, '0', 0, '', '', 'sf01', '0302', CURRENT_TIMESTAMP, 0, '8866');
UPDATE Sys_Counter SET LastValue = 2 WHERE CounterName = 'ClinPayID' AND Period = replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') AND LastValue < 2;
