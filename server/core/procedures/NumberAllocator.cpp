#include "core/procedures/NumberAllocator.h"

#include "core/DataService.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

#include <algorithm>

namespace ozyserver {

QString NumberFormat::Period(const QDate& date) const
{
    return DatePattern.isEmpty() ? Prefix : Prefix + date.toString(DatePattern);
}

QString NumberFormat::Format(const QDate& date, qint64 count) const
{
    const QString digits = QString::number(count);
    if (digits.size() > Digits)
        throw EDataServiceError(QStringLiteral("编号 %1 已用完（%2 位）").arg(Period(date)).arg(Digits));
    return Period(date) + digits.rightJustified(Digits, QLatin1Char('0'));
}

qint64 TakeCount(QSqlDatabase& db, const QString& counter, const QString& period)
{
    return TakeCounts(db, counter, 1, period);
}

qint64 TakeCounts(QSqlDatabase& db, const QString& counter, int count, const QString& period)
{
    if (count < 1)
        throw EDataServiceError(QStringLiteral("未能取得编号 %1：数量 %2").arg(counter).arg(count));
    // One statement on both databases: the upsert locks the counter's row (as SELECT ... FOR
    // UPDATE would) until the caller's transaction ends; a second taker waits for it and then
    // counts on from what was committed. A counter's first taker makes its row.
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES (?, ?, ?) "
                              "ON CONFLICT (CounterName, Period) "
                              "DO UPDATE SET LastValue = Sys_Counter.LastValue + excluded.LastValue "
                              "RETURNING LastValue"),
               // A default (null) period binds as NULL, which the key column refuses.
               {counter, period.isNull() ? QStringLiteral("") : period, count},
               QStringLiteral("未能取得编号 %1").arg(counter));
    if (!q.next())
        throw EDataServiceError(QStringLiteral("未能取得编号 %1").arg(counter));
    return q.value(0).toLongLong() - count + 1;
}

QString TakeNumber(QSqlDatabase& db, const QString& counter, const NumberFormat& format, const QDate& date)
{
    return format.Format(date, TakeCount(db, counter, format.Period(date)));
}

QString KeyCounterName(const QString& table)
{
    return QStringLiteral("Key:") + table.toLower();
}

QString KeyCounterPeriod(const QString& column)
{
    return column.toLower();
}

qint64 TakeKey(QSqlDatabase& db, const QString& table, const QString& column, int count)
{
    const QString counter = KeyCounterName(table);
    const QString period = KeyCounterPeriod(column);
    // Taking the counter first locks its row: the MAX below then sees every key a taker before
    // this one committed.
    const qint64 counted = TakeCount(db, counter, period);
    QSqlQuery max = RunSql(db, QStringLiteral("SELECT MAX(%1) FROM %2").arg(column, table), {},
                           QStringLiteral("未能读取 %1.%2").arg(table, column));
    const qint64 greatest = max.next() && !max.value(0).isNull() ? max.value(0).toLongLong() : 0;
    const qint64 first = std::max(counted, greatest + 1);
    const qint64 last = first + std::max(count, 1) - 1;
    if (last != counted)
        RunSql(db,
               QStringLiteral("UPDATE Sys_Counter SET LastValue = ? WHERE CounterName = ? AND Period = ?"),
               {last, counter, period}, QStringLiteral("未能保留 %1.%2 的键值").arg(table, column));
    return first;
}

} // namespace ozyserver
