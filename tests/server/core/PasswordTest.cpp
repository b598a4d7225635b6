// Password change and password storage, on each database kind.

#include "tests/server/support/ServerFixture.h"

#include "core/Accounts.h"
#include "core/PasswordHash.h"
#include "platform/remoting/Errors.h"
#include "platform/rtl/Exceptions.h"

#include <QFile>
#include <QSqlQuery>

namespace passwordtest {

using namespace testsupport;
using ozyserver::DatabaseKind;
using ozyserver::HashParameters;

namespace {

// "password" hashed by the reference argon2 tool on two lanes (libsodium makes one-lane hashes
// only, but verifies these).
const QString TwoLaneHash = QStringLiteral(
    "$argon2id$v=19$m=19456,t=2,p=2$c29tZXNhbHRzYWx0$r3ijbG3i1voHEWPggPM15EP7uTzyTHToeQ/wxayfJh4");

} // namespace

// Password tests run per database kind; the helpers read and write Sys_Op.PassHash directly,
// beneath the account code.
class PasswordTest : public ServerFixture
{
protected:
    // Planting a hash this way lets a test start from parameters the server itself would not
    // produce.
    void SetStoredHash(const QString& opId, const QString& hash)
    {
        m_server->GetDatabase().Exec(QStringLiteral("UPDATE Sys_Op SET PassHash = ? WHERE OpID = ?"),
                                     {hash, opId});
    }
    // Yields nullopt when the stored text is not an argon2id hash the parser accepts.
    std::optional<HashParameters> StoredParameters(const QString& opId)
    {
        return ozyserver::StoredHashParameters(m_server->GetAccounts().StoredHash(opId));
    }
};

// A hash of other parameters than the server's verifies, and the first successful login
// replaces it with one of the server's; a failed login leaves it.
TEST_P(PasswordTest, HashOfOtherParametersIsReplacedAtTheNextSuccessfulLogin)
{
    struct Case
    {
        const char* name;
        QString password;
        QString stored;
    };
    const QString pw = QStringLiteral("旧哈希-1");
    // Parameters are memory in KiB, passes and lanes, as the two-lane string's m=19456,t=2,p=2
    // maps to HashParameters{19456, 2, 2} further down; the two-lane case shows a different lane
    // count alone makes a hash get replaced.
    const Case cases[] = {
        {"less memory and passes", pw, ozyserver::HashPassword(pw, {1024, 1, 1})},
        {"more passes", pw, ozyserver::HashPassword(pw, {HashParameters::MinMemoryKiB, 3, 1})},
        {"two lanes", QStringLiteral("password"), TwoLaneHash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetStoredHash(DemoUser, c.stored);
        // A wrong password, the right one with "x" added, must leave the stored hash untouched.
        EXPECT_FALSE(HasOkLine(m_client->Login(DemoUser, c.password + QStringLiteral("x"))));
        EXPECT_EQ(m_server->GetAccounts().StoredHash(DemoUser), c.stored);

        ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, c.password)));
        const QString renewed = m_server->GetAccounts().StoredHash(DemoUser);
        EXPECT_NE(renewed, c.stored);
        // A default HashParameters stands for the server's own cost, so the renewed hash carries
        // exactly that.
        EXPECT_EQ(StoredParameters(DemoUser), HashParameters{});
        // The new hash verifies, and is kept from then on.
        ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, c.password)));
        // The second login verifies against the renewed hash and has no reason to rewrite it.
        EXPECT_EQ(m_server->GetAccounts().StoredHash(DemoUser), renewed);
    }
}

// A site raises the cost in its settings; values under the recommended minimum are raised to it.
TEST_P(PasswordTest, HashSettingsApplyToNewHashesAndRenewStoredOnes)
{
    struct Case
    {
        int memoryMiB;
        int passes;
        HashParameters expected;
    };
    // Settings are in MiB: 24 MiB and 3 passes give {24 * 1024 = 24576 KiB, 3, 1}, while 1 MiB
    // with 1 pass and 0 MiB with -1 passes fall under the minimum and come out as the defaults.
    const Case cases[] = {
        {24, 3, {24 * 1024, 3, 1}},
        {1, 1, {}},
        {0, -1, {}},
    };
    EXPECT_EQ(StoredParameters(DemoUser), HashParameters{});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.memoryMiB << " MiB, " << c.passes << " passes");
        // Each case starts from a light 2048 KiB hash, so the login has to renew it under the new
        // settings.
        SetStoredHash(DemoUser, ozyserver::HashPassword(DemoPassword, {2048, 1, 1}));
        ozyserver::ServerSettings settings = m_settings;
        settings.Login.HashMemoryMiB = c.memoryMiB;
        settings.Login.HashPasses = c.passes;
        // Restarting with the changed settings is what makes them take effect.
        StartServer(settings);
        ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
        EXPECT_EQ(StoredParameters(DemoUser), c.expected);
        // The new operator's ID carries the memory setting, N24, N1 and N0, so each case adds a
        // distinct operator; its first hash must already use the configured cost.
        m_server->GetAccounts().AddOperator(
            {QStringLiteral("N%1").arg(c.memoryMiB), QStringLiteral("新"), QStringLiteral("01"), false, 0},
            QStringLiteral("pw"));
        EXPECT_EQ(StoredParameters(QStringLiteral("N%1").arg(c.memoryMiB)), c.expected);
    }
}

TEST_P(PasswordTest, ChangedPasswordIsTheOnlyOneThatLogsIn)
{
    const QString newPassword = QStringLiteral("新密码=2024 x");
    ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
    // A wrong old password makes ChangePassword return false and leaves the password as it was.
    EXPECT_FALSE(m_client->ChangePassword(DemoUser, QStringLiteral("not-the-old-one"), newPassword));
    EXPECT_TRUE(m_client->ChangePassword(DemoUser, DemoPassword, newPassword));
    // Logging out makes the logins below start fresh instead of running on the changing session.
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
    // The blanks include a tab and an ideographic space, so the check covers whitespace in
    // general, not just ASCII spaces.
    for (const QString& blank : {QString(), QStringLiteral(" "), QStringLiteral("\t \u3000")})
        EXPECT_FALSE(m_client->ChangePassword(DemoUser, DemoPassword, blank));
    m_client->Logout();
    // The refused changes left the old password working.
    EXPECT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
}

TEST_P(PasswordTest, ChangeEndsTheOperatorsOtherSessionsOnly)
{
    m_server->GetAccounts().AddOperator(
        {QStringLiteral("D002"), QStringLiteral("王医生"), QStringLiteral("01"), false, 0},
        QStringLiteral("doctor-pw"));
    // Both clients share the in-process channel, but each holds its own session.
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
    // Equal passwords giving different hashes show that each hash carries its own salt.
    EXPECT_NE(h1, h2);
    EXPECT_FALSE(accounts.StoredHash(DemoUser).contains(DemoPassword));
    // Both still verify, so the salting does not get in the way of authentication.
    EXPECT_TRUE(accounts.Authenticate(QStringLiteral("U1"), same).has_value());
    EXPECT_TRUE(accounts.Authenticate(QStringLiteral("U2"), same).has_value());
}

INSTANTIATE_TEST_SUITE_P(Db, PasswordTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);

TEST(PasswordHash, StoredParametersComeFromTheArgon2idString)
{
    const QString light = ozyserver::HashPassword(QStringLiteral("pw"), {1024, 1, 1});
    const QString current = ozyserver::HashPassword(QStringLiteral("pw"));
    struct Case
    {
        const char* name;
        QString stored;
        std::optional<HashParameters> parameters;
    };
    // Only argon2id version 19 strings with sane values parse; argon2i, version 16, an oversized
    // memory figure, a non-hash and an empty string all yield nullopt.
    const Case cases[] = {
        {"default", current, HashParameters{}},
        {"light", light, HashParameters{1024, 1, 1}},
        {"two lanes", TwoLaneHash, HashParameters{19456, 2, 2}},
        {"argon2i", QStringLiteral("$argon2i$v=19$m=19456,t=2,p=1$c29tZXNhbHQ$aGFzaA"), std::nullopt},
        {"old version", QStringLiteral("$argon2id$v=16$m=19456,t=2,p=1$c29tZXNhbHQ$aGFzaA"), std::nullopt},
        {"too large", QStringLiteral("$argon2id$v=19$m=9999999999,t=2,p=1$c29tZXNhbHQ$aGFzaA"), std::nullopt},
        {"not a hash", QStringLiteral("plain$pw"), std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    ozyserver::Argon2Hasher hasher;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ozyserver::StoredHashParameters(c.stored), c.parameters);
        // NeedsRehash holds exactly when the parameters differ from the defaults, and nullopt
        // differs from them too, so unparsable hashes are renewed as well.
        EXPECT_EQ(hasher.NeedsRehash(c.stored), c.parameters != HashParameters{});
    }
    EXPECT_TRUE(ozyserver::VerifyPassword(TwoLaneHash, QStringLiteral("password")));
    EXPECT_TRUE(ozyserver::VerifyPassword(light, QStringLiteral("pw")));
    // HashPassword makes one-lane hashes only and refuses zero passes, both with
    // EArgumentException.
    EXPECT_THROW(ozyserver::HashPassword(QStringLiteral("pw"), {1024, 1, 2}), rtl::EArgumentException);
    EXPECT_THROW(ozyserver::HashPassword(QStringLiteral("pw"), {1024, 0, 1}), rtl::EArgumentException);
}

TEST(PasswordHash, CostIsReadFromTheLoginSection)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ozy-server.ini"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file sets only the two keys of the Login section.
    f.write("[Login]\nHashMemoryMiB=64\nHashPasses=3\n");
    f.close();
    const ozyserver::ServerSettings raised = ozyserver::ServerSettings::Load(file);
    EXPECT_EQ(raised.Login.HashMemoryMiB, 64);
    EXPECT_EQ(raised.Login.HashPasses, 3);
    const ozyserver::ServerSettings defaults =
        ozyserver::ServerSettings::Load(dir.filePath(QStringLiteral("no.ini")));
    // A missing file gives 19 MiB and 2 passes.
    EXPECT_EQ(defaults.Login.HashMemoryMiB, 19);
    EXPECT_EQ(defaults.Login.HashPasses, 2);
}

TEST(PasswordHash, VerifiesOnlyTheRightPasswordAndRejectsMalformedHashes)
{
    const QString hash = ozyserver::HashPassword(QStringLiteral("密码"));
    EXPECT_TRUE(ozyserver::VerifyPassword(hash, QStringLiteral("密码")));
    EXPECT_FALSE(ozyserver::VerifyPassword(hash, QStringLiteral("密")));
    // An empty hash, a stored plain password and a hash cut short by four characters all fail to
    // verify rather than throw.
    EXPECT_FALSE(ozyserver::VerifyPassword(QString(), QString()));
    EXPECT_FALSE(ozyserver::VerifyPassword(QStringLiteral("密码"), QStringLiteral("密码")));
    EXPECT_FALSE(ozyserver::VerifyPassword(hash.left(hash.size() - 4), QStringLiteral("密码")));
}

} // namespace passwordtest
