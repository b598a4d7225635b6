#include "platform/dataaccess/DALongestValue.h"

#include "platform/dataaccess/DADataTable.h"

#include <QDateTime>

namespace da {

Variant LongestValue(const TDAField& field)
{
    const TDADataType type = field.DataType();
    const int precision = field.DecimalPrecision();
    const int scale = field.DecimalScale();
    if (type == TDADataType::datDateTime)
        return Variant(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)));
    if (!IsNumericType(type))
        return rtl::Null();
    // The small integer kinds as their widest value; other numbers in eights, which round to
    // no digit more and are as wide as any digit in the usual fonts.
    switch (type) {
    case TDADataType::datByte:
        return field.FromText(QStringLiteral("255"));
    case TDADataType::datShortInt:
        return field.FromText(QStringLiteral("-128"));
    case TDADataType::datSmallInt:
        return field.FromText(QStringLiteral("-32768"));
    case TDADataType::datWord:
        return field.FromText(QStringLiteral("65535"));
    default:
        break;
    }
    int digits = 8;
    if (precision > scale && precision - scale < digits)
        digits = precision - scale;
    const bool unsignedKind = type == TDADataType::datCardinal || type == TDADataType::datLargeUInt;
    QString text = (unsignedKind ? QString() : QStringLiteral("-")) + QString(digits, u'8');
    // Money keeps four decimals whatever it shows; other numbers their scale.
    const int decimals = IsIntegerType(type) ? 0 : (type == TDADataType::datCurrency ? 4 : scale);
    if (decimals > 0)
        text += u'.' + QString(decimals, u'8');
    return field.FromText(text);
}

} // namespace da
