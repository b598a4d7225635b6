-- Demo organisation, added only when a database is created and the settings name a demo user.
-- The demo user itself is added by the server with its password hashed.

INSERT INTO Sys_Unit (UnitID, UnitName) VALUES ('0001', '演示医院');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('01', '信息科', '', '0001');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('10', '系统管理', '');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('1010', '系统设置', '10');
-- The codes the demo service's definitions declare, in a range of their own that no hospital
-- module uses: demo patients (70, changes 7010), drugs (71, dictionary upkeep 7110),
-- statistics (72).
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('70', '演示病人', '');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('7010', '演示病人修改', '70');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('71', '药品', '');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('7110', '药品字典维护', '71');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('72', '统计查询', '');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('01', '系统管理员');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('01', '10');
-- The administrators' group needs no more codes: an administrator holds every code. Demo work
-- groups for users who are not administrators: the pharmacy keeps the drug
-- dictionary, the ward sees and changes the demo patients and runs the fee calculation.
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('02', '药房');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('02', '71');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('03', '病区');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('03', '72');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('03', '70');
