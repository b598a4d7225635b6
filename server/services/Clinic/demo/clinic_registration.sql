-- The outpatient registration demo: the module's access codes on the demo hospital's work
-- groups (registration clerk gh01, cashiers sf01/sf02, doctors, the village doctor, the
-- treatment nurse, finance), registration types, students, two finished days (30 November and
-- 1 December 2026: registrations of every payment type, a returned one, the clerk's hand-in of
-- each day) and today's patients, not yet handed in. Today is the database's CURRENT_DATE
-- (UTC on SQLite). A code or work-group right another module's demo added is not added twice.
-- The finance level "30" is left to its module: the hand-in check stands at the top of the tree.

INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '40', '门诊', '' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '40');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '4010', '门诊挂号', '40' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '4010');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '4020', '门诊患者', '40' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '4020');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '4021', '门诊处方', '40' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '4021');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '4022', '执行处方', '40' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '4022');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '4025', '村医门诊', '40' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '4025');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '4030', '门诊收费', '40' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '4030');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '403010', '收费', '4030' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '403010');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '403020', '退费', '4030' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '403020');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '403030', '门诊收费缴款', '4030' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '403030');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '403040', '挂号缴款', '4030' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '403040');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '4040', '门诊查询', '40' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '4040');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '4050', '查询全部发票', '40' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '4050');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '3010', '结算审核', '' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '3010');

-- 11 挂号员, 12 门诊收费员, 13 门诊医生, 14 村医, 16 治疗护士, 19 医技人员, 24 财务.
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '11', '4010' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '11' AND PowerID = '4010');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '11', '403040' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '11' AND PowerID = '403040');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '11', '4040' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '11' AND PowerID = '4040');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '12', '403010' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '12' AND PowerID = '403010');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '12', '403020' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '12' AND PowerID = '403020');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '12', '403030' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '12' AND PowerID = '403030');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '12', '4040' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '12' AND PowerID = '4040');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '13', '4020' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '13' AND PowerID = '4020');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '13', '4021' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '13' AND PowerID = '4021');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '14', '4025' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '14' AND PowerID = '4025');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '16', '4022' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '16' AND PowerID = '4022');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '19', '4022' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '19' AND PowerID = '4022');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '24', '3010' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '24' AND PowerID = '3010');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '24', '4040' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '24' AND PowerID = '4040');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '24', '4050' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '24' AND PowerID = '4050');

-- Registration types; 09 is no longer offered.
INSERT INTO Clin_RegType (RegTypeID, RegTypeName, OfficeID, RegPrice, DiagPrice, PyCode, StopSign) VALUES ('01', '普通门诊(内科)', '1001', 1.0000, 5.0000, 'PTMZNK', 0);
INSERT INTO Clin_RegType (RegTypeID, RegTypeName, OfficeID, RegPrice, DiagPrice, PyCode, StopSign) VALUES ('02', '普通门诊(外科)', '1002', 1.0000, 5.0000, 'PTMZWK', 0);
INSERT INTO Clin_RegType (RegTypeID, RegTypeName, OfficeID, RegPrice, DiagPrice, PyCode, StopSign) VALUES ('03', '专家门诊(内科)', '1001', 2.0000, 18.0000, 'ZJMZNK', 0);
INSERT INTO Clin_RegType (RegTypeID, RegTypeName, OfficeID, RegPrice, DiagPrice, PyCode, StopSign) VALUES ('04', '特需门诊', '1003', 5.0000, 50.0000, 'TXMZ', 0);
INSERT INTO Clin_RegType (RegTypeID, RegTypeName, OfficeID, RegPrice, DiagPrice, PyCode, StopSign) VALUES ('05', '急诊', '1001', 2.0000, 10.0000, 'JZ', 0);
INSERT INTO Clin_RegType (RegTypeID, RegTypeName, OfficeID, RegPrice, DiagPrice, PyCode, StopSign) VALUES ('06', '村卫生室', '1005', 0.5000, 2.0000, 'CWSS', 0);
INSERT INTO Clin_RegType (RegTypeID, RegTypeName, OfficeID, RegPrice, DiagPrice, PyCode, StopSign) VALUES ('09', '义诊', '1001', 0.0000, 0.0000, 'YZ', 1);

-- Students of the school next door.
INSERT INTO Clin_Student (StudentID, StudentName, Sex, SchoolName, ClassName, PyCode) VALUES ('S2026001', '陈静', '女', '实验小学', '三年级一班', 'CJ');
INSERT INTO Clin_Student (StudentID, StudentName, Sex, SchoolName, ClassName, PyCode) VALUES ('S2026002', '林晓', '男', '实验小学', '三年级一班', 'LX');
INSERT INTO Clin_Student (StudentID, StudentName, Sex, SchoolName, ClassName, PyCode) VALUES ('S2026003', '高远', '男', '第一中学', '初二三班', 'GY');
INSERT INTO Clin_Student (StudentID, StudentName, Sex, SchoolName, ClassName, PyCode) VALUES ('S2026004', '许诺', '女', '第一中学', '初二三班', 'XN');
INSERT INTO Clin_Student (StudentID, StudentName, Sex, SchoolName, ClassName, PyCode) VALUES ('S2026005', '邓宇', '男', '第一中学', '高一二班', 'DY');

-- 30 November 2026, handed in by gh01 as hand-in 1.
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES ('202611300001', '2026-11-30 08:02:11', '张伟', '男', '45岁', '110101198101010011', 'C0001', '01', '普通门诊(内科)', '1001', '', 1.0000, 5.0000, 6.0000, '1', '', 'gh01', '0301', 0, '', NULL, 1, 0);
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES ('202611300002', '2026-11-30 08:15:40', '王芳', '女', '32岁', '110101199402020022', 'C0002', '03', '专家门诊(内科)', '1001', '', 2.0000, 18.0000, 20.0000, '11', '', 'gh01', '0301', 0, '', NULL, 1, 0);
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES ('202611300003', '2026-11-30 09:01:05', '李娜', '女', '28岁', '110101199803030023', 'C0003', '02', '普通门诊(外科)', '1002', '', 1.0000, 5.0000, 6.0000, '10', '', 'gh01', '0301', 0, '', NULL, 1, 0);
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES ('202611300004', '2026-11-30 09:30:27', '刘洋', '男', '60岁', '110101196604040014', 'C0004', '04', '特需门诊', '1003', '', 5.0000, 50.0000, 55.0000, '4', '', 'gh01', '0301', 0, '', NULL, 1, 0);
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES ('202611300005', '2026-11-30 10:12:50', '陈静', '女', '8岁', '110101201805050025', 'C0005', '01', '普通门诊(内科)', '1001', '', 1.0000, 5.0000, 6.0000, '1', 'S2026001', 'gh01', '0301', 0, '', NULL, 1, 0);
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES ('202611300006', '2026-11-30 10:40:03', '杨磊', '男', '35岁', '110101199106060016', 'C0006', '01', '普通门诊(内科)', '1001', '', 1.0000, 5.0000, 6.0000, '11', '', 'gh01', '0301', 1, 'gh01', '2026-11-30 10:52:30', 1, 1);
INSERT INTO Clin_PayIDDraw (PayID, OpID, DrawTime, UsedSign) VALUES ('20261130000001', 'gh01', '2026-11-30 08:15:52', 1);
INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, CancelSign, PowerTranID, TrID, RefundOrderID, IsTranCancel, OrigPayID, RefundPayID, OpID, OpOfficeID, PayTime, BalanceID) VALUES ('20261130000001', '202611300002', '', '11', 20.0000, 1, 0, '300001', 300001, '0', 0, '', '', 'gh01', '0301', '2026-11-30 08:15:52', 1);
INSERT INTO Clin_PayIDDraw (PayID, OpID, DrawTime, UsedSign) VALUES ('20261130000002', 'gh01', '2026-11-30 09:01:20', 1);
INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, CancelSign, PowerTranID, TrID, RefundOrderID, IsTranCancel, OrigPayID, RefundPayID, OpID, OpOfficeID, PayTime, BalanceID) VALUES ('20261130000002', '202611300003', '', '10', 6.0000, 1, 0, '300002', 300002, '0', 0, '', '', 'gh01', '0301', '2026-11-30 09:01:20', 1);
INSERT INTO Clin_PayIDDraw (PayID, OpID, DrawTime, UsedSign) VALUES ('20261130000003', 'gh01', '2026-11-30 09:30:45', 1);
INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, CancelSign, PowerTranID, TrID, RefundOrderID, IsTranCancel, OrigPayID, RefundPayID, OpID, OpOfficeID, PayTime, BalanceID) VALUES ('20261130000003', '202611300004', '', '4', 55.0000, 1, 0, '300003', 300003, '0', 0, '', '', 'gh01', '0301', '2026-11-30 09:30:45', 1);
INSERT INTO Clin_PayIDDraw (PayID, OpID, DrawTime, UsedSign) VALUES ('20261130000004', 'gh01', '2026-11-30 10:40:15', 1);
INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, CancelSign, PowerTranID, TrID, RefundOrderID, IsTranCancel, OrigPayID, RefundPayID, OpID, OpOfficeID, PayTime, BalanceID) VALUES ('20261130000004', '202611300006', '', '11', 6.0000, 1, 1, '300004', 300004, '0', 0, '', '20261130000005', 'gh01', '0301', '2026-11-30 10:40:15', 1);
INSERT INTO Clin_PayIDDraw (PayID, OpID, DrawTime, UsedSign) VALUES ('20261130000005', 'gh01', '2026-11-30 10:52:31', 1);
INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, CancelSign, PowerTranID, TrID, RefundOrderID, IsTranCancel, OrigPayID, RefundPayID, OpID, OpOfficeID, PayTime, BalanceID) VALUES ('20261130000005', '202611300006', '', '11', -6.0000, 1, 1, '300004', 300004, 'R300004', 1, '20261130000004', '', 'gh01', '0301', '2026-11-30 10:52:31', 1);
INSERT INTO Fee_Balance (BalanceID, BalanceTypeID, BalanceOpID, BalanceOfficeID, BalanceTime, EndDate, BillCount, ReturnCount, SumMoney, ReturnMoney, CashMoney, PosMoney, ZFBMoney, WXMoney, YBMoney, DiscountMoney, ETCMoney, CheckSign, CheckOpID, CheckTime) VALUES (1, 0, 'gh01', '0301', '2026-11-30 17:30:00', '2026-11-30 17:30:00', 6, 1, 99.0000, 6.0000, 12.0000, 55.0000, 6.0000, 20.0000, 0, 0, 0, 1, 'cw01', '2026-12-01 09:00:00');

-- 1 December 2026, handed in by gh01 as hand-in 2 (not yet checked).
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES ('202612010001', '2026-12-01 08:05:00', '赵敏', '女', '50岁', '110101197607070027', 'C0007', '01', '普通门诊(内科)', '1001', '', 1.0000, 5.0000, 6.0000, '1', '', 'gh01', '0301', 0, '', NULL, 2, 0);
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES ('202612010002', '2026-12-01 08:20:33', '黄勇', '男', '41岁', '110101198508080018', 'C0008', '03', '专家门诊(内科)', '1001', '', 2.0000, 18.0000, 20.0000, '4', '', 'gh01', '0301', 0, '', NULL, 2, 0);
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES ('202612010003', '2026-12-01 09:10:12', '周杰', '男', '19岁', '110101200709090019', 'C0009', '02', '普通门诊(外科)', '1002', '', 1.0000, 5.0000, 6.0000, '11', 'S2026005', 'gh01', '0301', 0, '', NULL, 2, 0);
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES ('202612010004', '2026-12-01 10:02:47', '吴霞', '女', '66岁', '110101196010100020', 'C0010', '05', '急诊', '1001', '', 2.0000, 10.0000, 12.0000, '10', '', 'gh01', '0301', 0, '', NULL, 2, 0);
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES ('202612010005', '2026-12-01 10:30:18', '孙浩', '男', '30岁', '110101199611110011', 'C0011', '01', '普通门诊(内科)', '1001', '', 1.0000, 5.0000, 6.0000, '1', '', 'gh01', '0301', 1, 'gh01', '2026-12-01 10:45:00', 2, 2);
INSERT INTO Clin_PayIDDraw (PayID, OpID, DrawTime, UsedSign) VALUES ('20261201000001', 'gh01', '2026-12-01 08:20:50', 1);
INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, CancelSign, PowerTranID, TrID, RefundOrderID, IsTranCancel, OrigPayID, RefundPayID, OpID, OpOfficeID, PayTime, BalanceID) VALUES ('20261201000001', '202612010002', '', '4', 20.0000, 1, 0, '301001', 301001, '0', 0, '', '', 'gh01', '0301', '2026-12-01 08:20:50', 2);
INSERT INTO Clin_PayIDDraw (PayID, OpID, DrawTime, UsedSign) VALUES ('20261201000002', 'gh01', '2026-12-01 09:10:30', 1);
INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, CancelSign, PowerTranID, TrID, RefundOrderID, IsTranCancel, OrigPayID, RefundPayID, OpID, OpOfficeID, PayTime, BalanceID) VALUES ('20261201000002', '202612010003', '', '11', 6.0000, 1, 0, '301002', 301002, '0', 0, '', '', 'gh01', '0301', '2026-12-01 09:10:30', 2);
INSERT INTO Clin_PayIDDraw (PayID, OpID, DrawTime, UsedSign) VALUES ('20261201000003', 'gh01', '2026-12-01 10:03:02', 1);
INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, CancelSign, PowerTranID, TrID, RefundOrderID, IsTranCancel, OrigPayID, RefundPayID, OpID, OpOfficeID, PayTime, BalanceID) VALUES ('20261201000003', '202612010004', '', '10', 12.0000, 1, 0, '301003', 301003, '0', 0, '', '', 'gh01', '0301', '2026-12-01 10:03:02', 2);
INSERT INTO Fee_Balance (BalanceID, BalanceTypeID, BalanceOpID, BalanceOfficeID, BalanceTime, EndDate, BillCount, ReturnCount, SumMoney, ReturnMoney, CashMoney, PosMoney, ZFBMoney, WXMoney, YBMoney, DiscountMoney, ETCMoney) VALUES (2, 0, 'gh01', '0301', '2026-12-01 17:30:00', '2026-12-01 17:30:00', 5, 1, 50.0000, 6.0000, 6.0000, 20.0000, 12.0000, 6.0000, 0, 0, 0);

-- Today's patients, registered by gh01 and not yet handed in.
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES (replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0001', CURRENT_TIMESTAMP, '郑洁', '女', '27岁', '110101199912120022', 'C0012', '01', '普通门诊(内科)', '1001', 'mz01', 1.0000, 5.0000, 6.0000, '1', '', 'gh01', '0301', 0, '', NULL, 0, 0);
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES (replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0002', CURRENT_TIMESTAMP, '冯军', '男', '52岁', '110101197401130013', 'C0013', '03', '专家门诊(内科)', '1001', 'mz01', 2.0000, 18.0000, 20.0000, '1', '', 'gh01', '0301', 0, '', NULL, 0, 0);
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES (replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0003', CURRENT_TIMESTAMP, '何丽', '女', '36岁', '110101199002140024', 'C0014', '02', '普通门诊(外科)', '1002', '', 1.0000, 5.0000, 6.0000, '11', '', 'gh01', '0301', 0, '', NULL, 0, 0);
INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, RegTypeID, RegTypeName, OfficeID, DoctorID, RegPrice, DiagPrice, SumPrice, PayTypeID, StudentID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID, ReturnBalanceID) VALUES (replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0004', CURRENT_TIMESTAMP, '马超', '男', '44岁', '110101198203150015', 'C0015', '01', '普通门诊(内科)', '1001', '', 1.0000, 5.0000, 6.0000, '1', '', 'gh01', '0301', 0, '', NULL, 0, 0);
INSERT INTO Clin_PayIDDraw (PayID, OpID, DrawTime, UsedSign) VALUES (replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '000001', 'gh01', CURRENT_TIMESTAMP, 1);
INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, CancelSign, PowerTranID, TrID, RefundOrderID, IsTranCancel, OrigPayID, RefundPayID, OpID, OpOfficeID, PayTime, BalanceID) VALUES (replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '000001', replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0003', '', '11', 6.0000, 1, 0, '302001', 302001, '0', 0, '', '', 'gh01', '0301', CURRENT_TIMESTAMP, 0);

-- Two patients the internal medicine doctor sent to the ward with a diagnosis: the admission
-- desk's pick list of registrations to admit offers them.
UPDATE Clin_Reg SET ICD10 = 'J18.9', SickName = '肺炎', ClinDoctorID = 'mz01', HospOfficeID = '2001', HospDoctorID = 'ys01'
WHERE ClinID = '202612010004';
UPDATE Clin_Reg SET ICD10 = 'I10', SickName = '原发性高血压', ClinDoctorID = 'mz01', HospOfficeID = '2001', HospDoctorID = 'ys01'
WHERE ClinID = replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0002';

-- The counters go on after the demo's numbers.
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('ClinReg', '20261130', 6);
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('ClinReg', '20261201', 5);
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('ClinReg', replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', ''), 4);
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('ClinPayID', '20261130', 5);
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('ClinPayID', '20261201', 3);
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('ClinPayID', replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', ''), 1);
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('Fee_Balance', '', 2);
