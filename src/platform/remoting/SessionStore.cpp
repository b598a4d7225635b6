/*
 * Keeps sessions in a hash from id to the session and its last-use time, under one store mutex,
 * while each Session guards its own values with a mutex of its own. Create draws ids until one is
 * unused. Find and Use both drop a session found idle longer than the timeout, but only Use moves
 * its last-use time forward, so calling Find alone lets a session age. Time comes from the steady
 * clock unless SetClock replaced it.
 */
#include "platform/remoting/SessionStore.h"

#include <QRandomGenerator>

namespace remoting {

rtl::Variant Session::Value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

void Session::SetValue(const QString& key, const rtl::Variant& value)
{
    QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
    // Raised on every set, even one that writes the value already held; only TakeChanged lowers
    // it.
    m_changed.store(true);
}

bool Session::TakeChanged()
{
    // The acquire load answers the usual unchanged case without a write; the exchange then clears
    // the flag, so of two concurrent callers only one gets true.
    return m_changed.load(std::memory_order_acquire) && m_changed.exchange(false);
}

QByteArray NewSessionId()
{
    QByteArray id(16, Qt::Uninitialized);
    // The system generator draws from the operating system's secure source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(id.data()), 4);
    return id;
}

QVariantMap Session::Values() const
{
    QMutexLocker lock(&m_mutex);
    return m_values;
}

MemorySessionStore::MemorySessionStore(std::chrono::seconds idleTimeout) : m_idle(idleTimeout) {}

MemorySessionStore::Clock::time_point MemorySessionStore::now() const
{
    // A clock set through SetClock replaces the steady clock, so tests can age entries without
    // waiting.
    return m_now ? m_now() : Clock::now();
}

SessionPtr MemorySessionStore::Create()
{
    QMutexLocker lock(&m_mutex);
    QByteArray id;
    // Draws again on a clash, so an existing entry is never replaced; an expired entry not yet
    // purged also counts as taken.
    do {
        id = NewSessionId();
    } while (m_entries.contains(id));
    auto session = std::make_shared<Session>(id);
    m_entries.insert(id, Entry{session, now()});
    return session;
}

SessionPtr MemorySessionStore::Find(const QByteArray& id)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return nullptr;
    const auto t = now();
    // Strictly greater: with a 30-minute timeout, a session last used exactly 30 minutes ago is
    // still found.
    if (t - it->lastUse > m_idle) {
        m_entries.erase(it);
        return nullptr;
    }
    return it->session;
}

SessionPtr MemorySessionStore::Use(const QByteArray& id)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return nullptr;
    const auto t = now();
    if (t - it->lastUse > m_idle) {
        m_entries.erase(it);
        return nullptr;
    }
    // Only here is an entry's idle time restarted.
    it->lastUse = t;
    return it->session;
}

void MemorySessionStore::Remove(const QByteArray& id)
{
    QMutexLocker lock(&m_mutex);
    m_entries.remove(id);
}

int MemorySessionStore::RemoveIf(const std::function<bool(const Session&)>& pick)
{
    QMutexLocker lock(&m_mutex);
    int removed = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // The predicate runs under the store's non-recursive mutex, so it must not call back into
        // this store.
        if (pick(*it->session)) {
            it = m_entries.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

void MemorySessionStore::Clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}

int MemorySessionStore::Count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

int MemorySessionStore::PurgeExpired()
{
    QMutexLocker lock(&m_mutex);
    const auto t = now();
    int removed = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // The same strict test as Find and Use, so this removes exactly the entries they would
        // refuse at time t.
        if (t - it->lastUse > m_idle) {
            it = m_entries.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

void MemorySessionStore::SetIdleTimeout(std::chrono::seconds timeout)
{
    QMutexLocker lock(&m_mutex);
    // The new timeout applies to existing entries at their next check, shortening or extending
    // their life.
    m_idle = timeout;
}

std::chrono::seconds MemorySessionStore::IdleTimeout() const
{
    QMutexLocker lock(&m_mutex);
    return m_idle;
}

void MemorySessionStore::SetClock(std::function<Clock::time_point()> now)
{
    QMutexLocker lock(&m_mutex);
    m_now = std::move(now);
}

} // namespace remoting
