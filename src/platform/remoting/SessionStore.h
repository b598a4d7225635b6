#pragma once
// Server sessions: a random 128-bit id per logged-in client, values the services keep for it,
// and an idle timeout. A restart of the server loses every session. Thread-safe.

#include "platform/rtl/Variant.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>

namespace remoting {

class Session
{
public:
    explicit Session(QByteArray id) : m_id(std::move(id)) {}
    const QByteArray& Id() const { return m_id; }
    rtl::Variant Value(const QString& key) const;
    void SetValue(const QString& key, const rtl::Variant& value);
    QVariantMap Values() const;

private:
    const QByteArray m_id;
    mutable QMutex m_mutex;
    QVariantMap m_values;
};
using SessionPtr = std::shared_ptr<Session>;

class SessionStore
{
public:
    using Clock = std::chrono::steady_clock;
    explicit SessionStore(std::chrono::seconds idleTimeout = std::chrono::minutes(30));

    SessionPtr Create();                   // a new session with a fresh random id
    SessionPtr Find(const QByteArray& id); // nullptr when unknown or idle too long (then removed)
    bool Touch(const QByteArray& id);      // marks the session used now; false when not live
    void Remove(const QByteArray& id);
    // Removes every session the predicate picks; returns how many.
    int RemoveIf(const std::function<bool(const Session&)>& pick);
    void Clear();
    int Count() const;
    int PurgeExpired(); // removes idle sessions; returns how many

    void SetIdleTimeout(std::chrono::seconds timeout);
    std::chrono::seconds IdleTimeout() const;
    // Tests replace the clock to age sessions without waiting.
    void SetClock(std::function<Clock::time_point()> now);

private:
    struct Entry
    {
        SessionPtr session;
        Clock::time_point lastUse;
    };
    Clock::time_point now() const;
    mutable QMutex m_mutex;
    QHash<QByteArray, Entry> m_entries;
    std::chrono::seconds m_idle;
    std::function<Clock::time_point()> m_now;
};

} // namespace remoting
