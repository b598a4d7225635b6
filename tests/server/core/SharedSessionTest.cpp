// Two server processes on one PostgreSQL database with the shared session store: sessions,
// logouts, password changes, idle expiry and login throttling hold across both.

#include "tests/server/support/ServerFixture.h"
#include "tests/server/support/TestHashers.h"

#include "core/DbSessionStore.h"
#include "core/LoginServices.h"

#include <latch>
#include <thread>
#include <vector>

namespace sharedsessiontest {

using namespace testsupport;
using namespace std::chrono_literals;
using remoting::Param;
using remoting::Reply;
using remoting::ReplyKind;
using remoting::Request;

namespace {

// Builds a request as the dispatcher receives it, for the OzyLibrary library. An empty sessionId
// means the call carries no session.
Request Call(const QString& service, const QString& method, const remoting::ParamList& params,
             const QByteArray& sessionId = {})
{
    Request r;
    r.Library = QStringLiteral("OzyLibrary");
    r.Service = service;
    r.Method = method;
    r.Params = params;
    r.SessionId = sessionId;
    return r;
}

Request Login(const QString& user, const QString& password)
{
    // Only LoginText carries input. The string Result is filled in by the server and then read by
    // Accepted.
    return Call(
        QStringLiteral("OzyService_Login"), QStringLiteral("Login"),
        {Param{QStringLiteral("LoginText"), remoting::rtString, remoting::fIn, LoginText(user, password), {}},
         Param{QStringLiteral("Result"), remoting::rtString, remoting::fResult, QString(), {}}});
}

Request ChangePassword(const QByteArray& session, const QString& oldPassword, const QString& newPassword)
{
    using namespace remoting;
    // Always targets DemoUser. The boolean Result comes back true only when the old password
    // matches.
    return Call(QStringLiteral("OzyService_System"), QStringLiteral("ChangePassword"),
                {Param{QStringLiteral("UserID"), rtString, fIn, DemoUser, {}},
                 Param{QStringLiteral("OldPassword"), rtString, fIn, oldPassword, {}},
                 Param{QStringLiteral("NewPassord"), rtString, fIn, newPassword, {}},
                 Param{QStringLiteral("Result"), rtBoolean, fResult, false, {}}},
                session);
}

remoting::PeerInfo Peer(const QString& address)
{
    // Only the address is set. The tests vary it to make calls come from the same desk or from
    // different desks when checking the throttle.
    remoting::PeerInfo p;
    p.Address = QHostAddress(address);
    return p;
}

bool Accepted(const Reply& reply)
{
    // A refused login still returns a Result reply. Acceptance is therefore decided by finding an
    // OK line among the CRLF-separated lines of the result text.
    return reply.Kind == ReplyKind::Result &&
           HasOkLine(ServerClient::Result(reply).toString().split(QStringLiteral("\r\n")));
}

} // namespace

class SharedSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        // A missing cluster with the reason "absent" means PostgreSQL is not installed, and the
        // test is skipped. Any other reason makes the test fail.
        PgCluster* pg = SharedPgCluster(&why);
        if (!pg) {
            if (why == QLatin1String("absent"))
                GTEST_SKIP() << "PostgreSQL is not installed";
            FAIL() << why.toStdString();
        }
        m_settings.ServerName = TestServerName;
        m_settings.DemoUser = DemoUser;
        m_settings.DemoPassword = DemoPassword;
        m_settings.SessionIdleMinutes = 5;
        // Both servers keep their sessions in the database, and each caches a session for 5
        // seconds. The tests step past that cache time with Advance(5s).
        m_settings.SessionStore = ozyserver::SessionStoreKind::Database;
        m_settings.SessionCacheSeconds = 5;
        m_settings.Database.Kind = ozyserver::DatabaseKind::PostgreSQL;
        m_settings.Database.Host = QStringLiteral("127.0.0.1");
        m_settings.Database.Port = pg->Port();
        m_settings.Database.User = pg->User();
        // Each test gets a new database, so sessions and failed logins from one test never reach
        // another.
        m_settings.Database.Name = pg->CreateDatabase();
        m_a = Start();
        m_b = Start();
    }

    std::unique_ptr<ozyserver::OzyServer> Start()
    {
        // Both servers share the hasher and read the fixture's two clock fields through this. As a
        // result, Advance moves the clocks of both processes at once.
        auto server = std::make_unique<ozyserver::OzyServer>(m_settings, m_hasher);
        server->Open();
        server->Sessions().SetClock([this] { return m_now; });
        server->Throttle().SetClock([this] { return m_wallNow; });
        return server;
    }

    static Reply On(ozyserver::OzyServer& server, const Request& request,
                    const QString& address = QStringLiteral("10.0.0.1"))
    {
        // Calls go straight to the dispatcher with no network in between. By default every call
        // comes from the same address.
        return server.GetDispatcher().Dispatch(request, Peer(address));
    }

    // Logs in on the server and returns the session id (empty when refused).
    static QByteArray LogIn(ozyserver::OzyServer& server, const QString& password = DemoPassword)
    {
        const Reply r = On(server, Login(DemoUser, password));
        return Accepted(r) ? r.SessionId : QByteArray();
    }

    // A call that needs a session and changes nothing: the old password is wrong.
    static ReplyKind Probe(ozyserver::OzyServer& server, const QByteArray& session)
    {
        // Result means the session was accepted, and the wrong old password only makes the result
        // false. LoginNeeded means the session is unknown or has ended.
        return On(server, ChangePassword(session, QStringLiteral("wrong"), QStringLiteral("x"))).Kind;
    }

    void Advance(std::chrono::milliseconds by)
    {
        // The session store and the throttle use their own clock types, so both values are moved
        // by the same amount.
        m_now += by;
        m_wallNow += by;
    }

    std::shared_ptr<CountingHasher> m_hasher = std::make_shared<CountingHasher>();
    ozyserver::ServerSettings m_settings;
    remoting::SessionStore::Clock::time_point m_now = remoting::SessionStore::Clock::now();
    ozyserver::LoginThrottle::Clock::time_point m_wallNow = ozyserver::LoginThrottle::Clock::now();
    std::unique_ptr<ozyserver::OzyServer> m_a;
    std::unique_ptr<ozyserver::OzyServer> m_b;
};

TEST_F(SharedSessionTest, SessionFromOneProcessWorksOnTheOtherUntilALogoutAnywhere)
{
    const QByteArray session = LogIn(*m_a);
    ASSERT_FALSE(session.isEmpty());
    EXPECT_EQ(Probe(*m_b, session), ReplyKind::Result);
    EXPECT_EQ(Probe(*m_a, session), ReplyKind::Result);

    const Reply logout =
        On(*m_b, Call(QStringLiteral("OzyService_Login"), QStringLiteral("Logout"), {}, session));
    ASSERT_EQ(logout.Kind, ReplyKind::Result);
    EXPECT_TRUE(logout.SessionId.isEmpty());
    // The logout went through B, so B refuses the session at once.
    EXPECT_EQ(Probe(*m_b, session), ReplyKind::LoginNeeded);
    // The other process honours its cached copy for at most the cache lifetime.
    EXPECT_EQ(Probe(*m_a, session), ReplyKind::Result);
    // Five seconds is the cache lifetime. After it, A reads the store again and finds the session
    // gone.
    Advance(5s);
    EXPECT_EQ(Probe(*m_a, session), ReplyKind::LoginNeeded);
}

TEST_F(SharedSessionTest, SessionValuesTravelAndAPasswordChangeEndsTheOtherSessionsEverywhere)
{
    const QByteArray onA = LogIn(*m_a);
    const QByteArray onB = LogIn(*m_b);
    ASSERT_FALSE(onA.isEmpty());
    ASSERT_FALSE(onB.isEmpty());
    // The count on A includes the session made on B, since both servers read one store.
    EXPECT_EQ(m_a->Sessions().Count(), 2);
    EXPECT_EQ(Probe(*m_b, onA), ReplyKind::Result);

    // Process A knows whose session B made: the change is the operator's own.
    const QString changed = QStringLiteral("new-Pass-2");
    // A is given B's session, and it learns from the shared store which operator that session
    // belongs to.
    const Reply reply = On(*m_a, ChangePassword(onB, DemoPassword, changed));
    ASSERT_EQ(reply.Kind, ReplyKind::Result);
    EXPECT_TRUE(ServerClient::Result(reply).toBool());

    // Once the cache lifetime has passed, the password change has ended onA on both processes.
    Advance(5s);
    EXPECT_EQ(Probe(*m_a, onA), ReplyKind::LoginNeeded);
    EXPECT_EQ(Probe(*m_b, onA), ReplyKind::LoginNeeded);
    // The session that changed the password goes on, on either process.
    EXPECT_EQ(Probe(*m_b, onB), ReplyKind::Result);
    EXPECT_EQ(Probe(*m_a, onB), ReplyKind::Result);
    EXPECT_TRUE(LogIn(*m_b, DemoPassword).isEmpty());
    EXPECT_FALSE(LogIn(*m_b, changed).isEmpty());
}

TEST_F(SharedSessionTest, IdleSessionsEndOnBothAndAUseOnEitherKeepsThemAlive)
{
    const QByteArray session = LogIn(*m_a);
    ASSERT_FALSE(session.isEmpty());
    // Used on B four minutes later: the use is recorded for A as well.
    Advance(4min);
    EXPECT_EQ(Probe(*m_b, session), ReplyKind::Result);
    Advance(4min);
    EXPECT_EQ(Probe(*m_a, session), ReplyKind::Result);

    // Idle past the timeout and the granularity of the stored last use.
    const QByteArray other = LogIn(*m_b);
    // Both sessions have now been idle for six minutes, past the five-minute limit, and both
    // processes must refuse them.
    Advance(6min);
    EXPECT_EQ(Probe(*m_b, session), ReplyKind::LoginNeeded);
    EXPECT_EQ(Probe(*m_a, session), ReplyKind::LoginNeeded);
    EXPECT_EQ(Probe(*m_a, other), ReplyKind::LoginNeeded);
    EXPECT_EQ(Probe(*m_b, other), ReplyKind::LoginNeeded);
}

TEST_F(SharedSessionTest, FailedLoginsOnBothProcessesAddUp)
{
    // Five failures for one ID from one desk, split over the two processes.
    for (int i = 0; i < 5; ++i) {
        // The calls alternate A, B, A, B, A, all from the default address. The five failures lock
        // the ID only if both processes add to one shared count.
        const Reply r = On(i % 2 ? *m_b : *m_a, Login(DemoUser, QStringLiteral("guess-%1").arg(i)));
        ASSERT_EQ(r.Kind, ReplyKind::Result) << i;
        EXPECT_FALSE(Accepted(r)) << i;
    }
    for (ozyserver::OzyServer* server : {m_a.get(), m_b.get()}) {
        const Reply refused = On(*server, Login(DemoUser, DemoPassword));
        // While the lock holds, even the right password is refused with ELoginThrottled on both
        // processes.
        ASSERT_EQ(refused.Kind, ReplyKind::Exception);
        EXPECT_EQ(refused.ExceptionClass, QStringLiteral("ELoginThrottled"));
    }
    Advance(30s);
    EXPECT_TRUE(Accepted(On(*m_b, Login(DemoUser, DemoPassword))));
}

TEST_F(SharedSessionTest, SimultaneousFailuresOnBothProcessesAllCount)
{
    // The per-ID cap is reached only when none of the concurrent failures is lost.
    m_settings.Login.UserFailures = 40;
    // The servers are started again so they pick up the raised limit. The old servers are
    // destroyed when the pointers are reassigned.
    m_a = Start();
    m_b = Start();
    const int failures = m_a->Throttle().Policy().UserFailures;
    // The latch holds every thread until all 40 are ready, so the failures reach the two servers
    // at nearly the same time.
    std::latch ready(failures);
    std::vector<std::thread> threads;
    for (int i = 0; i < failures; ++i)
        threads.emplace_back([&, i] {
            ready.arrive_and_wait();
            // Each thread uses its own address, so no per-address limit stops it and only the
            // per-ID count can lock the login.
            On(i % 2 ? *m_b : *m_a, Login(DemoUser, QStringLiteral("guess")),
               QStringLiteral("10.0.1.%1").arg(i));
        });
    for (std::thread& t : threads)
        t.join();
    // This address was not used above, so a refusal here can come only from the per-ID count
    // reaching 40.
    const Reply refused = On(*m_a, Login(DemoUser, DemoPassword), QStringLiteral("10.0.2.1"));
    ASSERT_EQ(refused.Kind, ReplyKind::Exception);
    EXPECT_EQ(refused.ExceptionClass, QStringLiteral("ELoginThrottled"));
}

TEST(SessionValues, RoundTripThroughTheirStoredText)
{
    QVariantMap values{
        {QStringLiteral("OpID"), QStringLiteral("张三")},
        {QStringLiteral("IsAdmin"), true},
        {QStringLiteral("Accesses"), QStringList{QStringLiteral("01"), QStringLiteral("0101")}},
        {QStringLiteral("Count"), 42}};
    // A string, a bool, a string list and an int must all come back equal after being encoded to
    // text and decoded.
    EXPECT_EQ(ozyserver::DecodeSessionValues(ozyserver::EncodeSessionValues(values)), values);
    // Text that does not decode gives an empty map rather than an error.
    EXPECT_TRUE(ozyserver::DecodeSessionValues(QStringLiteral("not base64 of a map")).isEmpty());
}

} // namespace sharedsessiontest
