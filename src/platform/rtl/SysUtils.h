#pragma once
// The class library's text and number routines that the rest of the code uses by name.

#include "platform/rtl/Currency.h"
#include "platform/rtl/Exceptions.h"

#include <QString>

namespace rtl {

// StrToInt: optional sign, decimal or $/0x hex, blanks around; EConvertError
// "'%s' is not a valid integer value".
int StrToInt(const QString& s);
qint64 StrToInt64(const QString& s);
int StrToIntDef(const QString& s, int def);
qint64 StrToInt64Def(const QString& s, qint64 def);
bool TryStrToInt(const QString& s, int& out);
bool TryStrToInt64(const QString& s, qint64& out);
// StrToFloat: '.' separator, exponent allowed; EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const QString& s);
double StrToFloatDef(const QString& s, double def);
bool TryStrToFloat(const QString& s, double& out);
// StrToBool: "True"/"False" (any case) or a number (nonzero = true); EConvertError otherwise.
bool StrToBool(const QString& s);
bool StrToBoolDef(const QString& s, bool def);
bool TryStrToBool(const QString& s, bool& out);
// BoolToStr: "True"/"False" when useBoolStrs, else "-1"/"0" as the class library.
QString BoolToStr(bool b, bool useBoolStrs = false);

inline QString IntToStr(qint64 v)
{
    return QString::number(v);
}
QString IntToHex(qint64 v, int digits);
// FloatToStr: shortest round-trip text up to 15 significant digits, '.' separator, no trailing zeros.
QString FloatToStr(double v);
// "1234567" -> "1,234,567": the thousands separator ',' every three digits from the right
// of a run of whole-number digits (FormatFloat "#,##0", %n, FormatCurr).
QString GroupThousands(const QString& digits);

// Delphi Round: half to even; Trunc towards zero. ERangeError outside Int64.
qint64 Round(double v);
qint64 Trunc(double v);
// SimpleRoundTo(value, -digits): half away from zero at the given decimals.
double SimpleRoundTo(double v, int digits = -2);

QString QuotedStr(const QString& s); // 'it''s'
QString AnsiDequotedStr(const QString& s, QChar quote);
QString Trim(const QString& s); // drops chars <= ' ' at both ends
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);
bool SameText(const QString& a, const QString& b); // ASCII case-insensitive
int CompareText(const QString& a, const QString& b);
// StringReplace with rfReplaceAll / rfIgnoreCase.
enum ReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern, int flags);

QString IncludeTrailingPathDelimiter(const QString& path); // '/' on this system
QString ExcludeTrailingPathDelimiter(const QString& path);
QString ExtractFilePath(const QString& fileName); // with the trailing '/'
QString ExtractFileName(const QString& fileName);
QString ExtractFileExt(const QString& fileName); // ".ini"; "" when none
QString ChangeFileExt(const QString& fileName, const QString& ext);

} // namespace rtl
