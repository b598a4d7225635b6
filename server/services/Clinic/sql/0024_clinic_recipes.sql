-- Prescriptions and application forms with their lines, the outpatient invoices with their
-- lines and refunds, the results of treatments, laboratory and imaging, and the diagnosis the
-- outpatient centre writes on a registration (OzyService_Clinic).

-- Headers. RecTypeID below '20' (text) is a prescription, from '20' on an application form.
-- CountOpID is the operator who made it (its owner). RecSign 0 valid, 1 withdrawn;
-- ChargeSign 0 open, 1 charged (ClinFeeID the invoice), 2 refunded whole; LockSign 1 while a
-- cashier holds it for a charge (LockOpID, LockTime); CheckSign the review's result.
CREATE TABLE Clin_RecMaster (
  RecipeID INTEGER NOT NULL PRIMARY KEY,
  ClinID VARCHAR(12) NOT NULL,
  RecTypeID VARCHAR(20) NOT NULL DEFAULT '',
  RecType VARCHAR(50) NOT NULL DEFAULT '',
  OfficeID VARCHAR(8) NOT NULL DEFAULT '',
  DoctorID VARCHAR(20) NOT NULL DEFAULT '',
  ExecOfficeID VARCHAR(8) NOT NULL DEFAULT '',
  CountOpID VARCHAR(20) NOT NULL,
  RecTime TIMESTAMP,
  YBExtendSign INTEGER NOT NULL DEFAULT 0,
  ExtendSign INTEGER NOT NULL DEFAULT 0,
  CheckSign INTEGER NOT NULL DEFAULT 0,
  CheckOpID VARCHAR(20) NOT NULL DEFAULT '',
  CheckTime TIMESTAMP,
  RecSign INTEGER NOT NULL DEFAULT 0,
  ChargeSign INTEGER NOT NULL DEFAULT 0,
  ClinFeeID VARCHAR(20) NOT NULL DEFAULT '',
  LockSign INTEGER NOT NULL DEFAULT 0,
  LockOpID VARCHAR(20) NOT NULL DEFAULT '',
  LockTime TIMESTAMP,
  ExecSign INTEGER NOT NULL DEFAULT 0,
  ExecOpID VARCHAR(20) NOT NULL DEFAULT '',
  ExecTime TIMESTAMP,
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 1,
  FrequencyName VARCHAR(50) NOT NULL DEFAULT '',
  Useage VARCHAR(50) NOT NULL DEFAULT '',
  DecoctionName VARCHAR(50) NOT NULL DEFAULT '',
  GroupID INTEGER NOT NULL DEFAULT 0,
  GroupName VARCHAR(100) NOT NULL DEFAULT '',
  RecMemo VARCHAR(200) NOT NULL DEFAULT '',
  ApplyMemo VARCHAR(200) NOT NULL DEFAULT '',
  ItemApplyID VARCHAR(40) NOT NULL DEFAULT ''
);

CREATE INDEX Clin_RecMaster_Clin ON Clin_RecMaster (ClinID, RecSign);
CREATE INDEX Clin_RecMaster_Apply ON Clin_RecMaster (ItemApplyID);

-- Lines. SeqID orders the lines of a header (the highest + 1 for a new one); CPrice and
-- SumPrice are the server's (the item's outpatient price times Quan).
CREATE TABLE Clin_RecDetail (
  RecDetailID INTEGER NOT NULL PRIMARY KEY,
  RecipeID INTEGER NOT NULL,
  SeqID INTEGER NOT NULL DEFAULT 0,
  StatTypeID VARCHAR(20) NOT NULL DEFAULT '',
  StatType VARCHAR(50) NOT NULL DEFAULT '',
  YBStatType VARCHAR(50) NOT NULL DEFAULT '',
  FeeID INTEGER NOT NULL,
  YBFeeID INTEGER NOT NULL DEFAULT 0,
  FeeName VARCHAR(100) NOT NULL DEFAULT '',
  Specs VARCHAR(40) NOT NULL DEFAULT '',
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ZYQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  UnitDose NUMERIC(14, 4) NOT NULL DEFAULT 0,
  DoseUnit VARCHAR(20) NOT NULL DEFAULT '',
  DrugUse VARCHAR(50) NOT NULL DEFAULT '',
  Frequency VARCHAR(50) NOT NULL DEFAULT '',
  Dosage NUMERIC(14, 4) NOT NULL DEFAULT 0,
  DayCount INTEGER NOT NULL DEFAULT 0,
  SumPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  GroupNum INTEGER NOT NULL DEFAULT 0,
  YBType VARCHAR(20) NOT NULL DEFAULT '',
  YBStatTypeID VARCHAR(20) NOT NULL DEFAULT '',
  YBTypeID VARCHAR(20) NOT NULL DEFAULT '',
  YBCode VARCHAR(40) NOT NULL DEFAULT '',
  ItemCode VARCHAR(40) NOT NULL DEFAULT '',
  RecMemo VARCHAR(200) NOT NULL DEFAULT '',
  CUnit VARCHAR(20) NOT NULL DEFAULT '',
  CPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  DripSpeed INTEGER NOT NULL DEFAULT 0,
  ExecOfficeID VARCHAR(8) NOT NULL DEFAULT ''
);

CREATE INDEX Clin_RecDetail_Recipe ON Clin_RecDetail (RecipeID, SeqID);

-- Invoices: charges (ReturnSign 0) and refunds (ReturnSign 1, OldFeeID the charge they
-- refund). A refund invoice keeps every amount with the sign of the money's direction:
-- negative for money handed back, so that a period's invoices sum to the money held.
-- ReturnState of a charge: 0 none refunded, 1 partly, 2 whole. PrintTimes counts the prints.
CREATE TABLE Clin_FeeMaster (
  ClinFeeID VARCHAR(20) NOT NULL PRIMARY KEY,
  ClinID VARCHAR(12) NOT NULL,
  ReturnSign INTEGER NOT NULL DEFAULT 0 CHECK (ReturnSign IN (0, 1)),
  OldFeeID VARCHAR(20) NOT NULL DEFAULT '',
  ReturnState INTEGER NOT NULL DEFAULT 0,
  FeeTypeID INTEGER NOT NULL DEFAULT 0,
  YBID INTEGER NOT NULL DEFAULT 0,
  RecipeIDList VARCHAR(400) NOT NULL DEFAULT '',
  SumPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  DiscountMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  YBMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  PosMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ETCMoney1 NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ETCMoney2 NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ETCMoney3 NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ETCType1 VARCHAR(20) NOT NULL DEFAULT '',
  ETCType2 VARCHAR(20) NOT NULL DEFAULT '',
  ETCType3 VARCHAR(20) NOT NULL DEFAULT '',
  ETCCode1 VARCHAR(40) NOT NULL DEFAULT '',
  ETCCode2 VARCHAR(40) NOT NULL DEFAULT '',
  ETCCode3 VARCHAR(40) NOT NULL DEFAULT '',
  CashMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  GetMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ChargeMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  OpID VARCHAR(20) NOT NULL,
  OfficeID VARCHAR(8) NOT NULL DEFAULT '',
  FeeTime TIMESTAMP NOT NULL,
  BalanceID INTEGER NOT NULL DEFAULT 0,
  PrintTimes INTEGER NOT NULL DEFAULT 0,
  LastPrintTime TIMESTAMP,
  Memo VARCHAR(200) NOT NULL DEFAULT ''
);

CREATE INDEX Clin_FeeMaster_Clin ON Clin_FeeMaster (ClinID);
CREATE INDEX Clin_FeeMaster_Balance ON Clin_FeeMaster (OpID, BalanceID);
CREATE INDEX Clin_FeeMaster_Old ON Clin_FeeMaster (OldFeeID);

-- Invoice lines. A charge line's returnable quantity is Quan - ReturnedQuan; a refund line
-- (of a refund invoice) has negative Quan and SumPrice and names the charge line it returns.
CREATE TABLE Clin_FeeDetail (
  FeeDetailID BIGINT NOT NULL PRIMARY KEY,
  ClinFeeID VARCHAR(20) NOT NULL,
  RecipeID INTEGER NOT NULL,
  RecDetailID INTEGER NOT NULL DEFAULT 0,
  SeqID INTEGER NOT NULL DEFAULT 0,
  FeeID INTEGER NOT NULL,
  FeeName VARCHAR(100) NOT NULL DEFAULT '',
  Specs VARCHAR(40) NOT NULL DEFAULT '',
  StatTypeID VARCHAR(20) NOT NULL DEFAULT '',
  CUnit VARCHAR(20) NOT NULL DEFAULT '',
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  CPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  SumPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ReturnedQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  OldFeeDetailID BIGINT NOT NULL DEFAULT 0,
  ExecOfficeID VARCHAR(8) NOT NULL DEFAULT '',
  ExecSign INTEGER NOT NULL DEFAULT 0,
  ExecOpID VARCHAR(20) NOT NULL DEFAULT '',
  ExecTime TIMESTAMP
);

CREATE INDEX Clin_FeeDetail_Fee ON Clin_FeeDetail (ClinFeeID);
CREATE INDEX Clin_FeeDetail_Old ON Clin_FeeDetail (OldFeeDetailID);

-- A refund being prepared: one row per line of the charge, RemainQuan what may still be
-- returned, ReturnQuan what the cashier marks; ReturnSign 1 for a line that cannot be
-- returned (executed or dispensed, or nothing left).
CREATE TABLE Clin_FeeDetail_Return (
  FeeDetailID BIGINT NOT NULL PRIMARY KEY,
  ClinFeeID VARCHAR(20) NOT NULL,
  RecipeID INTEGER NOT NULL,
  FeeID INTEGER NOT NULL,
  FeeName VARCHAR(100) NOT NULL DEFAULT '',
  Specs VARCHAR(40) NOT NULL DEFAULT '',
  CUnit VARCHAR(20) NOT NULL DEFAULT '',
  CPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  RemainQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ReturnQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  SumPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ReturnSign INTEGER NOT NULL DEFAULT 0,
  ExecOfficeID VARCHAR(8) NOT NULL DEFAULT '',
  ExecOpID VARCHAR(20) NOT NULL DEFAULT ''
);

CREATE INDEX Clin_FeeDetail_Return_Fee ON Clin_FeeDetail_Return (ClinFeeID);

-- Treatment results written by the executing office.
CREATE TABLE Clin_RecCheck (
  CheckID INTEGER NOT NULL PRIMARY KEY,
  RecipeID INTEGER NOT NULL,
  CheckResult VARCHAR(400) NOT NULL DEFAULT '',
  CheckOpID VARCHAR(20) NOT NULL DEFAULT '',
  CheckTime TIMESTAMP
);

CREATE INDEX Clin_RecCheck_Recipe ON Clin_RecCheck (RecipeID);

-- Laboratory results (PatientID the outpatient number) and imaging reports, as the
-- laboratory and imaging systems deliver them.
CREATE TABLE Clin_RecCheck_LIS (
  LisID INTEGER NOT NULL PRIMARY KEY,
  PatientID VARCHAR(20) NOT NULL,
  ItemApplyID VARCHAR(40) NOT NULL DEFAULT '',
  ItemName VARCHAR(100) NOT NULL DEFAULT '',
  ResultValue VARCHAR(40) NOT NULL DEFAULT '',
  Unit VARCHAR(20) NOT NULL DEFAULT '',
  RefRange VARCHAR(40) NOT NULL DEFAULT '',
  AbnormalFlag VARCHAR(4) NOT NULL DEFAULT '',
  ReportTime TIMESTAMP
);

CREATE INDEX Clin_RecCheck_LIS_Patient ON Clin_RecCheck_LIS (PatientID);

CREATE TABLE Clin_RecCheck_PACS (
  PacsID INTEGER NOT NULL PRIMARY KEY,
  PatientID VARCHAR(20) NOT NULL,
  ItemApplyID VARCHAR(40) NOT NULL DEFAULT '',
  ItemName VARCHAR(100) NOT NULL DEFAULT '',
  Finding VARCHAR(1000) NOT NULL DEFAULT '',
  Conclusion VARCHAR(400) NOT NULL DEFAULT '',
  ReportTime TIMESTAMP
);

CREATE INDEX Clin_RecCheck_PACS_Apply ON Clin_RecCheck_PACS (ItemApplyID);

-- The outpatient centre's diagnosis of a registration: ICD10 and SickName, the doctor who
-- wrote it (ClinDoctorID), and an admission office (HospOfficeID) with the doctor who chose it.
ALTER TABLE Clin_Reg ADD COLUMN ICD10 VARCHAR(20) NOT NULL DEFAULT '';
ALTER TABLE Clin_Reg ADD COLUMN SickName VARCHAR(100) NOT NULL DEFAULT '';
ALTER TABLE Clin_Reg ADD COLUMN ClinDoctorID VARCHAR(20) NOT NULL DEFAULT '';
ALTER TABLE Clin_Reg ADD COLUMN HospOfficeID VARCHAR(8) NOT NULL DEFAULT '';
ALTER TABLE Clin_Reg ADD COLUMN HospDoctorID VARCHAR(20) NOT NULL DEFAULT '';
