// Password change and password storage, on each database kind.

#include "tests/server/support/ServerFixture.h"

#include "core/Accounts.h"
#include "core/PasswordHash.h"
#include "platform/remoting/Errors.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

class PasswordTest : public ServerFixture
{
};

TEST_P(PasswordTest, ChangedPasswordIsTheOnlyOneThatLogsIn)
{
    const QString newPassword = QStringLiteral("新密码=2024 x");
    ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
    EXPECT_FALSE(m_client->ChangePassword(DemoUser, QStringLiteral("not-the-old-one"), newPassword));
    EXPECT_TRUE(m_client->ChangePassword(DemoUser, DemoPassword, newPassword));
    m_client->Logout();

    EXPECT_FALSE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
    EXPECT_TRUE(HasOkLine(m_client->Login(DemoUser, newPassword)));
    // The change survives a restart of the server.
    StartServer(m_settings);
    EXPECT_TRUE(HasOkLine(m_client->Login(DemoUser, newPassword)));
}

TEST_P(PasswordTest, BlankNewPasswordIsRefused)
{
    ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
    for (const QString& blank : {QString(), QStringLiteral(" "), QStringLiteral("\t \u3000")})
        EXPECT_FALSE(m_client->ChangePassword(DemoUser, DemoPassword, blank));
    m_client->Logout();
    EXPECT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
}

TEST_P(PasswordTest, ChangeEndsTheOperatorsOtherSessionsOnly)
{
    m_server->GetAccounts().AddOperator(
        {QStringLiteral("D002"), QStringLiteral("王医生"), QStringLiteral("01"), false, 0},
        QStringLiteral("doctor-pw"));
    ServerClient otherDesk(*m_channel);
    ServerClient colleague(*m_channel);
    ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
    ASSERT_TRUE(HasOkLine(otherDesk.Login(DemoUser, DemoPassword)));
    ASSERT_TRUE(HasOkLine(colleague.Login(QStringLiteral("D002"), QStringLiteral("doctor-pw"))));

    ASSERT_TRUE(m_client->ChangePassword(DemoUser, DemoPassword, QStringLiteral("new-Pass-2")));
    // The other desk's session is gone; its re-login with the old password is refused.
    EXPECT_THROW(otherDesk.ChangePassword(DemoUser, DemoPassword, QStringLiteral("x")),
                 remoting::EROSessionNotFound);
    EXPECT_FALSE(HasOkLine(otherDesk.Login(DemoUser, DemoPassword)));
    // The changing session and another operator's session go on.
    EXPECT_FALSE(m_client->ChangePassword(DemoUser, QStringLiteral("wrong"), QStringLiteral("x")));
    EXPECT_FALSE(
        colleague.ChangePassword(QStringLiteral("D002"), QStringLiteral("wrong"), QStringLiteral("x")));
}

TEST_P(PasswordTest, OperatorCannotChangeAnotherOperatorsPassword)
{
    m_server->GetAccounts().AddOperator(
        {QStringLiteral("D002"), QStringLiteral("王医生"), QStringLiteral("01"), false, 0},
        QStringLiteral("doctor-pw"));
    ASSERT_TRUE(HasOkLine(m_client->Login(QStringLiteral("D002"), QStringLiteral("doctor-pw"))));
    // Even knowing the other's password, a session changes only its own.
    EXPECT_FALSE(m_client->ChangePassword(DemoUser, DemoPassword, QStringLiteral("taken-over")));
    EXPECT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
}

TEST_P(PasswordTest, HashesAreSaltedAndNeverThePassword)
{
    const QString same = QStringLiteral("same-password");
    auto& accounts = m_server->GetAccounts();
    accounts.AddOperator({QStringLiteral("U1"), QStringLiteral("甲"), QStringLiteral("01"), false, 0}, same);
    accounts.AddOperator({QStringLiteral("U2"), QStringLiteral("乙"), QStringLiteral("01"), false, 0}, same);
    const QString h1 = accounts.StoredHash(QStringLiteral("U1"));
    const QString h2 = accounts.StoredHash(QStringLiteral("U2"));
    EXPECT_TRUE(h1.startsWith(QStringLiteral("$argon2id$"))) << h1.toStdString();
    EXPECT_FALSE(h1.contains(same));
    EXPECT_NE(h1, h2);
    EXPECT_FALSE(accounts.StoredHash(DemoUser).contains(DemoPassword));
    EXPECT_TRUE(accounts.Authenticate(QStringLiteral("U1"), same).has_value());
    EXPECT_TRUE(accounts.Authenticate(QStringLiteral("U2"), same).has_value());
}

INSTANTIATE_TEST_SUITE_P(Db, PasswordTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);

TEST(PasswordHash, VerifiesOnlyTheRightPasswordAndRejectsMalformedHashes)
{
    const QString hash = ozyserver::HashPassword(QStringLiteral("密码"));
    EXPECT_TRUE(ozyserver::VerifyPassword(hash, QStringLiteral("密码")));
    EXPECT_FALSE(ozyserver::VerifyPassword(hash, QStringLiteral("密")));
    EXPECT_FALSE(ozyserver::VerifyPassword(QString(), QString()));
    EXPECT_FALSE(ozyserver::VerifyPassword(QStringLiteral("密码"), QStringLiteral("密码")));
    EXPECT_FALSE(ozyserver::VerifyPassword(hash.left(hash.size() - 4), QStringLiteral("密码")));
}
