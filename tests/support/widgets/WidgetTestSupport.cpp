/*
 * Drives Qt widgets in tests without a display: it selects the offscreen platform, pumps events,
 * sends or posts key strokes, and hands the next modal window to a test's own code through
 * rtl::ModalSeam.
 */
#include "tests/support/widgets/WidgetTestSupport.h"

#include "platform/rtl/ui/ModalSeam.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace testsupport {

void UseOffscreenPlatform()
{
    // Only an unset or empty variable is filled in, so a platform chosen in the environment wins.
    // It must run before the application object is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void Settle(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

void PressKeyAtFocus(QWidget* window, int key, Qt::KeyboardModifiers modifiers)
{
    // focused() is asked again for the release because the press can move focus, as Tab does. With
    // no focus widget, the window gets the keys.
    const auto focused = [window] {
        return QApplication::focusWidget() ? QApplication::focusWidget() : window;
    };
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(focused(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(focused(), &release);
}

void PostTyping(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        // Letters and digits map to key codes whatever their case ('B' gives Qt::Key_B), anything
        // else to Key_Space. The event text keeps the character itself, and the events arrive only
        // when the event loop next runs.
        const char16_t u = c.toLower().unicode();
        const int key = (u >= u'a' && u <= u'z')   ? Qt::Key_A + (u - u'a')
                        : (u >= u'0' && u <= u'9') ? Qt::Key_0 + (u - u'0')
                                                   : Qt::Key_Space;
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(target, new QKeyEvent(type, key, Qt::NoModifier, QString(c)));
    }
}

void RunNextModal(std::function<void(QWidget*)> drive, std::function<void(QWidget*)> closeLeftOpen)
{
    rtl::ModalSeam::Push(
        [drive = std::move(drive), closeLeftOpen = std::move(closeLeftOpen)](rtl::ModalRequest& r) {
            QWidget* window = r.window;
            // The zero timer is queued before r.run(), so drive acts from events processed after
            // that. With the window as context, the call is dropped if the window is destroyed
            // first.
            QTimer::singleShot(0, window, [window, drive, closeLeftOpen] {
                // Before the window's posted first focus move runs.
                QApplication::setActiveWindow(window);
                Settle();
                drive(window);
                if (closeLeftOpen)
                    closeLeftOpen(window);
            });
            return rtl::ModalAnswer{r.run(), {}};
        });
}

} // namespace testsupport
