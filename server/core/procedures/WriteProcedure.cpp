#include "core/procedures/WriteProcedure.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QThread>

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
    // Any UPDATE takes the lock when it starts, whether or not a row matches. SQLite's busy
    // handler is not a queue: a taker that has waited long polls seldom and can lose to
    // newcomers past the busy timeout. Being the transaction's first statement, a failed try
    // holds nothing, so it is tried again, with the handler's short first waits, until the
    // deadline.
    QElapsedTimer waited;
    waited.start();
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("UPDATE Sys_Counter SET LastValue = LastValue WHERE CounterName = ''")))
        throw EDataServiceError(QStringLiteral("数据库忙，未能开始修改: %1").arg(q.lastError().text()));
    for (;;) {
        if (q.exec())
            return;
        const QSqlError error = q.lastError();
        const bool busy =
            error.nativeErrorCode() == QLatin1String("5") || error.nativeErrorCode() == QLatin1String("6");
        if (!busy || waited.elapsed() > WriteLockDeadlineMs)
            throw EDataServiceError(QStringLiteral("数据库忙，未能开始修改: %1").arg(error.text()));
        QThread::usleep(500 + QRandomGenerator::global()->bounded(1500));
    }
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
