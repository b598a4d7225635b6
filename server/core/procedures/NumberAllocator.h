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

} // namespace ozyserver
