#pragma once
// Bounds the password hash work: each argon2id computation takes tens of MiB and a good part
// of a second, so only a few run at once and the rest wait their turn, first come first
// served. A caller that would wait longer than the deadline is answered "busy" at once
// (EServerBusy) rather than left waiting past the client's call timeout; one that is let in
// waits until it is served.

#include "core/PasswordHash.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace ozyserver {

struct HashLimits
{
    int Slots = 4;                            // computations at once
    int QueueLength = 16;                     // callers that may wait for a slot; 0: no bound but MaxWait
    std::chrono::milliseconds MaxWait{10000}; // longest a caller is expected to wait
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

    // While one lives, the hashes of its thread (a logged-in operator changing their own
    // password) wait ahead of the logins and are never answered busy for them.
    class Priority
    {
    public:
        Priority();
        ~Priority();
        Priority(const Priority&) = delete;
        Priority& operator=(const Priority&) = delete;
    };

    // Whether a caller that comes after `ahead` others still waiting elsewhere (logins not yet
    // taken up by a thread) would be let in: it gets a free slot, or fewer than QueueLength wait
    // ahead of it and it is expected to get a slot within MaxWait.
    bool Admits(int ahead) const;

    const HashLimits& Limits() const { return m_limits; }
    int Running() const;
    int Waiting() const;
    // The cost of one hash that admission reckons with: the quickest of the last eight.
    std::chrono::milliseconds Estimate() const;
    // Tests replace the clock that times each hash.
    void SetClock(std::function<Clock::time_point()> now);

private:
    struct Waiter;
    template <typename Fn> auto InSlot(Fn&& fn);
    void Acquire();
    void Release(Clock::duration took);
    Clock::time_point Now() const;
    bool AdmitsLocked(int ahead) const;
    Clock::duration EstimateLocked() const;

    const std::shared_ptr<PasswordHasher> m_inner;
    const HashLimits m_limits;
    mutable std::mutex m_mutex;
    int m_running = 0;
    // Callers waiting, each handed its slot by the one that frees it: first those of a
    // Priority, then the others, each in the order they came.
    std::deque<Waiter*> m_priority;
    std::deque<Waiter*> m_queue;
    std::array<Clock::duration, 8> m_recent{}; // the last hashes' costs, round robin
    size_t m_measured = 0;
    std::function<Clock::time_point()> m_now;
};

} // namespace ozyserver
