-- Demo organisation, added only when a database is created and the settings name a demo user.
-- The demo user itself is added by the server with its password hashed.

INSERT INTO Sys_Unit (UnitID, UnitName) VALUES ('0001', '演示医院');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('01', '信息科', '', '0001');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('10', '系统管理', '');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('1010', '系统设置', '10');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('01', '系统管理员');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('01', '10');
