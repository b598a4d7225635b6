-- The inpatient pharmacy's dispensing and return bills, the lots each dispensed line took,
-- the application forms ordered from charge groups and the surgery applications.

-- A dispensing (BusinessType 0) or return (1) bill of a pharmacy (ExecOfficeID) for one ward
-- (ApplyOfficeID). ApplyID is the allocator's; the bill's lines are the fee lines whose
-- MedApplyID holds it as text. Amount is the sum of their Amount; BalanceID is the pharmacy's
-- hand-in, 0 before it.
CREATE TABLE Hosp_MedApply (
  ApplyID INTEGER NOT NULL PRIMARY KEY,
  BusinessType INTEGER NOT NULL CHECK (BusinessType IN (0, 1)),
  ApplyOfficeID VARCHAR(8) NOT NULL,
  ExecOfficeID VARCHAR(8) NOT NULL,
  LineCount INTEGER NOT NULL DEFAULT 0,
  Amount NUMERIC(18, 4) NOT NULL DEFAULT 0,
  OpID VARCHAR(20) NOT NULL,
  ApplyTime TIMESTAMP NOT NULL,
  BalanceID INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX Hosp_MedApply_Time ON Hosp_MedApply (ExecOfficeID, ApplyTime);
CREATE INDEX Hosp_MedApply_Balance ON Hosp_MedApply (BalanceID);

-- What the patient holds of a dispensing bill, per dispensed line and lot: Quan is what left
-- the pharmacy minus what return bills put back, so that a return goes into the lots the
-- drug came from. FeeID, HospID and AdviceID repeat the line's for the return's lookup.
CREATE TABLE Hosp_MedLot (
  FeeDetailID INTEGER NOT NULL,
  LotNo VARCHAR(30) NOT NULL,
  ApplyID INTEGER NOT NULL,
  HospID VARCHAR(10) NOT NULL,
  AdviceID INTEGER NOT NULL DEFAULT 0,
  FeeID INTEGER NOT NULL,
  ExecOfficeID VARCHAR(8) NOT NULL,
  Quan NUMERIC(14, 4) NOT NULL CHECK (Quan >= 0),
  InPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  InTime TIMESTAMP NOT NULL,
  PRIMARY KEY (FeeDetailID, LotNo)
);
CREATE INDEX Hosp_MedLot_Apply ON Hosp_MedLot (ApplyID, HospID, AdviceID, FeeID);

-- Fee lines waiting for the pharmacy: found by executing office and bill number.
CREATE INDEX Hosp_FeeDetail_MedApply ON Hosp_FeeDetail (ExecOfficeID, MedApplyID);
CREATE INDEX Hosp_FeeDetail_Orig ON Hosp_FeeDetail (OrigFeeDetailID);

-- Application forms: a charge group ordered for a stay, carried out by the group's recipe
-- type's executing office. ExecSign 0 applied, 1 executed, 2 cancelled; the form's fee lines
-- carry its ApplyID. ApplySign holds the form flags' bits, CheckDate the examination time.
CREATE TABLE Hosp_ApplyMaster (
  ApplyID INTEGER NOT NULL PRIMARY KEY,
  HospID VARCHAR(10) NOT NULL,
  GroupID INTEGER NOT NULL,
  GroupName VARCHAR(60) NOT NULL DEFAULT '',
  RecTypeID VARCHAR(8) NOT NULL DEFAULT '',
  ApplyOfficeID VARCHAR(8) NOT NULL,
  ExecOfficeID VARCHAR(8) NOT NULL,
  ApplySign INTEGER NOT NULL DEFAULT 0,
  ApplyMemo VARCHAR(200) NOT NULL DEFAULT '',
  CheckDate TIMESTAMP NOT NULL,
  Amount NUMERIC(18, 4) NOT NULL DEFAULT 0,
  ApplyOpID VARCHAR(20) NOT NULL,
  ApplyTime TIMESTAMP NOT NULL,
  ExecSign INTEGER NOT NULL DEFAULT 0 CHECK (ExecSign IN (0, 1, 2)),
  ExecOpID VARCHAR(20) NOT NULL DEFAULT '',
  ExecTime TIMESTAMP,
  CancelOpID VARCHAR(20) NOT NULL DEFAULT '',
  CancelTime TIMESTAMP
);
CREATE INDEX Hosp_ApplyMaster_HospID ON Hosp_ApplyMaster (HospID, GroupID);
CREATE INDEX Hosp_ApplyMaster_Time ON Hosp_ApplyMaster (ApplyTime);

-- Which group line each of a form's fee lines was booked from (the sequence numbers follow
-- the group's line order).
CREATE TABLE Hosp_ApplyLine (
  FeeDetailID INTEGER NOT NULL PRIMARY KEY,
  ApplyID INTEGER NOT NULL,
  DetailID INTEGER NOT NULL
);
CREATE INDEX Hosp_ApplyLine_Apply ON Hosp_ApplyLine (ApplyID);

-- Surgery applications. OperationSign 0 while the applicant edits, 1 submitted (then read
-- only). The Apply* columns are the server's stamps of the last change.
CREATE TABLE Hosp_Operation (
  OperationID INTEGER NOT NULL PRIMARY KEY,
  HospID VARCHAR(10) NOT NULL,
  BedID VARCHAR(10) NOT NULL DEFAULT '',
  PatientName VARCHAR(40) NOT NULL DEFAULT '',
  DoctorID VARCHAR(20) NOT NULL DEFAULT '',
  DoctorName VARCHAR(40) NOT NULL DEFAULT '',
  Diagnosis VARCHAR(200) NOT NULL DEFAULT '',
  OperationName VARCHAR(100) NOT NULL DEFAULT '',
  OperationLevel VARCHAR(10) NOT NULL DEFAULT '',
  Anesthesia VARCHAR(40) NOT NULL DEFAULT '',
  OperationDate TIMESTAMP,
  Surgeon VARCHAR(40) NOT NULL DEFAULT '',
  Assistant VARCHAR(80) NOT NULL DEFAULT '',
  Memo VARCHAR(200) NOT NULL DEFAULT '',
  ApplyOfficeID VARCHAR(8) NOT NULL,
  ApplyOpID VARCHAR(20) NOT NULL,
  ApplyTime TIMESTAMP NOT NULL,
  OperationSign INTEGER NOT NULL DEFAULT 0 CHECK (OperationSign IN (0, 1)),
  SubmitOpID VARCHAR(20) NOT NULL DEFAULT '',
  SubmitTime TIMESTAMP
);
CREATE INDEX Hosp_Operation_HospID ON Hosp_Operation (HospID);
