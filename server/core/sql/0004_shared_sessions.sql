-- Sessions and login throttle counters that several server processes share. Used only when
-- the settings keep sessions in the database ([Server] SessionStore=database); PostgreSQL.
-- Times are milliseconds (sessions) or seconds (throttle) since the epoch.

CREATE TABLE Sys_Session (
  SessionID VARCHAR(32) NOT NULL PRIMARY KEY,
  LastUse BIGINT NOT NULL,
  SessionValues TEXT NOT NULL DEFAULT ''
);

CREATE INDEX Sys_Session_LastUse ON Sys_Session (LastUse);

CREATE TABLE Sys_LoginThrottle (
  ThrottleKey VARCHAR(200) NOT NULL PRIMARY KEY,
  Failures INTEGER NOT NULL DEFAULT 0,
  LastFailure BIGINT NOT NULL DEFAULT 0,
  BlockedUntil BIGINT NOT NULL DEFAULT 0,
  TrustedUntil BIGINT NOT NULL DEFAULT 0
);
