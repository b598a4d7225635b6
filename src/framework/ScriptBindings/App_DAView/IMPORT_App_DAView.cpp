/*
 * Registers the App_DAView script namespace with a Pascal registry: string constants, two global
 * variables, methods of IPopupEditorForm and several routines, after which it hands on to the
 * plugin, data view and dialog registrations. The daview_binding helpers wrap script procedure
 * values so that host code calls them only while the program that assigned them is still alive,
 * and they map script class references to host view classes through one process-wide table filled
 * by RegisterHostViewClass. CustomDataPrintProc round-trips handlers: a script's own procedure is
 * stored as a TScriptPrintProc and read back unchanged, while a host handler is shown to scripts
 * as a generated Routine remembered in HostPrintProcs, so that assigning it back restores that
 * same handler.
 */
#include "framework/ScriptBindings/App_DAView/IMPORT_App_DAView.h"

#include "framework/App_Class/views/PopupEditors.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAView/views/CustomDataView.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/ScriptBindings/App_DAView/DAViewBinding.h"
#include "framework/ScriptBindings/Controls/views/PlatformWidgets.h"
#include "framework/ScriptBindings/ScriptTypes/ScriptTypes.h"

#include "platform/pascal/HostBind.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Exceptions.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>

using namespace pascal;

namespace daview_binding {

void RaiseNotAvailable(const QString& AClassName, const QString& AMember)
{
    throw rtl::ENotSupportedException(
        QStringLiteral("%1.%2 is not available in this client").arg(AClassName, AMember));
}

// Builds a host function that throws on every call, so a member can be declared to scripts yet
// refuse to run.
HostFn NotAvailable(const QString& AClassName, const QString& AMember)
{
    return [AClassName, AMember](HostCall&) -> Value { RaiseNotAvailable(AClassName, AMember); };
}

// A null program leaves an empty weak_ptr, which reads as expired, so LiveProgram and SameCode
// then fail.
TScriptProcedure::TScriptProcedure(pascal::Program* AProgram, Value AProc)
    : m_program(AProgram), m_lifetime(AProgram ? AProgram->Lifetime() : std::weak_ptr<const void>()),
      m_proc(std::move(AProc))
{
}

bool TScriptProcedure::Assigned() const
{
    // A Proc value counts as assigned when it points at a routine, and a Method value when it
    // carries a box; any other kind is unassigned.
    if (m_proc.kind == ValueKind::Proc)
        return m_proc.address != nullptr;
    return m_proc.kind == ValueKind::Method && m_proc.box;
}

bool TScriptProcedure::SameCode(const pascal::Program* AProgram) const
{
    // Both the pointer and the locked lifetime token must match, so a different program that later
    // sits at the same address is not taken for the assigning one.
    return AProgram && AProgram == m_program && !m_lifetime.expired() &&
           m_lifetime.lock() == AProgram->Lifetime().lock();
}

pascal::Program& TScriptProcedure::LiveProgram() const
{
    // Throws instead of calling into a program whose lifetime token has expired.
    if (!m_program || m_lifetime.expired())
        throw rtl::EInvalidOperation(
            QStringLiteral("The script procedure cannot run: the script that assigned it is gone"));
    return *m_program;
}

Value TScriptProcedure::Invoke(std::vector<Value> AArgs) const
{
    return LiveProgram().Invoke(m_proc, std::move(AArgs));
}

TNotifyEvent NotifyEventOf(HostCall& hc, int AArgIndex)
{
    // A nil argument yields an empty TNotifyEvent, so the host sees no handler at all.
    TScriptProcedure proc(hc.program, hc.Arg(AArgIndex));
    if (!proc.Assigned())
        return {};
    // The lambda holds its own copy of proc, and Sender is wrapped through the live program's
    // registry each time the event fires.
    return [proc](QObject* Sender) { proc.Invoke({proc.LiveProgram().GetRegistry().WrapQObject(Sender)}); };
}

namespace {

QHash<ClassInfo*, THostViewClass>& HostViewClasses()
{
    // A function-local static, so there is one table per process, shared by every registry and
    // built on first use.
    static QHash<ClassInfo*, THostViewClass> classes;
    return classes;
}

} // namespace

void RegisterHostViewClass(ClassInfo* AClass, const THostViewClass& AHostClass)
{
    // Registering the same ClassInfo again replaces its earlier entry.
    HostViewClasses().insert(AClass, AHostClass);
}

const THostViewClass& HostViewClassOf(const Value& AClassRef, const QString& AWhat)
{
    // A value of any kind other than ClassRef is treated as a nil class.
    auto* cls = AClassRef.kind == ValueKind::ClassRef ? static_cast<ClassInfo*>(AClassRef.address) : nullptr;
    if (!cls)
        throw rtl::EArgumentException(QStringLiteral("%1: the class is nil").arg(AWhat));
    auto it = HostViewClasses().constFind(cls);
    // Only classes passed to RegisterHostViewClass are found, so classes declared by a script
    // always fail here.
    if (it == HostViewClasses().constEnd())
        throw rtl::ENotSupportedException(
            QStringLiteral("%1: the class %2 has no view in this client (classes declared by a script "
                           "cannot be used here)")
                .arg(AWhat, cls->name));
    return *it;
}

TCustomDataViewClass DataViewClassOfRef(const Value& AClassRef, const QString& AWhat)
{
    const THostViewClass& host = HostViewClassOf(AClassRef, AWhat);
    if (!host.DataView)
        throw rtl::EInvalidCast(QStringLiteral("%1: %2 is not a data view class")
                                    .arg(AWhat, QString::fromLatin1(host.MetaObject->className())));
    // The factory is copied out so the returned lambda does not refer to the table entry;
    // qobject_cast gives null when the created object is not a TCustomDataView.
    auto create = host.Create;
    return {host.MetaObject,
            [create](QObject* owner) { return qobject_cast<TCustomDataView*>(create(owner)); }};
}

Value ClassRefOf(Registry& reg, const QMetaObject* AMetaObject)
{
    // Walks from the most derived meta-object up to its bases and drops any namespace qualifier,
    // so "ns::TTableView" is looked up as "TTableView"; the first registered match wins, and a nil
    // ClassRef comes back when none matches or AMetaObject is null.
    for (const QMetaObject* mo = AMetaObject; mo; mo = mo->superClass())
        if (ClassInfo* cls =
                reg.FindClass(QString::fromLatin1(mo->className()).section(QLatin1String("::"), -1)))
            return Value::ClassRef(cls);
    return Value::ClassRef(nullptr);
}

} // namespace daview_binding

namespace {

using namespace daview_binding;

// The handler a script assigned to CustomDataPrintProc; the getter recognises it by type.
struct TScriptPrintProc
{
    TScriptProcedure proc;
    void operator()(TCustomData* AData, bool AShowDialog) const
    {
        // LiveProgram throws if the assigning script is gone, so the host handler fails rather
        // than running stale code.
        Registry& reg = proc.LiveProgram().GetRegistry();
        proc.Invoke({reg.WrapQObject(AData), Value::Boolean(AShowDialog)});
    }
};

// Host handlers handed to scripts as procedure values, so that assigning one back restores
// the very handler.
QHash<const Routine*, TCustomDataPrintProc>& HostPrintProcs()
{
    // Keyed by the routine that ReadPrintProc generated, which is how WritePrintProc recognises
    // its own procedures.
    static QHash<const Routine*, TCustomDataPrintProc> procs;
    return procs;
}

Value ReadPrintProc(Registry& reg)
{
    // No handler reads as a nil procedure.
    if (!CustomDataPrintProc)
        return Value::Proc(nullptr);
    // target returns null when the std::function holds something other than a TScriptPrintProc;
    // the original value is returned only to the same live program that assigned it.
    if (auto* script = CustomDataPrintProc.target<TScriptPrintProc>();
        script && script->proc.SameCode(pascal::Program::Current()))
        return script->proc.Proc();
    // A handler of the client (or of another script): a procedure that calls this handler.
    Routine* r = reg.NewRoutine();
    r->name = QStringLiteral("CustomDataPrintProc");
    r->kind = RoutineKind::Procedure;
    r->defined = true;
    ClassInfo* dataClass = reg.FindClass(QStringLiteral("TCustomData"));
    Param data;
    data.name = QStringLiteral("AData");
    // If TCustomData is not registered, the parameter is left untyped.
    data.type = dataClass ? dataClass->type : nullptr;
    Param showDialog;
    showDialog.name = QStringLiteral("AShowDialog");
    showDialog.type = reg.BooleanType();
    r->signature.params = {data, showDialog};
    // Capturing a copy keeps this routine bound to the current handler even after the global is
    // reassigned.
    const TCustomDataPrintProc handler = CustomDataPrintProc;
    r->host = [handler](HostCall& hc) {
        handler(HostConv<TCustomData*>::From(hc.Arg(0), hc.program->GetRegistry()), hc.BoolArg(1));
        return Value();
    };
    HostPrintProcs().insert(r, handler);
    return Value::Proc(r);
}

void WritePrintProc(const Value& v)
{
    TScriptProcedure proc(pascal::Program::Current(), v);
    // Assigning nil clears the global handler.
    if (!proc.Assigned()) {
        CustomDataPrintProc = nullptr;
        return;
    }
    if (v.kind == ValueKind::Proc) {
        // A routine generated by ReadPrintProc restores its host handler directly instead of being
        // wrapped as a script call.
        auto it = HostPrintProcs().constFind(static_cast<const Routine*>(v.address));
        if (it != HostPrintProcs().constEnd()) {
            CustomDataPrintProc = *it;
            return;
        }
    }
    // With no current program there is no script to call back, so a procedure value cannot be
    // kept.
    if (!proc.Program())
        throw rtl::EInvalidOperation(QStringLiteral("CustomDataPrintProc can only be assigned by a script"));
    CustomDataPrintProc = TScriptPrintProc{proc};
}

IPopupEditorForm* PopupFormOf(HostCall& hc)
{
    Value& v = hc.self;
    // Self must be a valid host box holding a QObject; anything else becomes null and fails the
    // cast below.
    QObject* object = v.kind == ValueKind::Host && v.box && v.Host()->Valid() && v.Host()->isQObject
                          ? v.Host()->qobject.data()
                          : nullptr;
    auto* form = dynamic_cast<IPopupEditorForm*>(object);
    if (!form)
        throw rtl::EInvalidCast(QStringLiteral("The object does not implement IPopupEditorForm"));
    return form;
}

void RegisterPopupEditorForm(Registry& reg)
{
    // Each method resolves self through PopupFormOf and converts its first argument to a
    // TPopupEditorWrapInfo through the calling program's registry.
    reg.ExtendClass(QStringLiteral("IPopupEditorForm"))
        .AddMethod("procedure DoPopupInit(Sender: TPopupEditorWrapInfo);",
                   [](HostCall& hc) {
                       PopupFormOf(hc)->DoPopupInit(
                           HostConv<TPopupEditorWrapInfo*>::From(hc.Arg(0), hc.program->GetRegistry()));
                       return Value();
                   })
        .AddMethod("procedure DoPopup(Sender: TPopupEditorWrapInfo);",
                   [](HostCall& hc) {
                       PopupFormOf(hc)->DoPopup(
                           HostConv<TPopupEditorWrapInfo*>::From(hc.Arg(0), hc.program->GetRegistry()));
                       return Value();
                   })
        .AddMethod("procedure DoPopupClose(Sender: TPopupEditorWrapInfo);",
                   [](HostCall& hc) {
                       PopupFormOf(hc)->DoPopupClose(
                           HostConv<TPopupEditorWrapInfo*>::From(hc.Arg(0), hc.program->GetRegistry()));
                       return Value();
                   })
        .AddMethod(
            "function DoModalDialog(Sender: TPopupEditorWrapInfo;      const AFilterText: string): Boolean;",
            [](HostCall& hc) {
                return Value::Boolean(PopupFormOf(hc)->DoModalDialog(
                    HostConv<TPopupEditorWrapInfo*>::From(hc.Arg(0), hc.program->GetRegistry()),
                    hc.StringArg(1)));
            });
}

} // namespace

void Register_App_DAView(pascal::Registry& reg)
{
    // A second call for the same registry returns at once, so nothing is registered twice.
    if (!reg.FirstRegistration(QStringLiteral("IMPORT_App_DAView")))
        return;
    // Shared framework types are registered first, outside the App_DAView namespace.
    RegisterFrameworkScriptTypes(reg);
    // The visual class library's members, which this namespace's widgets are used through.
    scripting::RegisterPlatformWidgets(reg);
    reg.BeginNamespace(QStringLiteral("App_DAView"));

    const std::pair<const char*, const char*> constants[] = {
        {"sDataNameMiscReport", "Misc_Report"},    {"sDataNameMiscReportParam", "Misc_ReportParam"},
        {"sDataViewName_Table", "TableView"},      {"sDataViewName_Card", "CardView"},
        {"sDataViewName_Tree", "TreeView"},        {"sDataViewName_Form", "FormView"},
        {"sPopupViewName_DictIME", "DictIME"},     {"sPopupViewName_AgeIME", "AgeIME"},
        {"sDeleteDataConfirm", "确定删除数据吗?"}, {"sControlHaveWrapped", "%s控件已包装"},
        {"sActionCategoryNavigate", "Navigate"},   {"sActionCategoryData", "Data"},
        {"sActionCategoryBusiness", "Business"},   {"sLayoutGroupOperation", "操作面板"},
        {"sLayoutGroupInput", "输入面板"},
    };
    // Names are read as Latin-1 and values as UTF-8, because some values hold non-ASCII text.
    for (const auto& [name, value] : constants)
        reg.AddConstant(QString::fromLatin1(name), QString::fromUtf8(value));

    // Both accessors capture reg by reference, so the registry must outlive the variable; the
    // getter wraps whatever pointer the global holds at the time of each read.
    reg.AddVariable(
        QStringLiteral("PopupEditorWrapper: TPopupEditorWrapper;"),
        [&reg] { return reg.WrapQObject(PopupEditorWrapper); },
        [&reg](const Value& v) {
            PopupEditorWrapper = HostConv<TPopupEditorWrapper*>::From(const_cast<Value&>(v), reg);
        });
    reg.AddVariable(
        QStringLiteral("CustomDataPrintProc: TCustomDataPrintProc;"), [&reg] { return ReadPrintProc(reg); },
        [](const Value& v) { WritePrintProc(v); });

    RegisterPopupEditorForm(reg);

    // The dialog is upcast to QObject so BindFunction can wrap it as a script object.
    reg.AddRoutine(QStringLiteral("function DictIME: TDictIMEDialog;"),
                   BindFunction([] { return static_cast<QObject*>(::DictIME()); }));
    reg.AddRoutine(
        QStringLiteral("function GetDataViewClass(ADataViewType: TDataViewType): TCustomDataViewClass;"),
        [](HostCall& hc) {
            // The integer argument is cast straight to TDataViewType, and the result is mapped
            // back to a script class through its meta-object chain.
            const TCustomDataViewClass cls = GetDataViewClass(TDataViewType(hc.IntArg(0)));
            return ClassRefOf(hc.program->GetRegistry(), cls.MetaObject);
        });
    reg.AddRoutine(QStringLiteral("function EditData(ACustomData: TCustomData): Boolean;"),
                   BindFunction([](TCustomData* ACustomData) { return EditData(ACustomData); }));

    RegisterPluginManager(reg);
    RegisterDataViews(reg);
    RegisterDialogsAndEditors(reg);
}

void InitializeIMPORT_App_DAView()
{
    // Registers into the process-wide registry; repeat calls are ignored by the FirstRegistration
    // guard.
    Register_App_DAView(pascal::Registry::Global());
}
