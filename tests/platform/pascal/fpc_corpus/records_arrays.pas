program records_arrays;
{$APPTYPE CONSOLE}
uses SysUtils;

type
  TPoint = record
    X, Y: Integer;
  end;
  TPatient = record
    Name: string;
    Age: Integer;
    Pos: TPoint;
  end;
  TGrid = array[1..3, 1..3] of Integer;
  TIntArray = array of Integer;

var
  a, b: TPatient;
  g: TGrid;
  d, e: TIntArray;
  names: array of string;
  fixed: array[0..4] of string;
  i, j: Integer;
  list: array[0..2] of TPatient;

procedure Shift(var P: TPoint; DX, DY: Integer);
begin
  P.X := P.X + DX;
  P.Y := P.Y + DY;
end;

function Total(const A: array of Integer): Integer;
var
  k: Integer;
begin
  Result := 0;
  for k := Low(A) to High(A) do
    Result := Result + A[k];
end;

function MakeSquares(N: Integer): TIntArray;
var
  k: Integer;
begin
  SetLength(Result, N);
  for k := 0 to N - 1 do
    Result[k] := k * k;
end;

begin
  a.Name := 'Zhang';
  a.Age := 40;
  a.Pos.X := 1;
  a.Pos.Y := 2;
  b := a;
  b.Name := 'Li';
  b.Pos.X := 100;
  WriteLn(a.Name, ' ', a.Pos.X, ' ', b.Name, ' ', b.Pos.X);
  Shift(a.Pos, 5, 5);
  WriteLn(a.Pos.X, ',', a.Pos.Y);
  with a do
  begin
    Age := Age + 1;
    WriteLn(Name, ' is ', Age);
  end;
  for i := 1 to 3 do
    for j := 1 to 3 do
      g[i, j] := i * 10 + j;
  WriteLn(g[2, 3], ' ', g[3][1], ' ', Low(g), ' ', High(g));
  d := MakeSquares(6);
  WriteLn(Length(d), ' ', d[5], ' ', Total(d), ' ', Total([1, 2, 3]));
  e := d;
  e[0] := 99;
  WriteLn(d[0]);
  e := Copy(d, 1, 2);
  e[0] := -1;
  WriteLn(d[1], ' ', Length(e), ' ', e[1]);
  SetLength(d, 8);
  WriteLn(Length(d), ' ', d[7], ' ', High(d));
  SetLength(names, 3);
  names[0] := 'x';
  names[2] := 'z';
  WriteLn(names[0], '[', names[1], ']', names[2]);
  for i := Low(fixed) to High(fixed) do
    fixed[i] := IntToStr(i * i);
  WriteLn(fixed[4], ' ', Length(fixed));
  for i := 0 to 2 do
  begin
    list[i].Name := 'P' + IntToStr(i);
    list[i].Age := 20 + i;
  end;
  a := list[1];
  a.Age := 0;
  WriteLn(list[1].Name, ' ', list[1].Age, ' ', a.Age);
  d := nil;
  WriteLn(Length(d));
end.
