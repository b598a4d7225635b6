program overloads_params;
{$APPTYPE CONSOLE}
uses SysUtils;

function Describe(A: Integer): string; overload;
begin
  Result := 'int ' + IntToStr(A);
end;

function Describe(const A: string): string; overload;
begin
  Result := 'str ' + A;
end;

function Describe(A: Double): string; overload;
begin
  Result := 'dbl ' + FormatFloat('0.0', A);
end;

function Describe(A, B: Integer): string; overload;
begin
  Result := 'pair ' + IntToStr(A + B);
end;

procedure Bump(var X: Integer; Step: Integer = 1);
begin
  X := X + Step;
end;

procedure Split(const S: string; out Head, Tail: string);
var
  p: Integer;
begin
  p := Pos(',', S);
  if p = 0 then
  begin
    Head := S;
    Tail := '';
  end
  else
  begin
    Head := Copy(S, 1, p - 1);
    Tail := Copy(S, p + 1, Length(S));
  end;
end;

function Join(const Parts: array of string; const Sep: string = ','): string;
var
  k: Integer;
begin
  Result := '';
  for k := 0 to High(Parts) do
  begin
    if k > 0 then
      Result := Result + Sep;
    Result := Result + Parts[k];
  end;
end;

function CountArgs(const Args: array of const): Integer;
begin
  Result := Length(Args);
end;

function Power2(N: Integer): Integer;
  function Twice(K: Integer): Integer;
  begin
    Result := K * 2;
  end;
var
  k: Integer;
begin
  Result := 1;
  for k := 1 to N do
    Result := Twice(Result);
end;

function Counter: Integer;
var
  acc: Integer;
  procedure AddTo(K: Integer);
  begin
    acc := acc + K;
  end;
begin
  acc := 0;
  AddTo(5);
  AddTo(7);
  Result := acc;
end;

function IsEven(N: Integer): Boolean; forward;

function IsOdd(N: Integer): Boolean;
begin
  if N = 0 then
    Result := False
  else
    Result := IsEven(N - 1);
end;

function IsEven(N: Integer): Boolean;
begin
  if N = 0 then
    Result := True
  else
    Result := IsOdd(N - 1);
end;

function FirstNegative(const A: array of Integer): Integer;
var
  k: Integer;
begin
  Result := -1;
  for k := 0 to High(A) do
    if A[k] < 0 then
    begin
      Result := k;
      Exit;
    end;
end;

var
  n: Integer;
  h, t: string;
begin
  WriteLn(Describe(5));
  WriteLn(Describe('five'));
  WriteLn(Describe(5.5));
  WriteLn(Describe(2, 3));
  n := 10;
  Bump(n);
  Bump(n, 5);
  WriteLn(n);
  Split('key,value', h, t);
  WriteLn(h, '|', t);
  Split('single', h, t);
  WriteLn(h, '|', t, '|');
  WriteLn(Join(['a', 'b', 'c']), ' ', Join(['x', 'y'], ' - '), ' [', Join([]), ']');
  WriteLn(CountArgs([1, 'two', 3.0, True]), ' ', CountArgs([]));
  WriteLn(Power2(10), ' ', Counter);
  WriteLn(IsEven(10), ' ', IsOdd(7), ' ', IsEven(3));
  WriteLn(FirstNegative([3, 4, -1, -2]), ' ', FirstNegative([1]));
end.
