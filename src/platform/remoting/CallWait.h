#pragma once
// The sign that a synchronous server call is waiting. Calls block their thread and process
// no events; so that the user still sees that the program waits, the channels' blocking waits
// wake up once a call has gone DelayMs without an answer and call Begin on the calling thread,
// and the call's end calls End (only when Begin was called). Nothing else runs in between:
// no event loop, no timer, no other thread touching the program's objects.
//
// Only calls made on the thread that installed the notice take part (the GUI thread); the
// in-process channel never blocks and so never begins it. The HTTP channels wake up when
// libcurl reports progress, at least once a second, so their notice may begin up to a second late.

#include <QString>

#include <functional>

namespace remoting {

struct TCallWaitNotice
{
    int DelayMs = 300;
    std::function<void()> Begin;
    std::function<void()> End;
};

// Installs the notice for calls on the calling thread; a notice without Begin removes it.
void SetCallWaitNotice(TCallWaitNotice notice);
TCallWaitNotice CallWaitNotice();

// One call, or several that the user sees as one (a login with its retries). The outermost
// scope on the notice's thread starts the clock; its end ends the notice if it began.
class TCallWaitScope
{
public:
    TCallWaitScope();
    ~TCallWaitScope();
    TCallWaitScope(const TCallWaitScope&) = delete;
    TCallWaitScope& operator=(const TCallWaitScope&) = delete;

private:
    bool m_outermost = false;
};

// For the channels' blocking waits: how long a wait of timeoutMs (negative: no limit) may
// sleep before the notice is due, and the check that begins it when it is.
int CallWaitSliceMs(int timeoutMs);
void CallWaitTick();
// Sleeps ms on the calling thread (a retry's pause), beginning the notice when it falls due.
void CallWaitSleep(int ms);

} // namespace remoting
