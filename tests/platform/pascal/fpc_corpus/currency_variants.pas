program currency_variants;
{$APPTYPE CONSOLE}
uses SysUtils, Variants;

var
  price, total, tax: Currency;
  i: Integer;
  v, w: Variant;
  s: string;
  d: Double;

function LineTotal(Qty: Integer; UnitPrice: Currency): Currency;
begin
  Result := Qty * UnitPrice;
end;

begin
  total := 0;
  for i := 1 to 10 do
    total := total + 0.1;
  WriteLn(CurrToStr(total), ' ', total = 1);
  price := 19.99;
  total := LineTotal(3, price);
  WriteLn(CurrToStr(total));
  tax := total * 0.13;
  WriteLn(CurrToStr(tax));
  WriteLn(CurrToStr(total + tax), ' ', CurrToStr(total - tax));
  WriteLn(CurrToStr(100 / 3), ' ', CurrToStr(-100 / 3));
  WriteLn(FormatCurr('0.00', 1234.5), ' ', FormatCurr('#,##0.00', 1234567.891));
  WriteLn(Format('%.2f', [total]), ' ', Format('%m', [total]) <> '');
  price := StrToCurr('12.3456');
  WriteLn(CurrToStr(price), ' ', CurrToStr(price * 2));
  d := 0.1 + 0.2;
  WriteLn(d = 0.3, ' ', Abs(d - 0.3) < 1E-9);
  v := Null;
  WriteLn(VarIsNull(v), ' ', VarIsEmpty(v), ' [', VarToStr(v), ']');
  v := Unassigned;
  WriteLn(VarIsEmpty(v));
  v := 42;
  w := 8;
  WriteLn(VarToStr(v + w), ' ', VarToStr(v * w), ' ', VarToStr(v div w), ' ', VarToStr(v mod w));
  v := 'text';
  s := v;
  WriteLn(s, ' ', VarToStr(v + '!'), ' ', v = 'text');
  v := True;
  WriteLn(VarToStr(v) <> '');
  i := 7;
  v := i;
  i := v + 1;
  WriteLn(i);
end.
