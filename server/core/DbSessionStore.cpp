/*
 * Keeps sessions in the Sys_Session table, keyed by the hex text of their id, with a per-process
 * cache in front that one mutex guards. A lookup tries the cache first, then falls back to a
 * SELECT and deletes a row it finds already expired; a use writes LastUse only once the stored
 * value lags by the granularity. Every database call runs with the mutex released, so each step
 * checks the cache again after taking the lock back. Idle checks use steady time points, while the
 * table holds wall milliseconds, and both come from the same clock, which may be replaced.
 */
#include "core/DbSessionStore.h"

#include <QDataStream>
#include <QIODevice>
#include <QSqlQuery>

#include <algorithm>

namespace ozyserver {

using remoting::Session;
using remoting::SessionPtr;

namespace {

// Lowercase hex of the id bytes, e.g. {0x01, 0xAB} becomes "01ab"; RemoveIf turns it back with
// fromHex.
QString Key(const QByteArray& id)
{
    return QString::fromLatin1(id.toHex());
}

qint64 Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

qint64 SystemMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The stream version is fixed, so every process writes and reads the same bytes whatever Qt it
// runs on.
QString EncodeSessionValues(const QVariantMap& values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << values;
    return QString::fromLatin1(bytes.toBase64());
}

// An empty text, as Create stores, or a damaged one leaves the stream status not Ok and yields an
// empty map rather than a partial one.
QVariantMap DecodeSessionValues(const QString& text)
{
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    QVariantMap values;
    in >> values;
    return in.status() == QDataStream::Ok ? values : QVariantMap();
}

// A negative cache lifetime becomes zero, so no cache hit is possible and every lookup reads the
// database.
DbSessionStore::DbSessionStore(Database& db, std::chrono::seconds idleTimeout,
                               std::chrono::milliseconds cacheLifetime)
    : m_db(db), m_idle(idleTimeout), m_cacheLifetime(std::max(std::chrono::milliseconds(0), cacheLifetime))
{
}

DbSessionStore::Clock::time_point DbSessionStore::now() const
{
    return m_now ? m_now() : Clock::now();
}

// For example, with a wall base of 1,000,000 ms and a replaced clock that has advanced 5 s, this
// gives 1,005,000.
qint64 DbSessionStore::wallMs(Clock::time_point t) const
{
    // A replaced clock moves the wall time by as much as it moves.
    return m_now ? m_wallBase + Ms(t - m_steadyBase) : SystemMs();
}

// A tenth of the idle timeout, but never below one second: an idle timeout of 1800 s gives 180,000
// ms, and one of 5 s gives 500, which is raised to 1000.
qint64 DbSessionStore::granularityMs() const
{
    return std::max<qint64>(1000, qint64(m_idle.count()) * 1000 / 10);
}

std::chrono::milliseconds DbSessionStore::LastUseGranularity() const
{
    QMutexLocker lock(&m_mutex);
    return std::chrono::milliseconds(granularityMs());
}

// For example, with a 1800 s idle timeout, the cutoff is wall − 1,800,000 − 180,000 ms.
qint64 DbSessionStore::expiredBefore(qint64 wall) const
{
    // The stored last use may lag the real one by the granularity.
    return wall - qint64(m_idle.count()) * 1000 - granularityMs();
}

// The row is inserted before the cache entry, so an insert that raises leaves the cache untouched.
SessionPtr DbSessionStore::Create()
{
    QByteArray id = remoting::NewSessionId();
    Clock::time_point t;
    qint64 wall = 0;
    {
        QMutexLocker lock(&m_mutex);
        t = now();
        wall = wallMs(t);
    }
    m_db.Exec(QStringLiteral("INSERT INTO Sys_Session (SessionID, LastUse, SessionValues) VALUES (?, ?, ?)"),
              // Empty, not NULL: the values follow when the login call ends.
              {Key(id), wall, QStringLiteral("")});
    auto session = std::make_shared<Session>(id);
    QMutexLocker lock(&m_mutex);
    m_cache.insert(id, Cached{session, t, t, wall});
    return session;
}

SessionPtr DbSessionStore::Find(const QByteArray& id)
{
    return lookUp(id, false);
}

SessionPtr DbSessionStore::Use(const QByteArray& id)
{
    return lookUp(id, true);
}

// With markUse false (Find), the session is returned without moving its last use forward.
SessionPtr DbSessionStore::lookUp(const QByteArray& id, bool markUse)
{
    Clock::time_point t;
    qint64 wall = 0;
    qint64 granularity = 0;
    {
        QMutexLocker lock(&m_mutex);
        t = now();
        wall = wallMs(t);
        granularity = granularityMs();
        auto it = m_cache.find(id);
        // Within its lifetime a cached session this process saw in use needs no database.
        if (it != m_cache.end() && t - it->loadedAt < m_cacheLifetime && t - it->lastUse <= m_idle) {
            return markUsed(lock, id, *it, t, wall, granularity, markUse);
        }
    }

    QSqlQuery q = m_db.Exec(
        QStringLiteral("SELECT LastUse, SessionValues FROM Sys_Session WHERE SessionID = ?"), {Key(id)});
    // The row is gone, because another process removed it or it never existed, so any stale cache
    // entry must go as well.
    if (!q.next()) {
        QMutexLocker lock(&m_mutex);
        m_cache.remove(id);
        return nullptr;
    }
    const qint64 stored = q.value(0).toLongLong();
    const QString values = q.value(1).toString();
    // Releases the result before the connection runs the next statement.
    q.finish();
    bool known = false;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_cache.find(id);
        // A use this process saw within the idle timeout outranks the stored last use, which may
        // lag because writes are skipped.
        known = it != m_cache.end() && t - it->lastUse <= m_idle;
        if (!known && stored < expiredBefore(wall)) {
            m_cache.remove(id);
            lock.unlock();
            // The delete matches on the LastUse it read, so a newer use another process wrote
            // meanwhile keeps the row.
            m_db.Exec(QStringLiteral("DELETE FROM Sys_Session WHERE SessionID = ? AND LastUse = ?"),
                      {Key(id), stored});
            return nullptr;
        }
        if (it == m_cache.end()) {
            // Rebuilds a steady time point from the stored wall time: 90,000 ms since the stored
            // use places lastUse 90 s before t, and a stored time ahead of this clock counts as
            // now.
            const Clock::time_point storedUse =
                t - std::chrono::milliseconds(std::max<qint64>(0, wall - stored));
            it = m_cache.insert(
                id, Cached{std::make_shared<Session>(id, DecodeSessionValues(values)), t, storedUse, stored});
        }
        it->loadedAt = t;
        // The max keeps an older read from lowering a value this process already wrote.
        it->storedLastUse = std::max(it->storedLastUse, stored);
        return markUsed(lock, id, *it, t, wall, granularity, markUse);
    }
}

SessionPtr DbSessionStore::markUsed(QMutexLocker<QMutex>& lock, const QByteArray& id, Cached& cached,
                                    Clock::time_point t, qint64 wall, qint64 granularity, bool markUse)
{
    if (!markUse)
        return cached.session;
    cached.lastUse = t;
    // For example, with a granularity of 180,000 ms and a stored use 100,000 ms old, nothing is
    // written.
    if (wall - cached.storedLastUse < granularity)
        return cached.session;
    SessionPtr session = cached.session;
    lock.unlock();
    return storeLastUse(id, wall) ? session : nullptr;
}

// An existing row counts as affected even when the CASE keeps its value, so false only means the
// row is missing.
bool DbSessionStore::storeLastUse(const QByteArray& id, qint64 wall)
{
    // Never moves a later last use another process wrote back in time.
    QSqlQuery q =
        m_db.Exec(QStringLiteral("UPDATE Sys_Session SET LastUse = CASE WHEN LastUse < ? THEN ? ELSE "
                                 "LastUse END WHERE SessionID = ?"),
                  {wall, wall, Key(id)});
    const bool found = q.numRowsAffected() > 0;
    QMutexLocker lock(&m_mutex);
    auto it = m_cache.find(id);
    if (!found)
        m_cache.remove(id);
    else if (it != m_cache.end())
        it->storedLastUse = std::max(it->storedLastUse, wall);
    return found;
}

// Only the values are written and LastUse stays as it is; a session no longer in the table updates
// no row and raises nothing.
void DbSessionStore::Save(const Session& session)
{
    m_db.Exec(QStringLiteral("UPDATE Sys_Session SET SessionValues = ? WHERE SessionID = ?"),
              {EncodeSessionValues(session.Values()), Key(session.Id())});
}

void DbSessionStore::Remove(const QByteArray& id)
{
    {
        QMutexLocker lock(&m_mutex);
        m_cache.remove(id);
    }
    m_db.Exec(QStringLiteral("DELETE FROM Sys_Session WHERE SessionID = ?"), {Key(id)});
}

// The ids are collected and the SELECT is closed before any delete runs. The result counts only
// rows actually deleted, so a session another process removed in between is not counted.
int DbSessionStore::RemoveIf(const std::function<bool(const Session&)>& pick)
{
    // Rare (a password change): every stored session is read and judged here.
    QList<QByteArray> picked;
    {
        QSqlQuery q = m_db.Exec(QStringLiteral("SELECT SessionID, SessionValues FROM Sys_Session"));
        while (q.next()) {
            const QByteArray id = QByteArray::fromHex(q.value(0).toString().toLatin1());
            if (pick(Session(id, DecodeSessionValues(q.value(1).toString()))))
                picked << id;
        }
    }
    int removed = 0;
    for (const QByteArray& id : std::as_const(picked)) {
        {
            QMutexLocker lock(&m_mutex);
            m_cache.remove(id);
        }
        removed += m_db.Exec(QStringLiteral("DELETE FROM Sys_Session WHERE SessionID = ?"), {Key(id)})
                       .numRowsAffected();
    }
    return removed;
}

void DbSessionStore::Clear()
{
    {
        QMutexLocker lock(&m_mutex);
        m_cache.clear();
    }
    m_db.Exec(QStringLiteral("DELETE FROM Sys_Session"));
}

// Rows past the cutoff but not yet purged are not counted; the cutoff includes the same
// granularity allowance as lookups.
int DbSessionStore::Count() const
{
    qint64 before = 0;
    {
        QMutexLocker lock(&m_mutex);
        before = expiredBefore(wallMs(now()));
    }
    QSqlQuery q = m_db.Exec(QStringLiteral("SELECT COUNT(*) FROM Sys_Session WHERE LastUse >= ?"), {before});
    return q.next() ? q.value(0).toInt() : 0;
}

// The minute between purges is measured on the steady clock, and the first call always runs.
int DbSessionStore::PurgeExpired()
{
    qint64 before = 0;
    {
        QMutexLocker lock(&m_mutex);
        const Clock::time_point t = now();
        if (m_lastPurge && t - *m_lastPurge < std::chrono::minutes(1))
            return 0;
        m_lastPurge = t;
        before = expiredBefore(wallMs(t));
        // Entries the database has to confirm again anyway, or idle here, go from the cache.
        for (auto it = m_cache.begin(); it != m_cache.end();) {
            if (t - it->loadedAt >= m_cacheLifetime || t - it->lastUse > m_idle)
                it = m_cache.erase(it);
            else
                ++it;
        }
    }
    return m_db.Exec(QStringLiteral("DELETE FROM Sys_Session WHERE LastUse < ?"), {before}).numRowsAffected();
}

void DbSessionStore::SetIdleTimeout(std::chrono::seconds timeout)
{
    QMutexLocker lock(&m_mutex);
    m_idle = timeout;
}

std::chrono::seconds DbSessionStore::IdleTimeout() const
{
    QMutexLocker lock(&m_mutex);
    return m_idle;
}

// Both bases are taken together, so wallMs starts from the real wall time and then follows the
// replaced clock. An empty function brings back the real clocks, and the purge time is reset so
// the next purge runs at once.
void DbSessionStore::SetClock(std::function<Clock::time_point()> now)
{
    QMutexLocker lock(&m_mutex);
    m_now = std::move(now);
    if (m_now) {
        m_steadyBase = m_now();
        m_wallBase = SystemMs();
    }
    m_lastPurge.reset();
}

} // namespace ozyserver
