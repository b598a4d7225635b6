#pragma once
// The change log: one row per accepted change of a logged table, written in the changing
// transaction so that a change is never kept without its record nor a record without its
// change. The data service writes one for every change of a delta to a table whose
// definition says "changelog = <LogTable>"; procedures write their own through
// WriteChangeLog. The log table has Sys_ChangeLog's columns (ChangeLogColumns): the table,
// the row's key ("a;b" for several key fields), insert/update/delete, the operator, the
// office, the time ('yyyy-MM-dd hh:mm:ss') and the values before and after as JSON objects
// by field name (for an update only what it wrote; NULL where there is no side).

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
    QString OfficeID;
    QDateTime Time; // the current time when invalid
    QVariantMap OldValues;
    QVariantMap NewValues;
};

// The columns every log table has; the start-up check reads them.
QStringList ChangeLogColumns();

// A row's values as the log keeps them: a JSON object, Currency and decimals as their exact
// text, date-times as 'yyyy-MM-dd hh:mm:ss'. An empty map gives an empty string.
QString ChangeLogValues(const QVariantMap& values);

// Writes the entry into the log table (a name from the definitions or the code) in the
// caller's transaction; raises EDataServiceError when the name is not one or the database
// refuses.
void WriteChangeLog(QSqlDatabase& db, const QString& logTable, const ChangeLogEntry& entry);

// The entry for one change of a client's delta to a table of the definitions, by the caller.
// `applied` is what the server wrote beyond the client's values (stamped columns, a
// generated key, database defaults): those values replace the client's. Fields the client
// may not write (read-only, client-only) are never logged; an update logs the fields it
// changed and the stamps the server wrote.
ChangeLogEntry ChangeLogEntryFor(const TableDefinition& table, const da::TDADelta& delta,
                                 const da::TDADeltaChange& change, const CallerInfo& caller,
                                 const da::TDAChangeResult& applied = {});

// Writes the entry of ChangeLogEntryFor into the table's change log (table.ChangeLog, which
// must not be empty), in the caller's transaction, and returns it.
ChangeLogEntry LogDeltaChange(QSqlDatabase& db, const TableDefinition& table, const da::TDADelta& delta,
                              const da::TDADeltaChange& change, const CallerInfo& caller,
                              const da::TDAChangeResult& applied = {});

} // namespace ozyserver
