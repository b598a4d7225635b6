#pragma once
// Procedures that write: each takes SQLite's write lock before its first read
// (core/WriteLock.h says why).

#include "core/DataService.h"
#include "core/WriteLock.h"

namespace ozyserver {

// The handler run after HoldWriteLock; what RegisterWriteProcedure registers.
ProcedureHandler WriteProcedure(ProcedureHandler handler);

// Registers a procedure that writes: every procedure that changes rows should come this way.
void RegisterWriteProcedure(DataServices& services, const QString& commandName, ProcedureHandler handler);

// Prepares and runs one statement in the caller's transaction; raises EDataServiceError with
// `what` and the database's message on failure.
QSqlQuery RunSql(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& what);

} // namespace ozyserver
