/*
 * Wraps write procedures so that the connection's write lock is held before the handler starts,
 * and runs single statements through ExecKept, turning a failure into EDataServiceError.
 */
#include "core/procedures/WriteProcedure.h"

#include "core/Database.h"
#include "core/KeptStatements.h"

#include <QSqlError>

namespace ozyserver {

QSqlQuery RunSql(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& what)
{
    QSqlQuery q(db);
    if (!ExecKept(q, sql, values))
        throw EDataServiceError(DatabaseFailure(what, q.lastError()));
    return q;
}

ProcedureHandler WriteProcedure(ProcedureHandler handler)
{
    return [handler = std::move(handler)](ProcedureCall& call) {
        // Taken before the handler runs, so its very first read already happens under the lock.
        HoldWriteLock(call.Connection);
        handler(call);
    };
}

void RegisterWriteProcedure(DataServices& services, const QString& commandName, ProcedureHandler handler)
{
    services.RegisterProcedure(commandName, WriteProcedure(std::move(handler)));
}

} // namespace ozyserver
