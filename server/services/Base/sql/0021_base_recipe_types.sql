-- Recipe types and the charge groups (application forms) filed under them.

-- Recipe types: two characters a level, two levels ("20", "2001"). IDs below '20' are
-- prescription types ('11...' herbal), '20' and above application-form types. UseArea: 0 both,
-- 1 outpatient, 2 inpatient. RootRecTypeID is the first level, kept by the server.
-- ExecOfficeID is the office that carries out the type's application forms and keeps its
-- charge groups.
CREATE TABLE Base_RecipeType (
  RecTypeID VARCHAR(8) NOT NULL PRIMARY KEY,
  RecType VARCHAR(40) NOT NULL,
  RootRecTypeID VARCHAR(2) NOT NULL DEFAULT '',
  UseArea INTEGER NOT NULL DEFAULT 0 CHECK (UseArea IN (0, 1, 2)),
  ExecOfficeID VARCHAR(8) NOT NULL DEFAULT ''
);

-- Charge groups: a named set of examination or test items. ExtendSign holds the form flags as
-- one '1'/'0' per flag item.
CREATE TABLE Base_FeeGroupMaster (
  GroupID INTEGER NOT NULL PRIMARY KEY,
  RecTypeID VARCHAR(8) NOT NULL REFERENCES Base_RecipeType (RecTypeID),
  GroupName VARCHAR(60) NOT NULL,
  IME_PY VARCHAR(30) NOT NULL DEFAULT '',
  ExtendSign VARCHAR(20) NOT NULL DEFAULT ''
);

CREATE INDEX Base_FeeGroupMaster_Type ON Base_FeeGroupMaster (RecTypeID);

-- A group's lines. DetailID is numbered by the server; Price is the item's when the line was
-- saved. SelectFlag 1 means the line is ticked when a doctor picks the group.
CREATE TABLE Base_FeeGroupDetail (
  DetailID INTEGER NOT NULL PRIMARY KEY,
  GroupID INTEGER NOT NULL REFERENCES Base_FeeGroupMaster (GroupID),
  FeeID INTEGER NOT NULL REFERENCES Base_ItemInfo (FeeID),
  Price NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 1,
  SelectFlag INTEGER NOT NULL DEFAULT 1 CHECK (SelectFlag IN (0, 1))
);

CREATE INDEX Base_FeeGroupDetail_Group ON Base_FeeGroupDetail (GroupID);
