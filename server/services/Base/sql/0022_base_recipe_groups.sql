-- Agreed prescriptions of OzyService_Base: a master per prescription under a recipe type, and
-- its drug lines in "SeqID" order.

-- OfficeID '' is a prescription every office shares; otherwise the office that keeps it.
-- Quan is the number of doses of a herbal prescription; ExtendSign holds the flags as one
-- '1'/'0' per flag item, as the grid's check combo box writes them.
CREATE TABLE Base_RecipeGroupMaster (
  GroupID INTEGER NOT NULL PRIMARY KEY,
  RecTypeID VARCHAR(20) NOT NULL,
  GroupName VARCHAR(100) NOT NULL,
  IME_PY VARCHAR(40) NOT NULL DEFAULT '',
  OfficeID VARCHAR(8) NOT NULL DEFAULT '',
  OfficeName VARCHAR(50) NOT NULL DEFAULT '',
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 1,
  ExtendSign VARCHAR(20) NOT NULL DEFAULT '',
  Memo VARCHAR(200) NOT NULL DEFAULT '',
  OpID VARCHAR(20) NOT NULL DEFAULT ''
);

CREATE INDEX Base_RecipeGroupMaster_Type ON Base_RecipeGroupMaster (RecTypeID, OfficeID);

-- SeqID orders the lines of a group from 1; it is not unique, so that a move can swap two
-- numbers in one batch. ZYQuan is a herbal line's amount per dose.
CREATE TABLE Base_RecipeGroupDetail (
  DetailID INTEGER NOT NULL PRIMARY KEY,
  GroupID INTEGER NOT NULL,
  SeqID INTEGER NOT NULL DEFAULT 0,
  FeeID INTEGER NOT NULL,
  Quan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  ZYQuan NUMERIC(14, 4) NOT NULL DEFAULT 0,
  Usage VARCHAR(40) NOT NULL DEFAULT '',
  Frequency VARCHAR(40) NOT NULL DEFAULT '',
  Memo VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE INDEX Base_RecipeGroupDetail_Group ON Base_RecipeGroupDetail (GroupID, SeqID);

-- The three price columns a line may show, by the reader's use mode (0 maintenance, 1
-- outpatient, 2 inpatient): one row each, joined to the lines and chosen by the parameter.
CREATE TABLE Base_RecipeUseMode (
  UseMode INTEGER NOT NULL PRIMARY KEY
);

INSERT INTO Base_RecipeUseMode (UseMode) VALUES (0);
INSERT INTO Base_RecipeUseMode (UseMode) VALUES (1);
INSERT INTO Base_RecipeUseMode (UseMode) VALUES (2);
