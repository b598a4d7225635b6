-- The charge items and the stock in/out business types of OzyService_Base. Demo rows:
-- server/services/Base/demo/ (items from scripts/gen-base-items).

-- Drugs (FeeSign 1) and treatments (FeeSign 2). PyCode: the pinyin initials of FeeName.
-- Prices are fixed point with four decimals. An active drug has StopSign <> '7', an active
-- treatment StopSign <> '3'.
CREATE TABLE Base_ItemInfo (
  FeeID INTEGER NOT NULL PRIMARY KEY,
  FeeSign INTEGER NOT NULL CHECK (FeeSign IN (1, 2)),
  FeeName VARCHAR(100) NOT NULL,
  PyCode VARCHAR(40) NOT NULL DEFAULT '',
  Spec VARCHAR(40) NOT NULL DEFAULT '',
  Unit VARCHAR(10) NOT NULL DEFAULT '',
  StatTypeID VARCHAR(20) NOT NULL DEFAULT '',
  InPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  AddRatio NUMERIC(14, 4) NOT NULL DEFAULT 1,
  Price NUMERIC(14, 4) NOT NULL DEFAULT 0,
  CRatio NUMERIC(14, 4) NOT NULL DEFAULT 1,
  CPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  HRatio NUMERIC(14, 4) NOT NULL DEFAULT 1,
  HPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  StopSign VARCHAR(1) NOT NULL DEFAULT '0'
);

CREATE INDEX Base_ItemInfo_Sign ON Base_ItemInfo (FeeSign, StopSign);
CREATE INDEX Base_ItemInfo_PyCode ON Base_ItemInfo (PyCode);

-- Materials; an active material has StopSign <> '7'.
CREATE TABLE Base_MaterialInfo (
  MatID INTEGER NOT NULL PRIMARY KEY,
  MatName VARCHAR(100) NOT NULL,
  PyCode VARCHAR(40) NOT NULL DEFAULT '',
  Spec VARCHAR(40) NOT NULL DEFAULT '',
  Unit VARCHAR(10) NOT NULL DEFAULT '',
  MatTypeID VARCHAR(20) NOT NULL DEFAULT '',
  InPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Price NUMERIC(14, 4) NOT NULL DEFAULT 0,
  StopSign VARCHAR(1) NOT NULL DEFAULT '0'
);

CREATE INDEX Base_MaterialInfo_PyCode ON Base_MaterialInfo (PyCode);

-- In/out business types. Module: 'Med' pharmacy, 'Mat' materials. InOutSign +1 brings goods
-- into the applying office, -1 takes them out. A non-empty AcceptOfficeID makes an apply type
-- (a requisition the accept office executes); empty, a direct type. SchemaTable is the middle
-- part of the bill tables' logical names ("Med_InOut_" + SchemaTable + "Master"/"Detail").
-- Access, OrderNum and ImageName describe the client's operation.
CREATE TABLE Base_StockInOutType (
  InOutTypeID VARCHAR(20) NOT NULL PRIMARY KEY,
  Module VARCHAR(3) NOT NULL CHECK (Module IN ('Med', 'Mat')),
  InOutName VARCHAR(40) NOT NULL,
  InOutSign INTEGER NOT NULL CHECK (InOutSign IN (1, -1)),
  AcceptOfficeID VARCHAR(8) NOT NULL DEFAULT '',
  SchemaTable VARCHAR(20) NOT NULL,
  Access VARCHAR(20) NOT NULL DEFAULT '',
  OrderNum VARCHAR(10) NOT NULL DEFAULT '',
  ImageName VARCHAR(40) NOT NULL DEFAULT ''
);

-- Which offices use which type. The accept office of an apply type holds a row too when it
-- should see the type's requisitions.
CREATE TABLE Base_StockInOutTypeOffice (
  InOutTypeID VARCHAR(20) NOT NULL REFERENCES Base_StockInOutType (InOutTypeID),
  OfficeID VARCHAR(8) NOT NULL REFERENCES Sys_Office (OfficeID),
  PRIMARY KEY (InOutTypeID, OfficeID)
);

CREATE INDEX Base_StockInOutTypeOffice_Office ON Base_StockInOutTypeOffice (OfficeID);
