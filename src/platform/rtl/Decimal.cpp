/*
 * Implements Decimal, an exact decimal held as a 128-bit mantissa with a count of decimals
 * (scale), kept below 10^38 and to at most 18 decimals. Every Decimal built here passes through
 * FromParts, which checks those limits and raises EOverflow outside them. Scale changes either
 * multiply with a check at each step or divide with half-to-even rounding, and ToCurrency uses
 * them to reach four decimals.
 */
#include "platform/rtl/Decimal.h"

#include "platform/rtl/Exceptions.h"

#include <QDebug>

#include <cmath>
#include <limits>

namespace rtl {

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

constexpr int MaxDigits = 38;
constexpr int MaxScale = 18;

constexpr i128 Pow10(int n)
{
    i128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

constexpr i128 Limit = Pow10(MaxDigits); // mantissas stay below 10^38

[[noreturn]] void RaiseOverflow()
{
    throw EOverflow(QStringLiteral("Floating point overflow"));
}

u128 Abs(i128 v)
{
    return v < 0 ? u128(-v) : u128(v);
}

QString Digits(u128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    QString s;
    while (v != 0) {
        s.prepend(QChar(u'0' + int(v % 10)));
        v /= 10;
    }
    return s;
}

// Multiplies by 10^n, EOverflow when the result leaves 38 digits.
i128 Upscale(i128 m, int n)
{
    for (int i = 0; i < n; ++i) {
        // Checked before each step: a mantissa of 10^37 or more would reach 10^38 once multiplied.
        if (m >= Limit / 10 || m <= -Limit / 10)
            RaiseOverflow();
        m *= 10;
    }
    return m;
}

// m / 10^n rounded half to even.
i128 DownscaleEven(i128 m, int n)
{
    const i128 d = Pow10(n);
    i128 q = m / d;
    const i128 r = m % d;
    const i128 twice = (r < 0 ? -r : r) * 2;
    // Example: 12345 with n=1 gives q 1234 and remainder 5; twice equals d and q is even, so 1234.
    // 12355 gives 1235, which is odd, so 1236.
    if (twice > d || (twice == d && q % 2 != 0))
        q += m < 0 ? -1 : 1;
    return q;
}

QString InvalidBcd(const QString& text)
{
    return QStringLiteral("'%1' is not a valid BCD value").arg(text);
}

} // namespace

Decimal Decimal::FromParts(__int128 mantissa, int scale)
{
    if (scale < 0 || scale > MaxScale || mantissa >= Limit || mantissa <= -Limit)
        RaiseOverflow();
    Decimal d;
    d.m_mantissa = mantissa;
    d.m_scale = scale;
    return d;
}

bool Decimal::TryParse(const QString& text, Decimal& out)
{
    const QString s = text.trimmed();
    const int n = s.size();
    int i = 0;
    bool negative = false;
    // The sign is optional; a sign or a point with no digit fails below.
    if (i < n && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    i128 m = 0;
    int digits = 0, significant = 0, scale = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = s[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (!c.isDigit())
            return false;
        ++digits;
        if (point)
            ++scale;
        m = m * 10 + (c.unicode() - u'0');
        // Leading zeros are not significant, so 000123 counts three digits; every decimal counts
        // towards the scale, trailing zeros included.
        if (m != 0)
            ++significant;
        if (significant > MaxDigits || scale > MaxScale)
            return false;
    }
    if (digits == 0)
        return false;
    out = FromParts(negative ? -m : m, scale);
    return true;
}

Decimal Decimal::Parse(const QString& text)
{
    Decimal d;
    if (!TryParse(text, d))
        throw EConvertError(InvalidBcd(text));
    return d;
}

Decimal Decimal::FromDouble(double value, int scale)
{
    if (!std::isfinite(value))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    scale = std::clamp(scale, 0, MaxScale);
    Decimal d;
    // The double is written out with scale decimals and parsed back; 1e40 needs 41 digits, fails
    // the parse and becomes EOverflow.
    if (!TryParse(QString::number(value, 'f', scale), d))
        RaiseOverflow();
    return d;
}

QString Decimal::ToString() const
{
    QString digits = Digits(Abs(m_mantissa));
    if (m_scale > 0) {
        // Example: mantissa 5 at scale 3 pads to 0005 and prints 0.005; trailing zeros stay, so
        // 1500 at scale 2 prints 15.00.
        if (digits.size() <= m_scale)
            digits = QString(m_scale + 1 - digits.size(), u'0') + digits;
        digits.insert(digits.size() - m_scale, u'.');
    }
    return m_mantissa < 0 ? u'-' + digits : digits;
}

double Decimal::ToDouble() const
{
    return double(static_cast<long double>(m_mantissa) / static_cast<long double>(Pow10(m_scale)));
}

Currency Decimal::ToCurrency() const
{
    // At four decimals or fewer the mantissa is scaled up exactly; above that it is rounded half
    // to even, so 0.12345 becomes 0.1234.
    const i128 raw = m_scale <= 4 ? Upscale(m_mantissa, 4 - m_scale) : DownscaleEven(m_mantissa, m_scale - 4);
    if (raw > std::numeric_limits<std::int64_t>::max() || raw < std::numeric_limits<std::int64_t>::min())
        RaiseOverflow();
    return Currency::FromRaw(std::int64_t(raw));
}

std::int64_t Decimal::Trunc() const
{
    const i128 whole = m_mantissa / Pow10(m_scale);
    if (whole > std::numeric_limits<std::int64_t>::max() || whole < std::numeric_limits<std::int64_t>::min())
        RaiseOverflow();
    return std::int64_t(whole);
}

Decimal operator+(const Decimal& a, const Decimal& b)
{
    // Example: 1.5 + 0.25 aligns to scale 2, giving 150 + 25 = 175, that is 1.75.
    const int scale = std::max(a.m_scale, b.m_scale);
    return Decimal::FromParts(
        Upscale(a.m_mantissa, scale - a.m_scale) + Upscale(b.m_mantissa, scale - b.m_scale), scale);
}

Decimal operator-(const Decimal& a, const Decimal& b)
{
    return a + (-b);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b)
{
    // Whole parts first, then the fractions brought to the common maximum scale; nothing can overflow.
    const i128 wa = a.m_mantissa / Pow10(a.m_scale), wb = b.m_mantissa / Pow10(b.m_scale);
    if (wa != wb)
        return wa <=> wb;
    // Fractions keep their sign, so negative values order correctly; 1.5 and 1.50 both give
    // 5×10^17 and compare equal.
    const i128 fa = (a.m_mantissa % Pow10(a.m_scale)) * Pow10(MaxScale - a.m_scale);
    const i128 fb = (b.m_mantissa % Pow10(b.m_scale)) * Pow10(MaxScale - b.m_scale);
    return fa <=> fb;
}

QDebug operator<<(QDebug debug, const Decimal& d)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Decimal(" << d.ToString().toUtf8().constData() << ')';
    return debug;
}

} // namespace rtl
