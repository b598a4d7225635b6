#pragma once
// Decimal: an exact decimal number (the data-access library's decimal / BCD field),
// up to 38 significant digits with a scale of 0..18 decimals.

#include "platform/rtl/Currency.h"

#include <QMetaType>
#include <QString>

namespace rtl {

class Decimal
{
public:
    Decimal() = default;
    Decimal(std::int64_t value) : m_mantissa(value) {}
    explicit Decimal(Currency c) : m_mantissa(c.Raw()), m_scale(4) {}

    // "-123.4500" keeps its scale; EConvertError on bad text, too many digits or a scale above 18.
    static Decimal Parse(const QString& text);
    static bool TryParse(const QString& text, Decimal& out);
    static Decimal FromDouble(double value, int scale = 8);

    QString ToString() const; // plain text, '.' separator, the stored scale kept
    double ToDouble() const;
    Currency ToCurrency() const; // half to even at the fourth decimal; EOverflow when out of range
    std::int64_t Trunc() const;  // EOverflow when out of range
    int Scale() const { return m_scale; }
    __int128 Mantissa() const { return m_mantissa; }
    static Decimal FromParts(__int128 mantissa, int scale);

    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    Decimal operator-() const { return FromParts(-m_mantissa, m_scale); }
    // Compares values (1.50 == 1.5).
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

private:
    __int128 m_mantissa = 0;
    int m_scale = 0;
};

QDebug operator<<(QDebug debug, const Decimal& d);

} // namespace rtl

Q_DECLARE_METATYPE(rtl::Decimal)
