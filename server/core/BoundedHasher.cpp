#include "core/BoundedHasher.h"

#include "core/ServerErrors.h"

#include <algorithm>

namespace ozyserver {

BoundedHasher::BoundedHasher(std::shared_ptr<PasswordHasher> inner, HashLimits limits)
    : m_inner(std::move(inner)), m_limits(limits), m_estimate(limits.InitialEstimate)
{
}

BoundedHasher::Clock::time_point BoundedHasher::Now() const
{
    return m_now ? m_now() : Clock::now();
}

void BoundedHasher::SetClock(std::function<Clock::time_point()> now)
{
    std::lock_guard lock(m_mutex);
    m_now = std::move(now);
}

int BoundedHasher::Running() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

int BoundedHasher::Waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

std::chrono::milliseconds BoundedHasher::Estimate() const
{
    std::lock_guard lock(m_mutex);
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_estimate);
}

void BoundedHasher::Acquire()
{
    std::unique_lock lock(m_mutex);
    const int slots = std::max(1, m_limits.Slots);
    if (m_running < slots && m_waiting == 0) {
        ++m_running;
        return;
    }
    // The queue drains at about one hash per slot per estimate: refuse now when this caller
    // would not get a slot before the deadline anyway.
    const auto expected = m_estimate * (m_waiting + 1) / slots;
    if (m_waiting >= m_limits.QueueLength || expected > m_limits.MaxWait)
        throw EServerBusy(ServerBusyMessage);
    ++m_waiting;
    const bool got = m_freed.wait_for(lock, m_limits.MaxWait, [&] { return m_running < slots; });
    --m_waiting;
    if (!got)
        throw EServerBusy(ServerBusyMessage);
    ++m_running;
}

void BoundedHasher::Release(Clock::duration took)
{
    {
        std::lock_guard lock(m_mutex);
        --m_running;
        // A moving average over roughly the last eight hashes.
        m_estimate = (m_estimate * 7 + took) / 8;
    }
    m_freed.notify_one();
}

template <typename Fn> auto BoundedHasher::InSlot(Fn&& fn)
{
    Acquire();
    const auto start = Now();
    try {
        auto result = fn();
        Release(Now() - start);
        return result;
    } catch (...) {
        Release(Now() - start);
        throw;
    }
}

QString BoundedHasher::Hash(const QString& password)
{
    return InSlot([&] { return m_inner->Hash(password); });
}

bool BoundedHasher::Verify(const QString& storedHash, const QString& password)
{
    return InSlot([&] { return m_inner->Verify(storedHash, password); });
}

} // namespace ozyserver
