-- The fund items of a settlement (setldetail) carry the fund's type code and name as the
-- platform writes them ("310100", "职工基本医疗保险统筹基金"): texts, not amounts. Both tables are
-- made again with those two columns as texts; rows kept so far keep their values as text.
-- Written in the SQL that both SQLite and PostgreSQL accept.

CREATE TABLE GYB_Clin_Pay_New (
  RecID INTEGER NOT NULL PRIMARY KEY,
  fund_pay_type VARCHAR(30) NOT NULL DEFAULT '',
  inscp_scp_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  crt_payb_lmt_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fund_payamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fund_pay_type_name VARCHAR(100) NOT NULL DEFAULT '',
  setl_proc_info TEXT NOT NULL DEFAULT '',
  balc_id INTEGER NOT NULL DEFAULT 0,
  fee_id INTEGER NOT NULL DEFAULT 0
);
INSERT INTO GYB_Clin_Pay_New (RecID, fund_pay_type, inscp_scp_amt, crt_payb_lmt_amt, fund_payamt,
  fund_pay_type_name, setl_proc_info, balc_id, fee_id)
SELECT RecID, CAST(CAST(fund_pay_type AS INTEGER) AS VARCHAR(30)), inscp_scp_amt, crt_payb_lmt_amt,
  fund_payamt, '', setl_proc_info, balc_id, fee_id FROM GYB_Clin_Pay;
DROP TABLE GYB_Clin_Pay;
ALTER TABLE GYB_Clin_Pay_New RENAME TO GYB_Clin_Pay;

CREATE TABLE GYB_Hosp_Pay_New (
  RecID INTEGER NOT NULL PRIMARY KEY,
  fund_pay_type VARCHAR(30) NOT NULL DEFAULT '',
  inscp_scp_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  crt_payb_lmt_amt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fund_payamt NUMERIC(14, 4) NOT NULL DEFAULT 0,
  fund_pay_type_name VARCHAR(100) NOT NULL DEFAULT '',
  setl_proc_info TEXT NOT NULL DEFAULT '',
  balc_id INTEGER NOT NULL DEFAULT 0,
  fee_id INTEGER NOT NULL DEFAULT 0
);
INSERT INTO GYB_Hosp_Pay_New (RecID, fund_pay_type, inscp_scp_amt, crt_payb_lmt_amt, fund_payamt,
  fund_pay_type_name, setl_proc_info, balc_id, fee_id)
SELECT RecID, CAST(CAST(fund_pay_type AS INTEGER) AS VARCHAR(30)), inscp_scp_amt, crt_payb_lmt_amt,
  fund_payamt, '', setl_proc_info, balc_id, fee_id FROM GYB_Hosp_Pay;
DROP TABLE GYB_Hosp_Pay;
ALTER TABLE GYB_Hosp_Pay_New RENAME TO GYB_Hosp_Pay;
