/*
 * Keeps login throttle records in Sys_LoginThrottle, one row per key, as four numbers that
 * RecordFrom reads in a fixed column order. Get and Put read and upsert directly. Update does its
 * read, change and write inside one transaction on a row it makes sure exists first. Purge deletes
 * the rows that hold no block, trust or recent failure.
 */
#include "core/DbThrottleStore.h"

#include <QSqlQuery>

namespace ozyserver {

namespace {

// Keys hold control characters as separators; stored as they are.
ThrottleRecord RecordFrom(const QSqlQuery& q)
{
    // Relies on each SELECT listing Failures, LastFailure, BlockedUntil and TrustedUntil in that
    // order.
    ThrottleRecord r;
    r.Failures = q.value(0).toInt();
    r.LastFailure = q.value(1).toLongLong();
    r.BlockedUntil = q.value(2).toLongLong();
    r.TrustedUntil = q.value(3).toLongLong();
    return r;
}

} // namespace

std::optional<ThrottleRecord> DbThrottleStore::Get(const QString& key)
{
    QSqlQuery q = m_db.Exec(QStringLiteral("SELECT Failures, LastFailure, BlockedUntil, TrustedUntil "
                                           "FROM Sys_LoginThrottle WHERE ThrottleKey = ?"),
                            {key});
    if (!q.next())
        return std::nullopt;
    return RecordFrom(q);
}

// The upsert overwrites all four fields of an existing key; SQLite and PostgreSQL both accept ON
// CONFLICT with excluded.
void DbThrottleStore::Put(const QString& key, const ThrottleRecord& r)
{
    m_db.Exec(
        QStringLiteral("INSERT INTO Sys_LoginThrottle (ThrottleKey, Failures, LastFailure, BlockedUntil, "
                       "TrustedUntil) VALUES (?, ?, ?, ?, ?) ON CONFLICT (ThrottleKey) DO UPDATE SET "
                       "Failures = excluded.Failures, LastFailure = excluded.LastFailure, "
                       "BlockedUntil = excluded.BlockedUntil, TrustedUntil = excluded.TrustedUntil"),
        {key, r.Failures, r.LastFailure, r.BlockedUntil, r.TrustedUntil});
}

void DbThrottleStore::Update(const QString& key,
                             const std::function<ThrottleRecord(std::optional<ThrottleRecord>)>& change)
{
    // SQLite takes its write lock with the first statement and needs no row lock.
    const QString lockRow =
        m_db.Kind() == DatabaseKind::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
    m_db.InTransaction([&](QSqlDatabase&) {
        // A row to lock first: another process that creates the same counter meanwhile
        // waits here for this transaction.
        const bool created =
            m_db.Exec(QStringLiteral("INSERT INTO Sys_LoginThrottle (ThrottleKey) VALUES (?) "
                                     "ON CONFLICT (ThrottleKey) DO NOTHING"),
                      {key})
                .numRowsAffected() > 0;
        QSqlQuery q = m_db.Exec(QStringLiteral("SELECT Failures, LastFailure, BlockedUntil, TrustedUntil "
                                               "FROM Sys_LoginThrottle WHERE ThrottleKey = ?") +
                                    lockRow,
                                {key});
        std::optional<ThrottleRecord> stored;
        // A row this call just created holds no record yet, so change receives nullopt for it.
        if (q.next() && !created)
            stored = RecordFrom(q);
        q.finish();
        const ThrottleRecord r = change(stored);
        // The result is always written back, even when change returns the record unchanged.
        m_db.Exec(
            QStringLiteral("UPDATE Sys_LoginThrottle SET Failures = ?, LastFailure = ?, BlockedUntil = ?, "
                           "TrustedUntil = ? WHERE ThrottleKey = ?"),
            {r.Failures, r.LastFailure, r.BlockedUntil, r.TrustedUntil, key});
    });
}

// For example, with now 1000 and windowStart 400, a row with BlockedUntil 300, TrustedUntil 900
// and LastFailure 200 is deleted, but BlockedUntil 500 would keep it.
void DbThrottleStore::Purge(qint64 now, qint64 windowStart)
{
    m_db.Exec(QStringLiteral("DELETE FROM Sys_LoginThrottle WHERE BlockedUntil <= ? AND TrustedUntil <= ? "
                             "AND LastFailure < ? AND BlockedUntil < ?"),
              {now, now, windowStart, windowStart});
}

} // namespace ozyserver
