#pragma once
// Throttling of failed logins. Three counters per attempt:
// - user ID and peer address together: after a few failures, further attempts are refused
//   at once for a period that doubles with each further failure, up to a cap;
// - user ID alone (softer): many failures from many addresses slow attempts for the ID to one
//   per short period, except from addresses where the ID logged in before, so that nobody can
//   lock a colleague out from another desk;
// - peer address alone: sized for terminal servers, where many workstations share one address;
//   user IDs that logged in from the address before are not held back by it.
// Times are wall-clock seconds so that several server processes can share the counters.

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace ozyserver {

struct ThrottlePolicy
{
    int UserAddressFailures = 5; // failures for one ID from one address before the refusals start
    std::chrono::seconds FirstBlock{30};
    std::chrono::seconds MaxBlock{15 * 60};
    int UserFailures = 20; // failures for one ID from anywhere
    std::chrono::seconds UserBlock{10};
    int AddressFailures = 200; // failures from one address for any IDs
    std::chrono::seconds AddressBlock{60};
    std::chrono::seconds Window{15 * 60};             // failures older than this are forgotten
    std::chrono::seconds TrustPeriod{30 * 24 * 3600}; // how long a successful login marks its address
};

// One counter; times in seconds since the epoch (0: never).
struct ThrottleRecord
{
    int Failures = 0;
    qint64 LastFailure = 0;
    qint64 BlockedUntil = 0;
    qint64 TrustedUntil = 0; // user-and-address counters only
};

// Where the counters live: in memory by default, in the database when processes share them.
class ThrottleStore
{
public:
    virtual ~ThrottleStore() = default;
    virtual std::optional<ThrottleRecord> Get(const QString& key) = 0;
    virtual void Put(const QString& key, const ThrottleRecord& record) = 0;
    // Reads, changes and writes one counter so that no other change comes in between (the
    // database store locks the row: failures in several processes add up).
    virtual void Update(const QString& key,
                        const std::function<ThrottleRecord(std::optional<ThrottleRecord>)>& change);
    // Drops counters that neither block nor trust anything after `now`, and failures older
    // than the window.
    virtual void Purge(qint64 now, qint64 windowStart) = 0;
};

class MemoryThrottleStore : public ThrottleStore
{
public:
    explicit MemoryThrottleStore(int maxEntries = 200000) : m_maxEntries(maxEntries) {}
    std::optional<ThrottleRecord> Get(const QString& key) override;
    void Put(const QString& key, const ThrottleRecord& record) override;
    void Purge(qint64 now, qint64 windowStart) override;
    int Count() const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, ThrottleRecord> m_records;
    const int m_maxEntries;
};

class LoginThrottle
{
public:
    using Clock = std::chrono::system_clock;
    explicit LoginThrottle(ThrottlePolicy policy = {}, std::shared_ptr<ThrottleStore> store = {});

    // Seconds the caller must wait before this attempt may be checked; 0 when it may go ahead.
    int WaitBefore(const QString& userId, const QString& address);
    void Failed(const QString& userId, const QString& address);
    void Succeeded(const QString& userId, const QString& address);

    const ThrottlePolicy& Policy() const { return m_policy; }
    // Tests move time on without waiting.
    void SetClock(std::function<Clock::time_point()> now);

private:
    qint64 Now() const;
    std::optional<ThrottleRecord> Fresh(std::optional<ThrottleRecord> r, qint64 now) const;

    const ThrottlePolicy m_policy;
    const std::shared_ptr<ThrottleStore> m_store;
    std::mutex m_mutex; // one read-modify-write at a time within this process
    std::function<Clock::time_point()> m_now;
    qint64 m_lastPurge = 0;
};

} // namespace ozyserver
