// Runs the real program from a throw-away installation (<tmp>/bin/ozy) and reads what it
// leaves behind: the application log and the local settings file.

#include "platform/rtl/IniFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QStringList LogLines(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST(OzyStart, StartsAndEndsCleanlyLoggingBothEnds)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/bin"));
    const QString program = tmp.path() + "/bin/ozy";
    ASSERT_TRUE(QFile::copy(testsupport::BuiltProgram("ozy"), program));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("OZY_QUIT_AFTER_START", "1");

    // Two runs: the second appends to the file the first left.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        QProcess ozy;
        ozy.setProcessEnvironment(env);
        ozy.setWorkingDirectory(QDir::rootPath()); // the program must not rely on the current folder
        ozy.start(program, {});
        ASSERT_TRUE(ozy.waitForStarted(60000));
        ASSERT_TRUE(ozy.waitForFinished(120000)) << "the program did not end";
        EXPECT_EQ(ozy.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(ozy.exitCode(), 0) << ozy.readAllStandardError().constData();
    }

    const QStringList lines = LogLines(tmp.path() + "/log/ozy0.log");
    const QRegularExpression line(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d 消息 0 (.*)$"));
    QStringList texts;
    for (const QString& l : lines) {
        const auto m = line.match(l);
        ASSERT_TRUE(m.hasMatch()) << l.toStdString();
        texts << m.captured(1);
    }
    const QStringList oneRun = {"程序启动", "准备退出...", "程序结束"};
    EXPECT_EQ(texts, oneRun + oneRun);

    // The logger's settings are written at the end of the program.
    rtl::TIniFile ini(program + ".ini");
    EXPECT_EQ(ini.ReadInteger("Logger", "MaxCount", -1), 1000);
    EXPECT_EQ(ini.ReadInteger("Logger", "LogLevel", -1), 1);
}
