// The wait notice of blocked calls: it begins on the installing thread once a call has gone
// unanswered for its delay, ends with the call, and never begins for quick calls or calls
// made on other threads.
#include "platform/remoting/CallWait.h"
#include "tests/platform/remoting/TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace remoting;
using namespace remotingtest;

namespace {

// Fixture that installs a notice with a 100 ms delay. Its Begin and End append to log, and Begin
// also records how long after start it fired. TearDown installs an empty notice, so later tests
// run without one.
class CallWaitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TCallWaitNotice notice;
        notice.DelayMs = 100;
        notice.Begin = [this] {
            log << QStringLiteral("begin");
            beganAfterMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        };
        notice.End = [this] { log << QStringLiteral("end"); };
        SetCallWaitNotice(notice);
        start = Clock::now();
    }
    void TearDown() override { SetCallWaitNotice({}); }

    using Clock = std::chrono::steady_clock;
    QStringList log;
    // Stays -1 until Begin runs; tests reset start just before the call they measure.
    qint64 beganAfterMs = -1;
    Clock::time_point start;
};

// Keeps the call timeout short, so calls to a listener that never answers fail with EROTimeout
// quickly; 600 ms unless given.
ChannelOptions ShortCalls(int timeoutMs = 600)
{
    ChannelOptions options;
    options.CallTimeoutMs = timeoutMs;
    return options;
}

} // namespace

TEST_F(CallWaitTest, AStalledCallBeginsTheNoticeAfterItsDelayAndEndsIt)
{
    SilentListener stopped;
    struct Case
    {
        const char* scheme;
        int latestMs; // libcurl wakes its caller about once a second while it waits
    };
    for (const Case& c : {Case{"supertcp", 400}, Case{"http", 1400}}) {
        SCOPED_TRACE(c.scheme);
        log.clear();
        start = Clock::now();
        Client client(QStringLiteral("%1://127.0.0.1:%2/bin").arg(QLatin1String(c.scheme)).arg(stopped.port),
                      ShortCalls(2000));
        EXPECT_THROW(client.echo({}), EROTimeout);
        EXPECT_EQ(log, QStringList({QStringLiteral("begin"), QStringLiteral("end")}));
        // The 100 ms lower bound is the installed DelayMs. The 2000 ms call timeout leaves room to
        // see Begin well before the call gives up.
        EXPECT_GE(beganAfterMs, 100);
        EXPECT_LT(beganAfterMs, c.latestMs);
    }
}

TEST_F(CallWaitTest, QuickCallsAndOtherThreadsShowNothing)
{
    TestServer server;
    Client quick(server.url(QStringLiteral("supertcp")));
    quick.echo({});
    EXPECT_TRUE(log.isEmpty());

    SilentListener stopped;
    // This thread's call goes unanswered past the delay, so any entry in log would mean the notice
    // fired for a thread other than the installing one.
    std::thread other([&] {
        Client client(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(stopped.port), ShortCalls());
        EXPECT_THROW(client.echo({}), EROTimeout);
    });
    other.join();
    EXPECT_TRUE(log.isEmpty()) << "a worker thread's call touched the installing thread's notice";
}

TEST_F(CallWaitTest, ScopesAroundSeveralCallsShowOneWait)
{
    SilentListener stopped;
    {
        const TCallWaitScope outer;
        // The pause outlasts the 100 ms delay, so Begin fires inside the scope before any call is
        // made.
        CallWaitSleep(150); // a retry's pause counts as waiting too
        EXPECT_EQ(log, QStringList({QStringLiteral("begin")}));
        Client client(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(stopped.port), ShortCalls());
        EXPECT_THROW(client.echo({}), EROTimeout);
        EXPECT_EQ(log, QStringList({QStringLiteral("begin")})) << "the inner call ended the outer wait";
    }
    // End arrives only once the outermost scope closes.
    EXPECT_EQ(log, QStringList({QStringLiteral("begin"), QStringLiteral("end")}));
}
