#pragma once
// The one place where a display format turns a value into text. Editors, grid cells, footer
// summaries, exports and the report engine all call it, so a picture means the same
// everywhere: numbers go through FormatFloat (Currency through FormatCurr and Decimal through
// FormatDecimal, both exact), date-times through FormatDateTime. Empty and Null give "".
// Amounts are kept with four decimals but shown with two unless a format says otherwise.

#include "platform/rtl/Variant.h"

#include <QString>

namespace rtl {

// What the picture is read as. Auto follows the value's own type (texts stay texts); the
// others convert the value first, as a field of that type would (EVariantTypeCastError when
// it cannot).
enum class TDisplayKind { Auto, Number, Currency, DateTime };

// The picture of an amount that has no display format of its own: "0.00".
QString DefaultCurrencyFormat();

// The value's text under the display format. An empty format shows an amount (a Currency
// value, or any number under Currency) with DefaultCurrencyFormat and anything else as its
// plain text (VarToStr), as does a value that is neither a number nor a date-time under Auto.
QString FormatDisplayValue(const QString& displayFormat, const Variant& value,
                           TDisplayKind kind = TDisplayKind::Auto);

} // namespace rtl
