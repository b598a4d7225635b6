/*
 * Implements a fixed-point money type held as a scaled 64-bit integer with four decimal places, as
 * RoundTo and the string formats show. Arithmetic widens to 128 bits, rounds the quotient, then
 * narrows, throwing EOverflow when the result does not fit. Parsing accepts comma grouping and
 * rejects precision beyond four decimals instead of rounding it. Rounding defaults to
 * half-to-even, and RoundTo can also round half away from zero.
 */
#include "platform/rtl/Currency.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QDebug>

#include <cmath>
#include <limits>

namespace rtl {

namespace {

using i128 = __int128;

[[noreturn]] void RaiseOverflow()
{
    throw EOverflow(QStringLiteral("Floating point overflow"));
}

// This is the single point where wide intermediate results return to the stored width.
std::int64_t Narrow(i128 v)
{
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        RaiseOverflow();
    return std::int64_t(v);
}

// n / d rounded half to even (d > 0 after normalising signs).
i128 DivRoundEven(i128 n, i128 d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // Truncation toward zero, so the remainder carries the sign of n. Examples: 25/10 gives 2,
    // since the quotient is already even; 35/10 gives 4; -25/10 gives -2.
    i128 q = n / d;
    i128 r = n % d; // same sign as n
    i128 twice = (r < 0 ? -r : r) * 2;
    if (twice > d || (twice == d && (q % 2 != 0)))
        q += (n < 0) ? -1 : 1;
    return q;
}

// n / d rounded half away from zero (d > 0).
i128 DivRoundAway(i128 n, i128 d)
{
    // For example, -25/10 gives -3 and 24/10 gives 2.
    i128 q = n / d;
    i128 r = n % d;
    if ((r < 0 ? -r : r) * 2 >= d)
        q += (n < 0) ? -1 : 1;
    return q;
}

constexpr std::int64_t Pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

QString InvalidFloat(const QString& text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

} // namespace

void Currency::RaiseOverflow()
{
    rtl::RaiseOverflow();
}

Currency Currency::FromDouble(double value)
{
    if (std::isnan(value))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    long double scaled = static_cast<long double>(value) * Scale;
    // Infinity fails this comparison too, so it raises overflow rather than converting.
    if (!(scaled < 9223372036854775807.0L && scaled > -9223372036854775808.0L))
        RaiseOverflow();
    return FromRaw(static_cast<std::int64_t>(std::nearbyintl(scaled))); // default mode: half to even
}

bool Currency::TryParse(const QString& text, Currency& out)
{
    const QString s = text.trimmed();
    int i = 0;
    const int n = s.size();
    bool negative = false;
    if (i < n && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    i128 units = 0;
    int digits = 0;
    bool lastWasComma = false;
    // Commas are only checked for leading, doubled or trailing placement, so "1,234" and "1,2" are
    // both read as plain digits.
    for (; i < n && (s[i].isDigit() || s[i] == u','); ++i) {
        if (s[i] == u',') {
            if (digits == 0 || lastWasComma)
                return false;
            lastWasComma = true;
            continue;
        }
        lastWasComma = false;
        units = units * 10 + (s[i].unicode() - u'0');
        // Stopping here keeps units * Scale within 128 bits further down.
        if (units > std::numeric_limits<std::int64_t>::max())
            return false;
        ++digits;
    }
    if (lastWasComma)
        return false;
    i128 fraction = 0;
    int decimals = 0;
    if (i < n && s[i] == u'.') {
        for (++i; i < n && s[i].isDigit(); ++i, ++decimals) {
            const int d = s[i].unicode() - u'0';
            // "1.23450" parses, but "1.23456" fails because a fifth decimal that is not zero would
            // be lost.
            if (decimals < 4)
                fraction = fraction * 10 + d;
            else if (d != 0)
                return false;
        }
    }
    // Rejects trailing characters and inputs with no digits at all, such as "" or ".".
    if (i != n || digits + decimals == 0)
        return false;
    // Pads the fraction to four digits: "1,234.5" gives units 1234 and fraction 5000.
    for (int k = std::min(decimals, 4); k < 4; ++k)
        fraction *= 10;
    i128 raw = units * Scale + fraction;
    if (negative)
        raw = -raw;
    if (raw > std::numeric_limits<std::int64_t>::max() || raw < std::numeric_limits<std::int64_t>::min())
        return false;
    out = FromRaw(std::int64_t(raw));
    return true;
}

Currency Currency::Parse(const QString& text)
{
    Currency c;
    if (!TryParse(text, c))
        throw EConvertError(InvalidFloat(text));
    return c;
}

Currency StrToCurrDef(const QString& s, Currency def)
{
    Currency c;
    return Currency::TryParse(s, c) ? c : def;
}

std::int64_t Currency::Round() const
{
    // Rounds to whole units, half to even, so 2.5 gives 2 and 3.5 gives 4.
    return std::int64_t(DivRoundEven(m_value, Scale));
}

Currency Currency::RoundTo(int decimals, bool bankers) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    const std::int64_t unit = Pow10(4 - decimals);
    // With decimals 2, the unit is 100. Raw 12345 (1.2345) divides to 123, since the remainder 45
    // is under half, and the result is 12300 (1.23).
    const i128 q = bankers ? DivRoundEven(m_value, unit) : DivRoundAway(m_value, unit);
    return FromRaw(Narrow(q * unit));
}

QString Currency::ToString() const
{
    const bool negative = m_value < 0;
    // Negating in 128 bits lets the smallest 64-bit value be printed without overflow.
    const unsigned __int128 mag = negative ? -i128(m_value) : i128(m_value);
    QString text = QString::number(std::uint64_t(mag / Scale));
    std::uint64_t frac = std::uint64_t(mag % Scale);
    if (frac != 0) {
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        // Raw 12050 gives "2050", which trims to "205", so the result is "1.205"; a whole amount
        // gets no point.
        while (f.endsWith(u'0'))
            f.chop(1);
        text += u'.' + f;
    }
    return negative ? u'-' + text : text;
}

QString Currency::ToFixed(int decimals, bool thousands) const
{
    decimals = std::clamp(decimals, 0, 4);
    const Currency r = RoundTo(decimals);
    const bool negative = r.m_value < 0;
    const unsigned __int128 mag = negative ? -i128(r.m_value) : i128(r.m_value);
    QString whole = QString::number(std::uint64_t(mag / Scale));
    if (thousands)
        whole = GroupThousands(whole);
    if (decimals > 0) {
        // Raw 10500 at two decimals gives 500/100 = 5, padded to "05", so the result is "1.05".
        const std::uint64_t frac = std::uint64_t(mag % Scale) / Pow10(4 - decimals);
        whole += u'.' + QStringLiteral("%1").arg(frac, decimals, 10, QLatin1Char('0'));
    }
    return negative ? u'-' + whole : whole;
}

Currency operator*(Currency a, Currency b)
{
    // The product of two raw values carries the scale twice, so it is divided once by Scale, and
    // the 128-bit intermediate cannot overflow.
    return Currency::FromRaw(Narrow(DivRoundEven(i128(a.m_value) * b.m_value, Currency::Scale)));
}

Currency operator*(Currency a, std::int64_t n)
{
    std::int64_t raw;
    if (__builtin_mul_overflow(a.m_value, n, &raw))
        RaiseOverflow();
    return Currency::FromRaw(raw);
}

Currency operator/(Currency a, Currency b)
{
    if (b.m_value == 0)
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    // The dividend is scaled up first so that the quotient keeps four decimals.
    return Currency::FromRaw(Narrow(DivRoundEven(i128(a.m_value) * Currency::Scale, b.m_value)));
}

Currency operator/(Currency a, std::int64_t n)
{
    if (n == 0)
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    // A negative divisor is handled by the sign flip inside DivRoundEven.
    return Currency::FromRaw(Narrow(DivRoundEven(a.m_value, n)));
}

QDebug operator<<(QDebug debug, Currency c)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Currency(" << c.ToString().toUtf8().constData() << ')';
    return debug;
}

} // namespace rtl
