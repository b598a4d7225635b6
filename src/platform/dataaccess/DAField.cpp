/*
 * TDAField describes one column of a TDADataTable and reads and writes the current record's value
 * through that table, so every typed getter and setter goes through Value and SetValue. Coerce
 * turns an incoming Variant into the field's storage type, checks integer ranges and raises a
 * conversion error naming the value, type and field. FromText parses text into the same types and
 * passes integers and floats on to Coerce. DisplayTextOf renders a value with a column format, the
 * field's own format attribute, or a fixed form per type. Layout and type changes call back into
 * the table, and changing the type requires CheckInactive to pass.
 */
#include "platform/dataaccess/DAField.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAStorage.h"
#include "platform/rtl/DisplayFormat.h"
#include "platform/rtl/Format.h"

#include <QUuid>

#include <limits>

namespace da {

TDAField::TDAField(TDADataTable* table, const QString& name, TDADataType type, int size, TFieldKind kind)
    : m_table(table), m_name(name), m_type(type), m_size(size), m_kind(kind)
{
    // Numeric fields default to right alignment; every other field keeps the class default.
    if (IsNumericType(type))
        m_alignment = TAlignment::taRightJustify;
}

void TDAField::SetDataType(TDADataType t)
{
    // The type may change only when the table's CheckInactive check passes.
    m_table->CheckInactive();
    m_type = t;
}

void TDAField::SetVisible(bool v)
{
    // Only a real change of visibility asks the table to redo its field layout.
    if (m_visible == v)
        return;
    m_visible = v;
    m_table->FieldLayoutChanged();
}

void TDAField::SetLookupSource(TDADataSource* source)
{
    m_lookupSource = source;
    // Cached lookups from the previous source are dropped so that they are not reused.
    ClearLookupCache();
}

Variant TDAField::Value() const
{
    return m_table->FieldValue(this);
}
void TDAField::SetValue(const Variant& v)
{
    m_table->SetFieldValue(this, v);
}
Variant TDAField::OldValue() const
{
    return m_table->FieldOldValue(this);
}

bool TDAField::IsNull() const
{
    // A field counts as null when its value is empty or null.
    return rtl::VarIsEmptyOrNull(Value());
}

QString TDAField::AsString() const
{
    const Variant v = Value();
    if (rtl::VarIsEmptyOrNull(v))
        return QString();
    // Blob bytes are decoded as UTF-8 text.
    if (m_type == TDADataType::datBlob)
        return QString::fromUtf8(v.toByteArray());
    return rtl::VarToStr(v);
}
void TDAField::SetAsString(const QString& s)
{
    SetValue(Variant(s));
}
int TDAField::AsInteger() const
{
    // The typed getters give 0, false or a default-constructed value for a null field instead of
    // converting it.
    return IsNull() ? 0 : rtl::VarToInt(Value());
}
void TDAField::SetAsInteger(int v)
{
    SetValue(Variant(v));
}
qint64 TDAField::AsLargeInt() const
{
    return IsNull() ? 0 : rtl::VarToInt64(Value());
}
void TDAField::SetAsLargeInt(qint64 v)
{
    SetValue(Variant(qlonglong(v)));
}
double TDAField::AsFloat() const
{
    return IsNull() ? 0.0 : rtl::VarToFloat(Value());
}
void TDAField::SetAsFloat(double v)
{
    SetValue(Variant(v));
}
rtl::Currency TDAField::AsCurrency() const
{
    return IsNull() ? rtl::Currency() : rtl::VarToCurr(Value());
}
void TDAField::SetAsCurrency(rtl::Currency v)
{
    SetValue(Variant::fromValue(v));
}
rtl::Decimal TDAField::AsDecimal() const
{
    return IsNull() ? rtl::Decimal() : rtl::VarToDecimal(Value());
}
void TDAField::SetAsDecimal(const rtl::Decimal& v)
{
    SetValue(Variant::fromValue(v));
}
QDateTime TDAField::AsDateTime() const
{
    return IsNull() ? QDateTime() : rtl::VarToDateTime(Value());
}
void TDAField::SetAsDateTime(const QDateTime& v)
{
    // An invalid date-time is written as a wall-clock value when the rtl recognises it as one, and
    // as null otherwise.
    if (v.isValid())
        SetValue(Variant(v));
    else if (rtl::IsWallClock(v)) // a local time in a daylight-saving gap
        SetValue(Variant(rtl::WallClockDateTime(v.date(), v.time())));
    else
        SetValue(rtl::Null());
}
bool TDAField::AsBoolean() const
{
    return IsNull() ? false : rtl::VarToBool(Value());
}
void TDAField::SetAsBoolean(bool v)
{
    SetValue(Variant(v));
}

QString TDAField::DisplayText() const
{
    return DisplayTextOf(Value());
}

QString TDAField::DisplayFormat() const
{
    // Only numeric types have a display format. A blank attribute falls back to the default
    // currency format, or to none.
    if (!IsNumericType(m_type))
        return QString();
    const QString own = m_attributes.Values(QStringLiteral("Properties.DisplayFormat"));
    if (!own.trimmed().isEmpty())
        return own;
    return m_type == TDADataType::datCurrency ? rtl::DefaultCurrencyFormat() : QString();
}

QString TDAField::DisplayTextOf(const Variant& v, const QString& columnFormat) const
{
    if (rtl::VarIsEmptyOrNull(v))
        return QString();
    // A column's own format overrides the field's.
    const QString displayFormat = columnFormat.isEmpty() ? DisplayFormat() : columnFormat;
    if (!displayFormat.isEmpty()) {
        if (IsIntegerType(m_type) || m_type == TDADataType::datFloat || m_type == TDADataType::datSingleFloat)
            return rtl::FormatDisplayValue(displayFormat, v, rtl::TDisplayKind::Number);
        switch (m_type) {
        case TDADataType::datCurrency:
            return rtl::FormatDisplayValue(displayFormat, v, rtl::TDisplayKind::Currency);
        case TDADataType::datDecimal:
            return rtl::FormatDisplayValue(displayFormat, rtl::VarFromDecimal(rtl::VarToDecimal(v)),
                                           rtl::TDisplayKind::Number);
        case TDADataType::datDateTime:
            return rtl::FormatDisplayValue(displayFormat, v, rtl::TDisplayKind::DateTime);
        default:
            break;
        }
    }
    switch (m_type) {
    case TDADataType::datDecimal:
        return rtl::VarToDecimal(v).ToString();
    case TDADataType::datFloat:
    case TDADataType::datSingleFloat:
        // A positive scale gives that many fixed decimals, otherwise up to 15 significant digits.
        // Example: scale 2 turns 3.14159 into "3.14".
        return m_scale > 0 ? QString::number(rtl::VarToFloat(v), 'f', m_scale)
                           : QString::number(rtl::VarToFloat(v), 'g', 15);
    case TDADataType::datDateTime: {
        const QDateTime dt = rtl::VarToDateTime(v);
        // A value at exactly midnight shows the date only. Any other time adds hours, minutes and
        // seconds.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case TDADataType::datBoolean:
        return rtl::VarToBool(v) ? QStringLiteral("True") : QStringLiteral("False");
    case TDADataType::datBlob:
        return QStringLiteral("(BLOB)");
    default:
        return rtl::VarToStr(v);
    }
}

namespace {

QString TypeWord(TDADataType t)
{
    // GUIDs are text types but are named separately in messages.
    if (IsTextType(t) && t != TDADataType::datGuid)
        return QStringLiteral("string");
    if (IsIntegerType(t))
        return QStringLiteral("integer");
    switch (t) {
    case TDADataType::datBoolean:
        return QStringLiteral("Boolean");
    case TDADataType::datFloat:
    case TDADataType::datSingleFloat:
        return QStringLiteral("float");
    case TDADataType::datCurrency:
        return QStringLiteral("currency");
    case TDADataType::datDecimal:
        return QStringLiteral("decimal");
    case TDADataType::datDateTime:
        return QStringLiteral("date-time");
    case TDADataType::datGuid:
        return QStringLiteral("GUID");
    case TDADataType::datBlob:
        return QStringLiteral("blob");
    default:
        return QStringLiteral("unknown");
    }
}

// 64-bit types have no entry here and get no range check.
bool IntRange(TDADataType t, qint64& lo, qint64& hi)
{
    switch (t) {
    case TDADataType::datInteger:
    case TDADataType::datAutoInc:
        lo = std::numeric_limits<qint32>::min();
        hi = std::numeric_limits<qint32>::max();
        return true;
    case TDADataType::datSmallInt:
        lo = -32768;
        hi = 32767;
        return true;
    case TDADataType::datShortInt:
        lo = -128;
        hi = 127;
        return true;
    case TDADataType::datByte:
        lo = 0;
        hi = 255;
        return true;
    case TDADataType::datWord:
        lo = 0;
        hi = 65535;
        return true;
    case TDADataType::datCardinal:
        lo = 0;
        hi = 4294967295LL;
        return true;
    default:
        return false;
    }
}

[[noreturn]] void BadValue(const TDAField& f, const QString& text)
{
    // Reports the value, the field type's word and the field name as a conversion error.
    throw rtl::EConvertError(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                                 .arg(text, TypeWord(f.DataType()), f.Name()));
}

QString TextOf(const Variant& v)
{
    // Bytes are shown as Base64 so that the message stays readable text.
    if (v.metaType().id() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray().toBase64());
    return v.toString();
}

} // namespace

Variant TDAField::Coerce(const Variant& v) const
{
    if (rtl::VarIsEmptyOrNull(v))
        return rtl::Null();
    const int id = v.metaType().id();
    const bool text = IsTextType(m_type);
    // For every type except text and blob, an empty string means null.
    if (id == QMetaType::QString && !text && m_type != TDADataType::datBlob &&
        static_cast<const QString*>(v.constData())->isEmpty())
        return rtl::Null();
    try {
        if (text) {
            if (m_type == TDADataType::datGuid && id == QMetaType::QUuid)
                return Variant(v.toUuid().toString(QUuid::WithBraces).toUpper());
            return id == QMetaType::QString ? v : Variant(rtl::VarToStr(v));
        }
        if (IsIntegerType(m_type)) {
            if (m_type == TDADataType::datLargeUInt)
                return Variant(
                    qulonglong(id == QMetaType::ULongLong ? v.toULongLong() : quint64(rtl::VarToInt64(v))));
            // Int and LongLong payloads are read directly, and any other type goes through the rtl
            // conversion.
            const qint64 x = id == QMetaType::Int ? qint64(*static_cast<const int*>(v.constData()))
                             : id == QMetaType::LongLong
                                 ? qint64(*static_cast<const qlonglong*>(v.constData()))
                                 : rtl::VarToInt64(v);
            // An Int is already in range for a 32-bit integer field, so it is returned unchanged.
            if (id == QMetaType::Int &&
                (m_type == TDADataType::datInteger || m_type == TDADataType::datAutoInc))
                return v; // already the field's type and range
            qint64 lo = 0, hi = 0;
            // Example: 40000 for a small-integer field exceeds 32767 and raises "'40000' is not a
            // valid integer value for field …".
            if (IntRange(m_type, lo, hi) && (x < lo || x > hi))
                BadValue(*this, QString::number(x));
            if (m_type == TDADataType::datLargeInt || m_type == TDADataType::datLargeAutoInc)
                return Variant(qlonglong(x));
            if (m_type == TDADataType::datCardinal)
                return Variant(uint(x));
            return Variant(int(x));
        }
        switch (m_type) {
        case TDADataType::datBoolean:
            return id == QMetaType::Bool ? v : Variant(rtl::VarToBool(v));
        case TDADataType::datFloat:
            return id == QMetaType::Double ? v : Variant(rtl::VarToFloat(v));
        case TDADataType::datSingleFloat:
            // A single float is rounded to float precision but stored as a double.
            return Variant(double(float(id == QMetaType::Double ? v.toDouble() : rtl::VarToFloat(v))));
        case TDADataType::datCurrency:
            return id == CurrencyTypeId() ? v : Variant::fromValue(rtl::VarToCurr(v));
        case TDADataType::datDecimal:
            return id == qMetaTypeId<rtl::Decimal>() ? v : Variant::fromValue(rtl::VarToDecimal(v));
        case TDADataType::datDateTime: {
            if (id == QMetaType::QDateTime) {
                const QDateTime& dt = *static_cast<const QDateTime*>(v.constData());
                if (dt.isValid())
                    return v;
                // Qt has no valid local value for a time in a daylight-saving gap; the rtl has.
                return rtl::IsWallClock(dt) ? Variant(rtl::WallClockDateTime(dt.date(), dt.time()))
                                            : rtl::Null();
            }
            // A bare date becomes midnight wall-clock time.
            if (id == QMetaType::QDate)
                return Variant(rtl::WallClockDateTime(v.toDate(), QTime(0, 0)));
            return Variant(rtl::VarToDateTime(v));
        }
        case TDADataType::datBlob:
            return id == QMetaType::QByteArray ? v : Variant(rtl::VarToBytes(v));
        default:
            break;
        }
    } catch (const rtl::Exception&) {
        BadValue(*this, TextOf(v));
    }
    // Types without a case here cannot hold any value.
    BadValue(*this, TextOf(v));
}

Variant TDAField::FromText(const QString& text) const
{
    if (IsTextType(m_type)) {
        // GUID text must parse as a GUID unless it is empty, and it is kept exactly as written.
        if (m_type == TDADataType::datGuid && !text.isEmpty() && QUuid::fromString(text).isNull())
            BadValue(*this, text);
        return Variant(text);
    }
    const QString t = text.trimmed();
    // Blank text means null, except for a blob, where it decodes to an empty byte array.
    if (t.isEmpty() && m_type != TDADataType::datBlob)
        return rtl::Null();
    bool ok = false;
    Variant v;
    if (IsIntegerType(m_type)) {
        if (m_type == TDADataType::datLargeUInt) {
            v = Variant(t.toULongLong(&ok));
        } else {
            v = Variant(qlonglong(t.toLongLong(&ok)));
        }
        if (!ok)
            BadValue(*this, text);
        return Coerce(v);
    }
    switch (m_type) {
    case TDADataType::datBoolean:
        // Booleans accept "true" or "false" in any case, or "1" or "0".
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            return Variant(true);
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
            return Variant(false);
        BadValue(*this, text);
    case TDADataType::datFloat:
    case TDADataType::datSingleFloat: {
        const double d = t.toDouble(&ok);
        if (!ok)
            BadValue(*this, text);
        return Coerce(Variant(d));
    }
    case TDADataType::datCurrency: {
        rtl::Currency c;
        if (!rtl::Currency::TryParse(t, c))
            BadValue(*this, text);
        return Variant::fromValue(c);
    }
    case TDADataType::datDecimal: {
        rtl::Decimal d;
        if (!rtl::Decimal::TryParse(t, d))
            BadValue(*this, text);
        return Variant::fromValue(d);
    }
    case TDADataType::datDateTime: {
        // Text without a zone is a wall clock: built through the rtl so that a time in a
        // daylight-saving gap keeps the clock time written (Qt alone would move it on).
        if (t.size() > 11 && t[10] == QLatin1Char('T')) {
            // When the 11th character is 'T', the date and clock parts are read separately as a
            // wall clock. A part that fails to parse falls through to the general parser.
            const QString clock = t.mid(11);
            const QTime time = QTime::fromString(clock, Qt::ISODateWithMs);
            const QDate date = QDate::fromString(t.left(10), Qt::ISODate);
            if (date.isValid() && time.isValid())
                return Variant(rtl::WallClockDateTime(date, time));
        }
        // Full ISO text is tried first, then a bare ISO date at midnight.
        QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(t, Qt::ISODate);
            if (d.isValid())
                dt = rtl::WallClockDateTime(d, QTime(0, 0));
        }
        if (!dt.isValid())
            BadValue(*this, text);
        // Text carrying a zone or offset is converted to local time.
        if (dt.timeSpec() != Qt::LocalTime)
            dt = dt.toLocalTime();
        return Variant(dt);
    }
    case TDADataType::datBlob: {
        // Blobs are strict Base64. Any decoding error, or a replacement character in the text, is
        // rejected.
        const auto r = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r || t.contains(QChar(0xFFFD)))
            BadValue(*this, text);
        return Variant(*r);
    }
    default:
        // Any other type cannot be parsed from text.
        BadValue(*this, text);
    }
}

} // namespace da
