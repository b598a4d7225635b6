// Logging in and out through the login service, on each database kind.

#include "tests/server/support/ServerFixture.h"

#include "core/Accounts.h"
#include "core/LoginServices.h"
#include "platform/remoting/Errors.h"

#include <QDate>
#include <QSqlQuery>

namespace logintest {

using namespace testsupport;
using ozyserver::DatabaseKind;

// Login tests run once per database kind through the instantiation at the end; the fixture adds an
// operator whose groups and office make every computed reply field differ from the demo
// administrator's.
class LoginTest : public ServerFixture
{
protected:
    // A ward nurse in two work groups, with a prescription-signing flag.
    void AddNurse()
    {
        auto& db = m_server->GetDatabase();
        // OfficeUse 200 is what the nurse's reply must echo as OfficeUse, while the demo
        // administrator's office gives an empty value there.
        db.Exec(QStringLiteral("INSERT INTO Sys_Office (OfficeID, OfficeName, OfficeUse, UnitID) VALUES "
                               "('0203', '内科病区', '200', '0001')"));
        db.Exec(
            QStringLiteral("INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('20', '住院', '')"));
        db.Exec(
            QStringLiteral("INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('05', '护士')"));
        db.Exec(
            QStringLiteral("INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('07', '查询')"));
        // Group 05 grants powers 20 and 1010 and group 07 grants 1010 again, so the joined
        // Accesses list must show 1010 only once, as "1010,20".
        db.Exec(QStringLiteral("INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('05', '20')"));
        db.Exec(
            QStringLiteral("INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('05', '1010')"));
        db.Exec(
            QStringLiteral("INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('07', '1010')"));
        // The test later expects IsAdmin=False and RecSign=1 for this operator, against True and 0
        // for the demo administrator.
        m_server->GetAccounts().AddOperator(
            {QStringLiteral("N001"), QStringLiteral("李护士"), QStringLiteral("0203"), false, 1},
            QStringLiteral("护士密码"));
        // N001 joins 07 before 05, yet RoleID must come out as 05, so the role is not taken in the
        // order of joining.
        m_server->GetAccounts().AddToWorkGroup(QStringLiteral("N001"), QStringLiteral("07"));
        m_server->GetAccounts().AddToWorkGroup(QStringLiteral("N001"), QStringLiteral("05"));
    }
};

TEST_P(LoginTest, DemoAdministratorGetsEveryReplyLine)
{
    // Login sends the user and password and returns the reply split into lines, the first being OK
    // on success.
    const QStringList lines = m_client->Login(DemoUser, DemoPassword);
    EXPECT_EQ(lines.first(), QStringLiteral("OK"));
    // Msg and OfficeUse are present with empty values, so LineValue has to tell an empty value
    // from a missing key.
    const QList<std::pair<const char*, QString>> expected = {
        {"UserID", DemoUser},
        {"UserName", QStringLiteral("系统管理员")},
        {"UnitID", QStringLiteral("0001")},
        {"UnitName", QStringLiteral("演示医院")},
        {"IsAdmin", QStringLiteral("True")},
        {"OfficeID", QStringLiteral("01")},
        {"OfficeName", QStringLiteral("信息科")},
        {"RoleID", QStringLiteral("01")},
        {"RoleName", QStringLiteral("系统管理员")},
        {"Accesses", QStringLiteral("10")},
        {"ServerName", TestServerName},
        {"ServerDate", QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))},
        {"Msg", QString()},
        {"RecSign", QStringLiteral("0")},
        {"OfficeUse", QString()}};
    // ASSERT on a missing key ends the test at once, so the EXPECT below never dereferences an
    // empty optional.
    for (const auto& [key, value] : expected) {
        const auto got = LineValue(lines, QLatin1String(key));
        ASSERT_TRUE(got.has_value()) << key;
        EXPECT_EQ(*got, value) << key;
    }
    // Fifteen expected keys plus the OK line make 16, so any extra or duplicated line fails the
    // test.
    EXPECT_EQ(lines.size(), expected.size() + 1);
    // A successful login leaves the client holding a session id of the remoting layer's fixed
    // size.
    EXPECT_EQ(m_client->Message().SessionId().size(), remoting::SessionIdSize);
}

TEST_P(LoginTest, AccessesJoinAllWorkGroupsAndRoleIsTheFirst)
{
    AddNurse();
    const QStringList lines = m_client->Login(QStringLiteral("N001"), QStringLiteral("护士密码"));
    ASSERT_TRUE(HasOkLine(lines));
    EXPECT_EQ(LineValue(lines, QStringLiteral("Accesses")), QStringLiteral("1010,20"));
    EXPECT_EQ(LineValue(lines, QStringLiteral("RoleID")), QStringLiteral("05"));
    EXPECT_EQ(LineValue(lines, QStringLiteral("RoleName")), QStringLiteral("护士"));
    EXPECT_EQ(LineValue(lines, QStringLiteral("IsAdmin")), QStringLiteral("False"));
    EXPECT_EQ(LineValue(lines, QStringLiteral("RecSign")), QStringLiteral("1"));
    EXPECT_EQ(LineValue(lines, QStringLiteral("OfficeUse")), QStringLiteral("200"));
    EXPECT_EQ(LineValue(lines, QStringLiteral("OfficeName")), QStringLiteral("内科病区"));
}

TEST_P(LoginTest, RefusedLoginsAnswerWithoutOkAndLeaveNoSession)
{
    struct Case
    {
        const char* what;
        QString user;
        QString password;
    };
    const QList<Case> cases = {
        {"wrong password", DemoUser, QStringLiteral("wrong")},
        {"empty password", DemoUser, QString()},
        {"password differs in case", DemoUser, DemoPassword.toUpper()},
        {"unknown user", QStringLiteral("nobody"), DemoPassword},
        {"empty user", QString(), DemoPassword},
    };
    // Logging in first gives each case a live session, so the checks below show that the refusal
    // also ends it.
    for (const Case& c : cases) {
        // A refused login also ends a session the client held before.
        ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
        const QStringList lines = m_client->Login(c.user, c.password);
        EXPECT_FALSE(HasOkLine(lines)) << c.what;
        // Every refused case gets the same message, whether the user or the password was wrong.
        EXPECT_EQ(LineValue(lines, QStringLiteral("Msg")), ozyserver::LoginRefusedMessage) << c.what;
        EXPECT_FALSE(LineValue(lines, QStringLiteral("UserID")).has_value()) << c.what;
        EXPECT_TRUE(m_client->Message().SessionId().isEmpty()) << c.what;
    }
}

TEST_P(LoginTest, MalformedLoginTextIsRefused)
{
    using namespace remoting;
    // Four texts: empty, a line without '=', a user with no password, and a password with no user.
    for (const QString& text : {QString(), QStringLiteral("garbage"), QStringLiteral("UserID=admin"),
                                QString(QStringLiteral("Password=") + DemoPassword)}) {
        // Calling the Login method directly sends the text as given, instead of letting the client
        // build it from a user and a password.
        const Reply reply = m_client->Call(QStringLiteral("OzyService_Login"), QStringLiteral("Login"),
                                           {Param{QStringLiteral("LoginText"), rtString, fIn, text, {}}});
        EXPECT_FALSE(HasOkLine(ServerClient::Result(reply).toString().split(QStringLiteral("\r\n"))))
            << text.toStdString();
    }
    // A login text of the wrong type is refused by the dispatcher, not taken apart.
    EXPECT_THROW(m_client->Call(QStringLiteral("OzyService_Login"), QStringLiteral("Login"),
                                {Param{QStringLiteral("LoginText"), rtInteger, fIn, 5, {}}}),
                 EROServerException);
}

TEST_P(LoginTest, NeitherLoginTextNorPasswordIsLogged)
{
    // A QtMessageHandler is a plain function pointer, so the lambda cannot capture and writes to a
    // static list; clearing it drops what the other database kind's run left there.
    static QStringList captured;
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& msg) { captured << msg; });
    const QString secret = QStringLiteral("s3cret-Pass");
    m_client->Login(DemoUser, DemoPassword);
    // Changing the password puts both the old and the new password on the wire, so both are
    // checked absent from the log.
    m_client->ChangePassword(DemoUser, DemoPassword, secret);
    m_client->Login(DemoUser, QStringLiteral("wrong-Guess"));
    m_client->Login(QStringLiteral("nobody"), secret);
    // The handler is restored before any ASSERT can leave the test early.
    qInstallMessageHandler(previous);
    // The server does log logins (by user ID), so the capture is live.
    ASSERT_FALSE(captured.isEmpty());
    const QString all = captured.join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(DemoPassword));
    EXPECT_FALSE(all.contains(secret));
    EXPECT_FALSE(all.contains(QStringLiteral("wrong-Guess")));
    // "Password=" would appear if the raw login text itself were logged.
    EXPECT_FALSE(all.contains(QStringLiteral("Password=")));
}

TEST_P(LoginTest, LongUserIdIsLoggedCutOnOneLine)
{
    static QStringList captured;
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& msg) { captured << msg; });
    // The login text is split at line feeds, but a lone carriage return or a Unicode line
    // separator stays inside the ID. The ID is long but within what a login may cost to decode.
    const QString forged =
        QStringLiteral("x\r2026-01-01 00:00:00 login admin\u2028") + QString(200 * 1000, QLatin1Char('y'));
    m_client->Login(forged, QStringLiteral("wrong"));
    qInstallMessageHandler(previous);
    // Exactly one refusal line must come out; a raw carriage return or separator in the ID would
    // make the logged text read as a second entry.
    const QStringList refused = captured.filter(QStringLiteral("login refused"));
    ASSERT_EQ(refused.size(), 1) << captured.join(QLatin1Char('|')).left(500).toStdString();
    const QString line = refused.first();
    // The cut line stays under 200 characters however long the ID is.
    EXPECT_LT(line.size(), 200);
    EXPECT_FALSE(line.contains(QLatin1Char('\r')));
    EXPECT_FALSE(line.contains(QChar(0x2028)));
    EXPECT_TRUE(line.contains(QStringLiteral("(200034 characters)"))) << line.toStdString();
}

// BackendName turns each database kind into the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Db, LoginTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);

} // namespace logintest
