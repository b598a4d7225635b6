/*
 * Converts money between database values and rtl::Currency, checks computed amounts against the
 * money column's range, and sums stored amounts in fixed point. SumCurrency passes each row
 * through CurrencyFromSql, so values from both databases are rounded the same way.
 */
#include "core/procedures/Money.h"

#include "core/DataService.h"
#include "core/DataValues.h"
#include "core/Database.h"
#include "core/KeptStatements.h"
#include "core/WriteLock.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlError>

namespace ozyserver {

rtl::Currency CurrencyFromSql(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return rtl::Currency();
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return rtl::Currency(std::int64_t(value.toLongLong()));
    case QMetaType::Double:
        return rtl::Currency::FromDouble(value.toDouble());
    default:
        break;
    }
    rtl::Currency out;
    // Exact text such as PostgreSQL's NUMERIC is parsed directly; the double fallback below runs
    // only when TryParse refuses the text, and text that is not a number raises.
    if (rtl::Currency::TryParse(value.toString(), out))
        return out;
    // More than four decimals: round as a double would.
    bool ok = false;
    const double d = value.toString().toDouble(&ok);
    if (!ok)
        throw EDataServiceError(QStringLiteral("金额 %1 不是数字").arg(value.toString()));
    return rtl::Currency::FromDouble(d);
}

QVariant CurrencyToSql(const rtl::Currency& value)
{
    return value.ToString();
}

const rtl::Currency& CheckAmount(const rtl::Currency& value, const QString& command, const QString& field)
{
    CheckRange(QVariant::fromValue(value), RangeOf(da::TDADataType::datCurrency, 0, 0),
               QStringLiteral("存储过程 %1 ").arg(command), field);
    return value;
}

rtl::Currency SumCurrency(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // PostgreSQL's NUMERIC as its exact text rather than a double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // A settlement sums thousands of lines: on PostgreSQL they stay in the database.
    const QString text = IsSqlite(db) ? sql : QStringLiteral("SELECT SUM(v) FROM (%1) AS s (v)").arg(sql);
    if (!ExecKept(q, text, values))
        throw EDataServiceError(DatabaseFailure(QStringLiteral("金额合计失败"), q.lastError()));
    rtl::Currency total;
    while (q.next())
        total += CurrencyFromSql(q.value(0));
    return total;
}

} // namespace ozyserver
