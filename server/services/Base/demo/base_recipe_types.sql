-- Recipe types of the demo hospital, their charge groups (kept by the executing offices) and
-- the right to keep charge groups for the medical technicians.

INSERT INTO Base_RecipeType (RecTypeID, RecType, RootRecTypeID, UseArea, ExecOfficeID) VALUES
  ('10', '西药', '10', 0, '4001'),
  ('1001', '西药处方', '10', 0, '4001'),
  ('1020', '重症西药处方', '10', 1, '4001'),
  ('11', '中草药', '11', 0, '4001'),
  ('1101', '中草药处方', '11', 0, '4001'),
  ('1120', '重症中草药处方', '11', 1, '4001'),
  ('20', '检查', '20', 0, '6002'),
  ('2001', '放射检查', '20', 0, '6002'),
  ('2002', '超声检查', '20', 2, '6002'),
  ('30', '检验', '30', 0, '6001'),
  ('3001', '临床检验', '30', 0, '6001');

INSERT INTO Base_FeeGroupMaster (GroupID, RecTypeID, GroupName, IME_PY, ExtendSign) VALUES
  (1, '2001', '胸部正位片', 'XBZWP', ''),
  (2, '2001', 'CT平扫', 'CTPS', ''),
  (3, '2002', '床旁B超', 'CPBC', ''),
  (4, '3001', '血常规+尿常规', 'XCGNCG', ''),
  (5, '3001', '肝肾功能', 'GSGN', ''),
  (6, '3001', '血糖测定', 'XTCD', '');

INSERT INTO Base_FeeGroupDetail (DetailID, GroupID, FeeID, Price, Quan, SelectFlag) VALUES
  (1, 1, 10015, 11.8500, 1, 1),
  (2, 2, 10017, 39.4300, 1, 1),
  (3, 3, 10016, 25.6400, 2, 1),
  (4, 4, 10010, 142.9000, 1, 1),
  (5, 4, 10011, 156.6900, 1, 1),
  (6, 5, 10012, 170.4800, 1, 1),
  (7, 5, 10013, 184.2700, 1, 1),
  (8, 5, 10014, 198.0600, 1, 0),
  (9, 6, 10014, 198.0600, 1, 1);

-- The medical technicians keep the charge groups of their offices.
INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('19', '102030');
