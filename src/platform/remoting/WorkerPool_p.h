#pragma once
// The server's request threads. A task handed over goes straight to an idle thread, woken
// after the pool's lock is released; with no thread idle it waits in a first-in, first-out
// queue. (QThreadPool wakes its threads while it holds its one lock: a woken thread that
// preempted the caller then slept on that lock, and so did every thread coming back for
// work, which cost a busy server most of its calls per second.)
//
// Threads are started when first needed, at most MaxThreads, and kept until the pool ends.

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace remoting {

class WorkerPool
{
public:
    using Task = std::function<void()>;

    WorkerPool(int maxThreads, QString threadName);
    ~WorkerPool(); // waits for the tasks under way and queued, then ends the threads
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs the task on a thread of the pool, now or when one comes free. Tasks must not throw.
    void Start(Task task);
    // Returns when no task runs or waits.
    void WaitForDone();

    int MaxThreads() const { return m_maxThreads; }
    int ThreadCount() const; // started so far
    // True when a task started now would run at once: a thread sleeps, or another may start.
    bool HasIdleThread() const;

private:
    struct Worker;
    void Run(Worker& worker);

    const int m_maxThreads;
    const QString m_threadName;
    mutable std::mutex m_mutex;
    std::condition_variable m_idle; // WaitForDone
    std::deque<Task> m_queue;
    std::vector<Worker*> m_sleeping; // the most recent last: its cache is the warmest
    std::vector<std::unique_ptr<Worker>> m_workers;
    int m_running = 0; // tasks under way or queued
};

} // namespace remoting
