/*
 * Builds the log window from the "sys_log" operation and keeps AppCore's state in step with it:
 * asBeginning in the constructor, asRunning in Show, asAskQuit from the event filter when the
 * window closes while running, and asEnding when the view is destroyed.
 */
#include "app/LogWindowShell.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/LogView.h"
#include "framework/App_Common/views/ViewOperation.h"

#include "platform/rtl/ui/Application.h"

#include <QEvent>

TLogWindowShell::TLogWindowShell(rtl::TApplication& app) : m_app(app)
{
    // The organizer registers "sys_log"; without one (a bare framework) the shell makes it.
    auto* operation =
        AppCore->Operations()
            ? qobject_cast<TViewOperation*>(AppCore->Operations()->SearchOperation(QStringLiteral("sys_log")))
            : nullptr;
    if (!operation) {
        operation = new TViewOperation(QStringLiteral("sys_log"), ViewClassOf<TLogView>());
        operation->SetCaption(QStringLiteral("运行记录"));
        operation->SetCategory(QStringLiteral("系统"));
        operation->SetImageName(QStringLiteral("log"));
        operation->SetOrder(QStringLiteral("C10"));
        operation->SetShortKey(QKeySequence(Qt::CTRL | Qt::Key_L));
    }
    m_operation = operation;

    AppCore->SetState(asBeginning);
    m_view = operation->View();
    m_view->installEventFilter(this);
    // AppCore is checked because the lambda only runs when the view is destroyed.
    connect(m_view, &QObject::destroyed, this, [] {
        if (AppCore)
            AppCore->SetState(asEnding);
    });
}

TLogWindowShell::~TLogWindowShell()
{
    // QPointer reads null once the view has been freed elsewhere, and deleting null does nothing.
    delete m_view.data();
}

void TLogWindowShell::Show()
{
    m_app.SetMainForm(m_view);
    m_view->show();
    AppCore->SetState(asRunning);
}

bool TLogWindowShell::eventFilter(QObject* watched, QEvent* event)
{
    // Only a close while running asks to quit; closes in any other state leave the state
    // unchanged.
    if (watched == m_view && event->type() == QEvent::Close && AppCore && AppCore->State() == asRunning)
        AppCore->SetState(asAskQuit);
    return QObject::eventFilter(watched, event);
}
