/*
 * Keeps one process-wide installed notice and, for each thread, the state of that thread's
 * outermost call. TCallWaitScope arms a per-thread deadline, but only on the notice's thread and
 * only for the outermost scope. The channels' waits use CallWaitSliceMs to avoid sleeping past
 * that deadline and CallWaitTick to call Begin once it has passed. The scope's destructor calls
 * End only if Begin was called. Begin and End are copied out and run with the lock released.
 */
#include "platform/remoting/CallWait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace remoting {

namespace {

using Clock = std::chrono::steady_clock;

struct Installed
{
    std::mutex lock;
    TCallWaitNotice notice;
    // Read without the lock first: calls of other threads (a server's clients, workers) must not
    // all meet on one mutex per call.
    std::atomic<std::thread::id> thread;
};

Installed& installed()
{
    static Installed i;
    return i;
}

// The calling thread's outermost call: when its notice falls due and whether it began.
struct Pending
{
    bool armed = false;
    bool begun = false;
    Clock::time_point due;
    std::function<void()> end;
};
thread_local Pending t_pending;

} // namespace

void SetCallWaitNotice(TCallWaitNotice notice)
{
    Installed& i = installed();
    const std::lock_guard<std::mutex> guard(i.lock);
    // An empty thread id matches no thread, so once the notice is removed no scope arms.
    i.thread = notice.Begin ? std::this_thread::get_id() : std::thread::id();
    i.notice = std::move(notice);
}

TCallWaitNotice CallWaitNotice()
{
    Installed& i = installed();
    const std::lock_guard<std::mutex> guard(i.lock);
    return i.notice;
}

TCallWaitScope::TCallWaitScope()
{
    // A nested scope leaves m_outermost false, so its destructor does nothing and the outer
    // scope's clock keeps running.
    if (t_pending.armed)
        return;
    Installed& i = installed();
    // This relaxed read turns other threads away without touching the mutex. The check is repeated
    // under the lock at 850 because the notice may have been replaced in between.
    if (i.thread.load(std::memory_order_relaxed) != std::this_thread::get_id())
        return;
    const std::lock_guard<std::mutex> guard(i.lock);
    if (!i.notice.Begin || i.thread != std::this_thread::get_id())
        return;
    m_outermost = true;
    t_pending.armed = true;
    t_pending.begun = false;
    // A negative DelayMs counts as 0, so the notice is due at once.
    t_pending.due = Clock::now() + std::chrono::milliseconds(std::max(0, i.notice.DelayMs));
    t_pending.end = i.notice.End;
}

TCallWaitScope::~TCallWaitScope()
{
    if (!m_outermost)
        return;
    const bool begun = t_pending.begun;
    // The state is reset before End runs, so a call made inside End arms a fresh scope instead of
    // reusing this one.
    std::function<void()> end = std::move(t_pending.end);
    t_pending = Pending();
    if (begun && end)
        end();
}

int CallWaitSliceMs(int timeoutMs)
{
    if (!t_pending.armed || t_pending.begun)
        return timeoutMs;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t_pending.due - Clock::now());
    const int untilDue = int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    // With 120 ms left, a timeoutMs of -1 gives 120 and 50 gives 50. Once past due, both give 0,
    // so the wait wakes at once to tick.
    return timeoutMs < 0 ? untilDue : std::min(timeoutMs, untilDue);
}

void CallWaitTick()
{
    if (!t_pending.armed || t_pending.begun || Clock::now() < t_pending.due)
        return;
    // begun is set before Begin runs, so Begin fires only once, even if it reaches CallWaitTick
    // again.
    t_pending.begun = true;
    std::function<void()> begin;
    {
        Installed& i = installed();
        const std::lock_guard<std::mutex> guard(i.lock);
        begin = i.notice.Begin;
    }
    if (begin)
        begin();
}

void CallWaitSleep(int ms)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(0, ms));
    // The pause is cut into slices so Begin can fire in the middle of it. The Tick after the loop
    // still runs when ms is 0 or negative.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(CallWaitSliceMs(int(left))));
        CallWaitTick();
    }
    CallWaitTick();
}

} // namespace remoting
