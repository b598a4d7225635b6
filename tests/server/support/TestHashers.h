#pragma once
// Password hashers for the server tests: quick, counting, and one that holds its callers
// until the test lets them go, to fill the hash slots.

#include "core/PasswordHash.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

// Not a hash at all: tells calls apart and counts them.
class CountingHasher : public ozyserver::PasswordHasher
{
public:
    QString Hash(const QString& password) override
    {
        ++Hashes;
        return QStringLiteral("plain$") + password;
    }
    bool Verify(const QString& storedHash, const QString& password) override
    {
        ++Verifications;
        return storedHash == QStringLiteral("plain$") + password;
    }
    std::atomic<int> Hashes{0};
    std::atomic<int> Verifications{0};
};

// Verify() waits until Open() is called; each verification moves the fake clock on by Cost.
class GatedHasher : public CountingHasher
{
public:
    bool Verify(const QString& storedHash, const QString& password) override
    {
        {
            std::unique_lock lock(m_mutex);
            ++m_entered;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_open; });
        }
        Ticks += Cost.count();
        return CountingHasher::Verify(storedHash, password);
    }
    void WaitUntilEntered(int n)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_entered >= n; });
    }
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    std::chrono::steady_clock::time_point Now() const
    {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(Ticks.load()));
    }

    std::chrono::milliseconds Cost{1000};
    std::atomic<long long> Ticks{1000000};

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_open = false;
};

} // namespace testsupport
