#pragma once
// Server sessions: a random 128-bit id per logged-in client, values the services keep for it,
// and an idle timeout. SessionStore is what the dispatcher and the services use; the in-memory
// store here is the default (a restart of the server loses every session), and a server may
// keep its sessions elsewhere (in a database several server processes share). Thread-safe.

#include "platform/rtl/Variant.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace remoting {

class Session
{
public:
    explicit Session(QByteArray id, QVariantMap values = {})
        : m_id(std::move(id)), m_values(std::move(values))
    {
    }
    const QByteArray& Id() const { return m_id; }
    rtl::Variant Value(const QString& key) const;
    void SetValue(const QString& key, const rtl::Variant& value);
    QVariantMap Values() const;
    // True once after values changed, so that a store that keeps sessions elsewhere saves them.
    bool TakeChanged();

private:
    const QByteArray m_id;
    mutable QMutex m_mutex;
    QVariantMap m_values;
    std::atomic<bool> m_changed{false}; // read on every call: no lock for the usual "no"
};
using SessionPtr = std::shared_ptr<Session>;

class SessionStore
{
public:
    using Clock = std::chrono::steady_clock;
    virtual ~SessionStore() = default;

    virtual SessionPtr Create() = 0;                   // a new session with a fresh random id
    virtual SessionPtr Find(const QByteArray& id) = 0; // nullptr when unknown or idle too long
    // Marks the session used now and returns it; nullptr when unknown or idle too long.
    virtual SessionPtr Use(const QByteArray& id) = 0;
    bool Touch(const QByteArray& id) { return Use(id) != nullptr; }
    // Keeps the session's values where other processes find them; nothing to do in memory.
    virtual void Save(const Session& session) { (void)session; }
    virtual void Remove(const QByteArray& id) = 0;
    // Removes every session the predicate picks; returns how many.
    virtual int RemoveIf(const std::function<bool(const Session&)>& pick) = 0;
    virtual void Clear() = 0;
    virtual int Count() const = 0;
    virtual int PurgeExpired() = 0; // removes idle sessions; returns how many

    virtual void SetIdleTimeout(std::chrono::seconds timeout) = 0;
    virtual std::chrono::seconds IdleTimeout() const = 0;
    // Tests replace the clock to age sessions without waiting.
    virtual void SetClock(std::function<Clock::time_point()> now) = 0;
};

// The sessions of one server process, in its memory.
class MemorySessionStore : public SessionStore
{
public:
    explicit MemorySessionStore(std::chrono::seconds idleTimeout = std::chrono::minutes(30));

    SessionPtr Create() override;
    SessionPtr Find(const QByteArray& id) override;
    SessionPtr Use(const QByteArray& id) override;
    void Remove(const QByteArray& id) override;
    int RemoveIf(const std::function<bool(const Session&)>& pick) override;
    void Clear() override;
    int Count() const override;
    int PurgeExpired() override;

    void SetIdleTimeout(std::chrono::seconds timeout) override;
    std::chrono::seconds IdleTimeout() const override;
    void SetClock(std::function<Clock::time_point()> now) override;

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

// A fresh random session id: 16 bytes from the operating system's secure source.
QByteArray NewSessionId();

} // namespace remoting
