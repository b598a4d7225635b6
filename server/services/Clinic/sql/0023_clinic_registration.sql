-- Outpatient registrations, their types, students, other payments (bank card, Alipay,
-- WeChat) and the cash hand-ins of OzyService_Clinic.

-- Registration types: what a registration costs. Pro_Clin_Reg takes the prices from here.
CREATE TABLE Clin_RegType (
  RegTypeID VARCHAR(10) NOT NULL PRIMARY KEY,
  RegTypeName VARCHAR(40) NOT NULL,
  OfficeID VARCHAR(8) NOT NULL DEFAULT '',
  RegPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  DiagPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  PyCode VARCHAR(20) NOT NULL DEFAULT '',
  StopSign INTEGER NOT NULL DEFAULT 0 CHECK (StopSign IN (0, 1))
);

-- Students of the schools the hospital serves ("Clin.Reg.IsStudent").
CREATE TABLE Clin_Student (
  StudentID VARCHAR(20) NOT NULL PRIMARY KEY,
  StudentName VARCHAR(40) NOT NULL,
  Sex VARCHAR(10) NOT NULL DEFAULT '',
  SchoolName VARCHAR(60) NOT NULL DEFAULT '',
  ClassName VARCHAR(40) NOT NULL DEFAULT '',
  PyCode VARCHAR(20) NOT NULL DEFAULT ''
);

-- One row per registration. ClinID: the date as YYYYMMDD and a four-digit count of the day.
-- RegSign 0 valid, 1 returned (ReturnOpID/ReturnTime tell who and when). BalanceID: the
-- hand-in that counted the registration, ReturnBalanceID the one that counted its return
-- (0: not yet handed in). Prices are the type's at the time of registration.
CREATE TABLE Clin_Reg (
  ClinID VARCHAR(12) NOT NULL PRIMARY KEY,
  RegDate TIMESTAMP NOT NULL,
  PatientName VARCHAR(40) NOT NULL,
  Sex VARCHAR(10) NOT NULL DEFAULT '',
  Age VARCHAR(10) NOT NULL DEFAULT '',
  IDCode VARCHAR(20) NOT NULL DEFAULT '',
  CardCode VARCHAR(40) NOT NULL DEFAULT '',
  Phone VARCHAR(20) NOT NULL DEFAULT '',
  Address VARCHAR(100) NOT NULL DEFAULT '',
  YBSign INTEGER NOT NULL DEFAULT 0,
  RegTypeID VARCHAR(10) NOT NULL,
  RegTypeName VARCHAR(40) NOT NULL DEFAULT '',
  OfficeID VARCHAR(8) NOT NULL DEFAULT '',
  DoctorID VARCHAR(20) NOT NULL DEFAULT '',
  RegPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  DiagPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  SumPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  PayTypeID VARCHAR(4) NOT NULL DEFAULT '1',
  StudentID VARCHAR(20) NOT NULL DEFAULT '',
  OpID VARCHAR(20) NOT NULL,
  OpOfficeID VARCHAR(8) NOT NULL DEFAULT '',
  RegSign INTEGER NOT NULL DEFAULT 0 CHECK (RegSign IN (0, 1)),
  ReturnOpID VARCHAR(20) NOT NULL DEFAULT '',
  ReturnTime TIMESTAMP NULL,
  BalanceID INTEGER NOT NULL DEFAULT 0,
  ReturnBalanceID INTEGER NOT NULL DEFAULT 0,
  Memo VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE INDEX Clin_Reg_Op ON Clin_Reg (OpID, BalanceID);
CREATE INDEX Clin_Reg_Card ON Clin_Reg (CardCode);
CREATE INDEX Clin_Reg_IDCode ON Clin_Reg (IDCode);

-- Payment numbers handed out by Pro_Clin_Payment_GetID; Pro_Clin_Payment_Add uses each once
-- (UsedSign 0 to 1), and only the operator who drew it.
CREATE TABLE Clin_PayIDDraw (
  PayID VARCHAR(20) NOT NULL PRIMARY KEY,
  OpID VARCHAR(20) NOT NULL,
  DrawTime TIMESTAMP NOT NULL,
  UsedSign INTEGER NOT NULL DEFAULT 0 CHECK (UsedSign IN (0, 1))
);

-- Other payments of a registration (RegSign 1) or of its charges (RegSign 0): PayTypeID '4'
-- bank card, '10' Alipay, '11' WeChat. A refund is a row of its own with the negated amount
-- naming the refunded payment in OrigPayID; the refunded payment names its refund in
-- RefundPayID (set once). CancelSign 1: cancelled on the terminal (the payment and its refund
-- both), so that the uncancelled rows of a registration always sum to the money held.
CREATE TABLE Clin_Payment (
  PayID VARCHAR(20) NOT NULL PRIMARY KEY,
  ClinID VARCHAR(12) NOT NULL,
  ClinFeeID VARCHAR(20) NOT NULL DEFAULT '',
  PayTypeID VARCHAR(4) NOT NULL,
  PayMoney NUMERIC(14, 4) NOT NULL,
  RegSign INTEGER NOT NULL DEFAULT 0 CHECK (RegSign IN (0, 1)),
  CancelSign INTEGER NOT NULL DEFAULT 0 CHECK (CancelSign IN (0, 1)),
  PowerTranID VARCHAR(40) NOT NULL DEFAULT '',
  TrID BIGINT NOT NULL DEFAULT 0,
  RefundOrderID VARCHAR(40) NOT NULL DEFAULT '0',
  IsTranCancel INTEGER NOT NULL DEFAULT 0,
  OrigPayID VARCHAR(20) NOT NULL DEFAULT '',
  RefundPayID VARCHAR(20) NOT NULL DEFAULT '',
  OpID VARCHAR(20) NOT NULL,
  OpOfficeID VARCHAR(8) NOT NULL DEFAULT '',
  PayTime TIMESTAMP NOT NULL,
  BalanceID INTEGER NOT NULL DEFAULT 0,
  Memo VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE INDEX Clin_Payment_ClinID ON Clin_Payment (ClinID);
CREATE INDEX Clin_Payment_Op ON Clin_Payment (OpID, BalanceID);

-- Cash hand-ins: BalanceTypeID 0 registrations, 1 outpatient charges, 2 inpatient
-- prepayments, 3 inpatient settlements. Counts and sums by kind are the hand-in's; the finance
-- office checks a hand-in (CheckSign 0 to 1). A cancelled hand-in releases its records through
-- the release routine of its type and is deleted.
CREATE TABLE Fee_Balance (
  BalanceID INTEGER NOT NULL PRIMARY KEY,
  BalanceTypeID INTEGER NOT NULL CHECK (BalanceTypeID IN (0, 1, 2, 3)),
  BalanceOpID VARCHAR(20) NOT NULL,
  BalanceOfficeID VARCHAR(8) NOT NULL DEFAULT '',
  BalanceTime TIMESTAMP NOT NULL,
  EndDate TIMESTAMP NOT NULL,
  BillCount INTEGER NOT NULL DEFAULT 0,
  ReturnCount INTEGER NOT NULL DEFAULT 0,
  SumMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ReturnMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  CashMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  PosMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ZFBMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  WXMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  YBMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  DiscountMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ETCMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Memo VARCHAR(100) NOT NULL DEFAULT '',
  CheckSign INTEGER NOT NULL DEFAULT 0 CHECK (CheckSign IN (0, 1)),
  CheckOpID VARCHAR(20) NOT NULL DEFAULT '',
  CheckTime TIMESTAMP NULL,
  CheckMemo VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE INDEX Fee_Balance_Op ON Fee_Balance (BalanceTypeID, BalanceOpID);
