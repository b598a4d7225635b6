#pragma once
// Sessions in the server's database, so that several server processes behind a load balancer
// honour the same sessions. Each process keeps a short-lived cache of the sessions it serves:
// - a cached session is honoured without reading the database until the entry is
//   CacheLifetime old, so a logout or password change on another process takes effect here
//   within that time (a logout on this process at once);
// - the last use is written only when the stored one is a tenth of the idle timeout old, so a
//   busy client costs one write every few minutes rather than one per call. A process that
//   only sees the stored last use allows that tenth on top of the idle timeout; the process
//   the client talks to ends the session on time.
// Values a login sets are written once, when the call that set them ends.

#include "core/Database.h"

#include "platform/remoting/SessionStore.h"

#include <QHash>
#include <QMutex>

#include <chrono>
#include <optional>

namespace ozyserver {

class DbSessionStore : public remoting::SessionStore
{
public:
    DbSessionStore(Database& db, std::chrono::seconds idleTimeout, std::chrono::milliseconds cacheLifetime);

    remoting::SessionPtr Create() override;
    remoting::SessionPtr Find(const QByteArray& id) override;
    remoting::SessionPtr Use(const QByteArray& id) override;
    void Save(const remoting::Session& session) override;
    void Remove(const QByteArray& id) override;
    int RemoveIf(const std::function<bool(const remoting::Session&)>& pick) override;
    void Clear() override;
    int Count() const override;
    // Removes the sessions idle too long from the table (at most once a minute per process).
    int PurgeExpired() override;

    void SetIdleTimeout(std::chrono::seconds timeout) override;
    std::chrono::seconds IdleTimeout() const override;
    void SetClock(std::function<Clock::time_point()> now) override;

    std::chrono::milliseconds CacheLifetime() const { return m_cacheLifetime; }
    // How stale the stored last use may get before it is written again.
    std::chrono::milliseconds LastUseGranularity() const;

private:
    struct Cached
    {
        remoting::SessionPtr session;
        Clock::time_point loadedAt; // when the database last confirmed the session
        Clock::time_point lastUse;  // the last use this process saw
        qint64 storedLastUse = 0;   // the database's last use, ms since the epoch
    };
    remoting::SessionPtr lookUp(const QByteArray& id, bool markUse);
    // Writes the last use; false when the session is gone from the table.
    bool storeLastUse(const QByteArray& id, qint64 wallMs);
    // Called with the lock held on a cached session found live: marks it used at t and writes
    // its last use (after releasing the lock) once the stored value is older than the
    // granularity. nullptr when that write finds the session gone.
    remoting::SessionPtr markUsed(QMutexLocker<QMutex>& lock, const QByteArray& id, Cached& cached,
                                  Clock::time_point t, qint64 wall, qint64 granularity, bool markUse);
    Clock::time_point now() const;
    qint64 wallMs(Clock::time_point t) const;
    qint64 granularityMs() const;
    qint64 expiredBefore(qint64 wallMs) const; // stored last uses before this are dead

    Database& m_db;
    mutable QMutex m_mutex;
    QHash<QByteArray, Cached> m_cache;
    std::chrono::seconds m_idle;
    const std::chrono::milliseconds m_cacheLifetime;
    std::function<Clock::time_point()> m_now;
    Clock::time_point m_steadyBase; // with a replaced clock, wall time runs from these
    qint64 m_wallBase = 0;
    std::optional<Clock::time_point> m_lastPurge;
};

// The session values as stored: QDataStream bytes of the map, in base64.
QString EncodeSessionValues(const QVariantMap& values);
QVariantMap DecodeSessionValues(const QString& text);

} // namespace ozyserver
