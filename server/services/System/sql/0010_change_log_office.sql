-- The office a change was made from, beside its operator: the same operator works at several
-- desks. Rows logged before this file have ''.
ALTER TABLE Sys_ChangeLog ADD COLUMN OfficeID VARCHAR(8) NOT NULL DEFAULT '';
