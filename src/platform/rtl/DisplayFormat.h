#pragma once
// The one place where a display format turns a value into text. Editors, grid cells, footer
// summaries, exports and the report engine all call it, so a picture means the same
// everywhere: numbers go through FormatFloat (Currency through FormatCurr and Decimal through
// FormatDecimal, both exact), date-times through FormatDateTime. Empty and Null give "".

#include "platform/rtl/Variant.h"

#include <QString>

namespace rtl {

// What the picture is read as. Auto follows the value's own type (texts stay texts); the
// others convert the value first, as a field of that type would (EVariantTypeCastError when
// it cannot).
enum class TDisplayKind { Auto, Number, Currency, DateTime };

// The value's text under the display format; an empty format, or a value that is neither a
// number nor a date-time under Auto, gives its plain text (VarToStr).
QString FormatDisplayValue(const QString& displayFormat, const Variant& value,
                           TDisplayKind kind = TDisplayKind::Auto);

} // namespace rtl
