/*
 * Converts text to and from integers, floats and booleans, rounds floats, and trims, compares,
 * quotes and splits strings and '/'-separated paths. The integer parsers share one worker,
 * ParseInteger, which checks range in 128-bit arithmetic for a given bit width. The Try functions
 * report failure by return value, the plain ones throw EConvertError, and the Def ones return the
 * given default. Every parser trims its input first, so blanks and control characters around a
 * number are ignored.
 */
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <limits>

namespace rtl {

namespace {

// Every UTF-16 code unit up to and including the space counts as blank, so tabs, line breaks and
// other control characters are trimmed along with spaces.
bool IsBlank(QChar c)
{
    return c.unicode() <= u' ';
}

// Integer text: blanks around, optional sign, decimal digits or $/0x/x hex. Hex may use the
// full unsigned width of the type (as the class library: "$FFFFFFFF" is -1 for Integer).
bool ParseInteger(const QString& text, int bits, qint64& out)
{
    const QString s = Trim(text);
    const int n = s.size();
    int i = 0;
    bool negative = false;
    if (i < n && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    int base = 10;
    if (i < n && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    } else if (i < n && (s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        ++i;
    }
    // Rejects text that is empty after trimming or that holds only a sign or hex prefix, such as
    // "-" or "$".
    if (i == n)
        return false;
    // The limit is the largest magnitude allowed. Hex may fill every bit, while decimal is capped
    // by the signed range, which has one more value on the negative side. For 32 bits the limits
    // are 4294967295 for hex, 2147483647 for decimal, and 2147483648 for decimal after a minus.
    const unsigned __int128 limit = base == 16 ? (((unsigned __int128)1) << bits) - 1
                                               : (((unsigned __int128)1) << (bits - 1)) - (negative ? 0 : 1);
    unsigned __int128 v = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        if (d < 0)
            return false;
        // v never exceeds 2^64-1 before this step, so v * 16 + 15 stays far inside 128 bits and
        // cannot wrap before the check.
        v = v * base + unsigned(d);
        if (v > limit)
            return false;
    }
    if (base == 16) {
        // For 32 bits the unsigned pattern is reread as int32, so "$FFFFFFFF" gives -1. A minus
        // then negates in unsigned arithmetic, so "-$FFFFFFFF" gives 1.
        const qint64 value = bits == 32 ? qint64(std::int32_t(std::uint32_t(v))) : qint64(std::uint64_t(v));
        out = negative ? qint64(0 - quint64(value)) : value;
    } else {
        // Decimal magnitudes were held to the signed range above, so negating in 128 bits and
        // narrowing keeps "-9223372036854775808" intact for 64 bits.
        out = qint64(negative ? -__int128(v) : __int128(v));
    }
    return true;
}

QString InvalidInteger(const QString& s)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(s);
}
QString InvalidFloat(const QString& s)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(s);
}

} // namespace

bool TryStrToInt(const QString& s, int& out)
{
    qint64 v;
    if (!ParseInteger(s, 32, v))
        return false;
    out = int(v);
    return true;
}

bool TryStrToInt64(const QString& s, qint64& out)
{
    return ParseInteger(s, 64, out);
}

int StrToInt(const QString& s)
{
    int v;
    // The error message quotes the caller's text untrimmed.
    if (!TryStrToInt(s, v))
        throw EConvertError(InvalidInteger(s));
    return v;
}

qint64 StrToInt64(const QString& s)
{
    qint64 v;
    if (!TryStrToInt64(s, v))
        throw EConvertError(InvalidInteger(s));
    return v;
}

int StrToIntDef(const QString& s, int def)
{
    int v;
    return TryStrToInt(s, v) ? v : def;
}

qint64 StrToInt64Def(const QString& s, qint64 def)
{
    qint64 v;
    return TryStrToInt64(s, v) ? v : def;
}

bool TryStrToFloat(const QString& s, double& out)
{
    const QString t = Trim(s);
    const int n = t.size();
    int i = 0;
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    int mantissaDigits = 0;
    // Only ASCII digits pass, since isDigit alone also accepts other scripts' decimal digits.
    while (i < n && t[i].isDigit() && t[i].unicode() < 128)
        ++i, ++mantissaDigits;
    if (i < n && t[i] == u'.')
        for (++i; i < n && t[i].isDigit() && t[i].unicode() < 128; ++i)
            ++mantissaDigits;
    // At least one digit is needed on either side of the point, so "5." and ".5" pass while "."
    // and "e5" fail.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'-' || t[i] == u'+'))
            ++i;
        int expDigits = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128)
            ++i, ++expDigits;
        // An exponent marker needs digits, so "1e" and "1e+" are rejected.
        if (expDigits == 0)
            return false;
    }
    // Anything left over, such as "1.5x" or "1,5", fails the whole text.
    if (i != n)
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok); // QString::toDouble is locale-independent
    // Text that fits the grammar but overflows, such as "1e999", is refused here by one of these
    // two tests.
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

double StrToFloat(const QString& s)
{
    double v;
    if (!TryStrToFloat(s, v))
        throw EConvertError(InvalidFloat(s));
    return v;
}

double StrToFloatDef(const QString& s, double def)
{
    double v;
    return TryStrToFloat(s, v) ? v : def;
}

bool TryStrToBool(const QString& s, bool& out)
{
    const QString t = Trim(s);
    // Any text other than the two names falls back to the float grammar, where "0.0" gives false
    // and "-1" gives true.
    if (SameText(t, QStringLiteral("True")))
        out = true;
    else if (SameText(t, QStringLiteral("False")))
        out = false;
    else {
        double v;
        if (!TryStrToFloat(t, v))
            return false;
        out = v != 0.0;
    }
    return true;
}

bool StrToBool(const QString& s)
{
    bool b;
    if (!TryStrToBool(s, b))
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(s));
    return b;
}

bool StrToBoolDef(const QString& s, bool def)
{
    bool b;
    return TryStrToBool(s, b) ? b : def;
}

QString BoolToStr(bool b, bool useBoolStrs)
{
    if (useBoolStrs)
        return b ? QStringLiteral("True") : QStringLiteral("False");
    // Without useBoolStrs, true is written as "-1", the same -1 that the Variant conversions use
    // for True.
    return b ? QStringLiteral("-1") : QStringLiteral("0");
}

QString IntToHex(qint64 v, int digits)
{
    // The value is reinterpreted as unsigned, so a negative number prints its 64-bit
    // two's-complement form. digits is a minimum width, padded with '0': IntToHex(255, 4) gives
    // "00FF".
    return QStringLiteral("%1").arg(quint64(v), digits, 16, QLatin1Char('0')).toUpper();
}

QString GroupThousands(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    out.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes before each digit whose count of remaining digits is a multiple of three.
        // For "1234567" (n = 7) that is before index 1 and index 4, giving "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

qint64 Round(double v)
{
    // NaN is caught first so it raises EInvalidOp; the range test below would otherwise report it
    // as ERangeError.
    if (std::isnan(v))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    const double r = std::nearbyint(v); // the default rounding mode is half to even
    // The upper bound 2^63 is exclusive because it does not fit qint64. Infinities also fail this
    // test.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throw ERangeError(QStringLiteral("Range check error"));
    return qint64(r);
}

qint64 Trunc(double v)
{
    if (std::isnan(v))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    // Truncation drops the fraction toward zero, so -2.7 gives -2.
    const double r = std::trunc(v);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throw ERangeError(QStringLiteral("Range check error"));
    return qint64(r);
}

double SimpleRoundTo(double v, int digits)
{
    if (!std::isfinite(v))
        return v;
    // Judge the half on the value as shown (15 significant digits), so 1.005 rounds to 1.01.
    const double factor = std::pow(10.0, std::abs(digits));
    if (digits >= 0) // to tens, hundreds, ...
        return std::round(QString::number(v / factor, 'g', 15).toDouble()) * factor;
    // Tracing 1.005 with digits -2: factor is 100, the product prints with 15 significant digits
    // as "100.5", std::round gives 101, and dividing gives 1.01.
    return std::round(QString::number(v * factor, 'g', 15).toDouble()) / factor; // half away from zero
}

QString QuotedStr(const QString& s)
{
    QString out = s;
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}

QString AnsiDequotedStr(const QString& s, QChar quote)
{
    // Text that does not open with the quote is returned as is.
    if (s.isEmpty() || s[0] != quote)
        return s;
    QString out;
    int i = 1;
    const int n = s.size();
    while (i < n) {
        // A doubled quote stands for one quote character. A single quote ends the string and drops
        // the rest, so 'a''b'c gives a'b.
        if (s[i] == quote) {
            if (i + 1 < n && s[i + 1] == quote) {
                out += quote;
                i += 2;
                continue;
            }
            break;
        }
        out += s[i++];
    }
    // When nothing lies between the quotes, as in '' or a lone quote, the input comes back
    // unchanged.
    return out.isEmpty() ? s : out;
}

QString Trim(const QString& s)
{
    int b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString TrimLeft(const QString& s)
{
    int b = 0;
    while (b < s.size() && IsBlank(s[b]))
        ++b;
    return s.mid(b);
}

QString TrimRight(const QString& s)
{
    int e = s.size();
    while (e > 0 && IsBlank(s[e - 1]))
        --e;
    return s.left(e);
}

namespace {
char16_t AsciiUpper(QChar c)
{
    const char16_t u = c.unicode();
    // Only a to z are folded; non-ASCII letters compare by their raw code unit.
    return (u >= u'a' && u <= u'z') ? char16_t(u - 32) : u;
}
} // namespace

int CompareText(const QString& a, const QString& b)
{
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        // Only the sign of the result is meaningful: "abc" against "ABD" gives 'C' - 'D' = -1.
        const int d = int(AsciiUpper(a[i])) - int(AsciiUpper(b[i]));
        if (d != 0)
            return d;
    }
    return int(a.size()) - int(b.size());
}

bool SameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && CompareText(a, b) == 0;
}

QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern, int flags)
{
    // An empty pattern would match everywhere, so the text is returned unchanged.
    if (oldPattern.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = s.indexOf(oldPattern, from, cs);
        if (at < 0)
            break;
        out += QStringView(s).mid(from, at - from);
        out += newPattern;
        // The search resumes after the match, so matches never overlap: replacing "aa" with "a" in
        // "aaaa" with rfReplaceAll gives "aa".
        from = at + oldPattern.size();
        if (!(flags & rfReplaceAll))
            break;
    }
    out += QStringView(s).mid(from);
    return out;
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString ExcludeTrailingPathDelimiter(const QString& path)
{
    return path.endsWith(u'/') ? path.left(path.size() - 1) : path;
}

QString ExtractFilePath(const QString& fileName)
{
    // With no '/', lastIndexOf gives -1, so the result is empty.
    return fileName.left(fileName.lastIndexOf(u'/') + 1);
}

QString ExtractFileName(const QString& fileName)
{
    return fileName.mid(fileName.lastIndexOf(u'/') + 1);
}

QString ExtractFileExt(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot counts only after the last '/', so "dir.d/file" has no extension, while ".profile" is
    // entirely extension.
    return dot > fileName.lastIndexOf(u'/') ? fileName.mid(dot) : QString();
}

QString ChangeFileExt(const QString& fileName, const QString& ext)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // ext is appended as given, so it must include its dot. An empty ext strips the extension.
    const QString base = dot > fileName.lastIndexOf(u'/') ? fileName.left(dot) : fileName;
    return base + ext;
}

} // namespace rtl
