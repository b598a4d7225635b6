#pragma once
// Format with the class library's rules over `array of const`:
//   %s %d %u %x %X %f %e %g %n %m %p %% with [index:][-][width][.prec]
//   %d on a non-integer, %f on a non-number, too few arguments: EConvertError
//   ("Format '%s' invalid or incompatible with argument"). %f's default precision is 2,
//   %n adds thousands separators, %m is money with two decimals.
// Currency and Decimal arguments format exactly; texts are never truncated by %s
// without a precision.

#include "platform/rtl/Decimal.h"
#include "platform/rtl/Variant.h"

#include <QString>

#include <initializer_list>

namespace rtl {

QString Format(const QString& format, const VariantArray& args);
inline QString Format(const QString& format, std::initializer_list<Variant> args)
{
    return Format(format, VariantArray(args));
}

// FormatFloat / FormatCurr with the class library's picture strings: 0 # . , ; E+ and quoted text.
QString FormatFloat(const QString& picture, double value);
QString FormatCurr(const QString& picture, Currency value);
// The same pictures over a Decimal, exactly (no trip through double).
QString FormatDecimal(const QString& picture, const Decimal& value);

} // namespace rtl
