#pragma once
// An in-process server that answers the login with whatever reply a test sets, records what
// the client sent, and holds sessions, so the user's side of the protocol can be driven
// exactly. A temporary installation with an application core comes with it.

#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_LoginForm/User.h"
#include "tests/support/TestSupport.h"

#include "platform/remoting/Dispatcher.h"
#include "platform/remoting/LocalServer.h"
#include "platform/remoting/SessionStore.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

#include <memory>

namespace fakeserver {
// The reference server's "busy" answer: its class name is what the client looks for.
using RtlException = rtl::Exception;
RTL_DECLARE_EXCEPTION(EServerBusy, RtlException)
} // namespace fakeserver

class FakeLoginServer
{
public:
    FakeLoginServer()
    {
        using namespace remoting;
        dispatcher.Register(
            QStringLiteral("OzyService_Login"), QStringLiteral("Login"),
            [this](CallContext& ctx) {
                LoginTexts << ctx.ParamString(QStringLiteral("LoginText"));
                if (OnLogin)
                    OnLogin();
                if (BusyLogins > 0) {
                    --BusyLogins;
                    throw fakeserver::EServerBusy(QStringLiteral("服务器忙，请稍后重试"));
                }
                if (!FailLogin.isEmpty())
                    throw rtl::Exception(FailLogin);
                ctx.CreateSession();
                ctx.SetResult(LoginReply, rtString);
            },
            MethodOptions{false, {InputDef{QStringLiteral("LoginText"), rtString, {}}}});
        dispatcher.Register(
            QStringLiteral("OzyService_Login"), QStringLiteral("Logout"),
            [this](CallContext& ctx) {
                ++Logouts;
                ctx.EndSession();
                if (FailLogout)
                    throw rtl::Exception(QStringLiteral("服务器已关闭"));
            },
            MethodOptions{false, {}});
        dispatcher.Register(
            QStringLiteral("OzyService_System"), QStringLiteral("ChangePassword"),
            [this](CallContext& ctx) {
                ChangeRequest = ctx.GetRequest().Params;
                ctx.SetResult(ChangeAnswer, rtBoolean);
            },
            MethodOptions{true, {}});
        dispatcher.Register(
            QStringLiteral("OzyService_System"), QStringLiteral("Ping"),
            [this](CallContext& ctx) {
                ++Pings;
                ctx.SetResult(QStringLiteral("pong"), rtString);
            },
            MethodOptions{true, {}});
    }

    // Ends every session, as a restarted server has none.
    void DropSessions() { sessions.Clear(); }

    remoting::MemorySessionStore sessions;
    remoting::Dispatcher dispatcher{sessions};
    remoting::TROLocalServer local{dispatcher};

    QString LoginReply = QStringLiteral("OK");
    QString FailLogin;  // non-empty: the login raises this
    int BusyLogins = 0; // so many logins are answered "busy" first
    bool FailLogout = false;
    rtl::Variant ChangeAnswer = true;
    QStringList LoginTexts;
    std::function<void()> OnLogin; // runs while the server handles a login
    remoting::ParamList ChangeRequest;
    int Logouts = 0;
    int Pings = 0;
};

class UserFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_core = std::make_unique<TAppCore>(testsupport::MakeAppTree(m_dir) + QStringLiteral("bin/x"));
        m_core->SetID(QStringLiteral("OZY"));
        m_core->SetVersion(QStringLiteral("2023.02.07"));
        m_core->SetResourceVersion(QStringLiteral("7"));
        connection = std::make_unique<TDataConnection>(nullptr, QString());
        connection->SetLoginServiceName(QStringLiteral("OzyService_Login"));
        connection->SetSystemServiceName(QStringLiteral("OzyService_System"));
        connection->ConnectLocalServer(&server.local);
        user = std::make_unique<TUser>(connection.get());
    }
    void TearDown() override
    {
        user.reset();
        connection.reset();
        m_core.reset();
    }

    QString Ping()
    {
        connection->MakeRequest(QStringLiteral("OzyService_System"), QStringLiteral("Ping"),
                                {QStringLiteral("Result")}, {QString()}, {remoting::rtString},
                                {remoting::fResult});
        return rtl::VarToStr(connection->GetMethodParam(QStringLiteral("Result")));
    }

    FakeLoginServer server;
    std::unique_ptr<TDataConnection> connection;
    std::unique_ptr<TUser> user;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TAppCore> m_core;
};
