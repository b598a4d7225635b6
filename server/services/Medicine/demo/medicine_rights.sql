-- The pharmacy's and the materials' rights on the demo hospital's work groups: store keepers and
-- pharmacists book and requisition drugs (2020), the materials keeper materials (2220), ward
-- nurses requisition both; the drug store keeper assigns drugs to pharmacies with the drug
-- information code (102010, 药品信息维护).
-- A code another module's demo may have added already is not added twice.
-- The two-character levels "20" and "22" are left to their modules (a holder of "20" would hold
-- every 20xx code): the in/out codes stand at the top of the tree.
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('2020', '药品出入库', '');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('2220', '物资出入库', '');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '1020', '基础数据', '10' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '1020');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '102010', '药品信息维护', '1020' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '102010');

-- 15 药剂师, 17 药库保管员, 18 材料库保管员, 21 病区护士.
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('15', '2020');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('17', '2020');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('18', '2220');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('21', '2020');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('21', '2220');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT '17', '102010' WHERE NOT EXISTS (SELECT 1 FROM Sys_WorkGroupPower WHERE WorkGroupID = '17' AND PowerID = '102010');
