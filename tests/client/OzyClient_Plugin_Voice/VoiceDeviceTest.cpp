// The counter terminal device: the bytes of every command form, what Enabled and a missing
// library or export leave out, and the evaluation's poll cycle driven tick by tick. First over a
// library of test functions, then with the terminal library's stand-in.

#include "tests/support/TestSupport.h"

#include "client/OzyClient_Plugin_Voice/VoiceDevice.h"

#include "framework/App_Common/AppCore.h"

#include "platform/os/Library.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>

#include <gtest/gtest.h>

namespace voicedevicetest {

// What the library of test functions received and answers.
struct TTerminal
{
    QList<QByteArray> Commands;
    std::deque<int> Evaluations; // answered in turn, then 0
    int Polls = 0;
    int Freed = 0;
};
TTerminal* Terminal = nullptr;

// Stands in for the library's command export. It checks that the first argument is 0, records the
// command bytes and always returns 0.
int dsbdll(int AReserved, const char* ACommand)
{
    EXPECT_EQ(AReserved, 0);
    Terminal->Commands << QByteArray(ACommand);
    return 0;
}

// Stands in for the evaluation poll export. It counts the call and pops the next scripted answer,
// giving 0 once the queue is empty: with Evaluations {0, 4}, the first call returns 0, the second
// 4 and every later one 0.
int revaluation(int AReserved)
{
    EXPECT_EQ(AReserved, 0);
    ++Terminal->Polls;
    if (Terminal->Evaluations.empty())
        return 0;
    const int value = Terminal->Evaluations.front();
    Terminal->Evaluations.pop_front();
    return value;
}

// The loader installed in SetUp hands these out. A library resolves only the names in its export
// list, so a test can leave one export out.
class TTestLibrary : public os::TLibrary
{
public:
    TTestLibrary(QString APath, QList<QByteArray> AExports)
        : m_path(std::move(APath)), m_exports(std::move(AExports))
    {
    }
    // Lets tests check that a device releases its library, and how many times.
    ~TTestLibrary() override { ++Terminal->Freed; }
    QString Path() const override { return m_path; }
    // A name must be both listed in m_exports and one of the two known functions; anything else
    // yields nullptr, the same as a missing export.
    QFunctionPointer Resolve(const QByteArray& AName) const override
    {
        if (!m_exports.contains(AName))
            return nullptr;
        if (AName == "dsbdll")
            return reinterpret_cast<QFunctionPointer>(&dsbdll);
        if (AName == "revaluation")
            return reinterpret_cast<QFunctionPointer>(&revaluation);
        return nullptr;
    }

private:
    QString m_path;
    QList<QByteArray> m_exports;
};

// Amounts are parsed from text so that cases such as "0.0001" or "-1.005" hold exactly the digits
// written.
rtl::Currency Money(const char* AText)
{
    return rtl::Currency::Parse(QString::fromLatin1(AText));
}

} // namespace voicedevicetest

using namespace voicedevicetest;

class VoiceDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Bin() appends "bin/" straight onto m_root, so the tree's root path ends with a
        // separator.
        m_root = testsupport::MakeAppTree(m_dir);
        // The core is given a program path inside bin/. That is where PutLibraryFile writes the
        // library and where the loader is asked to load it from.
        m_core = std::make_unique<TAppCore>(Bin() + QStringLiteral("ozy"));
        // Terminal must point at this fixture before any device can reach dsbdll or revaluation,
        // which dereference it unchecked.
        Terminal = &terminal;
        // Replaces library loading for the whole test. Each requested path is recorded;
        // loaderWorks false makes the load fail; otherwise a TTestLibrary is built with exports as
        // they are at that moment, so changing exports between devices changes what each one can
        // resolve.
        os::SetLibraryLoader([this](const QString& APath) -> std::unique_ptr<os::TLibrary> {
            loadedPaths << APath;
            if (!loaderWorks)
                return nullptr;
            return std::make_unique<TTestLibrary>(APath, exports);
        });
    }
    // Devices made in a test body are destroyed before TearDown runs, so their destructors still
    // find Terminal set; it is cleared only after the core goes.
    void TearDown() override
    {
        os::SetLibraryLoader({});
        m_core.reset();
        Terminal = nullptr;
    }

    QString Bin() const { return m_root + QStringLiteral("bin/"); }
    // Only the file's existence matters: without it no load is attempted, and its empty content is
    // never read because the installed loader returns a TTestLibrary.
    void PutLibraryFile()
    {
        QFile f(Bin() + QStringLiteral("libTdBjq_server.so"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A device over the test library, loaded, evaluation on and results recorded.
    std::unique_ptr<TVoiceDevice> LoadedDevice()
    {
        PutLibraryFile();
        auto device = std::make_unique<TVoiceDevice>();
        EXPECT_TRUE(device->LoadDeviceLibrary());
        device->SetEvaluateEnabled(true);
        // Results land in the fixture's list, where each test compares them.
        device->OnEvaluate = [this](int AResult) { results << AResult; };
        return device;
    }
    // Calls Tick directly, so cycles advance without a running event loop or timer.
    static void Ticks(TVoiceDevice& ADevice, int ACount)
    {
        for (int n = 0; n < ACount; ++n)
            ADevice.Tick();
    }

    // Reached by the free functions through Terminal; tests fill Evaluations and read the
    // counters.
    TTerminal terminal;
    QList<QByteArray> exports{"dsbdll", "revaluation"};
    bool loaderWorks = true;
    QStringList loadedPaths;
    QList<int> results;

private:
    QTemporaryDir m_dir;
    QString m_root;
    std::unique_ptr<TAppCore> m_core;
};

TEST_F(VoiceDeviceTest, EveryCommandFormReachesTheLibraryAsCodePage936Bytes)
{
    struct TCase
    {
        const char* Name;
        std::function<void(TVoiceDevice&)> Call;
        QList<QByteArray> Sent;
    };
    const QString name = QStringLiteral("张三");         // D5C5 C8FD
    const QString number = QStringLiteral("工号：sf01"); // B9A4 BAC5 A3BA
    const TCase cases[] = {
        {"screen", [](TVoiceDevice& d) { d.SendScreen(); }, {"&Sc$"}},
        {"text line 1", [&](TVoiceDevice& d) { d.SendText(1, name); }, {"&C11\xD5\xC5\xC8\xFD$"}},
        {"text line 5",
         [](TVoiceDevice& d) { d.SendText(5, QStringLiteral("请交费")); },
         {"&C51\xC7\xEB\xBD\xBB\xB7\xD1$"}},
        {"text line 12, no leading zero",
         [](TVoiceDevice& d) { d.SendText(12, QStringLiteral("x")); },
         {"&C121x$"}},
        {"empty text", [](TVoiceDevice& d) { d.SendText(3, QString()); }, {"&C31$"}},
        {"text holding %1", [](TVoiceDevice& d) { d.SendText(2, QStringLiteral("%1%2")); }, {"&C21%1%2$"}},
        {"label line 1",
         [&](TVoiceDevice& d) { d.SendLabel(1, number); },
         {"&L11\xB9\xA4\xBA\xC5\xA3\xBAsf01$"}},
        {"label line 2", [&](TVoiceDevice& d) { d.SendLabel(2, name); }, {"&L21\xD5\xC5\xC8\xFD$"}},
        {"picture",
         [](TVoiceDevice& d) { d.SendPicture(QStringLiteral("/opt/ozy/user/sf01/photo.jpg")); },
         {"&B/opt/ozy/user/sf01/photo.jpg$"}},
        {"prepay above 0", [](TVoiceDevice& d) { d.SendPrepay(Money("1500")); }, {"1500.00P"}},
        {"prepay of 0.0001", [](TVoiceDevice& d) { d.SendPrepay(Money("0.0001")); }, {"0.00P"}},
        {"prepay of 0", [](TVoiceDevice& d) { d.SendPrepay(Money("0")); }, {}},
        {"prepay below 0", [](TVoiceDevice& d) { d.SendPrepay(Money("-20")); }, {}},
        {"change of 0", [](TVoiceDevice& d) { d.SendChange(Money("0")); }, {"0.00Z"}},
        {"change below 0", [](TVoiceDevice& d) { d.SendChange(Money("-1.5")); }, {"-1.50Z"}},
        {"received", [](TVoiceDevice& d) { d.SendReceived(Money("100")); }, {"100.00Y"}},
        {"received of 0", [](TVoiceDevice& d) { d.SendReceived(Money("0")); }, {"0.00Y"}},
        {"received below 0", [](TVoiceDevice& d) { d.SendReceived(Money("-0.5")); }, {"-0.50Y"}},
        {"to pay below 0 rounding to 0, no minus",
         [](TVoiceDevice& d) { d.SendToPay(Money("-0.0049")); },
         {"0.00J"}},
        {"to pay, half rounds up", [](TVoiceDevice& d) { d.SendToPay(Money("2.345")); }, {"2.35J"}},
        {"to pay, half below 0 rounds down",
         [](TVoiceDevice& d) { d.SendToPay(Money("-1.005")); },
         {"-1.01J"}},
        {"to pay, under half", [](TVoiceDevice& d) { d.SendToPay(Money("7.0049")); }, {"7.00J"}},
        {"to pay, no grouping", [](TVoiceDevice& d) { d.SendToPay(Money("1234567.8")); }, {"1234567.80J"}},
        {"to pay of 0", [](TVoiceDevice& d) { d.SendToPay(Money("0")); }, {"0.00J"}},
        {"prepay changed", [](TVoiceDevice& d) { d.SendPrepayChanged(Money("5")); }, {"E3", "5.00P"}},
        {"prepay changed to 0", [](TVoiceDevice& d) { d.SendPrepayChanged(Money("0")); }, {"E3"}},
        {"bare code", [](TVoiceDevice& d) { d.Send(QStringLiteral("F1")); }, {"F1"}},
        {"evaluation start", [](TVoiceDevice& d) { d.StartEvaluation(); }, {"&SE$"}},
    };
    // One library file serves every case. Each case loads its own device and clears the recorded
    // commands first, so no case sees another's output.
    PutLibraryFile();
    for (const TCase& c : cases) {
        terminal.Commands.clear();
        TVoiceDevice device;
        ASSERT_TRUE(device.LoadDeviceLibrary());
        c.Call(device);
        EXPECT_EQ(terminal.Commands, c.Sent) << c.Name;
    }
}

TEST_F(VoiceDeviceTest, DisabledSendsNothingYetTheEvaluationStartStartsACycle)
{
    auto device = LoadedDevice();
    // Enabled blocks every command, including the "&SE$" that StartEvaluation would send, yet the
    // cycle still starts.
    device->Enabled = false;
    device->SendScreen();
    device->SendText(1, QStringLiteral("x"));
    device->SendToPay(Money("3"));
    device->Send(QStringLiteral("D5"));
    device->StartEvaluation();
    EXPECT_TRUE(terminal.Commands.isEmpty());
    EXPECT_TRUE(device->Evaluating());
    terminal.Evaluations = {0, 4};
    // Answers 0 then 4: the first tick polls 0, the second polls 4, which ends the cycle and
    // reports it, and the third tick does not poll, hence 2 polls.
    Ticks(*device, 3);
    EXPECT_EQ(terminal.Polls, 2);
    EXPECT_EQ(results, QList<int>{4});

    device->Enabled = true;
    // Nothing held back while disabled is replayed; only this later command arrives.
    device->Send(QStringLiteral("D5"));
    EXPECT_EQ(terminal.Commands, QList<QByteArray>{"D5"});
}

TEST_F(VoiceDeviceTest, ACycleEndsAtTheFirstNonZeroAnswerOrAfterThe31stPoll)
{
    struct TCase
    {
        const char* Name;
        std::deque<int> Evaluations;
        int Polls;
        QList<int> Results;
    };
    // then copies its deque, so thirtyZeros stays unchanged. then(thirtyZeros, 9) puts 9 at the
    // 31st poll; an extra 0 first pushes it to the 32nd, which the cycle never reaches.
    const std::deque<int> thirtyZeros(30, 0);
    auto then = [](std::deque<int> AHead, int AValue) {
        AHead.push_back(AValue);
        return AHead;
    };
    const TCase cases[] = {
        {"never answered", {}, 31, {}},
        {"answered at the third poll", {0, 0, 4}, 3, {4}},
        {"a negative answer ends it too", {-2, 5}, 1, {-2}},
        {"answered at the 31st poll", then(thirtyZeros, 9), 31, {9}},
        {"answered at the 32nd poll is too late", then(then(thirtyZeros, 0), 9), 31, {}},
    };
    // Fixture state is shared across cases, so the counters, queue and results are reset and a new
    // device is loaded each time; 40 ticks exceed 31 polls, so every case finishes.
    for (const TCase& c : cases) {
        terminal.Polls = 0;
        terminal.Evaluations = c.Evaluations;
        results.clear();
        auto device = LoadedDevice();
        device->StartEvaluation();
        Ticks(*device, 40);
        EXPECT_EQ(terminal.Polls, c.Polls) << c.Name;
        EXPECT_EQ(results, c.Results) << c.Name;
        EXPECT_FALSE(device->Evaluating()) << c.Name;
    }
}

TEST_F(VoiceDeviceTest, NoPollOutsideACycleNorWithoutAHandler)
{
    auto device = LoadedDevice();
    // Without StartEvaluation, ticks poll nothing.
    Ticks(*device, 5);
    EXPECT_EQ(terminal.Polls, 0);

    // With no handler the cycle still polls, and the answer 6 ends it after one poll.
    device->OnEvaluate = nullptr;
    terminal.Evaluations = {6};
    device->StartEvaluation();
    Ticks(*device, 5);
    EXPECT_EQ(terminal.Polls, 1); // the answer ends the cycle, with nobody to receive it
    EXPECT_FALSE(device->Evaluating());
}

TEST_F(VoiceDeviceTest, SwitchingTheEvaluationOffPausesTheCycleAndOnResumesIt)
{
    auto device = LoadedDevice();
    device->StartEvaluation();
    Ticks(*device, 5);
    // Off freezes the cycle: no polls, still evaluating, count kept at 5; back on, 26 more polls
    // reach the limit of 31.
    device->SetEvaluateEnabled(false);
    Ticks(*device, 10);
    EXPECT_EQ(terminal.Polls, 5);
    EXPECT_TRUE(device->Evaluating());
    EXPECT_EQ(device->PollCount(), 5);

    device->SetEvaluateEnabled(true);
    Ticks(*device, 40);
    EXPECT_EQ(terminal.Polls, 31); // the same cycle went on, its count kept
    EXPECT_FALSE(device->Evaluating());
}

TEST_F(VoiceDeviceTest, ASecondStartRestartsTheCount)
{
    auto device = LoadedDevice();
    device->StartEvaluation();
    Ticks(*device, 20);
    // A restart sets the count to 0, so after 20 polls a full 31 follow, 51 in all; restarting a
    // finished cycle adds 31 more.
    device->StartEvaluation();
    EXPECT_EQ(device->PollCount(), 0);
    Ticks(*device, 40);
    EXPECT_EQ(terminal.Polls, 20 + 31);

    device->StartEvaluation(); // a finished cycle starts again as well
    Ticks(*device, 40);
    EXPECT_EQ(terminal.Polls, 20 + 31 + 31);
}

TEST_F(VoiceDeviceTest, ThePollTimerIsMadeOnceWhenTheLibraryLoadsAndRunsUntilTheDeviceGoes)
{
    PutLibraryFile();
    auto device = std::make_unique<TVoiceDevice>();
    // Switching evaluation off neither loads the library nor makes a timer, even though the file
    // exists.
    device->SetEvaluateEnabled(false);
    EXPECT_EQ(device->PollTimer(), nullptr);
    EXPECT_TRUE(loadedPaths.isEmpty());

    // Switching it on loads the library once and makes an active 1000 ms timer.
    device->SetEvaluateEnabled(true);
    const QTimer* timer = device->PollTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(loadedPaths, QStringList{Bin() + QStringLiteral("libTdBjq_server.so")});

    // Toggling and StartPolling reuse the same timer and trigger no second load.
    device->SetEvaluateEnabled(false);
    device->SetEvaluateEnabled(true);
    device->StartPolling();
    EXPECT_EQ(device->PollTimer(), timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(loadedPaths.size(), 1);

    // The QPointer turns null when the timer object is deleted, showing that it goes with the
    // device, together with exactly one library release.
    const QPointer<const QTimer> alive(timer);
    device.reset();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(terminal.Freed, 1);
}

TEST_F(VoiceDeviceTest, TheTimerDrivesThePolls)
{
    PutLibraryFile();
    TVoiceDevice device(5);
    QEventLoop loop;
    // The handler quits the loop on the first result, so the loop runs until the third poll
    // answers 3.
    device.OnEvaluate = [&](int AResult) {
        results << AResult;
        loop.quit();
    };
    device.SetEvaluateEnabled(true);
    terminal.Evaluations = {0, 0, 3};
    device.StartEvaluation();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a guard, far beyond three periods
    loop.exec();
    EXPECT_EQ(results, QList<int>{3});
    EXPECT_EQ(terminal.Polls, 3);
}

TEST_F(VoiceDeviceTest, AMissingLibraryIsSilentAndLoadingIsTriedAgain)
{
    TVoiceDevice device;
    device.OnEvaluate = [this](int AResult) { results << AResult; };
    // With no library file no loader call is made, and commands are dropped silently.
    device.SendScreen(); // not loaded yet: nothing, and no load either
    EXPECT_FALSE(device.LibraryLoaded());
    EXPECT_FALSE(device.LoadDeviceLibrary());
    EXPECT_TRUE(loadedPaths.isEmpty()); // no file, no attempt

    // No library, so no timer; the cycle is marked running, but ticks poll nothing.
    device.SetEvaluateEnabled(true);
    EXPECT_EQ(device.PollTimer(), nullptr);
    terminal.Evaluations = {5};
    device.StartEvaluation();
    EXPECT_TRUE(device.Evaluating());
    Ticks(device, 3);
    EXPECT_EQ(terminal.Polls, 0);
    EXPECT_TRUE(terminal.Commands.isEmpty());

    PutLibraryFile();
    loaderWorks = false;
    // A failed load is not remembered: the next call tries again.
    EXPECT_FALSE(device.LoadDeviceLibrary());
    loaderWorks = true;
    EXPECT_TRUE(device.LoadDeviceLibrary());
    // Once loaded, further calls succeed without asking the loader, hence 2 recorded paths.
    EXPECT_TRUE(device.LoadDeviceLibrary());
    EXPECT_EQ(loadedPaths.size(), 2); // the failed attempt and the one that loaded

    // Only now is the timer made; the cycle started before loading goes on and its first poll
    // answers 5.
    device.SetEvaluateEnabled(true);
    EXPECT_NE(device.PollTimer(), nullptr);
    Ticks(device, 1);
    EXPECT_EQ(results, QList<int>{5});
}

TEST_F(VoiceDeviceTest, AMissingExportLeavesOnlyItsOwnFunctionOut)
{
    // Without dsbdll commands vanish, yet polling works.
    exports = {"revaluation"};
    auto device = LoadedDevice();
    device->SendScreen();
    EXPECT_TRUE(terminal.Commands.isEmpty());
    terminal.Evaluations = {2};
    device->StartEvaluation();
    Ticks(*device, 1);
    EXPECT_EQ(results, QList<int>{2});

    // Without revaluation the library still loads and commands go out, but this device never
    // polls.
    exports = {"dsbdll"};
    auto speaking = std::make_unique<TVoiceDevice>();
    ASSERT_TRUE(speaking->LoadDeviceLibrary());
    speaking->SetEvaluateEnabled(true);
    EXPECT_NE(speaking->PollTimer(), nullptr); // the library loaded
    speaking->StartEvaluation();
    Ticks(*speaking, 3);
    EXPECT_EQ(terminal.Commands, QList<QByteArray>{"&SE$"});
    EXPECT_EQ(terminal.Polls, 1); // only the first device's poll
}

TEST_F(VoiceDeviceTest, TheStandInLogsEachCommandAndAnswersItsScript)
{
    os::SetLibraryLoader({});
    const QString library = Bin() + QStringLiteral("libTdBjq_server.so");
    ASSERT_TRUE(QFile::copy(testsupport::BuiltProgram("libTdBjq_server.so"), library));
    {
        QFile script(Bin() + QStringLiteral("TdBjq_server.evaluations"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Answers for successive polls: 0, 0 and 7 end the cycle at the third poll, leaving "8"
        // behind.
        script.write("0 0\n7 8");
    }
    TVoiceDevice device;
    device.OnEvaluate = [this](int AResult) { results << AResult; };
    ASSERT_TRUE(device.LoadDeviceLibrary());
    device.SendScreen();
    device.SendText(1, QStringLiteral("张三"));
    device.SendReceived(Money("20"));
    device.Send(QStringLiteral("F1"));
    device.SetEvaluateEnabled(true);
    device.StartEvaluation();
    Ticks(device, 5);
    EXPECT_EQ(results, QList<int>{7});

    QFile log(Bin() + QStringLiteral("TdBjq_server.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is compared as UTF-8 text, one command per line, in the order sent.
    EXPECT_EQ(QString::fromUtf8(log.readAll()), QStringLiteral("&Sc$\n&C11张三$\n20.00Y\nF1\n&SE$\n"));
    QFile rest(Bin() + QStringLiteral("TdBjq_server.evaluations"));
    ASSERT_TRUE(rest.open(QIODevice::ReadOnly));
    EXPECT_EQ(rest.readAll(), QByteArray("8")); // three polls took three answers
}
