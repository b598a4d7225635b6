#include "core/DataValues.h"

#include "core/DataService_p.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Decimal.h"

#include <QDateTime>
#include <QRegularExpression>

namespace ozyserver {

using da::TDADataType;

// Identifiers come from the server's own definitions; checked anyway before they enter SQL.
const QString& Ident(const QString& name)
{
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ok.match(name).hasMatch())
        Refuse(QStringLiteral("不是合法的名称: %1").arg(name));
    return name;
}

// A client's value converted to the field's type; raises naming the field when it does not convert.
rtl::Variant ToType(const rtl::Variant& v, TDADataType type, const QString& name)
{
    if (rtl::VarIsEmptyOrNull(v))
        return rtl::Null();
    try {
        if (da::IsTextType(type))
            return rtl::VarToStr(v);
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
            if (!dt.isValid())
                Refuse(QStringLiteral("字段 %1 的值不是日期时间").arg(name));
            return dt;
        }
        case TDADataType::datBlob:
            return rtl::VarToBytes(v);
        default:
            return v;
        }
    } catch (const EDataServiceError&) {
        throw;
    } catch (const std::exception&) {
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
        return v.value<rtl::Currency>().ToDouble();
    case TDADataType::datDecimal:
        return v.value<rtl::Decimal>().ToString();
    case TDADataType::datDateTime:
        return v.toDateTime().toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss")); // as the schema files keep them
    default:
        return v;
    }
}

// A value the database gave, as the field's type (Null for NULL).
rtl::Variant FromSql(const QVariant& v, TDADataType type)
{
    if (v.isNull() || !v.isValid())
        return rtl::Null();
    if (type == TDADataType::datDateTime && v.metaType().id() == QMetaType::QString) {
        QString text = v.toString();
        text.replace(QLatin1Char('T'), QLatin1Char(' '));
        for (const char* f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(text, QLatin1String(f));
            if (dt.isValid())
                return rtl::WallClockDateTime(dt.date(), dt.time());
        }
        return rtl::Null();
    }
    if (type == TDADataType::datDateTime && v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return rtl::WallClockDateTime(dt.date(), dt.time());
    }
    return v;
}

// A text longer than its declared size is refused on every database (SQLite would keep it).
void CheckSize(const rtl::Variant& v, TDADataType type, int size, const QString& what, const QString& name)
{
    if (size <= 0 || !da::IsTextType(type) || rtl::VarIsEmptyOrNull(v))
        return;
    const qsizetype length = rtl::VarToStr(v).size();
    if (length > size)
        Refuse(QStringLiteral("%1的字段 %2 最长 %3 个字符，值有 %4 个字符")
                   .arg(what, name)
                   .arg(size)
                   .arg(length));
}

} // namespace ozyserver
