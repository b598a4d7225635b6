-- Scripts run by the client: the table behind the logical table Sys_Script of
-- server/services/System/data/System.def. Written in the SQL that both SQLite and PostgreSQL accept.

-- Content: the script's source text; ModifyTime as 'yyyy-MM-dd hh:mm:ss'.
CREATE TABLE Sys_Script (
  ScriptID VARCHAR(40) NOT NULL PRIMARY KEY,
  ScriptName VARCHAR(100) NOT NULL,
  Category VARCHAR(40) NOT NULL DEFAULT '',
  Content TEXT NOT NULL DEFAULT '',
  Disabled INTEGER NOT NULL DEFAULT 0,
  ModifyOpID VARCHAR(20),
  ModifyTime VARCHAR(19)
);
