// The standard run-time library scripts expect, registered through the host API itself.
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

#include <QRandomGenerator>

#include <cmath>

namespace pascal {

// Declared here so that installRuntime can register the string-list routines as its last step,
// after every routine set in this file.
void installStringList(Registry& reg);

namespace {

// Converts argument k, an `array of const`, into a QVariantList for rtl::Format. If the converted
// value is not a list, QVariant::toList gives an empty list, so Format sees no arguments.
QVariantList constArgs(HostCall& hc, int k)
{
    return ToVariant(hc.Arg(k)).toList();
}

// Implements Pascal's 1-based Delete. An Index outside 1..Length(S), or a Count of zero or less,
// returns S unchanged, so Delete(S, 0, 2) and Delete(S, 99, 2) do nothing.
QString deleteStr(const QString& s, qint64 index, qint64 count)
{
    if (index < 1 || index > s.size() || count <= 0)
        return s;
    QString r = s;
    // Count is capped at the string length, and QString::remove stops at the end of the string.
    // For example, "abcdef" with Index 3 and Count 10 becomes remove(2, 6), which gives "ab".
    r.remove(qsizetype(index - 1), qsizetype(std::min<qint64>(count, s.size())));
    return r;
}

// Negative input raises EInvalidOp instead of returning NaN. A NaN input passes the x < 0 test and
// comes back as NaN from std::sqrt.
double checkedSqrt(double x)
{
    if (x < 0)
        throw rtl::EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return std::sqrt(x);
}

// Each AddRoutine call pairs a Pascal declaration string with a bound lambda. Lambdas with typed
// parameters take their arguments already converted. Lambdas that take HostCall& read the
// arguments themselves and can write back to out/var parameters.
void installConversions(Registry& reg)
{
    reg.AddRoutine("function IntToStr(Value: Int64): string;",
                   BindFunction([](qint64 v) { return rtl::IntToStr(v); }));
    reg.AddRoutine("function IntToHex(Value: Int64; Digits: Integer): string;",
                   BindFunction([](qint64 v, int d) { return rtl::IntToHex(v, d); }));
    reg.AddRoutine("function StrToInt(const S: string): Integer;",
                   BindFunction([](QString s) { return rtl::StrToInt(s); }));
    reg.AddRoutine("function StrToInt64(const S: string): Int64;",
                   BindFunction([](QString s) { return rtl::StrToInt64(s); }));
    reg.AddRoutine("function StrToIntDef(const S: string; Default: Integer): Integer;",
                   BindFunction([](QString s, int d) { return rtl::StrToIntDef(s, d); }));
    reg.AddRoutine("function StrToInt64Def(const S: string; Default: Int64): Int64;",
                   BindFunction([](QString s, qint64 d) { return rtl::StrToInt64Def(s, d); }));
    reg.AddRoutine("function TryStrToInt(const S: string; out Value: Integer): Boolean;",
                   BindFunction([](HostCall& hc) {
                       // v starts at 0, and whatever value it holds after the parse attempt is
                       // written to the out parameter, whether the parse succeeded or failed.
                       int v = 0;
                       bool ok = rtl::TryStrToInt(hc.StringArg(0), v);
                       // Argument index 1 is the `out Value` parameter. SetArg is how the result
                       // reaches the script variable, while the Boolean return reports success.
                       hc.SetArg(1, Value::Integer(v));
                       return Value::Boolean(ok);
                   }));
    reg.AddRoutine("function StrToFloat(const S: string): Double;",
                   BindFunction([](QString s) { return rtl::StrToFloat(s); }));
    reg.AddRoutine("function StrToFloatDef(const S: string; const Default: Double): Double;",
                   BindFunction([](QString s, double d) { return rtl::StrToFloatDef(s, d); }));
    reg.AddRoutine("function FloatToStr(Value: Double): string;",
                   BindFunction([](double v) { return rtl::FloatToStr(v); }));
    reg.AddRoutine("function FormatFloat(const Format: string; Value: Double): string;",
                   BindFunction([](QString f, double v) { return rtl::FormatFloat(f, v); }));
    reg.AddRoutine("function FormatCurr(const Format: string; Value: Currency): string;",
                   BindFunction([](QString f, rtl::Currency v) { return rtl::FormatCurr(f, v); }));
    reg.AddRoutine("function CurrToStr(Value: Currency): string;",
                   BindFunction([](rtl::Currency v) { return rtl::CurrToStr(v); }));
    reg.AddRoutine("function StrToCurr(const S: string): Currency;",
                   BindFunction([](QString s) { return rtl::StrToCurr(s); }));
    reg.AddRoutine("function StrToCurrDef(const S: string; const Default: Currency): Currency;",
                   BindFunction([](QString s, rtl::Currency d) { return rtl::StrToCurrDef(s, d); }));
    // The conversion goes straight through Currency::FromDouble, so any rounding to the currency
    // scale is whatever FromDouble does.
    reg.AddRoutine("function FloatToCurr(const Value: Double): Currency;",
                   BindFunction([](double v) { return rtl::Currency::FromDouble(v); }));
    // UseBoolStrs has a Pascal default of False, so the lambda still gets two arguments when a
    // script passes only one.
    reg.AddRoutine("function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): string;",
                   BindFunction([](bool b, bool u) { return rtl::BoolToStr(b, u); }));
    reg.AddRoutine("function StrToBool(const S: string): Boolean;",
                   BindFunction([](QString s) { return rtl::StrToBool(s); }));
    reg.AddRoutine("function StrToBoolDef(const S: string; const Default: Boolean): Boolean;",
                   BindFunction([](QString s, bool d) { return rtl::StrToBoolDef(s, d); }));
    reg.AddRoutine("function Format(const Format: string; const Args: array of const): string;",
                   BindFunction([](HostCall& hc) {
                       // Argument 0 is the format string and argument 1 is the open array, which
                       // is flattened through constArgs.
                       return Value::String(rtl::Format(hc.StringArg(0), constArgs(hc, 1)));
                   }));
}

void installStrings(Registry& reg)
{
    reg.AddRoutine("function Trim(const S: string): string;",
                   BindFunction([](QString s) { return rtl::Trim(s); }));
    reg.AddRoutine("function TrimLeft(const S: string): string;",
                   BindFunction([](QString s) { return rtl::TrimLeft(s); }));
    reg.AddRoutine("function TrimRight(const S: string): string;",
                   BindFunction([](QString s) { return rtl::TrimRight(s); }));
    // Only ASCII 'a'..'z' is shifted, by 32 code points. Other letters such as 'é' stay as they
    // are, unlike AnsiUpperCase, which uses QString::toUpper.
    reg.AddRoutine("function UpperCase(const S: string): string;", BindFunction([](QString s) {
                       // s is a by-value copy, so editing its characters in place does not touch
                       // the caller's string.
                       for (auto& c : s)
                           if (c >= u'a' && c <= u'z')
                               c = QChar(c.unicode() - 32);
                       return s;
                   }));
    // This mirrors UpperCase. Only ASCII 'A'..'Z' is lowered, and every other character passes
    // through unchanged.
    reg.AddRoutine("function LowerCase(const S: string): string;", BindFunction([](QString s) {
                       for (auto& c : s)
                           if (c >= u'A' && c <= u'Z')
                               c = QChar(c.unicode() + 32);
                       return s;
                   }));
    reg.AddRoutine("function AnsiUpperCase(const S: string): string;",
                   BindFunction([](QString s) { return s.toUpper(); }));
    reg.AddRoutine("function AnsiLowerCase(const S: string): string;",
                   BindFunction([](QString s) { return s.toLower(); }));
    // The result is 1-based, and not found maps to 0 because indexOf returns -1. For example,
    // Pos('c', 'abc') has indexOf 2 and returns 3. An empty SubStr returns 0 and is not matched at
    // position 1.
    reg.AddRoutine(
        "function Pos(const SubStr, S: string): Integer;",
        BindFunction([](QString sub, QString s) { return sub.isEmpty() ? 0 : int(s.indexOf(sub)) + 1; }));
    reg.AddRoutine("function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer;",
                   BindFunction([](QString sub, QString s, int off) {
                       // Offset is 1-based and becomes the 0-based start for indexOf. For example,
                       // PosEx('a', 'banana', 3) searches from index 2, finds 3, and returns 4. An
                       // Offset below 1 or an empty SubStr gives 0, and an Offset past the end
                       // gives 0 because nothing is found.
                       return sub.isEmpty() || off < 1 ? 0 : int(s.indexOf(sub, off - 1)) + 1;
                   }));
    reg.AddRoutine("procedure Delete(var S: string; Index, Count: Integer);", BindFunction([](HostCall& hc) {
                       // S is a var parameter, so the edited string is written back into argument
                       // 0 instead of being returned.
                       hc.SetArg(0, Value::String(deleteStr(hc.StringArg(0), hc.IntArg(1), hc.IntArg(2))));
                       return Value();
                   }));
    reg.AddRoutine("procedure Insert(const Source: string; var S: string; Index: Integer);",
                   BindFunction([](HostCall& hc) {
                       QString s = hc.StringArg(1);
                       // Index is clamped to 1..Length(S)+1, so 0 or a negative value inserts at
                       // the front and a large value appends. For example, with S = "abc" and
                       // Index 10, the clamp gives 4 and Source is inserted at offset 3.
                       qint64 i = std::clamp<qint64>(hc.IntArg(2), 1, s.size() + 1);
                       s.insert(qsizetype(i - 1), hc.StringArg(0));
                       // Argument 1 is the var S, and it receives the new string. Source, argument
                       // 0, is only read.
                       hc.SetArg(1, Value::String(s));
                       return Value();
                   }));
    reg.AddRoutine("function StringOfChar(Ch: Char; Count: Integer): string;",
                   BindFunction([](QChar c, int n) { return QString(std::max(n, 0), c); }));
    reg.AddRoutine("function DupeString(const AText: string; ACount: Integer): string;",
                   BindFunction([](QString s, int n) { return s.repeated(std::max(n, 0)); }));
    // Negative counts become 0 and give an empty string. QString::left and QString::right return
    // the whole string when the count exceeds its length.
    reg.AddRoutine("function LeftStr(const AText: string; ACount: Integer): string;",
                   BindFunction([](QString s, int n) { return s.left(std::max(n, 0)); }));
    reg.AddRoutine("function RightStr(const AText: string; ACount: Integer): string;",
                   BindFunction([](QString s, int n) { return s.right(std::max(n, 0)); }));
    reg.AddRoutine("function ReverseString(const AText: string): string;", BindFunction([](QString s) {
                       // Reverses the UTF-16 code units of the by-value copy in place.
                       std::reverse(s.begin(), s.end());
                       return s;
                   }));
    reg.AddRoutine("function QuotedStr(const S: string): string;",
                   BindFunction([](QString s) { return rtl::QuotedStr(s); }));
    reg.AddRoutine("function SameText(const S1, S2: string): Boolean;",
                   BindFunction([](QString a, QString b) { return rtl::SameText(a, b); }));
    reg.AddRoutine("function CompareText(const S1, S2: string): Integer;",
                   BindFunction([](QString a, QString b) { return rtl::CompareText(a, b); }));
    // Case-sensitive QString::compare. It returns a negative, zero or positive number, not
    // necessarily -1 or 1.
    reg.AddRoutine("function CompareStr(const S1, S2: string): Integer;",
                   BindFunction([](QString a, QString b) { return a.compare(b); }));
    // Uses Qt's case-insensitive comparison and not rtl::CompareText, so it can rank non-ASCII
    // text differently from CompareText.
    reg.AddRoutine("function AnsiCompareText(const S1, S2: string): Integer;",
                   BindFunction([](QString a, QString b) { return a.compare(b, Qt::CaseInsensitive); }));
    reg.AddRoutine("function AnsiSameText(const S1, S2: string): Boolean;",
                   BindFunction([](QString a, QString b) { return a.compare(b, Qt::CaseInsensitive) == 0; }));
    // The declaration order fixes the ordinals: rfReplaceAll is 0 and rfIgnoreCase is 1. The set
    // bits tested in StringReplace rely on exactly this order.
    reg.AddEnumeration(QStringLiteral("TReplaceFlag"),
                       {QStringLiteral("rfReplaceAll"), QStringLiteral("rfIgnoreCase")});
    reg.AddTypeAlias(QStringLiteral("TReplaceFlags"), QStringLiteral("set of TReplaceFlag"));
    reg.AddRoutine(
        "function StringReplace(const S, OldPattern, NewPattern: string; Flags: TReplaceFlags): string;",
        BindFunction([](HostCall& hc) {
            const Value& f = hc.Arg(3);
            int flags = 0;
            // A Flags argument that is not a set, or has no box, leaves flags at 0, so
            // StringReplace is called with no flags. For example, [rfReplaceAll, rfIgnoreCase]
            // sets bits 0 and 1 and gives rfReplaceAll | rfIgnoreCase.
            if (f.kind == ValueKind::Set && f.box) {
                if (f.Set()->bits.test(0))
                    flags |= rtl::rfReplaceAll;
                if (f.Set()->bits.test(1))
                    flags |= rtl::rfIgnoreCase;
            }
            return Value::String(
                rtl::StringReplace(hc.StringArg(0), hc.StringArg(1), hc.StringArg(2), flags));
        }));
    reg.AddRoutine("function ExtractFilePath(const FileName: string): string;",
                   BindFunction([](QString s) { return rtl::ExtractFilePath(s); }));
    reg.AddRoutine("function ExtractFileName(const FileName: string): string;",
                   BindFunction([](QString s) { return rtl::ExtractFileName(s); }));
    reg.AddRoutine("function ExtractFileExt(const FileName: string): string;",
                   BindFunction([](QString s) { return rtl::ExtractFileExt(s); }));
    reg.AddRoutine("function ChangeFileExt(const FileName, Extension: string): string;",
                   BindFunction([](QString s, QString e) { return rtl::ChangeFileExt(s, e); }));
    reg.AddRoutine("function IncludeTrailingPathDelimiter(const S: string): string;",
                   BindFunction([](QString s) { return rtl::IncludeTrailingPathDelimiter(s); }));
}

// TDateTime arguments are bound either as QDateTime or as a raw double serial, depending on which
// form each routine needs.
void installDates(Registry& reg)
{
    reg.AddRoutine("function Now: TDateTime;", BindFunction([]() { return rtl::Now(); }));
    reg.AddRoutine("function Date: TDateTime;", BindFunction([]() { return rtl::Date(); }));
    // Time returns only the serial of the current clock time through TimeToSerial, so the value
    // has no date part.
    reg.AddRoutine("function Time: TDateTime;",
                   BindFunction([]() { return rtl::TimeToSerial(rtl::Time()); }));
    reg.AddRoutine("function FormatDateTime(const Format: string; DateTime: TDateTime): string;",
                   BindFunction([](QString f, QDateTime d) { return rtl::FormatDateTime(f, d); }));
    reg.AddRoutine("function DateToStr(const DateTime: TDateTime): string;",
                   BindFunction([](QDateTime d) { return rtl::DateToStr(d.date()); }));
    reg.AddRoutine("function TimeToStr(const DateTime: TDateTime): string;",
                   BindFunction([](QDateTime d) { return rtl::TimeToStr(d.time()); }));
    reg.AddRoutine("function DateTimeToStr(const DateTime: TDateTime): string;",
                   BindFunction([](QDateTime d) { return rtl::DateTimeToStr(d); }));
    reg.AddRoutine("function StrToDate(const S: string): TDateTime;", BindFunction([](QString s) {
                       // The parsed date is paired with midnight, so the resulting TDateTime has
                       // no time-of-day part.
                       return rtl::WallClockDateTime(rtl::StrToDate(s), QTime(0, 0));
                   }));
    reg.AddRoutine("function StrToDateTime(const S: string): TDateTime;",
                   BindFunction([](QString s) { return rtl::StrToDateTime(s); }));
    reg.AddRoutine("function StrToTime(const S: string): TDateTime;", BindFunction([](QString s) {
                       // The time text is prefixed with a fixed date and parsed as a full
                       // date-time, so the result's date part is always that day. trimmed() strips
                       // surrounding whitespace so that only the single separating space sits
                       // between the date and the time.
                       QDateTime dt = rtl::StrToDateTime(QStringLiteral("1899-12-30 ") + s.trimmed());
                       return dt;
                   }));
    reg.AddRoutine("function IncDay(const AValue: TDateTime; ANumberOfDays: Integer = 1): TDateTime;",
                   BindFunction([](QDateTime d, int n) { return rtl::IncDay(d, n); }));
    reg.AddRoutine("function IncMonth(const AValue: TDateTime; NumberOfMonths: Integer = 1): TDateTime;",
                   BindFunction([](QDateTime d, int n) { return rtl::IncMonth(d, n); }));
    reg.AddRoutine("function EncodeDate(Year, Month, Day: Word): TDateTime;",
                   BindFunction([](int y, int m, int d) {
                       QDate date(y, m, d);
                       // QDate is invalid for impossible combinations such as month 13, or day 31
                       // in a 30-day month, and those raise EConvertError instead of producing a
                       // value.
                       if (!date.isValid())
                           throw rtl::EConvertError(QStringLiteral("Invalid argument to date encode"));
                       return rtl::WallClockDateTime(date, QTime(0, 0));
                   }));
    reg.AddRoutine("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;",
                   BindFunction([](int h, int m, int s, int ms) {
                       QTime t(h, m, s, ms);
                       // QTime rejects an hour above 23, minutes or seconds above 59, and
                       // milliseconds above 999. The valid result is converted to a serial with no
                       // date part.
                       if (!t.isValid())
                           throw rtl::EConvertError(QStringLiteral("Invalid argument to time encode"));
                       return rtl::TimeToSerial(t);
                   }));
    reg.AddRoutine("procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);",
                   BindFunction([](HostCall& hc) {
                       // The argument is read as a float serial and turned back into a date.
                       // Arguments 1 to 3 are the var Year, Month and Day, and they receive its
                       // parts.
                       QDate d = rtl::SerialToDateTime(hc.FloatArg(0)).date();
                       hc.SetArg(1, Value::Integer(d.year()));
                       hc.SetArg(2, Value::Integer(d.month()));
                       hc.SetArg(3, Value::Integer(d.day()));
                       return Value();
                   }));
    reg.AddRoutine("function YearOf(const AValue: TDateTime): Word;",
                   BindFunction([](QDateTime d) { return d.date().year(); }));
    reg.AddRoutine("function MonthOf(const AValue: TDateTime): Word;",
                   BindFunction([](QDateTime d) { return d.date().month(); }));
    reg.AddRoutine("function DayOf(const AValue: TDateTime): Word;",
                   BindFunction([](QDateTime d) { return d.date().day(); }));
    reg.AddRoutine("function DaysBetween(const ANow, AThen: TDateTime): Integer;",
                   BindFunction([](double a, double b) { return int(std::floor(std::fabs(a - b) + 1e-9)); }));
    reg.AddRoutine("function DayOfWeek(const DateTime: TDateTime): Word;",
                   BindFunction([](QDateTime d) { return d.date().dayOfWeek() % 7 + 1; }));
}

void installNumbers(Registry& reg)
{
    reg.AddRoutine("function Round(X: Double): Int64;", BindFunction([](double x) { return rtl::Round(x); }));
    reg.AddRoutine("function Trunc(X: Double): Int64;", BindFunction([](double x) { return rtl::Trunc(x); }));
    reg.AddRoutine("function Abs(X: Int64): Int64; overload;",
                   BindFunction([](qint64 x) { return x < 0 ? -x : x; }));
    reg.AddRoutine("function Abs(X: Double): Double; overload;",
                   BindFunction([](double x) { return std::fabs(x); }));
    // The sign is decided on the raw scaled value, and unary minus is applied to the Currency
    // itself.
    reg.AddRoutine("function Abs(X: Currency): Currency; overload;",
                   BindFunction([](rtl::Currency x) { return x.Raw() < 0 ? -x : x; }));
    reg.AddRoutine("function Sqr(X: Int64): Int64; overload;", BindFunction([](qint64 x) { return x * x; }));
    reg.AddRoutine("function Sqr(X: Double): Double; overload;",
                   BindFunction([](double x) { return x * x; }));
    reg.AddRoutine("function Sqrt(X: Double): Double;",
                   BindFunction([](double x) { return checkedSqrt(x); }));
    // The fractional part keeps the sign of X, so Frac(-2.75) is -0.75.
    reg.AddRoutine("function Frac(X: Double): Double;",
                   BindFunction([](double x) { return x - std::trunc(x); }));
    // Truncates toward zero, so Int(-2.5) is -2.
    reg.AddRoutine("function Int(X: Double): Double;", BindFunction([](double x) { return std::trunc(x); }));
    // Testing the low bit also works for negatives in two's complement, for example -3 & 1 == 1.
    reg.AddRoutine("function Odd(X: Int64): Boolean;", BindFunction([](qint64 x) { return (x & 1) != 0; }));
    reg.AddRoutine("function Power(const Base, Exponent: Double): Double;",
                   BindFunction([](double b, double e) { return std::pow(b, e); }));
    reg.AddRoutine("function Max(A, B: Int64): Int64; overload;",
                   BindFunction([](qint64 a, qint64 b) { return std::max(a, b); }));
    reg.AddRoutine("function Max(A, B: Double): Double; overload;",
                   BindFunction([](double a, double b) { return std::max(a, b); }));
    reg.AddRoutine("function Min(A, B: Int64): Int64; overload;",
                   BindFunction([](qint64 a, qint64 b) { return std::min(a, b); }));
    reg.AddRoutine("function Min(A, B: Double): Double; overload;",
                   BindFunction([](double a, double b) { return std::min(a, b); }));
    reg.AddRoutine("function SimpleRoundTo(const AValue: Double; const ADigit: Integer = -2): Double;",
                   BindFunction([](double v, int d) { return rtl::SimpleRoundTo(v, d); }));
    reg.AddRoutine("function Random(const ARange: Integer): Integer; overload;", BindFunction([](int n) {
                       // A range of zero or less returns 0. Otherwise bounded(n) yields a value in
                       // 0..n-1.
                       return n <= 0 ? 0 : int(QRandomGenerator::global()->bounded(n));
                   }));
    // generateDouble returns a value in [0, 1).
    reg.AddRoutine("function Random: Double; overload;",
                   BindFunction([]() { return QRandomGenerator::global()->generateDouble(); }));
    // Registered with an empty body so that scripts calling Randomize still run. The Qt global
    // generator is seeded by Qt itself.
    reg.AddRoutine("procedure Randomize;", BindFunction([]() {}));
    reg.AddRoutine("function Pi: Double;", BindFunction([]() { return M_PI; }));
}

void installVariantsAndControl(Registry& reg)
{
    reg.AddRoutine("function Null: Variant;", BindFunction([](HostCall&) { return Value::Null(); }));
    // Returns a default-constructed Value to stand for an unassigned variant.
    reg.AddRoutine("function Unassigned: Variant;", BindFunction([](HostCall&) { return Value(); }));
    reg.AddRoutine("function VarIsNull(const V: Variant): Boolean;", BindFunction([](HostCall& hc) {
                       return Value::Boolean(hc.Arg(0).kind == ValueKind::Null);
                   }));
    reg.AddRoutine("function VarIsEmpty(const V: Variant): Boolean;", BindFunction([](HostCall& hc) {
                       return Value::Boolean(hc.Arg(0).kind == ValueKind::Empty);
                   }));
    reg.AddRoutine("function VarIsClear(const V: Variant): Boolean;", BindFunction([](HostCall& hc) {
                       // Runs the same Empty-kind test as VarIsEmpty, so the two always agree.
                       return Value::Boolean(hc.Arg(0).kind == ValueKind::Empty);
                   }));
    reg.AddRoutine("function VarToStr(const V: Variant): string;",
                   BindFunction([](QVariant v) { return rtl::VarToStr(v); }));
    reg.AddRoutine("function VarToStrDef(const V: Variant; const ADefault: string): string;",
                   BindFunction([](QVariant v, QString d) { return rtl::VarToStrDef(v, d); }));
    reg.AddRoutine("function VarType(const V: Variant): Integer;",
                   BindFunction([](QVariant v) { return int(rtl::VarType(v)); }));
    reg.AddRoutine("function VarIsArray(const V: Variant): Boolean;", BindFunction([](HostCall& hc) {
                       // Only List-kind values count as arrays.
                       return Value::Boolean(hc.Arg(0).kind == ValueKind::List);
                   }));
    reg.AddRoutine("function VarArrayOf(const Values: array of Variant): Variant;",
                   BindFunction([](HostCall& hc) { return hc.Arg(0); }));
    reg.AddRoutine("function VarArrayHighBound(const A: Variant; Dim: Integer): Integer;",
                   BindFunction([](HostCall& hc) {
                       const Value& v = hc.Arg(0);
                       // Dim is ignored, and the high bound is the item count minus one, so 3
                       // items give 2. A non-list or unboxed value gives -1, and so does an empty
                       // list.
                       return Value::Integer(v.kind == ValueKind::List && v.box
                                                 ? std::int64_t(v.List()->items.size()) - 1
                                                 : -1);
                   }));
    // control flow
    reg.AddRoutine("procedure Abort;", BindFunction([]() { rtl::Abort(); }));
    reg.AddRoutine("procedure Assert(Condition: Boolean; const Msg: string = '');",
                   BindFunction([](bool c, QString m) {
                       // An empty Msg is replaced by the default text before EAssertionFailed is
                       // raised, so the exception message is never blank.
                       if (!c)
                           throw rtl::EAssertionFailed(m.isEmpty() ? QStringLiteral("Assertion failed") : m);
                   }));
}

} // namespace

void installRuntime(Registry& reg)
{
    // Every registration that follows, including the string-list routines, is made after the
    // SysUtils namespace is opened.
    reg.BeginNamespace(QStringLiteral("SysUtils"));
    installConversions(reg);
    installStrings(reg);
    installDates(reg);
    installNumbers(reg);
    installVariantsAndControl(reg);
    installStringList(reg);
}

} // namespace pascal
