/*
 * Runs tasks on at most a fixed number of threads, which are made on demand and then kept. Start
 * hands a task to a sleeping thread, else starts a new thread, else queues it. A thread that
 * finishes a task takes the next queued one before it sleeps. m_running counts tasks started and
 * not yet finished, queued ones included, and WaitForDone waits for it to reach zero.
 */
#include "platform/remoting/WorkerPool_p.h"

#include <QThread>

#include <semaphore>
#include <utility>

namespace remoting {

struct WorkerPool::Worker
{
    std::binary_semaphore wake{0};
    Task task; // handed over with the wake; empty: end
    std::unique_ptr<QThread> thread;
};

// A maximum below 1 becomes 1, so a queued task always has a thread that will take it.
WorkerPool::WorkerPool(int maxThreads, QString threadName)
    : m_maxThreads(std::max(1, maxThreads)), m_threadName(std::move(threadName))
{
}

WorkerPool::~WorkerPool()
{
    WaitForDone();
    std::vector<Worker*> sleeping;
    {
        std::lock_guard lock(m_mutex);
        sleeping.swap(m_sleeping);
    }
    // Every thread sleeps now (nothing runs or waits): an empty task ends it.
    for (Worker* w : sleeping)
        w->wake.release();
    for (const auto& w : m_workers)
        w->thread->wait();
}

int WorkerPool::ThreadCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_workers.size());
}

bool WorkerPool::HasIdleThread() const
{
    std::lock_guard lock(m_mutex);
    return !m_sleeping.empty() || int(m_workers.size()) < m_maxThreads;
}

void WorkerPool::Start(Task task)
{
    Q_ASSERT(task); // an empty task is the end signal
    std::unique_lock lock(m_mutex);
    // Counted before any hand-off, so WaitForDone also waits for tasks still in the queue.
    ++m_running;
    if (!m_sleeping.empty()) {
        // The most recently slept worker is woken first.
        Worker* w = m_sleeping.back();
        m_sleeping.pop_back();
        w->task = std::move(task);
        lock.unlock();
        w->wake.release();
        return;
    }
    // At the limit every thread is busy, because none sleeps; a finishing thread pulls the task
    // from the queue.
    if (int(m_workers.size()) >= m_maxThreads) {
        m_queue.push_back(std::move(task));
        return;
    }
    auto worker = std::make_unique<Worker>();
    Worker* w = worker.get();
    w->task = std::move(task);
    w->thread.reset(QThread::create([this, w] { Run(*w); }));
    w->thread->setObjectName(m_threadName);
    m_workers.push_back(std::move(worker));
    lock.unlock();
    w->thread->start();
}

void WorkerPool::Run(Worker& w)
{
    Task task = std::exchange(w.task, nullptr);
    for (;;) {
        task();
        task = nullptr; // what it captured goes before the thread sleeps
        std::unique_lock lock(m_mutex);
        if (--m_running == 0)
            m_idle.notify_all();
        if (!m_queue.empty()) {
            task = std::move(m_queue.front());
            m_queue.pop_front();
            continue;
        }
        // Pushed under the same lock as the queue check, so a Start either sees this worker
        // sleeping or queued its task before the check.
        m_sleeping.push_back(&w);
        lock.unlock();
        w.wake.acquire();
        // Start always hands a non-empty task, so an empty one can only come from the destructor.
        if (!w.task)
            return; // the pool ends
        task = std::exchange(w.task, nullptr);
    }
}

void WorkerPool::WaitForDone()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return m_running == 0; });
}

} // namespace remoting
