#include "core/BoundedHasher.h"

#include "core/ServerErrors.h"

#include <algorithm>

namespace ozyserver {

namespace {

thread_local int t_priority = 0;

} // namespace

struct BoundedHasher::Waiter
{
    std::condition_variable Granted;
    bool HasSlot = false;
};

BoundedHasher::Priority::Priority()
{
    ++t_priority;
}

BoundedHasher::Priority::~Priority()
{
    --t_priority;
}

BoundedHasher::BoundedHasher(std::shared_ptr<PasswordHasher> inner, HashLimits limits)
    : m_inner(std::move(inner)), m_limits(limits)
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
    return int(m_priority.size() + m_queue.size());
}

std::chrono::milliseconds BoundedHasher::Estimate() const
{
    std::lock_guard lock(m_mutex);
    return std::chrono::duration_cast<std::chrono::milliseconds>(EstimateLocked());
}

bool BoundedHasher::Admits(int ahead) const
{
    std::lock_guard lock(m_mutex);
    return AdmitsLocked(std::max(0, ahead));
}

bool BoundedHasher::AdmitsLocked(int ahead) const
{
    const int slots = std::max(1, m_limits.Slots);
    // Callers ahead of this one take the free slots first; the rest wait, and this one after them.
    const int before = int(m_priority.size() + m_queue.size()) + ahead;
    const int waiting = before - std::max(0, slots - m_running);
    if (waiting < 0)
        return true;
    if (m_limits.QueueLength > 0 && waiting >= m_limits.QueueLength)
        return false;
    // The queue drains at about one hash per slot per estimate.
    return EstimateLocked() * (waiting + 1) / slots <= m_limits.MaxWait;
}

BoundedHasher::Clock::duration BoundedHasher::EstimateLocked() const
{
    // The quickest of the last few hashes, the first guess among them until as many were
    // measured: one hash slowed by a busy moment (or the cold first one) does not turn away
    // logins that the usual pace serves in time. The transport's deadline catches a pace that
    // stays slower.
    Clock::duration quickest =
        m_measured < m_recent.size() ? m_limits.InitialEstimate : Clock::duration::max();
    for (size_t i = 0; i < std::min(m_measured, m_recent.size()); ++i)
        quickest = std::min(quickest, m_recent[i]);
    return quickest;
}

void BoundedHasher::Acquire()
{
    std::unique_lock lock(m_mutex);
    const int slots = std::max(1, m_limits.Slots);
    const bool priority = t_priority > 0;
    if (m_running < slots && m_priority.empty() && (priority || m_queue.empty())) {
        ++m_running;
        return;
    }
    if (!priority && !AdmitsLocked(0))
        throw EServerBusy(ServerBusyMessage);
    // Let in, the caller is served: the slot is handed over by the one that frees it, so
    // nobody who came later takes it first.
    Waiter waiter;
    (priority ? m_priority : m_queue).push_back(&waiter);
    waiter.Granted.wait(lock, [&] { return waiter.HasSlot; });
}

void BoundedHasher::Release(Clock::duration took)
{
    std::lock_guard lock(m_mutex);
    m_recent[m_measured % m_recent.size()] = took;
    ++m_measured;
    std::deque<Waiter*>& next = m_priority.empty() ? m_queue : m_priority;
    if (next.empty()) {
        --m_running;
        return;
    }
    // Woken under the lock: once it holds its slot the waiter may return and take its
    // condition variable with it.
    Waiter* waiter = next.front();
    next.pop_front();
    waiter->HasSlot = true;
    waiter->Granted.notify_one();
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
