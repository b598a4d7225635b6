#pragma once
// Bounds the password hash work: each argon2id computation takes tens of MiB and a good part
// of a second, so only a few run at once and the rest wait in a short queue. A caller that
// would wait longer than the queue's deadline is answered "busy" at once (EServerBusy) rather
// than left waiting past the client's call timeout.

#include "core/PasswordHash.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace ozyserver {

struct HashLimits
{
    int Slots = 4;                                  // computations at once
    int QueueLength = 16;                           // callers that may wait for a slot
    std::chrono::milliseconds MaxWait{10000};       // longest a caller waits
    std::chrono::milliseconds InitialEstimate{250}; // assumed cost of one hash before any was measured
};

class BoundedHasher : public PasswordHasher
{
public:
    using Clock = std::chrono::steady_clock;
    BoundedHasher(std::shared_ptr<PasswordHasher> inner, HashLimits limits);

    QString Hash(const QString& password) override;
    bool Verify(const QString& storedHash, const QString& password) override;
    // The inner hasher's answer; takes no slot.
    bool NeedsRehash(const QString& storedHash) override { return m_inner->NeedsRehash(storedHash); }

    const HashLimits& Limits() const { return m_limits; }
    int Running() const;
    int Waiting() const;
    // The measured cost of one hash (a moving average).
    std::chrono::milliseconds Estimate() const;
    // Tests replace the clock that times each hash (the queue deadline itself is real time).
    void SetClock(std::function<Clock::time_point()> now);

private:
    template <typename Fn> auto InSlot(Fn&& fn);
    void Acquire();
    void Release(Clock::duration took);
    Clock::time_point Now() const;

    const std::shared_ptr<PasswordHasher> m_inner;
    const HashLimits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_running = 0;
    int m_waiting = 0;
    Clock::duration m_estimate;
    std::function<Clock::time_point()> m_now;
};

} // namespace ozyserver
