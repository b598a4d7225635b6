// The server's request threads: a bounded number run at once, the rest wait their turn.

#include "platform/remoting/WorkerPool_p.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace remoting;
using namespace std::chrono_literals;

namespace {

// Holds the tasks that enter until Open().
class Gate
{
public:
    void Pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_inside;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
        --m_inside;
    }
    bool WaitInside(int n)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_inside >= n; });
    }
    int Inside()
    {
        std::lock_guard lock(m_mutex);
        return m_inside;
    }
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_inside = 0;
    bool m_open = false;
};

} // namespace

TEST(WorkerPool, RunsAtMostItsThreadsAndTheRestInTurn)
{
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads, QStringLiteral("test-worker"));
        Gate gate;
        std::mutex mutex;
        std::vector<int> order;
        const int tasks = 10;
        for (int i = 0; i < tasks; ++i)
            pool.Start([&, i] {
                gate.Pass();
                std::lock_guard lock(mutex);
                order.push_back(i);
            });
        ASSERT_TRUE(gate.WaitInside(threads));
        std::this_thread::sleep_for(50ms); // a thread too many would have entered by now
        EXPECT_EQ(gate.Inside(), threads);
        EXPECT_EQ(pool.ThreadCount(), threads);
        gate.Open();
        pool.WaitForDone();
        ASSERT_EQ(order.size(), size_t(tasks));
        if (threads == 1) {
            for (int i = 0; i < tasks; ++i)
                EXPECT_EQ(order[size_t(i)], i); // first in, first out
        }
    }
}

TEST(WorkerPool, ReusesIdleThreadsAndDropsWhatATaskHeldWhenDone)
{
    WorkerPool pool(4, QStringLiteral("test-worker"));
    auto held = std::make_shared<int>(0);
    for (int i = 0; i < 50; ++i) {
        pool.Start([held] { ++*held; });
        pool.WaitForDone();
    }
    EXPECT_EQ(*held, 50);
    EXPECT_EQ(pool.ThreadCount(), 1); // one call at a time never needs a second thread
    EXPECT_EQ(held.use_count(), 1);   // no finished task keeps its captures
}

TEST(WorkerPool, EndingWaitsForQueuedTasks)
{
    std::atomic<int> done{0};
    {
        WorkerPool pool(2, QStringLiteral("test-worker"));
        for (int i = 0; i < 20; ++i)
            pool.Start([&] {
                std::this_thread::sleep_for(1ms);
                ++done;
            });
    }
    EXPECT_EQ(done.load(), 20);
}
