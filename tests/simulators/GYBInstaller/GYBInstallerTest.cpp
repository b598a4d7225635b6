/*
 * Checks the two built installer simulators. Each is copied into a temporary folder and run once
 * without arguments, expecting exit 0. It is then given an exit-code file and run with two
 * arguments, one containing a space, expecting that code back and a log of the arguments.
 * OZY_GYB_INSTALLERS supplies the two paths separated by "|".
 */
#include "platform/os/Process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Returns empty when the file cannot be opened, so a missing log shows up as a failed comparison.
QString ReadAll(const QString& APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(GYBInstallerTest, BothInstallersRecordTheirArgumentsAndExitWithTheSetCode)
{
    const QStringList built = QString::fromUtf8(OZY_GYB_INSTALLERS).split(QLatin1Char('|'));
    ASSERT_EQ(built.size(), 2);
    EXPECT_EQ(QFileInfo(built[0]).fileName(), QStringLiteral("湖北医保安全控件-正式.exe"));
    EXPECT_EQ(QFileInfo(built[1]).fileName(), QStringLiteral("湖北医保安全控件-正式_升级.exe"));
    QTemporaryDir dir; // the program's folder: logs and codes lie beside each installer
    ASSERT_TRUE(dir.isValid());
    for (const QString& program : built) {
        const QString installer = dir.filePath(QFileInfo(program).fileName());
        ASSERT_TRUE(QFile::copy(program, installer));
        // Sets the copy's permissions to the original's so it can still be run.
        QFile(installer).setPermissions(QFile(program).permissions());
        SCOPED_TRACE(installer.toStdString());

        EXPECT_EQ(os::ProcessRunner().RunAndWait(installer, {}, os::TShowMode::Normal), 0);
        QFile code(installer + QStringLiteral(".exitcode"));
        ASSERT_TRUE(code.open(QIODevice::WriteOnly));
        code.write("5\n");
        code.close();
        EXPECT_EQ(os::ProcessRunner().RunAndWait(installer,
                                                 {QStringLiteral("/S"), QStringLiteral("目录 带空格")},
                                                 os::TShowMode::Hidden),
                  5);
        // The empty first line comes from the run without arguments. The second line holds the two
        // arguments separated by a tab, with the space inside the second argument kept.
        EXPECT_EQ(ReadAll(installer + QStringLiteral(".log")), QStringLiteral("\n/S\t目录 带空格\n"));
    }
}

} // namespace
