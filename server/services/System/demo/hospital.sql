-- The demo hospital every module's demo builds on: offices, a work group per role and its
-- operators (written with an empty hash; the server gives them the demo password), the offices
-- of the doctor who works in two, one sign picture and the demo usage dictionary.

-- Offices: OfficeUse 100 clinic, 200 ward, 4xx pharmacies and the drug store, 888 special.
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('0301', '挂号处', '300', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('0302', '门诊收费处', '300', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('0303', '住院收费处', '300', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('0401', '入院处', '210', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('1001', '内科门诊', '100', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('1002', '外科门诊', '100', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('1003', '特需门诊', '888', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('1004', '治疗室', '700', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('1005', '村卫生室', '110', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('2001', '内科病区', '200', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('2002', '外科病区', '200', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('4001', '门诊药房', '401', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('4002', '住院药房', '402', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('4101', '药库', '410', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('5101', '材料库', '510', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('6001', '检验科', '600', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('6002', '影像科', '600', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('0701', '财务科', '', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('0702', '物价科', '', '0001');
INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES ('0703', '医保办', '', '0001');

-- The system's own codes: dictionary upkeep and editing in the report preview.
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('101030', '字典维护', '1010');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('101021', '报表预览编辑', '1010');

-- A work group per role. The administrator's is '01' of the demo organisation.
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('11', '挂号员');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('12', '门诊收费员');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('13', '门诊医生');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('14', '村医');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('15', '药剂师');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('16', '治疗护士');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('17', '药库保管员');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('18', '材料库保管员');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('19', '医技人员');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('20', '入院登记员');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('21', '病区护士');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('22', '病区医生');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('23', '住院收费员');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('24', '财务');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('25', '物价');
INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('26', '医保');

-- Every role but the village doctor's edits previews. Only the offices that keep dictionaries
-- hold the dictionary code (it writes the shared dictionaries, the doctor lists, the report
-- settings and the offices' names): the drug store and the materials store their suppliers,
-- makers and kinds, the pricing office the rest.
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID)
SELECT g.WorkGroupID, '101021' FROM Sys_WorkGroup g
WHERE g.WorkGroupID IN ('11', '12', '13', '15', '16', '17', '18', '19', '20', '21', '22', '23', '24', '25', '26');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('17', '101030');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('18', '101030');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('25', '101030');

-- Operators: ID, name, home office, RecSign.
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('gh01', '挂号员甲', '0301', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('sf01', '收费员甲', '0302', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('sf02', '收费员乙', '0302', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('mz01', '门诊医生甲', '1001', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('mz02', '门诊医生乙', '1002', 0, 1, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('mz03', '门诊医生丙', '1003', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('cy01', '村医甲', '1005', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('yf01', '门诊药剂师', '4001', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('yf02', '住院药剂师', '4002', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('zl01', '治疗护士甲', '1004', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('yk01', '药库保管员', '4101', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('ck01', '材料库保管员', '5101', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('yj01', '检验技师', '6001', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('ry01', '入院登记员', '0401', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('hs01', '内科护士', '2001', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('hs02', '外科护士', '2002', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('ys01', '内科医生', '2001', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('ys02', '外科医生', '2002', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('zs01', '住院收费员', '0303', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('cw01', '财务员', '0701', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('wj01', '物价员', '0702', 0, 0, '');
INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) VALUES ('yb01', '医保专员', '0703', 0, 0, '');

INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('11', 'gh01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('12', 'sf01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('12', 'sf02');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('13', 'mz01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('13', 'mz02');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('13', 'mz03');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('14', 'cy01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('15', 'yf01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('15', 'yf02');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('16', 'zl01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('17', 'yk01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('18', 'ck01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('19', 'yj01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('20', 'ry01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('21', 'hs01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('21', 'hs02');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('22', 'ys01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('22', 'ys02');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('23', 'zs01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('24', 'cw01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('25', 'wj01');
INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('26', 'yb01');

-- The internal medicine doctor also sees patients in the surgical clinic.
INSERT INTO Sys_OpOffice (OpID, OfficeID) VALUES ('mz01', '1002');

-- The sign of the doctor who signs prescriptions: a 48x24 grey JPEG.
INSERT INTO Sys_OpSign (OpID, Photo) VALUES ('mz02', decode('ffd8ffe000104a46494600010100000100010000ffdb0043000d090a0b0a080d0b0a0b0e0e0d0f13201513121213271c1e17202e2931302e292d2c333a4a3e333646372c2d405741464c4e525352323e5a615a50604a51524fffc0000b080018003001012200ffc4001a000002020300000000000000000000000000020304010507ffc4002410000103040105000300000000000000000102031100041221310513144151224462ffda0008010100003f00e9d45575df5aa2f5166a7d21f58fc51f75313c4c0240e48048e0d58a28a09004930056bc5cbdd463c05045a2849bae4afe76c7047f475c40332253d36ccd81b22d4b27665472ca672ca72ca40394ccee66a0b6bb72d1e165d4dc05441ec5c98487c01241f41600923820150f612fe63f7703a6b692d9fd9741c23ea472bf5f041d13c54d6f62db2e97d6a5bd70414979c32a00c481e92343423813bacdcda3774a47794b53499966460b3a8c872637a98dec1d458a291e65a7d183ed21c448562b4822419077f08069e8afffd9', 'hex'));

-- Usages, two without pinyin codes for the pinyin reset to fill.
INSERT INTO Demo_UsageDict (UsageID, UsageName, IME_PY, PrintName, IME_PY2) VALUES (1, '口服', 'KF', '口服', 'KF');
INSERT INTO Demo_UsageDict (UsageID, UsageName, IME_PY, PrintName, IME_PY2) VALUES (2, '静脉滴注', 'JMDZ', '静滴', 'JD');
INSERT INTO Demo_UsageDict (UsageID, UsageName, IME_PY, PrintName, IME_PY2) VALUES (3, '肌内注射', '', '肌注', '');
INSERT INTO Demo_UsageDict (UsageID, UsageName, IME_PY, PrintName, IME_PY2) VALUES (4, '皮下注射', '', '皮下', '');
INSERT INTO Demo_UsageDict (UsageID, UsageName, IME_PY, PrintName, IME_PY2) VALUES (5, '外用', 'WY', '外用', 'WY');
