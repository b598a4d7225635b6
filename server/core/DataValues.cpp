/*
 * Moves values between clients, definitions and the database. ToType converts a client's value to
 * a field's type, and ToSql turns that typed value into what the driver binds. FromSql reads
 * driver values back, parsing date-times stored as text. Ident, CheckSize and CheckRange refuse
 * bad names, long texts and out-of-range numbers through Refuse before anything is built into SQL.
 * The range check works on the value as sent, picking an exact text test, a double test or a
 * scaled-integer test by the value's runtime type.
 */
#include "core/DataValues.h"

#include "core/DataService_p.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Decimal.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cfloat>
#include <cmath>
#include <optional>

namespace ozyserver {

using da::TDADataType;

// Identifiers come from the server's own definitions; checked anyway before they enter SQL.
const QString& Ident(const QString& name)
{
    // Anchored at both ends: "_x1" passes, while "Order Date" or "a;b" is refused.
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ok.match(name).hasMatch())
        Refuse(QStringLiteral("不是合法的名称: %1").arg(name));
    // The same reference comes back, so a call can sit inline where a name is concatenated into
    // SQL.
    return name;
}

// A client's value converted to the field's type; raises naming the field when it does not convert.
rtl::Variant ToType(const rtl::Variant& v, TDADataType type, const QString& name)
{
    // Empty and Null become Null for every type before any conversion is tried.
    if (rtl::VarIsEmptyOrNull(v))
        return rtl::Null();
    try {
        if (da::IsTextType(type))
            return rtl::VarToStr(v);
        // These four are tested ahead of IsIntegerType so that they get a 64-bit conversion
        // instead of VarToInt.
        if (type == TDADataType::datLargeInt || type == TDADataType::datLargeAutoInc ||
            type == TDADataType::datLargeUInt || type == TDADataType::datCardinal)
            return qlonglong(rtl::VarToInt64(v));
        if (da::IsIntegerType(type))
            return rtl::VarToInt(v);
        switch (type) {
        case TDADataType::datBoolean:
            return rtl::VarToBool(v);
        case TDADataType::datFloat:
        case TDADataType::datSingleFloat:
            return rtl::VarToFloat(v);
        case TDADataType::datCurrency:
            return QVariant::fromValue(rtl::VarToCurr(v));
        case TDADataType::datDecimal:
            return QVariant::fromValue(rtl::VarToDecimal(v));
        case TDADataType::datDateTime: {
            const QDateTime dt = rtl::VarToDateTime(v);
            // A conversion that yields an invalid QDateTime is refused here rather than stored as
            // an invalid value.
            if (!dt.isValid())
                Refuse(QStringLiteral("字段 %1 的值不是日期时间").arg(name));
            return dt;
        }
        case TDADataType::datBlob:
            return rtl::VarToBytes(v);
        default:
            // Types not listed pass through unchanged.
            return v;
        }
    } catch (const EDataServiceError&) {
        throw;
    } catch (const std::exception&) {
        // Any other conversion failure is reported with the field name and the value as text.
        Refuse(QStringLiteral("字段 %1 的值类型不对: %2").arg(name, rtl::VarToStr(v)));
    }
}

// A typed value as the database takes it.
QVariant ToSql(const rtl::Variant& v, TDADataType type)
{
    if (rtl::VarIsEmptyOrNull(v))
        return QVariant();
    switch (type) {
    case TDADataType::datBoolean:
        return v.toBool() ? 1 : 0; // Boolean columns hold 0/1 on every database
    case TDADataType::datCurrency:
        // Currency is bound as a double.
        return v.value<rtl::Currency>().ToDouble();
    case TDADataType::datDecimal:
        // Decimal is bound as its text, so none of its digits pass through a double.
        return v.value<rtl::Decimal>().ToString();
    case TDADataType::datDateTime:
        return v.toDateTime().toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss")); // as the schema files keep them
    default:
        return v;
    }
}

namespace {

// "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" and "yyyy-MM-dd HH:mm:ss.zzz" (a 'T' for the space too),
// the shapes SQLite keeps, read without a format parser: a listing reads one per cell. Any other
// shape gives nullopt.
std::optional<QDateTime> ReadStoredDateTime(QStringView text)
{
    const qsizetype n = text.size();
    // Only the three shapes' lengths can match; anything else, such as a 16-character "yyyy-MM-dd
    // HH:mm", gives nullopt and falls back to the format loop in FromSql.
    if (n != 10 && n != 19 && n != 23)
        return std::nullopt;
    // Accumulates count decimal digits from position at, and fails on the first non-digit.
    auto digits = [&](qsizetype at, qsizetype count, int& out) {
        out = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    // Time parts start at zero, so a 10-character date reads as midnight.
    int year, month, day, hour = 0, minute = 0, second = 0, ms = 0;
    if (!digits(0, 4, year) || text[4] != u'-' || !digits(5, 2, month) || text[7] != u'-' ||
        !digits(8, 2, day))
        return std::nullopt;
    if (n > 10 && ((text[10] != u' ' && text[10] != u'T') || !digits(11, 2, hour) || text[13] != u':' ||
                   !digits(14, 2, minute) || text[16] != u':' || !digits(17, 2, second)))
        return std::nullopt;
    if (n == 23 && (text[19] != u'.' || !digits(20, 3, ms)))
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    // QDate and QTime validate ranges, so month 13 or minute 61 gives nullopt rather than an
    // invalid date-time.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return rtl::WallClockDateTime(date, time);
}

} // namespace

// A value the database gave, as the field's type (Null for NULL).
rtl::Variant FromSql(const QVariant& v, TDADataType type)
{
    if (v.isNull() || !v.isValid())
        return rtl::Null();
    // Text date-times try the fast reader first, then QDateTime::fromString with 'T' turned into a
    // space, longest format first; text none of them reads becomes Null, never the raw string.
    if (type == TDADataType::datDateTime && v.metaType().id() == QMetaType::QString) {
        if (const std::optional<QDateTime> stored = ReadStoredDateTime(v.toString()))
            return *stored;
        QString text = v.toString();
        text.replace(QLatin1Char('T'), QLatin1Char(' '));
        for (const char* f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(text, QLatin1String(f));
            if (dt.isValid())
                return rtl::WallClockDateTime(dt.date(), dt.time());
        }
        return rtl::Null();
    }
    // A QDateTime from the driver is rebuilt from its date and time alone.
    if (type == TDADataType::datDateTime && v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return rtl::WallClockDateTime(dt.date(), dt.time());
    }
    // Every other value comes back exactly as the driver gave it.
    return v;
}

// A text longer than its declared size is refused on every database (SQLite would keep it).
void CheckSize(const rtl::Variant& v, TDADataType type, int size, const QString& what, const QString& name)
{
    // A size of 0 or less means no declared size; non-text types and Null are never measured.
    if (size <= 0 || !da::IsTextType(type) || rtl::VarIsEmptyOrNull(v))
        return;
    // Length counts QString UTF-16 units.
    const qsizetype length = rtl::VarToStr(v).size();
    if (length > size)
        Refuse(QStringLiteral("%1的字段 %2 最长 %3 个字符，值有 %4 个字符")
                   .arg(what, name)
                   .arg(size)
                   .arg(length));
}

// A declared precision wins, with the scale clamped into 0..precision: (5, 7) gives (5, 5) and (5,
// -1) gives (5, 0). Undeclared money gets (14, 4), and everything else is unset.
NumericRange RangeOf(TDADataType type, int precision, int scale)
{
    if (precision > 0)
        return {precision, std::clamp(scale, 0, precision)};
    if (type == TDADataType::datCurrency)
        return {14, 4};
    return {};
}

QString RangeRefusal(NumericRange range, const QString& what, const QString& name)
{
    // The bound is a 1 followed by precision - scale zeros: (14, 4) gives "10000000000".
    const QString limit = QStringLiteral("1") + QString(range.Precision - range.Scale, u'0');
    return QStringLiteral("%1的字段 %2 的值超出范围：绝对值须小于 %3，最多 %4 位小数")
        .arg(what, name, limit)
        .arg(range.Scale);
}

namespace {

// Whether a plain decimal text ("-0012.50", "1,234.5") fits; nullopt when it is not one.
std::optional<bool> DecimalTextFits(QString text, NumericRange range)
{
    text = text.trimmed();
    // Commas are dropped wherever they stand, so "1,234.5" is read as "1234.5".
    text.remove(u',');
    static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = plain.match(text);
    // Text with no digits at all ("", "+", ".") is not a number here and gives nullopt.
    if (!m.hasMatch() || m.capturedLength(1) + m.capturedLength(2) == 0)
        return std::nullopt;
    // Leading zeros of the whole part and trailing zeros of the fraction are not counted:
    // "-0012.50" has 2 whole digits and 1 decimal, so it fits (4, 2).
    qsizetype whole = m.capturedLength(1);
    for (qsizetype i = m.capturedStart(1); whole > 0 && text[i] == u'0'; ++i)
        --whole;
    qsizetype decimals = m.capturedLength(2);
    for (qsizetype i = m.capturedEnd(2) - 1; decimals > 0 && text[i] == u'0'; --i)
        --decimals;
    return whole <= range.Precision - range.Scale && decimals <= range.Scale;
}

bool DoubleFits(double d, NumericRange range)
{
    if (!std::isfinite(d))
        return false;
    // The column keeps the value rounded at its last decimal: that must fit, and lie within
    // a few units in the last place of what was sent (0.1 + 0.2 is 0.3, 1.23456 is not 1.2346).
    const long double scaled = static_cast<long double>(d) * std::pow(10.0L, range.Scale);
    // With (5, 2), 999.99 scales to 99999, below 10^5, and fits; 1000 scales to 100000 and fails.
    const long double rounded = std::nearbyintl(scaled);
    const long double limit = std::pow(10.0L, range.Precision);
    if (std::fabs(scaled) >= limit || std::fabs(rounded) >= limit)
        return false;
    // The tolerance is 8 epsilon relative to the scaled size, but never below 8 epsilon. For
    // 1.23456 at scale 4, scaled is 12345.6 and rounded is 12346; the gap of 0.4 is far above the
    // tolerance, so it fails.
    const long double noise = 8.0L * DBL_EPSILON * std::max(1.0L, std::fabs(scaled));
    return std::fabs(scaled - rounded) <= noise;
}

// Currency keeps four decimals: compared on its scaled integer, without text.
bool CurrencyFits(const rtl::Currency& c, NumericRange range)
{
    const int whole = range.Precision - range.Scale;
    // The raw scaled integer is widened to 128 bits so that the limit, Scale times 10^whole,
    // cannot overflow.
    const __int128 raw = c.Raw();
    __int128 limit = rtl::Currency::Scale;
    for (int i = 0; i < whole && i < 16; ++i) // 10^16 units lie past any Currency
        limit *= 10;
    if (raw >= limit || raw <= -limit)
        return false;
    // unit is 10^(4 - scale): scale 2 needs a raw value that is a multiple of 100, meaning nothing
    // in the third and fourth decimals. A scale of 4 or more gives unit 1, so every value passes
    // this test.
    std::int64_t unit = 1;
    for (int i = range.Scale; i < 4; ++i)
        unit *= 10;
    return c.Raw() % unit == 0;
}

} // namespace

void CheckRange(const rtl::Variant& given, NumericRange range, const QString& what, const QString& name)
{
    // An unset range or a Null value is not checked.
    if (!range.IsSet() || rtl::VarIsEmptyOrNull(given))
        return;
    std::optional<bool> fits;
    switch (given.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        fits = DoubleFits(given.toDouble(), range);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Integers are checked through their decimal text, so large 64-bit values are not rounded
        // through a double.
        fits = DecimalTextFits(given.toString(), range);
        break;
    case QMetaType::QString: {
        const QString text = given.toString();
        // A string is tried first as plain decimal text; only when that fails and it still parses
        // as a double (an exponent form) is it checked as a double. Otherwise fits stays empty.
        fits = DecimalTextFits(text, range);
        bool isNumber = false;
        const double d = text.trimmed().toDouble(&isNumber);
        if (!fits.has_value() && isNumber) // "1e12"
            fits = DoubleFits(d, range);
        break;
    }
    default:
        // Currency and Decimal are told apart by their registered meta types; any other type
        // leaves fits empty.
        if (given.metaType() == QMetaType::fromType<rtl::Currency>())
            fits = CurrencyFits(given.value<rtl::Currency>(), range);
        else if (given.metaType() == QMetaType::fromType<rtl::Decimal>())
            fits = DecimalTextFits(given.value<rtl::Decimal>().ToString(), range);
        break;
    }
    // Only a definite false refuses; an empty fits means not a number, which is left to ToType.
    if (fits == false)
        Refuse(RangeRefusal(range, what, name));
}

} // namespace ozyserver
