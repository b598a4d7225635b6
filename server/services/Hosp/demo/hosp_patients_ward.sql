-- The ward's business on the inpatient demo's stays (hosp_patients.sql): the four stays that
-- are being transferred get their pending transfers (2001 and 2002 to each other), a transfer
-- that its ward withdrew, two mothers with their newborns, and credit adjustments in the
-- history with the credits they led to. The stays in every state the ward and the admission
-- office act on (0, 1, 2, 3, 9, 10) are the inpatient demo's.

-- Transfers: pending for the stays in HospSign 2, applied when their history says; one of
-- 2026000013 withdrawn by its ward.
INSERT INTO Hosp_OfficeChange (ChangeID, HospID, OutOfficeID, OutBedID, InOfficeID, ChangeSign, ApplyOpID, ApplyTime, AcceptOpID, AcceptTime, CancelOpID, CancelTime) VALUES
  (1, '2026000022', '2001', '19', '2002', 0, 'hs01', '2026-12-01 13:51:00', '', NULL, '', NULL),
  (2, '2026000052', '2002', '19', '2001', 0, 'hs02', '2026-12-01 13:51:00', '', NULL, '', NULL),
  (3, '2026000013', '2001', '10', '2002', 2, 'hs01', '2026-12-08 09:30:00', '', NULL, 'hs01', '2026-12-08 10:05:00'),
  (4, '2026000021', '2001', '18', '2002', 0, 'hs01', '2026-12-11 13:40:00', '', NULL, '', NULL),
  (5, '2026000051', '2002', '18', '2001', 0, 'hs02', '2026-12-11 13:40:00', '', NULL, '', NULL);
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('Hosp_OfficeChange', '', 5);

-- The withdrawn transfer in the stay's history: to 2 and back to 1.
INSERT INTO Hosp_PatientSign (SignID, HospID, FromSign, NewSign, OfficeID, OpID, SignTime)
SELECT c.LastValue + 1, '2026000013', 1, 2, '2001', 'hs01', '2026-12-08 09:30:00'
FROM Sys_Counter c WHERE c.CounterName = 'Hosp_PatientSign' AND c.Period = '';
INSERT INTO Hosp_PatientSign (SignID, HospID, FromSign, NewSign, OfficeID, OpID, SignTime)
SELECT c.LastValue + 2, '2026000013', 2, 1, '2001', 'hs01', '2026-12-08 10:05:00'
FROM Sys_Counter c WHERE c.CounterName = 'Hosp_PatientSign' AND c.Period = '';
UPDATE Sys_Counter SET LastValue = LastValue + 2 WHERE CounterName = 'Hosp_PatientSign' AND Period = '';

-- Mothers on the two wards and their newborns.
INSERT INTO Hosp_Baby (BabyID, HospID, BedID, BabyName, Sex, BirthTime, Weight, Memo, OpID, RegTime) VALUES
  (1, '2026000014', '11', '孙娜之子', '男', '2026-12-07 06:12:00', 3.250, '', 'hs01', '2026-12-07 08:30:00'),
  (2, '2026000038', '05', '褚涛之子', '女', '2026-12-12 22:40:00', 2.980, '', 'hs02', '2026-12-13 08:10:00'),
  (3, '2026000038', '05', '褚涛之子二', '男', '2026-12-12 22:51:00', 3.105, '双胞胎', 'hs02', '2026-12-13 08:12:00');
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('Hosp_Baby', '', 3);

-- Credit adjustments; each stay's rows chain up to its credit now.
INSERT INTO Hosp_CreditAdjust (AdjustID, HospID, AdjustType, AdjustMoney, BeforeMoney, AfterMoney, Memo, OfficeID, OpID, AdjustTime) VALUES
  (1, '2026000004', '01', 2000.0000, 0.0000, 2000.0000, '家属担保', '2001', 'hs01', '2026-11-20 09:00:00'),
  (2, '2026000006', '03', 1500.0000, 0.0000, 1500.0000, '职工医保待结算', '2001', 'hs01', '2026-11-22 10:15:00'),
  (3, '2026000004', '05', -500.0000, 2000.0000, 1500.0000, '担保人撤回部分担保', '2001', 'hs01', '2026-12-02 15:20:00'),
  (4, '2026000034', '02', 3000.0000, 0.0000, 3000.0000, '工作单位担保', '2002', 'hs02', '2026-11-18 11:00:00'),
  (5, '2026000039', '04', 800.5000, 0.0000, 800.5000, '病情危急，先行治疗', '2002', 'hs02', '2026-11-26 23:40:00'),
  (6, '2026000034', '99', -1000.2500, 3000.0000, 1999.7500, '', '2002', 'hs02', '2026-12-10 08:45:00');
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('Hosp_CreditAdjust', '', 6);
UPDATE Hosp_Patient SET CreditMoney = 1500.0000 WHERE HospID = '2026000004';
UPDATE Hosp_Patient SET CreditMoney = 1500.0000 WHERE HospID = '2026000006';
UPDATE Hosp_Patient SET CreditMoney = 1999.7500 WHERE HospID = '2026000034';
UPDATE Hosp_Patient SET CreditMoney = 800.5000 WHERE HospID = '2026000039';
