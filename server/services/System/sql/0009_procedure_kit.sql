-- What the procedures' shared helpers keep: the number counters and the values a change log
-- row records.

-- One row per counter and period (a number's prefix and date; '' for none): the last count
-- handed out. Taken under the row's lock in the taking transaction.
CREATE TABLE Sys_Counter (
  CounterName VARCHAR(40) NOT NULL,
  Period VARCHAR(40) NOT NULL DEFAULT '',
  LastValue BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (CounterName, Period)
);

-- The row's values before and after the change, JSON objects by field name.
ALTER TABLE Sys_ChangeLog ADD COLUMN OldValues TEXT;
ALTER TABLE Sys_ChangeLog ADD COLUMN NewValues TEXT;
