#pragma once
// Helpers for tests that show widgets: the offscreen platform, letting posted work run, keys
// sent to a widget, and driving a real modal window through the modal seam. Linked by the
// tests that need them (target ozy_test_widgets_support).

#include <Qt>

#include <functional>

class QString;
class QWidget;

namespace testsupport {

// Call before the application object is made: the tests draw on the offscreen platform
// unless QT_QPA_PLATFORM already names one.
void UseOffscreenPlatform();

// Processes the pending events `rounds` times, so posted calls, zero timers and what they
// post in turn have run (a dialog's first focus move, a deferred layout).
void Settle(int rounds = 3);

// A key pressed and released, both sent straight to `target`.
void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A key pressed and released at the focused widget, or at `window` when nothing has focus.
// The focus is looked up again for the release, since the press may move it.
void PressKeyAtFocus(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Letters and digits typed faster than the program reads them: a press and a release of each
// are posted to `target`, in order; the first may open a pop-up while the others still wait.
void PostTyping(QWidget* target, const QString& text);

// Queues the answer to the next modal window shown through the modal seam: the window runs
// for real; once it is shown it is made the active window (the offscreen platform does not
// activate it), the events settle, `drive` runs with it, and then `closeLeftOpen` runs so a
// window that `drive` left open is closed and no test waits on it.
void RunNextModal(std::function<void(QWidget*)> drive, std::function<void(QWidget*)> closeLeftOpen);

} // namespace testsupport
