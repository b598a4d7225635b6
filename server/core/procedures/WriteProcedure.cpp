#include "core/procedures/WriteProcedure.h"

#include <QSqlDriver>
#include <QSqlError>

namespace ozyserver {

bool IsSqlite(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QSQLITE");
}

QSqlQuery RunSql(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& what)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw EDataServiceError(QStringLiteral("%1: %2").arg(what, q.lastError().text()));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw EDataServiceError(QStringLiteral("%1: %2").arg(what, q.lastError().text()));
    return q;
}

void HoldWriteLock(QSqlDatabase& db)
{
    if (!IsSqlite(db))
        return;
    // Any UPDATE takes the lock when it starts, whether or not a row matches.
    RunSql(db, QStringLiteral("UPDATE Sys_Counter SET LastValue = LastValue WHERE CounterName = ?"),
           {QString()}, QStringLiteral("数据库忙，未能开始修改"));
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
