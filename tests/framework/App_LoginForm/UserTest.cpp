// The user's side of the login protocol against a server whose answers the test chooses:
// the login text, the reply, the access rule, logins and logouts in a row, the transparent
// re-login and the password change on the wire.

#include "tests/framework/App_LoginForm/FakeLoginServer.h"

#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"

#include "platform/remoting/RemotingServer.h"
#include "platform/rtl/DateTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

// Takes the message boxes the user would see.
struct MessageRecorder
{
    // Installs a ShowMessage handler that collects messages into Messages. The destructor installs
    // an empty interaction, not the one that was active before.
    MessageRecorder()
    {
        TUserInteraction interaction;
        interaction.ShowMessage = [this](const QString& msg) { Messages << msg; };
        SetUserInteraction(interaction);
    }
    ~MessageRecorder() { SetUserInteraction({}); }
    QStringList Messages;
};

} // namespace

// The login text is Key=Value lines joined by CRLF in a fixed order. Values go out verbatim, so
// the space and the '=' in the password are sent as they are.
TEST_F(UserFixture, SendsTheLoginTextByteForByte)
{
    user->DoLogin(QStringLiteral("0101"), QStringLiteral("p w=1"));
    ASSERT_EQ(server.LoginTexts.size(), 1);
    EXPECT_EQ(server.LoginTexts[0],
              QStringLiteral("UserID=0101\r\nPassword=p w=1\r\nAppID=OZY\r\nAppVer=2023.02.07"
                             "\r\nResVer=7"));
}

// A CR or LF inside the ID or the password could add an extra key line to the login text. DoLogin
// throws before anything is sent, so the server records no text.
TEST_F(UserFixture, RefusesLineBreaksInsideTheLoginValuesWithoutSendingAnything)
{
    EXPECT_THROW(user->DoLogin(QStringLiteral("0101"), QStringLiteral("x\r\nUserID=admin")), rtl::Exception);
    EXPECT_THROW(user->DoLogin(QStringLiteral("0101\nUserID=admin"), QStringLiteral("x")), rtl::Exception);
    EXPECT_TRUE(server.LoginTexts.isEmpty());
    EXPECT_FALSE(user->IsLogined());
}

TEST_F(UserFixture, ReadsTheReply)
{
    struct Case
    {
        const char* Reply;
        bool LoggedIn;
        const char* ID;
        const char* Name;
        const char* UnitName;
        bool Admin;
        QStringList Accesses;
        QDate ServerDate; // invalid: the current date
    };
    // The first line must be exactly OK, in any case, and every later line is read as Key=Value.
    // In the full reply, the '/' in UnitName becomes a line break, Accesses is split on commas and
    // spaces with quotes holding "20 30" together, and unknown keys such as RecSign are ignored.
    const Case cases[] = {
        // "OK" alone: the typed ID is not kept, everything else empty, the date today.
        {"OK", true, "", "", "", false, {}, {}},
        {"OK\r\nUserID=0101\r\nUserName=张三\r\nUnitName=晨曦/"
         "第一医院\r\nUnitID=U1\r\nIsAdmin=True\r\nOfficeID=03"
         "\r\nOfficeName=门诊\r\nRoleID=R1\r\nRoleName=医生\r\nAccesses=10,\"20 30\" 40\r\nServerName=S1"
         "\r\nServerDate=2024-03-05\r\nRecSign=2",
         true,
         "0101",
         "张三",
         "晨曦\r\n第一医院",
         true,
         {"10", "20 30", "40"},
         QDate(2024, 3, 5)},
        // Keys and the OK line ignore case; a number is a Boolean.
        {"ok\r\nuserid=7\r\nISADMIN=1\r\nusername=李四", true, "7", "李四", "", true, {}, {}},
        {"OK\r\nIsAdmin=yes\r\nServerDate=garbage", true, "", "", "", false, {}, {}},
        // Odd lines are kept but change nothing.
        {"OK\r\n=novalue\r\nweird line\r\nX=Y", true, "", "", "", false, {}, {}},
        // "OK" with a value is not the OK line.
        {"OK=1\r\nUserID=0101", false, "", "", "", false, {}, {}},
        {"Msg=用户名或密码错误", false, "", "", "", false, {}, {}},
        {"", false, "", "", "", false, {}, {}},
    };
    // Logging out before each case stops state from one case leaking into the next. A refused
    // login throws the fixed refusal text instead of returning false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reply);
        user->Logout();
        server.LoginReply = QString::fromUtf8(c.Reply);
        const QDateTime before = rtl::Now();
        if (c.LoggedIn) {
            EXPECT_TRUE(user->DoLogin(QStringLiteral("typed"), QStringLiteral("pw")));
        } else {
            try {
                user->DoLogin(QStringLiteral("typed"), QStringLiteral("pw"));
                ADD_FAILURE() << "the login went through";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("系统拒绝服务."));
            }
        }
        EXPECT_EQ(user->IsLogined(), c.LoggedIn);
        if (!c.LoggedIn)
            continue;
        EXPECT_EQ(user->ID(), QString::fromUtf8(c.ID));
        EXPECT_EQ(user->Name(), QString::fromUtf8(c.Name));
        EXPECT_EQ(user->UnitName(), QString::fromUtf8(c.UnitName));
        EXPECT_EQ(user->IsAdmin(), c.Admin);
        EXPECT_EQ(user->AccessCodes().ToStringList(), c.Accesses);
        EXPECT_EQ(user->Password(), QStringLiteral("pw"));
        // CustomAttributes keeps every reply line in order, including the OK line and the odd
        // lines.
        EXPECT_EQ(user->CustomAttributes().Text(),
                  rtl::TStringList(server.LoginReply.split(QStringLiteral("\r\n"))).Text());
        // When there is no ServerDate, or it cannot be parsed, ServerDate is the local time at
        // login; the comparison allows one second of slack.
        if (c.ServerDate.isValid())
            EXPECT_EQ(user->ServerDate().date(), c.ServerDate);
        else
            EXPECT_GE(user->ServerDate(), before.addSecs(-1));
    }
}

// ServerNow is the last ServerDate plus the time measured since it was set.
TEST_F(UserFixture, ServerNowRunsOnFromTheLastServerDate)
{
    EXPECT_EQ(user->ServerNow(), user->ServerDate()) << "never set: nothing to add to";

    server.LoginReply = QStringLiteral("OK\r\nServerDate=2024-03-05");
    user->DoLogin(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(user->ServerNow().date(), QDate(2024, 3, 5));
    EXPECT_GE(user->ServerNow(), user->ServerDate());

    // A counter opened just before midnight is past it a moment later.
    const QDateTime lateEvening(QDate(2024, 3, 5), QTime(23, 59, 59, 950));
    // Worked example: 23:59:59.950 plus a 200 ms sleep gives a ServerNow at least 200 ms later,
    // which falls on the next day. ServerDate itself stays exactly as it was set.
    user->SetServerDate(lateEvening);
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    QThread::msleep(200);
    EXPECT_EQ(user->ServerDate(), lateEvening);
    EXPECT_EQ(user->ServerNow().date(), QDate(2024, 3, 6));
    EXPECT_GE(lateEvening.msecsTo(user->ServerNow()), 200);

    // Setting it again starts the count afresh.
    const QDateTime morning(QDate(2024, 3, 7), QTime(8, 0));
    user->SetServerDate(morning);
    const qint64 waited = sinceFirst.elapsed();
    const QDateTime now = user->ServerNow();
    EXPECT_GE(now, morning);
    // If the count had not restarted, the offset from morning would include the earlier 200 ms
    // wait, and so would not be below the total elapsed time.
    EXPECT_LT(morning.msecsTo(now), waited);
}

TEST_F(UserFixture, FullReplyFillsOfficeRoleAndServer)
{
    server.LoginReply =
        QStringLiteral("OK\r\nOfficeID=03\r\nOfficeName=门诊\r\nRoleID=R1\r\nRoleName=医生\r\nUnitID=U1"
                       "\r\nServerName=中心");
    user->DoLogin(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(user->OfficeID(), QStringLiteral("03"));
    EXPECT_EQ(user->OfficeName(), QStringLiteral("门诊"));
    EXPECT_EQ(user->RoleID(), QStringLiteral("R1"));
    EXPECT_EQ(user->RoleName(), QStringLiteral("医生"));
    EXPECT_EQ(user->UnitID(), QStringLiteral("U1"));
    EXPECT_EQ(user->ServerName(), QStringLiteral("中心"));
}

// The cases show the rule. A code is held if the user is an administrator, if the code is empty,
// or if the code, or any prefix made by dropping two characters at a time from the end, matches a
// held code with case ignored. For example, 101030 checks 101030, then 1010, then 10, so holding 1
// covers 101 but not 1010. The code Admin, in any case, is held only by administrators.
TEST(UserAccess, HoldsACodeByItselfOrByAShorterPrefix)
{
    struct Case
    {
        QStringList Codes;
        bool Admin;
        const char* Code;
        bool Held;
    };
    const Case cases[] = {
        {{"10"}, false, "1010", true},
        {{"10"}, false, "101030", true},
        {{"1010"}, false, "101030", true},
        {{"10"}, false, "1", false},
        {{"1010"}, false, "10", false},
        {{"10"}, false, "20", false},
        {{"10"}, false, "", true},
        {{}, false, "", true},
        {{}, false, "10", false},
        {{"ab"}, false, "AB10", true},
        {{"1"}, false, "101", true},
        {{"1"}, false, "1010", false},
        {{"101030"}, false, "101030", true},
        {{}, true, "99", true},
        // "Admin" is the administrators' alone, as the server has it: no code or prefix holds it.
        {{}, true, "Admin", true},
        {{"Admin"}, false, "Admin", false},
        {{"Ad", "Adm", "A"}, false, "admin", false},
    };
    // Access checks use only local state, so a user without a connection is enough.
    TUser user(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Code) + " with " + c.Codes.join(',').toStdString());
        user.AccessCodes().SetStringList(c.Codes);
        user.SetIsAdmin(c.Admin);
        // CheckAccess must agree with HaveAccess, throwing exactly when the code is not held.
        EXPECT_EQ(user.HaveAccess(QString::fromUtf8(c.Code)), c.Held);
        if (c.Held)
            EXPECT_NO_THROW(user.CheckAccess(QString::fromUtf8(c.Code)));
        else
            EXPECT_THROW(user.CheckAccess(QString::fromUtf8(c.Code)), rtl::Exception);
    }
}

// A second DoLogin while logged in first logs out, which notifies observers with IsLogined false
// and tells the server, and then logs in. That gives three notifications in all.
TEST_F(UserFixture, ASecondLoginLogsTheFirstUserOutFirst)
{
    QList<bool> states;
    TObserver observer([this, &states](QObject* sender) {
        EXPECT_EQ(sender, user.get());
        states << user->IsLogined();
    });
    user->LoginSubject()->Attach(&observer);
    server.LoginReply = QStringLiteral("OK\r\nUserID=a\r\nUserName=甲\r\nAccesses=10\r\nRoleName=医生");
    user->DoLogin(QStringLiteral("a"), QStringLiteral("1"));
    EXPECT_EQ(states, QList<bool>({true}));
    EXPECT_EQ(server.Logouts, 0);

    server.LoginReply = QStringLiteral("OK\r\nUserID=b\r\nUserName=乙");
    QStringList seenDuringLogout;
    // The callback is replaced so it captures what the user exposes at the logout notification
    // between the two logins.
    observer.OnUpdate = [&](QObject*) {
        states << user->IsLogined();
        if (!user->IsLogined())
            seenDuringLogout << user->ID() << user->Name() << user->AccessCodes().CommaText()
                             << user->RoleName();
    };
    user->DoLogin(QStringLiteral("b"), QStringLiteral("2"));
    EXPECT_EQ(states, QList<bool>({true, false, true}));
    EXPECT_EQ(server.Logouts, 1) << "the first user is logged out at the server";
    // Logged out: the ID stays, the rest is cleared.
    EXPECT_EQ(seenDuringLogout, QStringList({"a", "", "", ""}));
    EXPECT_EQ(user->ID(), QStringLiteral("b"));
}

// A server-side logout failure is logged as a warning, and the user still logs out locally. A
// second Logout when already logged out makes no server call and sends no notification.
TEST_F(UserFixture, AFailedServerLogoutStillLogsOutLocallyAndWarns)
{
    user->DoLogin(QStringLiteral("a"), QStringLiteral("1"));
    server.FailLogout = true;
    int notified = 0;
    TObserver observer([&](QObject*) { ++notified; });
    user->LoginSubject()->Attach(&observer);
    user->Logout();
    EXPECT_FALSE(user->IsLogined());
    EXPECT_EQ(notified, 1);
    rtl::TStringList& log = AppCore->Logger()->LogList();
    ASSERT_GT(log.Count(), 0);
    EXPECT_TRUE(log.Strings(log.Count() - 1).contains(QStringLiteral("警告 0 注销失败|服务器已关闭")))
        << log.Strings(log.Count() - 1).toStdString();
    user->Logout(); // nothing left to do
    EXPECT_EQ(server.Logouts, 1);
    EXPECT_EQ(notified, 1);
}

// A login sets each operation's visibility from its access code, and an empty code is always
// shown. A refused login hides every coded operation, even ones made visible earlier.
TEST_F(UserFixture, LoginShowsOperationsByAccessCodeAndARefusalHidesThem)
{
    auto make = [](const char* id, const char* access) {
        auto* op = new TProcOperation(QString::fromUtf8(id));
        op->SetAccess(QString::fromUtf8(access));
        op->SetVisible(true); // a script or module made it visible before the login
        return op;
    };
    TProcOperation* open = make("open", "");
    TProcOperation* held = make("held", "1010");
    TProcOperation* notHeld = make("notheld", "20");
    // Disabling this operation first shows that access checks leave Enabled alone.
    held->SetEnabled(false);

    server.LoginReply = QStringLiteral("Msg=拒绝");
    EXPECT_THROW(user->DoLogin(QStringLiteral("a"), QStringLiteral("1")), rtl::Exception);
    EXPECT_TRUE(open->Visible());
    EXPECT_FALSE(held->Visible());
    EXPECT_FALSE(notHeld->Visible());

    server.LoginReply = QStringLiteral("OK\r\nAccesses=10");
    user->DoLogin(QStringLiteral("a"), QStringLiteral("1"));
    EXPECT_TRUE(open->Visible());
    EXPECT_TRUE(held->Visible());
    EXPECT_FALSE(notHeld->Visible());
    EXPECT_FALSE(held->Enabled()) << "access never touches Enabled";
}

TEST_F(UserFixture, LogsTheLogin)
{
    server.LoginReply = QStringLiteral("OK\r\nUserID=0101\r\nUserName=张三\r\nServerName=中心");
    user->DoLogin(QStringLiteral("0101"), QStringLiteral("secret-word"));
    rtl::TStringList& log = AppCore->Logger()->LogList();
    ASSERT_GT(log.Count(), 0);
    // The log line carries the ID, the name and the server name, and the password appears nowhere
    // in the log.
    EXPECT_TRUE(log.Strings(log.Count() - 1).endsWith(QStringLiteral("消息 0 0101|张三|登录的服务器: 中心")));
    EXPECT_FALSE(log.Text().contains(QStringLiteral("secret-word")));
}

// When the server reports a missing session, the connection logs in again with the stored ID and
// password and repeats the call once. A first login shows its message box at once, while a
// re-login's message is queued until the event loop runs.
TEST_F(UserFixture, LogsInAgainWhenTheServerAsksAndRepeatsTheCallOnce)
{
    MessageRecorder messages;
    server.LoginReply = QStringLiteral("OK\r\nUserID=a\r\nUserName=甲\r\nMsg=欢迎");
    user->DoLogin(QStringLiteral("a"), QStringLiteral("pw"));
    EXPECT_EQ(messages.Messages, QStringList({"欢迎"})) << "a login's message is shown at once";
    EXPECT_EQ(Ping(), QStringLiteral("pong"));
    EXPECT_EQ(server.Pings, 1);

    // DropSessions forgets every session, so the next Ping fails for lack of one and triggers the
    // re-login.
    server.DropSessions();
    server.LoginReply = QStringLiteral("OK\r\nUserID=a\r\nUserName=乙\r\nMsg=请尽快修改密码");
    EXPECT_EQ(Ping(), QStringLiteral("pong"));
    EXPECT_EQ(server.Pings, 2) << "the call runs once more, not twice";
    ASSERT_EQ(server.LoginTexts.size(), 2);
    EXPECT_EQ(server.LoginTexts[1], server.LoginTexts[0]) << "the re-login sends the stored ID and password";
    // The re-login reply carries a different UserName, but the user's fields stay as the first
    // login set them.
    EXPECT_EQ(user->Name(), QStringLiteral("甲")) << "a re-login changes nothing of the user";
    EXPECT_TRUE(user->IsLogined());
    EXPECT_EQ(messages.Messages, QStringList({"欢迎"})) << "no box while the call is pending";
    // Running the event loop delivers the message that was queued during the re-login.
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.Messages, QStringList({"欢迎", "请尽快修改密码"}));
}

// The re-login uses the same connection as the pending call, so the call's service, method and
// parameters must survive it. The snapshot taken inside OnLogin and the one taken afterwards both
// show the ChangePassword request intact.
TEST_F(UserFixture, AReLoginLeavesThePendingCallsRequestAlone)
{
    user->DoLogin(QStringLiteral("a"), QStringLiteral("pw"));
    server.DropSessions();
    struct Request
    {
        QString Service, Method;
        QStringList Names;
        QVariantList Values;
    };
    const auto snapshot = [this] {
        Request r{connection->ROService()->ServiceName, connection->DynamicRequest()->MethodName, {}, {}};
        for (const remoting::Param& p : connection->DynamicRequest()->Params) {
            r.Names << p.Name;
            r.Values << p.Value;
        }
        return r;
    };
    std::optional<Request> during;
    server.OnLogin = [&] { during = snapshot(); };

    // The call is built by hand, not through DoChangePassword, so the re-login happens inside
    // EndMethod.
    connection->BeginMethod(QStringLiteral("OzyService_System"), QStringLiteral("ChangePassword"));
    connection->SetMethodParam(QStringLiteral("UserID"), QStringLiteral("a"), remoting::rtString,
                               remoting::fIn);
    connection->SetMethodParam(QStringLiteral("OldPassword"), QStringLiteral("pw"), remoting::rtString,
                               remoting::fIn);
    connection->SetMethodParam(QStringLiteral("NewPassord"), QStringLiteral("新"), remoting::rtString,
                               remoting::fIn);
    connection->SetMethodParam(QStringLiteral("Result"), false, remoting::rtBoolean, remoting::fResult);
    connection->EndMethod();

    ASSERT_TRUE(during.has_value()) << "the call needed a re-login";
    const QStringList names{"UserID", "OldPassword", "NewPassord", "Result"};
    EXPECT_EQ(during->Service, QStringLiteral("OzyService_System"));
    EXPECT_EQ(during->Method, QStringLiteral("ChangePassword"));
    EXPECT_EQ(during->Names, names);
    EXPECT_EQ(during->Values,
              QVariantList({QStringLiteral("a"), QStringLiteral("pw"), QStringLiteral("新"), false}));

    const Request after = snapshot();
    EXPECT_EQ(after.Service, QStringLiteral("OzyService_System")) << "later calls still go to this service";
    EXPECT_EQ(after.Method, QStringLiteral("ChangePassword"));
    EXPECT_EQ(after.Names, names);
    EXPECT_EQ(connection->GetMethodParam(QStringLiteral("Result")), QVariant(true))
        << "the call's own answer";
    // The repeated call must still carry all four parameters to the server.
    EXPECT_EQ(server.ChangeRequest.size(), 4) << "the repeated call carried its parameters";
}

namespace {

// A user that records the steps a subclass is given and calls the server from the re-login step.
class StepRecordingUser : public TUser
{
    Q_OBJECT
public:
    using TUser::TUser;
    QStringList Steps;
    std::function<void()> DuringRelogin;

    // Called after a first login; the test shows that a re-login does not call it.
    void AfterLogin(const rtl::TStrings& AReply) override
    {
        Steps << QStringLiteral("login ") + AReply.Values(QStringLiteral("UserName"));
    }

protected:
    // Runs after a successful re-login and before the pending call is repeated. The new session
    // already exists at that point, so DuringRelogin can call the server.
    void AfterRelogin(const rtl::TStrings& AReply) override
    {
        Steps << QStringLiteral("relogin ") + AReply.Values(QStringLiteral("UserName"));
        if (DuringRelogin)
            DuringRelogin();
    }
};

} // namespace

TEST_F(UserFixture, AReLoginGivesSubclassesTheirStepBeforeTheCallIsRepeated)
{
    StepRecordingUser stepUser(connection.get());
    server.LoginReply = QStringLiteral("OK\r\nUserID=a\r\nUserName=甲");
    stepUser.DoLogin(QStringLiteral("a"), QStringLiteral("pw"));
    EXPECT_EQ(stepUser.Steps, QStringList({"login 甲"})) << "a first login is no re-login";

    int pingsDuringRelogin = -1;
    stepUser.DuringRelogin = [&] {
        // The new session is there already: a call made here goes through.
        EXPECT_EQ(Ping(), QStringLiteral("pong"));
        pingsDuringRelogin = server.Pings;
    };
    server.DropSessions();
    server.LoginReply = QStringLiteral("OK\r\nUserID=a\r\nUserName=乙");
    EXPECT_EQ(Ping(), QStringLiteral("pong"));
    EXPECT_EQ(stepUser.Steps, QStringList({"login 甲", "relogin 乙"}));
    // The Ping inside the step is the first one the server executes after the sessions were
    // dropped, which is why the count is 1. The repeated call is the second.
    EXPECT_EQ(pingsDuringRelogin, 1);
    EXPECT_EQ(server.Pings, 2) << "the pending call ran after the step";
    EXPECT_EQ(stepUser.Name(), QStringLiteral("甲"));

    // A refused re-login gives no step.
    server.DropSessions();
    // A refused re-login runs no step, and the pending call fails with an exception.
    server.LoginReply = QStringLiteral("Msg=密码已修改");
    EXPECT_THROW(Ping(), rtl::Exception);
    EXPECT_EQ(stepUser.Steps.size(), 2);
}

TEST_F(UserFixture, ARefusedReLoginFailsTheCall)
{
    user->DoLogin(QStringLiteral("a"), QStringLiteral("pw"));
    server.DropSessions();
    server.LoginReply = QStringLiteral("Msg=密码已修改");
    // A refused re-login throws, and the pending call never reaches the server.
    EXPECT_THROW(Ping(), rtl::Exception);
    EXPECT_EQ(server.Pings, 0);
}

TEST_F(UserFixture, TheReLoginSurvivesASwitchOfTarget)
{
    user->DoLogin(QStringLiteral("a"), QStringLiteral("pw"));
    FakeLoginServer other;
    // With no target URL, the re-login is allowed against the newly connected local server: that
    // server gets one login text and then runs the call.
    connection->SetTargetUrl(QString()); // no target for a moment
    connection->ConnectLocalServer(&other.local);
    EXPECT_EQ(Ping(), QStringLiteral("pong"));
    EXPECT_EQ(other.LoginTexts.size(), 1);
    EXPECT_EQ(other.Pings, 1);
    // The user is reset first so that its logout still reaches the server; other is destroyed only
    // when the scope ends.
    user.reset(); // logs out while that server still exists
    connection.reset();
}

TEST_F(UserFixture, AReLoginGoesOnlyToTheServerOfTheLogin)
{
    // This server and another one, both on the loopback address.
    FakeLoginServer other;
    remoting::ServerOptions options;
    // Port 0 lets the system choose a free port for each server, and url reads the actual port
    // back.
    options.Port = 0;
    remoting::RemotingServer here(server.dispatcher, options), there(other.dispatcher, options);
    here.Start();
    there.Start();
    const auto url = [](const remoting::RemotingServer& s) {
        return QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(s.Port());
    };
    connection->SetTargetUrl(url(here));
    user->DoLogin(QStringLiteral("a"), QStringLiteral("pw"));
    EXPECT_EQ(Ping(), QStringLiteral("pong"));

    // Once the target URL differs from the one used at login, the re-login is refused with a
    // message asking the user to log in again. The stored password is never sent to the other
    // server.
    connection->SetTargetUrl(url(there)); // as a script may do
    try {
        Ping();
        ADD_FAILURE() << "the call went through";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("服务器地址已改变，请重新登录"));
    }
    EXPECT_TRUE(other.LoginTexts.isEmpty()) << "the stored password stays with the server of the login";
    EXPECT_EQ(other.Pings, 0);

    // Back on the login server's URL, a dropped session is recovered by re-login as before.
    connection->SetTargetUrl(url(here));
    server.DropSessions();
    EXPECT_EQ(Ping(), QStringLiteral("pong")) << "back at that server the re-login works again";
    EXPECT_EQ(server.LoginTexts.size(), 2);
    user.reset(); // logs out while the servers still exist
    connection.reset();
}

TEST_F(UserFixture, ChangesThePasswordWithTheServersParameterNames)
{
    user->DoLogin(QStringLiteral("0101"), QStringLiteral("old"));
    // An OK-only reply keeps no user ID, so the test logs in again with a reply that names 0101.
    // The change request sends that ID.
    server.LoginReply = QStringLiteral("OK\r\nUserID=0101");
    user->Logout();
    user->DoLogin(QStringLiteral("0101"), QStringLiteral("old"));

    EXPECT_TRUE(user->DoChangePassword(QStringLiteral("old"), QStringLiteral("new")));
    const remoting::ParamList& sent = server.ChangeRequest;
    // Each of the first three parameters must match by name, type, direction and value, exactly as
    // the server expects them.
    ASSERT_GE(sent.size(), 3);
    const QStringList names = {"UserID", "OldPassword", "NewPassord"};
    const QStringList values = {"0101", "old", "new"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].Name, names[i]);
        EXPECT_EQ(sent[i].DataType, remoting::rtString);
        EXPECT_EQ(sent[i].Flag, remoting::fIn);
        EXPECT_EQ(rtl::VarToStr(sent[i].Value), values[i]);
    }
    EXPECT_EQ(user->Password(), QStringLiteral("new"));

    // Both a false answer and a Null answer make DoChangePassword return false and keep the stored
    // password.
    server.ChangeAnswer = false;
    EXPECT_FALSE(user->DoChangePassword(QStringLiteral("new"), QStringLiteral("newer")));
    EXPECT_EQ(user->Password(), QStringLiteral("new"));
    server.ChangeAnswer = rtl::Null();
    EXPECT_FALSE(user->DoChangePassword(QStringLiteral("new"), QStringLiteral("newer")));
    EXPECT_EQ(user->Password(), QStringLiteral("new"));
}

TEST_F(UserFixture, ChoosesAndEditsTheServerThroughTheInstalledDialogs)
{
    connection->TargetList()->SetStringList(
        {"甲=supertcp://127.0.0.1:9901/bin", "乙=supertcp://127.0.0.1:9902/bin"});
    connection->SetTargetIndex(0);

    // With no dialogs installed, ConfigServer returns false and SelectServer leaves the target
    // index unchanged.
    EXPECT_FALSE(user->ConfigServer()) << "no dialog installed: nothing changes";
    user->SelectServer();
    EXPECT_EQ(connection->TargetIndex(), 0);

    QStringList shownTargets;
    int shownIndex = -1;
    TUserInteraction interaction;
    interaction.ChooseServer = [&](const QStringList& targets, int& index) {
        shownTargets = targets;
        shownIndex = index;
        index = 7; // past the end: the connection clamps it
        return true;
    };
    interaction.EditServerUrl = [](QString& url) {
        EXPECT_EQ(url, QStringLiteral("supertcp://127.0.0.1:9902/bin"));
        url = QStringLiteral("supertcp://127.0.0.1:9903/bin");
        return true;
    };
    SetUserInteraction(interaction);
    // The chooser is shown the target list and the current index 0. The returned index 7 is
    // clamped to the last entry, index 1.
    user->SelectServer();
    EXPECT_EQ(shownTargets, connection->TargetList()->ToStringList());
    EXPECT_EQ(shownIndex, 0);
    EXPECT_EQ(connection->TargetIndex(), 1);
    EXPECT_EQ(connection->TargetUrl(), QStringLiteral("supertcp://127.0.0.1:9902/bin"));
    // EditServerUrl receives the current URL, and the URL it returns becomes the target.
    EXPECT_TRUE(user->ConfigServer());
    EXPECT_EQ(connection->TargetUrl(), QStringLiteral("supertcp://127.0.0.1:9903/bin"));
    // Clearing the interaction keeps these dialogs out of later tests.
    SetUserInteraction({});
}

#include "UserTest.moc"
