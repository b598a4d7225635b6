-- What the client needs to turn a script into an operation (its menu caption is ScriptName,
-- its text Content), and the record of who changed which system row.

ALTER TABLE Sys_Script ADD COLUMN Access VARCHAR(20) NOT NULL DEFAULT '';
ALTER TABLE Sys_Script ADD COLUMN ImageName VARCHAR(40) NOT NULL DEFAULT '';
ALTER TABLE Sys_Script ADD COLUMN ShortKey VARCHAR(40) NOT NULL DEFAULT '';
ALTER TABLE Sys_Script ADD COLUMN Flag INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Sys_Script ADD COLUMN OrderNum VARCHAR(20) NOT NULL DEFAULT '';
ALTER TABLE Sys_Script ADD COLUMN CustomAttributes TEXT NOT NULL DEFAULT '';

-- One row per accepted change of a table whose definition names this log: the table, the
-- key of the changed row ("a;b" for several key fields), insert/update/delete, the operator
-- and the time ('yyyy-MM-dd hh:mm:ss').
CREATE TABLE Sys_ChangeLog (
  TableName VARCHAR(60) NOT NULL,
  KeyValue VARCHAR(200) NOT NULL,
  ChangeKind VARCHAR(10) NOT NULL,
  OpID VARCHAR(20) NOT NULL,
  ChangeTime VARCHAR(19) NOT NULL
);

CREATE INDEX Sys_ChangeLog_Table ON Sys_ChangeLog (TableName, KeyValue);
