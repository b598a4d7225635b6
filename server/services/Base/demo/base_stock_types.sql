-- Demo in/out business types on the demo hospital's offices (System/demo/hospital.sql):
-- 4101 drug store, 4001/4002 outpatient and inpatient pharmacies, 5101 materials store,
-- 2001/2002 wards. Apply types name their accept office, which holds a row too.
INSERT INTO Base_StockInOutType (InOutTypeID, Module, InOutName, InOutSign, AcceptOfficeID, SchemaTable, Access, OrderNum, ImageName)
VALUES ('0101', 'Med', '采购入库', 1, '', 'Bill', '2020', 'O021', 'med_inout');
INSERT INTO Base_StockInOutType (InOutTypeID, Module, InOutName, InOutSign, AcceptOfficeID, SchemaTable, Access, OrderNum, ImageName)
VALUES ('0102', 'Med', '报损出库', -1, '', 'Bill', '2020', 'O022', 'med_inout');
INSERT INTO Base_StockInOutType (InOutTypeID, Module, InOutName, InOutSign, AcceptOfficeID, SchemaTable, Access, OrderNum, ImageName)
VALUES ('0201', 'Med', '药房请领', 1, '4101', 'Apply', '2020', 'O023', 'med_apply');
INSERT INTO Base_StockInOutType (InOutTypeID, Module, InOutName, InOutSign, AcceptOfficeID, SchemaTable, Access, OrderNum, ImageName)
VALUES ('0202', 'Med', '药房退库', -1, '4101', 'Apply', '2020', 'O024', 'med_apply');
INSERT INTO Base_StockInOutType (InOutTypeID, Module, InOutName, InOutSign, AcceptOfficeID, SchemaTable, Access, OrderNum, ImageName)
VALUES ('0203', 'Med', '病区请领', 1, '4002', 'Apply', '2020', 'O025', 'med_apply');
INSERT INTO Base_StockInOutType (InOutTypeID, Module, InOutName, InOutSign, AcceptOfficeID, SchemaTable, Access, OrderNum, ImageName)
VALUES ('5101', 'Mat', '物资采购入库', 1, '', 'Bill', '2220', 'O052', 'mat_inout');
INSERT INTO Base_StockInOutType (InOutTypeID, Module, InOutName, InOutSign, AcceptOfficeID, SchemaTable, Access, OrderNum, ImageName)
VALUES ('5102', 'Mat', '物资报损出库', -1, '', 'Bill', '2220', 'O053', 'mat_inout');
INSERT INTO Base_StockInOutType (InOutTypeID, Module, InOutName, InOutSign, AcceptOfficeID, SchemaTable, Access, OrderNum, ImageName)
VALUES ('5203', 'Mat', '病区领用', 1, '5101', 'Apply', '2220', 'O054', 'mat_apply');

INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('0101', '4101');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('0102', '4101');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('0102', '4001');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('0102', '4002');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('0201', '4001');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('0201', '4002');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('0201', '4101');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('0202', '4001');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('0202', '4002');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('0202', '4101');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('0203', '2001');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('0203', '2002');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('0203', '4002');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('5101', '5101');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('5102', '5101');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('5203', '2001');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('5203', '2002');
INSERT INTO Base_StockInOutTypeOffice (InOutTypeID, OfficeID) VALUES ('5203', '5101');
