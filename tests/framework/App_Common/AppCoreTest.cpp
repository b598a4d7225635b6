/*
 * Tests TAppCore on a temporary installation made by CoreFixture. The paths derive from the
 * program path root/bin/x, and settings are read from the .ini and .config.ini files beside it.
 * Changes of state are announced through StateSubject, and asBeginning sorts and starts the
 * registered operations and installs the exception hook. MakeCore keeps the core in m_core, and
 * resetting m_core ends the core. The tests use that to check the global AppCore pointer and what
 * is logged at exit.
 */
#include "tests/framework/App_Common/CoreFixture.h"

#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Operations.h"

#include "platform/rtl/Exceptions.h"

#include <QDir>

namespace {

// A core whose application exception handler lives in the test, not in an application object.
class HookCore : public TAppCore
{
public:
    using TAppCore::TAppCore;
    // The core takes this as the application's handler: asBeginning replaces it with the core's
    // own hook and keeps the earlier handler to call after logging.
    TAppExceptionEvent slot;

protected:
    // Points the core at slot, with no application object involved.
    TAppExceptionSlot ApplicationExceptionSlot() override { return {&slot, nullptr}; }
};

} // namespace

TEST_F(CoreFixture, PathsComeFromTheProgramInItsBinFolder)
{
    TAppCore* core = MakeCore();
    EXPECT_EQ(AppCore, core);
    // AppPath is the folder above bin, and the data, image, user and temp folders sit beside bin
    // under it.
    EXPECT_EQ(core->AppPath(), m_root);
    EXPECT_EQ(core->BinPath(), m_root + "bin/");
    EXPECT_EQ(core->DataPath(), m_root + "data/");
    EXPECT_EQ(core->ImagePath(), m_root + "image/");
    EXPECT_EQ(core->UserPath(), m_root + "user/");
    EXPECT_EQ(core->TempPath(), m_root + "temp/");
    EXPECT_EQ(core->ExeName(), "x");
    // The log file name has no extension; the actual file read later is x0.log in the log folder.
    EXPECT_EQ(core->LogFileName(), m_root + "log/x");
    EXPECT_EQ(core->IniFile()->FileName(), m_root + "bin/x.ini");
    EXPECT_EQ(core->Config()->FileName(), m_root + "bin/x.config.ini");
    EXPECT_EQ(core->UserIni()->FileName(), m_root + "bin/x.user.ini");
    // Freeing the core clears the global AppCore pointer.
    m_core.reset();
    EXPECT_EQ(AppCore, nullptr);
}

TEST_F(CoreFixture, MissingSettingsGiveDefaultsAndStoredOnesAreRead)
{
    {
        // No settings files, no image folders: the core still starts.
        QDir(m_root + "image").removeRecursively();
        TAppCore* core = MakeCore();
        EXPECT_EQ(core->ID(), QStringLiteral("框架"));
        EXPECT_EQ(core->Version(), "2.0");
        EXPECT_EQ(core->State(), asNone);
        EXPECT_EQ(core->ToolBarImage(), core->LargeImage());
        EXPECT_EQ(core->Logger()->Text(), QStringLiteral("程序启动"));
        m_core.reset();
    }
    // AppID and AppVer come from the config file, while UseLargeIcon=0 in the ini switches the
    // toolbar to small images.
    WriteConfig("[Application]\nAppID=门诊\nAppVer=3.1\n");
    WriteIni("[Application]\nUseLargeIcon=0\n");
    TAppCore* core = MakeCore();
    EXPECT_EQ(core->ID(), QStringLiteral("门诊"));
    EXPECT_EQ(core->Version(), "3.1");
    EXPECT_EQ(core->ToolBarImage(), core->SmallImage());
}

TEST_F(CoreFixture, SettingTheSameStateAnnouncesNothing)
{
    TAppCore* core = MakeCore();
    QList<TAppState> seen;
    TObserver obs([&](QObject* sender) {
        EXPECT_EQ(sender, core);
        seen.append(core->State());
    });
    core->StateSubject()->Attach(&obs);
    // Setting the current state announces nothing, so the repeated asRunning is heard once. Moving
    // to asAskQuit also logs 准备退出....
    core->SetState(asNone);
    EXPECT_TRUE(seen.isEmpty());
    core->SetState(asRunning);
    core->SetState(asRunning);
    core->SetState(asAskQuit);
    EXPECT_EQ(seen, (QList<TAppState>{asRunning, asAskQuit}));
    EXPECT_EQ(core->Logger()->Text(), QStringLiteral("准备退出..."));
}

// Observers of asBeginning run before the core sorts and starts the operations; a second
// asBeginning sorts and starts again but keeps the one exception hook.
TEST_F(CoreFixture, BeginningSortsAndStartsEachTimeButHooksOnce)
{
    HookCore* core = MakeCore<HookCore>();
    int previousCalls = 0;
    core->slot = [&](QObject*, const std::exception&) { ++previousCalls; };

    QStringList started;
    auto makeStart = [&](const QString& id, const QString& order) {
        auto* op = new TBaseOperation(id);
        op->SetOrder(order);
        op->SetFlag(iOperationFlag_Start);
        return op;
    };
    // "c10" starts before "C20", so orders compare without regard to case. "plain" has no start
    // flag, so it is never started, yet with A00 it sorts first among all the items.
    makeStart("b", "C20");
    makeStart("a", "c10");
    (new TBaseOperation("plain"))->SetOrder("A00");
    TObserver startTracker([&](QObject* sender) { started << static_cast<TBaseOperation*>(sender)->GUID(); });
    core->Operations()->AfterExecute()->Attach(&startTracker);
    // Registers "early" only once, while the state is asBeginning. Because observers run before
    // the sort, "early" (B00) is started first.
    TObserver lateRegistrar([&](QObject*) {
        if (core->State() == asBeginning && !core->Operations()->SearchOperation("early"))
            makeStart("early", "B00");
    });
    core->StateSubject()->Attach(&lateRegistrar);

    core->SetState(asBeginning);
    EXPECT_EQ(started, (QStringList{"early", "a", "b"}));
    EXPECT_EQ(core->Operations()->Items(0)->GUID(), "plain");

    core->SetState(asRunning);
    // Leaving asBeginning and entering it again sorts and starts all three operations a second
    // time.
    core->SetState(asBeginning);
    EXPECT_EQ(started, (QStringList{"early", "a", "b", "early", "a", "b"}));

    ASSERT_TRUE(core->slot);
    // Calling slot now runs the core's hook, which logs the exception's class name and message as
    // an error and calls the earlier handler once.
    core->slot(nullptr, rtl::EConvertError("'x' is not a valid integer value"));
    EXPECT_EQ(previousCalls, 1); // hooked twice would call itself or the previous one twice
    EXPECT_EQ(core->Logger()->LogType(), mtError);
    EXPECT_EQ(core->Logger()->Text(),
              QStringLiteral("发生EConvertError异常: 'x' is not a valid integer value"));
    m_core.reset();
    ASSERT_TRUE(core != nullptr);
}

TEST_F(CoreFixture, ExceptionWithoutEarlierHandlerIsOnlyLogged)
{
    TAppCore* core = MakeCore();
    core->SetState(asBeginning); // no application object: nothing to hook
    // Without an application object, HandleException still logs the exception as an error with
    // code 0.
    core->HandleException(nullptr, rtl::EConvertError("bad"));
    EXPECT_EQ(core->Logger()->LogType(), mtError);
    EXPECT_EQ(core->Logger()->Code(), 0);
    EXPECT_EQ(core->Logger()->Text(), QStringLiteral("发生EConvertError异常: bad"));
}

TEST_F(CoreFixture, StoredOperationSettingsAreLoadedOnlyWhenAsked)
{
    // Loading this line sets sys_log's order to Z99 and its click count to 7.
    const QByteArray stored = "[Operations]\nsys_log=Z99,系统,运行记录,log,Ctrl+L,2,7\n";
    for (bool load : {false, true}) {
        SCOPED_TRACE(load);
        // LoadOperations=1 under [Application] makes asBeginning apply the stored operation
        // settings; without it they are ignored.
        WriteConfig(stored + (load ? "[Application]\nLoadOperations=1\n" : ""));
        TAppCore* core = MakeCore();
        auto* log = new TBaseOperation("sys_log");
        log->SetOrder("A10");
        (new TBaseOperation("other"))->SetOrder("M00");
        core->SetState(asBeginning);
        EXPECT_EQ(log->Order(), load ? "Z99" : "A10");
        EXPECT_EQ(log->Clicks(), load ? 7 : 0);
        // The loaded order Z99 sorts sys_log after "other" (M00); the default A10 sorts it before.
        EXPECT_EQ(core->Operations()->Items(0)->GUID(), load ? "other" : "sys_log");
        m_core.reset();
    }
}

TEST_F(CoreFixture, EndOfProgramIsLoggedAndFlushed)
{
    TAppCore* core = MakeCore();
    (void)core;
    m_core.reset();
    QFile f(m_root + "log/x0.log");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Each log line shows the type 消息 and the code 0 before the text, both at start-up and at
    // exit.
    EXPECT_TRUE(text.contains(QStringLiteral(" 消息 0 程序启动"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" 消息 0 程序结束"))) << text.toStdString();
}

// A settings file that cannot be written at exit must not end the program from the destructor.
TEST_F(CoreFixture, EndOfProgramSurvivesAnUnwritableSettingsFile)
{
    TAppCore* core = MakeCore();
    // A folder created at the ini's path makes writing the ini at exit fail, yet the end message
    // must still reach the log.
    ASSERT_TRUE(QDir().mkpath(core->IniFile()->FileName())); // a folder where the file should be
    m_core.reset();
    QFile f(m_root + "log/x0.log");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral(" 消息 0 程序结束")));
}

TEST(AppCommonUnit, InitializeAndFinalizeCreateAndFreeTheCore)
{
    // No core may exist beforehand, so no earlier test may leave one behind. The core that
    // InitializeApp_Common creates takes its name from the running test program.
    ASSERT_EQ(AppCore, nullptr);
    InitializeApp_Common();
    ASSERT_NE(AppCore, nullptr);
    EXPECT_TRUE(AppCore->ExeName().startsWith("App_Common_test"));
    FinalizeApp_Common();
    EXPECT_EQ(AppCore, nullptr);
}
