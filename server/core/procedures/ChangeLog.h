#pragma once
// The change log: one row per accepted change of a logged table, written in the changing
// transaction so that a change is never kept without its record nor a record without its
// change. The log table has Sys_ChangeLog's columns: the table, the row's key ("a;b" for
// several key fields), insert/update/delete, the operator, the time ('yyyy-MM-dd hh:mm:ss')
// and the values before and after as JSON objects by field name (for an update only the
// changed fields; NULL where there is no side).

#include "core/DataService.h"

#include <QDateTime>
#include <QVariantMap>

namespace ozyserver {

struct ChangeLogEntry
{
    QString TableName;
    QString KeyValue;
    QString Operation; // "insert", "update" or "delete"
    QString OpID;
    QDateTime Time; // the current time when invalid
    QVariantMap OldValues;
    QVariantMap NewValues;
};

// A row's values as the log keeps them: a JSON object, Currency and decimals as their exact
// text, date-times as 'yyyy-MM-dd hh:mm:ss'. An empty map gives an empty string.
QString ChangeLogValues(const QVariantMap& values);

// Writes the entry into the log table (a trusted name) in the caller's transaction; raises
// EDataServiceError when the database refuses.
void WriteChangeLog(QSqlDatabase& db, const QString& logTable, const ChangeLogEntry& entry);

// The entry for one change of a client's delta to a table of the definitions, by the caller.
ChangeLogEntry ChangeLogEntryFor(const TableDefinition& table, const da::TDADelta& delta,
                                 const da::TDADeltaChange& change, const CallerInfo& caller);

// What the data service calls for a table whose definition names a change log.
void LogDeltaChange(QSqlDatabase& db, const TableDefinition& table, const da::TDADelta& delta,
                    const da::TDADeltaChange& change, const CallerInfo& caller);

} // namespace ozyserver
