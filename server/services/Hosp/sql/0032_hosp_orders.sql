-- Doctor orders of the inpatient stays and their execution into fee lines.

-- The order types; the rows ship with the schema.
CREATE TABLE Hosp_AdviceType (
  AdviceTypeID INTEGER NOT NULL PRIMARY KEY,
  AdviceTypeName VARCHAR(20) NOT NULL
);
INSERT INTO Hosp_AdviceType (AdviceTypeID, AdviceTypeName) VALUES (1, '长期医嘱');
INSERT INTO Hosp_AdviceType (AdviceTypeID, AdviceTypeName) VALUES (2, '临时医嘱');

-- A doctor's order for a stay. AdviceID is the server's; SeqID the stay's running number
-- (counter HospAdviceSeq per stay); GroupNum the group wrapper's code and GroupID its group
-- (GroupNum / 10000, 99 alone). HPrice is the item's inpatient price when the order was
-- written. ExecDays counts the executions, LastDate is the last accounting date executed.
-- StopSign goes from 0 to 1 once.
CREATE TABLE Hosp_Advice (
  AdviceID INTEGER NOT NULL PRIMARY KEY,
  HospID VARCHAR(10) NOT NULL,
  SeqID INTEGER NOT NULL DEFAULT 0,
  AdviceTypeID INTEGER NOT NULL CHECK (AdviceTypeID IN (1, 2)),
  AdviceCategory INTEGER NOT NULL DEFAULT 0,
  DoctorID VARCHAR(20) NOT NULL DEFAULT '',
  BeginDate TIMESTAMP NOT NULL,
  LastDate TIMESTAMP,
  FeeID INTEGER NOT NULL,
  FeeName VARCHAR(100) NOT NULL DEFAULT '',
  YBFeeID INTEGER NOT NULL DEFAULT 0,
  StatTypeID VARCHAR(20) NOT NULL DEFAULT '',
  StatType VARCHAR(50) NOT NULL DEFAULT '',
  YBStatTypeID VARCHAR(20) NOT NULL DEFAULT '',
  YBStatType VARCHAR(50) NOT NULL DEFAULT '',
  YBTypeID VARCHAR(20) NOT NULL DEFAULT '',
  YBType VARCHAR(20) NOT NULL DEFAULT '',
  Specs VARCHAR(40) NOT NULL DEFAULT '',
  HUnit VARCHAR(20) NOT NULL DEFAULT '',
  UnitDose NUMERIC(14, 4) NOT NULL DEFAULT 0,
  DoseUnit VARCHAR(20) NOT NULL DEFAULT '',
  Dosage NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Frequency VARCHAR(50) NOT NULL DEFAULT '',
  DrugUse VARCHAR(50) NOT NULL DEFAULT '',
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  SumDays INTEGER NOT NULL DEFAULT 0,
  ExecDays INTEGER NOT NULL DEFAULT 0,
  StopSign INTEGER NOT NULL DEFAULT 0 CHECK (StopSign IN (0, 1)),
  StopDate TIMESTAMP,
  Memo VARCHAR(200) NOT NULL DEFAULT '',
  GroupNum INTEGER NOT NULL DEFAULT 0,
  GroupID INTEGER NOT NULL DEFAULT 0,
  SelfExecSign INTEGER NOT NULL DEFAULT 0,
  HPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  DoctorName VARCHAR(50) NOT NULL DEFAULT '',
  OfficeID VARCHAR(8) NOT NULL,
  OfficeName VARCHAR(50) NOT NULL DEFAULT '',
  ExecOfficeID VARCHAR(8) NOT NULL DEFAULT ''
);
CREATE INDEX Hosp_Advice_HospID ON Hosp_Advice (HospID, AdviceTypeID, SeqID);

-- One row per order and accounting date executed (ExecDate 'yyyy-MM-dd'): the key books a
-- long-term order once a day; a temporary order has one row in its life.
CREATE TABLE Hosp_AdviceExecDay (
  AdviceID INTEGER NOT NULL,
  ExecDate VARCHAR(10) NOT NULL,
  HospID VARCHAR(10) NOT NULL,
  OpID VARCHAR(20) NOT NULL,
  ExecTime TIMESTAMP NOT NULL,
  PRIMARY KEY (AdviceID, ExecDate)
);
CREATE INDEX Hosp_AdviceExecDay_Date ON Hosp_AdviceExecDay (ExecDate, HospID);
