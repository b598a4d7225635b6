-- The pharmacy's and the materials' stock.

-- Pharmacy stock: per office, item and lot, the totals the stock view shows, and a journal row per
-- change of a lot. Written only by the stock layer (server/services/Medicine/Stock.*).

-- What one in-line brought in; a movement keeps the lot's number, price and first time.
CREATE TABLE Med_StockLot (
  OfficeID VARCHAR(8) NOT NULL,
  FeeID INTEGER NOT NULL,
  LotNo VARCHAR(30) NOT NULL,
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  InPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  InTime TIMESTAMP NOT NULL,
  PRIMARY KEY (OfficeID, FeeID, LotNo)
);

-- One row per office and item: the lots' totals, and what the office keeps about the item.
CREATE TABLE Med_Stock (
  OfficeID VARCHAR(8) NOT NULL,
  FeeID INTEGER NOT NULL,
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  StockMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  LowQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  HighQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Place VARCHAR(20) NOT NULL DEFAULT '',
  Memo VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (OfficeID, FeeID)
);

-- CheckID: the carry-over that counted the row, 0 until one does.
CREATE TABLE Med_StockJournal (
  OfficeID VARCHAR(8) NOT NULL,
  FeeID INTEGER NOT NULL,
  LotNo VARCHAR(30) NOT NULL,
  Quan NUMERIC(14, 4) NOT NULL,
  InPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  SourceKind VARCHAR(10) NOT NULL,
  SourceID VARCHAR(30) NOT NULL,
  SourceLine BIGINT NOT NULL DEFAULT 0,
  OpID VARCHAR(20) NOT NULL,
  ChangeTime TIMESTAMP NOT NULL,
  CheckID INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX Med_StockJournal_Item ON Med_StockJournal (OfficeID, CheckID, FeeID);
CREATE INDEX Med_StockJournal_Source ON Med_StockJournal (SourceKind, SourceID, SourceLine);

-- Materials stock: per office, item and lot, the totals the stock view shows, and a journal row per
-- change of a lot. Written only by the stock layer (server/services/Medicine/Stock.*).

-- What one in-line brought in; a movement keeps the lot's number, price and first time.
CREATE TABLE Mat_StockLot (
  OfficeID VARCHAR(8) NOT NULL,
  MatID INTEGER NOT NULL,
  LotNo VARCHAR(30) NOT NULL,
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  InPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  InTime TIMESTAMP NOT NULL,
  PRIMARY KEY (OfficeID, MatID, LotNo)
);

-- One row per office and item: the lots' totals, and what the office keeps about the item.
CREATE TABLE Mat_Stock (
  OfficeID VARCHAR(8) NOT NULL,
  MatID INTEGER NOT NULL,
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  StockMoney NUMERIC(14, 4) NOT NULL DEFAULT 0,
  LowQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  HighQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Place VARCHAR(20) NOT NULL DEFAULT '',
  Memo VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (OfficeID, MatID)
);

-- CheckID: the carry-over that counted the row, 0 until one does.
CREATE TABLE Mat_StockJournal (
  OfficeID VARCHAR(8) NOT NULL,
  MatID INTEGER NOT NULL,
  LotNo VARCHAR(30) NOT NULL,
  Quan NUMERIC(14, 4) NOT NULL,
  InPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  SourceKind VARCHAR(10) NOT NULL,
  SourceID VARCHAR(30) NOT NULL,
  SourceLine BIGINT NOT NULL DEFAULT 0,
  OpID VARCHAR(20) NOT NULL,
  ChangeTime TIMESTAMP NOT NULL,
  CheckID INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX Mat_StockJournal_Item ON Mat_StockJournal (OfficeID, CheckID, MatID);
CREATE INDEX Mat_StockJournal_Source ON Mat_StockJournal (SourceKind, SourceID, SourceLine);
