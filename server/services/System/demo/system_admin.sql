-- The administration's demo rows: the access codes of the base-data views, the pricing and
-- insurance offices' rights, and the doctor lists of the demo hospital's clinics and wards.

INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('1020', '基础数据', '10');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('102010', '药品信息维护', '1020');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('102020', '诊疗项目维护', '1020');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('102030', '收费组合项目维护', '1020');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('102040', '协定处方项目维护', '1020');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('102050', '药品自动调价维护', '1020');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('102060', '医保平台对应', '1020');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('102070', '物资项目维护', '1020');

-- 25 物价 keeps the base data; 26 医保 maps items to the insurance catalogue.
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('25', '1020');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('26', '102060');

-- The internal medicine doctor also works in the surgical clinic.
INSERT INTO Sys_ClinicDoctor (OfficeID, DoctorID) VALUES ('1001', 'mz01');
INSERT INTO Sys_ClinicDoctor (OfficeID, DoctorID) VALUES ('1002', 'mz01');
INSERT INTO Sys_ClinicDoctor (OfficeID, DoctorID) VALUES ('1002', 'mz02');
INSERT INTO Sys_ClinicDoctor (OfficeID, DoctorID) VALUES ('1003', 'mz03');
INSERT INTO Sys_HospDoctor (OfficeID, DoctorID) VALUES ('2001', 'ys01');
INSERT INTO Sys_HospDoctor (OfficeID, DoctorID) VALUES ('2002', 'ys02');
