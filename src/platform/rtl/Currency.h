#pragma once
// Currency: a 64-bit integer scaled by 10,000, exact to four decimals, as the class
// library's Currency. Arithmetic never goes through binary floating point, except
// where a double is converted in (FromDouble) or out (ToDouble). Every operation that
// would leave the 64-bit range raises EOverflow instead of wrapping around.

#include <QMetaType>
#include <QString>

#include <cstdint>

class QDebug;

namespace rtl {

class Currency
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    constexpr Currency(int units) : m_value(std::int64_t(units) * Scale) {}
    // EOverflow beyond the range of the type.
    constexpr Currency(std::int64_t units)
    {
        if (__builtin_mul_overflow(units, Scale, &m_value))
            RaiseOverflow();
    }

    static constexpr Currency FromRaw(std::int64_t scaled)
    {
        Currency c;
        c.m_value = scaled;
        return c;
    }
    // Rounds half to even at the fourth decimal, as the class library's conversion.
    // Raises EOverflow outside the range of the type and EInvalidOp on NaN.
    static Currency FromDouble(double value);
    // Parses "-1234.5678" (also "1,234.5", blanks around, no exponent); EConvertError on bad text
    // or more than four decimals that are not zeros.
    static Currency Parse(const QString& text);
    static bool TryParse(const QString& text, Currency& out);

    constexpr std::int64_t Raw() const { return m_value; }
    double ToDouble() const { return double(m_value) / double(Scale); }
    // Integer part, truncated towards zero.
    constexpr std::int64_t Trunc() const { return m_value / Scale; }
    // Class library Round: half to even.
    std::int64_t Round() const;

    // Rounds to the given number of decimals (0..4): half away from zero by default
    // (the amounts shown and charged), half to even when bankers is true.
    Currency RoundTo(int decimals, bool bankers = false) const;

    // "1234.5", "-0.01": shortest text, '.' separator, no grouping (CurrToStr).
    QString ToString() const;
    // Fixed decimals, '.' separator, optional thousands separators (FormatCurr "0.00" / "#,##0.00").
    QString ToFixed(int decimals, bool thousands = false) const;

    // Sums and differences raise EOverflow outside the range, as products do.
    friend constexpr Currency operator+(Currency a, Currency b)
    {
        a += b;
        return a;
    }
    friend constexpr Currency operator-(Currency a, Currency b)
    {
        a -= b;
        return a;
    }
    constexpr Currency operator-() const
    {
        std::int64_t negated = 0;
        if (__builtin_sub_overflow(std::int64_t(0), m_value, &negated))
            RaiseOverflow();
        return FromRaw(negated);
    }
    // Product of two amounts, rounded half to even at the fourth decimal (exact 128-bit intermediate).
    friend Currency operator*(Currency a, Currency b);
    friend Currency operator*(Currency a, std::int64_t n); // EOverflow outside the range
    // Quotient rounded half to even at the fourth decimal; EZeroDivide on zero.
    friend Currency operator/(Currency a, Currency b);
    friend Currency operator/(Currency a, std::int64_t n);
    constexpr Currency& operator+=(Currency o)
    {
        if (__builtin_add_overflow(m_value, o.m_value, &m_value))
            RaiseOverflow();
        return *this;
    }
    constexpr Currency& operator-=(Currency o)
    {
        if (__builtin_sub_overflow(m_value, o.m_value, &m_value))
            RaiseOverflow();
        return *this;
    }

    friend constexpr auto operator<=>(Currency a, Currency b) = default;
    friend constexpr bool operator==(Currency a, Currency b) = default;

private:
    // EOverflow with the class library's text.
    [[noreturn]] static void RaiseOverflow();

    std::int64_t m_value = 0;
};

// CurrToStr / StrToCurr / FloatToCurr with the class library's names.
inline QString CurrToStr(Currency c)
{
    return c.ToString();
}
inline Currency StrToCurr(const QString& s)
{
    return Currency::Parse(s);
}
Currency StrToCurrDef(const QString& s, Currency def);

QDebug operator<<(QDebug debug, Currency c);

} // namespace rtl

Q_DECLARE_METATYPE(rtl::Currency)
