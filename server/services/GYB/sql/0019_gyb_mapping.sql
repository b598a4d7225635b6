-- The insurance catalogue and the mapping of hospital items onto it (OzyService_GYB).

-- Catalogue items. FeeSign 1 drugs, 2 treatments; StatTypeID the statistic type the
-- catalogue files the item under; YBLevel the insurance class ("甲", "乙", "丙").
CREATE TABLE GYB_Base_Fee (
  YBFeeID VARCHAR(20) NOT NULL PRIMARY KEY,
  YBFeeName VARCHAR(100) NOT NULL,
  PyCode VARCHAR(40) NOT NULL DEFAULT '',
  FeeSign INTEGER NOT NULL CHECK (FeeSign IN (1, 2)),
  StatTypeID VARCHAR(6) NOT NULL DEFAULT '',
  Spec VARCHAR(40) NOT NULL DEFAULT '',
  Unit VARCHAR(10) NOT NULL DEFAULT '',
  Price NUMERIC(14, 4) NOT NULL DEFAULT 0,
  YBLevel VARCHAR(4) NOT NULL DEFAULT ''
);

CREATE INDEX GYB_Base_Fee_Sign ON GYB_Base_Fee (FeeSign, StatTypeID);

-- A hospital item mapped to a catalogue item. MapSign 0: kept locally, 1: uploaded by the
-- insurance procedures (then only stopping is allowed). StopSign 1 stops the mapping.
CREATE TABLE GYB_Base_FeeMapping (
  MapID INTEGER NOT NULL PRIMARY KEY,
  FeeID INTEGER NOT NULL,
  YBFeeID VARCHAR(20) NOT NULL,
  MapSign INTEGER NOT NULL DEFAULT 0,
  StopSign INTEGER NOT NULL DEFAULT 0,
  OpID VARCHAR(20) NOT NULL DEFAULT '',
  MapTime TIMESTAMP NULL
);

CREATE INDEX GYB_Base_FeeMapping_Fee ON GYB_Base_FeeMapping (FeeID);
