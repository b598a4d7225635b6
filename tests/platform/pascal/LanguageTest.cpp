// Language semantics: each case is a program and the exact text it writes.
#include "tests/platform/pascal/ScriptRunner.h"

#include <gtest/gtest.h>

namespace {

// One scripted check: the Pascal program handed to ScriptHost::run and the exact text it must
// write. It is also the value gtest passes to each instantiation as its parameter.
struct Case
{
    // Readable label that the name generator below turns into the test name by replacing each
    // character that is not a letter or digit with an underscore. Two labels that differ only in
    // punctuation or spaces would therefore give the same name, which gtest rejects.
    const char* name;
    // Program text as UTF-8. It is decoded with QString::fromUtf8 before compiling, so non-ASCII
    // literals such as the Chinese characters in the strings case reach the compiler as
    // characters, not as bytes.
    const char* source;
    // Everything the program writes, compared whole against the captured console text. Each
    // expected WriteLn line ends in a single '\n', so a missing or extra line fails the case.
    const char* output;
};

// Expected texts are traced by hand. -7 div 2 truncates to -3; 6 and 3 = 2, 6 or 3 = 7, 6 xor 3 =
// 5. Integer 2147483647 + 1 wraps to -2147483648 while Int64 gives 2147483648. Boom never runs, so
// 'evaluated' must not appear. P(x, s) adds the default 5 to 1, and P(x, s, 10) adds 10, giving
// 16. The downto loop sums 10+8+6+4 = 28 before Break at 3. Length('病人' + #65 + 'bc') is 5
// characters. Ten additions of 0.1 to a Currency give exactly 1, and 1 * 3 / 7 prints as 0.4286.
const Case kCases[] = {
    {"case-insensitive names and consts",
     "const Base = 10; Twice = Base * 2; Msg = 'n=';\n"
     "var i: INTEGER;\nBEGIN i := twice + BASE; writeln(msg, I); end.",
     "n=30\n"},
    {"integer operators and precedence",
     "begin WriteLn(7 div 2, ' ', 7 mod 3, ' ', -7 div 2, ' ', 1 shl 4, ' ', 255 shr 4, ' ', 2 + 3 * 4, ' ', "
     "(2 + 3) * 4, ' ', 6 and 3, ' ', 6 or 3, ' ', 6 xor 3); end.",
     "3 1 -3 16 15 14 20 2 7 5\n"},
    {"short-circuit evaluation",
     "function Boom: Boolean; begin WriteLn('evaluated'); Result := True; end;\n"
     "begin if False and Boom then WriteLn('x'); if True or Boom then WriteLn('y'); end.",
     "y\n"},
    {"integer wraps at 32 bits",
     "var i: Integer; j: Int64; begin i := 2147483647; i := i + 1; j := 2147483647; j := j + 1; WriteLn(i, ' "
     "', j); end.",
     "-2147483648 2147483648\n"},
    {"strings: length counts characters, indexing, Copy, Pos, char literals",
     "var s: string; begin s := '病人' + #65 + 'bc'; WriteLn(Length(s), ' ', s[1], s[3], ' ', Copy(s, 3, 2), "
     "' ', Pos('bc', s));\n"
     "s[2] := 'X'; WriteLn(s); WriteLn(Ord(#13), ' ', 'it''s'); end.",
     "5 病A Ab 4\n病XAbc\n13 it's\n"},
    {"var, out, const and default parameters",
     "procedure P(var A: Integer; out B: string; const C: Integer = 5); begin A := A + C; B := 'set'; end;\n"
     "var x: Integer; s: string; begin x := 1; P(x, s); P(x, s, 10); WriteLn(x, s); end.",
     "16set\n"},
    {"overloads pick the closest match",
     "function F(A: Integer): string; overload; begin Result := 'int'; end;\n"
     "function F(A: Double): string; overload; begin Result := 'double'; end;\n"
     "function F(const A: string): string; overload; begin Result := 'string'; end;\n"
     "begin WriteLn(F(1), ' ', F(1.5), ' ', F('a'), ' ', F('ab')); end.",
     "int double string string\n"},
    {"nested routines see the enclosing locals, recursion, forward",
     "function Odd2(N: Integer): Boolean; forward;\n"
     "function Even2(N: Integer): Boolean; begin if N = 0 then Result := True else Result := Odd2(N - 1); "
     "end;\n"
     "function Odd2(N: Integer): Boolean; begin if N = 0 then Result := False else Result := Even2(N - 1); "
     "end;\n"
     "function Outer(N: Integer): Integer;\n  var Acc: Integer;\n  procedure Add(K: Integer); begin Acc := "
     "Acc + K * N; end;\n"
     "begin Acc := 0; Add(1); Add(2); Result := Acc; end;\n"
     "begin WriteLn(Outer(10), ' ', Even2(10), ' ', Odd2(7)); end.",
     "30 TRUE TRUE\n"},
    {"Exit with and without a value",
     "function F(N: Integer): Integer; begin Result := 1; if N > 0 then Exit(N * 2); Exit; Result := 99; "
     "end;\n"
     "begin WriteLn(F(4), ' ', F(0)); end.",
     "8 1\n"},
    {"loops: for downto, while, repeat, break, continue, for-in over arrays and strings",
     "var i, s: Integer; a: array of Integer; c: Char; t: string;\n"
     "begin s := 0; for i := 10 downto 1 do begin if i = 3 then Break; if Odd(i) then Continue; s := s + i; "
     "end; WriteLn(s);\n"
     "SetLength(a, 3); a[0] := 4; a[1] := 5; a[2] := 6; s := 0; for i in a do s := s + i; WriteLn(s);\n"
     "t := ''; for c in 'abc' do t := c + t; WriteLn(t); i := 0; repeat i := i + 3 until i > 10; "
     "WriteLn(i);\n"
     "for i := 5 to 1 do WriteLn('never'); end.",
     "28\n15\ncba\n12\n"},
    {"case over ordinals, ranges and strings",
     "function K(N: Integer): string; begin case N of 0: Result := 'zero'; 1, 2: Result := 'few'; 3..9: "
     "Result := 'some' else Result := 'many' end; end;\n"
     "function S(const A: string): Integer; begin case A of 'a': Result := 1; 'b', 'c': Result := 2; else "
     "Result := 0; end; end;\n"
     "begin WriteLn(K(0), K(2), K(5), K(50), ' ', S('a'), S('c'), S('z')); end.",
     "zerofewsomemany 120\n"},
    {"enumerations and sets",
     "type TDay = (Mon, Tue, Wed, Thu); TDays = set of TDay;\n"
     "var d: TDays; x: TDay; n: Integer;\n"
     "begin d := [Mon, Wed..Thu]; Exclude(d, Thu); Include(d, Tue); n := 0; for x := Low(TDay) to High(TDay) "
     "do if x in d then n := n + 1;\n"
     "WriteLn(n, ' ', Ord(Wed), ' ', Tue in d, ' ', [Mon] <= d, ' ', d = [Mon, Tue, Wed], ' ', 5 in [1..4, "
     "6]); x := Succ(Mon); WriteLn(Ord(x)); end.",
     "3 2 TRUE TRUE TRUE FALSE\n1\n"},
    {"records copy by value, static and dynamic arrays",
     "type TP = record X, Y: Integer; Name: string; end;\n"
     "var a, b: TP; m: array[1..2, 0..1] of Integer; d, e: array of string; r: array[0..1] of TP;\n"
     "begin a.X := 1; a.Name := 'a'; b := a; b.X := 2; b.Name := 'b'; WriteLn(a.X, a.Name, b.X, b.Name);\n"
     "m[2, 1] := 7; WriteLn(m[2][1] + m[1, 0], ' ', Length(m), ' ', High(m));\n"
     "SetLength(d, 2); d[1] := 'x'; e := d; e[1] := 'y'; WriteLn(d[1], Length(e), High(e));\n"
     "r[1].X := 5; a := r[1]; a.X := 6; WriteLn(r[1].X); with a do begin X := 9; Name := 'w'; end; "
     "WriteLn(a.X, a.Name); end.",
     "1a2b\n7 2 2\ny21\n5\n9w\n"},
    {"classes: fields, virtual methods, inherited, properties, class references, is/as",
     "type TAnimal = class FName: string; constructor Create(const N: string); virtual; function Speak: "
     "string; virtual; property Name: string read FName; end;\n"
     "TDog = class(TAnimal) constructor Create(const N: string); override; function Speak: string; override; "
     "end;\n"
     "TAnimalClass = class of TAnimal;\n"
     "constructor TAnimal.Create(const N: string); begin FName := N; end;\n"
     "function TAnimal.Speak: string; begin Result := '...'; end;\n"
     "constructor TDog.Create(const N: string); begin inherited Create(N + '!'); end;\n"
     "function TDog.Speak: string; begin Result := inherited Speak + 'woof'; end;\n"
     "var a: TAnimal; c: TAnimalClass;\n"
     "begin c := TDog; a := c.Create('rex'); WriteLn(a.Name, ' ', a.Speak, ' ', a is TDog, ' ', a.ClassName, "
     "' ', (a as TDog).Speak); a.Free; end.",
     "rex! ...woof TRUE TDog ...woof\n"},
    {"method pointers and procedural values",
     "type TNotify = procedure(Sender: TObject) of object; TFn = function(X: Integer): Integer;\n"
     "TBtn = class FOnClick: TNotify; procedure Click; property OnClick: TNotify read FOnClick write "
     "FOnClick; end;\n"
     "TForm = class Count: Integer; procedure Clicked(Sender: TObject); end;\n"
     "procedure TBtn.Click; begin if Assigned(FOnClick) then FOnClick(Self); end;\n"
     "procedure TForm.Clicked(Sender: TObject); begin Count := Count + 1; end;\n"
     "function Sq(X: Integer): Integer; begin Result := X * X; end;\n"
     "var b: TBtn; f: TForm; g: TFn;\n"
     "begin b := TBtn.Create; f := TForm.Create; b.Click; b.OnClick := f.Clicked; b.Click; b.Click; g := Sq; "
     "WriteLn(f.Count, ' ', g(7), ' ', Assigned(b.OnClick)); end.",
     "2 49 TRUE\n"},
    {"exceptions: try/except/finally, on E do, re-raise, custom classes",
     "type EMine = class(Exception) Code: Integer; end;\n"
     "procedure Fail; var e: EMine; begin e := EMine.Create('mine'); e.Code := 7; raise e; end;\n"
     "begin\n"
     " try try Fail; finally WriteLn('finally'); end; except on E: EMine do WriteLn(E.Message, E.Code); "
     "end;\n"
     " try try StrToInt('x'); except on E: EConvertError do begin WriteLn('inner'); raise; end; end; except "
     "on E: Exception do WriteLn(E.ClassName); end;\n"
     " try raise Exception.CreateFmt('%d-%s', [5, 'z']); except WriteLn('bare'); end;\n"
     " try raise EMine.Create('x'); except on E: EConvertError do WriteLn('no'); on E: Exception do "
     "WriteLn('base ', E.ClassName); end;\n"
     "end.",
     "finally\nmine7\ninner\nEConvertError\nbare\nbase EMine\n"},
    {"variants: Null, Unassigned, arithmetic, conversion",
     "var v, w: Variant; i: Integer; s: string;\n"
     "begin WriteLn(VarIsEmpty(v)); v := Null; WriteLn(VarIsNull(v), ' [', VarToStr(v), ']'); v := 3; w := "
     "'4'; i := v + w; WriteLn(i);\n"
     "v := 'abc'; s := v; WriteLn(s, ' ', v = 'abc'); v := 2.5; WriteLn(VarToStr(v * 2)); end.",
     "TRUE\nTRUE []\n7\nabc TRUE\n5\n"},
    {"currency stays exact",
     "var c: Currency; i: Integer; begin c := 0; for i := 1 to 10 do c := c + 0.1; WriteLn(CurrToStr(c), ' "
     "', c = 1, ' ', CurrToStr(c * 3 / 7)); end.",
     "1 TRUE 0.4286\n"},
    {"open arrays and array of const",
     "function Sum(const A: array of Integer): Integer; var i: Integer; begin Result := 0; for i := Low(A) "
     "to High(A) do Result := Result + A[i]; end;\n"
     "function Count(const A: array of const): Integer; begin Result := Length(A); end;\n"
     "var d: array of Integer; begin SetLength(d, 2); d[0] := 5; d[1] := 6; WriteLn(Sum([1, 2, 3]), ' ', "
     "Sum(d), ' ', Count([1, 'a', 2.5, True, nil]), ' ', Format('%s=%d', ['k', 3])); end.",
     "6 11 5 k=3\n"},
    {"string list",
     "var L: TStringList; begin L := TStringList.Create; try L.Add('b=2'); L.Add('a=1'); L.Sorted := True; "
     "WriteLn(L.Count, L[0], ' ', L.Values['b'], ' ', L.IndexOf('B=2'), ' ', L.CommaText); finally L.Free; "
     "end; end.",
     "2a=1 2 1 a=1,b=2\n"},
    {"date routines",
     "var d: TDateTime; begin d := EncodeDate(2024, 1, 31); d := IncMonth(d, 1); "
     "WriteLn(FormatDateTime('yyyy-mm-dd', d), ' ', FormatDateTime('yyyy-mm-dd', IncDay(d, 1))); end.",
     "2024-02-29 2024-03-01\n"},
};

// Value-parameterized fixture with no state of its own; each entry of kCases becomes one named
// test.
class Language : public ::testing::TestWithParam<Case>
{
};

// Every program must compile, finish without an uncaught rtl exception, and write exactly the
// expected text.
TEST_P(Language, WritesExpectedOutput)
{
    // A fresh host per case, so no captured output or compiled program carries over from one case
    // to the next.
    ScriptHost host;
    ScriptRun r = host.run(QString::fromUtf8(GetParam().source));
    // ASSERT ends this case on a compile failure, since running and comparing output would be
    // meaningless, and prints the compiler's error text.
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    // Class and message are joined into one string and compared with an empty string, so any
    // caught rtl exception shows both its class and its message in the failure output.
    EXPECT_EQ(r.exceptionClass.toStdString() + r.exceptionMessage.toStdString(), "");
    // Compared as std::string, so the UTF-8 bytes of the captured text must match the expected
    // literal exactly, e.g. '病XAbc\n' in the strings case.
    EXPECT_EQ(r.output.toStdString(), GetParam().output);
}

// Test names come from Case::name: 'string list' becomes string_list, and 'var, out, const and
// default parameters' becomes var__out__const_and_default_parameters.
INSTANTIATE_TEST_SUITE_P(Scripts, Language, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    // The cast to unsigned char keeps std::isalnum defined for bytes above 127. Each byte of a
    // multi-byte UTF-8 character is replaced on its own.
    for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

} // namespace
