/*
 * Connects the event loop to the main form and sends exceptions to one handler. notify() guards
 * every dispatched event and, while Run() is inside exec(), watches Close events sent to the main
 * form. HandleException drops EAbort, then tries OnException before the default message box.
 * GuardedCall gives lambdas called outside notify() the same routing.
 */
#include "platform/rtl/ui/Application.h"

#include "platform/rtl/PostCall.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <QEvent>
#include <QGuiApplication>

namespace rtl {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TApplication::~TApplication() = default;

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        // The form may still refuse the close, so its visibility is checked in a posted call after
        // the event has been handled; a refused close leaves the form visible and the loop
        // running.
        if (m_running && event->type() == QEvent::Close && receiver == m_mainForm.data()) {
            // The close may still be refused by the form; look once it has been handled.
            PostCall(this, [this] {
                if (m_running && (!m_mainForm || !m_mainForm->isVisible()))
                    quit();
            });
        }
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleException(receiver, e);
    } catch (...) {
        HandleException(receiver, Exception(QStringLiteral("Unknown exception")));
    }
    // Reached only after an exception was handled, so the event counts as not processed.
    return false;
}

int TApplication::Run()
{
    if (!m_mainForm || m_terminated)
        return 0;
    QPointer<QWidget> form = m_mainForm;
    // Destroying the form without a close also ends the loop; the connection is dropped after
    // exec() so a later destruction cannot quit another loop.
    const auto conn = connect(form, &QObject::destroyed, this, [this] { quit(); });
    if (!form->isVisible())
        form->show();
    m_running = true;
    const int rc = exec();
    m_running = false;
    disconnect(conn);
    return rc;
}

void TApplication::Terminate()
{
    // The flag is set before quit(), so a Run() that has not started yet returns 0 at once instead
    // of looping.
    m_terminated = true;
    quit();
}

void TApplication::HandleException(QObject* sender, const std::exception& e)
{
    // EAbort ends an action silently, before any handler sees it.
    if (dynamic_cast<const EAbort*>(&e))
        return;
    if (!OnException) {
        ShowException(e);
        return;
    }
    // If the handler itself throws, the default message box shows that exception instead, with
    // EAbort again silent.
    try {
        OnException(sender, e);
    } catch (const std::exception& inner) {
        if (!dynamic_cast<const EAbort*>(&inner))
            ShowException(inner);
    } catch (...) {
        ShowException(Exception(QStringLiteral("Unknown exception")));
    }
}

void TApplication::ShowException(const std::exception& e)
{
    QString msg = ExceptionMessage(e);
    // A full stop is added only when the last character sorts above '.': "Disk full" becomes "Disk
    // full.", while "Done." and "Stop!" stay as they are.
    if (!msg.isEmpty() && msg.back() > QLatin1Char('.'))
        msg += QLatin1Char('.');
    ModalSeam::MessageBox(msg, Title(), QMessageBox::Critical, QMessageBox::Ok);
}

TApplication* Application()
{
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

QString ApplicationTitle()
{
    if (TApplication* app = Application(); app && !app->Title().isEmpty())
        return app->Title();
    return QGuiApplication::applicationDisplayName();
}

void GuardedCall(QObject* sender, const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        // Without a TApplication the message goes straight to a box captioned with Qt's
        // application name, and EAbort stays silent.
        if (TApplication* app = Application())
            app->HandleException(sender, e);
        else if (!dynamic_cast<const EAbort*>(&e))
            ModalSeam::MessageBox(ExceptionMessage(e), QCoreApplication::applicationName(),
                                  QMessageBox::Critical, QMessageBox::Ok);
    } catch (...) {
        const Exception unknown(QStringLiteral("Unknown exception"));
        if (TApplication* app = Application())
            app->HandleException(sender, unknown);
        else
            ModalSeam::MessageBox(unknown.Message(), QCoreApplication::applicationName(),
                                  QMessageBox::Critical, QMessageBox::Ok);
    }
}

} // namespace rtl
