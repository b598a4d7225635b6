#pragma once
// Procedures that write. On SQLite a transaction that reads first and writes later cannot wait
// for the write lock (another writer's commit makes its snapshot stale and SQLite answers
// "busy" at once); taking the lock with the transaction's first statement makes it wait its
// turn under the busy timeout instead. PostgreSQL locks rows as it goes: nothing to do there.

#include "core/DataService.h"

namespace ozyserver {

// Takes SQLite's write lock for the caller's transaction now (a statement that changes no row),
// waiting up to WriteLockDeadlineMs while other writers hold it; does nothing on other
// databases. Call before the transaction's first read. Raises EDataServiceError when the
// lock does not come.
void HoldWriteLock(QSqlDatabase& db);
inline constexpr int WriteLockDeadlineMs = 60000;

// The handler run after HoldWriteLock; what RegisterWriteProcedure registers.
ProcedureHandler WriteProcedure(ProcedureHandler handler);

// Registers a procedure that writes: every procedure that changes rows should come this way.
void RegisterWriteProcedure(DataServices& services, const QString& commandName, ProcedureHandler handler);

// True for a connection to SQLite.
bool IsSqlite(const QSqlDatabase& db);

// Prepares and runs one statement in the caller's transaction; raises EDataServiceError with
// `what` and the database's message on failure.
QSqlQuery RunSql(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& what);

} // namespace ozyserver
