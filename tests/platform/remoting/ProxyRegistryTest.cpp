// The proxy registry: one factory per interface identity, clear errors for a second
// registration and an unknown identity, proxies made on the remote service's message and
// channel that send under their own service name, and server failures raised unchanged.

#include "platform/remoting/Dispatcher.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/LocalServer.h"
#include "platform/remoting/RemoteService.h"

#include <gtest/gtest.h>

using namespace remoting;

namespace {

// IID is the identity key the proxy registry uses and QueryInterface<IEcho> looks up.
class IEcho : public IROInterface
{
public:
    static inline const QUuid IID{"{5B0A41C3-6C0E-4E52-9A36-1D5D3C2F7A10}"};
    virtual QString Echo(const QString& AText) = 0;
};

class IOther : public IROInterface
{
public:
    // A second, distinct identity whose interface declares no methods.
    static inline const QUuid IID{"{5B0A41C3-6C0E-4E52-9A36-1D5D3C2F7A11}"};
};

class TEchoProxy : public IEcho, public TROProxy
{
public:
    // The proxy fixes its own service name, "EchoService", so its calls do not use the remote
    // service's ServiceName.
    TEchoProxy(TROMessage* m, TROTransportChannel* c) : TROProxy(QStringLiteral("EchoService"), m, c) {}
    QString Echo(const QString& AText) override
    {
        // Sends AText as input, takes the "Result" parameter out of the reply, and converts its
        // value to a string.
        return rtl::VarToStr(Out(Call(QStringLiteral("Echo"), {In(QStringLiteral("AText"), rtString, AText)}),
                                 QStringLiteral("Result"))
                                 .Value);
    }
};

class TOtherProxy : public IOther
{
public:
    // Ignores the message and channel. This lets the tests check construction through the template
    // registration, and refusal when registered under IEcho's identity.
    TOtherProxy(TROMessage*, TROTransportChannel*) {}
};

class ProxyRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Records each request's service name, throws on "fail", and otherwise returns the text
        // twice.
        dispatcher.Register(
            QStringLiteral("EchoService"), QStringLiteral("Echo"),
            [this](CallContext& ctx) {
                services << ctx.GetRequest().Service;
                const QString text = ctx.ParamString(QStringLiteral("AText"));
                if (text == QLatin1String("fail"))
                    throw rtl::Exception(QStringLiteral("服务器拒绝"));
                ctx.SetResult(QString(text + text), rtString);
            },
            MethodOptions{false, {InputDef{QStringLiteral("AText"), rtString, {}}}});
        // A name other than EchoService, so the tests can see that proxies send under their own
        // name.
        service.ServiceName = QStringLiteral("SomeOtherService");
        service.Message = &message;
        service.Channel = &channel;
    }
    void TearDown() override
    {
        // Registrations outlive the fixture, so without this the next test's registration of the
        // same identity would be refused.
        UnregisterProxyClass(IEcho::IID);
        UnregisterProxyClass(IOther::IID);
    }

    MemorySessionStore sessions;
    Dispatcher dispatcher{sessions};
    TROLocalServer local{dispatcher};
    TROBinMessage message;
    TROLocalChannel channel{&local};
    TRORemoteService service;
    QStringList services;
};

} // namespace

TEST_F(ProxyRegistry, MakesTheRegisteredProxyPerIdentityOnTheServicesMessageAndChannel)
{
    int echoMade = 0;
    // The factory is handed the remote service's own message and channel, which the checks below
    // compare by address.
    RegisterProxyClass(IEcho::IID, QStringLiteral("IEcho"), [&](TROMessage* m, TROTransportChannel* c) {
        ++echoMade;
        EXPECT_EQ(m, &message);
        EXPECT_EQ(c, &channel);
        return std::shared_ptr<IROInterface>(std::make_shared<TEchoProxy>(m, c));
    });
    RegisterProxyClass<IOther, TOtherProxy>(QStringLiteral("IOther"));

    // Earlier entries may exist, so only the last two are compared; they appear in registration
    // order.
    EXPECT_EQ(RegisteredProxyClasses().mid(RegisteredProxyClasses().size() - 2),
              (QList<QUuid>{IEcho::IID, IOther::IID}));
    EXPECT_EQ(RegisteredInterfaceName(IEcho::IID), QStringLiteral("IEcho"));

    const std::shared_ptr<IEcho> echo = service.QueryInterface<IEcho>();
    const std::shared_ptr<IOther> other = service.QueryInterface<IOther>();
    ASSERT_TRUE(echo);
    ASSERT_TRUE(other);
    EXPECT_EQ(echoMade, 1);
    // The template registration built a TOtherProxy through its two-pointer constructor.
    EXPECT_EQ(dynamic_cast<TOtherProxy*>(other.get()) != nullptr, true);
    EXPECT_EQ(echo->Echo(QStringLiteral("挂号")), QStringLiteral("挂号挂号"));
    // Each request asks for a new proxy.
    service.QueryInterface<IEcho>();
    // QueryInterface calls the factory again each time rather than reusing the earlier proxy.
    EXPECT_EQ(echoMade, 2);
}

TEST_F(ProxyRegistry, ARequestCarriesTheProxysServiceNameWhateverTheRemoteServiceHolds)
{
    RegisterProxyClass<IEcho, TEchoProxy>(QStringLiteral("IEcho"));
    for (const QString& held :
         {QStringLiteral("SomeOtherService"), QString(), QStringLiteral("EchoService")}) {
        service.ServiceName = held;
        EXPECT_EQ(service.QueryInterface<IEcho>()->Echo(QStringLiteral("a")), QStringLiteral("aa"));
        EXPECT_EQ(service.ServiceName, held) << "the remote service keeps its own name";
    }
    // The server saw EchoService on all three calls.
    EXPECT_EQ(services, (QStringList{QStringLiteral("EchoService"), QStringLiteral("EchoService"),
                                     QStringLiteral("EchoService")}));
}

TEST_F(ProxyRegistry, RegisteringAnIdentityTwiceIsRefusedAndKeepsTheFirst)
{
    RegisterProxyClass<IEcho, TEchoProxy>(QStringLiteral("IEcho"));
    try {
        // A second registration under the same identity throws, and the message holds the braced
        // IID and "already registered".
        RegisterProxyClass<IEcho, TEchoProxy>(QStringLiteral("IEchoAgain"));
        FAIL() << "a second registration was accepted";
    } catch (const EROProxyRegistryError& e) {
        EXPECT_TRUE(e.Message().contains(IEcho::IID.toString(QUuid::WithBraces)))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("already registered"))) << e.Message().toStdString();
    }
    EXPECT_EQ(RegisteredInterfaceName(IEcho::IID), QStringLiteral("IEcho"));
    // An empty factory is also refused, and it leaves IOther unregistered.
    EXPECT_THROW(RegisterProxyClass(IOther::IID, QStringLiteral("IOther"), {}), EROProxyRegistryError);
    EXPECT_FALSE(IsProxyClassRegistered(IOther::IID));
}

TEST_F(ProxyRegistry, AnUnknownOrUnregisteredIdentityIsAClearError)
{
    try {
        // Nothing is registered for IOther, so the error names its braced IID.
        service.QueryInterface(IOther::IID);
        FAIL() << "a proxy was made for an identity nobody registered";
    } catch (const EROInterfaceNotSupported& e) {
        EXPECT_TRUE(e.Message().contains(IOther::IID.toString(QUuid::WithBraces)))
            << e.Message().toStdString();
    }
    RegisterProxyClass<IEcho, TEchoProxy>(QStringLiteral("IEcho"));
    EXPECT_TRUE(IsProxyClassRegistered(IEcho::IID));
    // Unregistering returns true the first time and false once the identity is gone.
    EXPECT_TRUE(UnregisterProxyClass(IEcho::IID));
    EXPECT_FALSE(UnregisterProxyClass(IEcho::IID));
    EXPECT_FALSE(IsProxyClassRegistered(IEcho::IID));
    EXPECT_THROW(service.QueryInterface<IEcho>(), EROInterfaceNotSupported);
    // Registered again after removal: the identity is free.
    RegisterProxyClass<IEcho, TEchoProxy>(QStringLiteral("IEcho"));
    EXPECT_EQ(service.QueryInterface<IEcho>()->Echo(QStringLiteral("b")), QStringLiteral("bb"));
}

TEST_F(ProxyRegistry, AProxyOfAnotherInterfaceUnderTheIdentityIsRefused)
{
    RegisterProxyClass(IEcho::IID, QStringLiteral("IEcho"), [](TROMessage* m, TROTransportChannel* c) {
        return std::shared_ptr<IROInterface>(std::make_shared<TOtherProxy>(m, c));
    });
    // The factory returns an object that is not an IEcho, so QueryInterface refuses it as
    // unsupported.
    EXPECT_THROW(service.QueryInterface<IEcho>(), EROInterfaceNotSupported);
}

TEST_F(ProxyRegistry, FailedCallsRaiseTheRemotingExceptionUnchanged)
{
    RegisterProxyClass<IEcho, TEchoProxy>(QStringLiteral("IEcho"));
    const std::shared_ptr<IEcho> echo = service.QueryInterface<IEcho>();
    try {
        // The handler's rtl::Exception arrives as an EROServerException carrying its message.
        echo->Echo(QStringLiteral("fail"));
        FAIL() << "the server's exception was swallowed";
    } catch (const EROServerException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("服务器拒绝"));
    }
    // A service without a channel cannot make a proxy.
    TRORemoteService unbound;
    // The unbound service has no channel, so QueryInterface throws an EROException.
    EXPECT_THROW(unbound.QueryInterface<IEcho>(), EROException);
}
