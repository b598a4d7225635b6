-- The demo report of the server's report folder and its parameters.

INSERT INTO Misc_Report (ReportName, Caption, Category, Remark) VALUES
  ('drug_prices', '药品价格表', '药房', '按类别分组的药品价格');

INSERT INTO Misc_ReportParam (ReportName, ParamName, ParamValue, Remark) VALUES
  ('drug_prices', 'Name', '%', '药品名称, % 为全部'),
  ('drug_prices', 'Category', '西药', '药品类别');

-- The demo order slip (server/services/Demo/templates/order_slip.fr3): its period starts a month
-- before the day of the first print, a date the user may change in the report dialog.
INSERT INTO Misc_Report (ReportName, Caption, Category, Remark) VALUES
  ('order_slip', '医嘱单', '病区', '一条医嘱及该病人近期的医嘱');

INSERT INTO Misc_PrintParam (ReportName, ParamName, ParamValue, ParamEditor, DefaultValue, Remark) VALUES
  ('order_slip', 'BeginDate', '', 'Properties=DateEdit', 'IncMonth(Date, -1)', '近期医嘱起始日期');
