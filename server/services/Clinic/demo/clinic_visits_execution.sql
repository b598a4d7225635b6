-- The execution demo (after clinic_visits.sql: demo files run in name order) on the
-- registrations of clinic_registration.sql and the prescriptions of clinic_visits.sql: the
-- pharmacists' right to execute, a treatment kind the treatment room (1004) executes, the
-- outpatient pharmacy's (4001) stock of the demo prescriptions' drugs by a purchase bill of its
-- own, today's charged prescriptions of patient <today>0004 waiting for the pharmacy (yf01) and
-- the treatment room (zl01), application-form numbers with the laboratory and imaging results
-- of the finished days, and their treatment records.

-- 15 药剂师 execute and dispense (16 治疗护士 and 19 医技人员 hold 4022 already).
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '15', '4022' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '15' AND PowerID = '4022');

-- Treatments the treatment room executes.
INSERT INTO Base_RecipeType (RecTypeID, RecType, RootRecTypeID, UseArea, ExecOfficeID)
SELECT '50', '治疗', '50', 0, '1004' WHERE NOT EXISTS (SELECT 1 FROM Base_RecipeType WHERE RecTypeID = '50');
INSERT INTO Base_RecipeType (RecTypeID, RecType, RootRecTypeID, UseArea, ExecOfficeID)
SELECT '5001', '门诊治疗', '50', 0, '1004' WHERE NOT EXISTS (SELECT 1 FROM Base_RecipeType WHERE RecTypeID = '5001');

-- 1 December: the outpatient pharmacy bought 50 of each drug the demo prescriptions name.
INSERT INTO Med_InOutMaster (InOutID, SchemaTable, InOutState, InOutTypeID, InOutName, InOutSign, ApplyOpID, ApplyOpName, ApplyOfficeID, ApplyOfficeName, AcceptOfficeID, AcceptOfficeName, AcceptTime, SubmitTime, ExecuteTime, Memo) VALUES ('202612010001', 'Bill', 20, '0101', '采购入库', 1, 'yf01', '门诊药剂师', '4001', '门诊药房', '', '', '2026-12-01 08:00:00', '2026-12-01 08:00:00', '2026-12-01 08:00:00', '门诊处方备药');
INSERT INTO Med_InOutDetail (DetailID, InOutID, FeeID, FeeName, Spec, Unit, PlanQuan, Quan, Price, SumPrice, InPrice, InMoney) VALUES (93, '202612010001', 1, '阿莫西林片', '0.1g', '盒', 50, 50, 44.6085, 2230.4250, 38.7900, 1939.5000);
INSERT INTO Med_InOutDetail (DetailID, InOutID, FeeID, FeeName, Spec, Unit, PlanQuan, Quan, Price, SumPrice, InPrice, InMoney) VALUES (94, '202612010001', 207, '卡托普利软膏', '250ml', '支', 50, 50, 27.0595, 1352.9750, 23.5300, 1176.5000);
INSERT INTO Med_InOutDetail (DetailID, InOutID, FeeID, FeeName, Spec, Unit, PlanQuan, Quan, Price, SumPrice, InPrice, InMoney) VALUES (95, '202612010001', 208, '卡托普利滴眼液', '0.1g', '支', 50, 50, 70.5180, 3525.9000, 61.3200, 3066.0000);
INSERT INTO Med_InOutDetail (DetailID, InOutID, FeeID, FeeName, Spec, Unit, PlanQuan, Quan, Price, SumPrice, InPrice, InMoney) VALUES (96, '202612010001', 209, '美托洛尔片', '0.5g', '盒', 50, 50, 113.9765, 5698.8250, 99.1100, 4955.5000);
INSERT INTO Med_StockLot (OfficeID, FeeID, LotNo, Quan, InPrice, InTime) VALUES ('4001', 1, '202612010001-1', 50, 38.7900, '2026-12-01 08:00:00');
INSERT INTO Med_StockLot (OfficeID, FeeID, LotNo, Quan, InPrice, InTime) VALUES ('4001', 207, '202612010001-207', 50, 23.5300, '2026-12-01 08:00:00');
INSERT INTO Med_StockLot (OfficeID, FeeID, LotNo, Quan, InPrice, InTime) VALUES ('4001', 208, '202612010001-208', 50, 61.3200, '2026-12-01 08:00:00');
INSERT INTO Med_StockLot (OfficeID, FeeID, LotNo, Quan, InPrice, InTime) VALUES ('4001', 209, '202612010001-209', 50, 99.1100, '2026-12-01 08:00:00');
INSERT INTO Med_StockJournal (OfficeID, FeeID, LotNo, Quan, InPrice, SourceKind, SourceID, SourceLine, OpID, ChangeTime, CheckID) VALUES ('4001', 1, '202612010001-1', 50, 38.7900, 'InOut', '202612010001', 93, 'yf01', '2026-12-01 08:00:00', 0);
INSERT INTO Med_StockJournal (OfficeID, FeeID, LotNo, Quan, InPrice, SourceKind, SourceID, SourceLine, OpID, ChangeTime, CheckID) VALUES ('4001', 207, '202612010001-207', 50, 23.5300, 'InOut', '202612010001', 94, 'yf01', '2026-12-01 08:00:00', 0);
INSERT INTO Med_StockJournal (OfficeID, FeeID, LotNo, Quan, InPrice, SourceKind, SourceID, SourceLine, OpID, ChangeTime, CheckID) VALUES ('4001', 208, '202612010001-208', 50, 61.3200, 'InOut', '202612010001', 95, 'yf01', '2026-12-01 08:00:00', 0);
INSERT INTO Med_StockJournal (OfficeID, FeeID, LotNo, Quan, InPrice, SourceKind, SourceID, SourceLine, OpID, ChangeTime, CheckID) VALUES ('4001', 209, '202612010001-209', 50, 99.1100, 'InOut', '202612010001', 96, 'yf01', '2026-12-01 08:00:00', 0);
INSERT INTO Med_Stock (OfficeID, FeeID, Quan, StockMoney)
SELECT '4001', i.FeeID, 0, 0 FROM Base_ItemInfo i WHERE i.FeeID IN (1, 207, 208, 209) AND NOT EXISTS (SELECT 1 FROM Med_Stock s WHERE s.OfficeID = '4001' AND s.FeeID = i.FeeID);
UPDATE Med_Stock SET Quan = Quan + 50, StockMoney = StockMoney + 1939.5000 WHERE OfficeID = '4001' AND FeeID = 1;
UPDATE Med_Stock SET Quan = Quan + 50, StockMoney = StockMoney + 1176.5000 WHERE OfficeID = '4001' AND FeeID = 207;
UPDATE Med_Stock SET Quan = Quan + 50, StockMoney = StockMoney + 3066.0000 WHERE OfficeID = '4001' AND FeeID = 208;
UPDATE Med_Stock SET Quan = Quan + 50, StockMoney = StockMoney + 4955.5000 WHERE OfficeID = '4001' AND FeeID = 209;
INSERT INTO Sys_Counter (CounterName, Period, LastValue)
SELECT 'MedInOut', '20261201', 1 WHERE NOT EXISTS (SELECT 1 FROM Sys_Counter WHERE CounterName = 'MedInOut' AND Period = '20261201');
UPDATE Sys_Counter SET LastValue = 96 WHERE CounterName = 'MedInOutDetail' AND Period = '' AND LastValue < 96;

-- Today: mz01's western prescription (11) for the pharmacy and nebulisation (12) for the
-- treatment room, charged together by sf02 and not executed yet.
INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo) VALUES (11, replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0004', '1001', '西药处方', '1001', 'mz01', '4001', 'mz01', CURRENT_TIMESTAMP, 0, 1, replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0001', '饭后服');
INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo, ItemApplyID) VALUES (12, replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0004', '5001', '门诊治疗', '1001', 'mz01', '1004', 'mz01', CURRENT_TIMESTAMP, 0, 1, replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0001', '', 'SQ' || replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0012');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID, DrugUse, Frequency) VALUES (15, 11, 1, '0101', 1, '阿莫西林片', '0.1g', 2, 1, 89.2170, '盒', 44.6085, '4001', '口服', '每日三次');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID, DrugUse, Frequency) VALUES (16, 11, 2, '0101', 208, '卡托普利滴眼液', '0.1g', 1, 1, 70.5180, '支', 70.5180, '4001', '滴眼', '每日两次');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (17, 12, 1, '0203', 10006, '雾化吸入', '', 1, 1, 87.7400, '次', 87.7400, '1004');
INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, OldFeeID, ReturnState, RecipeIDList, SumPrice, CashMoney, GetMoney, ChargeMoney, OpID, OfficeID, FeeTime, BalanceID, PrintTimes) VALUES (replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0001', replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0004', 0, '', 0, '11,12', 247.4750, 247.4750, 250.0000, 2.5250, 'sf02', '0302', CURRENT_TIMESTAMP, 0, 1);
INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) VALUES (12, replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0001', 11, 15, 1, 1, '阿莫西林片', '0.1g', '0101', '盒', 2, 44.6085, 89.2170, 0, '4001');
INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) VALUES (13, replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0001', 11, 16, 2, 208, '卡托普利滴眼液', '0.1g', '0101', '支', 1, 70.5180, 70.5180, 0, '4001');
INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) VALUES (14, replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0001', 12, 17, 1, 10006, '雾化吸入', '', '0203', '次', 1, 87.7400, 87.7400, 0, '1004');
UPDATE Sys_Counter SET LastValue = 12 WHERE CounterName = 'Clin_RecMaster' AND Period = '' AND LastValue < 12;
UPDATE Sys_Counter SET LastValue = 17 WHERE CounterName = 'Clin_RecDetail' AND Period = '' AND LastValue < 17;
UPDATE Sys_Counter SET LastValue = 14 WHERE CounterName = 'Clin_FeeDetail' AND Period = '' AND LastValue < 14;
INSERT INTO Sys_Counter (CounterName, Period, LastValue)
SELECT 'ClinFee', replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', ''), 1 WHERE NOT EXISTS (SELECT 1 FROM Sys_Counter WHERE CounterName = 'ClinFee' AND Period = replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', ''));

-- Application-form numbers of the finished days' tests and of today's X-ray.
UPDATE Clin_RecMaster SET ItemApplyID = 'SQ202611300002' WHERE RecipeID = 2;
UPDATE Clin_RecMaster SET ItemApplyID = 'SQ202611300004' WHERE RecipeID = 4;
UPDATE Clin_RecMaster SET ItemApplyID = 'SQ202612010006' WHERE RecipeID = 6;
UPDATE Clin_RecMaster SET ItemApplyID = 'SQ' || replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0010' WHERE RecipeID = 10;

-- Laboratory results of the finished days (the two of 30 November named by their form).
UPDATE Clin_RecCheck_LIS SET ItemApplyID = 'SQ202611300002' WHERE LisID IN (1, 2);
INSERT INTO Clin_RecCheck_LIS (LisID, PatientID, ItemApplyID, ItemName, ResultValue, Unit, RefRange, AbnormalFlag, ReportTime) VALUES (3, '202611300001', 'SQ202611300002', '红细胞计数', '4.62', '10^12/L', '4.3-5.8', '', '2026-11-30 11:00:00');
INSERT INTO Clin_RecCheck_LIS (LisID, PatientID, ItemApplyID, ItemName, ResultValue, Unit, RefRange, AbnormalFlag, ReportTime) VALUES (4, '202611300001', 'SQ202611300002', '血红蛋白', '138', 'g/L', '130-175', '', '2026-11-30 11:00:00');
INSERT INTO Clin_RecCheck_LIS (LisID, PatientID, ItemApplyID, ItemName, ResultValue, Unit, RefRange, AbnormalFlag, ReportTime) VALUES (5, '202612010003', 'SQ202612010006', '白细胞计数', '6.8', '10^9/L', '3.5-9.5', '', '2026-12-01 10:40:00');
INSERT INTO Clin_RecCheck_LIS (LisID, PatientID, ItemApplyID, ItemName, ResultValue, Unit, RefRange, AbnormalFlag, ReportTime) VALUES (6, '202612010003', 'SQ202612010006', '中性粒细胞百分比', '78.5', '%', '40-75', '↑', '2026-12-01 10:40:00');
INSERT INTO Clin_RecCheck_LIS (LisID, PatientID, ItemApplyID, ItemName, ResultValue, Unit, RefRange, AbnormalFlag, ReportTime) VALUES (7, '202612010003', 'SQ202612010006', '血小板计数', '215', '10^9/L', '125-350', '', '2026-12-01 10:40:00');

-- The chest X-ray's report, named by its form.
UPDATE Clin_RecCheck_PACS SET ItemApplyID = 'SQ202611300004' WHERE PacsID = 1;

-- What the laboratory (yj01) recorded on the tests it executed.
INSERT INTO Clin_RecCheck (CheckID, RecipeID, CheckResult, CheckOpID, CheckTime) VALUES (1, 2, '已采血、留尿，标本合格，结果已发送。', 'yj01', '2026-11-30 09:10:00');
INSERT INTO Clin_RecCheck (CheckID, RecipeID, CheckResult, CheckOpID, CheckTime) VALUES (2, 6, '已采血，尿常规已退费未做。', 'yj01', '2026-12-01 10:00:00');
INSERT INTO Sys_Counter (CounterName, Period, LastValue)
SELECT 'Clin_RecCheck', '', 2 WHERE NOT EXISTS (SELECT 1 FROM Sys_Counter WHERE CounterName = 'Clin_RecCheck' AND Period = '');
