// The user against the reference server in process: login, the server's restart with the
// transparent re-login, and the password change.

#include "tests/server/support/ServerFixture.h"
#include "tests/server/support/TestHashers.h"
#include "tests/support/TestSupport.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_LoginForm/User.h"

#include "core/LoginServices.h"

#include "platform/dataaccess/DADataTable.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Runs the in-process reference server from ServerFixture, then adds an app core, a data
// connection bound to the server's local endpoint and a TUser over that connection. Tests use the
// connection, the user and the call counter.
class UserOnServer : public ServerFixture
{
protected:
    // m_hasher is set before the base set-up runs. The steps after the base set-up need the server
    // it provides, so a skipped or fatally failed base set-up stops here.
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>();
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_appDir.isValid());
        // The core is built on a temporary application tree. The ID and version set next are the
        // AppID and AppVer values that a login text carries.
        m_core = std::make_unique<TAppCore>(MakeAppTree(m_appDir) + QStringLiteral("bin/x"));
        m_core->SetID(QStringLiteral("OZY"));
        m_core->SetVersion(QStringLiteral("2023.02.07"));
        // The connection has no parent and no target URL. Its login and system service names are
        // set explicitly, and it reaches the server through the local endpoint, not a network
        // address.
        connection = std::make_unique<TDataConnection>(nullptr, QString());
        connection->SetLoginServiceName(QStringLiteral("OzyService_Login"));
        connection->SetSystemServiceName(QStringLiteral("OzyService_System"));
        connection->ConnectLocalServer(&m_server->LocalServer());
        // The user keeps the raw connection pointer, so it must be destroyed before the
        // connection.
        user = std::make_unique<TUser>(connection.get());
        // Every newly started server needs this registration, which is why the restart tests call
        // it again after StartServer.
        RegisterWhoAmI();
    }
    void TearDown() override
    {
        // Teardown runs in reverse order of construction: the user depends on the connection, and
        // both depend on the server that the base tear-down stops.
        user.reset();
        connection.reset();
        m_core.reset();
        ServerFixture::TearDown();
    }

    // A call that needs a session and counts how often the server ran it.
    void RegisterWhoAmI()
    {
        // Each run increments calls before it answers with the session's operator ID. calls
        // therefore counts executions on the server, and a call repeated after a re-login counts
        // once more.
        m_server->GetDispatcher().Register(
            QStringLiteral("OzyService_System"), QStringLiteral("WhoAmI"),
            [this](remoting::CallContext& ctx) {
                ++calls;
                ctx.SetResult(ctx.Session()->Value(ozyserver::SessionKey::OpID).toString(),
                              remoting::rtString);
            },
            remoting::MethodOptions{true, {}});
    }
    // The call has one string result parameter, read back by name. Server errors, such as a
    // missing session, come out as exceptions.
    QString WhoAmI()
    {
        connection->MakeRequest(QStringLiteral("OzyService_System"), QStringLiteral("WhoAmI"),
                                {QStringLiteral("Result")}, {QString()}, {remoting::rtString},
                                {remoting::fResult});
        return rtl::VarToStr(connection->GetMethodParam(QStringLiteral("Result")));
    }

    // Tests read connection and user directly, and reset calls when they switch servers.
    std::unique_ptr<TDataConnection> connection;
    std::unique_ptr<TUser> user;
    int calls = 0;

private:
    QTemporaryDir m_appDir;
    std::unique_ptr<TAppCore> m_core;
};

} // namespace

// The user's fields come from the server's login answer. After Logout the server also rejects the
// session.
TEST_P(UserOnServer, LogsInWithTheServersAnswer)
{
    ASSERT_TRUE(user->DoLogin(DemoUser, DemoPassword));
    EXPECT_EQ(user->ID(), DemoUser);
    EXPECT_TRUE(user->IsAdmin());
    EXPECT_EQ(user->ServerName(), TestServerName);
    // Only the date is compared, so the test does not depend on the time of day.
    EXPECT_EQ(user->ServerDate().date(), QDate::currentDate());
    EXPECT_EQ(WhoAmI(), DemoUser);

    user->Logout();
    EXPECT_THROW(WhoAmI(), remoting::EROSessionNotFound) << "logged out at the server too";
}

// A login takes every registered service's schema in one call: the first opening of a table
// asks the server for none, and logging in as another user brings that user's schemas.
TEST_P(UserOnServer, ALoginLoadsTheSchemasAndTheNextLoginRefreshesThem)
{
    const QString clinic = QStringLiteral("OzyService_Clinic");
    const QString system = QStringLiteral("OzyService_System");
    connection->RegisterDataService(system);
    connection->RegisterDataService(clinic);
    auto adapter = [&](const QString& name) {
        return dynamic_cast<da::TDARemoteDataAdapter*>(connection->GetDataService(name)->DAAdapter());
    };
    // The presence of this table in the clinic schema shows whose schema the last login loaded.
    const QString registration = QStringLiteral("Clin_Reg_Help"); // read with 4010 only
    struct Case
    {
        QString User;
        bool SeesRegistration;
    };
    // The logins run as the demo user, then mz01, then the demo user again. Each login replaces
    // the previous user's schemas, so the table appears, disappears and reappears.
    for (const Case& c : {Case{DemoUser, true}, Case{QStringLiteral("mz01"), false}, Case{DemoUser, true}}) {
        SCOPED_TRACE(c.User.toStdString());
        ASSERT_TRUE(user->DoLogin(c.User, DemoPassword));
        for (const QString& name : {system, clinic}) {
            ASSERT_TRUE(adapter(name)->SchemaLoaded()) << name.toStdString();
            EXPECT_EQ(adapter(name)->SchemaFetchCount(), 0) << name.toStdString();
        }
        EXPECT_EQ(adapter(clinic)->Schema().FindTable(registration) != nullptr, c.SeesRegistration);

        // Filling a table and running a command must both work from the schema loaded at login, so
        // the fetch counts must still be zero afterwards.
        da::TDADataTable types;
        types.SetLogicalName(QStringLiteral("Clin_RegType"));
        types.SetDataAdapter(adapter(clinic));
        adapter(clinic)->Fill(types);
        EXPECT_GT(types.FieldCount(), 0);
        EXPECT_GT(types.RecordCount(), 0);
        connection->GetDataService(system)->BeginCommand(QStringLiteral("Pro_SYS_GetServerTime"));
        connection->GetDataService(system)->EndCommand();
        EXPECT_EQ(adapter(clinic)->SchemaFetchCount(), 0) << "the first opening asked for no schema";
        EXPECT_EQ(adapter(system)->SchemaFetchCount(), 0) << "nor did the first command";
    }
}

// The exception carries the fixed refusal text, not a reason from the server, and the user stays
// logged out.
TEST_P(UserOnServer, AWrongPasswordIsRefused)
{
    try {
        user->DoLogin(DemoUser, QStringLiteral("wrong"));
        FAIL() << "logged in with a wrong password";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("系统拒绝服务."));
    }
    EXPECT_FALSE(user->IsLogined());
}

TEST_P(UserOnServer, LogsInAgainAfterTheServerRestartedAndRepeatsTheCallOnce)
{
    ASSERT_TRUE(user->DoLogin(DemoUser, DemoPassword));
    EXPECT_EQ(WhoAmI(), DemoUser);
    EXPECT_EQ(calls, 1);

    // The replacement server has an empty session store. After the connection moves to its
    // endpoint, the first WhoAmI fails for lack of a session, the user logs in again with the
    // stored credentials, and the call runs once.
    StartServer(m_settings); // same database, no sessions
    RegisterWhoAmI();
    // Resetting the counter means only runs on the new server are counted.
    calls = 0;
    connection->ConnectLocalServer(&m_server->LocalServer());
    EXPECT_EQ(WhoAmI(), DemoUser);
    EXPECT_EQ(calls, 1) << "run once on the new server, after the re-login";
    EXPECT_TRUE(user->IsLogined());
}

TEST_P(UserOnServer, ChangesThePassword)
{
    ASSERT_TRUE(user->DoLogin(DemoUser, DemoPassword));
    // A wrong old password returns false and leaves the stored password unchanged.
    EXPECT_FALSE(user->DoChangePassword(QStringLiteral("not-the-old-one"), QStringLiteral("new-Pass-2")));
    EXPECT_EQ(user->Password(), DemoPassword);
    EXPECT_TRUE(user->DoChangePassword(DemoPassword, QStringLiteral("new-Pass-2")));
    EXPECT_EQ(user->Password(), QStringLiteral("new-Pass-2"));

    // The re-login after a restart uses the new password, and the change that needed it
    // still reads its own answer.
    StartServer(m_settings);
    RegisterWhoAmI();
    connection->ConnectLocalServer(&m_server->LocalServer());
    // After the restart this change itself needs a re-login, which must send new-Pass-2. The
    // change then succeeds and stores new-Pass-3.
    EXPECT_TRUE(user->DoChangePassword(QStringLiteral("new-Pass-2"), QStringLiteral("new-Pass-3")));
    EXPECT_EQ(user->Password(), QStringLiteral("new-Pass-3"));
    EXPECT_EQ(WhoAmI(), DemoUser);
}

// The suite runs only against SQLite, and BackendName names the instance.
INSTANTIATE_TEST_SUITE_P(Backends, UserOnServer, ::testing::Values(DatabaseKind::SQLite), BackendName);
