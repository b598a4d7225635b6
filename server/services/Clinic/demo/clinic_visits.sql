-- The outpatient prescriptions demo on the registrations of clinic_registration.sql: the two
-- finished days (30 November and 1 December 2026) with their charged prescriptions, the
-- invoices, one whole and one partial refund, and each cashier's hand-in of the day; today's
-- patients with open prescriptions (today is the database's CURRENT_DATE, UTC on SQLite).
-- Prescriptions are the demo doctors' of the registration's office: mz01 (内科), mz02 (外科),
-- mz03 (特需). Amounts are the items' outpatient prices times the quantities; refund invoices
-- hold negated amounts (docs/protocol.md).

-- Headers: 1-6 charged on the finished days (3 refunded whole), 7-10 open today.
INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo) VALUES (1, '202611300001', '1001', '西药处方', '1001', 'mz01', '4001', 'mz01', '2026-11-30 08:25:00', 0, 1, '202611300001', '');
INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo) VALUES (2, '202611300001', '3001', '临床检验', '1001', 'mz01', '6001', 'mz01', '2026-11-30 08:27:00', 0, 1, '202611300001', '');
INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo) VALUES (3, '202611300003', '1001', '西药处方', '1002', 'mz02', '4001', 'mz02', '2026-11-30 09:20:00', 0, 2, '202611300002', '');
INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo) VALUES (4, '202611300004', '2001', '放射检查', '1003', 'mz03', '6002', 'mz03', '2026-11-30 09:50:00', 0, 1, '202611300004', '');
INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo) VALUES (5, '202612010001', '1001', '西药处方', '1001', 'mz01', '4001', 'mz01', '2026-12-01 08:30:00', 0, 1, '202612010001', '');
INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo) VALUES (6, '202612010003', '3001', '临床检验', '1002', 'mz02', '6001', 'mz02', '2026-12-01 09:30:00', 0, 1, '202612010002', '');
INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo) VALUES (7, replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0001', '1001', '西药处方', '1001', 'mz01', '4001', 'mz01', CURRENT_TIMESTAMP, 0, 0, '', '饭后服');
INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo) VALUES (8, replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0001', '3001', '临床检验', '1001', 'mz01', '6001', 'mz01', CURRENT_TIMESTAMP, 0, 0, '', '');
INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo) VALUES (9, replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0002', '1001', '西药处方', '1001', 'mz01', '4001', 'mz01', CURRENT_TIMESTAMP, 1, 0, '', '');
INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo) VALUES (10, replace(CAST(CURRENT_DATE AS VARCHAR(10)), '-', '') || '0003', '2001', '放射检查', '1002', 'mz02', '6002', 'mz02', CURRENT_TIMESTAMP, 0, 0, '', '');

INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (1, 1, 1, '0101', 207, '卡托普利软膏', '250ml', 2, 1, 54.1190, '支', 27.0595, '4001');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (2, 1, 2, '0101', 208, '卡托普利滴眼液', '0.1g', 1, 1, 70.5180, '支', 70.5180, '4001');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (3, 2, 1, '0203', 10010, '血常规', '', 1, 1, 142.9000, '项', 142.9000, '6001');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (4, 2, 2, '0204', 10011, '尿常规', '', 1, 1, 156.6900, '项', 156.6900, '6001');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (5, 3, 1, '0101', 209, '美托洛尔片', '0.5g', 1, 1, 113.9765, '盒', 113.9765, '4001');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (6, 4, 1, '0204', 10015, '胸部X线摄影', '', 2, 1, 23.7000, '次', 11.8500, '6002');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (7, 5, 1, '0101', 208, '卡托普利滴眼液', '0.1g', 2, 1, 141.0360, '支', 70.5180, '4001');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (8, 6, 1, '0203', 10010, '血常规', '', 1, 1, 142.9000, '项', 142.9000, '6001');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (9, 6, 2, '0204', 10011, '尿常规', '', 1, 1, 156.6900, '项', 156.6900, '6001');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (10, 7, 1, '0101', 207, '卡托普利软膏', '250ml', 1, 1, 27.0595, '支', 27.0595, '4001');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (11, 7, 2, '0101', 1, '阿莫西林片', '0.1g', 2, 1, 89.2170, '盒', 44.6085, '4001');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (12, 8, 1, '0203', 10010, '血常规', '', 1, 1, 142.9000, '项', 142.9000, '6001');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (13, 9, 1, '0101', 209, '美托洛尔片', '0.5g', 1, 1, 113.9765, '盒', 113.9765, '4001');
INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (14, 10, 1, '0204', 10015, '胸部X线摄影', '', 1, 1, 11.8500, '次', 11.8500, '6002');

-- Invoices of 30 November (sf01): two charges, a third refunded whole the same day.
INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, OldFeeID, ReturnState, RecipeIDList, SumPrice, CashMoney, GetMoney, ChargeMoney, OpID, OfficeID, FeeTime, BalanceID, PrintTimes) VALUES ('202611300001', '202611300001', 0, '', 0, '1,2', 424.2270, 424.2270, 470.0000, 45.7730, 'sf01', '0302', '2026-11-30 08:40:00', 3, 1);
INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) VALUES (1, '202611300001', 1, 1, 1, 207, '卡托普利软膏', '250ml', '0101', '支', 2, 27.0595, 54.1190, 0, '4001');
INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) VALUES (2, '202611300001', 1, 2, 2, 208, '卡托普利滴眼液', '0.1g', '0101', '支', 1, 70.5180, 70.5180, 0, '4001');
INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) VALUES (3, '202611300001', 2, 3, 1, 10010, '血常规', '', '0203', '项', 1, 142.9000, 142.9000, 0, '6001');
INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) VALUES (4, '202611300001', 2, 4, 2, 10011, '尿常规', '', '0204', '项', 1, 156.6900, 156.6900, 0, '6001');
INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, OldFeeID, ReturnState, RecipeIDList, SumPrice, CashMoney, GetMoney, ChargeMoney, OpID, OfficeID, FeeTime, BalanceID, PrintTimes) VALUES ('202611300002', '202611300003', 0, '', 2, '3', 113.9765, 113.9765, 120.0000, 6.0235, 'sf01', '0302', '2026-11-30 09:35:00', 3, 1);
INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) VALUES (5, '202611300002', 3, 5, 1, 209, '美托洛尔片', '0.5g', '0101', '盒', 1, 113.9765, 113.9765, 0, '4001');
INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, OldFeeID, ReturnState, RecipeIDList, SumPrice, CashMoney, GetMoney, ChargeMoney, OpID, OfficeID, FeeTime, BalanceID, PrintTimes) VALUES ('202611300003', '202611300003', 1, '202611300002', 0, '3', -113.9765, -113.9765, 0.0000, 0.0000, 'sf01', '0302', '2026-11-30 10:05:00', 3, 1);
INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) VALUES (6, '202611300003', 3, 5, 1, 209, '美托洛尔片', '0.5g', '0101', '盒', -1, 113.9765, -113.9765, 5, '4001');
INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, OldFeeID, ReturnState, RecipeIDList, SumPrice, CashMoney, GetMoney, ChargeMoney, OpID, OfficeID, FeeTime, BalanceID, PrintTimes) VALUES ('202611300004', '202611300004', 0, '', 0, '4', 23.7000, 23.7000, 30.0000, 6.3000, 'sf01', '0302', '2026-11-30 10:10:00', 3, 1);
INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) VALUES (7, '202611300004', 4, 6, 1, 10015, '胸部X线摄影', '', '0204', '次', 2, 11.8500, 23.7000, 0, '6002');

-- 1 December (sf02): a charge, and one whose urine test was refunded.
INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, OldFeeID, ReturnState, RecipeIDList, SumPrice, CashMoney, GetMoney, ChargeMoney, OpID, OfficeID, FeeTime, BalanceID, PrintTimes) VALUES ('202612010001', '202612010001', 0, '', 0, '5', 141.0360, 141.0360, 150.0000, 8.9640, 'sf02', '0302', '2026-12-01 08:45:00', 4, 1);
INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) VALUES (8, '202612010001', 5, 7, 1, 208, '卡托普利滴眼液', '0.1g', '0101', '支', 2, 70.5180, 141.0360, 0, '4001');
INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, OldFeeID, ReturnState, RecipeIDList, SumPrice, CashMoney, GetMoney, ChargeMoney, OpID, OfficeID, FeeTime, BalanceID, PrintTimes) VALUES ('202612010002', '202612010003', 0, '', 1, '6', 299.5900, 299.5900, 300.0000, 0.4100, 'sf02', '0302', '2026-12-01 09:45:00', 4, 1);
INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) VALUES (9, '202612010002', 6, 8, 1, 10010, '血常规', '', '0203', '项', 1, 142.9000, 142.9000, 0, '6001');
INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) VALUES (10, '202612010002', 6, 9, 2, 10011, '尿常规', '', '0204', '项', 1, 156.6900, 156.6900, 0, '6001');
INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, OldFeeID, ReturnState, RecipeIDList, SumPrice, CashMoney, GetMoney, ChargeMoney, OpID, OfficeID, FeeTime, BalanceID, PrintTimes) VALUES ('202612010003', '202612010003', 1, '202612010002', 0, '6', -156.6900, -156.6900, 0.0000, 0.0000, 'sf02', '0302', '2026-12-01 11:00:00', 4, 1);
INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) VALUES (11, '202612010003', 6, 9, 2, 10011, '尿常规', '', '0204', '项', -1, 156.6900, -156.6900, 10, '6001');

-- What the refunds returned.
UPDATE Clin_FeeDetail SET ReturnedQuan = 1 WHERE FeeDetailID IN (5, 10);

-- Each cashier's hand-in of the day (charges counted gross, refunds apart; cash net).
INSERT INTO Fee_Balance (BalanceID, BalanceTypeID, BalanceOpID, BalanceOfficeID, BalanceTime, EndDate, BillCount, ReturnCount, SumMoney, ReturnMoney, CashMoney, PosMoney, ZFBMoney, WXMoney, YBMoney, DiscountMoney, ETCMoney) VALUES (3, 1, 'sf01', '0302', '2026-11-30 17:40:00', '2026-11-30 17:40:00', 3, 1, 561.9035, 113.9765, 447.9270, 0, 0, 0, 0, 0, 0);
INSERT INTO Fee_Balance (BalanceID, BalanceTypeID, BalanceOpID, BalanceOfficeID, BalanceTime, EndDate, BillCount, ReturnCount, SumMoney, ReturnMoney, CashMoney, PosMoney, ZFBMoney, WXMoney, YBMoney, DiscountMoney, ETCMoney) VALUES (4, 1, 'sf02', '0302', '2026-12-01 17:40:00', '2026-12-01 17:40:00', 2, 1, 440.6260, 156.6900, 283.9360, 0, 0, 0, 0, 0, 0);

-- A laboratory result and an image report of day one's tests.
INSERT INTO Clin_RecCheck_LIS (LisID, PatientID, ItemApplyID, ItemName, ResultValue, Unit, RefRange, AbnormalFlag, ReportTime) VALUES (1, '202611300001', '', '白细胞计数', '11.2', '10^9/L', '3.5-9.5', '↑', '2026-11-30 11:00:00');
INSERT INTO Clin_RecCheck_LIS (LisID, PatientID, ItemApplyID, ItemName, ResultValue, Unit, RefRange, AbnormalFlag, ReportTime) VALUES (2, '202611300001', '', '尿蛋白', '阴性', '', '阴性', '', '2026-11-30 11:00:00');
INSERT INTO Clin_RecCheck_PACS (PacsID, PatientID, ItemApplyID, ItemName, Finding, Conclusion, ReportTime) VALUES (1, '202611300004', '', '胸部X线摄影', '双肺纹理清晰，心影不大。', '胸部未见明显异常。', '2026-11-30 11:30:00');

-- The counters the procedures continue from.
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('Clin_RecMaster', '', 10);
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('Clin_RecDetail', '', 14);
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('ClinFee', '20261130', 4);
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('ClinFee', '20261201', 3);
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('Clin_FeeDetail', '', 11);
UPDATE Sys_Counter SET LastValue = 4 WHERE CounterName = 'Fee_Balance' AND Period = '' AND LastValue < 4;
