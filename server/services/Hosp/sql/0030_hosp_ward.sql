-- The ward's business on a stay: credit adjustments with their reasons, ward transfers,
-- newborns registered with their mothers, and the stay's fees by statistic type for the
-- fee chart.

-- Why a credit was adjusted. The rows ship with the schema: the adjustment procedure refuses
-- a reason that is not here or is stopped.
CREATE TABLE Hosp_CreditAdjustType (
  AdjustType VARCHAR(20) NOT NULL PRIMARY KEY,
  TypeName VARCHAR(40) NOT NULL,
  StopSign INTEGER NOT NULL DEFAULT 0 CHECK (StopSign IN (0, 1))
);
INSERT INTO Hosp_CreditAdjustType (AdjustType, TypeName, StopSign) VALUES ('01', '担保人担保', 0);
INSERT INTO Hosp_CreditAdjustType (AdjustType, TypeName, StopSign) VALUES ('02', '单位担保', 0);
INSERT INTO Hosp_CreditAdjustType (AdjustType, TypeName, StopSign) VALUES ('03', '医保待结', 0);
INSERT INTO Hosp_CreditAdjustType (AdjustType, TypeName, StopSign) VALUES ('04', '病情危急', 0);
INSERT INTO Hosp_CreditAdjustType (AdjustType, TypeName, StopSign) VALUES ('05', '收回担保', 0);
INSERT INTO Hosp_CreditAdjustType (AdjustType, TypeName, StopSign) VALUES ('99', '其他', 0);

-- Every adjustment of a stay's credit (Hosp_Patient.CreditMoney): AdjustMoney is signed and
-- added to the credit; BeforeMoney and AfterMoney are the credit around it, so that the rows
-- of a stay chain up to its credit now. Written only by Pro_Hosp_CreditAdjust_Add.
CREATE TABLE Hosp_CreditAdjust (
  AdjustID INTEGER NOT NULL PRIMARY KEY,
  HospID VARCHAR(10) NOT NULL,
  AdjustType VARCHAR(20) NOT NULL,
  AdjustMoney NUMERIC(14, 4) NOT NULL,
  BeforeMoney NUMERIC(14, 4) NOT NULL,
  AfterMoney NUMERIC(14, 4) NOT NULL,
  Memo VARCHAR(200) NOT NULL DEFAULT '',
  OfficeID VARCHAR(8) NOT NULL,
  OpID VARCHAR(20) NOT NULL,
  AdjustTime TIMESTAMP NOT NULL
);
CREATE INDEX Hosp_CreditAdjust_HospID ON Hosp_CreditAdjust (HospID, AdjustID);

-- Ward transfers. OutOfficeID is the ward the patient leaves, InOfficeID the one that is to
-- take the patient. ChangeSign 0 pending, 1 accepted, 2 cancelled. Apply, accept and cancel
-- carry their operator and the server's time. At most one pending transfer per stay.
CREATE TABLE Hosp_OfficeChange (
  ChangeID INTEGER NOT NULL PRIMARY KEY,
  HospID VARCHAR(10) NOT NULL,
  OutOfficeID VARCHAR(8) NOT NULL,
  OutBedID VARCHAR(10) NOT NULL DEFAULT '',
  InOfficeID VARCHAR(8) NOT NULL,
  ChangeSign INTEGER NOT NULL DEFAULT 0 CHECK (ChangeSign IN (0, 1, 2)),
  ApplyOpID VARCHAR(20) NOT NULL,
  ApplyTime TIMESTAMP NOT NULL,
  AcceptOpID VARCHAR(20) NOT NULL DEFAULT '',
  AcceptTime TIMESTAMP,
  CancelOpID VARCHAR(20) NOT NULL DEFAULT '',
  CancelTime TIMESTAMP
);
CREATE INDEX Hosp_OfficeChange_HospID ON Hosp_OfficeChange (HospID, ChangeID);
CREATE INDEX Hosp_OfficeChange_In ON Hosp_OfficeChange (InOfficeID, ChangeSign);
CREATE UNIQUE INDEX Hosp_OfficeChange_Pending ON Hosp_OfficeChange (HospID) WHERE ChangeSign = 0;

-- Newborns registered with their mother's stay (HospID, BedID: the mother's).
CREATE TABLE Hosp_Baby (
  BabyID INTEGER NOT NULL PRIMARY KEY,
  HospID VARCHAR(10) NOT NULL,
  BedID VARCHAR(10) NOT NULL DEFAULT '',
  BabyName VARCHAR(40) NOT NULL,
  Sex VARCHAR(10) NOT NULL DEFAULT '',
  BirthTime TIMESTAMP,
  Weight NUMERIC(8, 3) NOT NULL DEFAULT 0,
  Memo VARCHAR(200) NOT NULL DEFAULT '',
  OpID VARCHAR(20) NOT NULL DEFAULT '',
  RegTime TIMESTAMP
);
CREATE INDEX Hosp_Baby_HospID ON Hosp_Baby (HospID);

-- A stay's fee lines summed by statistic type (reversals included, so the sums are net).
CREATE VIEW Hosp_FeeStat AS
SELECT d.HospID AS HospID, d.StatTypeID AS StatTypeID, SUM(d.Amount) AS Amount, COUNT(*) AS LineCount
FROM Hosp_FeeDetail d
GROUP BY d.HospID, d.StatTypeID;
