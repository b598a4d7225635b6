program basics;
{$APPTYPE CONSOLE}
uses SysUtils;

const
  Limit = 12;
  Greeting = 'Hello';
  Factor: Integer = 3;

var
  i, j, total: Integer;
  big: Int64;
  w: Word;
  b: Byte;
  flag: Boolean;
  c: Char;
  s: string;

function Fib(N: Integer): Integer;
begin
  if N < 2 then
    Result := N
  else
    Result := Fib(N - 1) + Fib(N - 2);
end;

function Gcd(A, B: Integer): Integer;
begin
  while B <> 0 do
  begin
    Result := B;
    B := A mod B;
    A := Result;
  end;
  Result := A;
end;

begin
  total := 0;
  for i := 1 to Limit do
    total := total + i * Factor;
  WriteLn('total=', total);
  WriteLn('fib(20)=', Fib(20));
  WriteLn('gcd=', Gcd(1071, 462));
  WriteLn(17 div 5, ' ', 17 mod 5, ' ', -17 div 5, ' ', -17 mod 5);
  WriteLn(1 shl 10, ' ', 1024 shr 3, ' ', 12 and 10, ' ', 12 or 3, ' ', 12 xor 10, ' ', not 0);
  big := 1;
  for i := 1 to 40 do
    big := big * 2;
  WriteLn('2^40=', big);
  w := 65535; b := 200;
  WriteLn(w, ' ', b, ' ', High(Byte), ' ', Low(ShortInt), ' ', High(SmallInt));
  flag := (total > 100) and not (total > 1000);
  WriteLn(flag, ' ', not flag, ' ', flag xor True);
  c := 'A';
  Inc(c, 2);
  WriteLn(c, ' ', Ord(c), ' ', Chr(Ord(c) + 1), ' ', Succ(c), ' ', Pred(c));
  s := Greeting + ', ' + 'world';
  WriteLn(s, ' ', Length(s), ' ', UpperCase(s), ' ', LowerCase(s));
  j := 0;
  i := 0;
  while i < 100 do
  begin
    Inc(i, 7);
    if i mod 3 = 0 then Continue;
    if i > 80 then Break;
    Inc(j);
  end;
  WriteLn('i=', i, ' j=', j);
  repeat
    Dec(i, 9);
  until i < 0;
  WriteLn('i=', i);
  for i := 5 downto 1 do
    Write(i, ' ');
  WriteLn;
  WriteLn(IntToStr(-42), ' ', IntToHex(255, 4), ' ', StrToInt('123') + 1, ' ', StrToIntDef('x', -1));
  WriteLn(Abs(-5), ' ', Sqr(7), ' ', Odd(3), ' ', Round(2.5), ' ', Round(3.5), ' ', Trunc(-2.7));
end.
