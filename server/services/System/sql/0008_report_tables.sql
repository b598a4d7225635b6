-- The report list and its parameters, kept by the system service. Databases made before the
-- system service had its own schema files already hold them: hence IF NOT EXISTS.

-- Templates the server renders (<ReportName>.fr3 of its report folder) and their parameters.
CREATE TABLE IF NOT EXISTS Misc_Report (
  ReportName VARCHAR(60) NOT NULL PRIMARY KEY,
  Caption VARCHAR(100) NOT NULL DEFAULT '',
  Category VARCHAR(40) NOT NULL DEFAULT '',
  Remark VARCHAR(200) NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS Misc_ReportParam (
  ReportName VARCHAR(60) NOT NULL,
  ParamName VARCHAR(40) NOT NULL,
  ParamValue VARCHAR(200) NOT NULL DEFAULT '',
  Remark VARCHAR(200) NOT NULL DEFAULT '',
  PRIMARY KEY (ReportName, ParamName)
);
