-- Statistic types, fee statistic types and drug price changes of OzyService_Base.

-- Statistic types: two characters a level, three levels ("01", "0102", "010203").
CREATE TABLE Base_StatType (
  StatTypeID VARCHAR(6) NOT NULL PRIMARY KEY,
  StatTypeName VARCHAR(50) NOT NULL,
  PyCode VARCHAR(20) NOT NULL DEFAULT ''
);

-- The income types a statistic type is reported under.
CREATE TABLE Base_FeeStatType (
  FeeStatTypeID VARCHAR(20) NOT NULL PRIMARY KEY,
  FeeStatTypeName VARCHAR(50) NOT NULL,
  PyCode VARCHAR(20) NOT NULL DEFAULT '',
  StatTypeID VARCHAR(6) NOT NULL DEFAULT '',
  IncomeTypeID VARCHAR(20) NOT NULL DEFAULT ''
);

-- Pending and carried-out price changes of items. ChangeResult: '0' pending, '1' done,
-- '2' failed (the item was gone or stopped when the change was carried out). The old prices
-- are the item's when the change was entered; ExecOpID and ExecTime tell who carried it out.
CREATE TABLE Base_Med_ChangePrice (
  ChangeID INTEGER NOT NULL PRIMARY KEY,
  FeeID INTEGER NOT NULL,
  OldInPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  OldAddRatio NUMERIC(14, 4) NOT NULL DEFAULT 0,
  NewInPrice NUMERIC(14, 4) NOT NULL DEFAULT 0,
  NewAddRatio NUMERIC(14, 4) NOT NULL DEFAULT 0,
  OpID VARCHAR(20) NOT NULL DEFAULT '',
  InputTime TIMESTAMP NULL,
  ExecOpID VARCHAR(20) NOT NULL DEFAULT '',
  ExecTime TIMESTAMP NULL,
  ChangeResult VARCHAR(1) NOT NULL DEFAULT '0' CHECK (ChangeResult IN ('0', '1', '2')),
  Remark VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE INDEX Base_Med_ChangePrice_Result ON Base_Med_ChangePrice (ChangeResult, ChangeID);
