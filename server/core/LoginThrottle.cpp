/*
 * Keeps three failure counters for each login attempt in a ThrottleStore: pair, user and address,
 * under keys told apart by a leading letter. WaitBefore reads the counters, Failed raises all
 * three through Update, and Succeeded replaces the pair counter with one that carries only a trust
 * period. Every public LoginThrottle method holds m_mutex, so one process makes one
 * read-modify-write at a time. Fresh clears stale counts whenever a counter is read. WaitBefore
 * also purges the store at most once every 60 seconds.
 */
#include "core/LoginThrottle.h"

#include <algorithm>

namespace ozyserver {

namespace {

// The ID as a key part: long enough for any real ID, short enough that junk stays small.
constexpr int KeyIdLength = 64;
constexpr char Sep = '\x1f';

QString UserKey(const QString& userId)
{
    // Only the first 64 characters key the counter, so two IDs that share those characters share a
    // counter.
    return QStringLiteral("u") + Sep + userId.left(KeyIdLength);
}
QString AddressKey(const QString& address)
{
    return QStringLiteral("a") + Sep + address;
}
QString PairKey(const QString& userId, const QString& address)
{
    return QStringLiteral("p") + Sep + userId.left(KeyIdLength) + Sep + address;
}

qint64 Seconds(std::chrono::seconds s)
{
    return qint64(s.count());
}

} // namespace

void ThrottleStore::Update(const QString& key,
                           const std::function<ThrottleRecord(std::optional<ThrottleRecord>)>& change)
{
    // The default is a plain Get then Put with no lock of its own. Inside one LoginThrottle, its
    // mutex already keeps callers from interleaving.
    Put(key, change(Get(key)));
}

std::optional<ThrottleRecord> MemoryThrottleStore::Get(const QString& key)
{
    std::lock_guard lock(m_mutex);
    auto it = m_records.constFind(key);
    if (it == m_records.constEnd())
        return std::nullopt;
    return *it;
}

void MemoryThrottleStore::Put(const QString& key, const ThrottleRecord& record)
{
    std::lock_guard lock(m_mutex);
    // A flood of made-up IDs from many addresses must not grow the table without end: past
    // the cap only counters that exist already are kept up to date.
    if (m_records.size() >= m_maxEntries && !m_records.contains(key))
        return;
    m_records.insert(key, record);
}

void MemoryThrottleStore::Purge(qint64 now, qint64 windowStart)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_records.begin(); it != m_records.end();) {
        const ThrottleRecord& r = *it;
        // With a 900 s window at now=10000, a record whose last failure was at 9000 and whose
        // block ended at 9050 is dropped. One that failed at 9200, or that is still trusted,
        // stays.
        if (r.BlockedUntil <= now && r.TrustedUntil <= now &&
            std::max(r.LastFailure, r.BlockedUntil) < windowStart)
            it = m_records.erase(it);
        else
            ++it;
    }
}

int MemoryThrottleStore::Count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_records.size());
}

LoginThrottle::LoginThrottle(ThrottlePolicy policy, std::shared_ptr<ThrottleStore> store)
    : m_policy(policy), m_store(store ? std::move(store) : std::make_shared<MemoryThrottleStore>())
{
}

void LoginThrottle::SetClock(std::function<Clock::time_point()> now)
{
    std::lock_guard lock(m_mutex);
    m_now = std::move(now);
}

qint64 LoginThrottle::Now() const
{
    // Without a clock set by SetClock, the system clock is used, truncated to whole seconds since
    // the epoch.
    const Clock::time_point t = m_now ? m_now() : Clock::now();
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

std::optional<ThrottleRecord> LoginThrottle::Fresh(std::optional<ThrottleRecord> r, qint64 now) const
{
    // Failures are forgotten a window after the last one or after the block they caused.
    if (r && std::max(r->LastFailure, r->BlockedUntil) < now - Seconds(m_policy.Window)) {
        // Window 900 s, last failure 1000, blocked until 1200: at now=2101 the counter restarts,
        // because 1200 < 1201. TrustedUntil is kept.
        r->Failures = 0;
        r->BlockedUntil = 0;
    }
    return r;
}

int LoginThrottle::WaitBefore(const QString& userId, const QString& address)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = Now();
    // m_lastPurge starts at 0, so the first check always purges.
    if (now - m_lastPurge >= 60) {
        m_lastPurge = now;
        m_store->Purge(now, now - Seconds(m_policy.Window));
    }
    qint64 until = 0;
    const auto pair = Fresh(m_store->Get(PairKey(userId, address)), now);
    if (pair)
        until = pair->BlockedUntil;
    // An address this ID logged in from before is not held back by attacks from elsewhere.
    if (!pair || pair->TrustedUntil <= now) {
        if (const auto user = Fresh(m_store->Get(UserKey(userId)), now))
            until = std::max(until, user->BlockedUntil);
        if (const auto addr = Fresh(m_store->Get(AddressKey(address)), now))
            until = std::max(until, addr->BlockedUntil);
    }
    // The result is the whole seconds left, for example until=1060 at now=1000 gives 60.
    return until > now ? int(until - now) : 0;
}

void LoginThrottle::Failed(const QString& userId, const QString& address)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = Now();
    auto count = [&](const QString& key, int limit, const std::function<qint64(int)>& block) {
        m_store->Update(key, [&](std::optional<ThrottleRecord> stored) {
            // A stale counter is reset before the increment, so the first failure after the window
            // counts as 1. A stored TrustedUntil is carried over.
            ThrottleRecord r = Fresh(std::move(stored), now).value_or(ThrottleRecord{});
            ++r.Failures;
            r.LastFailure = now;
            // The block starts on the limit-th failure. std::max keeps any longer block already in
            // place.
            if (r.Failures >= limit)
                r.BlockedUntil = std::max(r.BlockedUntil, now + block(r.Failures - limit));
            return r;
        });
    };
    count(PairKey(userId, address), m_policy.UserAddressFailures, [&](int beyond) {
        // Doubles with each failure past the limit, up to the cap.
        const qint64 cap = Seconds(m_policy.MaxBlock);
        qint64 block = Seconds(m_policy.FirstBlock);
        // Defaults: limit 5, first block 30 s, cap 900 s. Failure 5 gives 30 s, failure 6 gives 60
        // s, failure 7 gives 120 s, and failure 10 would give 960 s, cut to 900 s. Doubling stops
        // at the cap, so the loop cannot overflow.
        for (int i = 0; i < beyond && block < cap; ++i)
            block *= 2;
        return std::min(block, cap);
    });
    count(UserKey(userId), m_policy.UserFailures, [&](int) { return Seconds(m_policy.UserBlock); });
    count(AddressKey(address), m_policy.AddressFailures, [&](int) { return Seconds(m_policy.AddressBlock); });
}

void LoginThrottle::Succeeded(const QString& userId, const QString& address)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = Now();
    // The new record has no failures and no block, so a success wipes the pair's count. The user
    // and address counters stay as they are.
    ThrottleRecord r;
    r.TrustedUntil = now + Seconds(m_policy.TrustPeriod);
    m_store->Put(PairKey(userId, address), r);
}

} // namespace ozyserver
