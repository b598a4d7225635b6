/*
 * Starts the external updater for a program, closing the active window first unless told not to.
 * The updater's path is derived from the application path. The arguments are either this
 * application's own ID, path and executable, or four values from the caller. The start goes
 * through a replaceable starter that defaults to a detached QProcess start.
 */
#include "framework/App_LoginForm/views/UpdateClient.h"

#include "framework/App_Common/AppCore.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>

namespace {

TProgramStarter& Starter()
{
    static TProgramStarter starter;
    return starter;
}

bool StartDetached(const QString& AProgram, const QStringList& AArguments)
{
    return QProcess::startDetached(AProgram, AArguments, QString());
}

} // namespace

void SetUpdateClientStarter(TProgramStarter AStarter)
{
    Starter() = std::move(AStarter);
}

QString UpdateClientProgram()
{
    const QString appPath = rtl::ExcludeTrailingPathDelimiter(AppCore ? AppCore->AppPath() : QString());
    // Cuts the last path component: "/opt/app/MyApp" has the parent "/opt/app", giving
    // "/opt/app/UpdateClient/bin/UpdateClient". With no '/', lastIndexOf gives -1 and left(-1)
    // keeps the whole string.
    const QString parent = appPath.left(appPath.lastIndexOf(QLatin1Char('/')));
    return parent + QStringLiteral("/UpdateClient/bin/UpdateClient");
}

rtl::Variant RunUpdateClient(const rtl::VariantArray& AParam)
{
    const QString program = UpdateClientProgram();
    bool closeFirst = true;
    QString appID, appPath, appExe;
    if (AParam.isEmpty()) {
        appID = AppCore ? AppCore->ID() : QString();
        appPath = AppCore ? AppCore->AppPath() : QString();
        appExe = AppCore ? AppCore->BinPath() + AppCore->ExeName() : QString();
    } else {
        if (AParam.size() < 4)
            throw rtl::EArgumentException(QStringLiteral("升级参数不足"));
        closeFirst = rtl::VarToBool(AParam[0]);
        appID = rtl::VarToStr(AParam[1]);
        appPath = rtl::VarToStr(AParam[2]);
        appExe = rtl::VarToStr(AParam[3]);
    }
    // Checked before anything is closed, so a missing updater raises while the active window is
    // still open.
    if (!QFileInfo(program).isFile())
        throw rtl::Exception(QStringLiteral("未找到更新客户端."));
    if (closeFirst) {
        QWidget* active = QApplication::activeWindow();
        // With no active window, the topmost modal widget is closed instead; with neither, nothing
        // is closed.
        if (!active)
            active = QApplication::activeModalWidget();
        if (active)
            active->close();
    }
    // Each value is one argument: no shell reads them, so no quotes are needed.
    const QStringList arguments = {QStringLiteral("-AppID"),  appID, QStringLiteral("-AppPath"), appPath,
                                   QStringLiteral("-AppExe"), appExe};
    const TProgramStarter& starter = Starter();
    // A start that fails is not reported: the program is closing already.
    (void)(starter ? starter(program, arguments) : StartDetached(program, arguments));
    return {};
}
