#pragma once
// The program's sign that a server call waits: from ADelayMs into a call that has not been
// answered until its end, every window of the program shows the wait cursor. Server calls
// block the GUI thread without processing events, so the cursor is Qt's override cursor,
// which the window system takes at once; the channels set it from inside their blocking wait
// (remoting/CallWait.h), never from a timer or another thread.

namespace remoting {
struct TCallWaitNotice;
}

// The notice that sets and restores the override cursor.
remoting::TCallWaitNotice CallWaitCursorNotice(int ADelayMs = 300);
// Installs it for the calls of the calling (GUI) thread.
void InstallCallWaitCursor(int ADelayMs = 300);
