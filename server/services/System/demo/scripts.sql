-- Demo scripts: the client's script operations and a plug-in.

INSERT INTO Sys_Script (ScriptID, ScriptName, Category, Content, Disabled, ModifyTime) VALUES
  ('SYS_LOGIN', '登录后脚本', '系统', 'begin end.', 0, '2026-01-05 08:30:00'),
  ('CLN_REGISTER', '挂号界面脚本', '门诊', 'begin end.', 0, '2026-02-11 10:00:00'),
  ('CLN_OLD', '旧版挂号脚本', '门诊', '', 1, '2025-06-30 17:45:00');

-- Demo script operations: one that greets from the log, one that runs the demo stored procedure
-- and logs its answers (it needs the data-access script bindings), one that lists the demo fees
-- in a table view of the main window (it needs the data-view script bindings).
INSERT INTO Sys_Script (ScriptID, ScriptName, Category, Content, Disabled, ModifyTime, ImageName, OrderNum, CustomAttributes) VALUES
  ('DEMO_HELLO', '脚本问候', '演示', 'function DoExecute(CommandID: Integer; const Param: array of Variant): Variant;
begin
  Println(''你好, '' + MyOperation.Caption + '' ('' + MyOperation.CustomAttributes.Values[''Greeting''] + '')'');
  Result := CommandID;
end;

begin
  Println(''脚本 '' + MyOperation.GUID + '' 已编译'');
end.', 0, '2025-12-01 09:00:00', 'info', 'S10', 'Greeting=演示脚本');
INSERT INTO Sys_Script (ScriptID, ScriptName, Category, Content, Disabled, ModifyTime, ImageName, OrderNum) VALUES
  ('DEMO_CALC', '脚本计算金额', '演示', 'function DoExecute(CommandID: Integer; const Param: array of Variant): Variant;
var
  Service: TCustomDataService;
begin
  Service := DataConnection.GetDataService(''OzyService_System'');
  Service.BeginCommand(''Pro_Demo_Calc'');
  Service.SetCommandParam(''Quantity'', 3);
  Service.SetCommandParam(''Price'', 12.5);
  Service.EndCommand;
  Println(''金额: '' + VarToStr(Service.GetCommandOutputParam(''Amount'')));
  Println(Service.GetCommandOutputParam(''Message''));
  Result := Service.GetCommandOutputParam(''Amount'');
end;

begin
end.', 0, '2025-12-01 09:00:00', 'calc', 'S20');
INSERT INTO Sys_Script (ScriptID, ScriptName, Category, Content, Disabled, ModifyTime, ImageName, OrderNum) VALUES
  ('DEMO_VIEW', '脚本费用列表', '演示', 'var
  FeeData: TCustomData;

function DoExecute(CommandID: Integer; const Param: array of Variant): Variant;
var
  View: TTableGridDataView;
  Plugins: TBaseLayoutViewPluginManager;
begin
  if FeeData = nil then
  begin
    FeeData := TCustomData.Create(nil, DataConnection, ''OzyService_System'', ''Demo_Fee'');
    FeeData.Open;
  end
  else
    FeeData.Refresh;
  View := TTableGridDataView.Create(nil);
  View.Operation := MyOperation;
  View.ViewData := FeeData;
  View.EnableMultiSelect;
  // Script plug-ins announcing bit $1000 join this view''s tool bar.
  Plugins := TBaseLayoutViewPluginManager.Create(View);
  Plugins.PluginContainer := View;
  Plugins.PluginFlag := $1000;
  Plugins.PluginOperations(AppCore.Operations);
  AppCore.MainView.ShowView(View);
  Result := FeeData.RecordCount;
end;

procedure DoClear;
begin
  FeeData.Free;
  FeeData := nil;
end;

begin
end.', 0, '2025-12-01 09:00:00', 'grid', 'S30');

-- Demo control plug-in: a view announcing plug-in bit 0x1000 (Flag 4096) gets a "问候" button in
-- its tool-bar row (PluginPopup false puts the button itself there); a click writes to the log.
-- Command 4 hands the host view its control, command 5 tells the plug-in the view has gone.
INSERT INTO Sys_Script (ScriptID, ScriptName, Category, Content, Disabled, ModifyTime, ImageName, Flag, OrderNum, CustomAttributes) VALUES
  ('DEMO_PLUGIN_BUTTON', '插件按钮', '演示', 'type
  TGreetButton = class
    procedure Click(Sender: TObject);
  end;

var
  Handler: TGreetButton;

procedure TGreetButton.Click(Sender: TObject);
begin
  Println(''插件按钮: '' + MyOperation.Caption);
end;

function DoExecute(CommandID: Integer; const Param: array of Variant): Variant;
var
  View: TBaseView;
begin
  Result := Unassigned;
  case CommandID of
    4: begin
         View := TBaseView(Param[0]);
         if Handler = nil then
           Handler := TGreetButton.Create;
         Result := BuildDXButton(View, ''问候'', Handler.Click);
       end;
    5: Println(''插件按钮的宿主视图已关闭'');
  end;
end;

begin
end.', 0, '2025-12-01 09:00:00', 'info', 4096, 'S40', 'PluginControl=True
PluginPopup=False');

-- Demo script operation: the orders in a table view with multi-select; its print button prints
-- the selected orders through the report dialog (order slip or drug price list).
INSERT INTO Sys_Script (ScriptID, ScriptName, Category, Content, Disabled, ModifyTime, ImageName, OrderNum) VALUES
  ('DEMO_ORDER', '脚本医嘱列表', '演示', 'var
  OrderData: TCustomData;

function DoExecute(CommandID: Integer; const Param: array of Variant): Variant;
var
  View: TTableGridDataView;
begin
  if OrderData = nil then
  begin
    OrderData := TCustomData.Create(nil, DataConnection, ''OzyService_System'', ''Demo_Order'');
    OrderData.Open;
  end
  else
    OrderData.Refresh;
  View := TTableGridDataView.Create(nil);
  View.Operation := MyOperation;
  View.ViewData := OrderData;
  View.EnableMultiSelect;
  AppCore.MainView.ShowView(View);
  Result := OrderData.RecordCount;
end;

procedure DoClear;
begin
  OrderData.Free;
  OrderData := nil;
end;

begin
end.', 0, '2025-12-01 09:00:00', 'print', 'S35');

-- Demo number input: the outpatient-number dialog through numbered function 0x101; "12",
-- Enter, Enter logs today's number; a cancel logs that nothing was entered.
INSERT INTO Sys_Script (ScriptID, ScriptName, Category, Content, Disabled, ModifyTime, ImageName, OrderNum) VALUES
  ('DEMO_CLINIC_NO', '脚本输入门诊号', '演示', 'function DoExecute(CommandID: Integer; const Param: array of Variant): Variant;
var
  ClinicNo: string;
begin
  ClinicNo := VarToStr(AppCore.Functions.Execute($101, [''输入门诊号'']));
  if ClinicNo <> '''' then
    Println(''门诊号: '' + ClinicNo)
  else
    Println(''没有输入门诊号'');
  Result := ClinicNo;
end;

begin
end.', 0, '2025-12-01 09:00:00', 'card', 'S60');
