#include "core/procedures/WriteProcedure.h"

#include "core/Database.h"

#include <QSqlError>

namespace ozyserver {

QSqlQuery RunSql(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& what)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw EDataServiceError(DatabaseFailure(what, q.lastError()));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw EDataServiceError(DatabaseFailure(what, q.lastError()));
    return q;
}

ProcedureHandler WriteProcedure(ProcedureHandler handler)
{
    return [handler = std::move(handler)](ProcedureCall& call) {
        HoldWriteLock(call.Connection);
        handler(call);
    };
}

void RegisterWriteProcedure(DataServices& services, const QString& commandName, ProcedureHandler handler)
{
    services.RegisterProcedure(commandName, WriteProcedure(std::move(handler)));
}

} // namespace ozyserver
