#pragma once
// Numbers handed out by named counters (receipt, invoice, admission numbers...): one row per
// counter and period in Sys_Counter, taken inside the caller's transaction. The row stays
// locked until that transaction ends, so two takers never get one number; a rollback gives
// the number back, so a failed procedure leaves no gap.

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace ozyserver {

// A number's text: Prefix, then the date in DatePattern (none when empty), then the count
// zero-padded to Digits. Each prefix and date has its own count, starting at 1, so a
// date-prefixed number restarts every day.
struct NumberFormat
{
    QString Prefix;
    QString DatePattern; // a QDate format such as "yyyyMMdd"
    int Digits = 6;

    // The counter's period for a date: the prefix and the formatted date.
    QString Period(const QDate& date) const;
    // Raises EDataServiceError when the count needs more than Digits digits.
    QString Format(const QDate& date, qint64 count) const;
};

// The next count of the counter in the period (1 for a new one), in the caller's transaction.
// Raises EDataServiceError when the database refuses.
qint64 TakeCount(QSqlDatabase& db, const QString& counter, const QString& period = {});

// The first of `count` (>= 1) consecutive counts taken at once, in one statement: a procedure
// booking many rows numbers them first..first + count - 1.
qint64 TakeCounts(QSqlDatabase& db, const QString& counter, int count, const QString& period = {});

// The next number of the counter as the format writes it for the date.
QString TakeNumber(QSqlDatabase& db, const QString& counter, const NumberFormat& format,
                   const QDate& date = QDate::currentDate());

// The counter that numbers an integer key column ("Key:base_recipegroupmaster", period
// "groupid"): one per physical table and column, whatever the spelling.
QString KeyCounterName(const QString& table);
QString KeyCounterPeriod(const QString& column);

// The first of `count` new keys of an integer key column, in the caller's transaction: past the
// column's counter and past the greatest key stored, so keys written by the base-data editors
// (GetFieldMaxValue) and by procedures never meet. The counter keeps the last key taken and
// stays locked until the transaction ends, so concurrent takers queue and never share a key.
// `table` and `column` go into SQL as they are: trusted names only.
qint64 TakeKey(QSqlDatabase& db, const QString& table, const QString& column, int count = 1);

} // namespace ozyserver
