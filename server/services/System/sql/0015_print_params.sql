-- Print parameters: values the user may set in the report dialog before a server-rendered
-- report prints, one row per report and parameter. DefaultValue is a report expression that
-- the client evaluates once into ParamValue; ParamEditor holds the value's editor attributes
-- ("Properties=DateEdit": the value is a date).
CREATE TABLE Misc_PrintParam (
  ReportName VARCHAR(60) NOT NULL,
  ParamName VARCHAR(40) NOT NULL,
  ParamValue VARCHAR(200) NOT NULL DEFAULT '',
  ParamEditor VARCHAR(200) NOT NULL DEFAULT '',
  DefaultValue VARCHAR(200) NOT NULL DEFAULT '',
  Remark VARCHAR(200) NOT NULL DEFAULT '',
  PRIMARY KEY (ReportName, ParamName)
);
