// TROConnection, TCustomDataService and TDataConnection for scripts.
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/ScriptBindings/App_DAModel/DAModelBinding_p.h"

#include "platform/remoting/LocalServer.h"
#include "platform/rtl/Exceptions.h"

namespace damodel_binding {

using namespace pascal;

namespace {

// The owner argument of a constructor: nil or a component (a QObject).
QObject* OwnerArg(Value& v)
{
    // A non-host value or an empty box counts as nil, and the object is built without an owner.
    if (v.kind != ValueKind::Host || !v.box)
        return nullptr;
    HostBox* b = v.Host();
    // A wrapper whose object is gone raises an error instead of handing back a stale owner.
    if (!b->Valid())
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the owner was freed"));
    // Only QObject-backed classes can own, so any other host class is refused by name.
    if (!b->isQObject)
        throw rtl::EInvalidCast(QStringLiteral("The owner %1 is not a component").arg(b->cls->name));
    return b->qobject.data();
}

// Gives false when cls is null or no class of that name is registered. Otherwise the answer comes
// from ClassInfo::inheritsFrom.
bool IsClassOrDerived(Registry& reg, ClassInfo* cls, const char* name)
{
    ClassInfo* base = reg.FindClass(QString::fromLatin1(name));
    return cls && base && cls->inheritsFrom(base);
}

// Free and Destroy go the same way: through the class's destroy operation.
Value DestroySelf(HostCall& hc)
{
    // The object is passed to the interpreter's destroyObject rather than deleted here. Both
    // destructors therefore go through the same interpreter path as Free.
    hc.program->GetInterpreter().destroyObject(hc.self);
    return Value();
}

// Frees hook for TCustomDataService: the void pointer is the QObject that the wrapper holds.
void DeleteQObject(void* p)
{
    delete static_cast<QObject*>(p);
}

// Free hook shared by TROConnection and TDataConnection.
void DeleteConnection(void* p)
{
    // The object held in the global DataConnection is refused before any delete, so that global
    // never points at freed memory. The comparison uses the QObject address because that is what p
    // carries.
    if (p == static_cast<QObject*>(DataConnection))
        throw rtl::EInvalidOperation(QStringLiteral("The connection in DataConnection cannot be freed"));
    delete static_cast<QObject*>(p);
}

} // namespace

// Adds the script-side members of the three connection and service classes. Constructors create
// the C++ objects, mark them as script-created and wrap them. Methods convert self and their
// arguments through HostConv and forward to the C++ object. Getters for sub-objects wrap them with
// the connection or service as owner.
void RegisterConnectionMembers(Registry& reg)
{
    using C = TROConnection;
    // Both connection class names get DeleteConnection, so the DataConnection guard applies
    // whichever class a script frees through.
    scripting::SetScriptFree(reg, QStringLiteral("TROConnection"), DeleteConnection);
    scripting::SetScriptFree(reg, QStringLiteral("TDataConnection"), DeleteConnection);
    scripting::SetScriptFree(reg, QStringLiteral("TCustomDataService"), DeleteQObject);

    // Each AddProperty names the accessor methods added just before it.
    reg.ExtendClass(QStringLiteral("TROConnection"))
        .AddMethod("constructor Create(AOwner: TComponent; ATargetUrl: string); virtual;",
                   BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       QObject* owner = OwnerArg(hc.Arg(0));
                       const QString url = hc.StringArg(1);
                       // The script class being constructed picks the C++ type. TDataConnection or
                       // any class inheriting from it gets a TDataConnection. Other classes, such
                       // as a plain TROConnection.Create(nil, url), get a TROConnection.
                       TROConnection* c = IsClassOrDerived(r, hc.cls, "TDataConnection")
                                              ? new TDataConnection(owner, url)
                                              : new TROConnection(owner, url);
                       // Like the other two constructors, the object is marked before it is
                       // wrapped for the script.
                       scripting::MarkScriptCreated(c);
                       return r.WrapQObject(c);
                   }))
        .AddMethod("destructor Destroy(); override;", DestroySelf)
        .AddMethod("procedure ConnectLocalServer(ALocalServer: TROLocalServer);",
                   BindMethod([](C* c, remoting::TROLocalServer* s) { c->ConnectLocalServer(s); }))
        .AddMethod(
            "procedure MakeRequest(const AServiceName, AMethodName: string;      AParamName: array of "
            "string; AParamValue: array of Variant;      AParamType: array of TRODataType; AParamFlag: "
            "array of TRODLParamFlag);",
            BindFunction([](HostCall& hc) {
                Registry& r = hc.program->GetRegistry();
                // self is converted to the host connection before any argument is read.
                C* c = HostConv<C*>::From(hc.self, r);
                QList<TRODataType> types;
                // The type and flag ordinals are translated one by one in array order, so the i-th
                // entry of each list lines up with the i-th name and value.
                for (std::int64_t o : Ordinals(hc.Arg(4)))
                    types << RODataTypeFromScript(r, o);
                QList<TRODLParamFlag> flags;
                for (std::int64_t o : Ordinals(hc.Arg(5)))
                    flags << ParamFlagFromScript(o);
                // Names and values are converted from their open arrays, and the types and flags
                // come from the lists built above.
                c->MakeRequest(hc.StringArg(0), hc.StringArg(1), HostConv<QStringList>::From(hc.Arg(2), r),
                               HostConv<QVariantList>::From(hc.Arg(3), r), types, flags);
                return Value();
            }))
        .AddMethod("procedure BeginMethod(AServiceName, AMethodName: string);",
                   BindMethod([](C* c, QString s, QString m) { c->BeginMethod(s, m); }))
        // The codes are the script's TRODataType and TRODLParamFlag ordinals.
        .AddMethod("procedure SetMethodParam(AParamName: string; AParamValue: Variant; AParamType: Integer; "
                   "AParamFlag: Integer);",
                   BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       C* c = HostConv<C*>::From(hc.self, r);
                       // The codes go through the same translators that MakeRequest uses, and are
                       // then passed on as int, the type SetMethodParam takes.
                       c->SetMethodParam(hc.StringArg(0), ToVariant(hc.Arg(1)),
                                         int(RODataTypeFromScript(r, hc.IntArg(2))),
                                         int(ParamFlagFromScript(hc.IntArg(3))));
                       return Value();
                   }))
        .AddMethod("procedure EndMethod();", BindMethod([](C* c) { c->EndMethod(); }))
        .AddMethod("function GetMethodParam(ParamName: string): Variant;",
                   BindMethod([](C* c, QString n) { return c->GetMethodParam(n); }))
        .AddMethod("function Login(ALoginText: string): string;",
                   BindMethod([](C* c, QString t) { return c->Login(t); }))
        .AddMethod("procedure Logout();", BindMethod([](C* c) { c->Logout(); }))
        .AddMethod("function TROConnection_GetROMessage: TROMessage;", BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       C* c = HostConv<C*>::From(hc.self, r);
                       // The message and the channel are wrapped with the connection as owner and
                       // are also given its TargetChanged() signal. The other owned getters below
                       // pass no signal.
                       return WrapOwned(r, c->ROMessage(), QStringLiteral("TROMessage"), c,
                                        "TargetChanged()");
                   }))
        .AddProperty("property ROMessage: TROMessage read TROConnection_GetROMessage")
        .AddMethod("function TROConnection_GetChannel: TROTransportChannel;", BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       C* c = HostConv<C*>::From(hc.self, r);
                       return WrapOwned(r, c->Channel(), QStringLiteral("TROTransportChannel"), c,
                                        "TargetChanged()");
                   }))
        .AddProperty("property Channel: TROTransportChannel read TROConnection_GetChannel")
        .AddMethod("function TROConnection_GetROService: TRORemoteService;", BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       C* c = HostConv<C*>::From(hc.self, r);
                       // The remote service wrapper is owned by the connection, like the dynamic
                       // request and the data adapter after it.
                       return WrapOwned(r, c->ROService(), QStringLiteral("TRORemoteService"), c);
                   }))
        .AddProperty("property ROService: TRORemoteService read TROConnection_GetROService")
        .AddMethod("function TROConnection_GetDynamicRequest: TRODynamicRequest;",
                   BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       C* c = HostConv<C*>::From(hc.self, r);
                       return WrapOwned(r, c->DynamicRequest(), QStringLiteral("TRODynamicRequest"), c);
                   }))
        .AddProperty("property DynamicRequest: TRODynamicRequest read TROConnection_GetDynamicRequest")
        .AddMethod("function TROConnection_GetDataAdapter: TDARemoteDataAdapter;",
                   BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       C* c = HostConv<C*>::From(hc.self, r);
                       return WrapOwned(r, c->DataAdapter(), QStringLiteral("TDARemoteDataAdapter"), c);
                   }))
        .AddProperty("property DataAdapter: TDARemoteDataAdapter read TROConnection_GetDataAdapter")
        .AddMethod("function TROConnection_GetLoginServiceName: string;",
                   BindMethod([](C* c) { return c->LoginServiceName(); }))
        .AddMethod("procedure TROConnection_PutLoginServiceName(const Value: string);",
                   BindMethod([](C* c, QString v) { c->SetLoginServiceName(v); }))
        .AddProperty("property LoginServiceName: string read TROConnection_GetLoginServiceName write "
                     "TROConnection_PutLoginServiceName")
        .AddMethod("function TROConnection_GetSystemServiceName: string;",
                   BindMethod([](C* c) { return c->SystemServiceName(); }))
        .AddMethod("procedure TROConnection_PutSystemServiceName(const Value: string);",
                   BindMethod([](C* c, QString v) { c->SetSystemServiceName(v); }))
        .AddProperty("property SystemServiceName: string read TROConnection_GetSystemServiceName write "
                     "TROConnection_PutSystemServiceName")
        .AddMethod("function TROConnection_GetTargetUrl: string;",
                   BindMethod([](C* c) { return c->TargetUrl(); }))
        .AddMethod("procedure TROConnection_PutTargetUrl(const Value: string);",
                   BindMethod([](C* c, QString v) { c->SetTargetUrl(v); }))
        .AddProperty(
            "property TargetUrl: string read TROConnection_GetTargetUrl write TROConnection_PutTargetUrl")
        .AddMethod("function TROConnection_GetTargetList: TStrings;", BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       C* c = HostConv<C*>::From(hc.self, r);
                       // The target list is exposed as TStrings and owned by the connection.
                       // TargetIndex below is a plain integer accessor.
                       return WrapOwned(r, c->TargetList(), QStringLiteral("TStrings"), c);
                   }))
        .AddProperty("property TargetList: TStrings read TROConnection_GetTargetList")
        .AddMethod("function TROConnection_GetTargetIndex: Integer;",
                   BindMethod([](C* c) { return c->TargetIndex(); }))
        .AddMethod("procedure TROConnection_PutTargetIndex(const Value: Integer);",
                   BindMethod([](C* c, int v) { c->SetTargetIndex(v); }))
        .AddProperty("property TargetIndex: Integer read TROConnection_GetTargetIndex write "
                     "TROConnection_PutTargetIndex");

    using S = TCustomDataService;
    // Unlike the connections, the service constructor has no owner argument. It takes a name and
    // the TDataConnection it works through.
    reg.ExtendClass(QStringLiteral("TCustomDataService"))
        .AddMethod("constructor Create(const AServiceName: string; ADataConnection: TDataConnection);",
                   BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       // The connection argument is converted by HostConv, so whatever that
                       // conversion yields for nil is passed to the service unchanged.
                       auto* service = new TCustomDataService(hc.StringArg(0),
                                                              HostConv<TDataConnection*>::From(hc.Arg(1), r));
                       scripting::MarkScriptCreated(service);
                       return r.WrapQObject(service);
                   }))
        .AddMethod("procedure BeginCommand(ACommandName: string);",
                   BindMethod([](S* s, QString n) { s->BeginCommand(n); }))
        .AddMethod("procedure SetCommandParam(AParamName: string; AParamValue: Variant);",
                   BindMethod([](S* s, QString n, QVariant v) { s->SetCommandParam(n, v); }))
        .AddMethod("procedure EndCommand();", BindMethod([](S* s) { s->EndCommand(); }))
        .AddMethod("function GetCommandOutputParam(AParamName: string): Variant;",
                   BindMethod([](S* s, QString n) { return s->GetCommandOutputParam(n); }))
        .AddMethod("function TCustomDataService_GetDAService: TRORemoteService;",
                   BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       S* s = HostConv<S*>::From(hc.self, r);
                       return WrapOwned(r, s->DAService(), QStringLiteral("TRORemoteService"), s);
                   }))
        .AddProperty("property DAService: TRORemoteService read TCustomDataService_GetDAService")
        .AddMethod("function TCustomDataService_GetDAAdapter: TDARemoteDataAdapter;",
                   BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       S* s = HostConv<S*>::From(hc.self, r);
                       return WrapOwned(r, s->DAAdapter(), QStringLiteral("TDARemoteDataAdapter"), s);
                   }))
        .AddProperty("property DAAdapter: TDARemoteDataAdapter read TCustomDataService_GetDAAdapter")
        .AddMethod("function TCustomDataService_GetDACommand: TDARemoteCommand;",
                   BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       S* s = HostConv<S*>::From(hc.self, r);
                       return WrapOwned(r, s->DACommand(), QStringLiteral("TDARemoteCommand"), s);
                   }))
        .AddProperty("property DACommand: TDARemoteCommand read TCustomDataService_GetDACommand")
        .AddMethod("function TCustomDataService_GetDAConnection: TDataConnection;",
                   BindMethod([](S* s) { return s->DAConnection(); }))
        .AddProperty("property DAConnection: TDataConnection read TCustomDataService_GetDAConnection");

    using D = TDataConnection;
    // This constructor always builds a TDataConnection, whatever class it is called through.
    reg.ExtendClass(QStringLiteral("TDataConnection"))
        .AddMethod("constructor Create(AOwner: TComponent; ATargetUrl: string); override;",
                   BindFunction([](HostCall& hc) {
                       auto* c = new TDataConnection(OwnerArg(hc.Arg(0)), hc.StringArg(1));
                       scripting::MarkScriptCreated(c);
                       return hc.program->GetRegistry().WrapQObject(c);
                   }))
        .AddMethod("destructor Destroy(); override;", DestroySelf)
        .AddMethod("function RegisterDataService(const AServiceName: string): TCustomDataService; overload;",
                   BindMethod([](D* d, QString n) { return d->RegisterDataService(n); }))
        .AddMethod("function RegisterDataService(const AServiceName: string;      AServiceClass: "
                   "TCustomDataServiceClass): TCustomDataService; overload;",
                   BindFunction([](HostCall& hc) {
                       // This overload has an extra class argument, so it reads self and its
                       // arguments by hand instead of going through BindMethod.
                       Registry& r = hc.program->GetRegistry();
                       D* d = HostConv<D*>::From(hc.self, r);
                       // A nil self fails before the class argument is looked at.
                       if (!d)
                           throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
                       // The class argument carries a ClassInfo pointer in its address field, and
                       // nil means no class was given.
                       auto* cls = static_cast<ClassInfo*>(hc.Arg(1).address);
                       // Only the framework's own service class has a C++ side.
                       if (cls && cls != r.FindClass(QStringLiteral("TCustomDataService")))
                           NotAvailable(QStringLiteral("A data service class %1").arg(cls->name));
                       // Both a nil class and TCustomDataService itself register the base service
                       // class. The given name is passed through, and the new service is wrapped
                       // for the script.
                       return r.WrapQObject(d->RegisterDataService(
                           hc.StringArg(0), TCustomDataService::ClassOf<TCustomDataService>()));
                   }))
        .AddMethod("function GetDataService(const AServiceName: string): TCustomDataService;",
                   BindMethod([](D* d, QString n) { return d->GetDataService(n); }));
}

} // namespace damodel_binding
