-- The insurance office's platform demo: the codes of the insurance screens under "60" 医保 and
-- their prefixes for the insurance group, the platform settings, the platform's codes the demo
-- persons use, the five insured persons (docs/gyb.md, "Demo persons"; the simulated platform
-- holds the same) and a week of logged platform transactions.

INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '60', '医保', '' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '60');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '6010', '医保平台目录', '60' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '6010');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '601001', '西药中成药目录', '6010' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '601001');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '601002', '中药饮片目录', '6010' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '601002');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '601003', '医疗机构制剂目录', '6010' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '601003');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '601004', '民族药品目录', '6010' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '601004');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '601005', '医疗服务项目目录', '6010' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '601005');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '601006', '医用耗材及疾病手术目录', '6010' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '601006');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '601010', '字典表信息', '6010' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '601010');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '601011', '科室表信息', '6010' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '601011');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '601012', '目录匹配信息下载', '6010' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '601012');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '601013', '目录匹配信息上传', '6010' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '601013');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '601014', '医保目录', '6010' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '601014');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '6040', '医保查询', '60' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '6040');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '604010', '人员信息查询', '6040' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '604010');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '604020', '结算信息查询', '6040' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '604020');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '604040', '医疗机构信息查询', '6040' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '604040');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '6050', '医保清算', '60' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '6050');
INSERT INTO Sys_Power (PowerID, PowerName, ParentID)
SELECT '605010', '医保清算总账对账', '6050' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE PowerID = '605010');

-- The insurance group (yb01) holds the screens' codes through their prefixes; the transaction log
-- ("10") stays the administrators'.
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('26', '6010');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('26', '6040');
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('26', '6050');

-- The platform settings of the demo hospital (a workstation's [GYB] section overrides them).
UPDATE Sys_Param SET ParamValue = 'H42010000001' WHERE ParamName = 'GYB.UnitID';
UPDATE Sys_Param SET ParamValue = '演示医院' WHERE ParamName = 'GYB.UnitName';
UPDATE Sys_Param SET ParamValue = '420100' WHERE ParamName = 'GYB.AreaCode';
UPDATE Sys_Param SET ParamValue = 'DEMO-CA-KEY-0001' WHERE ParamName = 'GYB.Key';

-- The platform's codes the demo uses (the dictionary download 1901 brings the rest).
INSERT INTO GYB_Base_Dict (type, value, label, sort) VALUES
  ('GEND', '1', '男性', '1'),
  ('GEND', '2', '女性', '2'),
  ('GEND', '9', '未说明性别', '3'),
  ('INSUTYPE', '310', '职工基本医疗保险', '1'),
  ('INSUTYPE', '390', '城乡居民基本医疗保险', '2'),
  ('PSN_TYPE', '1101', '在职', '1'),
  ('PSN_TYPE', '1201', '退休', '2'),
  ('PSN_TYPE', '1501', '城乡居民', '3'),
  ('PSN_INSU_STAS', '1', '正常参保', '1'),
  ('PSN_INSU_STAS', '9', '终止参保', '2'),
  ('PSN_IDET_TYPE', '2101', '退休人员', '1'),
  ('PSN_IDET_TYPE', '2301', '低保对象', '2'),
  ('PSN_CERT_TYPE', '01', '居民身份证（户口簿）', '1'),
  ('MDTRT_CERT_TYPE', '01', '电子凭证', '1'),
  ('MDTRT_CERT_TYPE', '02', '居民身份证', '2'),
  ('MDTRT_CERT_TYPE', '03', '社会保障卡', '3'),
  ('MED_TYPE', '11', '普通门诊', '1'),
  ('MED_TYPE', '14', '门诊慢特病', '2'),
  ('MED_TYPE', '21', '普通住院', '3'),
  ('NATY', '01', '汉族', '1'),
  ('ADMDVS', '420100', '武汉市', '1'),
  ('ADMDVS', '420102', '江岸区', '2'),
  ('CVLSERV_FLAG', '0', '否', '1'),
  ('CVLSERV_FLAG', '1', '是', '2'),
  ('ACCT_USED_FLAG', '0', '否', '1'),
  ('ACCT_USED_FLAG', '1', '是', '2'),
  ('DIAG_TYPE', '1', '西医诊断', '1'),
  ('DIAG_TYPE', '2', '中医主病诊断', '2'),
  ('PSN_SETLWAY', '01', '按项目结算', '1'),
  ('CLR_TYPE', '11', '门诊', '1'),
  ('CLR_TYPE', '21', '住院', '2'),
  ('FUND_PAY_TYPE', '310100', '职工基本医疗保险统筹基金', '1'),
  ('FUND_PAY_TYPE', '390100', '城乡居民基本医疗保险基金', '2');

-- The insured persons (docs/gyb.md), each a demo patient (certno is the patient's IDCode):
-- 张伟 holds two insurance rows, 张伟 and 李娜 one chronic disease, 吴霞 and 陶涛 two and an
-- identity row each; 陶涛 is stay 2026000018.
INSERT INTO GYB_Pat (psn_no, psn_cert_type, certno, psn_name, gend, naty, brdy, age) VALUES
  ('42010000000000000011', '01', '110101198101010011', '张伟', '1', '01', '1981-01-01', '45'),
  ('42010000000000000022', '01', '110101199402020022', '王芳', '2', '01', '1994-02-02', '32'),
  ('42010000000000000023', '01', '110101199803030023', '李娜', '2', '01', '1998-03-03', '28'),
  ('42010000000000000020', '01', '110101196010100020', '吴霞', '2', '01', '1960-10-10', '66'),
  ('42010000000000000018', '01', '110101128007128008', '陶涛', '2', '01', '1952-08-07', '74');
INSERT INTO GYB_Pat_Insu (psn_no, insutype, insuplc_admdvs, balc, psn_type, psn_insu_stas, psn_insu_date, paus_insu_date, cvlserv_flag, emp_name) VALUES
  ('42010000000000000011', '310', '420100', 1200.0000, '1101', '1', '2004-03-01', '', '0', '演示科技有限公司'),
  ('42010000000000000011', '390', '420102', 0, '1501', '1', '2019-01-01', '', '0', ''),
  ('42010000000000000022', '310', '420100', 800.0000, '1101', '1', '2016-07-01', '', '0', '武汉市商业银行'),
  ('42010000000000000023', '390', '420100', 0, '1501', '1', '2016-01-01', '', '0', ''),
  ('42010000000000000020', '310', '420100', 2500.0000, '1201', '1', '1985-09-01', '', '0', '武汉市纺织厂'),
  ('42010000000000000018', '310', '420100', 3600.0000, '1201', '1', '1995-07-01', '', '0', '武汉市第一纺织厂');
INSERT INTO GYB_Pat_Idet (psn_no, psn_idet_type, begntime, psn_type_lv, memo, endtime) VALUES
  ('42010000000000000020', '2101', '2020-06-01 00:00:00', '1', '退休人员', '2099-12-31 23:59:59'),
  ('42010000000000000018', '2301', '2020-01-01 00:00:00', '1', '低保对象', '2099-12-31 23:59:59');
INSERT INTO GYB_Pat_Opsp (psn_no, opsp_dise_code, opsp_dise_name, begndate, enddate) VALUES
  ('42010000000000000011', 'M01600', '高血压', '2023-06-01', '2099-12-31'),
  ('42010000000000000023', 'M01600', '高血压', '2025-01-01', '2099-12-31'),
  ('42010000000000000020', 'M01600', '高血压', '2022-05-01', '2099-12-31'),
  ('42010000000000000020', 'M03900', '糖尿病', '2022-05-01', '2099-12-31'),
  ('42010000000000000018', 'M03900', '糖尿病', '2021-03-01', '2099-12-31'),
  ('42010000000000000018', 'M01600', '高血压', '2021-03-01', '2099-12-31');

-- The insurance officer signed in on the platform last on the 15th.
INSERT INTO GYB_Sys_Login (opter_no, login_sign, sign_in_time, sign_no, sign_time, mac) VALUES
  ('yb01', '1', '2026-12-15 08:01:00', '420100S2026121500001', '2026-12-15 08:01:00', '00-16-3E-00-00-01');

-- A week of platform transactions, 9 to 15 December: each morning's sign-in, card readings,
-- one refused reading, one that got no reply and a settlement the platform recorded while the
-- hospital's side failed, reversed the next day (2601).
INSERT INTO GYB_InParam (msgid, infno, inf_time, opter, opter_name, fixmedins_code, fixmedins_name, mdtrtarea_admvs, insuplc_admdvs, sign_no, input, psn_no, omsgid) VALUES
  ('H42010000001202612090000000001', '9001', '2026-12-09 08:01:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026120900001', '{"signIn":{"opter_no":"yb01","mac":"00-16-3E-00-00-01","ip":"10.0.0.21"}}', '', ''),
  ('H42010000001202612090000000002', '1101', '2026-12-09 09:10:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026120900001', '{"data":{"mdtrt_cert_type":"02","mdtrt_cert_no":"","psn_cert_type":"01","psn_name":""}}', '', ''),
  ('H42010000001202612100000000001', '9001', '2026-12-10 08:01:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121000001', '{"signIn":{"opter_no":"yb01","mac":"00-16-3E-00-00-01","ip":"10.0.0.21"}}', '', ''),
  ('H42010000001202612100000000002', '1101', '2026-12-10 09:11:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121000001', '{"data":{"mdtrt_cert_type":"02","mdtrt_cert_no":"","psn_cert_type":"01","psn_name":""}}', '', ''),
  ('H42010000001202612100000000003', '1101', '2026-12-10 10:30:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121000001', '{"data":{"mdtrt_cert_type":"02","mdtrt_cert_no":"110101199999999999","psn_cert_type":"01","psn_name":"查无此人"}}', '', ''),
  ('H42010000001202612110000000001', '9001', '2026-12-11 08:01:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121100001', '{"signIn":{"opter_no":"yb01","mac":"00-16-3E-00-00-01","ip":"10.0.0.21"}}', '', ''),
  ('H42010000001202612110000000002', '1101', '2026-12-11 09:12:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121100001', '{"data":{"mdtrt_cert_type":"02","mdtrt_cert_no":"","psn_cert_type":"01","psn_name":""}}', '', ''),
  ('H42010000001202612120000000001', '9001', '2026-12-12 08:01:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121200001', '{"signIn":{"opter_no":"yb01","mac":"00-16-3E-00-00-01","ip":"10.0.0.21"}}', '', ''),
  ('H42010000001202612120000000002', '1101', '2026-12-12 09:13:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121200001', '{"data":{"mdtrt_cert_type":"02","mdtrt_cert_no":"","psn_cert_type":"01","psn_name":""}}', '', ''),
  ('H42010000001202612120000000003', '2201', '2026-12-12 11:00:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121200001', '{"data":{"psn_no":"42010000000000000011","insutype":"310","mdtrt_cert_type":"02","ipt_otp_no":"202611300001"}}', '42010000000000000011', ''),
  ('H42010000001202612130000000001', '9001', '2026-12-13 08:01:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121300001', '{"signIn":{"opter_no":"yb01","mac":"00-16-3E-00-00-01","ip":"10.0.0.21"}}', '', ''),
  ('H42010000001202612130000000002', '1101', '2026-12-13 09:14:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121300001', '{"data":{"mdtrt_cert_type":"02","mdtrt_cert_no":"","psn_cert_type":"01","psn_name":""}}', '', ''),
  ('H42010000001202612130000000003', '2207', '2026-12-13 15:20:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121300001', '{"data":{"psn_no":"42010000000000000018","mdtrt_id":"420100M0001","chrg_bchno":"B0001","insutype":"310"}}', '42010000000000000018', ''),
  ('H42010000001202612140000000001', '9001', '2026-12-14 08:01:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121400001', '{"signIn":{"opter_no":"yb01","mac":"00-16-3E-00-00-01","ip":"10.0.0.21"}}', '', ''),
  ('H42010000001202612140000000002', '1101', '2026-12-14 09:15:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121400001', '{"data":{"mdtrt_cert_type":"02","mdtrt_cert_no":"","psn_cert_type":"01","psn_name":""}}', '', ''),
  ('H42010000001202612140000000003', '2601', '2026-12-14 09:40:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121400001', '{"data":{"psn_no":"42010000000000000018","omsgid":"H42010000001202612130000000003","oinfno":"2207"}}', '42010000000000000018', 'H42010000001202612130000000003'),
  ('H42010000001202612150000000001', '9001', '2026-12-15 08:01:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121500001', '{"signIn":{"opter_no":"yb01","mac":"00-16-3E-00-00-01","ip":"10.0.0.21"}}', '', ''),
  ('H42010000001202612150000000002', '1101', '2026-12-15 09:16:00', 'yb01', '医保专员', 'H42010000001', '演示医院', '420100', '420100', '420100S2026121500001', '{"data":{"mdtrt_cert_type":"02","mdtrt_cert_no":"","psn_cert_type":"01","psn_name":""}}', '', '');
INSERT INTO GYB_OutParam (msgid, infcode, inf_refmsgid, err_msg, output, out_time) VALUES
  ('H42010000001202612090000000001', '0', '420112090000000001', '', '{"signinoutb":{"sign_time":"2026-12-09 08:01:00","sign_no":"420100S2026120900001"}}', '2026-12-09 08:01:00'),
  ('H42010000001202612090000000002', '0', '420112090000000002', '', '{"baseinfo":{"psn_no":"42010000000000000018"}}', '2026-12-09 09:10:00'),
  ('H42010000001202612100000000001', '0', '420112100000000001', '', '{"signinoutb":{"sign_time":"2026-12-10 08:01:00","sign_no":"420100S2026121000001"}}', '2026-12-10 08:01:00'),
  ('H42010000001202612100000000002', '0', '420112100000000002', '', '{"baseinfo":{"psn_no":"42010000000000000011"}}', '2026-12-10 09:11:00'),
  ('H42010000001202612100000000003', '-1', '420112100000000003', '人员信息不存在', '', '2026-12-10 10:30:00'),
  ('H42010000001202612110000000001', '0', '420112110000000001', '', '{"signinoutb":{"sign_time":"2026-12-11 08:01:00","sign_no":"420100S2026121100001"}}', '2026-12-11 08:01:00'),
  ('H42010000001202612110000000002', '0', '420112110000000002', '', '{"baseinfo":{"psn_no":"42010000000000000022"}}', '2026-12-11 09:12:00'),
  ('H42010000001202612120000000001', '0', '420112120000000001', '', '{"signinoutb":{"sign_time":"2026-12-12 08:01:00","sign_no":"420100S2026121200001"}}', '2026-12-12 08:01:00'),
  ('H42010000001202612120000000002', '0', '420112120000000002', '', '{"baseinfo":{"psn_no":"42010000000000000018"}}', '2026-12-12 09:13:00'),
  ('H42010000001202612130000000001', '0', '420112130000000001', '', '{"signinoutb":{"sign_time":"2026-12-13 08:01:00","sign_no":"420100S2026121300001"}}', '2026-12-13 08:01:00'),
  ('H42010000001202612130000000002', '0', '420112130000000002', '', '{"baseinfo":{"psn_no":"42010000000000000011"}}', '2026-12-13 09:14:00'),
  ('H42010000001202612130000000003', '0', '420112130000000003', '', '{"setlinfo":{"setl_id":"420100J0001","fund_pay_sumamt":"86.40"}}', '2026-12-13 15:20:00'),
  ('H42010000001202612140000000001', '0', '420112140000000001', '', '{"signinoutb":{"sign_time":"2026-12-14 08:01:00","sign_no":"420100S2026121400001"}}', '2026-12-14 08:01:00'),
  ('H42010000001202612140000000002', '0', '420112140000000002', '', '{"baseinfo":{"psn_no":"42010000000000000022"}}', '2026-12-14 09:15:00'),
  ('H42010000001202612140000000003', '0', '420112140000000003', '', '{}', '2026-12-14 09:40:00'),
  ('H42010000001202612150000000001', '0', '420112150000000001', '', '{"signinoutb":{"sign_time":"2026-12-15 08:01:00","sign_no":"420100S2026121500001"}}', '2026-12-15 08:01:00'),
  ('H42010000001202612150000000002', '0', '420112150000000002', '', '{"baseinfo":{"psn_no":"42010000000000000018"}}', '2026-12-15 09:16:00');
-- The msgid counter goes on after the week's numbers.
INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES
  ('GYB_Sys_Log', 'H4201000000120261209', 2),
  ('GYB_Sys_Log', 'H4201000000120261210', 3),
  ('GYB_Sys_Log', 'H4201000000120261211', 2),
  ('GYB_Sys_Log', 'H4201000000120261212', 3),
  ('GYB_Sys_Log', 'H4201000000120261213', 3),
  ('GYB_Sys_Log', 'H4201000000120261214', 3),
  ('GYB_Sys_Log', 'H4201000000120261215', 2);
