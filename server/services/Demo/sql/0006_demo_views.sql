-- Demo tables for the client's view kinds: a department tree, daily charges for the chart,
-- drug sales for the pivot grid, fees laid out in bands, patient cards, orders with a
-- selection column and colour bands, and the report list with its parameters. Written in
-- the SQL that both SQLite and PostgreSQL accept.

CREATE TABLE Dict_Dept (
  DeptID VARCHAR(10) NOT NULL PRIMARY KEY,
  ParentID VARCHAR(10) NOT NULL DEFAULT '',
  DeptName VARCHAR(40) NOT NULL,
  PyCode VARCHAR(20) NOT NULL DEFAULT '',
  BedCount INTEGER NOT NULL DEFAULT 0,
  Disabled INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE Stat_DailyCharge (
  ChargeDate VARCHAR(10) NOT NULL,
  DeptName VARCHAR(40) NOT NULL,
  Amount NUMERIC(14, 2) NOT NULL DEFAULT 0,
  Visits INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (ChargeDate, DeptName)
);

CREATE TABLE Stat_DrugSales (
  SaleID INTEGER NOT NULL PRIMARY KEY,
  SaleMonth VARCHAR(7) NOT NULL,
  DeptName VARCHAR(40) NOT NULL,
  Category VARCHAR(20) NOT NULL,
  DrugName VARCHAR(100) NOT NULL,
  Quantity INTEGER NOT NULL DEFAULT 0,
  Amount NUMERIC(14, 2) NOT NULL DEFAULT 0
);

CREATE TABLE Demo_Fee (
  FeeID INTEGER NOT NULL PRIMARY KEY,
  CardNo VARCHAR(20) NOT NULL,
  PatientName VARCHAR(40) NOT NULL,
  DeptName VARCHAR(40) NOT NULL,
  FeeDrug NUMERIC(12, 2) NOT NULL DEFAULT 0,
  FeeExam NUMERIC(12, 2) NOT NULL DEFAULT 0,
  FeeBed NUMERIC(12, 2) NOT NULL DEFAULT 0,
  FeeTotal NUMERIC(12, 2) NOT NULL DEFAULT 0,
  PaidFlag INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE Demo_Patient (
  PatientID VARCHAR(20) NOT NULL PRIMARY KEY,
  PatientName VARCHAR(40) NOT NULL,
  Sex VARCHAR(2) NOT NULL DEFAULT '',
  BirthDate VARCHAR(10) NOT NULL DEFAULT '',
  Phone VARCHAR(20) NOT NULL DEFAULT '',
  Address VARCHAR(100) NOT NULL DEFAULT '',
  DeptName VARCHAR(40) NOT NULL DEFAULT '',
  BedNo VARCHAR(10) NOT NULL DEFAULT ''
);

-- SelectFlag: the row's check box for multi-select; State 0 new, 1 sent, 2 done.
CREATE TABLE Demo_Order (
  OrderID INTEGER NOT NULL PRIMARY KEY,
  SelectFlag INTEGER NOT NULL DEFAULT 0,
  PatientName VARCHAR(40) NOT NULL,
  DeptName VARCHAR(40) NOT NULL,
  ItemName VARCHAR(100) NOT NULL,
  Quantity INTEGER NOT NULL DEFAULT 1,
  Amount NUMERIC(12, 2) NOT NULL DEFAULT 0,
  State INTEGER NOT NULL DEFAULT 0,
  OrderTime VARCHAR(19) NOT NULL DEFAULT ''
);
