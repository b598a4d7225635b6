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
    gated->WaitUntilEntered(2);
    while (m_server->Hasher().Waiting() < 1)
        std::this_thread::yield();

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
    gated->WaitUntilEntered(1);
    for (int i = 0; i < 3; ++i) {
        calls.push_back(std::async(std::launch::async, [&] {
            return hasher.Verify(QStringLiteral("plain$a"), QStringLiteral("a"));
        }));
        while (hasher.Waiting() < i + 1)
            std::this_thread::yield();
    }
    EXPECT_THROW(hasher.Verify(QStringLiteral("plain$a"), QStringLiteral("a")), ozyserver::EServerBusy);
    EXPECT_EQ(hasher.Waiting(), 3);

    gated->Open();
    for (auto& c : calls)
        EXPECT_TRUE(c.get());
    EXPECT_EQ(hasher.Running(), 0);
    EXPECT_EQ(hasher.Estimate(), 1s);
}

} // namespace loginlimitstest
