// App_Common for scripts: views, the plug-in manager, the main view contract, operations and
// their actions.
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/OperationAction.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_Common/views/BaseViewClass.h"
#include "framework/App_Common/views/BaseViewPluginManager.h"
#include "framework/App_Common/views/LogView.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/ScriptBindings/App_Common/CommonBind.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"

#include <QHash>
#include <QVariant>

using namespace pascal;
using namespace commonbind;

namespace {

// A TOperations handle: AppCore's registry reads as freed once the core goes.
Value WrapOperations(Registry& reg, TOperations* operations)
{
    // Only the core's own registry is wrapped as a part of AppCore; any other TOperations, and
    // nil, goes through the ordinary HostConv conversion.
    if (operations && AppCore && operations == AppCore->Operations()) {
        WatchOwner(AppCore);
        return WrapPart(reg, AppCore, operations, QStringLiteral("TOperations"));
    }
    return HostConv<TOperations*>::To(operations, reg);
}

// An object property holds host objects only: a script object has no place in a QPointer.
QObject* HostObjectArg(HostCall& hc, int index, const QString& member)
{
    // A value of kind Obj with a box is a script object and is rejected with EInvalidCast naming
    // the member; any other value, nil included, is passed to QObjectArg.
    Value& v = hc.Arg(index);
    if (v.kind == ValueKind::Obj && v.box)
        throw rtl::EInvalidCast(QStringLiteral("%1 holds objects of the client only").arg(member));
    return QObjectArg(v);
}

// Any program of the registry: host constructors need one to reach the registry.
Program& ProgramFor(Registry& reg)
{
    // One Program per registry is created on first use and reused on later calls; the map and the
    // programs it holds are never freed.
    static QHash<Registry*, Program*> programs; // kept for the process: view classes outlive scripts
    Program*& program = programs[&reg];
    if (!program)
        program = new Program(reg);
    return *program;
}

// A view class from a class reference a script assigned: the view is made by the host class's
// own constructor, as `ViewClass.Create(Owner)` in a script would make it.
TBaseViewClass ViewClassFromScript(Registry& reg, ClassInfo* cls)
{
    // Walks cls and its parents looking for TBaseView; if FindClass returns nil, no class matches
    // and every assignment is rejected with EInvalidCast.
    ClassInfo* baseView = reg.FindClass(QStringLiteral("TBaseView"));
    bool derives = false;
    for (ClassInfo* c = cls; c && !derives; c = c->parent)
        derives = c == baseView;
    if (!derives)
        throw rtl::EInvalidCast(
            QStringLiteral("TViewOperation.ViewClass: %1 is not a view class").arg(cls->name));
    // A script-defined class is refused even when it derives from TBaseView, because only a host
    // constructor can be called from the Create function below.
    if (!cls->isHost)
        throw rtl::ENotSupportedException(
            QStringLiteral("TViewOperation.ViewClass: the script class %1 cannot make views yet; assign a "
                           "view class of the client")
                .arg(cls->name));
    TBaseViewClass viewClass;
    // MetaObject is always TBaseView's, whatever class was assigned; the class actually made is
    // decided by the constructor found below.
    viewClass.MetaObject = &TBaseView::staticMetaObject;
    // Create captures reg by reference and cls by pointer and runs later, whenever the view
    // operation needs its view, not when the class is assigned.
    viewClass.Create = [&reg, cls](QObject* owner) -> TBaseView* {
        const std::vector<Routine*>* ctors = cls->findMethods(QStringLiteral("create"));
        const Routine* ctor = nullptr;
        // Scans the methods named create for host constructors; if more than one matches, the last
        // one in the list is used.
        if (ctors)
            for (const Routine* r : *ctors)
                if (r->kind == RoutineKind::Constructor && r->host)
                    ctor = r;
        if (!ctor)
            throw rtl::Exception(QStringLiteral("%1 has no constructor").arg(cls->name));
        Program& program = ProgramFor(reg);
        // The owner is wrapped as the constructor's single argument, or passed as nil when there
        // is none, as Create(Owner) would receive it in a script.
        Value args[1] = {owner ? reg.WrapQObject(owner) : Value::Nil()};
        HostCall hc;
        // The call is built by hand with a class reference as self, as if a script had called
        // cls.Create, using the registry's Program from ProgramFor.
        hc.self = Value::ClassRef(cls);
        hc.cls = cls;
        hc.args = args;
        hc.argc = 1;
        hc.program = &program;
        hc.routine = ctor;
        const Value made = ctor->host(hc);
        QObject* object = QObjectArg(made);
        auto* view = qobject_cast<TBaseView*>(object);
        // When the constructor makes something that is not a TBaseView, the object is deleted
        // before EInvalidCast, so no stray object is left behind.
        if (!view) {
            delete object;
            throw rtl::EInvalidCast(QStringLiteral("%1.Create did not make a view").arg(cls->name));
        }
        scripting::ReleaseScriptCreated(view); // the operation owns it now
        // InitView runs only after the view has been released from script ownership and shown to
        // be a TBaseView.
        view->InitView();
        return view;
    };
    return viewClass;
}

// Dynamic property name on a TViewOperation holding, as a quintptr, the ClassInfo a script
// assigned to ViewClass, so the getter can return that same class.
const char* const ScriptViewClassProperty = "ozyScriptViewClass";

// Extends TBaseView with its constructor, DoExecute, BuildAction and the view properties, and sets
// its free operation.
void RegisterBaseView(Registry& reg)
{
    auto cls = reg.ExtendClass(QStringLiteral("TBaseView"));
    SetFreeOperation<TBaseView>(reg, QStringLiteral("TBaseView"));
    ClassInfo* info = cls.Info();
    cls.AddMethod(
           QStringLiteral("constructor Create(AOwner: TComponent); override;"),
           [info](HostCall& hc) {
               // Reached for a derived class only when that class has no constructor of its own.
               if (hc.cls && hc.cls != info)
                   throw rtl::ENotSupportedException(
                       QStringLiteral("%1.Create: the class has no constructor of its own in this client")
                           .arg(hc.cls->name));
               // Only an ownerless view is marked with ScriptMade; a view created with an owner is
               // not.
               QObject* owner = QObjectArg(hc.Arg(0));
               TBaseView* view = CreateView<TBaseView>(owner);
               if (!owner)
                   ScriptMade(static_cast<QObject*>(view));
               return hc.program->GetRegistry().WrapQObject(view);
           })
        .AddMethod(QStringLiteral("destructor Destroy(); override;"),
                   DestroyMethod<TBaseView>(QStringLiteral("TBaseView")))
        .AddMethod(
            QStringLiteral(
                "function DoExecute(CommandID: Integer; const Param: array of Variant): Variant; virtual;"),
            BindMethod([](TBaseView* self, int command, QVariantList param) {
                return QVariant(self->DoExecute(command, param));
            }))
        .AddMethod(QStringLiteral(
                       "function BuildAction(ACaption, AImageName, AHint: string;  AOnUpdate, AOnExecute: "
                       "TNotifyEvent; AShortCut: Integer; ATag: Integer): TAction;"),
                   [](HostCall& hc) {
                       // Arguments 3 and 4 become notify events, and the integer shortcut in
                       // argument 5 is converted with WordToShortCut before BuildAction receives
                       // it.
                       TAction* action = Self<TBaseView>(hc)->BuildAction(
                           hc.StringArg(0), hc.StringArg(1), hc.StringArg(2), NotifyEventArg(hc, 3),
                           NotifyEventArg(hc, 4), WordToShortCut(int(hc.IntArg(5))), int(hc.IntArg(6)));
                       return hc.program->GetRegistry().WrapQObject(action);
                   });
    cls.AddAccessorProperty(QStringLiteral("FreeOnClose"), QStringLiteral("Boolean"),
                            BindMethod([](TBaseView* self) { return self->FreeOnClose(); }));
    cls.AddAccessorProperty(QStringLiteral("Operation"), QStringLiteral("TBaseOperation"),
                            BindMethod([](TBaseView* self) { return self->Operation(); }),
                            BindMethod([](TBaseView* self, TBaseOperation* v) { self->SetOperation(v); }));
    cls.AddAccessorProperty(QStringLiteral("ViewActions"), QStringLiteral("TActionList"),
                            BindMethod([](TBaseView* self) { return self->ViewActions(); }),
                            BindMethod([](TBaseView* self, TActionList* v) { self->SetViewActions(v); }));
    cls.AddAccessorProperty(QStringLiteral("ImageName"), QStringLiteral("string"),
                            BindMethod([](TBaseView* self) { return self->ImageName(); }));
    cls.AddAccessorProperty(QStringLiteral("HelpContent"), QStringLiteral("string"),
                            BindMethod([](TBaseView* self) { return self->HelpContent(); }),
                            BindMethod([](TBaseView* self, QString v) { self->SetHelpContent(v); }));
    cls.AddAccessorProperty(QStringLiteral("State"), QStringLiteral("TViewState"),
                            BindMethod([](TBaseView* self) { return int(self->State()); }),
                            BindMethod([](TBaseView* self, int v) {
                                // Only vsShowing and vsHiding are accepted; any other integer
                                // raises ERangeError and leaves the state unchanged.
                                if (v != vsShowing && v != vsHiding)
                                    throw rtl::ERangeError(
                                        QStringLiteral("Range check error: view state %1").arg(v));
                                self->SetState(TViewState(v));
                            }));
}

// Extends TBaseViewPluginManager with its constructor, plugging in operations, enumeration and its
// plug-in settings.
void RegisterPluginManager(Registry& reg)
{
    auto cls = reg.ExtendClass(QStringLiteral("TBaseViewPluginManager"));
    SetFreeOperation<TBaseViewPluginManager>(reg, QStringLiteral("TBaseViewPluginManager"));
    cls.AddMethod(QStringLiteral("constructor Create(AOwner: TComponent); override;"),
                  [](HostCall& hc) {
                      QObject* owner = QObjectArg(hc.Arg(0));
                      auto* manager = new TBaseViewPluginManager(owner);
                      if (!owner)
                          ScriptMade(static_cast<QObject*>(manager));
                      return hc.program->GetRegistry().WrapQObject(manager);
                  })
        .AddMethod(QStringLiteral("destructor Destroy(); override;"),
                   DestroyMethod<TBaseViewPluginManager>(QStringLiteral("TBaseViewPluginManager")))
        .AddMethod(QStringLiteral("procedure PluginOperations(AOperations: TOperations);"),
                   BindMethod([](TBaseViewPluginManager* self, TOperations* operations) {
                       // A nil TOperations is silently ignored here, whereas PluginOperation below
                       // raises EAccessViolation for a nil operation.
                       if (operations)
                           self->PluginOperations(operations);
                   }))
        .AddMethod(QStringLiteral("procedure PluginOperation(AOperation: TBaseOperation); virtual;"),
                   BindMethod([](TBaseViewPluginManager* self, TBaseOperation* operation) {
                       if (!operation)
                           throw rtl::EAccessViolation(
                               QStringLiteral("Access violation: the operation is nil"));
                       self->PluginOperation(operation);
                   }))
        .AddMethod(QStringLiteral("procedure ForEach(AEnumProc: TOperationEnumProc);"), [](HostCall& hc) {
            auto* self = Self<TBaseViewPluginManager>(hc);
            TScriptHandler handler(hc, hc.Arg(0));
            // An unassigned callback returns at once; otherwise each operation is passed to the
            // script procedure as a wrapped QObject, as in TOperations.ForEach.
            if (!handler.Assigned())
                return Value();
            self->ForEach(
                [&handler](TBaseOperation* op) { handler.Call({handler.Registry().WrapQObject(op)}); });
            return Value();
        });
    cls.AddAccessorProperty(
        QStringLiteral("PluginContainer"), QStringLiteral("TBaseView"),
        BindMethod([](TBaseViewPluginManager* self) { return self->PluginContainer(); }),
        BindMethod([](TBaseViewPluginManager* self, TBaseView* v) { self->SetPluginContainer(v); }));
    cls.AddAccessorProperty(QStringLiteral("PluginFlag"), QStringLiteral("Integer"),
                            BindMethod([](TBaseViewPluginManager* self) { return self->PluginFlag(); }),
                            BindMethod([](TBaseViewPluginManager* self, int v) { self->SetPluginFlag(v); }));
    // The untyped pointer list of the original library has no script binding in this client.
    cls.AddAccessorProperty(QStringLiteral("PluginList"), QStringLiteral("TList"), [](HostCall&) -> Value {
        NotAvailable(QStringLiteral("TBaseViewPluginManager.PluginList"));
    });
    cls.AddAccessorProperty(
        QStringLiteral("DefaultOperation"), QStringLiteral("TBaseOperation"),
        BindMethod([](TBaseViewPluginManager* self) { return self->DefaultOperation(); }));
}

void RegisterLogView(Registry& reg)
{
    // Extends TLogView with a constructor and destructor only; an ownerless log view is marked
    // with ScriptMade like the other views.
    auto cls = reg.ExtendClass(QStringLiteral("TLogView"));
    cls.AddMethod(QStringLiteral("constructor Create(AOwner: TComponent); override;"),
                  [](HostCall& hc) {
                      QObject* owner = QObjectArg(hc.Arg(0));
                      TLogView* view = CreateView<TLogView>(owner);
                      if (!owner)
                          ScriptMade(static_cast<QObject*>(view));
                      return hc.program->GetRegistry().WrapQObject(view);
                  })
        .AddMethod(QStringLiteral("destructor Destroy(); override;"),
                   DestroyMethod<TLogView>(QStringLiteral("TLogView")));
}

void RegisterMainView(Registry& reg)
{
    // Extends TMainView with its view navigation methods and read-only properties; scripts can use
    // an existing main view but cannot create one.
    auto cls = reg.ExtendClass(QStringLiteral("TMainView"));
    cls.AddMethod(QStringLiteral("procedure ShowView(View: TBaseView); virtual;"),
                  BindMethod([](TMainView* self, TBaseView* view) { self->ShowView(view); }))
        .AddMethod(QStringLiteral("procedure CloseView(); virtual;"),
                   BindMethod([](TMainView* self) { self->CloseView(); }))
        .AddMethod(QStringLiteral("procedure PreviousView(); virtual;"),
                   BindMethod([](TMainView* self) { self->PreviousView(); }))
        .AddMethod(QStringLiteral("procedure NextView(); virtual;"),
                   BindMethod([](TMainView* self) { self->NextView(); }))
        .AddMethod(QStringLiteral("procedure HideAllView(); virtual;"),
                   BindMethod([](TMainView* self) { self->HideAllView(); }))
        // The main window is the shell's own; the contract alone cannot make one.
        .AddMethod(QStringLiteral("constructor Create(AOwner: TComponent); virtual;"),
                   [](HostCall&) -> Value { NotAvailable(QStringLiteral("TMainView.Create")); });
    // The main menu is wrapped with WrapQObject explicitly, not through BindMethod.
    cls.AddAccessorProperty(QStringLiteral("MainMenu"), QStringLiteral("TMainMenu"), [](HostCall& hc) {
        return hc.program->GetRegistry().WrapQObject(Self<TMainView>(hc)->MainMenu());
    });
    cls.AddAccessorProperty(QStringLiteral("ActionList"), QStringLiteral("TActionList"),
                            BindMethod([](TMainView* self) { return self->ActionList(); }));
    cls.AddAccessorProperty(QStringLiteral("ViewCount"), QStringLiteral("Integer"),
                            BindMethod([](TMainView* self) { return self->ViewCount(); }));
    cls.AddAccessorProperty(QStringLiteral("ActiveView"), QStringLiteral("TBaseView"),
                            BindMethod([](TMainView* self) { return self->ActiveView(); }));
    cls.AddAccessorProperty(QStringLiteral("ViewSubject"), QStringLiteral("TSubject"), [](HostCall& hc) {
        auto* self = Self<TMainView>(hc);
        // WatchOwner on the main view precedes the wrap, so the subject handle is linked to the
        // view that owns it.
        WatchOwner(self);
        return WrapPart(hc.program->GetRegistry(), self, self->ViewSubject(), QStringLiteral("TSubject"));
    });
}

// Extends TOperationAction with an owner constructor, its Operation link and a NotifySender that
// accepts host objects only.
void RegisterOperationAction(Registry& reg)
{
    auto cls = reg.ExtendClass(QStringLiteral("TOperationAction"));
    SetFreeOperation<TOperationAction>(reg, QStringLiteral("TOperationAction"));
    cls.AddMethod(QStringLiteral("constructor Create(AOwner: TComponent); virtual;"), [](HostCall& hc) {
        QObject* owner = QObjectArg(hc.Arg(0));
        auto* action = new TOperationAction(owner);
        if (!owner)
            ScriptMade(static_cast<QObject*>(action));
        return hc.program->GetRegistry().WrapQObject(action);
    });
    cls.AddAccessorProperty(
        QStringLiteral("Operation"), QStringLiteral("TBaseOperation"),
        BindMethod([](TOperationAction* self) { return self->Operation(); }),
        BindMethod([](TOperationAction* self, TBaseOperation* v) { self->SetOperation(v); }));
    cls.AddAccessorProperty(
        QStringLiteral("NotifySender"), QStringLiteral("TObject"),
        [](HostCall& hc) {
            // The getter wraps whatever QObject the action holds; the setter goes through
            // HostObjectArg and so rejects script objects.
            return hc.program->GetRegistry().WrapQObject(Self<TOperationAction>(hc)->NotifySender());
        },
        [](HostCall& hc) {
            Self<TOperationAction>(hc)->SetNotifySender(
                HostObjectArg(hc, 0, QStringLiteral("TOperationAction.NotifySender")));
            return Value();
        });
}

template <class T> HostFn OperationConstructor()
{
    // Shared by TBaseOperation, TProcOperation and TViewOperation: the ID comes from argument 0,
    // and the owner is converted only when argc > 1, since AOwner may be omitted and then defaults
    // to nil.
    return [](HostCall& hc) {
        Registry& reg = hc.program->GetRegistry();
        auto* operation =
            new T(hc.StringArg(0), hc.argc > 1 ? HostConv<TOperations*>::From(hc.Arg(1), reg) : nullptr);
        // Every operation made here is marked with ScriptMade, even when an owner registry is
        // given, unlike the views that skip ScriptMade when they have an owner.
        ScriptMade(static_cast<QObject*>(operation));
        return reg.WrapQObject(operation);
    };
}

void RegisterBaseOperation(Registry& reg)
{
    auto cls = reg.ExtendClass(QStringLiteral("TBaseOperation"));
    // The free operation is set before the FirstRegistration check, so it applies even when the
    // engine registered the members first.
    SetFreeOperation<TBaseOperation>(reg, QStringLiteral("TBaseOperation"));
    // The script engine registers a few members itself when it starts before these bindings (its
    // unit tests); whichever comes first is the class's one set of members.
    if (!reg.FirstRegistration(QStringLiteral("TBaseOperation members")))
        return;
    cls.AddMethod(
           QStringLiteral("constructor Create(const AID: string; AOwner: TOperations = nil); virtual;"),
           OperationConstructor<TBaseOperation>())
        .AddMethod(QStringLiteral("destructor Destroy(); override;"),
                   DestroyMethod<TBaseOperation>(QStringLiteral("TBaseOperation")))
        .AddMethod(
            QStringLiteral("function NewSeparator(const AID, ACategory, AOrder: string): TBaseOperation;"),
            BindMethod([](TBaseOperation*, QString id, QString category, QString order) {
                // self is ignored; the separator comes from the free NewSeparator function built
                // from the three strings.
                return NewSeparator(id, category, order);
            }))
        .AddMethod(QStringLiteral("function BuildAction(const ACaption, AImageName: string; AOnUpdate,      "
                                  "AOnExecute: TNotifyEvent; ATag: Integer): TOperationAction;"),
                   [](HostCall& hc) {
                       TOperationAction* action = Self<TBaseOperation>(hc)->BuildAction(
                           hc.StringArg(0), hc.StringArg(1), NotifyEventArg(hc, 2), NotifyEventArg(hc, 3),
                           int(hc.IntArg(4)));
                       return hc.program->GetRegistry().WrapQObject(action);
                   })
        .AddMethod(QStringLiteral("function GetOperationAction(AOwner: TBaseView): TOperationAction;"),
                   BindMethod([](TBaseOperation* self, TBaseView* owner) {
                       // A nil view raises EAccessViolation before GetOperationAction is called.
                       if (!owner)
                           throw rtl::EAccessViolation(QStringLiteral("Access violation: the view is nil"));
                       return self->GetOperationAction(owner);
                   }))
        .AddMethod(QStringLiteral("procedure LoadState(AIniFile: TIniFile); virtual;"),
                   BindMethod([](TBaseOperation* self, rtl::TIniFile* ini) {
                       if (!ini)
                           throw rtl::EAccessViolation(
                               QStringLiteral("Access violation: the ini file is nil"));
                       self->LoadState(ini);
                   }))
        .AddMethod(QStringLiteral("procedure SaveState(AIniFile: TIniFile); virtual;"),
                   BindMethod([](TBaseOperation* self, rtl::TIniFile* ini) {
                       if (!ini)
                           throw rtl::EAccessViolation(
                               QStringLiteral("Access violation: the ini file is nil"));
                       self->SaveState(ini);
                   }))
        .AddMethod(
            QStringLiteral(
                "function Execute(CommandID: Integer; const Param: array of Variant): Variant; virtual;"),
            BindMethod([](TBaseOperation* self, int command, QVariantList param) {
                return QVariant(self->Execute(command, param));
            }));
    cls.AddAccessorProperty(QStringLiteral("GUID"), QStringLiteral("string"),
                            BindMethod([](TBaseOperation* self) { return self->GUID(); }));
    cls.AddAccessorProperty(QStringLiteral("Enabled"), QStringLiteral("Boolean"),
                            BindMethod([](TBaseOperation* self) { return self->Enabled(); }),
                            BindMethod([](TBaseOperation* self, bool v) { self->SetEnabled(v); }));
    cls.AddAccessorProperty(QStringLiteral("Caption"), QStringLiteral("string"),
                            BindMethod([](TBaseOperation* self) { return self->Caption(); }),
                            BindMethod([](TBaseOperation* self, QString v) { self->SetCaption(v); }));
    cls.AddAccessorProperty(QStringLiteral("Hint"), QStringLiteral("string"),
                            BindMethod([](TBaseOperation* self) { return self->Hint(); }),
                            BindMethod([](TBaseOperation* self, QString v) { self->SetHint(v); }));
    cls.AddAccessorProperty(QStringLiteral("Checked"), QStringLiteral("Boolean"),
                            BindMethod([](TBaseOperation* self) { return self->Checked(); }),
                            BindMethod([](TBaseOperation* self, bool v) { self->SetChecked(v); }));
    cls.AddAccessorProperty(QStringLiteral("Visible"), QStringLiteral("Boolean"),
                            BindMethod([](TBaseOperation* self) { return self->Visible(); }),
                            BindMethod([](TBaseOperation* self, bool v) { self->SetVisible(v); }));
    cls.AddAccessorProperty(QStringLiteral("Category"), QStringLiteral("string"),
                            BindMethod([](TBaseOperation* self) { return self->Category(); }),
                            BindMethod([](TBaseOperation* self, QString v) { self->SetCategory(v); }));
    cls.AddAccessorProperty(QStringLiteral("ImageName"), QStringLiteral("string"),
                            BindMethod([](TBaseOperation* self) { return self->ImageName(); }),
                            BindMethod([](TBaseOperation* self, QString v) { self->SetImageName(v); }));
    cls.AddAccessorProperty(QStringLiteral("Order"), QStringLiteral("string"),
                            BindMethod([](TBaseOperation* self) { return self->Order(); }),
                            BindMethod([](TBaseOperation* self, QString v) { self->SetOrder(v); }));
    // The shortcut is exposed as an integer word: the getter converts with ShortCutToWord and the
    // setter converts back with WordToShortCut.
    cls.AddAccessorProperty(
        QStringLiteral("ShortKey"), QStringLiteral("TShortCut"),
        BindMethod([](TBaseOperation* self) { return ShortCutToWord(self->ShortKey()); }),
        BindMethod([](TBaseOperation* self, int v) { self->SetShortKey(WordToShortCut(v)); }));
    cls.AddAccessorProperty(QStringLiteral("Flag"), QStringLiteral("Integer"),
                            BindMethod([](TBaseOperation* self) { return self->Flag(); }),
                            BindMethod([](TBaseOperation* self, int v) { self->SetFlag(v); }));
    cls.AddAccessorProperty(QStringLiteral("Access"), QStringLiteral("string"),
                            BindMethod([](TBaseOperation* self) { return self->Access(); }),
                            BindMethod([](TBaseOperation* self, QString v) { self->SetAccess(v); }));
    cls.AddAccessorProperty(
        QStringLiteral("Data"), QStringLiteral("TObject"),
        [](HostCall& hc) { return hc.program->GetRegistry().WrapQObject(Self<TBaseOperation>(hc)->Data()); },
        [](HostCall& hc) {
            // Data takes host objects only; a script object raises EInvalidCast through
            // HostObjectArg.
            Self<TBaseOperation>(hc)->SetData(HostObjectArg(hc, 0, QStringLiteral("TBaseOperation.Data")));
            return Value();
        });
    cls.AddAccessorProperty(QStringLiteral("Clicks"), QStringLiteral("Integer"),
                            BindMethod([](TBaseOperation* self) { return self->Clicks(); }),
                            BindMethod([](TBaseOperation* self, int v) { self->SetClicks(v); }));
    cls.AddAccessorProperty(
        QStringLiteral("Owner"), QStringLiteral("TOperations"),
        [](HostCall& hc) {
            // The owner is returned through WrapOperations, so AppCore's own registry comes back
            // as a part of the core.
            return WrapOperations(hc.program->GetRegistry(), Self<TBaseOperation>(hc)->Owner());
        },
        BindMethod([](TBaseOperation* self, TOperations* v) { self->SetOwner(v); }));
    cls.AddAccessorProperty(QStringLiteral("CustomAttributes"), QStringLiteral("TStrings"), [](HostCall& hc) {
        auto* self = Self<TBaseOperation>(hc);
        WatchOwner(self);
        return WrapPart(hc.program->GetRegistry(), self,
                        static_cast<rtl::TStrings*>(&self->CustomAttributes()), QStringLiteral("TStrings"));
    });
    cls.AddAccessorProperty(QStringLiteral("State"), QStringLiteral("TOperationState"),
                            BindMethod([](TBaseOperation* self) { return int(self->State()); }),
                            BindMethod([](TBaseOperation* self, int v) {
                                // Values outside osCreating..osRemoving raise ERangeError and
                                // SetState is not called.
                                if (v < osCreating || v > osRemoving)
                                    throw rtl::ERangeError(
                                        QStringLiteral("Range check error: operation state %1").arg(v));
                                self->SetState(TOperationState(v));
                            }));
    cls.AddAccessorProperty(QStringLiteral("Actions"), QStringLiteral("TActionList"),
                            BindMethod([](TBaseOperation* self) { return self->Actions(); }));
}

void RegisterProcOperation(Registry& reg)
{
    // TProcOperation gets only the shared constructor; its other members come from TBaseOperation.
    reg.ExtendClass(QStringLiteral("TProcOperation"))
        .AddMethod(
            QStringLiteral("constructor Create(const AID: string; AOwner: TOperations = nil); virtual;"),
            OperationConstructor<TProcOperation>());
}

void RegisterViewOperation(Registry& reg)
{
    // Extends TViewOperation with a destructor, the shared constructor, the read-only View and the
    // ViewClass property, which takes a class reference from a script.
    auto cls = reg.ExtendClass(QStringLiteral("TViewOperation"));
    cls.AddMethod(QStringLiteral("destructor Destroy(); override;"),
                  DestroyMethod<TViewOperation>(QStringLiteral("TViewOperation")))
        .AddMethod(
            QStringLiteral("constructor Create(const AID: string; AOwner: TOperations = nil); virtual;"),
            OperationConstructor<TViewOperation>());
    cls.AddAccessorProperty(QStringLiteral("View"), QStringLiteral("TBaseView"),
                            BindMethod([](TViewOperation* self) { return self->View(); }));
    cls.AddAccessorProperty(
        QStringLiteral("ViewClass"), QStringLiteral("TBaseViewClass"),
        [](HostCall& hc) {
            auto* self = Self<TViewOperation>(hc);
            Registry& reg = hc.program->GetRegistry();
            // The class a script assigned is returned first, read back from the stored quintptr;
            // otherwise the host's view class is looked up by its ClassName, and an empty view
            // class gives a nil class reference.
            const QVariant assigned = self->property(ScriptViewClassProperty);
            if (assigned.isValid())
                return Value::ClassRef(reinterpret_cast<ClassInfo*>(assigned.value<quintptr>()));
            const TBaseViewClass viewClass = self->GetViewClass();
            return Value::ClassRef(viewClass ? reg.FindClass(viewClass.ClassName()) : nullptr);
        },
        [](HostCall& hc) {
            auto* self = Self<TViewOperation>(hc);
            const Value& v = hc.Arg(0);
            // Any value that is not a class reference, nil included, clears both the operation's
            // view class and the stored property.
            auto* cls = v.kind == ValueKind::ClassRef ? static_cast<ClassInfo*>(v.address) : nullptr;
            if (!cls) {
                self->SetViewClass({});
                self->setProperty(ScriptViewClassProperty, QVariant());
                return Value();
            }
            // ViewClassFromScript throws before SetViewClass or setProperty run, so a rejected
            // class leaves the previous assignment in place.
            self->SetViewClass(ViewClassFromScript(hc.program->GetRegistry(), cls));
            self->setProperty(ScriptViewClassProperty, QVariant::fromValue(quintptr(cls)));
            return Value();
        });
}

} // namespace

// Extends the view, plug-in, main view, action and operation classes in turn, each through its own
// register function.
void RegisterAppCommonViews(Registry& reg)
{
    RegisterBaseView(reg);
    RegisterPluginManager(reg);
    RegisterLogView(reg);
    RegisterMainView(reg);
    RegisterOperationAction(reg);
    RegisterBaseOperation(reg);
    RegisterProcOperation(reg);
    RegisterViewOperation(reg);
}
