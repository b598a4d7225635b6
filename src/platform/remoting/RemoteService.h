#pragma once
// A remote service (name, message, channel; neither owned) and the dynamic request that calls
// any of its methods by name with named parameters.

#include "platform/remoting/Channel.h"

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
