-- The pharmacy's and the materials' bills, carry-overs and stocktaking.

-- In/out bills: one header and one line table for every business type of the module; the
-- logical tables "Med_InOut_" + SchemaTable + "Master"/"Detail" show one SchemaTable each.
-- InOutState: 0 new, 1 submitted requisition, 10 accepted, 20 done.
CREATE TABLE Med_InOutMaster (
  InOutID VARCHAR(12) NOT NULL PRIMARY KEY,
  SchemaTable VARCHAR(20) NOT NULL,
  InOutState INTEGER NOT NULL DEFAULT 0,
  InOutTypeID VARCHAR(10) NOT NULL,
  InOutName VARCHAR(40) NOT NULL DEFAULT '',
  InOutSign INTEGER NOT NULL,
  ApplyOpID VARCHAR(20) NOT NULL,
  ApplyOpName VARCHAR(40) NOT NULL DEFAULT '',
  ApplyOfficeID VARCHAR(8) NOT NULL,
  ApplyOfficeName VARCHAR(40) NOT NULL DEFAULT '',
  AcceptOfficeID VARCHAR(8) NOT NULL DEFAULT '',
  AcceptOfficeName VARCHAR(40) NOT NULL DEFAULT '',
  AcceptTime TIMESTAMP,
  SubmitTime TIMESTAMP,
  AcceptOpID VARCHAR(20),
  ExecuteTime TIMESTAMP,
  ReceiveOpID VARCHAR(20),
  ReceiveTime TIMESTAMP,
  Memo VARCHAR(200) NOT NULL DEFAULT ''
);

CREATE INDEX Med_InOutMaster_Type ON Med_InOutMaster (InOutTypeID, AcceptTime);

-- Money is the server's: Price and SumPrice from the item, InPrice and InMoney from the lots
-- (a purchase's own InPrice).
CREATE TABLE Med_InOutDetail (
  DetailID BIGINT NOT NULL PRIMARY KEY,
  InOutID VARCHAR(12) NOT NULL,
  FeeID INTEGER NOT NULL,
  FeeName VARCHAR(100) NOT NULL DEFAULT '',
  Spec VARCHAR(40) NOT NULL DEFAULT '',
  Unit VARCHAR(10) NOT NULL DEFAULT '',
  PlanQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Price NUMERIC(14, 4) NOT NULL DEFAULT 0,
  SumPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  InPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  InMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Memo VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE INDEX Med_InOutDetail_Bill ON Med_InOutDetail (InOutID);

-- Carry-overs: per item the opening (the last closing), what came in and went out since, the
-- closing and its money.
CREATE TABLE Med_CheckMaster (
  CheckID INTEGER NOT NULL PRIMARY KEY,
  OfficeID VARCHAR(8) NOT NULL,
  CheckTime TIMESTAMP NOT NULL,
  OpID VARCHAR(20) NOT NULL,
  Param VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE INDEX Med_CheckMaster_Office ON Med_CheckMaster (OfficeID, CheckTime);

CREATE TABLE Med_CheckDetail (
  CheckID INTEGER NOT NULL,
  FeeID INTEGER NOT NULL,
  BeginQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  InQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  OutQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  EndQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  EndMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  PRIMARY KEY (CheckID, FeeID)
);

CREATE TABLE Med_CheckBatch (
  CheckID INTEGER NOT NULL,
  FeeID INTEGER NOT NULL,
  LotNo VARCHAR(30) NOT NULL,
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  InPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  InMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  InTime TIMESTAMP NOT NULL,
  PRIMARY KEY (CheckID, FeeID, LotNo)
);

-- Stocktaking: InventoryState 0 counting, 1 confirmed. A line's StockQuan is the book quantity
-- noted when it was made, CheckQuan the count (the book quantity until counted).
CREATE TABLE Med_InvenMaster (
  InventoryID INTEGER NOT NULL PRIMARY KEY,
  InventoryState INTEGER NOT NULL DEFAULT 0,
  OpID VARCHAR(20) NOT NULL,
  OpName VARCHAR(40) NOT NULL DEFAULT '',
  OfficeID VARCHAR(8) NOT NULL,
  OfficeName VARCHAR(40) NOT NULL DEFAULT '',
  BeginDate TIMESTAMP NOT NULL,
  ConfirmTime TIMESTAMP,
  Memo VARCHAR(200) NOT NULL DEFAULT ''
);

CREATE TABLE Med_InvenDetail (
  DetailID BIGINT NOT NULL PRIMARY KEY,
  InventoryID INTEGER NOT NULL,
  FeeID INTEGER NOT NULL,
  FeeName VARCHAR(100) NOT NULL DEFAULT '',
  StockQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  CheckQuan NUMERIC(14, 4),
  DiffQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Memo VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE INDEX Med_InvenDetail_Bill ON Med_InvenDetail (InventoryID);

-- In/out bills: one header and one line table for every business type of the module; the
-- logical tables "Mat_InOut_" + SchemaTable + "Master"/"Detail" show one SchemaTable each.
-- InOutState: 0 new, 1 submitted requisition, 10 accepted, 20 done.
CREATE TABLE Mat_InOutMaster (
  InOutID VARCHAR(12) NOT NULL PRIMARY KEY,
  SchemaTable VARCHAR(20) NOT NULL,
  InOutState INTEGER NOT NULL DEFAULT 0,
  InOutTypeID VARCHAR(10) NOT NULL,
  InOutName VARCHAR(40) NOT NULL DEFAULT '',
  InOutSign INTEGER NOT NULL,
  ApplyOpID VARCHAR(20) NOT NULL,
  ApplyOpName VARCHAR(40) NOT NULL DEFAULT '',
  ApplyOfficeID VARCHAR(8) NOT NULL,
  ApplyOfficeName VARCHAR(40) NOT NULL DEFAULT '',
  AcceptOfficeID VARCHAR(8) NOT NULL DEFAULT '',
  AcceptOfficeName VARCHAR(40) NOT NULL DEFAULT '',
  ApplyTime TIMESTAMP,
  AcceptTime TIMESTAMP,
  SubmitTime TIMESTAMP,
  AcceptOpID VARCHAR(20),
  ExecuteTime TIMESTAMP,
  ReceiveOpID VARCHAR(20),
  ReceiveTime TIMESTAMP,
  Memo VARCHAR(200) NOT NULL DEFAULT ''
);

CREATE INDEX Mat_InOutMaster_Type ON Mat_InOutMaster (InOutTypeID, AcceptTime);

-- Money is the server's: Price and SumPrice from the item, InPrice and InMoney from the lots
-- (a purchase's own InPrice).
CREATE TABLE Mat_InOutDetail (
  DetailID BIGINT NOT NULL PRIMARY KEY,
  InOutID VARCHAR(12) NOT NULL,
  MatID INTEGER NOT NULL,
  MatName VARCHAR(100) NOT NULL DEFAULT '',
  Spec VARCHAR(40) NOT NULL DEFAULT '',
  Unit VARCHAR(10) NOT NULL DEFAULT '',
  PlanQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Price NUMERIC(14, 4) NOT NULL DEFAULT 0,
  SumPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  InPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  InMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Memo VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE INDEX Mat_InOutDetail_Bill ON Mat_InOutDetail (InOutID);

-- Carry-overs: per item the opening (the last closing), what came in and went out since, the
-- closing and its money.
CREATE TABLE Mat_CheckMaster (
  CheckID INTEGER NOT NULL PRIMARY KEY,
  OfficeID VARCHAR(8) NOT NULL,
  CheckTime TIMESTAMP NOT NULL,
  OpID VARCHAR(20) NOT NULL,
  Param VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE INDEX Mat_CheckMaster_Office ON Mat_CheckMaster (OfficeID, CheckTime);

CREATE TABLE Mat_CheckDetail (
  CheckID INTEGER NOT NULL,
  MatID INTEGER NOT NULL,
  BeginQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  InQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  OutQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  EndQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  EndMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  PRIMARY KEY (CheckID, MatID)
);

-- Stocktaking: InventoryState 0 counting, 1 confirmed. A line's StockQuan is the book quantity
-- noted when it was made, CheckQuan the count (the book quantity until counted).
CREATE TABLE Mat_InvenMaster (
  InventoryID INTEGER NOT NULL PRIMARY KEY,
  InventoryState INTEGER NOT NULL DEFAULT 0,
  OpID VARCHAR(20) NOT NULL,
  OpName VARCHAR(40) NOT NULL DEFAULT '',
  OfficeID VARCHAR(8) NOT NULL,
  OfficeName VARCHAR(40) NOT NULL DEFAULT '',
  BeginDate TIMESTAMP NOT NULL,
  ConfirmTime TIMESTAMP,
  Memo VARCHAR(200) NOT NULL DEFAULT ''
);

CREATE TABLE Mat_InvenDetail (
  DetailID BIGINT NOT NULL PRIMARY KEY,
  InventoryID INTEGER NOT NULL,
  MatID INTEGER NOT NULL,
  MatName VARCHAR(100) NOT NULL DEFAULT '',
  StockQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  CheckQuan NUMERIC(14, 4),
  DiffQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Memo VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE INDEX Mat_InvenDetail_Bill ON Mat_InvenDetail (InventoryID);
