-- The insurance platform's transactions (OzyService_GYB): the transaction log (request and
-- reply envelopes), the operators' sign-ins, the platform's code table, the insured persons as
-- the platform last described them, and the records each transaction sends and keeps.
-- Platform values are kept as the texts the platform writes; amounts as NUMERIC(14,4).

-- The request envelope of a transaction, one row per msgid, made by "Pro_GYB_Sys_Log_Insert"
-- (infno, msgid, inf_time, the operator); the client fills the other members and input, the
-- text of the request's "input" member. cainfo, the platform key, is never stored. MakerKey
-- names the session that made the row: only it writes the envelope and its reply. The server
-- reads psn_no (the person of the call) and, for a reversal (2601), omsgid from the input.
CREATE TABLE GYB_InParam (
  msgid VARCHAR(40) NOT NULL PRIMARY KEY,
  infno VARCHAR(10) NOT NULL,
  inf_time TIMESTAMP NOT NULL,
  opter VARCHAR(20) NOT NULL,
  opter_name VARCHAR(50) NOT NULL DEFAULT '',
  opter_type VARCHAR(3) NOT NULL DEFAULT '1',
  infver VARCHAR(6) NOT NULL DEFAULT 'V1.0',
  signtype VARCHAR(10) NOT NULL DEFAULT '',
  dev_safe_info VARCHAR(100) NOT NULL DEFAULT '',
  sign_no VARCHAR(40) NOT NULL DEFAULT '',
  dev_no VARCHAR(100) NOT NULL DEFAULT '',
  recer_sys_code VARCHAR(20) NOT NULL DEFAULT '',
  fixmedins_code VARCHAR(30) NOT NULL DEFAULT '',
  fixmedins_name VARCHAR(200) NOT NULL DEFAULT '',
  mdtrtarea_admvs VARCHAR(6) NOT NULL DEFAULT '',
  insuplc_admdvs VARCHAR(6) NOT NULL DEFAULT '',
  input TEXT NOT NULL DEFAULT '',
  psn_no VARCHAR(40) NOT NULL DEFAULT '',
  omsgid VARCHAR(40) NOT NULL DEFAULT '',
  MakerKey VARCHAR(64) NOT NULL DEFAULT ''
);
CREATE INDEX GYB_InParam_Time ON GYB_InParam (inf_time);
CREATE INDEX GYB_InParam_Reversed ON GYB_InParam (omsgid);

-- The reply envelope by msgid, made with the request: the reply's top-level members and
-- output, the text of its "output" member. An empty infcode: no reply came. out_time is when
-- the server stored the reply.
CREATE TABLE GYB_OutParam (
  msgid VARCHAR(40) NOT NULL PRIMARY KEY,
  infcode VARCHAR(10) NOT NULL DEFAULT '',
  inf_refmsgid VARCHAR(40) NOT NULL DEFAULT '',
  refmsg_time VARCHAR(20) NOT NULL DEFAULT '',
  respond_time VARCHAR(20) NOT NULL DEFAULT '',
  err_msg TEXT NOT NULL DEFAULT '',
  warn_msg TEXT NOT NULL DEFAULT '',
  output TEXT NOT NULL DEFAULT '',
  out_time TIMESTAMP NULL
);

-- The platform sign-in of each operator: login_sign 1 signed in (9001), 2 signed out (9002);
-- sign_in_time is the server's clock when the sign-in was stored, sign_time and
-- sign_out_time the platform's. mac and ip are what the last sign-in sent.
CREATE TABLE GYB_Sys_Login (
  opter_no VARCHAR(20) NOT NULL PRIMARY KEY,
  login_sign VARCHAR(1) NOT NULL DEFAULT '2',
  sign_in_time TIMESTAMP NULL,
  sign_no VARCHAR(40) NOT NULL DEFAULT '',
  sign_time VARCHAR(20) NOT NULL DEFAULT '',
  sign_out_time VARCHAR(20) NOT NULL DEFAULT '',
  mac VARCHAR(30) NOT NULL DEFAULT '',
  ip VARCHAR(40) NOT NULL DEFAULT ''
);

-- The platform's code dictionaries (1901): type is the dictionary (GEND, INSUTYPE, ...),
-- value the code, label its name; vali_flag 1 valid.
CREATE TABLE GYB_Base_Dict (
  type VARCHAR(40) NOT NULL,
  value VARCHAR(40) NOT NULL,
  label VARCHAR(200) NOT NULL DEFAULT '',
  parent_value VARCHAR(40) NOT NULL DEFAULT '',
  sort VARCHAR(10) NOT NULL DEFAULT '',
  vali_flag VARCHAR(1) NOT NULL DEFAULT '1',
  ver VARCHAR(40) NOT NULL DEFAULT '',
  PRIMARY KEY (type, value)
);

-- An insured person as the last card reading (1101) described them, with their insurance
-- rows (psn_insu_stas 9: stopped) and identity rows; the reading replaces all three.
CREATE TABLE GYB_Pat (
  psn_no VARCHAR(40) NOT NULL PRIMARY KEY,
  psn_cert_type VARCHAR(6) NOT NULL DEFAULT '',
  certno VARCHAR(50) NOT NULL DEFAULT '',
  psn_name VARCHAR(50) NOT NULL DEFAULT '',
  gend VARCHAR(6) NOT NULL DEFAULT '',
  naty VARCHAR(6) NOT NULL DEFAULT '',
  brdy VARCHAR(10) NOT NULL DEFAULT '',
  age VARCHAR(10) NOT NULL DEFAULT '',
  exp_content TEXT NOT NULL DEFAULT ''
);
CREATE INDEX GYB_Pat_Cert ON GYB_Pat (certno);

CREATE TABLE GYB_Pat_Insu (
  psn_no VARCHAR(40) NOT NULL,
  insutype VARCHAR(6) NOT NULL,
  insuplc_admdvs VARCHAR(6) NOT NULL,
  balc NUMERIC(14, 4) NOT NULL DEFAULT 0,
  psn_type VARCHAR(6) NOT NULL DEFAULT '',
  psn_insu_stas VARCHAR(6) NOT NULL DEFAULT '',
  psn_insu_date VARCHAR(10) NOT NULL DEFAULT '',
  paus_insu_date VARCHAR(10) NOT NULL DEFAULT '',
  cvlserv_flag VARCHAR(3) NOT NULL DEFAULT '',
  emp_name VARCHAR(200) NOT NULL DEFAULT '',
  PRIMARY KEY (psn_no, insutype, insuplc_admdvs)
);

CREATE TABLE GYB_Pat_Idet (
  psn_no VARCHAR(40) NOT NULL,
  psn_idet_type VARCHAR(6) NOT NULL,
  begntime VARCHAR(20) NOT NULL,
  psn_type_lv VARCHAR(6) NOT NULL DEFAULT '',
  memo VARCHAR(500) NOT NULL DEFAULT '',
  endtime VARCHAR(20) NOT NULL DEFAULT '',
  PRIMARY KEY (psn_no, psn_idet_type, begntime)
);

-- A person's chronic-disease registrations (5301).
CREATE TABLE GYB_Pat_Opsp (
  psn_no VARCHAR(40) NOT NULL,
  opsp_dise_code VARCHAR(30) NOT NULL,
  opsp_dise_name VARCHAR(300) NOT NULL DEFAULT '',
  begndate VARCHAR(10) NOT NULL DEFAULT '',
  enddate VARCHAR(10) NOT NULL DEFAULT '',
  PRIMARY KEY (psn_no, opsp_dise_code)
);

-- The records the transactions send and keep. Later procedures prepare the rows a
-- transaction sends from the hospital's own records (registrations, fee lines, settlements).

-- An outpatient visit registered with the platform (2201), its reply, and its state: reg_sign 0 not
-- registered or cancelled, 1 registered.
CREATE TABLE GYB_Clin_Reg (
  reg_id INTEGER NOT NULL PRIMARY KEY,
  psn_no VARCHAR(40) NOT NULL DEFAULT '',
  insutype VARCHAR(30) NOT NULL DEFAULT '',
  begntime VARCHAR(30) NOT NULL DEFAULT '',
  mdtrt_cert_type VARCHAR(30) NOT NULL DEFAULT '',
  mdtrt_cert_no VARCHAR(50) NOT NULL DEFAULT '',
  ipt_otp_no VARCHAR(40) NOT NULL DEFAULT '',
  atddr_no VARCHAR(40) NOT NULL DEFAULT '',
  dr_name VARCHAR(50) NOT NULL DEFAULT '',
  dept_code VARCHAR(40) NOT NULL DEFAULT '',
  dept_name VARCHAR(100) NOT NULL DEFAULT '',
  caty VARCHAR(30) NOT NULL DEFAULT '',
  mdtrt_id VARCHAR(40) NOT NULL DEFAULT '',
  exp_content TEXT NOT NULL DEFAULT '',
  ClinID VARCHAR(12) NOT NULL DEFAULT '',
  reg_sign VARCHAR(2) NOT NULL DEFAULT '0',
  OpID VARCHAR(20) NOT NULL DEFAULT '',
  RegTime TIMESTAMP NULL
);

-- The visit and its diagnosis as uploaded (2203), one row per registration.
CREATE TABLE GYB_Clin_Doctor (
  reg_id INTEGER NOT NULL PRIMARY KEY,
  mdtrt_id VARCHAR(40) NOT NULL DEFAULT '',
  psn_no VARCHAR(40) NOT NULL DEFAULT '',
  med_type VARCHAR(30) NOT NULL DEFAULT '',
  begntime VARCHAR(30) NOT NULL DEFAULT '',
  main_cond_dscr TEXT NOT NULL DEFAULT '',
  dise_codg VARCHAR(40) NOT NULL DEFAULT '',
  dise_name VARCHAR(300) NOT NULL DEFAULT '',
  birctrl_type VARCHAR(30) NOT NULL DEFAULT '',
  birctrl_matn_date VARCHAR(30) NOT NULL DEFAULT ''
);

-- The visit's diagnoses (2203).
CREATE TABLE GYB_Clin_Diagn (
  reg_id INTEGER NOT NULL,
  diag_srt_no VARCHAR(40) NOT NULL,
  diag_type VARCHAR(30) NOT NULL DEFAULT '',
  diag_code VARCHAR(40) NOT NULL DEFAULT '',
  diag_name VARCHAR(300) NOT NULL DEFAULT '',
  diag_dept VARCHAR(30) NOT NULL DEFAULT '',
  dise_dor_no VARCHAR(40) NOT NULL DEFAULT '',
  dise_dor_name VARCHAR(50) NOT NULL DEFAULT '',
  diag_time VARCHAR(30) NOT NULL DEFAULT '',
  vali_flag VARCHAR(30) NOT NULL DEFAULT '',
  PRIMARY KEY (reg_id, diag_srt_no)
);

-- Outpatient fee lines prepared for upload (2204), by registration and batch number.
CREATE TABLE GYB_Clin_FeeDetail (
  reg_id INTEGER NOT NULL,
  feedetl_sn VARCHAR(40) NOT NULL,
  mdtrt_id VARCHAR(40) NOT NULL DEFAULT '',
  psn_no VARCHAR(40) NOT NULL DEFAULT '',
  chrg_bchno VARCHAR(40) NOT NULL DEFAULT '',
  dise_codg VARCHAR(40) NOT NULL DEFAULT '',
  rxno VARCHAR(40) NOT NULL DEFAULT '',
  rx_circ_flag VARCHAR(30) NOT NULL DEFAULT '',
  fee_ocur_time VARCHAR(30) NOT NULL DEFAULT '',
  med_list_codg VARCHAR(50) NOT NULL DEFAULT '',
  medins_list_codg VARCHAR(150) NOT NULL DEFAULT '',
  det_item_fee_sumamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  cnt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  pric NUMERIC(14, 4) NOT NULL DEFAULT 0,
  sin_dos_dscr VARCHAR(200) NOT NULL DEFAULT '',
  used_frqu_dscr VARCHAR(200) NOT NULL DEFAULT '',
  prd_days VARCHAR(30) NOT NULL DEFAULT '',
  medc_way_dscr VARCHAR(200) NOT NULL DEFAULT '',
  bilg_dept_codg VARCHAR(40) NOT NULL DEFAULT '',
  bilg_dept_name VARCHAR(100) NOT NULL DEFAULT '',
  bilg_dr_codg VARCHAR(40) NOT NULL DEFAULT '',
  bilg_dr_name VARCHAR(50) NOT NULL DEFAULT '',
  hosp_appr_flag VARCHAR(30) NOT NULL DEFAULT '',
  RecipeID INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (reg_id, feedetl_sn)
);

-- What the platform answered per uploaded outpatient fee line (2204); RecID is the server's.
CREATE TABLE GYB_Clin_FeeDetail_Result (
  RecID INTEGER NOT NULL PRIMARY KEY,
  chrg_bchno VARCHAR(40) NOT NULL DEFAULT '',
  feedetl_sn VARCHAR(40) NOT NULL DEFAULT '',
  det_item_fee_sumamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  cnt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  pric NUMERIC(14, 4) NOT NULL DEFAULT 0,
  pric_uplmt_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  selfpay_prop NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fulamt_ownpay_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  overlmt_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  preselfpay_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  inscp_scp_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  chrgitm_lv VARCHAR(30) NOT NULL DEFAULT '',
  med_chrgitm_type VARCHAR(30) NOT NULL DEFAULT '',
  bas_medn_flag VARCHAR(30) NOT NULL DEFAULT '',
  hi_nego_drug_flag VARCHAR(30) NOT NULL DEFAULT '',
  chld_medc_flag VARCHAR(30) NOT NULL DEFAULT '',
  list_sp_item_flag VARCHAR(30) NOT NULL DEFAULT '',
  lmt_used_flag VARCHAR(30) NOT NULL DEFAULT '',
  drt_reim_flag VARCHAR(30) NOT NULL DEFAULT '',
  memo TEXT NOT NULL DEFAULT ''
);

-- An outpatient pre-settlement (2206): what is sent and what the platform answered.
CREATE TABLE GYB_Clin_Balc (
  balc_id INTEGER NOT NULL PRIMARY KEY,
  psn_no VARCHAR(40) NOT NULL DEFAULT '',
  mdtrt_cert_type VARCHAR(30) NOT NULL DEFAULT '',
  mdtrt_cert_no VARCHAR(50) NOT NULL DEFAULT '',
  med_type VARCHAR(30) NOT NULL DEFAULT '',
  medfee_sumamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  psn_setlway VARCHAR(30) NOT NULL DEFAULT '',
  mdtrt_id VARCHAR(40) NOT NULL DEFAULT '',
  chrg_bchno VARCHAR(40) NOT NULL DEFAULT '',
  insutype VARCHAR(30) NOT NULL DEFAULT '',
  acct_used_flag VARCHAR(30) NOT NULL DEFAULT '',
  setl_id VARCHAR(40) NOT NULL DEFAULT '',
  psn_name VARCHAR(50) NOT NULL DEFAULT '',
  psn_cert_type VARCHAR(30) NOT NULL DEFAULT '',
  certno VARCHAR(50) NOT NULL DEFAULT '',
  gend VARCHAR(30) NOT NULL DEFAULT '',
  naty VARCHAR(30) NOT NULL DEFAULT '',
  brdy VARCHAR(30) NOT NULL DEFAULT '',
  age VARCHAR(30) NOT NULL DEFAULT '',
  psn_type VARCHAR(30) NOT NULL DEFAULT '',
  cvlserv_flag VARCHAR(30) NOT NULL DEFAULT '',
  setl_time VARCHAR(30) NOT NULL DEFAULT '',
  fulamt_ownpay_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  overlmt_selfpay VARCHAR(30) NOT NULL DEFAULT '',
  preselfpay_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  inscp_scp_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  act_pay_dedc NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifp_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  pool_prop_selfpay VARCHAR(30) NOT NULL DEFAULT '',
  cvlserv_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifes_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifmi_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifob_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  maf_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  oth_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fund_pay_sumamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  psn_part_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  acct_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  psn_cash_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hosp_part_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  balc NUMERIC(14, 4) NOT NULL DEFAULT 0,
  acct_mulaid_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  medins_setl_id VARCHAR(40) NOT NULL DEFAULT '',
  clr_optins VARCHAR(30) NOT NULL DEFAULT '',
  clr_way VARCHAR(30) NOT NULL DEFAULT '',
  clr_type VARCHAR(30) NOT NULL DEFAULT '',
  reg_id INTEGER NOT NULL DEFAULT 0,
  RecipeIDList VARCHAR(400) NOT NULL DEFAULT ''
);

-- An outpatient settlement (2207) and its cancellation (2208): fee_sign 0 settled, -1 cancelled.
CREATE TABLE GYB_Clin_Fee (
  fee_id INTEGER NOT NULL PRIMARY KEY,
  psn_no VARCHAR(40) NOT NULL DEFAULT '',
  mdtrt_cert_type VARCHAR(30) NOT NULL DEFAULT '',
  mdtrt_cert_no VARCHAR(50) NOT NULL DEFAULT '',
  med_type VARCHAR(30) NOT NULL DEFAULT '',
  medfee_sumamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  psn_setlway VARCHAR(30) NOT NULL DEFAULT '',
  mdtrt_id VARCHAR(40) NOT NULL DEFAULT '',
  chrg_bchno VARCHAR(40) NOT NULL DEFAULT '',
  insutype VARCHAR(30) NOT NULL DEFAULT '',
  acct_used_flag VARCHAR(30) NOT NULL DEFAULT '',
  setl_id VARCHAR(40) NOT NULL DEFAULT '',
  psn_name VARCHAR(50) NOT NULL DEFAULT '',
  psn_cert_type VARCHAR(30) NOT NULL DEFAULT '',
  certno VARCHAR(50) NOT NULL DEFAULT '',
  gend VARCHAR(30) NOT NULL DEFAULT '',
  naty VARCHAR(30) NOT NULL DEFAULT '',
  brdy VARCHAR(30) NOT NULL DEFAULT '',
  age VARCHAR(30) NOT NULL DEFAULT '',
  psn_type VARCHAR(30) NOT NULL DEFAULT '',
  cvlserv_flag VARCHAR(30) NOT NULL DEFAULT '',
  setl_time VARCHAR(30) NOT NULL DEFAULT '',
  fulamt_ownpay_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  overlmt_selfpay VARCHAR(30) NOT NULL DEFAULT '',
  preselfpay_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  inscp_scp_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  act_pay_dedc NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifp_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  pool_prop_selfpay VARCHAR(30) NOT NULL DEFAULT '',
  cvlserv_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifes_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifmi_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifob_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  maf_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  oth_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fund_pay_sumamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  psn_part_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  acct_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  psn_cash_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hosp_part_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  balc NUMERIC(14, 4) NOT NULL DEFAULT 0,
  acct_mulaid_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  medins_setl_id VARCHAR(40) NOT NULL DEFAULT '',
  clr_optins VARCHAR(30) NOT NULL DEFAULT '',
  clr_way VARCHAR(30) NOT NULL DEFAULT '',
  clr_type VARCHAR(30) NOT NULL DEFAULT '',
  exp_content TEXT NOT NULL DEFAULT '',
  balc_id INTEGER NOT NULL DEFAULT 0,
  fee_sign VARCHAR(2) NOT NULL DEFAULT '0'
);

-- Fund items of an outpatient pre-settlement (balc_id) or settlement (fee_id); RecID is the server's.
CREATE TABLE GYB_Clin_Pay (
  RecID INTEGER NOT NULL PRIMARY KEY,
  fund_pay_type NUMERIC(14, 4) NOT NULL DEFAULT 0,
  inscp_scp_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  crt_payb_lmt_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fund_payamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fund_pay_type_name NUMERIC(14, 4) NOT NULL DEFAULT 0,
  setl_proc_info TEXT NOT NULL DEFAULT '',
  balc_id INTEGER NOT NULL DEFAULT 0,
  fee_id INTEGER NOT NULL DEFAULT 0
);

-- A stay registered with the platform: admission (2401), its reply, discharge (2402); reg_sign 0 not
-- registered, 1 admitted, 2 discharged.
CREATE TABLE GYB_Hosp_Reg (
  ipt_no VARCHAR(10) NOT NULL PRIMARY KEY,
  psn_no VARCHAR(40) NOT NULL DEFAULT '',
  insutype VARCHAR(30) NOT NULL DEFAULT '',
  coner_name VARCHAR(50) NOT NULL DEFAULT '',
  tel VARCHAR(30) NOT NULL DEFAULT '',
  begntime VARCHAR(30) NOT NULL DEFAULT '',
  mdtrt_cert_type VARCHAR(30) NOT NULL DEFAULT '',
  mdtrt_cert_no VARCHAR(50) NOT NULL DEFAULT '',
  med_type VARCHAR(30) NOT NULL DEFAULT '',
  medrcdno VARCHAR(40) NOT NULL DEFAULT '',
  atddr_no VARCHAR(40) NOT NULL DEFAULT '',
  chfpdr_name VARCHAR(50) NOT NULL DEFAULT '',
  adm_diag_dscr TEXT NOT NULL DEFAULT '',
  adm_dept_codg VARCHAR(40) NOT NULL DEFAULT '',
  adm_dept_name VARCHAR(100) NOT NULL DEFAULT '',
  adm_bed VARCHAR(30) NOT NULL DEFAULT '',
  dscg_maindiag_code VARCHAR(40) NOT NULL DEFAULT '',
  dscg_maindiag_name VARCHAR(300) NOT NULL DEFAULT '',
  main_cond_dscr TEXT NOT NULL DEFAULT '',
  dise_codg VARCHAR(40) NOT NULL DEFAULT '',
  dise_name VARCHAR(300) NOT NULL DEFAULT '',
  oprn_oprt_code VARCHAR(40) NOT NULL DEFAULT '',
  oprn_oprt_name VARCHAR(500) NOT NULL DEFAULT '',
  fpsc_no VARCHAR(40) NOT NULL DEFAULT '',
  matn_type VARCHAR(30) NOT NULL DEFAULT '',
  birctrl_type VARCHAR(30) NOT NULL DEFAULT '',
  latechb_flag VARCHAR(30) NOT NULL DEFAULT '',
  geso_val VARCHAR(30) NOT NULL DEFAULT '',
  fetts VARCHAR(30) NOT NULL DEFAULT '',
  fetus_cnt VARCHAR(30) NOT NULL DEFAULT '',
  pret_flag VARCHAR(30) NOT NULL DEFAULT '',
  birctrl_matn_date VARCHAR(30) NOT NULL DEFAULT '',
  dise_type_code VARCHAR(40) NOT NULL DEFAULT '',
  mdtrt_id VARCHAR(40) NOT NULL DEFAULT '',
  endtime VARCHAR(30) NOT NULL DEFAULT '',
  cop_flag VARCHAR(30) NOT NULL DEFAULT '',
  dscg_dept_codg VARCHAR(40) NOT NULL DEFAULT '',
  dscg_dept_name VARCHAR(100) NOT NULL DEFAULT '',
  dscg_way VARCHAR(30) NOT NULL DEFAULT '',
  die_date VARCHAR(30) NOT NULL DEFAULT '',
  reg_sign VARCHAR(2) NOT NULL DEFAULT '0'
);

-- A stay's diagnoses: inout_diag_type 1 at admission, 2 at discharge.
CREATE TABLE GYB_Hosp_Diagn (
  ipt_no VARCHAR(10) NOT NULL,
  inout_diag_type VARCHAR(2) NOT NULL,
  diag_srt_no VARCHAR(40) NOT NULL,
  mdtrt_id VARCHAR(40) NOT NULL DEFAULT '',
  psn_no VARCHAR(40) NOT NULL DEFAULT '',
  diag_type VARCHAR(30) NOT NULL DEFAULT '',
  maindiag_flag VARCHAR(30) NOT NULL DEFAULT '',
  diag_code VARCHAR(40) NOT NULL DEFAULT '',
  diag_name VARCHAR(300) NOT NULL DEFAULT '',
  adm_cond VARCHAR(30) NOT NULL DEFAULT '',
  diag_dept VARCHAR(30) NOT NULL DEFAULT '',
  dise_dor_no VARCHAR(40) NOT NULL DEFAULT '',
  dise_dor_name VARCHAR(50) NOT NULL DEFAULT '',
  diag_time VARCHAR(30) NOT NULL DEFAULT '',
  PRIMARY KEY (ipt_no, inout_diag_type, diag_srt_no)
);

-- Inpatient fee lines prepared for upload (2301), by stay.
CREATE TABLE GYB_Hosp_FeeDetail (
  ipt_no VARCHAR(10) NOT NULL,
  feedetl_sn VARCHAR(40) NOT NULL,
  init_feedetl_sn VARCHAR(40) NOT NULL DEFAULT '',
  mdtrt_id VARCHAR(40) NOT NULL DEFAULT '',
  drord_no VARCHAR(40) NOT NULL DEFAULT '',
  psn_no VARCHAR(40) NOT NULL DEFAULT '',
  med_type VARCHAR(30) NOT NULL DEFAULT '',
  fee_ocur_time VARCHAR(30) NOT NULL DEFAULT '',
  med_list_codg VARCHAR(50) NOT NULL DEFAULT '',
  medins_list_codg VARCHAR(150) NOT NULL DEFAULT '',
  det_item_fee_sumamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  cnt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  pric NUMERIC(14, 4) NOT NULL DEFAULT 0,
  bilg_dept_codg VARCHAR(40) NOT NULL DEFAULT '',
  bilg_dept_name VARCHAR(100) NOT NULL DEFAULT '',
  bilg_dr_codg VARCHAR(40) NOT NULL DEFAULT '',
  bilg_dr_name VARCHAR(50) NOT NULL DEFAULT '',
  acord_dept_codg VARCHAR(40) NOT NULL DEFAULT '',
  acord_dept_name VARCHAR(100) NOT NULL DEFAULT '',
  orders_dr_code VARCHAR(40) NOT NULL DEFAULT '',
  orders_dr_name VARCHAR(50) NOT NULL DEFAULT '',
  hosp_appr_flag VARCHAR(30) NOT NULL DEFAULT '',
  tcmdrug_used_way VARCHAR(30) NOT NULL DEFAULT '',
  etip_flag VARCHAR(30) NOT NULL DEFAULT '',
  etip_hosp_code VARCHAR(40) NOT NULL DEFAULT '',
  dscg_tkdrug_flag VARCHAR(30) NOT NULL DEFAULT '',
  matn_fee_flag VARCHAR(30) NOT NULL DEFAULT '',
  upload_sign VARCHAR(2) NOT NULL DEFAULT '0',
  PRIMARY KEY (ipt_no, feedetl_sn)
);

-- What the platform answered per uploaded inpatient fee line (2301); RecID is the server's.
CREATE TABLE GYB_Hosp_FeeDetail_Result (
  RecID INTEGER NOT NULL PRIMARY KEY,
  ipt_no VARCHAR(40) NOT NULL DEFAULT '',
  feedetl_sn VARCHAR(40) NOT NULL DEFAULT '',
  det_item_fee_sumamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  cnt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  pric NUMERIC(14, 4) NOT NULL DEFAULT 0,
  pric_uplmt_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  selfpay_prop NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fulamt_ownpay_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  overlmt_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  preselfpay_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  inscp_scp_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  chrgitm_lv VARCHAR(30) NOT NULL DEFAULT '',
  med_chrgitm_type VARCHAR(30) NOT NULL DEFAULT '',
  bas_medn_flag VARCHAR(30) NOT NULL DEFAULT '',
  hi_nego_drug_flag VARCHAR(30) NOT NULL DEFAULT '',
  chld_medc_flag VARCHAR(30) NOT NULL DEFAULT '',
  list_sp_item_flag VARCHAR(30) NOT NULL DEFAULT '',
  lmt_used_flag VARCHAR(30) NOT NULL DEFAULT '',
  drt_reim_flag VARCHAR(30) NOT NULL DEFAULT '',
  memo TEXT NOT NULL DEFAULT ''
);

-- An inpatient pre-settlement (2303): what is sent and what the platform answered.
CREATE TABLE GYB_Hosp_Balc (
  balc_id INTEGER NOT NULL PRIMARY KEY,
  psn_no VARCHAR(40) NOT NULL DEFAULT '',
  mdtrt_cert_type VARCHAR(30) NOT NULL DEFAULT '',
  mdtrt_cert_no VARCHAR(50) NOT NULL DEFAULT '',
  medfee_sumamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  psn_setlway VARCHAR(30) NOT NULL DEFAULT '',
  mdtrt_id VARCHAR(40) NOT NULL DEFAULT '',
  insutype VARCHAR(30) NOT NULL DEFAULT '',
  mid_setl_flag VARCHAR(30) NOT NULL DEFAULT '',
  acct_used_flag VARCHAR(30) NOT NULL DEFAULT '',
  invono VARCHAR(40) NOT NULL DEFAULT '',
  fulamt_ownpay_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  overlmt_selfpay VARCHAR(30) NOT NULL DEFAULT '',
  preselfpay_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  inscp_scp_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  setl_id VARCHAR(40) NOT NULL DEFAULT '',
  psn_name VARCHAR(50) NOT NULL DEFAULT '',
  psn_cert_type VARCHAR(30) NOT NULL DEFAULT '',
  certno VARCHAR(50) NOT NULL DEFAULT '',
  gend VARCHAR(30) NOT NULL DEFAULT '',
  naty VARCHAR(30) NOT NULL DEFAULT '',
  brdy VARCHAR(30) NOT NULL DEFAULT '',
  age VARCHAR(30) NOT NULL DEFAULT '',
  psn_type VARCHAR(30) NOT NULL DEFAULT '',
  cvlserv_flag VARCHAR(30) NOT NULL DEFAULT '',
  setl_time VARCHAR(30) NOT NULL DEFAULT '',
  med_type VARCHAR(30) NOT NULL DEFAULT '',
  act_pay_dedc NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifp_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  pool_prop_selfpay VARCHAR(30) NOT NULL DEFAULT '',
  cvlserv_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifes_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifmi_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifob_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  maf_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  oth_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fund_pay_sumamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  psn_part_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  acct_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  psn_cash_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hosp_part_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  balc NUMERIC(14, 4) NOT NULL DEFAULT 0,
  acct_mulaid_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  medins_setl_id VARCHAR(40) NOT NULL DEFAULT '',
  clr_optins VARCHAR(30) NOT NULL DEFAULT '',
  clr_way VARCHAR(30) NOT NULL DEFAULT '',
  clr_type VARCHAR(30) NOT NULL DEFAULT '',
  ipt_no VARCHAR(10) NOT NULL DEFAULT ''
);

-- An inpatient settlement (2304) and its cancellation (2305): fee_sign 0 settled, -1 cancelled.
CREATE TABLE GYB_Hosp_Fee (
  fee_id INTEGER NOT NULL PRIMARY KEY,
  psn_no VARCHAR(40) NOT NULL DEFAULT '',
  mdtrt_cert_type VARCHAR(30) NOT NULL DEFAULT '',
  mdtrt_cert_no VARCHAR(50) NOT NULL DEFAULT '',
  medfee_sumamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  psn_setlway VARCHAR(30) NOT NULL DEFAULT '',
  mdtrt_id VARCHAR(40) NOT NULL DEFAULT '',
  insutype VARCHAR(30) NOT NULL DEFAULT '',
  mid_setl_flag VARCHAR(30) NOT NULL DEFAULT '',
  acct_used_flag VARCHAR(30) NOT NULL DEFAULT '',
  invono VARCHAR(40) NOT NULL DEFAULT '',
  fulamt_ownpay_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  overlmt_selfpay VARCHAR(30) NOT NULL DEFAULT '',
  preselfpay_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  inscp_scp_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  setl_id VARCHAR(40) NOT NULL DEFAULT '',
  psn_name VARCHAR(50) NOT NULL DEFAULT '',
  psn_cert_type VARCHAR(30) NOT NULL DEFAULT '',
  certno VARCHAR(50) NOT NULL DEFAULT '',
  gend VARCHAR(30) NOT NULL DEFAULT '',
  naty VARCHAR(30) NOT NULL DEFAULT '',
  brdy VARCHAR(30) NOT NULL DEFAULT '',
  age VARCHAR(30) NOT NULL DEFAULT '',
  psn_type VARCHAR(30) NOT NULL DEFAULT '',
  cvlserv_flag VARCHAR(30) NOT NULL DEFAULT '',
  setl_time VARCHAR(30) NOT NULL DEFAULT '',
  med_type VARCHAR(30) NOT NULL DEFAULT '',
  act_pay_dedc NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifp_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  pool_prop_selfpay VARCHAR(30) NOT NULL DEFAULT '',
  cvlserv_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifes_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifmi_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hifob_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  maf_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  oth_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fund_pay_sumamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  psn_part_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  acct_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  psn_cash_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  hosp_part_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  balc NUMERIC(14, 4) NOT NULL DEFAULT 0,
  acct_mulaid_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  medins_setl_id VARCHAR(40) NOT NULL DEFAULT '',
  clr_optins VARCHAR(30) NOT NULL DEFAULT '',
  clr_way VARCHAR(30) NOT NULL DEFAULT '',
  clr_type VARCHAR(30) NOT NULL DEFAULT '',
  exp_content TEXT NOT NULL DEFAULT '',
  ipt_no VARCHAR(10) NOT NULL DEFAULT '',
  balc_id INTEGER NOT NULL DEFAULT 0,
  fee_sign VARCHAR(2) NOT NULL DEFAULT '0'
);

-- Fund items of an inpatient pre-settlement (balc_id) or settlement (fee_id); RecID is the server's.
CREATE TABLE GYB_Hosp_Pay (
  RecID INTEGER NOT NULL PRIMARY KEY,
  fund_pay_type NUMERIC(14, 4) NOT NULL DEFAULT 0,
  inscp_scp_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  crt_payb_lmt_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fund_payamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fund_pay_type_name NUMERIC(14, 4) NOT NULL DEFAULT 0,
  setl_proc_info TEXT NOT NULL DEFAULT '',
  balc_id INTEGER NOT NULL DEFAULT 0,
  fee_id INTEGER NOT NULL DEFAULT 0
);

-- A clearing application (3202a, or 1608 when remote_sign is 1): apply_sign 0 new, 1 applied,
-- 2 cancelled, -1 void; the remote reply in the upper-case columns.
CREATE TABLE GYB_Fee_Apply (
  apply_id INTEGER NOT NULL PRIMARY KEY,
  clr_type VARCHAR(30) NOT NULL DEFAULT '',
  clr_way VARCHAR(30) NOT NULL DEFAULT '',
  setlym VARCHAR(30) NOT NULL DEFAULT '',
  psn_list_cnt VARCHAR(30) NOT NULL DEFAULT '',
  medfee_sumamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  med_sumfee NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fund_appy_sum NUMERIC(14, 4) NOT NULL DEFAULT 0,
  cash_payamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  acct_pay NUMERIC(14, 4) NOT NULL DEFAULT 0,
  begndate VARCHAR(30) NOT NULL DEFAULT '',
  enddate VARCHAR(30) NOT NULL DEFAULT '',
  APPYNO VARCHAR(30) NOT NULL DEFAULT '',
  CLR_APPY_EVT_ID VARCHAR(30) NOT NULL DEFAULT '',
  ADMDVS_NAME VARCHAR(100) NOT NULL DEFAULT '',
  remote_sign INTEGER NOT NULL DEFAULT 0,
  apply_sign INTEGER NOT NULL DEFAULT 0
);

-- The version of each downloadable platform file (1309 ...) the hospital holds, by list type.
CREATE TABLE GYB_Txt (
  ListTypeID VARCHAR(10) NOT NULL PRIMARY KEY,
  ver VARCHAR(30) NOT NULL DEFAULT ''
);

