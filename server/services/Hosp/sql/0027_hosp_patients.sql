-- The inpatient records of OzyService_Hosp that every inpatient module stands on: the stays,
-- the ward beds, the history of each stay's state and the fee lines.

-- One row per stay. HospID: the admission year and a six-digit count of the year, given by
-- the server. HospSign: 0 admitted, 1 on the ward, 2 transfer applied, 3 discharge applied,
-- 9 discharge recalled, 10 discharge audited. OfficeID is the ward, ClinID the outpatient
-- registration the stay came from (empty for a new patient). InDate and RegOpID/RegOfficeID
-- are the admission's, OpID the last operator who changed the row. PatientTypeID 1 is a
-- self-paying patient; the insurance procedures set the others.
CREATE TABLE Hosp_Patient (
  HospID VARCHAR(10) NOT NULL PRIMARY KEY,
  ClinID VARCHAR(12) NOT NULL DEFAULT '',
  PatientName VARCHAR(40) NOT NULL,
  Sex VARCHAR(10) NOT NULL DEFAULT '',
  Age VARCHAR(10) NOT NULL DEFAULT '',
  Birthday TIMESTAMP,
  IDCode VARCHAR(20) NOT NULL DEFAULT '',
  CardCode VARCHAR(40) NOT NULL DEFAULT '',
  Phone VARCHAR(20) NOT NULL DEFAULT '',
  Address VARCHAR(100) NOT NULL DEFAULT '',
  UnitName VARCHAR(100) NOT NULL DEFAULT '',
  Contact VARCHAR(40) NOT NULL DEFAULT '',
  ContactPhone VARCHAR(20) NOT NULL DEFAULT '',
  OfficeID VARCHAR(8) NOT NULL,
  BedID VARCHAR(10) NOT NULL DEFAULT '',
  DoctorID VARCHAR(20) NOT NULL DEFAULT '',
  NurseLevel VARCHAR(20) NOT NULL DEFAULT '',
  ICD10 VARCHAR(20) NOT NULL DEFAULT '',
  SickName VARCHAR(100) NOT NULL DEFAULT '',
  InDate TIMESTAMP NOT NULL,
  OutDate TIMESTAMP,
  HospSign INTEGER NOT NULL DEFAULT 0,
  PatientTypeID INTEGER NOT NULL DEFAULT 1,
  PatientTypeDesc VARCHAR(40) NOT NULL DEFAULT '',
  CreditMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Memo VARCHAR(200) NOT NULL DEFAULT '',
  RegOpID VARCHAR(20) NOT NULL,
  RegOfficeID VARCHAR(8) NOT NULL DEFAULT '',
  OpID VARCHAR(20) NOT NULL DEFAULT ''
);
CREATE INDEX Hosp_Patient_Office ON Hosp_Patient (OfficeID, HospSign);
CREATE INDEX Hosp_Patient_InDate ON Hosp_Patient (InDate);
CREATE INDEX Hosp_Patient_OutDate ON Hosp_Patient (OutDate);
CREATE INDEX Hosp_Patient_ClinID ON Hosp_Patient (ClinID);
CREATE INDEX Hosp_Patient_Name ON Hosp_Patient (PatientName);
-- A bed holds one patient while the stay lasts; the last guard when two nurses assign it at
-- once (the patient table's rule refuses first, with a message).
CREATE UNIQUE INDEX Hosp_Patient_Bed ON Hosp_Patient (OfficeID, BedID)
  WHERE BedID <> '' AND HospSign IN (0, 1, 2, 3, 9);

-- The beds of each ward. StopSign 1: not in use.
CREATE TABLE Hosp_Bed (
  OfficeID VARCHAR(8) NOT NULL,
  BedID VARCHAR(10) NOT NULL,
  BedName VARCHAR(20) NOT NULL DEFAULT '',
  RoomName VARCHAR(20) NOT NULL DEFAULT '',
  BedPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  StopSign INTEGER NOT NULL DEFAULT 0 CHECK (StopSign IN (0, 1)),
  PRIMARY KEY (OfficeID, BedID)
);

-- Every change of a stay's state, and the settlement dialog's signs 4 (opened) and 5
-- (closed), which leave HospSign as it is (FromSign = HospSign then).
CREATE TABLE Hosp_PatientSign (
  SignID INTEGER NOT NULL PRIMARY KEY,
  HospID VARCHAR(10) NOT NULL,
  FromSign INTEGER NOT NULL,
  NewSign INTEGER NOT NULL,
  OfficeID VARCHAR(8) NOT NULL DEFAULT '',
  OpID VARCHAR(20) NOT NULL,
  SignTime TIMESTAMP NOT NULL
);
CREATE INDEX Hosp_PatientSign_HospID ON Hosp_PatientSign (HospID, SignID);

-- Fee lines of the stays. OfficeID is the patient's ward when the line was booked,
-- ExecOfficeID the office that did the work; AdviceID/SeqID the order, ApplyID the
-- application form, MedApplyID the dispensing bill. Amount = Price x Quan, computed by the
-- server in four-decimal fixed point. A reversal sets CancelSign 1 on the line and books a
-- negative line (CancelSign 1, OrigFeeDetailID the reversed line). HospFeeID: the settlement
-- that took the line ('' while unsettled).
CREATE TABLE Hosp_FeeDetail (
  FeeDetailID INTEGER NOT NULL PRIMARY KEY,
  HospID VARCHAR(10) NOT NULL,
  OfficeID VARCHAR(8) NOT NULL DEFAULT '',
  ExecOfficeID VARCHAR(8) NOT NULL DEFAULT '',
  AdviceID INTEGER NOT NULL DEFAULT 0,
  ApplyID INTEGER NOT NULL DEFAULT 0,
  SeqID INTEGER NOT NULL DEFAULT 0,
  FeeID INTEGER NOT NULL,
  FeeName VARCHAR(100) NOT NULL DEFAULT '',
  Specs VARCHAR(40) NOT NULL DEFAULT '',
  Unit VARCHAR(20) NOT NULL DEFAULT '',
  StatTypeID VARCHAR(20) NOT NULL DEFAULT '',
  Price NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Amount NUMERIC(18, 4) NOT NULL DEFAULT 0,
  FeeDate TIMESTAMP NOT NULL,
  OpID VARCHAR(20) NOT NULL,
  CancelSign INTEGER NOT NULL DEFAULT 0 CHECK (CancelSign IN (0, 1)),
  OrigFeeDetailID INTEGER NOT NULL DEFAULT 0,
  CancelReason VARCHAR(100) NOT NULL DEFAULT '',
  HospFeeID VARCHAR(20) NOT NULL DEFAULT '',
  MedApplyID VARCHAR(20) NOT NULL DEFAULT '',
  BookTime TIMESTAMP NOT NULL
);
CREATE INDEX Hosp_FeeDetail_HospID ON Hosp_FeeDetail (HospID, FeeDate);
CREATE INDEX Hosp_FeeDetail_Advice ON Hosp_FeeDetail (AdviceID);
CREATE INDEX Hosp_FeeDetail_Apply ON Hosp_FeeDetail (ApplyID);
CREATE INDEX Hosp_FeeDetail_HospFeeID ON Hosp_FeeDetail (HospFeeID);
