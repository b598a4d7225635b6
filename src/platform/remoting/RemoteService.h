#pragma once
// A remote service (name, message, channel; neither owned), the dynamic request that calls
// any of its methods by name with named parameters, and the base of typed proxies.

#include "platform/remoting/Channel.h"
#include "platform/remoting/ProxyRegistry.h"

namespace remoting {

class TRORemoteService
{
public:
    QString ServiceName;
    QString LibraryName = QStringLiteral("OzyLibrary");
    TROMessage* Message = nullptr;
    TROTransportChannel* Channel = nullptr;

    // Sends one request to this service and returns the result reply (raises as Channel::Call).
    Reply Call(const QString& method, const ParamList& params);

    // The proxy registered for the interface, made on this service's message and channel; its
    // requests carry the proxy's own service name, not ServiceName. Raises
    // EROInterfaceNotSupported for an identity without a proxy class.
    std::shared_ptr<IROInterface> QueryInterface(const QUuid& AInterfaceID);
    // The same, typed: I names its identity as I::IID.
    template <class I> std::shared_ptr<I> QueryInterface()
    {
        auto proxy = std::dynamic_pointer_cast<I>(QueryInterface(I::IID));
        if (!proxy)
            throw EROInterfaceNotSupported(
                QStringLiteral("The proxy registered for %1 does not implement it").arg(I::IID.toString()));
        return proxy;
    }
};

// The base of typed proxies: every call goes to the proxy's own service name on the message and
// channel it was made on. A failed call raises the remoting exception unchanged.
class TROProxy
{
public:
    TROProxy(const QString& AServiceName, TROMessage* AMessage, TROTransportChannel* AChannel);
    virtual ~TROProxy() = default;

    QString ServiceName() const { return m_service.ServiceName; }
    QString LibraryName() const { return m_service.LibraryName; }

protected:
    Reply Call(const QString& AMethod, const ParamList& AParams) { return m_service.Call(AMethod, AParams); }
    static Param In(const QString& AName, TRODataType AType, const rtl::Variant& AValue,
                    const QString& ATypeName = {});
    // The named output of a reply (ignoring ASCII case); EROProtocolError when it is missing.
    static const Param& Out(const Reply& AReply, const QString& AName);

private:
    TRORemoteService m_service;
};

class TRODynamicRequest
{
public:
    explicit TRODynamicRequest(TRORemoteService* service) : m_service(service) {}

    TRORemoteService* Service() const { return m_service; }
    QString MethodName;
    ParamList Params;

    void Clear() { Params.clear(); }
    Param& Add(const QString& name, TRODataType type, TRODLParamFlag flag, const rtl::Variant& value,
               const QString& typeName = {});
    // Sends the call; afterwards the out, in-out and result parameters hold the server's values
    // (outputs the request did not declare are appended).
    void Execute();
    // EROUnknownParam ("Parameter \"X\" not found") when there is no such parameter.
    Param& ParamByName(const QString& name);
    Param* FindParam(const QString& name);

private:
    TRORemoteService* m_service;
};

} // namespace remoting
