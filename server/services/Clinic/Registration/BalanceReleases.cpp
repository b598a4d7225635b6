/*
 * Keeps one release routine per hand-in type (0..3) behind a read-write lock and gives the server
 * a single shared registry. Register fills or replaces a slot, Has answers whether a type can be
 * cancelled, and Release runs the stored routine with the caller's database connection and the
 * hand-in number.
 */
#include "services/Clinic/Registration/BalanceReleases.h"

#include "core/DataService.h"
#include "core/procedures/WriteProcedure.h"

namespace ozyserver::clinic {

namespace {

void CheckType(int balanceTypeID)
{
    // Types outside 0..TypeCount-1 raise instead of indexing past the array.
    if (balanceTypeID < 0 || balanceTypeID >= BalanceReleaseRegistry::TypeCount)
        throw EDataServiceError(QStringLiteral("缴款类别 %1 无效").arg(balanceTypeID));
}

} // namespace

void BalanceReleaseRegistry::Register(int balanceTypeID, BalanceRelease release)
{
    CheckType(balanceTypeID);
    QWriteLocker lock(&m_lock);
    m_releases[std::size_t(balanceTypeID)] = std::move(release);
}

bool BalanceReleaseRegistry::Has(int balanceTypeID) const
{
    // Unlike Register and Release, a bad type just reads as "no routine" here, so callers can test
    // it before refusing.
    if (balanceTypeID < 0 || balanceTypeID >= TypeCount)
        return false;
    QReadLocker lock(&m_lock);
    return bool(m_releases[std::size_t(balanceTypeID)]);
}

void BalanceReleaseRegistry::Release(QSqlDatabase& db, int balanceTypeID, int balanceID) const
{
    CheckType(balanceTypeID);
    BalanceRelease release;
    {
        QReadLocker lock(&m_lock);
        // The routine is copied under the read lock and run after it is released, so the database
        // work does not hold the lock.
        release = m_releases[std::size_t(balanceTypeID)];
    }
    if (!release)
        throw EDataServiceError(QStringLiteral("缴款类别 %1 不能取消").arg(balanceTypeID));
    release(db, balanceID);
}

BalanceReleaseRegistry& BalanceReleases()
{
    // A function-local static is built once, on first use, even when several threads call this at
    // once.
    static BalanceReleaseRegistry registry;
    return registry;
}

void ReleaseRegistrations(QSqlDatabase& db, int balanceID)
{
    const QString what = QStringLiteral("取消挂号缴款失败");
    // Each update undoes one of the registration marks HandIn sets; RegSign = 1 limits the
    // payments to registration payments.
    RunSql(db, QStringLiteral("UPDATE Clin_Reg SET BalanceID = 0 WHERE BalanceID = ?"), {balanceID}, what);
    RunSql(db, QStringLiteral("UPDATE Clin_Reg SET ReturnBalanceID = 0 WHERE ReturnBalanceID = ?"),
           {balanceID}, what);
    RunSql(db, QStringLiteral("UPDATE Clin_Payment SET BalanceID = 0 WHERE BalanceID = ? AND RegSign = 1"),
           {balanceID}, what);
}

} // namespace ozyserver::clinic
