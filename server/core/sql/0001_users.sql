-- Hospital units, offices, operators, rights and work groups: what a login needs.
-- Written in the SQL that both SQLite and PostgreSQL accept.

CREATE TABLE Sys_Unit (
  UnitID VARCHAR(20) NOT NULL PRIMARY KEY,
  UnitName VARCHAR(100) NOT NULL
);

CREATE TABLE Sys_Office (
  OfficeID VARCHAR(8) NOT NULL PRIMARY KEY,
  OfficeName VARCHAR(50) NOT NULL,
  OfficeUse VARCHAR(10) NOT NULL DEFAULT '',
  UnitID VARCHAR(20) NOT NULL REFERENCES Sys_Unit (UnitID)
);

-- PassHash: an argon2id hash with its own salt; a password is never stored as typed.
CREATE TABLE Sys_Op (
  OpID VARCHAR(20) NOT NULL PRIMARY KEY,
  OpName VARCHAR(50) NOT NULL,
  OfficeID VARCHAR(8) NOT NULL REFERENCES Sys_Office (OfficeID),
  IsAdmin INTEGER NOT NULL DEFAULT 0,
  RecSign INTEGER NOT NULL DEFAULT 0,
  PassHash VARCHAR(200) NOT NULL
);

-- Access codes: two characters per level; ParentID is the code without its last level.
CREATE TABLE Sys_Power (
  PowerID VARCHAR(20) NOT NULL PRIMARY KEY,
  PowerName VARCHAR(50) NOT NULL,
  ParentID VARCHAR(20) NOT NULL DEFAULT ''
);

-- Work groups are the roles of the login reply.
CREATE TABLE Sys_WorkGroup (
  WorkGroupID VARCHAR(20) NOT NULL PRIMARY KEY,
  WorkGroupName VARCHAR(50) NOT NULL
);

CREATE TABLE Sys_WorkGroupPower (
  WorkGroupID VARCHAR(20) NOT NULL REFERENCES Sys_WorkGroup (WorkGroupID),
  PowerID VARCHAR(20) NOT NULL REFERENCES Sys_Power (PowerID),
  PRIMARY KEY (WorkGroupID, PowerID)
);

CREATE TABLE Sys_WorkGroupOp (
  WorkGroupID VARCHAR(20) NOT NULL REFERENCES Sys_WorkGroup (WorkGroupID),
  OpID VARCHAR(20) NOT NULL REFERENCES Sys_Op (OpID),
  PRIMARY KEY (WorkGroupID, OpID)
);
