-- The inpatient pharmacy, forms and surgery demo, after the orders: stock in the inpatient
-- pharmacy (4002) for every active drug it did not hold yet, a pending day (2026-12-15) of
-- ward 2001's long-term drug orders waiting for it (booked as the order execution books them,
-- the day marked executed), application forms over the charge groups and two surgery
-- applications.

-- A lot of 500 for each active drug the pharmacy has no stock row of.
INSERT INTO Med_StockLot (OfficeID, FeeID, LotNo, Quan, InPrice, InTime)
SELECT '4002', i.FeeID, 'ZY20261201', 500, i.InPrice, '2026-12-01 09:00:00' FROM Base_ItemInfo i
WHERE i.FeeSign = 1 AND i.StopSign <> '7' AND NOT EXISTS (SELECT 1 FROM Med_Stock s WHERE s.OfficeID = '4002' AND s.FeeID = i.FeeID);
INSERT INTO Med_StockJournal (OfficeID, FeeID, LotNo, Quan, InPrice, SourceKind, SourceID, SourceLine, OpID, ChangeTime)
SELECT '4002', l.FeeID, l.LotNo, l.Quan, l.InPrice, 'InOut', 'ZY20261201', 0, 'yf02', l.InTime FROM Med_StockLot l
WHERE l.OfficeID = '4002' AND l.LotNo = 'ZY20261201';
INSERT INTO Med_Stock (OfficeID, FeeID, Quan, StockMoney)
SELECT '4002', l.FeeID, l.Quan, l.Quan * l.InPrice FROM Med_StockLot l
WHERE l.OfficeID = '4002' AND l.LotNo = 'ZY20261201' AND NOT EXISTS (SELECT 1 FROM Med_Stock s WHERE s.OfficeID = '4002' AND s.FeeID = l.FeeID);

-- The pending day: ward 2001's long-term drug orders running on 2026-12-15 and not executed
-- for it, one line each at the item's inpatient price, for the pharmacy of the order.
INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, OfficeID, ExecOfficeID, AdviceID, ApplyID, SeqID, FeeID, FeeName, Specs, Unit, StatTypeID, Price, Quan, Amount, FeeDate, OpID, CancelSign, OrigFeeDetailID, CancelReason, HospFeeID, MedApplyID, BookTime)
SELECT 600000 + a.AdviceID, a.HospID, p.OfficeID, a.ExecOfficeID, a.AdviceID, 0, a.SeqID, a.FeeID, i.FeeName, i.Spec, i.Unit, i.StatTypeID, i.HPrice, a.Quan, i.HPrice * a.Quan, '2026-12-15 00:00:00', 'hs01', 0, 0, '', '', '', '2026-12-15 08:30:00'
FROM Hosp_Advice a JOIN Hosp_Patient p ON p.HospID = a.HospID JOIN Base_ItemInfo i ON i.FeeID = a.FeeID
WHERE p.OfficeID = '2001' AND p.HospSign IN (1, 2) AND a.AdviceTypeID = 1 AND a.StopSign = 0 AND i.FeeSign = 1 AND a.ExecOfficeID = '4002'
  AND a.Quan > 0 AND substr(CAST(a.BeginDate AS TEXT), 1, 10) <= '2026-12-15'
  AND NOT EXISTS (SELECT 1 FROM Hosp_AdviceExecDay x WHERE x.AdviceID = a.AdviceID AND x.ExecDate = '2026-12-15');
INSERT INTO Hosp_AdviceExecDay (AdviceID, ExecDate, HospID, OpID, ExecTime)
SELECT d.AdviceID, '2026-12-15', d.HospID, 'hs01', '2026-12-15 08:30:00' FROM Hosp_FeeDetail d
WHERE d.FeeDetailID > 600000 AND d.FeeDetailID < 700000 AND d.FeeDate = '2026-12-15 00:00:00';

-- Forms: a chest film and the liver and kidney functions for 2026000004, a blood and urine
-- routine for 2026000005 (executed by the lab), all applied by ys01 on ward 2001.
INSERT INTO Hosp_ApplyMaster (ApplyID, HospID, GroupID, GroupName, RecTypeID, ApplyOfficeID, ExecOfficeID, ApplySign, ApplyMemo, CheckDate, Amount, ApplyOpID, ApplyTime, ExecSign, ExecOpID, ExecTime, CancelOpID, CancelTime) VALUES
  (1, '2026000004', 1, '胸部正位片', '2001', '2001', '6002', 0, '术前', '2026-12-16 09:00:00', 11.85, 'ys01', '2026-12-15 10:00:00', 0, '', NULL, '', NULL),
  (2, '2026000004', 5, '肝肾功能', '3001', '2001', '6001', 1, '空腹', '2026-12-16 07:30:00', 354.75, 'ys01', '2026-12-15 10:00:00', 0, '', NULL, '', NULL),
  (3, '2026000005', 4, '血常规+尿常规', '3001', '2001', '6001', 0, '', '2026-12-15 08:00:00', 299.59, 'ys01', '2026-12-14 16:00:00', 1, 'jy01', '2026-12-15 08:10:00', '', NULL);
INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, OfficeID, ExecOfficeID, AdviceID, ApplyID, SeqID, FeeID, FeeName, Specs, Unit, StatTypeID, Price, Quan, Amount, FeeDate, OpID, CancelSign, OrigFeeDetailID, CancelReason, HospFeeID, MedApplyID, BookTime)
SELECT 700001, '2026000004', '2001', '6002', 0, 1, 0, FeeID, FeeName, Spec, Unit, StatTypeID, HPrice, 1, HPrice, '2026-12-15 10:00:00', 'ys01', 0, 0, '', '', '', '2026-12-15 10:00:00' FROM Base_ItemInfo WHERE FeeID = 10015;
INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, OfficeID, ExecOfficeID, AdviceID, ApplyID, SeqID, FeeID, FeeName, Specs, Unit, StatTypeID, Price, Quan, Amount, FeeDate, OpID, CancelSign, OrigFeeDetailID, CancelReason, HospFeeID, MedApplyID, BookTime)
SELECT 700002, '2026000004', '2001', '6001', 0, 2, 0, FeeID, FeeName, Spec, Unit, StatTypeID, HPrice, 1, HPrice, '2026-12-15 10:00:00', 'ys01', 0, 0, '', '', '', '2026-12-15 10:00:00' FROM Base_ItemInfo WHERE FeeID = 10012;
INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, OfficeID, ExecOfficeID, AdviceID, ApplyID, SeqID, FeeID, FeeName, Specs, Unit, StatTypeID, Price, Quan, Amount, FeeDate, OpID, CancelSign, OrigFeeDetailID, CancelReason, HospFeeID, MedApplyID, BookTime)
SELECT 700003, '2026000004', '2001', '6001', 0, 2, 0, FeeID, FeeName, Spec, Unit, StatTypeID, HPrice, 1, HPrice, '2026-12-15 10:00:00', 'ys01', 0, 0, '', '', '', '2026-12-15 10:00:00' FROM Base_ItemInfo WHERE FeeID = 10013;
INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, OfficeID, ExecOfficeID, AdviceID, ApplyID, SeqID, FeeID, FeeName, Specs, Unit, StatTypeID, Price, Quan, Amount, FeeDate, OpID, CancelSign, OrigFeeDetailID, CancelReason, HospFeeID, MedApplyID, BookTime)
SELECT 700004, '2026000005', '2001', '6001', 0, 3, 0, FeeID, FeeName, Spec, Unit, StatTypeID, HPrice, 1, HPrice, '2026-12-14 16:00:00', 'ys01', 0, 0, '', '', '', '2026-12-14 16:00:00' FROM Base_ItemInfo WHERE FeeID = 10010;
INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, OfficeID, ExecOfficeID, AdviceID, ApplyID, SeqID, FeeID, FeeName, Specs, Unit, StatTypeID, Price, Quan, Amount, FeeDate, OpID, CancelSign, OrigFeeDetailID, CancelReason, HospFeeID, MedApplyID, BookTime)
SELECT 700005, '2026000005', '2001', '6001', 0, 3, 0, FeeID, FeeName, Spec, Unit, StatTypeID, HPrice, 1, HPrice, '2026-12-14 16:00:00', 'ys01', 0, 0, '', '', '', '2026-12-14 16:00:00' FROM Base_ItemInfo WHERE FeeID = 10011;
INSERT INTO Hosp_ApplyLine (FeeDetailID, ApplyID, DetailID) VALUES
  (700001, 1, 1), (700002, 2, 6), (700003, 2, 7), (700004, 3, 4), (700005, 3, 5);

-- Surgery applications: one submitted, one still being written.
INSERT INTO Hosp_Operation (OperationID, HospID, BedID, PatientName, DoctorID, DoctorName, Diagnosis, OperationName, OperationLevel, Anesthesia, OperationDate, Surgeon, Assistant, Memo, ApplyOfficeID, ApplyOpID, ApplyTime, OperationSign, SubmitOpID, SubmitTime) VALUES
  (1, '2026000004', '01', '金杰', 'ys01', '内科医生', '股骨颈骨折', '人工股骨头置换术', '三级', '椎管内麻醉', '2026-12-18 09:00:00', 'ys01', '', '备血 400ml', '2001', 'ys01', '2026-12-15 11:00:00', 1, 'ys01', '2026-12-15 11:20:00'),
  (2, '2026000005', '02', '李明', 'ys01', '内科医生', '胆囊结石', '腹腔镜胆囊切除术', '三级', '全身麻醉', '2026-12-19 09:00:00', 'ys01', '', '', '2001', 'ys01', '2026-12-15 11:30:00', 0, '', NULL);

UPDATE Sys_Counter SET LastValue = (SELECT MAX(FeeDetailID) FROM Hosp_FeeDetail) WHERE CounterName = 'Hosp_FeeDetail' AND Period = '' AND LastValue < (SELECT MAX(FeeDetailID) FROM Hosp_FeeDetail);
INSERT INTO Sys_Counter (CounterName, Period, LastValue) SELECT 'Hosp_ApplyMaster', '', 3 WHERE NOT EXISTS (SELECT 1 FROM Sys_Counter WHERE CounterName = 'Hosp_ApplyMaster' AND Period = '');
INSERT INTO Sys_Counter (CounterName, Period, LastValue) SELECT 'Hosp_Operation', '', 2 WHERE NOT EXISTS (SELECT 1 FROM Sys_Counter WHERE CounterName = 'Hosp_Operation' AND Period = '');
