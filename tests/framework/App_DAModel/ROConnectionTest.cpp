/*
 * Exercises TROConnection against real remoting servers on loopback ports and against an
 * in-process TROLocalServer. It covers target selection and switching, argument-array checks in
 * MakeRequest, the script-style BeginMethod/SetMethodParam/EndMethod calls, and re-login after the
 * server loses its sessions. NamedServer registers handlers on a Dispatcher backed by a
 * MemorySessionStore and starts a RemotingServer on a free port, so two can run side by side. who
 * wraps one string-returning call and reads the result back with GetMethodParam. The re-login
 * tests install an OnLoginNeeded handler on the connection's channel that logs in again and sets
 * retry; clearing the session store is what makes the next call need it.
 */
#include "framework/App_DAModel/ROConnection.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/LocalServer.h"
#include "platform/remoting/RemotingServer.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace remoting;

namespace {

// A server answering "Who" with its own name, counting every call it sees.
struct NamedServer
{
    explicit NamedServer(const QString& name)
    {
        // The handlers capture this, so a NamedServer must stay where it was built. calls and
        // lastParamCount are atomics because the handlers and the test's checks may run on
        // different threads.
        dispatcher.Register(QStringLiteral("S"), QStringLiteral("Who"),
                            [this, name](CallContext& ctx) {
                                ++calls;
                                ctx.SetResult(name);
                            },
                            {false, {}});
        dispatcher.Register(QStringLiteral("LoginService"), QStringLiteral("Logout"),
                            [this](CallContext& ctx) {
                                ++calls;
                                // The switching test expects 0 here after Logout, meaning Logout
                                // is sent without parameters.
                                lastParamCount = int(ctx.GetRequest().Params.size());
                                ctx.EndSession();
                            },
                            {false, {}});
        ServerOptions options;
        // Port 0 lets the system pick a free port, and url reads the chosen one back through
        // server->Port().
        options.Port = 0;
        server = std::make_unique<RemotingServer>(dispatcher, options);
        server->Start();
    }
    QString url(const QString& scheme) const
    {
        return QStringLiteral("%1://127.0.0.1:%2/bin").arg(scheme).arg(server->Port());
    }

    // sessions is declared before dispatcher because dispatcher's initializer uses it and members
    // are built in declaration order.
    MemorySessionStore sessions;
    Dispatcher dispatcher{sessions};
    // Declared after dispatcher, so the server is destroyed before the dispatcher its handlers run
    // through.
    std::unique_ptr<RemotingServer> server;
    std::atomic<int> calls{0};
    std::atomic<int> lastParamCount{-1};
};

// Sends S.Who with one result parameter whose value starts as an empty QVariant, then returns what
// the server put in Result. Any transport or login failure leaves as an exception.
QString who(TROConnection& c)
{
    c.MakeRequest(QStringLiteral("S"), QStringLiteral("Who"), {QStringLiteral("Result")}, {QVariant()},
                  {rtString}, {fResult});
    return c.GetMethodParam(QStringLiteral("Result")).toString();
}

} // namespace

// The script registry finds classes by their meta-object's name and casts with qobject_cast.
TEST(ROConnection, IsKnownToTheMetaObjectSystem)
{
    // A connection with no owner and an empty URL is enough to reach its meta-object; the cast
    // check on a plain QObject shows qobject_cast refuses other classes.
    TROConnection connection(nullptr, QString());
    QObject* object = &connection;
    EXPECT_STREQ(object->metaObject()->className(), "TROConnection");
    EXPECT_EQ(qobject_cast<TROConnection*>(object), &connection);
    QObject plain;
    EXPECT_EQ(qobject_cast<TROConnection*>(&plain), nullptr);
}

TEST(ROConnection, TargetIndexIsClampedToTheList)
{
    // With a URL but no target list, the index is -1 and the constructor's URL is the target.
    TROConnection c(nullptr, QStringLiteral("supertcp://127.0.0.1:9900/bin"));
    EXPECT_EQ(c.LoginServiceName(), QStringLiteral("LoginService"));
    EXPECT_EQ(c.SystemServiceName(), QStringLiteral("SystemService"));
    EXPECT_EQ(c.TargetIndex(), -1);

    c.SetTargetIndex(5); // no targets: nothing changes
    EXPECT_EQ(c.TargetIndex(), -1);
    // With an empty list a negative index is stored as given, unlike the positive 5, and TargetUrl
    // still returns the constructor's URL.
    c.SetTargetIndex(-5);
    EXPECT_EQ(c.TargetIndex(), -5);
    EXPECT_EQ(c.TargetUrl(), QStringLiteral("supertcp://127.0.0.1:9900/bin"));

    // Entries are Name=URL lines, and the index picks among them in the order they were added.
    c.TargetList()->Add(QStringLiteral("本机=supertcp://127.0.0.1:9901/bin"));
    c.TargetList()->Add(QStringLiteral("备用=http://127.0.0.1:9902/bin"));
    c.TargetList()->Add(QStringLiteral("中心=supertcp://127.0.0.1:9903/bin"));
    struct Case
    {
        int set, index;
        const char* url;
    };
    // Values clamp to the three entries: 7 gives 2, -5 gives 0, 1 stays 1 and 3 gives 2. Each case
    // lands on an index different from the one before, and each change builds a new channel, which
    // the remote service then uses together with the connection's message.
    for (const Case& k :
         {Case{7, 2, "supertcp://127.0.0.1:9903/bin"}, Case{-5, 0, "supertcp://127.0.0.1:9901/bin"},
          Case{1, 1, "http://127.0.0.1:9902/bin"}, Case{3, 2, "supertcp://127.0.0.1:9903/bin"}}) {
        auto* before = c.Channel();
        c.SetTargetIndex(k.set);
        EXPECT_EQ(c.TargetIndex(), k.index) << k.set;
        EXPECT_EQ(c.TargetUrl(), QString::fromLatin1(k.url)) << k.set;
        EXPECT_NE(c.Channel(), before);
        EXPECT_EQ(c.ROService()->Channel, c.Channel());
        EXPECT_EQ(c.ROService()->Message, c.ROMessage());
    }
}

TEST(ROConnection, SwitchingTheUrlMovesLaterCalls)
{
    NamedServer tcp(QStringLiteral("甲")), http(QStringLiteral("乙"));
    TROConnection c(nullptr, tcp.url(QStringLiteral("supertcp")));
    bool handlerRan = false;
    // Installed on the channel in use before the switch; later checks find it on the new channel.
    c.Channel()->OnLoginNeeded = [&](TROTransportChannel*, const rtl::Exception&, bool&) {
        handlerRan = true;
    };
    EXPECT_EQ(who(c), QStringLiteral("甲"));
    // Only an increase across SetTargetUrl is required, not a particular step.
    const int generation = c.TargetGeneration();
    c.SetTargetUrl(http.url(QStringLiteral("http")));
    EXPECT_GT(c.TargetGeneration(), generation);
    EXPECT_EQ(who(c), QStringLiteral("乙"));
    EXPECT_EQ(who(c), QStringLiteral("乙"));
    // Nothing after the switch reached the first server, and the second one saw just the two Who
    // calls.
    EXPECT_EQ(tcp.calls, 1);
    EXPECT_EQ(http.calls, 2);
    // The re-login handler stays installed across the switch.
    ASSERT_TRUE(bool(c.Channel()->OnLoginNeeded));
    bool retry = false;
    // Calling the handler directly proves it is the very one installed before the switch and not
    // some default.
    c.Channel()->OnLoginNeeded(c.Channel(), rtl::Exception(), retry);
    EXPECT_TRUE(handlerRan);

    // A bad URL leaves the connection as it was.
    EXPECT_THROW(c.SetTargetUrl(QStringLiteral("gopher://x/bin")), EROInvalidTarget);
    EXPECT_EQ(who(c), QStringLiteral("乙"));

    // No target: calls fail until one is set again, and the handler is still there afterwards.
    c.SetTargetUrl(QString());
    EXPECT_THROW(who(c), EROException);
    // The same port answers under superhttp as it did under http.
    c.SetTargetUrl(http.url(QStringLiteral("superhttp")));
    EXPECT_TRUE(bool(c.Channel()->OnLoginNeeded));
    EXPECT_EQ(who(c), QStringLiteral("乙"));

    // Logout goes to LoginService.Logout, which records the parameter count it received.
    c.Logout();
    EXPECT_EQ(http.lastParamCount, 0);
}

TEST(ROConnection, UnequalArraysFailBeforeAnythingIsSent)
{
    // ConnectLocalServer routes the connection's calls to this dispatcher in-process, which is how
    // the final call reaches the handler.
    MemorySessionStore sessions;
    Dispatcher dispatcher(sessions);
    int calls = 0;
    dispatcher.Register(QStringLiteral("S"), QStringLiteral("M"), [&](CallContext&) { ++calls; },
                        {false, {}});
    TROLocalServer local(dispatcher);
    TROConnection c(nullptr, QStringLiteral("supertcp://127.0.0.1:9900/bin"));
    c.ConnectLocalServer(&local);

    const QStringList two{QStringLiteral("a"), QStringLiteral("b")};
    const rtl::VariantArray values2{1, 2};
    const QList<TRODataType> types2{rtInteger, rtInteger};
    const QList<TRODLParamFlag> flags2{fIn, fIn};
    struct Case
    {
        const char* what;
        QStringList names;
        rtl::VariantArray values;
        QList<TRODataType> types;
        QList<TRODLParamFlag> flags;
    };
    // Each case changes the length of one array from the valid set. names always has two entries,
    // so values, types and flags must each have exactly two. An empty flags list is a mismatch
    // too, not a default.
    const QList<Case> cases = {{"one value", two, {1}, types2, flags2},
                               {"one type", two, values2, {rtInteger}, flags2},
                               {"one flag", two, values2, types2, {fIn}},
                               {"no flags", two, values2, types2, {}},
                               {"three flags", two, values2, types2, {fIn, fIn, fIn}}};
    for (const Case& k : cases) {
        try {
            c.MakeRequest(QStringLiteral("S"), QStringLiteral("M"), k.names, k.values, k.types, k.flags);
            // Reached only if MakeRequest returned normally, which fails that case.
            ADD_FAILURE() << k.what;
        } catch (const rtl::EAssertionFailed& e) {
            // Only EAssertionFailed is caught, so any other exception escapes and fails the test;
            // the message must match this fixed text exactly.
            EXPECT_EQ(e.Message(), QStringLiteral("数组长度不一致")) << k.what;
        }
    }
    // No handler ran for the five bad cases, so the length check happens before sending; the
    // equal-length call then runs exactly once.
    EXPECT_EQ(calls, 0);
    c.MakeRequest(QStringLiteral("S"), QStringLiteral("M"), two, values2, types2, flags2);
    EXPECT_EQ(calls, 1);
}

TEST(ROConnection, DynamicMethodWithScriptCodesLoginAndParameters)
{
    MemorySessionStore sessions;
    Dispatcher dispatcher(sessions);
    QString loginText;
    // Login creates a session and returns multi-line text. The checks below show the connection
    // passes the login text through unchanged and returns the server's reply as is.
    dispatcher.Register(QStringLiteral("OzyService_Login"), QStringLiteral("Login"),
                        [&](CallContext& ctx) {
                            loginText = ctx.ParamString(QStringLiteral("LoginText"));
                            ctx.CreateSession();
                            ctx.SetResult(QStringLiteral("OK\r\nUserName=管理员"));
                        },
                        {false, {{QStringLiteral("LoginText"), rtString, {}}}});
    // Registered without options; the handler reads NewPassord under the exact spelling the client
    // sends below.
    dispatcher.Register(
        QStringLiteral("OzyService_System"), QStringLiteral("ChangePassword"), [](CallContext& ctx) {
            ctx.SetResult(ctx.ParamString(QStringLiteral("NewPassord")) == QStringLiteral("新密码"));
        });
    TROLocalServer local(dispatcher);
    TROConnection c(nullptr, QStringLiteral("supertcp://127.0.0.1:9900/bin"));
    c.ConnectLocalServer(&local);
    // Login then goes to the service named here instead of the default LoginService.
    c.SetLoginServiceName(QStringLiteral("OzyService_Login"));

    const QString text =
        QStringLiteral("UserID=admin\r\nPassword=密\r\nAppID=OZY\r\nAppVer=2023.02.07\r\nResVer=1");
    EXPECT_EQ(c.Login(text), QStringLiteral("OK\r\nUserName=管理员"));
    EXPECT_EQ(loginText, text);

    // Codes as scripts pass them: 5 = String, 7 = Boolean; 0 = in, 3 = result.
    c.BeginMethod(QStringLiteral("OzyService_System"), QStringLiteral("ChangePassword"));
    c.SetMethodParam(QStringLiteral("UserID"), QStringLiteral("admin"), 5, 0);
    c.SetMethodParam(QStringLiteral("OldPassword"), QStringLiteral("密"), 5, 0);
    c.SetMethodParam(QStringLiteral("NewPassord"), QStringLiteral("新密码"), 5, 0);
    // Result starts as false with flag code 3; EndMethod sends the call and fills result
    // parameters from the reply.
    c.SetMethodParam(QStringLiteral("Result"), false, 7, 3);
    c.EndMethod();
    // Lookup ignores case, since result finds Result. Parameters sent in stay readable after the
    // call with the values that were set.
    EXPECT_EQ(c.GetMethodParam(QStringLiteral("result")), QVariant(true));
    EXPECT_EQ(c.GetMethodParam(QStringLiteral("NewPassord")), QVariant(QStringLiteral("新密码")));
    EXPECT_THROW(c.GetMethodParam(QStringLiteral("NoSuch")), EROUnknownParam);
    // Type code 18 and flag code 4 fall outside the accepted codes, so SetMethodParam raises as
    // soon as they are set.
    EXPECT_THROW(c.SetMethodParam(QStringLiteral("x"), 1, 18, 0), EROException);
    EXPECT_THROW(c.SetMethodParam(QStringLiteral("x"), 1, 0, 4), EROException);
}

TEST(ROConnection, ReloginAfterAServerRestartIsTransparentAndFailsOnce)
{
    MemorySessionStore sessions;
    Dispatcher dispatcher(sessions);
    // passwordOk makes later logins fail without changing the login text; both atomics are touched
    // from the server's handlers.
    std::atomic<bool> passwordOk{true};
    std::atomic<int> logins{0};
    dispatcher.Register(
        QStringLiteral("LoginService"), QStringLiteral("Login"),
        [&](CallContext& ctx) {
            ++logins;
            // A refused login neither creates a session nor sets a result, so the re-login handler
            // below sees no OK and raises.
            if (passwordOk &&
                ctx.ParamString(QStringLiteral("LoginText")).contains(QStringLiteral("Password=对"))) {
                ctx.CreateSession();
                ctx.SetResult(QStringLiteral("OK"));
            }
        },
        {false, {}});
    // Registered without the options the login method carries. After each restart with cleared
    // sessions, the first Who call ends up in OnLoginNeeded, as handlerCalls shows.
    dispatcher.Register(QStringLiteral("S"), QStringLiteral("Who"),
                        [](CallContext& ctx) { ctx.SetResult(QStringLiteral("secret")); });
    ServerOptions options;
    options.Port = 0;
    auto server = std::make_unique<RemotingServer>(dispatcher, options);
    server->Start();
    // The port picked on the first start is kept in options, so restarts listen on the same port
    // and the connection's URL stays valid.
    options.Port = server->Port();

    TROConnection c(nullptr, QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(options.Port));
    ASSERT_EQ(c.Login(QStringLiteral("UserID=a\r\nPassword=对")), QStringLiteral("OK"));
    int handlerCalls = 0;
    // What the logged-in user installs: log in again with what it knows, then ask for a retry.
    c.Channel()->OnLoginNeeded = [&](TROTransportChannel*, const rtl::Exception&, bool& retry) {
        ++handlerCalls;
        // A refused re-login raises from inside the handler, and that exception, message included,
        // is what the caller of who receives.
        if (!c.Login(QStringLiteral("UserID=a\r\nPassword=对")).startsWith(QStringLiteral("OK")))
            throw rtl::Exception(QStringLiteral("系统拒绝服务."));
        retry = true;
    };
    EXPECT_EQ(who(c), QStringLiteral("secret"));

    // The store is cleared and a new server object replaces the old one, so the client's session
    // is unknown afterwards.
    auto restart = [&] {
        server->Stop();
        sessions.Clear();
        server = std::make_unique<RemotingServer>(dispatcher, options);
        server->Start();
    };
    restart();
    EXPECT_EQ(who(c), QStringLiteral("secret")); // the outer call's parameters survive the nested login
    EXPECT_EQ(handlerCalls, 1);
    // Two logins: the first one and a single re-login. handlerCalls of 1 shows the retry did not
    // loop.
    EXPECT_EQ(logins, 2);

    restart();
    passwordOk = false;
    try {
        who(c);
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("系统拒绝服务."));
    }
    // The handler ran once more and the login was tried once, so a failed re-login is not
    // attempted again; its error is raised a single time.
    EXPECT_EQ(handlerCalls, 2);
    EXPECT_EQ(logins, 3);
}

TEST(ROConnection, ARefusedReloginOnceTheTargetChangedSendsNothing)
{
    // Two servers that log anyone in and count the login texts they see.
    struct LoginServer
    {
        LoginServer()
        {
            dispatcher.Register(QStringLiteral("LoginService"), QStringLiteral("Login"),
                                [this](CallContext& ctx) {
                                    ++logins;
                                    ctx.CreateSession();
                                    ctx.SetResult(QStringLiteral("OK"));
                                },
                                {false, {}});
            dispatcher.Register(QStringLiteral("S"), QStringLiteral("Who"),
                                [](CallContext& ctx) { ctx.SetResult(QStringLiteral("me")); });
            dispatcher.Register(QStringLiteral("LoginService"), QStringLiteral("Logout"),
                                [](CallContext& ctx) { ctx.EndSession(); }, {false, {}});
            ServerOptions options;
            options.Port = 0;
            server = std::make_unique<RemotingServer>(dispatcher, options);
            server->Start();
        }
        QString url() const { return QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server->Port()); }
        MemorySessionStore sessions;
        Dispatcher dispatcher{sessions};
        std::unique_ptr<RemotingServer> server;
        std::atomic<int> logins{0};
    } first, second;

    // LoginTargetUrl stays empty until a login succeeds, then holds the URL logged in at, and
    // Logout clears it.
    TROConnection c(nullptr, first.url());
    EXPECT_TRUE(c.LoginTargetUrl().isEmpty());
    ASSERT_EQ(c.Login(QStringLiteral("UserID=a\r\nPassword=pw")), QStringLiteral("OK"));
    EXPECT_EQ(c.LoginTargetUrl(), first.url());
    // What the logged-in user installs: check the target, then log in again.
    c.Channel()->OnLoginNeeded = [&c](TROTransportChannel*, const rtl::Exception&, bool& retry) {
        // Raises when the current target differs from LoginTargetUrl, so the Login on the next
        // line never sends the login text to another server.
        c.CheckReloginTarget();
        retry = c.Login(QStringLiteral("UserID=a\r\nPassword=pw")) == QStringLiteral("OK");
    };

    // second holds no session for this client, so the first call there goes through OnLoginNeeded.
    c.SetTargetUrl(second.url());
    try {
        who(c);
        ADD_FAILURE() << "the call went through";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("服务器地址已改变，请重新登录"));
    }
    EXPECT_EQ(second.logins, 0) << "no login text went to the other server";

    // Back at the server of the login, the re-login works as before.
    c.SetTargetUrl(first.url());
    // Clearing first's sessions forces the re-login on the way back, which takes its login count
    // from 1 to 2.
    first.sessions.Clear();
    EXPECT_EQ(who(c), QStringLiteral("me"));
    EXPECT_EQ(first.logins, 2);

    // Logout clears the login target as well as ending the session.
    c.Logout();
    EXPECT_TRUE(c.LoginTargetUrl().isEmpty());
}
