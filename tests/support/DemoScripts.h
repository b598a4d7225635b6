#pragma once
// The reference server's demo script operations (server/services/System/demo/scripts.sql), read
// by the tests that compile or run them.

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

namespace testsupport {

// The values of the Sys_Script row whose first value is AScriptID, by column name, quotes
// unescaped; empty when there is no such row.
inline QHash<QString, QString> DemoScriptRow(const QString& AScriptID)
{
    QFile f(SourceDir() + QStringLiteral("/server/services/System/demo/scripts.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString sql = QString::fromUtf8(f.readAll());
    const int at = sql.indexOf(QStringLiteral("('%1',").arg(AScriptID));
    const int insert = sql.lastIndexOf(QStringLiteral("INSERT INTO Sys_Script ("), at);
    if (at < 0 || insert < 0)
        return {};
    const int open = sql.indexOf(QLatin1Char('('), insert);
    const QStringList columns =
        sql.mid(open + 1, sql.indexOf(QLatin1Char(')'), open) - open - 1).split(QLatin1Char(','));
    QHash<QString, QString> row;
    int i = at + 1;
    for (const QString& column : columns) {
        while (i < sql.size() && (sql.at(i).isSpace() || sql.at(i) == QLatin1Char(',')))
            ++i;
        QString value;
        if (sql.at(i) == QLatin1Char('\'')) {
            for (++i; i < sql.size(); ++i) {
                if (sql.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += sql.at(i);
            }
        } else {
            while (i < sql.size() && sql.at(i) != QLatin1Char(',') && sql.at(i) != QLatin1Char(')'))
                value += sql.at(i++);
        }
        row.insert(column.trimmed(), value.trimmed());
    }
    return row;
}

} // namespace testsupport
