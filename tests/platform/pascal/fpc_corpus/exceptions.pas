program exceptions_demo;
{$APPTYPE CONSOLE}
uses SysUtils;

type
  EValidation = class(Exception)
  public
    Field: string;
    constructor CreateField(const AField, AMsg: string);
  end;
  EStrict = class(EValidation);

constructor EValidation.CreateField(const AField, AMsg: string);
begin
  inherited Create(AMsg);
  Field := AField;
end;

procedure Check(Value: Integer);
begin
  if Value < 0 then
    raise EValidation.CreateField('value', 'negative: ' + IntToStr(Value));
  if Value > 100 then
    raise EStrict.CreateField('value', 'too big');
  WriteLn('ok ', Value);
end;

function SafeDiv(A, B: Integer): Integer;
begin
  try
    Result := A div B;
  except
    on E: EDivByZero do
    begin
      WriteLn('div by zero caught');
      Result := 0;
    end;
  end;
end;

procedure Nested;
begin
  try
    try
      Check(-1);
    finally
      WriteLn('inner finally');
    end;
  except
    on E: EValidation do
    begin
      WriteLn('nested caught ', E.Message);
      raise;
    end;
  end;
end;

var
  log: string;
  i: Integer;
begin
  Check(5);
  try
    Check(-3);
  except
    on E: EValidation do
      WriteLn(E.ClassName, ' ', E.Field, ' ', E.Message);
  end;
  try
    Check(500);
  except
    on E: EStrict do
      WriteLn('strict: ', E.Message);
    on E: EValidation do
      WriteLn('should not happen');
  end;
  try
    Check(1000);
  except
    on E: Exception do
      WriteLn('base handler got ', E.ClassName);
  end;
  WriteLn(SafeDiv(10, 2), ' ', SafeDiv(1, 0));
  try
    Nested;
  except
    on E: Exception do
      WriteLn('outer caught ', E.ClassName);
  end;
  log := '';
  for i := 1 to 3 do
  begin
    try
      if i = 2 then
        raise Exception.Create('two');
      log := log + IntToStr(i);
    except
      log := log + 'x';
    end;
  end;
  WriteLn(log);
  try
    try
      raise Exception.CreateFmt('formatted %d/%s', [7, 'b']);
    finally
      WriteLn('finally runs first');
    end;
  except
    on E: Exception do
      WriteLn(E.Message);
  end;
  try
    StrToInt('zz');
  except
    on E: EConvertError do
      WriteLn('convert error class ok');
  end;
  i := 0;
  try
    try
      i := 1;
      Exit;
    finally
      WriteLn('finally on exit ', i);
    end;
  finally
    WriteLn('outer finally');
  end;
  WriteLn('not reached');
end.
