/*
 * TRORemoteService turns a method name and parameters into a Request carrying its library and
 * service names, and sends it through its channel with its message. TROProxy wraps one such
 * service and gives typed proxies helpers to build in-parameters and to pick results out of a
 * Reply by name. TRODynamicRequest holds a method name and a parameter list that callers edit,
 * then runs them through a service and merges the reply back. Parameter names are always matched
 * without regard to case.
 */
#include "platform/remoting/RemoteService.h"

namespace remoting {

Reply TRORemoteService::Call(const QString& method, const ParamList& params)
{
    // Both pointers are needed before anything is built, and neither is owned.
    if (!Message || !Channel)
        throw EROException(QStringLiteral("The service %1 has no message or channel").arg(ServiceName));
    // SessionId is left empty here.
    Request request;
    request.Library = LibraryName;
    request.Service = ServiceName;
    request.Method = method;
    request.Params = params;
    return Channel->Call(*Message, request);
}

std::shared_ptr<IROInterface> TRORemoteService::QueryInterface(const QUuid& AInterfaceID)
{
    if (!Message || !Channel)
        throw EROException(QStringLiteral("The service %1 has no message or channel").arg(ServiceName));
    return CreateProxy(AInterfaceID, Message, Channel);
}

TROProxy::TROProxy(const QString& AServiceName, TROMessage* AMessage, TROTransportChannel* AChannel)
{
    m_service.ServiceName = AServiceName;
    m_service.Message = AMessage;
    m_service.Channel = AChannel;
}

Param TROProxy::In(const QString& AName, TRODataType AType, const rtl::Variant& AValue,
                   const QString& ATypeName)
{
    Param p;
    p.Name = AName;
    p.DataType = AType;
    p.Flag = fIn;
    p.Value = AValue;
    p.TypeName = ATypeName;
    return p;
}

// Returns the first parameter whose name matches. The reference points into AReply, so it is valid
// only while that reply lives.
const Param& TROProxy::Out(const Reply& AReply, const QString& AName)
{
    for (const Param& p : AReply.Params)
        if (p.Name.compare(AName, Qt::CaseInsensitive) == 0)
            return p;
    throw EROProtocolError(QStringLiteral("The reply has no parameter \"%1\"").arg(AName));
}

// The returned reference points into Params. A later append can reallocate the list, which
// invalidates it.
Param& TRODynamicRequest::Add(const QString& name, TRODataType type, TRODLParamFlag flag,
                              const rtl::Variant& value, const QString& typeName)
{
    Param p;
    p.Name = name;
    p.DataType = type;
    p.Flag = flag;
    p.Value = value;
    p.TypeName = typeName;
    Params.append(std::move(p));
    return Params.last();
}

Param* TRODynamicRequest::FindParam(const QString& name)
{
    for (Param& p : Params)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param& TRODynamicRequest::ParamByName(const QString& name)
{
    Param* p = FindParam(name);
    if (!p)
        throw EROUnknownParam(QStringLiteral("Parameter \"%1\" not found").arg(name));
    return *p;
}

void TRODynamicRequest::Execute()
{
    if (!m_service)
        throw EROException(QStringLiteral("The dynamic request has no service"));
    // The call works on its own copy: a re-login inside it may use this same request object.
    ParamList params = Params;
    const QString method = MethodName;
    const Reply reply = m_service->Call(method, params);
    // A reply value overwrites only parameters that are not pure in-parameters. Reply parameters
    // that the request lacks, such as a result, are appended.
    for (const Param& out : reply.Params) {
        auto it = std::find_if(params.begin(), params.end(), [&](const Param& p) {
            return p.Name.compare(out.Name, Qt::CaseInsensitive) == 0;
        });
        if (it != params.end()) {
            if (it->Flag != fIn)
                it->Value = out.Value;
        } else {
            params.append(out);
        }
    }
    // Written back only after Call returns, so when it throws, Params and MethodName keep the
    // values they had before. Writing MethodName back undoes any change a re-login made during the
    // call.
    MethodName = method;
    Params = std::move(params);
}

} // namespace remoting
