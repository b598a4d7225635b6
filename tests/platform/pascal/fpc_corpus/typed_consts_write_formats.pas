program TypedConstsWriteFormats;
{ Typed constants with array and record initialisers, Write width and decimals, ClassParent. }

type
  TPoint = record
    X, Y: Integer;
  end;
  TFee = record
    Name: string;
    Price: Double;
    Paid: Boolean;
  end;
  TKind = (kOne, kTwo, kThree);

  TAnimal = class
  end;
  TDog = class(TAnimal)
  end;
  TPuppy = class(TDog)
  end;

const
  Rates: array[0..2] of Double = (0.1, 0.2, 0.3);
  Names: array[1..3] of string = ('挂号', '诊查', '药费');
  Origin: TPoint = (X: 3; Y: -4);
  Fees: array[0..1] of TFee = ((Name: 'A'; Price: 2.5; Paid: True), (Name: 'B'; Price: 10.125; Paid: False));
  Grid: array[0..1, 0..2] of Integer = ((1, 2, 3), (4, 5, 6));
  KindNames: array[TKind] of string = ('one', 'two', 'three');
  Single: Integer = (7);
  Partial: TFee = (Name: 'P');

var
  Counter: array[0..1] of Integer = (10, 20);
  I, J: Integer;
  D: Double;
  C: Currency;
  K: TKind;
  Total: Double;
  Cls: TClass;

begin
  Total := 0;
  for I := 0 to 2 do
    Total := Total + Rates[I];
  WriteLn('total ', Total:0:2);
  for I := 1 to 3 do
    Write(Names[I], ' ');
  WriteLn;
  WriteLn('origin ', Origin.X, ',', Origin.Y);
  for I := 0 to 1 do
    WriteLn(Fees[I].Name:3, Fees[I].Price:8:2, Fees[I].Paid:6);
  for I := 0 to 1 do
  begin
    for J := 0 to 2 do
      Write(Grid[I, J]:3);
    WriteLn;
  end;
  for K := Low(TKind) to High(TKind) do
    Write(KindNames[K], ';');
  WriteLn;
  WriteLn('single ', Single, ' partial ', Partial.Name, Partial.Price:0:1, ' ', Partial.Paid);
  Counter[1] := Counter[1] + 1;
  Origin.X := Origin.X * 2;
  WriteLn('writable ', Counter[0], ' ', Counter[1], ' ', Origin.X);

  D := 3.14159;
  WriteLn('[', D:0:1, '][', D:10:3, '][', -D:8:2, '][', D:0:0, ']');
  WriteLn('[', D:12, '][', -D:12, '][', D:3, '][', D:25, ']');
  WriteLn('[', 2.675:0:2, '][', 1.005:0:2, '][', 99.995:0:2, '][', 0.125:0:2, ']');
  WriteLn('[', -0.5:0:0, '][', 2.5:0:0, '][', 0.0:0:3, '][', -1e-5:0:3, '][', 1e20:0:2, ']');
  WriteLn('[', 123456.789:3:1, '][', 0.1 + 0.2:0:17, ']');
  C := 12.5;
  WriteLn('[', C:8:2, '][', C:0:0, '][', -C:0:1, ']');
  WriteLn('[', 42:5, '][', 42:1, '][', -42:6, '][', True:7, '][', 'ab':5, '][', 'z':3, ']');

  WriteLn(TPuppy.ClassParent.ClassName, ' ', TDog.ClassParent.ClassName, ' ', TAnimal.ClassParent.ClassName);
  Cls := TPuppy;
  while Cls <> nil do
  begin
    Write(Cls.ClassName, ' ');
    Cls := Cls.ClassParent;
  end;
  WriteLn;
  WriteLn(TObject.ClassParent = nil);
end.
