-- The order demo: a narcotic drug among the charge items, and 10 to 15 orders for every stay on
-- a ward (HospSign 1 or 2), by the ward's doctor from the day of admission: long-term oxygen,
-- blood sugar, dressing and tablets, an infusion group (group 1) and a second infusion group
-- (group 2) stopped on 15 December, temporary tests and, for some stays, one morphine
-- injection. Drug orders go to the inpatient pharmacy 4002, treatments to the ward. Nothing is
-- executed yet. AdviceID is the stay's count times 100 plus the order's number; the counters
-- continue after the demo's numbers. A stay that has orders already is left alone.

INSERT INTO Base_ItemInfo (FeeID, FeeSign, FeeName, PyCode, Spec, Unit, StatTypeID, InPrice, AddRatio, Price, CRatio, CPrice, HRatio, HPrice, StopSign, DrugClass)
SELECT 401, 1, '盐酸吗啡注射液', 'YSMFZSY', '10mg', '支', '0101', 5.9100, 1.15, 6.7965, 1, 6.7965, 1, 6.7965, '0', 1
WHERE NOT EXISTS (SELECT 1 FROM Base_ItemInfo WHERE FeeID = 401);

INSERT INTO Hosp_Advice (AdviceID, HospID, SeqID, AdviceTypeID, AdviceCategory, DoctorID, DoctorName, BeginDate, FeeID, FeeName, StatTypeID, Specs, HUnit, UnitDose, DoseUnit, Dosage, Frequency, DrugUse, Quan, GroupNum, GroupID, HPrice, OfficeID, OfficeName, ExecOfficeID)
SELECT CAST(substr(p.HospID, 5, 6) AS INTEGER) * 100 + o.n, p.HospID, o.n, o.t, 0, d.OpID, d.OpName, p.InDate,
       b.FeeID, b.FeeName, b.StatTypeID, b.Spec, b.Unit, o.dose, o.doseunit, o.dosage, o.freq, o.druguse, o.quan,
       o.groupnum, o.groupnum / 10000, b.HPrice, p.OfficeID, f.OfficeName,
       CASE WHEN b.FeeSign = 1 THEN '4002' ELSE p.OfficeID END
FROM Hosp_Patient p
JOIN Sys_Office f ON f.OfficeID = p.OfficeID
JOIN Sys_Op d ON d.OpID = CASE p.OfficeID WHEN '2001' THEN 'ys01' ELSE 'ys02' END
JOIN (
  SELECT 1 AS n, 1 AS t, 10008 AS fee, 0 AS dose, '' AS doseunit, 0 AS dosage, 'qd' AS freq, '' AS druguse, 1 AS quan, 990000 AS groupnum
  UNION ALL SELECT 2, 1, 10014, 0, '', 0, 'qd', '', 1, 990000
  UNION ALL SELECT 3, 1, 4, 5, 'mg', 5, 'bid', '静脉滴注', 2, 10201
  UNION ALL SELECT 4, 1, 124, 500, 'mg', 500, 'bid', '静脉滴注', 2, 10202
  UNION ALL SELECT 5, 1, 41, 20, 'mg', 20, 'qd', '口服', 1, 990000
  UNION ALL SELECT 6, 1, 201, 250, 'mg', 250, 'tid', '口服', 1, 990000
  UNION ALL SELECT 7, 1, 12, 10, 'mg', 10, 'bid', '静脉滴注', 2, 20201
  UNION ALL SELECT 8, 1, 28, 100, 'ml', 100, 'bid', '静脉滴注', 2, 20202
  UNION ALL SELECT 9, 1, 10004, 0, '', 0, 'qd', '', 1, 990000
  UNION ALL SELECT 10, 2, 10010, 0, '', 0, '', '', 1, 990000
  UNION ALL SELECT 11, 2, 10009, 0, '', 0, '', '', 1, 990000
  UNION ALL SELECT 12, 1, 161, 10, 'mg', 10, 'bid', '口服', 1, 990000
  UNION ALL SELECT 13, 2, 401, 10, 'mg', 10, 'st', '肌肉注射', 1, 990000
  UNION ALL SELECT 14, 2, 10015, 0, '', 0, '', '', 1, 990000
  UNION ALL SELECT 15, 2, 36, 250, 'ml', 250, 'st', '静脉滴注', 1, 990000
) o ON o.n <= 10 + CAST(substr(p.HospID, 9, 2) AS INTEGER) % 6
JOIN Base_ItemInfo b ON b.FeeID = o.fee
WHERE p.HospSign IN (1, 2) AND p.OfficeID IN ('2001', '2002')
  AND NOT EXISTS (SELECT 1 FROM Hosp_Advice x WHERE x.HospID = p.HospID);

-- The second infusion group is stopped, together, for the stays admitted before the stop.
UPDATE Hosp_Advice SET StopSign = 1, StopDate = '2026-12-15 10:00:00'
WHERE GroupID = 2 AND StopSign = 0 AND BeginDate < '2026-12-15 10:00:00'
  AND HospID IN (SELECT HospID FROM Hosp_Patient WHERE HospSign IN (1, 2));

INSERT INTO Sys_Counter (CounterName, Period, LastValue)
SELECT 'HospAdviceSeq', a.HospID, MAX(a.SeqID) FROM Hosp_Advice a
WHERE NOT EXISTS (SELECT 1 FROM Sys_Counter c WHERE c.CounterName = 'HospAdviceSeq' AND c.Period = a.HospID)
GROUP BY a.HospID;
INSERT INTO Sys_Counter (CounterName, Period, LastValue)
SELECT 'Hosp_Advice', '', MAX(AdviceID) FROM Hosp_Advice
WHERE NOT EXISTS (SELECT 1 FROM Sys_Counter WHERE CounterName = 'Hosp_Advice' AND Period = '')
HAVING MAX(AdviceID) IS NOT NULL;
