// What a login costs the server and how it holds back guessing: bounded hash work, throttled
// failures answered with a readable message, the same work for unknown users.

#include "tests/server/support/ServerFixture.h"
#include "tests/server/support/TestHashers.h"

#include "core/LoginServices.h"
#include "core/ServerErrors.h"

#include <future>
#include <thread>

namespace loginlimitstest {

using namespace testsupport;
using namespace std::chrono_literals;
using ozyserver::DatabaseKind;

namespace {

remoting::PeerInfo Peer(const char* address)
{
    remoting::PeerInfo p;
    p.Address = QHostAddress(QLatin1String(address));
    return p;
}

remoting::Request LoginRequest(const QString& user, const QString& password)
{
    using namespace remoting;
    Request r;
    r.Library = QStringLiteral("OzyLibrary");
    r.Service = QStringLiteral("OzyService_Login");
    r.Method = QStringLiteral("Login");
    r.Params = {Param{QStringLiteral("LoginText"), rtString, fIn, LoginText(user, password), {}},
                Param{QStringLiteral("Result"), rtString, fResult, QString(), {}}};
    return r;
}

// A verification that waits at the gate or for a slot: true once served, false when the
// hasher answered busy.
std::future<bool> StartVerify(ozyserver::BoundedHasher& hasher)
{
    return std::async(std::launch::async, [&hasher] {
        try {
            return hasher.Verify(QStringLiteral("plain$a"), QStringLiteral("a"));
        } catch (const ozyserver::EServerBusy&) {
            return false;
        }
    });
}

bool Ready(std::future<bool>& f)
{
    return f.wait_for(0s) == std::future_status::ready;
}

} // namespace

class LoginLimitsTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        m_counting = std::make_shared<CountingHasher>();
        m_hasher = m_counting;
        ServerFixture::SetUp();
    }

    remoting::Reply Login(const QString& user, const QString& password, const char* address)
    {
        return m_server->GetDispatcher().Dispatch(LoginRequest(user, password), Peer(address));
    }
    static bool Accepted(const remoting::Reply& reply)
    {
        return reply.Kind == remoting::ReplyKind::Result &&
               HasOkLine(ServerClient::Result(reply).toString().split(QStringLiteral("\r\n")));
    }

    std::shared_ptr<CountingHasher> m_counting;
};

TEST_P(LoginLimitsTest, FiveFailuresFromOneDeskRefuseEvenTheRightPasswordWithAReadableMessage)
{
    auto now = ozyserver::LoginThrottle::Clock::now();
    m_server->Throttle().SetClock([&now] { return now; });
    for (int i = 0; i < 5; ++i) {
        const remoting::Reply r = Login(DemoUser, QStringLiteral("guess-%1").arg(i), "10.1.2.3");
        ASSERT_EQ(r.Kind, remoting::ReplyKind::Result) << i;
        EXPECT_FALSE(Accepted(r)) << i;
    }
    const int verificationsBefore = m_counting->Verifications;
    const remoting::Reply refused = Login(DemoUser, DemoPassword, "10.1.2.3");
    ASSERT_EQ(refused.Kind, remoting::ReplyKind::Exception);
    EXPECT_EQ(refused.ExceptionClass, QStringLiteral("ELoginThrottled"));
    EXPECT_EQ(refused.Message, QStringLiteral("登录失败次数过多，请在 30 秒后重试"));
    EXPECT_TRUE(refused.SessionId.isEmpty());
    // Refused before any hash work.
    EXPECT_EQ(m_counting->Verifications, verificationsBefore);

    // The administrator at another desk is not locked out, nor is this desk after the wait.
    EXPECT_TRUE(Accepted(Login(DemoUser, DemoPassword, "10.1.2.4")));
    now += 30s;
    EXPECT_TRUE(Accepted(Login(DemoUser, DemoPassword, "10.1.2.3")));
}

TEST_P(LoginLimitsTest, UnknownUserRunsExactlyOneVerification)
{
    for (const QString& user : {QStringLiteral("nobody"), DemoUser, QString(70, QLatin1Char('x'))}) {
        const int before = m_counting->Verifications;
        EXPECT_FALSE(Accepted(Login(user, QStringLiteral("wrong"), "10.1.2.3")))
            << user.left(10).toStdString();
        EXPECT_EQ(m_counting->Verifications - before, 1) << user.left(10).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, LoginLimitsTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

class HashBoundTest : public LoginLimitsTest
{
};

TEST_P(HashBoundTest, LoginsBeyondTheSlotsAndQueueAreAnsweredBusyAtOnce)
{
    auto gated = std::make_shared<GatedHasher>();
    m_hasher = gated;
    ozyserver::ServerSettings s = m_settings;
    s.Login.HashSlots = 2;
    s.Login.HashQueueLength = 1;
    StartServer(s);

    // Two logins hold both slots, a third waits in the queue.
    std::vector<std::future<remoting::Reply>> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(std::async(std::launch::async, [this, i] {
            return Login(DemoUser, DemoPassword, i == 0 ? "10.0.0.1" : i == 1 ? "10.0.0.2" : "10.0.0.3");
        }));
    const OpenOnExit open(*gated);
    ASSERT_TRUE(gated->WaitUntilEntered(2));
    ASSERT_TRUE(WaitUntil([&] { return m_server->Hasher().Waiting() == 1; }));

    const remoting::Reply busy = Login(DemoUser, DemoPassword, "10.0.0.4");
    ASSERT_EQ(busy.Kind, remoting::ReplyKind::Exception);
    EXPECT_EQ(busy.ExceptionClass, QStringLiteral("EServerBusy"));
    EXPECT_EQ(busy.Message, QStringLiteral("服务器忙，请稍后重试"));

    gated->Open();
    for (auto& f : held)
        EXPECT_TRUE(Accepted(f.get()));
    // A busy answer is not a failed password: it does not count towards the throttle.
    EXPECT_EQ(m_server->Throttle().WaitBefore(DemoUser, QStringLiteral("10.0.0.4")), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, HashBoundTest, ::testing::Values(DatabaseKind::SQLite), BackendName);

TEST(BoundedHasher, QueueThatWouldOutlastTheDeadlineIsRefusedAtOnce)
{
    auto gated = std::make_shared<GatedHasher>();
    ozyserver::HashLimits limits;
    limits.Slots = 1;
    limits.QueueLength = 100;
    limits.MaxWait = 3s;
    limits.InitialEstimate = 1s; // what each verification below costs on the fake clock
    ozyserver::BoundedHasher hasher(gated, limits);
    hasher.SetClock([&gated] { return gated->Now(); });

    // One verification holds the slot; at 1 s each, three more can be done within 3 s.
    std::vector<std::future<bool>> calls;
    calls.push_back(std::async(
        std::launch::async, [&] { return hasher.Verify(QStringLiteral("plain$a"), QStringLiteral("a")); }));
    const OpenOnExit open(*gated);
    ASSERT_TRUE(gated->WaitUntilEntered(1));
    for (int i = 0; i < 3; ++i) {
        calls.push_back(std::async(std::launch::async, [&] {
            return hasher.Verify(QStringLiteral("plain$a"), QStringLiteral("a"));
        }));
        ASSERT_TRUE(WaitUntil([&] { return hasher.Waiting() == i + 1; }));
    }
    EXPECT_THROW(hasher.Verify(QStringLiteral("plain$a"), QStringLiteral("a")), ozyserver::EServerBusy);
    EXPECT_EQ(hasher.Waiting(), 3);

    gated->Open();
    for (auto& c : calls)
        EXPECT_TRUE(c.get());
    EXPECT_EQ(hasher.Running(), 0);
    EXPECT_EQ(hasher.Estimate(), 1s);
}

// Logins the transport holds, not yet taken up by a login thread, take the free slots first:
// only those left over count as waiting.
TEST(BoundedHasher, LoginsOnTheirWayTakeTheFreeSlotsBeforeAnyCountsAsWaiting)
{
    struct Case
    {
        int running; // verifications holding a slot
        int waiting; // verifications waiting for one
        int ahead;   // logins still on their way
        bool admitted;
    };
    // Two slots and room for one caller to wait.
    const Case cases[] = {
        {0, 0, 0, true},  {0, 0, 2, true}, {0, 0, 3, false}, {1, 0, 1, true},
        {1, 0, 2, false}, {2, 0, 0, true}, {2, 0, 1, false}, {2, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "running " << c.running << ", waiting " << c.waiting << ", ahead " << c.ahead);
        auto gated = std::make_shared<GatedHasher>();
        ozyserver::HashLimits limits;
        limits.Slots = 2;
        limits.QueueLength = 1;
        limits.MaxWait = 1h;
        ozyserver::BoundedHasher hasher(gated, limits);
        std::vector<std::future<bool>> calls;
        const OpenOnExit open(*gated);
        for (int i = 0; i < c.running; ++i)
            calls.push_back(StartVerify(hasher));
        ASSERT_TRUE(gated->WaitUntilEntered(c.running));
        for (int i = 0; i < c.waiting; ++i)
            calls.push_back(StartVerify(hasher));
        ASSERT_TRUE(WaitUntil([&] { return hasher.Waiting() == c.waiting; }));
        EXPECT_EQ(hasher.Admits(c.ahead), c.admitted);
        gated->Open();
        for (auto& f : calls)
            EXPECT_TRUE(f.get());
    }
}

// The pace admission reckons with is the quickest of the last eight hashes: one slowed by a
// busy moment does not turn logins away, a pace that stays slower does.
TEST(BoundedHasher, OneSlowHashDoesNotTurnLoginsAwayASlowerPaceDoes)
{
    struct Case
    {
        const char* name;
        std::vector<std::chrono::milliseconds> costs; // hashes measured before
        int mayWait; // callers let in behind the one holding the only slot, 3 s allowed
    };
    const std::vector<std::chrono::milliseconds> slower(8, 2s);
    const Case cases[] = {
        {"nothing measured: the guess of 1 s", {}, 3},
        {"one hash of a minute", {60s}, 3},
        {"one of half a second", {500ms}, 6},
        {"eight of 2 s", slower, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto gated = std::make_shared<GatedHasher>();
        ozyserver::HashLimits limits;
        limits.Slots = 1;
        limits.QueueLength = 0;
        limits.MaxWait = 3s;
        limits.InitialEstimate = 1s;
        ozyserver::BoundedHasher hasher(gated, limits);
        hasher.SetClock([&gated] { return gated->Now(); });
        gated->Open();
        for (const auto cost : c.costs) {
            gated->Cost = cost;
            EXPECT_TRUE(hasher.Verify(QStringLiteral("plain$a"), QStringLiteral("a")));
        }
        gated->Close();

        std::vector<std::future<bool>> calls;
        const OpenOnExit open(*gated);
        calls.push_back(StartVerify(hasher));
        ASSERT_TRUE(gated->WaitUntilEntered(int(c.costs.size()) + 1));
        int letIn = 0;
        for (;;) {
            calls.push_back(StartVerify(hasher));
            ASSERT_TRUE(WaitUntil([&] { return hasher.Waiting() == letIn + 1 || Ready(calls.back()); }));
            if (Ready(calls.back()))
                break;
            ASSERT_LT(++letIn, 20) << "never refused";
        }
        EXPECT_EQ(letIn, c.mayWait);
        EXPECT_FALSE(calls.back().get()); // answered busy at once
        calls.pop_back();
        gated->Open();
        for (auto& f : calls)
            EXPECT_TRUE(f.get());
    }
}

} // namespace loginlimitstest
