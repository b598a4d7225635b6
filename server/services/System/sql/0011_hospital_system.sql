-- What every hospital module reads from the system service: the offices an operator may work
-- in, the hospital's settings, the operators' sign pictures, and a small dictionary with pinyin
-- codes and integer keys. Written in the SQL that both SQLite and PostgreSQL accept.

-- Offices an operator works in besides the home office of Sys_Op.
CREATE TABLE Sys_OpOffice (
  OpID VARCHAR(20) NOT NULL REFERENCES Sys_Op (OpID),
  OfficeID VARCHAR(8) NOT NULL REFERENCES Sys_Office (OfficeID),
  PRIMARY KEY (OpID, OfficeID)
);

-- Every office an operator may pick at start: the home office first (SortNo 0), then the
-- other offices of Sys_OpOffice, each once.
CREATE VIEW Sys_MyOffice AS
SELECT o.OpID AS OpID, o.OfficeID AS OfficeID, f.OfficeName AS OfficeName, f.OfficeUse AS OfficeUse,
       0 AS SortNo
FROM Sys_Op o JOIN Sys_Office f ON f.OfficeID = o.OfficeID
UNION ALL
SELECT p.OpID AS OpID, p.OfficeID AS OfficeID, f.OfficeName AS OfficeName, f.OfficeUse AS OfficeUse,
       1 AS SortNo
FROM Sys_OpOffice p JOIN Sys_Op o ON o.OpID = p.OpID JOIN Sys_Office f ON f.OfficeID = p.OfficeID
WHERE p.OfficeID <> o.OfficeID;

-- The hospital's settings by name, each value as text; the modules give their own default for
-- a missing row. Flags are 'True' or 'False'.
CREATE TABLE Sys_Param (
  ParamName VARCHAR(60) NOT NULL PRIMARY KEY,
  ParamValue VARCHAR(200) NOT NULL DEFAULT ''
);

INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('Clin.PrintBill', 'False');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('Clin.PrintFee', 'False');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('Clin.PrintReg', 'True');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('Clin.Fee.PayAsExtend', 'False');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('Clin.Fee.PayAsPos', 'False');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('Clin.Fee.PayAsZFB', 'False');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('Clin.Fee.PayAsWX', 'False');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('Clin.Fee.IsEditDiscountMoney', 'False');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('Clin.Fee.IsShowPatient', 'False');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('Clin.Reg.IsFilter', 'False');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('Clin.Reg.IsStudent', 'False');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('SK.AutoRun', 'False');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('Hosp.PrintReg', 'True');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('Hosp.PaymentPrint', 'True');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('Hosp.FeePrint', 'True');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('GYB.UnitID', '');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('GYB.UnitName', '');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('GYB.AreaCode', '');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('GYB.Key', '');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('GYB.IsDebug', 'False');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('GYB.Retries', '3');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('GYB.Hosp.FeePrint', 'True');
INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('GYB.BaseFee.PageNum', '1');

-- An operator's sign picture (JPEG bytes), one per operator.
CREATE TABLE Sys_OpSign (
  OpID VARCHAR(20) NOT NULL PRIMARY KEY REFERENCES Sys_Op (OpID),
  Photo BYTEA
);

-- Drug usages: a small dictionary whose logical table (Demo_Usage) has another name, with an
-- integer key the server hands out and two pinyin codes.
CREATE TABLE Demo_UsageDict (
  UsageID INTEGER NOT NULL PRIMARY KEY,
  UsageName VARCHAR(40) NOT NULL,
  IME_PY VARCHAR(20) NOT NULL DEFAULT '',
  PrintName VARCHAR(40) NOT NULL DEFAULT '',
  IME_PY2 VARCHAR(20) NOT NULL DEFAULT '',
  Disabled INTEGER NOT NULL DEFAULT 0
);
