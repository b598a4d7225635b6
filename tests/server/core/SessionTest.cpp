// Sessions: what needs a login, and what ends one.

#include "tests/server/support/ServerFixture.h"

#include "platform/remoting/Errors.h"

namespace sessiontest {

using namespace testsupport;
using ozyserver::DatabaseKind;

class SessionTest : public ServerFixture
{
};

// A session that never existed, one that was ended and one that was made up must each make
// ChangePassword throw EROSessionNotFound.
TEST_P(SessionTest, ChangePasswordNeedsALiveSession)
{
    // Never logged in.
    EXPECT_THROW(m_client->ChangePassword(DemoUser, DemoPassword, QStringLiteral("x")),
                 remoting::EROSessionNotFound);

    // Logged out.
    ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
    m_client->Logout();
    // Logout also clears the session id on the client side.
    EXPECT_TRUE(m_client->Message().SessionId().isEmpty());
    EXPECT_THROW(m_client->ChangePassword(DemoUser, DemoPassword, QStringLiteral("x")),
                 remoting::EROSessionNotFound);

    // A session id the server never handed out.
    m_client->Message().SetSessionId(QByteArray(remoting::SessionIdSize, '\x5a'));
    // An id of the right length that the server never issued is refused just like a missing
    // session.
    EXPECT_THROW(m_client->ChangePassword(DemoUser, DemoPassword, QStringLiteral("x")),
                 remoting::EROSessionNotFound);

    // None of these attempts changed anything.
    EXPECT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
}

TEST_P(SessionTest, RestartDropsEverySession)
{
    ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
    const QByteArray before = m_client->Message().SessionId();
    // The server is replaced while the client keeps its old id, and the new server does not know
    // that id.
    StartServer(m_settings);
    ASSERT_EQ(m_client->Message().SessionId(), before);
    EXPECT_THROW(m_client->ChangePassword(DemoUser, DemoPassword, QStringLiteral("x")),
                 remoting::EROSessionNotFound);
    // A new login gives a new session that works.
    ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
    EXPECT_NE(m_client->Message().SessionId(), before);
    // The call returns false instead of throwing, which shows the new session is accepted and only
    // the wrong old password is refused.
    EXPECT_FALSE(m_client->ChangePassword(DemoUser, QStringLiteral("wrong"), QStringLiteral("x")));
}

TEST_P(SessionTest, SessionEndsAfterTheConfiguredIdleTime)
{
    ozyserver::ServerSettings s = m_settings;
    s.SessionIdleMinutes = 5;
    StartServer(s);
    auto now = remoting::SessionStore::Clock::now();
    m_server->Sessions().SetClock([&now] { return now; });
    ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
    // Four minutes is inside the five-minute idle limit. The next six minutes take the session
    // past it, whether the clock counts from the login or from the last use.
    now += std::chrono::minutes(4);
    EXPECT_FALSE(m_client->ChangePassword(DemoUser, QStringLiteral("wrong"), QStringLiteral("x")));
    now += std::chrono::minutes(6);
    EXPECT_THROW(m_client->ChangePassword(DemoUser, QStringLiteral("wrong"), QStringLiteral("x")),
                 remoting::EROSessionNotFound);
}

TEST_P(SessionTest, LogoutWithoutSessionIsHarmless)
{
    // Logout with no session neither throws nor leaves an id behind.
    EXPECT_NO_THROW(m_client->Logout());
    EXPECT_TRUE(m_client->Message().SessionId().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Db, SessionTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);

} // namespace sessiontest
