#pragma once
// Password hashers for the server tests: quick, counting, and one that holds its callers
// until the test lets them go, to fill the hash slots.

#include "core/PasswordHash.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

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

// Polls until done() holds: false when it still does not after `within` (a test that expected
// the server to get there fails instead of waiting forever).
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds within = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Verify() waits while the gate is closed (until Open() is called); each verification moves
// the fake clock on by Cost.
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
        Ticks += Cost.load().count();
        return CountingHasher::Verify(storedHash, password);
    }
    // False when fewer than n verifications began within `within`.
    bool WaitUntilEntered(int n, std::chrono::milliseconds within = std::chrono::seconds(30))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, within, [&] { return m_entered >= n; });
    }
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void Close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    std::chrono::steady_clock::time_point Now() const
    {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(Ticks.load()));
    }

    std::atomic<std::chrono::milliseconds> Cost{std::chrono::milliseconds(1000)};
    std::atomic<long long> Ticks{1000000};

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_open = false;
};

// Opens the gate as it goes: declared after the futures of the calls held there, so that
// whatever fails in a test, those calls end before their futures are waited for.
class OpenOnExit
{
public:
    explicit OpenOnExit(GatedHasher& gate) : m_gate(gate) {}
    ~OpenOnExit() { m_gate.Open(); }
    OpenOnExit(const OpenOnExit&) = delete;
    OpenOnExit& operator=(const OpenOnExit&) = delete;

private:
    GatedHasher& m_gate;
};

} // namespace testsupport
