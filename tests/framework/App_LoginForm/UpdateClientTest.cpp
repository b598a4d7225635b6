// The updater launch: where it looks for the updater, what it passes, and that it closes the
// active window first; then the stand-in updater started for real.

#include "tests/support/TestSupport.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FunctionContainer.h"
#include "framework/App_LoginForm/views/LoginFormModule.h"
#include "framework/App_LoginForm/views/UpdateClient.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <memory>

namespace {

// Fixture with a temporary installation whose program is app/bin/ozy. The updater starter is
// replaced by a recorder that appends the program and then its arguments to started and reports
// success.
class UpdateClientLaunch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // <tmp>/app/bin/ozy: the updater belongs in <tmp>/UpdateClient/bin/.
        ASSERT_TRUE(QDir().mkpath(m_dir.path() + QStringLiteral("/app/bin")));
        m_core = std::make_unique<TAppCore>(m_dir.path() + QStringLiteral("/app/bin/ozy"));
        m_core->SetID(QStringLiteral("OZY"));
        InitializeApp_LoginForm();
        SetUpdateClientStarter([this](const QString& program, const QStringList& arguments) {
            started << program;
            started << arguments;
            return true;
        });
    }
    void TearDown() override
    {
        // An empty starter restores the real process start. The module is finalized before the
        // core is destroyed, the reverse of SetUp's order.
        SetUpdateClientStarter({});
        FinalizeApp_LoginForm();
        m_core.reset();
    }
    QString UpdaterFolder() const { return m_dir.path() + QStringLiteral("/UpdateClient/bin/"); }
    // Without a source it creates an empty file named UpdateClient, enough for the lookup; with a
    // source it copies that program there instead.
    void PlaceUpdater(const QString& from = {})
    {
        ASSERT_TRUE(QDir().mkpath(UpdaterFolder()));
        const QString target = UpdaterFolder() + QStringLiteral("UpdateClient");
        if (from.isEmpty()) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QFile::copy(from, target));
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TAppCore> m_core;
    QStringList started;
};

} // namespace

TEST_F(UpdateClientLaunch, LooksBesideTheApplicationFolder)
{
    EXPECT_EQ(UpdateClientProgram(), m_dir.path() + QStringLiteral("/UpdateClient/bin/UpdateClient"));
}

TEST_F(UpdateClientLaunch, AMissingUpdaterClosesAndStartsNothing)
{
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    try {
        // The update function raises when no updater file exists; FAIL runs only if nothing was
        // thrown.
        AppCore->Functions()->Execute(iFunctionID_UpdateApp, {});
        FAIL() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("未找到更新客户端."));
    }
    EXPECT_TRUE(started.isEmpty());
    // The active window stays open, because the missing updater is detected before any window is
    // closed.
    EXPECT_TRUE(window.isVisible());
}

TEST_F(UpdateClientLaunch, StartsTheUpdaterForThisProgramAfterClosingTheActiveWindow)
{
    PlaceUpdater();
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // With the updater present, running the function closes the active window and passes -AppID,
    // -AppPath and -AppExe taken from the core.
    AppCore->Functions()->Execute(iFunctionID_UpdateApp, {});
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(started,
              QStringList({UpdaterFolder() + QStringLiteral("UpdateClient"), QStringLiteral("-AppID"),
                           QStringLiteral("OZY"), QStringLiteral("-AppPath"), AppCore->AppPath(),
                           QStringLiteral("-AppExe"), AppCore->AppPath() + QStringLiteral("bin/ozy")}));
}

TEST_F(UpdateClientLaunch, PassesFourGivenValuesAsTheyAreWithoutQuotes)
{
    PlaceUpdater();
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QString path = QStringLiteral("/opt/his \"new\"/");
    // The array holds the close-first flag, the ID, the path and the program; a false flag leaves
    // the active window open.
    RunUpdateClient(
        rtl::VariantArray{false, QStringLiteral("X 1"), path, QString(path + QStringLiteral("bin/x"))});
    EXPECT_TRUE(window.isVisible()) << "close-first was off";
    // mid(1) skips the program path; spaces and quotes reach the arguments unchanged.
    EXPECT_EQ(started.mid(1),
              QStringList({QStringLiteral("-AppID"), QStringLiteral("X 1"), QStringLiteral("-AppPath"), path,
                           QStringLiteral("-AppExe"), path + QStringLiteral("bin/x")}));
}

TEST_F(UpdateClientLaunch, StartsTheStandInUpdaterDetached)
{
    PlaceUpdater(testsupport::BuiltProgram("UpdateClient"));
    // An empty starter makes RunUpdateClient start the process itself.
    SetUpdateClientStarter({}); // the real start
    // An empty argument array makes it use the core's own ID and paths, as the expected log shows.
    RunUpdateClient({});
    QFile log(UpdaterFolder() + QStringLiteral("UpdateClient.log"));
    const QDeadlineTimer deadline(30000);
    QByteArray text;
    // The updater runs on its own; wait until it has written its whole record.
    while (!deadline.hasExpired()) {
        if (log.open(QIODevice::ReadOnly)) {
            text = log.readAll();
            log.close();
            // The record ends with a blank line. A file that is only partly written is read again
            // after 20 ms, for up to 30 seconds.
            if (text.endsWith("\n\n"))
                break;
        }
        QThread::msleep(20);
    }
    // The log holds one argument per line plus two empty lines. Joining the six values and two
    // empty strings with newlines gives exactly that trailing "\n\n".
    EXPECT_EQ(QString::fromUtf8(text),
              QStringList({QStringLiteral("-AppID"), QStringLiteral("OZY"), QStringLiteral("-AppPath"),
                           AppCore->AppPath(), QStringLiteral("-AppExe"),
                           AppCore->AppPath() + QStringLiteral("bin/ozy"), QString(), QString()})
                  .join(QLatin1Char('\n')));
}
