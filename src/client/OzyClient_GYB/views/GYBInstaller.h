#pragma once
// The security control's installer operation ("GYB_Update"): the control's two installers in the
// program's folder, run one after the other and each waited for, then the user is told to log in
// again and the program ends. The installers' exit codes are not examined: the supplier's
// installers report nothing useful in them.

#include "platform/os/Process.h"

#include <QString>

#include <functional>

// The full installer and the upgrade, in the order they run.
inline const QString GYBInstallerName = QStringLiteral("湖北医保安全控件-正式.exe");
inline const QString GYBUpgradeInstallerName = QStringLiteral("湖北医保安全控件-正式_升级.exe");

// Starts the program ACommandLine (a path, no arguments) through os::ProcessRunner, shown as
// AShowMode, with the wait cursor while it runs; waits without limit and gives its exit code, -1
// when it could not be started. Raises "未找到医保控件安装程序(%s)" with the path when the file
// does not exist, before anything starts.
int ExecuteAndWait(const QString& ACommandLine, os::TShowMode AShowMode);

// Both installers from AppCore's BinPath, then ShowOK "医保控件升级完成,系统将重新登录后生效！",
// then the program ends. A missing installer raises (the next one is not started, no message,
// the program keeps running).
void UpdateGYBControl();

// How the program ends after the update: rtl::TApplication::Terminate unless replaced (tests);
// an empty function restores it.
void SetGYBUpdateTerminate(std::function<void()> ATerminate);
