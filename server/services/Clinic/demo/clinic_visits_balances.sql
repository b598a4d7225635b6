-- The hand-in demo, after clinic_registration.sql and clinic_visits.sql (file names run in
-- order): the check approval code 3020 for the finance group (cw01, which holds 3010 already),
-- and 2 December 2026 handed in only partly: gh01 handed in the morning's two registrations at
-- noon (hand-in 5, not checked); the afternoon's one is still to be handed in. Hand-in 1 stays
-- the checked one, 2 to 4 unchecked.

INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '3020', '缴款审核', '' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '3020');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '24', '3020' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '24' AND PowerID = '3020');
-- Clerks and cashiers open the finance check to cancel their own unchecked hand-ins (3010);
-- only finance approves (3020).
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '11', '3010' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '11' AND PowerID = '3010');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '12', '3010' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '12' AND PowerID = '3010');

INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES ('202612020001', '2026-12-02 08:10:25', '钱进', '男', '38岁', '110101198803180017', 'C0016', '01', '普通门诊(内科)', '1001', '', 1.0000, 5.0000, 6.0000, '1', '', 'gh01', '0301', 0, '', NULL, 5, 0);
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES ('202612020002', '2026-12-02 09:32:40', '林芳', '女', '57岁', '110101196905190028', 'C0017', '03', '专家门诊(内科)', '1001', '', 2.0000, 18.0000, 20.0000, '1', '', 'gh01', '0301', 0, '', NULL, 5, 0);
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES ('202612020003', '2026-12-02 14:20:05', '郭强', '男', '23岁', '110101200306200019', 'C0018', '05', '急诊', '1001', '', 2.0000, 10.0000, 12.0000, '1', '', 'gh01', '0301', 0, '', NULL, 0, 0);
INSERT INTO Fee_Balance (BalanceID, BalanceTypeID, BalanceOpID, BalanceOfficeID, BalanceTime, EndDate, BillCount, ReturnCount, SumMoney, ReturnMoney, CashMoney, PosMoney, ZFBMoney, WXMoney, YBMoney, DiscountMoney, ETCMoney) VALUES (5, 0, 'gh01', '0301', '2026-12-02 12:00:00', '2026-12-03 00:00:00', 2, 0, 26.0000, 0, 26.0000, 0, 0, 0, 0, 0, 0);

INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('ClinReg', '20261202', 3);
UPDATE Sys_Counter SET LastValue = 5 WHERE CounterName = 'Fee_Balance' AND Period = '' AND LastValue < 5;
