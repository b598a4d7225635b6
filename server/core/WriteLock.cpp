#include "core/WriteLock.h"

#include "core/DataService.h"
#include "core/Database.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace ozyserver {

QString ForUpdate(const QSqlDatabase& db)
{
    return IsSqlite(db) ? QString() : QStringLiteral(" FOR UPDATE");
}

bool IsSqlite(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QSQLITE");
}

void HoldWriteLock(QSqlDatabase& db)
{
    if (!IsSqlite(db))
        return;
    // Any UPDATE takes the lock when it starts (here on the engine's own table), whether or not a row
    // matches. SQLite's busy handler is not a queue: a taker that has waited long polls seldom and can lose
    // to newcomers past the busy timeout. Being the transaction's first statement, a failed try holds
    // nothing, so it is tried again, with the handler's short first waits, until the deadline.
    QElapsedTimer waited;
    waited.start();
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("UPDATE Sys_SchemaVersion SET Version = Version WHERE Version = -1")))
        throw EDataServiceError(DatabaseFailure(QStringLiteral("数据库忙，未能开始修改"), q.lastError()));
    for (;;) {
        if (q.exec())
            return;
        const QSqlError error = q.lastError();
        const bool busy =
            error.nativeErrorCode() == QLatin1String("5") || error.nativeErrorCode() == QLatin1String("6");
        if (!busy || waited.elapsed() > WriteLockDeadlineMs)
            throw EDataServiceError(DatabaseFailure(QStringLiteral("数据库忙，未能开始修改"), error));
        QThread::usleep(500 + QRandomGenerator::global()->bounded(1500));
    }
}

} // namespace ozyserver
