/*
 * Tests the process runner reached through ProcessRunner(). RunAndWait gives the exit code, or -1
 * when the program cannot start or is killed by a signal. StartDetached gives a process ID, or 0
 * on failure. Terminate acts only on IDs this runner started and still remembers, and it forgets
 * an ID once that ID has been ended. SetProcessRunner points the accessor at a fake until it is
 * given null.
 */
#include "platform/os/Process.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Polls every 10 ms until the condition holds or AMs milliseconds pass; with the default 5000, a
// condition that never holds returns false after about 500 polls.
bool WaitUntil(const std::function<bool()>& ACondition, int AMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!ACondition()) {
        if (t.elapsed() > AMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

TEST(ProcessTest, RunAndWaitGivesTheExitCodeOrMinusOne)
{
    os::IProcessRunner& runner = os::ProcessRunner();
    const QString sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
    ASSERT_FALSE(sh.isEmpty());
    struct Case
    {
        QString Program;
        QStringList Arguments;
        int Expected;
    };
    // Both a shell that kills itself with signal 9 and a program path that does not exist must
    // give -1, so the caller cannot tell a crash from a failed start by the code alone.
    const Case cases[] = {
        {sh, {QStringLiteral("-c"), QStringLiteral("exit 0")}, 0},
        {sh, {QStringLiteral("-c"), QStringLiteral("exit 7")}, 7},
        // Arguments go as they are, no shell in between: the quote and the space stay one argument.
        {sh, {QStringLiteral("-c"), QStringLiteral("test \"$0\" = 'a \"b'"), QStringLiteral("a \"b")}, 0},
        {sh, {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}, -1},
        {QStringLiteral("/nonexistent/installer.exe"), {}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runner.RunAndWait(c.Program, c.Arguments, os::TShowMode::Hidden), c.Expected)
            << c.Arguments.join(QLatin1Char(' ')).toStdString();
}

TEST(ProcessTest, RunAndWaitWaitsForTheEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mark = dir.filePath(QStringLiteral("done"));
    // The program is given by bare name, so the runner itself must find sh on the search path; the
    // mark path reaches the script as $0.
    const int rc = os::ProcessRunner().RunAndWait(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.3; echo x > \"$0\""), mark},
        os::TShowMode::Normal);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(QFile::exists(mark)); // written just before the end
}

TEST(ProcessTest, DetachedStartFailsWithZero)
{
    EXPECT_EQ(os::ProcessRunner().StartDetached(QStringLiteral("/nonexistent/KNRTClientFrame.exe"), {}), 0);
}

TEST(ProcessTest, TerminateEndsOurDetachedProcessOnlyWhileAForeignOneOfThatNameLives)
{
    os::IProcessRunner& runner = os::ProcessRunner();
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    // This process is started with QProcess, not with the runner, so the runner has no record of
    // it even though it runs the same program.
    QProcess foreign; // the same program, started by someone else
    foreign.start(sleep, {QStringLiteral("60")});
    ASSERT_TRUE(foreign.waitForStarted());
    const qint64 foreignID = foreign.processId();

    const qint64 ours = runner.StartDetached(sleep, {QStringLiteral("60")});
    ASSERT_GT(ours, 0);
    ASSERT_NE(ours, foreignID);
    EXPECT_TRUE(runner.IsRunning(ours));

    // The foreign process is not ours to end, by its ID nor otherwise.
    EXPECT_FALSE(runner.Terminate(foreignID));
    // ID 0 must be refused as well.
    EXPECT_FALSE(runner.Terminate(0));
    EXPECT_EQ(foreign.state(), QProcess::Running);

    EXPECT_TRUE(runner.Terminate(ours));
    // Ending the process need not be immediate, so the test waits for IsRunning to turn false
    // instead of checking only once.
    EXPECT_TRUE(WaitUntil([&] { return !runner.IsRunning(ours); }));
    EXPECT_EQ(foreign.state(), QProcess::Running);
    EXPECT_TRUE(runner.IsRunning(foreignID));
    // Ended once, forgotten: a second call touches nothing, whoever has that ID by now.
    EXPECT_FALSE(runner.Terminate(ours));

    foreign.kill();
    foreign.waitForFinished();
}

TEST(ProcessTest, TerminateOfOurProcessThatEndedByItselfTouchesNothing)
{
    os::IProcessRunner& runner = os::ProcessRunner();
    const qint64 ours =
        runner.StartDetached(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
    ASSERT_GT(ours, 0);
    ASSERT_TRUE(WaitUntil([&] { return !runner.IsRunning(ours); }));
    // The ID is still on record as ours, so Terminate reports success even though the process has
    // already ended on its own.
    EXPECT_TRUE(runner.Terminate(ours));
}

class TRecordingRunner : public os::IProcessRunner
{
public:
    int RunAndWait(const QString& AProgram, const QStringList& AArguments, os::TShowMode) override
    {
        Started << AProgram + QLatin1Char(' ') + AArguments.join(QLatin1Char(' '));
        return 3;
    }
    qint64 StartDetached(const QString& AProgram, const QStringList&) override
    {
        Started << AProgram;
        return 77;
    }
    // Only the ID this fake hands out, 77, can be terminated.
    bool Terminate(qint64 AProcessID) override { return AProcessID == 77; }
    bool IsRunning(qint64) const override { return false; }
    QStringList Started;
};

TEST(ProcessTest, TheRunnerCanBeReplacedAndRestored)
{
    TRecordingRunner fake;
    os::SetProcessRunner(&fake);
    EXPECT_EQ(os::ProcessRunner().RunAndWait(QStringLiteral("setup.exe"), {QStringLiteral("/S")},
                                             os::TShowMode::Normal),
              3);
    EXPECT_EQ(os::ProcessRunner().StartDetached(QStringLiteral("frame.exe"), {}), 77);
    // Passing null restores the real runner, so the last call really tries to start setup.exe,
    // finds no such program and gets -1.
    os::SetProcessRunner(nullptr);
    EXPECT_EQ(fake.Started, (QStringList{QStringLiteral("setup.exe /S"), QStringLiteral("frame.exe")}));
    EXPECT_EQ(os::ProcessRunner().RunAndWait(QStringLiteral("setup.exe"), {}, os::TShowMode::Hidden), -1);
}

} // namespace
