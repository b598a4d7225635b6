/*
 * Chooses how FormatDisplayValue turns a variant into text. Under Number, Currency or DateTime the
 * value is first converted to that kind; under Auto the value's own type decides. FormatNumber
 * then sends Currency, Decimal and 64-bit integers to the exact formatters and everything else
 * through a double.
 */
#include "platform/rtl/DisplayFormat.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"

namespace rtl {

namespace {

QString FormatNumber(const QString& picture, const Variant& value)
{
    switch (VarType(value)) {
    case varCurrency:
        return FormatCurr(picture, VarToCurr(value));
    case varDecimal:
        return FormatDecimal(picture, VarToDecimal(value));
    case varInt64:
    case varUInt64:
        // Whole numbers beyond a double's 53 bits keep every digit.
        return FormatDecimal(picture, VarToDecimal(value));
    default:
        return FormatFloat(picture, VarToFloat(value));
    }
}

} // namespace

QString DefaultCurrencyFormat()
{
    return QStringLiteral("0.00");
}

QString FormatDisplayValue(const QString& displayFormat, const Variant& value, TDisplayKind kind)
{
    if (VarIsEmptyOrNull(value))
        return QString();
    if (displayFormat.isEmpty()) {
        if (kind == TDisplayKind::Currency || (kind != TDisplayKind::DateTime && VarIsCurrency(value)))
            return FormatCurr(DefaultCurrencyFormat(), VarToCurr(value));
        return VarToStr(value);
    }
    switch (kind) {
    case TDisplayKind::Number:
        // A numeric value keeps its own type. Anything else, such as a numeric text, is first
        // turned into a double, and VarToFloat raises when it cannot convert it.
        return FormatNumber(displayFormat, VarIsNumeric(value) ? value : Variant(VarToFloat(value)));
    case TDisplayKind::Currency:
        return FormatCurr(displayFormat, VarToCurr(value));
    case TDisplayKind::DateTime:
        return FormatDateTime(displayFormat, VarToDateTime(value));
    case TDisplayKind::Auto:
        break;
    }
    if (VarIsDateTime(value))
        return FormatDateTime(displayFormat, VarToDateTime(value));
    // Booleans stay out of the picture and are shown as their plain text through VarToStr.
    if (VarIsNumeric(value) && VarType(value) != varBoolean)
        return FormatNumber(displayFormat, value);
    return VarToStr(value);
}

} // namespace rtl
