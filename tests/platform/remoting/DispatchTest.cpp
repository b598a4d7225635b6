/*
 * Tests the session store on its own and the dispatcher through an in-process server. The store is
 * checked with a clock the test moves by hand, for id uniqueness, idle expiry and purging, and
 * again under concurrent use. The DispatchTest fixture registers four handlers: a login, a logout,
 * an addition that needs a session, and a method that always throws. Calls go through
 * TRORemoteService, TROBinMessage and TROLocalChannel to TROLocalServer, and the fixture's members
 * are built in declaration order so each one's dependency already exists. The later tests compare
 * error classes, case-insensitive name lookup, and the reply after a header peek against the reply
 * from a full decoding.
 */
#include "platform/remoting/Dispatcher.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/LocalServer.h"
#include "platform/remoting/RemoteService.h"

#include <gtest/gtest.h>

#include <QSet>

#include <thread>

using namespace remoting;
using namespace std::chrono_literals;

TEST(RemotingSessions, IdsAreRandomAndSessionsExpireWhenIdle)
{
    MemorySessionStore store(60s);
    auto t = SessionStore::Clock::now();
    // The store reads time only through this lambda, which captures t by reference, so adding to t
    // moves the store's clock with no real waiting.
    store.SetClock([&] { return t; });
    QSet<QByteArray> ids;
    for (int i = 0; i < 200; ++i) {
        const SessionPtr s = store.Create();
        ASSERT_EQ(s->Id().size(), SessionIdSize);
        ids.insert(s->Id());
    }
    // A duplicate id would shrink the set, so 200 distinct entries from 200 creations shows no id
    // was repeated.
    EXPECT_EQ(ids.size(), 200);
    EXPECT_EQ(store.Count(), 200);

    const SessionPtr kept = store.Create();
    const SessionPtr idle = store.Create();
    kept->SetValue(QStringLiteral("UserID"), QStringLiteral("张三"));
    t += 50s;
    // Touching at 50 s restarts kept's idle time, so at 70 s only idle is past the 60 s limit.
    EXPECT_TRUE(store.Touch(kept->Id()));
    t += 20s; // idle has waited 70 s, kept 20 s
    EXPECT_EQ(store.Find(idle->Id()), nullptr);
    ASSERT_NE(store.Find(kept->Id()), nullptr);
    EXPECT_EQ(store.Find(kept->Id())->Value(QStringLiteral("UserID")).toString(), QStringLiteral("张三"));
    // The 200 loop sessions have also been idle 70 s, so they are purged. A return of exactly 200
    // means idle was no longer counted after the Find above returned null, and kept is the one
    // session left.
    EXPECT_EQ(store.PurgeExpired(), 200);
    EXPECT_EQ(store.Count(), 1);
    store.Remove(kept->Id());
    // After Remove, Touch returns false for the id instead of bringing the session back.
    EXPECT_FALSE(store.Touch(kept->Id()));
}

TEST(RemotingSessions, ConcurrentUseIsSafe)
{
    MemorySessionStore store;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                const SessionPtr s = store.Create();
                s->SetValue(QStringLiteral("n"), i);
                EXPECT_TRUE(store.Touch(s->Id()));
                // Odd i removes its session, so each thread keeps 250 of its 500 and 8 threads
                // leave 2000.
                if (i % 2)
                    store.Remove(s->Id());
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(store.Count(), 8 * 250);
}

class DispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first option field is false, so Login runs without a session. It creates one only
        // when LoginText contains "Password=right" and otherwise returns an error text as its
        // result.
        dispatcher.Register(
            QStringLiteral("OzyService_Login"), QStringLiteral("Login"),
            [](CallContext& ctx) {
                if (ctx.ParamString(QStringLiteral("LoginText")).contains(QStringLiteral("Password=right"))) {
                    ctx.CreateSession()->SetValue(QStringLiteral("UserID"), QStringLiteral("admin"));
                    ctx.SetResult(QStringLiteral("OK"));
                } else {
                    ctx.SetResult(QStringLiteral("Msg=用户名或密码错误"));
                }
            },
            {false, {{QStringLiteral("LoginText"), rtString, {}}}});
        dispatcher.Register(QStringLiteral("OzyService_Login"), QStringLiteral("Logout"),
                            [](CallContext& ctx) { ctx.EndSession(); });
        dispatcher.Register(
            QStringLiteral("OzyService_System"), QStringLiteral("Add"),
            [](CallContext& ctx) {
                // SetOut can add an output the caller never listed (Extra); it still comes back in
                // the reply by name.
                ctx.SetOut(QStringLiteral("Sum"),
                           ctx.ParamInt(QStringLiteral("A")) + ctx.ParamInt(QStringLiteral("B")));
                ctx.SetOut(QStringLiteral("Extra"), QStringLiteral("多"), rtUTF8String);
                // Session() is used without a check because Add is registered with true, which
                // makes the dispatcher answer EROSessionNotFound before the handler runs.
                ctx.SetResult(ctx.Session()->Value(QStringLiteral("UserID")));
            },
            {true, {{QStringLiteral("A"), rtInteger, {}}, {QStringLiteral("B"), rtInteger, {}}}});
        // The database error's class name and message must reach the client unchanged.
        dispatcher.Register(QStringLiteral("OzyService_System"), QStringLiteral("Fail"),
                            [](CallContext&) { throw rtl::EDatabaseError(QStringLiteral("违反唯一约束")); },
                            {false, {}});
        service.Message = &message;
        service.Channel = &channel;
    }

    Reply call(const QString& svc, const QString& method, const ParamList& params)
    {
        // One TRORemoteService serves every target, so the service name is set before each call.
        service.ServiceName = svc;
        return service.Call(method, params);
    }

    // Only the password "right" makes Login create a session, and its id then shows up in
    // message.SessionId().
    void login(const QString& password)
    {
        call(QStringLiteral("OzyService_Login"), QStringLiteral("Login"),
             {{QStringLiteral("LoginText"),
               rtString,
               fIn,
               QString(QStringLiteral("UserID=admin\r\nPassword=") + password),
               {}},
              {QStringLiteral("Result"), rtString, fResult, QString(), {}}});
    }

    MemorySessionStore sessions;
    Dispatcher dispatcher{sessions};
    TROLocalServer server{dispatcher};
    TROLocalChannel channel{&server};
    TROBinMessage message;
    TRORemoteService service;
};

TEST_F(DispatchTest, UnknownServiceOrMethodAndHandlerErrorsTravelWithClassAndMessage)
{
    struct Case
    {
        QString service, method, cls;
    };
    const QList<Case> cases = {
        {QStringLiteral("NoService"), QStringLiteral("Login"), QStringLiteral("EROUnknownService")},
        {QStringLiteral("OzyService_Login"), QStringLiteral("NoMethod"), QStringLiteral("EROUnknownMethod")},
        {QStringLiteral("ozyservice_system"), QStringLiteral("FAIL"), QStringLiteral("EDatabaseError")}};
    for (const Case& c : cases) {
        try {
            call(c.service, c.method, {});
            ADD_FAILURE() << "no exception for " << c.method.toStdString();
        } catch (const EROServerException& e) {
            EXPECT_EQ(e.ClassName(), c.cls);
            if (c.cls == QLatin1String("EDatabaseError")) {
                EXPECT_EQ(e.Message(), QStringLiteral("违反唯一约束"));
            }
        }
    }
}

TEST_F(DispatchTest, SessionGuardsMethodsAndOutputsComeBackByName)
{
    const ParamList add = {{QStringLiteral("A"), rtInteger, fIn, 2, {}},
                           {QStringLiteral("B"), rtInteger, fIn, 40, {}},
                           {QStringLiteral("Sum"), rtInteger, fOut, QVariant(), {}},
                           {QStringLiteral("Result"), rtString, fResult, QVariant(), {}}};
    // Before any login, the session guard refuses Add.
    EXPECT_THROW(call(QStringLiteral("OzyService_System"), QStringLiteral("Add"), add), EROSessionNotFound);

    login(QStringLiteral("wrong"));
    // A refused login leaves the message without a session id; the successful login then gives it
    // SessionIdSize bytes.
    EXPECT_TRUE(message.SessionId().isEmpty());
    login(QStringLiteral("right"));
    EXPECT_EQ(message.SessionId().size(), SessionIdSize);

    const Reply r = call(QStringLiteral("OzyService_System"), QStringLiteral("Add"), add);
    // Three parameters come back: the fOut Sum, the result (the session's UserID), and Extra,
    // which the caller never declared.
    ASSERT_EQ(r.Params.size(), 3);
    EXPECT_EQ(r.Params[0].Name, QStringLiteral("Sum"));
    EXPECT_EQ(r.Params[0].Value, QVariant(42));
    EXPECT_EQ(r.Params[1].Value, QVariant(QStringLiteral("admin")));
    EXPECT_EQ(r.Params[2].Name, QStringLiteral("Extra"));
    EXPECT_EQ(r.Params[2].Value, QVariant(QStringLiteral("多")));

    // A declared input of the wrong type, or missing, is refused before the handler runs.
    ParamList wrong = add;
    // B is sent as the string "40", but Add declares B as rtInteger.
    wrong[1] = {QStringLiteral("B"), rtString, fIn, QStringLiteral("40"), {}};
    EXPECT_THROW(call(QStringLiteral("OzyService_System"), QStringLiteral("Add"), wrong), EROServerException);
    // mid(1) drops A, so a declared input is missing.
    EXPECT_THROW(call(QStringLiteral("OzyService_System"), QStringLiteral("Add"), add.mid(1)),
                 EROServerException);

    call(QStringLiteral("OzyService_Login"), QStringLiteral("Logout"), {});
    EXPECT_TRUE(message.SessionId().isEmpty());
    // Logout ends the session on both sides: the message forgets its id and the store holds none.
    EXPECT_EQ(sessions.Count(), 0);
    EXPECT_THROW(call(QStringLiteral("OzyService_System"), QStringLiteral("Add"), add), EROSessionNotFound);
}

TEST_F(DispatchTest, UndecodableRequestGetsAnExceptionReply)
{
    // An undecodable body gets an exception reply from Process; the error is not thrown out of the
    // server.
    const Reply r = DecodeReply(server.Process(QByteArray("\x01\x01\x00garbage", 10)));
    EXPECT_EQ(r.Kind, ReplyKind::Exception);
    EXPECT_EQ(r.ExceptionClass, QStringLiteral("EROProtocolError"));
}

TEST_F(DispatchTest, NamesMatchIgnoringCaseBeyondAsciiToo)
{
    dispatcher.Register(QStringLiteral("Kasse"), QStringLiteral("Änderung"),
                        [](CallContext& ctx) { ctx.SetResult(1); }, {false, {}});
    struct Case
    {
        QString service, method;
        bool found;
    };
    // Lookup matches case-insensitively, including Ä/ä. Any other change to a name (a trailing
    // space, a shorter or longer name, A in place of Ä) is not found.
    const QList<Case> cases = {
        {QStringLiteral("OZYSERVICE_SYSTEM"), QStringLiteral("fail"), true},
        {QStringLiteral("ozyService_System"), QStringLiteral("FaIl"), true},
        {QStringLiteral("KASSE"), QStringLiteral("äNDERUNG"), true},
        {QStringLiteral("kasse"), QStringLiteral("ÄNDERUNG"), true},
        {QStringLiteral("OzyService_System"), QStringLiteral("Fail "), false},
        {QStringLiteral("OzyService_System"), QStringLiteral("Fai"), false},
        {QStringLiteral("OzyService_System_"), QStringLiteral("Fail"), false},
        {QStringLiteral("Kasse"), QStringLiteral("Anderung"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.service + QLatin1Char('.') + c.method).toStdString());
        EXPECT_EQ(dispatcher.IsRegistered(c.service, c.method), c.found);
        const Request request{QStringLiteral("OzyLibrary"), c.service, c.method, {}, {}};
        // PeekCall reads the header alone; a non-null Method agrees with IsRegistered in every
        // case.
        EXPECT_EQ(dispatcher.PeekCall(EncodeRequest(request)).Method != nullptr, c.found);
    }
}

// The server peeks at a request's header to pick its lane and hands what it learnt to the worker:
// the answer must be the one a full decoding gives, failures included.
TEST_F(DispatchTest, ARequestProcessedAfterAPeekGetsTheSameAnswer)
{
    const auto request = [](const QString& service, const QString& method, const ParamList& params) {
        return EncodeRequest(Request{QStringLiteral("OzyLibrary"), service, method, {}, params});
    };
    const ParamList add = {{QStringLiteral("A"), rtInteger, fIn, 2, {}},
                           {QStringLiteral("B"), rtInteger, fIn, 40, {}}};
    QByteArray stale = request(QStringLiteral("OzyService_System"), QStringLiteral("Add"), add);
    // Byte 2 holds the session-id length, so setting it and inserting SessionIdSize bytes at 3
    // gives the request an id the store never created.
    stale[2] = char(SessionIdSize);
    stale.insert(3, QByteArray(SessionIdSize, '\x05')); // a session the store does not hold
    struct Case
    {
        QByteArray bytes;
        ReplyKind kind;
    };
    // Covered here: wrong password (a result), missing LoginText, no session, an unknown session,
    // case-folded names, unknown method and service, a trailing byte, a truncated body, and
    // garbage.
    const QList<Case> cases = {
        {request(QStringLiteral("OzyService_Login"), QStringLiteral("Login"),
                 {{QStringLiteral("LoginText"), rtString, fIn, QStringLiteral("Password=wrong"), {}},
                  {QStringLiteral("Result"), rtString, fResult, QVariant(), {}}}),
         ReplyKind::Result},
        {request(QStringLiteral("OzyService_Login"), QStringLiteral("Login"), {}), ReplyKind::Exception},
        {request(QStringLiteral("OzyService_System"), QStringLiteral("Add"), add), ReplyKind::LoginNeeded},
        {stale, ReplyKind::LoginNeeded},
        {request(QStringLiteral("ozyservice_system"), QStringLiteral("FAIL"), {}), ReplyKind::Exception},
        {request(QStringLiteral("OzyService_System"), QStringLiteral("Nothing"), {}), ReplyKind::Exception},
        {request(QStringLiteral("Nowhere"), QStringLiteral("Fail"), {}), ReplyKind::Exception},
        {request(QStringLiteral("OzyService_System"), QStringLiteral("Fail"), add) + 'x',
         ReplyKind::Exception},
        {request(QStringLiteral("OzyService_System"), QStringLiteral("Fail"), add).chopped(3),
         ReplyKind::Exception},
        {QByteArray("\x01\x01\x00garbage", 10), ReplyKind::Exception},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Each reply, given or not given the peek's result, must be byte-identical to this direct
        // one.
        const QByteArray direct = dispatcher.Process(cases[i].bytes, PeerInfo{});
        EXPECT_EQ(dispatcher.Process(cases[i].bytes, dispatcher.PeekCall(cases[i].bytes), PeerInfo{}),
                  direct);
        EXPECT_EQ(DecodeReply(direct).Kind, cases[i].kind);
    }
}
