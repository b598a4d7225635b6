-- Scripts run by the client and the drug dictionary: the tables behind the logical tables
-- of server/data/OzyService_System.def. Written in the SQL that both SQLite and PostgreSQL accept.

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

-- PyCode: the pinyin initials of DrugName, what the dictionary's search matches.
CREATE TABLE Dict_Drug (
  DrugID VARCHAR(20) NOT NULL PRIMARY KEY,
  DrugName VARCHAR(100) NOT NULL,
  PyCode VARCHAR(40) NOT NULL DEFAULT '',
  Spec VARCHAR(40) NOT NULL DEFAULT '',
  Unit VARCHAR(10) NOT NULL DEFAULT '',
  Price NUMERIC(12, 4) NOT NULL DEFAULT 0,
  Category VARCHAR(20) NOT NULL DEFAULT '',
  Disabled INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX Dict_Drug_PyCode ON Dict_Drug (PyCode);

INSERT INTO Sys_Script (ScriptID, ScriptName, Category, Content, Disabled, ModifyTime) VALUES
  ('SYS_LOGIN', '登录后脚本', '系统', 'begin end.', 0, '2026-01-05 08:30:00'),
  ('CLN_REGISTER', '挂号界面脚本', '门诊', 'begin end.', 0, '2026-02-11 10:00:00'),
  ('CLN_OLD', '旧版挂号脚本', '门诊', '', 1, '2025-06-30 17:45:00');
