#pragma once
// Time columns read straight from the test database, as text comparable with the client's.

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace testsupport {

// A time column's value as QSqlQuery reads it (a date-time from PostgreSQL, ISO text from
// SQLite), to the second; "(null)" for NULL or what is no time.
inline QString TimeToSecond(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("(null)");
    QDateTime t = value.toDateTime();
    if (!t.isValid())
        t = QDateTime::fromString(value.toString().left(19).replace(QLatin1Char(' '), QLatin1Char('T')),
                                  Qt::ISODate);
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QStringLiteral("(null)");
}

} // namespace testsupport
