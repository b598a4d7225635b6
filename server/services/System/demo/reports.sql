-- The demo report of the server's report folder and its parameters.

INSERT INTO Misc_Report (ReportName, Caption, Category, Remark) VALUES
  ('drug_prices', '药品价格表', '药房', '按类别分组的药品价格');

INSERT INTO Misc_ReportParam (ReportName, ParamName, ParamValue, Remark) VALUES
  ('drug_prices', 'Name', '%', '药品名称, % 为全部'),
  ('drug_prices', 'Category', '西药', '药品类别');
