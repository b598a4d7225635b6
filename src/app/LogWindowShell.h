#pragma once
// Stands in for the login dialog and the main window until they exist: the program's one
// window is the log window, opened through the system operation "sys_log". It carries the
// application states a main window would: asBeginning before it is made, asRunning once it
// shows, asAskQuit when it closes and asEnding when it is freed.

#include "framework/App_Common/views/BaseView.h"
#include "framework/App_Common/views/ViewOperation.h"

#include <QObject>
#include <QPointer>

namespace rtl {
class TApplication;
}

class TLogWindowShell : public QObject
{
    Q_OBJECT
public:
    explicit TLogWindowShell(rtl::TApplication& app);
    ~TLogWindowShell() override; // frees the window if it still exists

    // Makes the window the application's main form and shows it.
    void Show();
    TBaseView* Window() const { return m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    rtl::TApplication& m_app;
    QPointer<TViewOperation> m_operation;
    QPointer<TBaseView> m_view;
};
