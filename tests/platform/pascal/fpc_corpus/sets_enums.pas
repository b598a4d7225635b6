program sets_enums;
{$APPTYPE CONSOLE}
uses SysUtils;

type
  TDay = (dMon, dTue, dWed, dThu, dFri, dSat, dSun);
  TDays = set of TDay;
  TLevel = (lvLow, lvMid, lvHigh);
  TChars = set of Char;

const
  Weekend: TDays = [dSat, dSun];

var
  work, all, some: TDays;
  d: TDay;
  n: Integer;
  lv: TLevel;
  vowels: TChars;
  c: Char;

function DayName(D: TDay): string;
begin
  case D of
    dMon: Result := 'Mon';
    dTue..dThu: Result := 'Mid';
    dFri: Result := 'Fri';
  else
    Result := 'Weekend';
  end;
end;

begin
  work := [dMon..dFri];
  all := work + Weekend;
  some := [dMon, dWed, dSun];
  n := 0;
  for d := Low(TDay) to High(TDay) do
    if d in all then
      Inc(n);
  WriteLn('all ', n);
  WriteLn(dSat in work, ' ', dSat in all, ' ', dWed in some * work, ' ', dSun in some - Weekend);
  WriteLn(work <= all, ' ', all <= work, ' ', all >= Weekend, ' ', work = all - Weekend, ' ', work <> all);
  Include(work, dSat);
  Exclude(work, dMon);
  for d := dMon to dSun do
    if d in work then
      Write(DayName(d), ' ');
  WriteLn;
  lv := lvMid;
  WriteLn(Ord(lv), ' ', Ord(High(TLevel)), ' ', Ord(Succ(lv)), ' ', Ord(Pred(lv)), ' ', lv > lvLow);
  case lv of
    lvLow: WriteLn('low');
    lvMid, lvHigh: WriteLn('not low');
  end;
  vowels := ['a', 'e', 'i', 'o', 'u'];
  n := 0;
  for c in 'programming language' do
    if c in vowels then
      Inc(n);
  WriteLn('vowels ', n);
  WriteLn(5 in [1..4, 6..9], ' ', 7 in [1..4, 6..9], ' ', 'x' in ['a'..'z']);
  some := [];
  WriteLn(some = [], ' ', dMon in some);
end.
