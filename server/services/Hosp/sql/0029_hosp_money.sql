-- The inpatient money of OzyService_Hosp: prepayment and payment numbers, prepayments,
-- payment lines and settlements. Amounts are NUMERIC with four decimals, written by the
-- server's procedures only.

-- Every number Pro_Hosp_Payment_GetID issued (YYYYMMDD and a four-digit count of the day).
-- UsedSign 1 once a prepayment or a payment line took it: a number is used once.
CREATE TABLE Hosp_PayIssue (
  PayID VARCHAR(20) NOT NULL PRIMARY KEY,
  OpID VARCHAR(20) NOT NULL,
  IssueTime TIMESTAMP NOT NULL,
  UsedSign INTEGER NOT NULL DEFAULT 0 CHECK (UsedSign IN (0, 1))
);

-- Prepayments. PayTypeID 1 cash, 4 card terminal, 10 Alipay, 11 WeChat. HospFeeID: the
-- settlement or signed on-account invoice that used it ('' while unused); BalanceID: the
-- hand-in (0 before it).
CREATE TABLE Hosp_Payment (
  PayID VARCHAR(20) NOT NULL PRIMARY KEY,
  HospID VARCHAR(10) NOT NULL,
  PayTypeID VARCHAR(4) NOT NULL DEFAULT '1',
  PayMoney NUMERIC(14, 4) NOT NULL CHECK (PayMoney > 0),
  PayTime TIMESTAMP NOT NULL,
  OpID VARCHAR(20) NOT NULL,
  OfficeID VARCHAR(8) NOT NULL DEFAULT '',
  HospFeeID VARCHAR(20) NOT NULL DEFAULT '',
  BalanceID INTEGER NOT NULL DEFAULT 0,
  TrID VARCHAR(40) NOT NULL DEFAULT '',
  PowerTranID VARCHAR(40) NOT NULL DEFAULT '',
  Memo VARCHAR(200) NOT NULL DEFAULT ''
);
CREATE INDEX Hosp_Payment_HospID ON Hosp_Payment (HospID, HospFeeID);
CREATE INDEX Hosp_Payment_Balance ON Hosp_Payment (OpID, BalanceID, PayTime);
CREATE INDEX Hosp_Payment_BalanceID ON Hosp_Payment (BalanceID);

-- Payment lines of the settlement (card terminal and other channels). A refund is a negative
-- line whose RefundOf is the refunded line's PayDetailID (unique: one refund per line); both
-- lines then carry CancelSign 1. HospFeeID: the settlement that used the line.
CREATE TABLE Hosp_PayDetail (
  PayDetailID INTEGER NOT NULL PRIMARY KEY,
  PayID VARCHAR(20) NOT NULL,
  HospID VARCHAR(10) NOT NULL,
  HospFeeID VARCHAR(20) NOT NULL DEFAULT '',
  PayTypeID VARCHAR(4) NOT NULL,
  PayMoney NUMERIC(14, 4) NOT NULL,
  PowerTranID VARCHAR(40) NOT NULL DEFAULT '',
  CancelSign INTEGER NOT NULL DEFAULT 0 CHECK (CancelSign IN (0, 1)),
  RefundOrderID VARCHAR(40) NOT NULL DEFAULT '',
  IsTranCancel INTEGER NOT NULL DEFAULT 0,
  RefundOf INTEGER NOT NULL DEFAULT 0,
  OpID VARCHAR(20) NOT NULL,
  PayTime TIMESTAMP NOT NULL
);
CREATE INDEX Hosp_PayDetail_HospID ON Hosp_PayDetail (HospID, HospFeeID);
CREATE INDEX Hosp_PayDetail_PayID ON Hosp_PayDetail (PayID);
CREATE UNIQUE INDEX Hosp_PayDetail_Refund ON Hosp_PayDetail (RefundOf) WHERE RefundOf <> 0;

-- Settlements. FeeSign 1 settled, 2 cancelled, 3 on account (PayMoney owed; signing records
-- BillPrepayMoney and BillCashMoney and sets 1). OnAccount 1: made on account, signed or not. FeeTypeID 100 ordinary, 700 the insurance
-- platform (YBID its settlement). A stay has at most one settlement that is not cancelled.
CREATE TABLE Hosp_FeeMaster (
  HospFeeID VARCHAR(20) NOT NULL PRIMARY KEY,
  HospID VARCHAR(10) NOT NULL,
  FeeSign INTEGER NOT NULL DEFAULT 1 CHECK (FeeSign IN (1, 2, 3)),
  FeeTypeID INTEGER NOT NULL DEFAULT 100,
  YBID INTEGER NOT NULL DEFAULT 0,
  XNHID INTEGER NOT NULL DEFAULT 0,
  SumPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  DiscountMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  YBMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  XNHMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  PrepayMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  PayMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  PosMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ZFBMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  WXMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  CashMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  GetMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ChargeMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  RtnCashMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  RtnPosMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  RtnWXMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  RtnZFBMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  BillPrepayMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  BillCashMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  OnAccount INTEGER NOT NULL DEFAULT 0 CHECK (OnAccount IN (0, 1)),
  PrepayIDList VARCHAR(2000) NOT NULL DEFAULT '',
  HospFeeIDList VARCHAR(2000) NOT NULL DEFAULT '',
  FeeTime TIMESTAMP NOT NULL,
  OpID VARCHAR(20) NOT NULL,
  OfficeID VARCHAR(8) NOT NULL DEFAULT '',
  BalanceID INTEGER NOT NULL DEFAULT 0,
  CancelOpID VARCHAR(20) NOT NULL DEFAULT '',
  CancelTime TIMESTAMP NULL
);
CREATE UNIQUE INDEX Hosp_FeeMaster_Valid ON Hosp_FeeMaster (HospID) WHERE FeeSign <> 2;
CREATE INDEX Hosp_FeeMaster_HospID ON Hosp_FeeMaster (HospID);
CREATE INDEX Hosp_FeeMaster_Balance ON Hosp_FeeMaster (OpID, BalanceID, FeeTime);
CREATE INDEX Hosp_FeeMaster_BalanceID ON Hosp_FeeMaster (BalanceID);
