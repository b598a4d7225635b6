#pragma once
// Transactions that read before they write. On SQLite such a transaction cannot wait for the
// write lock (another writer's commit makes its snapshot stale and SQLite answers "busy" at
// once); taking the lock with the transaction's first statement makes it wait its turn under
// the busy timeout instead. PostgreSQL locks rows as it goes: nothing to do there.

#include <QSqlDatabase>
#include <QString>

namespace ozyserver {

// Takes SQLite's write lock for the caller's transaction now (a statement that changes no row),
// waiting up to WriteLockDeadlineMs while other writers hold it; does nothing on other
// databases. Call before the transaction's first read. Raises EDataServiceError when the
// lock does not come.
void HoldWriteLock(QSqlDatabase& db);
inline constexpr int WriteLockDeadlineMs = 60000;

// True for a connection to SQLite.
bool IsSqlite(const QSqlDatabase& db);

// " FOR UPDATE" on PostgreSQL, empty on SQLite (whose write lock, HoldWriteLock, covers the rows
// already): append to a SELECT of rows the transaction will change.
QString ForUpdate(const QSqlDatabase& db);

} // namespace ozyserver
