// TDataDefinition and TDataContainer for scripts.
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/ScriptBindings/App_DAModel/DAModelBinding_p.h"

#include "platform/rtl/Exceptions.h"

namespace damodel_binding {

using namespace pascal;

namespace {

// A script class reference as the C++ data class: the nearest registered class; classes
// declared in a script have no C++ side.
TCustomDataClass DataClassOfRef(Registry& reg, const Value& ref)
{
    // A value that is not a class reference, such as nil, gives a null starting class, so the loop
    // below never runs and the base TCustomData data class is returned.
    auto* cls = ref.kind == ValueKind::ClassRef ? static_cast<ClassInfo*>(ref.address) : nullptr;
    ClassInfo* base = reg.FindClass(QStringLiteral("TCustomData"));
    // Walks from the given class up through its parents and stops before TCustomData; the first
    // class on the path with a registered C++ data class wins. For example, a host class with no
    // registration whose parent is registered yields the parent's data class.
    for (ClassInfo* c = cls; c && c != base; c = c->parent) {
        // A script-declared class met before any registered ancestor ends the call through
        // NotAvailable. The message names the class that was passed in, which may be a descendant
        // of the one that failed the check.
        if (!c->isHost)
            NotAvailable(QStringLiteral("A data class declared in a script (%1)").arg(cls->name));
        if (TCustomDataClass found = FindDataClass(c->name))
            return found;
    }
    // Reached when the walk reaches TCustomData or runs out of parents without a registered class
    // on the path.
    return TCustomData::ClassOf<TCustomData>();
}

// Maps the other way, from a C++ data class to a script class reference, by looking up the class
// name. A null class, or a name the registry does not know, falls back to the TCustomData
// reference.
Value ClassRefOf(Registry& reg, TCustomDataClass cls)
{
    ClassInfo* c = cls ? reg.FindClass(cls->ClassName) : nullptr;
    return Value::ClassRef(c ? c : reg.FindClass(QStringLiteral("TCustomData")));
}

// Turns an owner argument into a QObject. An unassigned or non-host value means no owner. A host
// value whose object is no longer valid, or is not a QObject, raises EInvalidCast.
QObject* OwnerOf(Value& v)
{
    if (v.kind != ValueKind::Host || !v.box)
        return nullptr;
    if (!v.Host()->Valid() || !v.Host()->isQObject)
        throw rtl::EInvalidCast(QStringLiteral("The owner is not a live component"));
    return v.Host()->qobject.data();
}

// A data object made for the script: the script (or the owner it named) frees it.
Value ScriptData(Registry& reg, TCustomData* data)
{
    // Marked as created by the script before it is wrapped, as the TCustomData constructor binding
    // in CustomDataMembers.cpp also does.
    scripting::MarkScriptCreated(data);
    return reg.WrapQObject(data);
}

Value WrapDefinition(Registry& reg, TDataDefinition* d)
{
    // Both the definition constructor and ItemsByIndex go through here, so every definition handle
    // carries the TDataDefinition script class.
    return reg.Wrap(d, reg.FindClass(QStringLiteral("TDataDefinition")), false);
}

// Shared body of both Destroy bindings: the interpreter's destroyObject does the work on self. An
// empty Value is returned because Destroy is a procedure.
Value DestroySelf(HostCall& hc)
{
    hc.program->GetInterpreter().destroyObject(hc.self);
    return Value();
}

} // namespace

// Looks up TDataDefinition and TDataContainer with FindClass, so both classes must already be
// declared in the registry. C++ types and free hooks are attached before any member is added.
void RegisterContainerMembers(Registry& reg)
{
    // Ties each script class to its C++ type through std::type_index.
    reg.SetClassType(reg.FindClass(QStringLiteral("TDataDefinition")),
                     std::type_index(typeid(TDataDefinition)));
    reg.SetClassType(reg.FindClass(QStringLiteral("TDataContainer")),
                     std::type_index(typeid(TDataContainer)));
    // Definitions freed from a script are deleted directly.
    scripting::SetScriptFree(reg, QStringLiteral("TDataDefinition"),
                             [](void* p) { delete static_cast<TDataDefinition*>(p); });
    // Freeing a container from a script first refuses the global DataContainer. It then reports
    // each held definition to the registry as destroyed before deleting the container, so handles
    // obtained through ItemsByIndex go with it.
    scripting::SetScriptFree(reg, QStringLiteral("TDataContainer"), [](void* p) {
        auto* container = static_cast<TDataContainer*>(p);
        // A script that frees the container held in DataContainer gets EInvalidOperation, and
        // nothing is deleted.
        if (container == DataContainer)
            throw rtl::EInvalidOperation(QStringLiteral("The container in DataContainer cannot be freed"));
        // Handles to its definitions go with it.
        for (int i = 0; i < container->Count(); ++i)
            Registry::ObjectDestroyed(container->ItemsByIndex(i));
        // Runs only after every definition has been reported, so the ItemsByIndex calls in the
        // loop still see the live container.
        delete container;
    });

    using DD = TDataDefinition;
    reg.ExtendClass(QStringLiteral("TDataDefinition"))
        .AddMethod(
            "constructor Create(ADataConnection: TDataConnection; AServiceName, ALogicalName: string;      "
            "ADataClass: TCustomDataClass; AFlag: Integer; ACreateParam: string);",
            BindFunction([](HostCall& hc) {
                Registry& r = hc.program->GetRegistry();
                // Argument 3 goes through DataClassOfRef, so a script-declared data class raises
                // NotAvailable before the definition is built. Argument 4 is narrowed to int.
                auto* d = new TDataDefinition(HostConv<TDataConnection*>::From(hc.Arg(0), r), hc.StringArg(1),
                                              hc.StringArg(2), DataClassOfRef(r, hc.Arg(3)),
                                              int(hc.IntArg(4)), hc.StringArg(5));
                // Marked as script-created, matching the free hook registered above for
                // TDataDefinition.
                scripting::MarkScriptCreated(static_cast<const void*>(d));
                return WrapDefinition(r, d);
            }))
        .AddMethod("destructor Destroy(); override;", DestroySelf)
        .AddMethod("function CreateData(AOwner: TComponent): TCustomData;", BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       // Self is converted explicitly, so a nil receiver is caught here and raises
                       // EAccessViolation instead of being dereferenced.
                       DD* d = HostConv<DD*>::From(hc.self, r);
                       if (!d)
                           throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
                       // OwnerOf may raise EInvalidCast for a dead owner. The new data object is
                       // marked and wrapped by ScriptData.
                       return ScriptData(r, d->CreateData(OwnerOf(hc.Arg(0))));
                   }))
        .AddMethod("function TDataDefinition_GetDAClient: TDataConnection;",
                   BindMethod([](DD* d) { return d->DAClient(); }))
        .AddProperty("property DAClient: TDataConnection read TDataDefinition_GetDAClient")
        .AddMethod("function TDataDefinition_GetServiceName: string;",
                   BindMethod([](DD* d) { return d->ServiceName(); }))
        .AddProperty("property ServiceName: string read TDataDefinition_GetServiceName")
        .AddMethod("function TDataDefinition_GetLogicanName: string;",
                   BindMethod([](DD* d) { return d->LogicanName(); }))
        .AddProperty("property LogicanName: string read TDataDefinition_GetLogicanName")
        .AddMethod("function TDataDefinition_GetFlag: Integer;", BindMethod([](DD* d) { return d->Flag(); }))
        .AddProperty("property Flag: Integer read TDataDefinition_GetFlag")
        .AddMethod("function TDataDefinition_GetDataClass: TCustomDataClass;", BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       DD* d = HostConv<DD*>::From(hc.self, r);
                       if (!d)
                           throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
                       // ClassRefOf reports a data class whose name the registry does not know as
                       // TCustomData.
                       return ClassRefOf(r, d->DataClass());
                   }))
        .AddProperty("property DataClass: TCustomDataClass read TDataDefinition_GetDataClass")
        .AddMethod("function TDataDefinition_GetCreateParam: Variant;",
                   BindMethod([](DD* d) { return d->CreateParam(); }))
        .AddProperty("property CreateParam: Variant read TDataDefinition_GetCreateParam")
        .AddMethod("function TDataDefinition_GetCustomData: TCustomData;",
                   BindMethod([](DD* d) { return d->CustomData(); }))
        .AddProperty("property CustomData: TCustomData read TDataDefinition_GetCustomData");

    using DC = TDataContainer;
    reg.ExtendClass(QStringLiteral("TDataContainer"))
        .AddMethod("constructor Create();", BindFunction([](HostCall& hc) {
                       auto* c = new TDataContainer();
                       // Marked as script-created so the TDataContainer free hook above handles
                       // its release.
                       scripting::MarkScriptCreated(static_cast<const void*>(c));
                       return hc.program->GetRegistry().Wrap(
                           c, hc.program->GetRegistry().FindClass(QStringLiteral("TDataContainer")), false);
                   }))
        .AddMethod("destructor Destroy(); override;", DestroySelf)
        .AddMethod(
            "procedure RegisterData(ADataConnection: TDataConnection; const AServiceName,      ALogicalName: "
            "string; AFlag: Integer; ACreateParam: string); overload;",
            BindMethod([](DC* c, TDataConnection* connection, QString service, QString name, int flag,
                          QString param) { c->RegisterData(connection, service, name, flag, param); }))
        .AddMethod(
            "procedure RegisterData(ADataConnection: TDataConnection; const AServiceName,      ALogicalName: "
            "string; ADataClass: TCustomDataClass;      AFlag: Integer; ACreateParam: string); overload;",
            BindFunction([](HostCall& hc) {
                Registry& r = hc.program->GetRegistry();
                // This overload needs HostCall access to convert the class reference, so it
                // converts and nil-checks self by hand.
                DC* c = HostConv<DC*>::From(hc.self, r);
                if (!c)
                    throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
                // DataClassOfRef runs while the arguments are evaluated, before RegisterData is
                // entered, so a script-declared class raises NotAvailable and nothing is
                // registered.
                c->RegisterData(HostConv<TDataConnection*>::From(hc.Arg(0), r), hc.StringArg(1),
                                hc.StringArg(2), DataClassOfRef(r, hc.Arg(3)), int(hc.IntArg(4)),
                                hc.StringArg(5));
                return Value();
            }))
        .AddMethod(
            "procedure RegisterData(ADataConnection: TDataConnection; const AServiceName,      ALogicalName: "
            "string; ADataClassName: String;      AFlag: Integer; ACreateParam: string); overload;",
            BindMethod([](DC* c, TDataConnection* connection, QString service, QString name, QString cls,
                          int flag,
                          QString param) { c->RegisterData(connection, service, name, cls, flag, param); }))
        .AddMethod("function CreateData(AOwner: TComponent; const ALogicalName: string): TCustomData;",
                   BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       DC* c = HostConv<DC*>::From(hc.self, r);
                       if (!c)
                           throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
                       // Same owner rules as TDataDefinition.CreateData; argument 1 selects the
                       // definition by logical name.
                       return ScriptData(r, c->CreateData(OwnerOf(hc.Arg(0)), hc.StringArg(1)));
                   }))
        .AddMethod("function GetSource(const ALogicalName: string): TDADataSource;",
                   BindMethod([](DC* c, QString n) { return c->GetSource(n); }))
        .AddMethod("function TDataContainer_GetItems(const ALogicalName: string): TCustomData;",
                   BindMethod([](DC* c, QString n) { return c->Items(n); }))
        .AddProperty(
            "property Items[const ALogicalName: string]: TCustomData read TDataContainer_GetItems; default;")
        .AddMethod("function TDataContainer_GetItemsByIndex(AIndex: Integer): TDataDefinition;",
                   BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       DC* c = HostConv<DC*>::From(hc.self, r);
                       if (!c)
                           throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
                       // The index is narrowed to int and passed on unchecked; the result is
                       // wrapped as a TDataDefinition handle.
                       return WrapDefinition(r, c->ItemsByIndex(int(hc.IntArg(0))));
                   }))
        .AddProperty(
            "property ItemsByIndex[AIndex: Integer]: TDataDefinition read TDataContainer_GetItemsByIndex")
        .AddMethod("function TDataContainer_GetCount: Integer;", BindMethod([](DC* c) { return c->Count(); }))
        .AddProperty("property Count: Integer read TDataContainer_GetCount");
}

} // namespace damodel_binding
