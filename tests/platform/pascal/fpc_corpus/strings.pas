program strings;
{$APPTYPE CONSOLE}
uses SysUtils, StrUtils;

var
  s, t: string;
  i, n: Integer;
  c: Char;

function Reverse(const S: string): string;
var
  k: Integer;
begin
  Result := '';
  for k := Length(S) downto 1 do
    Result := Result + S[k];
end;

function CountChar(const S: string; Ch: Char): Integer;
var
  k: Integer;
begin
  Result := 0;
  for k := 1 to Length(S) do
    if S[k] = Ch then
      Inc(Result);
end;

begin
  s := '  Patient Record  ';
  WriteLn('[', Trim(s), '] [', TrimLeft(s), '] [', TrimRight(s), ']');
  s := Trim(s);
  WriteLn(Copy(s, 1, 7), '|', Copy(s, 9, 100), '|', Copy(s, 0, 3), '|', Copy(s, 50, 2), '|');
  WriteLn(Pos('Record', s), ' ', Pos('x', s), ' ', Pos('e', s));
  t := s;
  t[1] := 'p';
  WriteLn(s, ' / ', t);
  Delete(t, 1, 8);
  WriteLn(t);
  Insert('Big ', t, 1);
  WriteLn(t);
  WriteLn(Reverse('abcdef'), ' ', CountChar('banana', 'a'));
  WriteLn(StringReplace('a-b-c-d', '-', '+', [rfReplaceAll]), ' ', StringReplace('a-b-c', '-', '+', []));
  WriteLn(StringReplace('Hello HELLO', 'hello', 'bye', [rfReplaceAll, rfIgnoreCase]));
  WriteLn(QuotedStr('it''s'), ' ', QuotedStr(''));
  WriteLn(StringOfChar('*', 5), ' ', DupeString('ab', 3), ' ', LeftStr('abcdef', 2), ' ', RightStr('abcdef', 2));
  WriteLn(SameText('ABC', 'abc'), ' ', CompareText('a', 'B') < 0, ' ', CompareStr('a', 'B') > 0);
  s := 'line1'#13#10'line2';
  WriteLn(Length(s), ' ', Ord(s[6]), ' ', Ord(s[7]));
  n := 0;
  for c in 'hello world' do
    if c = 'o' then
      Inc(n);
  WriteLn('o count ', n);
  s := '';
  for i := 1 to 10 do
    s := s + IntToStr(i mod 10);
  WriteLn(s, ' ', Length(s));
  WriteLn(Format('[%5d] [%-5d] [%s] [%3s] [%.3f] [%x] [%8.2f] [%%]', [42, 42, 'abc', 'z', 3.14159, 255, -2.5]));
  WriteLn(Format('%d items cost %.2f', [3, 9.999]));
  WriteLn(FormatFloat('0.00', 3.14159), ' ', FormatFloat('#,##0.00', 1234567.891), ' ', FormatFloat('0', 2.4));
  WriteLn(IntToStr(Length('')), ' ', 'abc' < 'abd', ' ', 'b' > 'abc', ' ', 'abc' = 'ABC');
end.
