// The standard run-time library scripts expect, registered through the host API itself.
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

#include <QRandomGenerator>

#include <cmath>

namespace pascal {

void installStringList(Registry& reg);

namespace {

QVariantList constArgs(HostCall& hc, int k)
{
    return toVariant(hc.Arg(k)).toList();
}

QString deleteStr(const QString& s, qint64 index, qint64 count)
{
    if (index < 1 || index > s.size() || count <= 0)
        return s;
    QString r = s;
    r.remove(qsizetype(index - 1), qsizetype(std::min<qint64>(count, s.size())));
    return r;
}

double checkedSqrt(double x)
{
    if (x < 0)
        throw rtl::EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return std::sqrt(x);
}

void installConversions(Registry& reg)
{
    reg.routine("function IntToStr(Value: Int64): string;", fn([](qint64 v) { return rtl::IntToStr(v); }));
    reg.routine("function IntToHex(Value: Int64; Digits: Integer): string;",
                fn([](qint64 v, int d) { return rtl::IntToHex(v, d); }));
    reg.routine("function StrToInt(const S: string): Integer;",
                fn([](QString s) { return rtl::StrToInt(s); }));
    reg.routine("function StrToInt64(const S: string): Int64;",
                fn([](QString s) { return rtl::StrToInt64(s); }));
    reg.routine("function StrToIntDef(const S: string; Default: Integer): Integer;",
                fn([](QString s, int d) { return rtl::StrToIntDef(s, d); }));
    reg.routine("function StrToInt64Def(const S: string; Default: Int64): Int64;",
                fn([](QString s, qint64 d) { return rtl::StrToInt64Def(s, d); }));
    reg.routine("function TryStrToInt(const S: string; out Value: Integer): Boolean;", fn([](HostCall& hc) {
                    int v = 0;
                    bool ok = rtl::TryStrToInt(hc.StringArg(0), v);
                    hc.SetArg(1, Value::integer(v));
                    return Value::boolean(ok);
                }));
    reg.routine("function StrToFloat(const S: string): Double;",
                fn([](QString s) { return rtl::StrToFloat(s); }));
    reg.routine("function StrToFloatDef(const S: string; const Default: Double): Double;",
                fn([](QString s, double d) { return rtl::StrToFloatDef(s, d); }));
    reg.routine("function FloatToStr(Value: Double): string;",
                fn([](double v) { return rtl::FloatToStr(v); }));
    reg.routine("function FormatFloat(const Format: string; Value: Double): string;",
                fn([](QString f, double v) { return rtl::FormatFloat(f, v); }));
    reg.routine("function FormatCurr(const Format: string; Value: Currency): string;",
                fn([](QString f, rtl::Currency v) { return rtl::FormatCurr(f, v); }));
    reg.routine("function CurrToStr(Value: Currency): string;",
                fn([](rtl::Currency v) { return rtl::CurrToStr(v); }));
    reg.routine("function StrToCurr(const S: string): Currency;",
                fn([](QString s) { return rtl::StrToCurr(s); }));
    reg.routine("function StrToCurrDef(const S: string; const Default: Currency): Currency;",
                fn([](QString s, rtl::Currency d) { return rtl::StrToCurrDef(s, d); }));
    reg.routine("function FloatToCurr(const Value: Double): Currency;",
                fn([](double v) { return rtl::Currency::FromDouble(v); }));
    reg.routine("function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): string;",
                fn([](bool b, bool u) { return rtl::BoolToStr(b, u); }));
    reg.routine("function StrToBool(const S: string): Boolean;",
                fn([](QString s) { return rtl::StrToBool(s); }));
    reg.routine("function StrToBoolDef(const S: string; const Default: Boolean): Boolean;",
                fn([](QString s, bool d) { return rtl::StrToBoolDef(s, d); }));
    reg.routine(
        "function Format(const Format: string; const Args: array of const): string;",
        fn([](HostCall& hc) { return Value::string(rtl::Format(hc.StringArg(0), constArgs(hc, 1))); }));
}

void installStrings(Registry& reg)
{
    reg.routine("function Trim(const S: string): string;", fn([](QString s) { return rtl::Trim(s); }));
    reg.routine("function TrimLeft(const S: string): string;",
                fn([](QString s) { return rtl::TrimLeft(s); }));
    reg.routine("function TrimRight(const S: string): string;",
                fn([](QString s) { return rtl::TrimRight(s); }));
    reg.routine("function UpperCase(const S: string): string;", fn([](QString s) {
                    for (auto& c : s)
                        if (c >= u'a' && c <= u'z')
                            c = QChar(c.unicode() - 32);
                    return s;
                }));
    reg.routine("function LowerCase(const S: string): string;", fn([](QString s) {
                    for (auto& c : s)
                        if (c >= u'A' && c <= u'Z')
                            c = QChar(c.unicode() + 32);
                    return s;
                }));
    reg.routine("function AnsiUpperCase(const S: string): string;",
                fn([](QString s) { return s.toUpper(); }));
    reg.routine("function AnsiLowerCase(const S: string): string;",
                fn([](QString s) { return s.toLower(); }));
    reg.routine("function Pos(const SubStr, S: string): Integer;",
                fn([](QString sub, QString s) { return sub.isEmpty() ? 0 : int(s.indexOf(sub)) + 1; }));
    reg.routine("function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer;",
                fn([](QString sub, QString s, int off) {
                    return sub.isEmpty() || off < 1 ? 0 : int(s.indexOf(sub, off - 1)) + 1;
                }));
    reg.routine("procedure Delete(var S: string; Index, Count: Integer);", fn([](HostCall& hc) {
                    hc.SetArg(0, Value::string(deleteStr(hc.StringArg(0), hc.IntArg(1), hc.IntArg(2))));
                    return Value();
                }));
    reg.routine("procedure Insert(const Source: string; var S: string; Index: Integer);",
                fn([](HostCall& hc) {
                    QString s = hc.StringArg(1);
                    qint64 i = std::clamp<qint64>(hc.IntArg(2), 1, s.size() + 1);
                    s.insert(qsizetype(i - 1), hc.StringArg(0));
                    hc.SetArg(1, Value::string(s));
                    return Value();
                }));
    reg.routine("function StringOfChar(Ch: Char; Count: Integer): string;",
                fn([](QChar c, int n) { return QString(std::max(n, 0), c); }));
    reg.routine("function DupeString(const AText: string; ACount: Integer): string;",
                fn([](QString s, int n) { return s.repeated(std::max(n, 0)); }));
    reg.routine("function LeftStr(const AText: string; ACount: Integer): string;",
                fn([](QString s, int n) { return s.left(std::max(n, 0)); }));
    reg.routine("function RightStr(const AText: string; ACount: Integer): string;",
                fn([](QString s, int n) { return s.right(std::max(n, 0)); }));
    reg.routine("function ReverseString(const AText: string): string;", fn([](QString s) {
                    std::reverse(s.begin(), s.end());
                    return s;
                }));
    reg.routine("function QuotedStr(const S: string): string;",
                fn([](QString s) { return rtl::QuotedStr(s); }));
    reg.routine("function SameText(const S1, S2: string): Boolean;",
                fn([](QString a, QString b) { return rtl::SameText(a, b); }));
    reg.routine("function CompareText(const S1, S2: string): Integer;",
                fn([](QString a, QString b) { return rtl::CompareText(a, b); }));
    reg.routine("function CompareStr(const S1, S2: string): Integer;",
                fn([](QString a, QString b) { return a.compare(b); }));
    reg.routine("function AnsiCompareText(const S1, S2: string): Integer;",
                fn([](QString a, QString b) { return a.compare(b, Qt::CaseInsensitive); }));
    reg.routine("function AnsiSameText(const S1, S2: string): Boolean;",
                fn([](QString a, QString b) { return a.compare(b, Qt::CaseInsensitive) == 0; }));
    reg.enumeration(QStringLiteral("TReplaceFlag"),
                    {QStringLiteral("rfReplaceAll"), QStringLiteral("rfIgnoreCase")});
    reg.typeAlias(QStringLiteral("TReplaceFlags"), QStringLiteral("set of TReplaceFlag"));
    reg.routine(
        "function StringReplace(const S, OldPattern, NewPattern: string; Flags: TReplaceFlags): string;",
        fn([](HostCall& hc) {
            const Value& f = hc.Arg(3);
            int flags = 0;
            if (f.kind == ValueKind::Set && f.box) {
                if (f.set()->bits.test(0))
                    flags |= rtl::rfReplaceAll;
                if (f.set()->bits.test(1))
                    flags |= rtl::rfIgnoreCase;
            }
            return Value::string(
                rtl::StringReplace(hc.StringArg(0), hc.StringArg(1), hc.StringArg(2), flags));
        }));
    reg.routine("function ExtractFilePath(const FileName: string): string;",
                fn([](QString s) { return rtl::ExtractFilePath(s); }));
    reg.routine("function ExtractFileName(const FileName: string): string;",
                fn([](QString s) { return rtl::ExtractFileName(s); }));
    reg.routine("function ExtractFileExt(const FileName: string): string;",
                fn([](QString s) { return rtl::ExtractFileExt(s); }));
    reg.routine("function ChangeFileExt(const FileName, Extension: string): string;",
                fn([](QString s, QString e) { return rtl::ChangeFileExt(s, e); }));
    reg.routine("function IncludeTrailingPathDelimiter(const S: string): string;",
                fn([](QString s) { return rtl::IncludeTrailingPathDelimiter(s); }));
}

void installDates(Registry& reg)
{
    reg.routine("function Now: TDateTime;", fn([]() { return rtl::Now(); }));
    reg.routine("function Date: TDateTime;", fn([]() { return rtl::Date(); }));
    reg.routine("function Time: TDateTime;", fn([]() { return rtl::TimeToSerial(rtl::Time()); }));
    reg.routine("function FormatDateTime(const Format: string; DateTime: TDateTime): string;",
                fn([](QString f, QDateTime d) { return rtl::FormatDateTime(f, d); }));
    reg.routine("function DateToStr(const DateTime: TDateTime): string;",
                fn([](QDateTime d) { return rtl::DateToStr(d.date()); }));
    reg.routine("function TimeToStr(const DateTime: TDateTime): string;",
                fn([](QDateTime d) { return rtl::TimeToStr(d.time()); }));
    reg.routine("function DateTimeToStr(const DateTime: TDateTime): string;",
                fn([](QDateTime d) { return rtl::DateTimeToStr(d); }));
    reg.routine("function StrToDate(const S: string): TDateTime;",
                fn([](QString s) { return rtl::WallClockDateTime(rtl::StrToDate(s), QTime(0, 0)); }));
    reg.routine("function StrToDateTime(const S: string): TDateTime;",
                fn([](QString s) { return rtl::StrToDateTime(s); }));
    reg.routine("function StrToTime(const S: string): TDateTime;", fn([](QString s) {
                    QDateTime dt = rtl::StrToDateTime(QStringLiteral("1899-12-30 ") + s.trimmed());
                    return dt;
                }));
    reg.routine("function IncDay(const AValue: TDateTime; ANumberOfDays: Integer = 1): TDateTime;",
                fn([](QDateTime d, int n) { return rtl::IncDay(d, n); }));
    reg.routine("function IncMonth(const AValue: TDateTime; NumberOfMonths: Integer = 1): TDateTime;",
                fn([](QDateTime d, int n) { return rtl::IncMonth(d, n); }));
    reg.routine("function EncodeDate(Year, Month, Day: Word): TDateTime;", fn([](int y, int m, int d) {
                    QDate date(y, m, d);
                    if (!date.isValid())
                        throw rtl::EConvertError(QStringLiteral("Invalid argument to date encode"));
                    return rtl::WallClockDateTime(date, QTime(0, 0));
                }));
    reg.routine("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;",
                fn([](int h, int m, int s, int ms) {
                    QTime t(h, m, s, ms);
                    if (!t.isValid())
                        throw rtl::EConvertError(QStringLiteral("Invalid argument to time encode"));
                    return rtl::TimeToSerial(t);
                }));
    reg.routine("procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);",
                fn([](HostCall& hc) {
                    QDate d = rtl::SerialToDateTime(hc.FloatArg(0)).date();
                    hc.SetArg(1, Value::integer(d.year()));
                    hc.SetArg(2, Value::integer(d.month()));
                    hc.SetArg(3, Value::integer(d.day()));
                    return Value();
                }));
    reg.routine("function YearOf(const AValue: TDateTime): Word;",
                fn([](QDateTime d) { return d.date().year(); }));
    reg.routine("function MonthOf(const AValue: TDateTime): Word;",
                fn([](QDateTime d) { return d.date().month(); }));
    reg.routine("function DayOf(const AValue: TDateTime): Word;",
                fn([](QDateTime d) { return d.date().day(); }));
    reg.routine("function DaysBetween(const ANow, AThen: TDateTime): Integer;",
                fn([](double a, double b) { return int(std::floor(std::fabs(a - b) + 1e-9)); }));
    reg.routine("function DayOfWeek(const DateTime: TDateTime): Word;",
                fn([](QDateTime d) { return d.date().dayOfWeek() % 7 + 1; }));
}

void installNumbers(Registry& reg)
{
    reg.routine("function Round(X: Double): Int64;", fn([](double x) { return rtl::Round(x); }));
    reg.routine("function Trunc(X: Double): Int64;", fn([](double x) { return rtl::Trunc(x); }));
    reg.routine("function Abs(X: Int64): Int64; overload;", fn([](qint64 x) { return x < 0 ? -x : x; }));
    reg.routine("function Abs(X: Double): Double; overload;", fn([](double x) { return std::fabs(x); }));
    reg.routine("function Abs(X: Currency): Currency; overload;",
                fn([](rtl::Currency x) { return x.Raw() < 0 ? -x : x; }));
    reg.routine("function Sqr(X: Int64): Int64; overload;", fn([](qint64 x) { return x * x; }));
    reg.routine("function Sqr(X: Double): Double; overload;", fn([](double x) { return x * x; }));
    reg.routine("function Sqrt(X: Double): Double;", fn([](double x) { return checkedSqrt(x); }));
    reg.routine("function Frac(X: Double): Double;", fn([](double x) { return x - std::trunc(x); }));
    reg.routine("function Int(X: Double): Double;", fn([](double x) { return std::trunc(x); }));
    reg.routine("function Odd(X: Int64): Boolean;", fn([](qint64 x) { return (x & 1) != 0; }));
    reg.routine("function Power(const Base, Exponent: Double): Double;",
                fn([](double b, double e) { return std::pow(b, e); }));
    reg.routine("function Max(A, B: Int64): Int64; overload;",
                fn([](qint64 a, qint64 b) { return std::max(a, b); }));
    reg.routine("function Max(A, B: Double): Double; overload;",
                fn([](double a, double b) { return std::max(a, b); }));
    reg.routine("function Min(A, B: Int64): Int64; overload;",
                fn([](qint64 a, qint64 b) { return std::min(a, b); }));
    reg.routine("function Min(A, B: Double): Double; overload;",
                fn([](double a, double b) { return std::min(a, b); }));
    reg.routine("function SimpleRoundTo(const AValue: Double; const ADigit: Integer = -2): Double;",
                fn([](double v, int d) { return rtl::SimpleRoundTo(v, d); }));
    reg.routine("function Random(const ARange: Integer): Integer; overload;",
                fn([](int n) { return n <= 0 ? 0 : int(QRandomGenerator::global()->bounded(n)); }));
    reg.routine("function Random: Double; overload;",
                fn([]() { return QRandomGenerator::global()->generateDouble(); }));
    reg.routine("procedure Randomize;", fn([]() {}));
    reg.routine("function Pi: Double;", fn([]() { return M_PI; }));
}

void installVariantsAndControl(Registry& reg)
{
    reg.routine("function Null: Variant;", fn([](HostCall&) { return Value::null(); }));
    reg.routine("function Unassigned: Variant;", fn([](HostCall&) { return Value(); }));
    reg.routine("function VarIsNull(const V: Variant): Boolean;",
                fn([](HostCall& hc) { return Value::boolean(hc.Arg(0).kind == ValueKind::Null); }));
    reg.routine("function VarIsEmpty(const V: Variant): Boolean;",
                fn([](HostCall& hc) { return Value::boolean(hc.Arg(0).kind == ValueKind::Empty); }));
    reg.routine("function VarIsClear(const V: Variant): Boolean;",
                fn([](HostCall& hc) { return Value::boolean(hc.Arg(0).kind == ValueKind::Empty); }));
    reg.routine("function VarToStr(const V: Variant): string;",
                fn([](QVariant v) { return rtl::VarToStr(v); }));
    reg.routine("function VarToStrDef(const V: Variant; const ADefault: string): string;",
                fn([](QVariant v, QString d) { return rtl::VarToStrDef(v, d); }));
    reg.routine("function VarType(const V: Variant): Integer;",
                fn([](QVariant v) { return int(rtl::VarType(v)); }));
    reg.routine("function VarIsArray(const V: Variant): Boolean;",
                fn([](HostCall& hc) { return Value::boolean(hc.Arg(0).kind == ValueKind::List); }));
    reg.routine("function VarArrayOf(const Values: array of Variant): Variant;",
                fn([](HostCall& hc) { return hc.Arg(0); }));
    reg.routine("function VarArrayHighBound(const A: Variant; Dim: Integer): Integer;", fn([](HostCall& hc) {
                    const Value& v = hc.Arg(0);
                    return Value::integer(
                        v.kind == ValueKind::List && v.box ? std::int64_t(v.list()->items.size()) - 1 : -1);
                }));
    // control flow
    reg.routine("procedure Abort;", fn([]() { rtl::Abort(); }));
    reg.routine("procedure Assert(Condition: Boolean; const Msg: string = '');", fn([](bool c, QString m) {
                    if (!c)
                        throw rtl::EAssertionFailed(m.isEmpty() ? QStringLiteral("Assertion failed") : m);
                }));
}

} // namespace

void installRuntime(Registry& reg)
{
    reg.beginNamespace(QStringLiteral("SysUtils"));
    installConversions(reg);
    installStrings(reg);
    installDates(reg);
    installNumbers(reg);
    installVariantsAndControl(reg);
    installStringList(reg);
}

} // namespace pascal
