/*
 * Runs the security control's installers and then ends the program. ExecuteAndWait checks that the
 * file exists, holds a wait cursor for the length of the run through a scope object, and blocks in
 * os::ProcessRunner. UpdateGYBControl runs both installers in order, tells the user, then calls
 * TerminateProgram. TerminateProgram uses a replaceable terminator kept in a function-local
 * static, else the rtl application, else Qt's quit.
 */
#include "client/OzyClient_GYB/views/GYBInstaller.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ui/Application.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

std::function<void()>& Terminator()
{
    // Function-local static, so it exists on first use; it is empty until SetGYBUpdateTerminate
    // stores a function.
    static std::function<void()> terminate;
    return terminate;
}

void TerminateProgram()
{
    if (const auto& terminate = Terminator()) {
        terminate();
        return;
    }
    // With no rtl application, QCoreApplication::quit ends the event loop instead.
    if (rtl::TApplication* app = rtl::Application())
        app->Terminate();
    else
        QCoreApplication::quit();
}

// The wait cursor over every window of the program while an installer runs.
class TWaitCursorScope
{
public:
    // Only a QGuiApplication has an override cursor; under a plain QCoreApplication m_set is false
    // and both constructor and destructor do nothing.
    TWaitCursorScope() : m_set(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_set)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursorScope()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    TWaitCursorScope(const TWaitCursorScope&) = delete;
    TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;

private:
    bool m_set;
};

} // namespace

int ExecuteAndWait(const QString& ACommandLine, os::TShowMode AShowMode)
{
    if (!QFileInfo(ACommandLine).isFile())
        throw rtl::Exception(rtl::Format(QStringLiteral("未找到医保控件安装程序(%s)"), {ACommandLine}));
    // Made after the file check, so a missing installer throws without touching the cursor; the
    // destructor restores the cursor even if the run throws.
    TWaitCursorScope waiting;
    return os::ProcessRunner().RunAndWait(ACommandLine, {}, AShowMode);
}

void UpdateGYBControl()
{
    // Without AppCore the bare installer names are used, which QFileInfo resolves against the
    // current directory.
    const QString bin = AppCore ? AppCore->BinPath() : QString();
    ExecuteAndWait(bin + GYBInstallerName, os::TShowMode::Normal);
    ExecuteAndWait(bin + GYBUpgradeInstallerName, os::TShowMode::Normal);
    ShowOK(QStringLiteral("医保控件升级完成,系统将重新登录后生效！"));
    TerminateProgram();
}

void SetGYBUpdateTerminate(std::function<void()> ATerminate)
{
    // Storing an empty function makes Terminator() test false, so TerminateProgram falls back.
    Terminator() = std::move(ATerminate);
}
