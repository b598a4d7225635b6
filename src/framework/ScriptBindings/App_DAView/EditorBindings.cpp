// The other App_DAView classes: the layout plug-in manager, the data-view operation, the
// dictionary and age dialogs, the pop-up editor wrapper with its wrap infos and the report
// configuration view.
#include "framework/App_Class/views/AgeIMEDialog.h"
#include "framework/App_Class/views/BaseLayoutView.h"
#include "framework/App_Class/views/PopupEditors.h"
#include "framework/App_Common/BaseOperation.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DAView/views/DictManageView.h"
#include "framework/App_DAView/views/FormDataView.h"
#include "framework/App_DAView/views/ReportConfigView.h"
#include "framework/ScriptBindings/App_DAView/DAViewBinding.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/widgets/dbeditors/EditProperties.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QAction>
#include <QHash>
#include <QPair>
#include <QUuid>
#include <QWidget>

#include <algorithm>

#include <memory>

namespace daview_binding {

namespace {

using namespace pascal;

// Works like an owner lookup: non-host, empty or non-QObject arguments give nullptr. A freed
// object raises EAccessViolation naming its class, or with an empty name when the box has no
// class.
QObject* QObjectArg(HostCall& hc, int AIndex)
{
    Value& v = hc.Arg(AIndex);
    if (v.kind != ValueKind::Host || !v.box)
        return nullptr;
    HostBox* box = v.Host();
    if (!box->Valid())
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the %1 object was freed")
                                        .arg(box->cls ? box->cls->name : QString()));
    return box->isQObject ? box->qobject.data() : nullptr;
}

// Marks the class as holding QObjects and makes its Destroy delete through QObject*.
void FreeQObjectOnDestroy(ClassInfo* cls)
{
    cls->ops.isQObject = true;
    cls->ops.destroy = scripting::ScriptFree(cls->name, [](void* p) { delete static_cast<QObject*>(p); });
}

// Gives Destroy the shared destroy path, which ends in the class's ops.destroy.
HostFn Destructor()
{
    return scripting::DestroyThroughClass;
}

// A TStrings over a string list of a wrap info, so scripts read (and, where the list is the
// info's own, change) the very list.
class TStringListView : public rtl::TStrings
{
public:
    // The view does not own the list, so the wrap info holding it must outlive the view. When
    // AReadOnly is set, every change (set, insert, delete, clear) raises EStringListError.
    TStringListView(QStringList* AList, bool AReadOnly) : m_list(AList), m_readOnly(AReadOnly) {}

    // Count is read live from the list, so changes made by the wrap info itself show up
    // immediately.
    int Count() const override { return int(m_list->size()); }
    QString Strings(int index) const override
    {
        check(index);
        return m_list->at(index);
    }
    void SetStrings(int index, const QString& s) override
    {
        writable();
        check(index);
        (*m_list)[index] = s;
    }
    // The list holds strings only. Every valid index yields nil, and an out-of-range index raises.
    QObject* Objects(int index) const override
    {
        check(index);
        return nullptr;
    }
    // Raises even on a writable view, because there is nowhere to store an object.
    void SetObjects(int, QObject*) override
    {
        throw rtl::EStringListError(QStringLiteral("This list holds no objects"));
    }
    // Insert accepts index == size to append: a list of 3 takes indexes 0 to 3, and 4 raises.
    void Insert(int index, const QString& s) override
    {
        writable();
        if (index < 0 || index > m_list->size())
            throw rtl::EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
        m_list->insert(index, s);
    }
    // The index is checked before removal, so deleting past the end raises instead of reaching
    // QStringList.
    void Delete(int index) override
    {
        writable();
        check(index);
        m_list->removeAt(index);
    }
    // Clearing empties the wrap info's own list, not a copy.
    void Clear() override
    {
        writable();
        m_list->clear();
    }

private:
    // The valid range is 0 to size-1: on a list of 3, index 3 or -1 raises "List index out of
    // bounds".
    void check(int index) const
    {
        if (index < 0 || index >= m_list->size())
            throw rtl::EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
    // Writes are checked before the bounds check, so a write to a read-only view raises the
    // read-only error even for a bad index.
    void writable() const
    {
        if (m_readOnly)
            throw rtl::EStringListError(QStringLiteral("The list is read only"));
    }

    // A borrowed pointer into the wrap info; it is never freed here.
    QStringList* m_list;
    bool m_readOnly;
};

// One view per list and wrap info, alive as long as the process (a wrap info's lists are few).
rtl::TStrings* ListView(const void* AOwner, int ASlot, QStringList* AList, bool AReadOnly)
{
    // Keyed by owner address and slot number; slots 0, 1 and 2 are used below. The first call
    // creates the view. Later calls with the same key return that view whatever AList and
    // AReadOnly are passed, and entries are never removed.
    static QHash<QPair<const void*, int>, std::shared_ptr<TStringListView>> views;
    auto& view = views[qMakePair(AOwner, ASlot)];
    if (!view)
        view = std::make_shared<TStringListView>(AList, AReadOnly);
    // The map keeps the view alive, so handing out a raw pointer does not transfer ownership.
    return view.get();
}

// Copies the lines, so later changes to AStrings do not reach the copy. A nil AStrings gives an
// empty list.
QStringList LinesOf(rtl::TStrings* AStrings)
{
    QStringList lines;
    if (AStrings)
        for (int i = 0; i < AStrings->Count(); ++i)
            lines << AStrings->Strings(i);
    return lines;
}

// Binds the data-view operation with its Destroy, its constructor, and the ViewData and OwnsData
// properties.
void BindDataViewOperation(Registry& reg)
{
    using O = TDataViewOperation;
    ClassBinder op = reg.ExtendClass(QStringLiteral("TDataViewOperation"));
    FreeQObjectOnDestroy(op.Info());
    op.AddMethod(QStringLiteral("destructor Destroy(); override;"), Destructor());
    // The operation joins AppCore's registry under a fresh identifier; an owner frees it.
    op.AddMethod(QStringLiteral("constructor Create(AOwner: TComponent); virtual;"), [](HostCall& hc) {
        // The owner is optional; with nil the operation lives until a script frees it.
        QObject* owner = QObjectArg(hc, 0);
        // The identifier is a fresh UUID in its 36-character form without braces, so each Create
        // gets a new one.
        auto* operation = new TDataViewOperation(QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (owner)
            QObject::connect(owner, &QObject::destroyed, operation, [operation] { delete operation; });
        return hc.program->GetRegistry().WrapQObject(scripting::MadeByScript(operation));
    });
    TPropertyBinder p{op};
    p.ReadWrite(QStringLiteral("ViewData"), QStringLiteral("TCustomData"),
                Method<O>([](O* o) { return o->ViewData(); }),
                Method<O>([](O* o, TCustomData* AData) { o->SetViewData(AData); }));
    // OwnsData is a plain Boolean pass-through to the operation.
    p.ReadWrite(QStringLiteral("OwnsData"), QStringLiteral("Boolean"),
                Method<O>([](O* o) { return o->OwnsData(); }),
                Method<O>([](O* o, bool AValue) { o->SetOwnsData(AValue); }));
}

// A host view class whose script class reference and constructor create the real view.
template <class T> HostFn BindHostView(ClassInfo* cls, bool APopupEditor)
{
    auto create = [](QObject* owner) -> QObject* { return CreateView<T>(owner); };
    THostViewClass host{&T::staticMetaObject, create, false};
    host.PopupEditor = APopupEditor;
    RegisterHostViewClass(cls, host);
    FreeQObjectOnDestroy(cls);
    cls->ops.factory = [create](HostCall& hc) {
        return hc.program->GetRegistry().WrapQObject(scripting::MadeByScript(create(QObjectArg(hc, 0))));
    };
    return cls->ops.factory;
}

void BindDictionaryClasses(Registry& reg)
{
    using M = TDictManageView;
    ClassBinder manage = reg.ExtendClass(QStringLiteral("TDictManageView"));
    // The manager is not a popup editor. Its factory becomes the constructor bound below.
    const HostFn createManager = BindHostView<M>(manage.Info(), false);
    // AddMethod returns the binder, so the calls chain.
    manage.AddMethod(QStringLiteral("destructor Destroy(); override;"), Destructor())
        .AddMethod(QStringLiteral("procedure LocateDict(const ALogicalName: string);"),
                   Method<M>([](M* self, QString ALogicalName) { self->LocateDict(ALogicalName); }))
        .AddMethod(QStringLiteral("constructor Create(AOwner: TComponent); virtual;"), createManager);

    using D = TDictIMEDialog;
    ClassBinder ime = reg.ExtendClass(QStringLiteral("TDictIMEDialog"));
    const HostFn createDialog = BindHostView<D>(ime.Info(), true);
    // A notifier runs with the dialog as Sender once a row was taken in drop-down mode.
    auto notifierOf = [](HostCall& hc, int AIndex, D* self) {
        const TNotifyEvent notify = NotifyEventOf(hc, AIndex);
        TDictIMEDialog::TDictNotifier notifier;
        if (notify)
            notifier = [notify, self] { notify(self); };
        return notifier;
    };
    ime.AddMethod(QStringLiteral("constructor Create(AOwner: TComponent); override;"), createDialog)
        .AddMethod(QStringLiteral("destructor Destroy(); override;"), Destructor())
        .AddMethod(QStringLiteral(
                       "procedure RegisterDataView(AViewName: string; AViewClass: TCustomDataViewClass);"),
                   [](HostCall& hc) {
                       D* self = SelfAs<D>(hc);
                       self->RegisterDataView(
                           hc.StringArg(0),
                           DataViewClassOfRef(hc.Arg(1), QStringLiteral("TDictIMEDialog.RegisterDataView")));
                       return Value();
                   })
        .AddMethod(QStringLiteral(
                       "function Start(ASender: TControl; ADataName, AViewName, AFilterText: string;      "
                       "ANotifier: TNotifyEvent): Boolean;"),
                   [notifierOf](HostCall& hc) {
                       // A sender that is not a widget reaches Start as nullptr. The notifier
                       // comes from argument 4.
                       D* self = SelfAs<D>(hc);
                       auto* sender = qobject_cast<QWidget*>(QObjectArg(hc, 0));
                       return Value::Boolean(self->Start(sender, hc.StringArg(1), hc.StringArg(2),
                                                         hc.StringArg(3), notifierOf(hc, 4, self)));
                   })
        .AddMethod(
            QStringLiteral(
                "function StartIME(ASender: TControl; ACustomData: TCustomData;      AViewName, "
                "AFilterText: string;      ANotifier: TNotifyEvent; AShowOnly: Boolean): Boolean;"),
            [notifierOf](HostCall& hc) {
                // The data must be a TCustomData: nil or any other class raises EInvalidOperation.
                // AShowOnly is true for any non-zero value.
                D* self = SelfAs<D>(hc);
                auto* sender = qobject_cast<QWidget*>(QObjectArg(hc, 0));
                auto* data = qobject_cast<TCustomData*>(QObjectArg(hc, 1));
                if (!data)
                    throw rtl::EInvalidOperation(QStringLiteral("TDictIMEDialog.StartIME needs a data"));
                return Value::Boolean(self->StartIME(sender, data, hc.StringArg(2), hc.StringArg(3),
                                                     notifierOf(hc, 4, self), hc.Arg(5).intValue != 0));
            })
        .AddMethod(QStringLiteral("function TDictIMEDialog_GetDictData: TCustomData;"),
                   Method<D>([](D* self) { return self->DictData(); }))
        .AddProperty(QStringLiteral("property DictData: TCustomData read TDictIMEDialog_GetDictData"));
}

// Builds the same binding as BindHostView with the popup-editor flag set, written inline, after
// binding Start.
void BindAgeIMEDialog(Registry& reg)
{
    ClassBinder dialog = reg.ExtendClass(QStringLiteral("TAgeIMEDialog"));
    // Without a notifier the dialog runs modally; with one it is only prepared as drop-down
    // content and the notifier runs (Sender: the dialog) when an age was taken.
    dialog.AddMethod(QStringLiteral("function Start(ASender: TControl; ANotifier: TNotifyEvent): Boolean;"),
                     [](HostCall& hc) {
                         // Start receives the sender as a widget (nullptr if it is not one) and an
                         // empty function when no notifier is given.
                         auto* self = SelfAs<TAgeIMEDialog>(hc);
                         auto* sender = qobject_cast<QWidget*>(QObjectArg(hc, 0));
                         const TNotifyEvent notify = NotifyEventOf(hc, 1);
                         std::function<void()> notifier;
                         if (notify)
                             notifier = [notify, self] { notify(self); };
                         return Value::Boolean(self->Start(sender, notifier));
                     });
    ClassInfo* cls = dialog.Info();
    auto create = [](QObject* owner) -> QObject* { return CreateView<TAgeIMEDialog>(owner); };
    THostViewClass host{&TAgeIMEDialog::staticMetaObject, create, false};
    host.PopupEditor = true;
    RegisterHostViewClass(cls, host);
    FreeQObjectOnDestroy(cls);
    cls->ops.factory = [create](HostCall& hc) {
        return hc.program->GetRegistry().WrapQObject(scripting::MadeByScript(create(QObjectArg(hc, 0))));
    };
    dialog.AddMethod(QStringLiteral("constructor Create(AOwner: TComponent); virtual;"), cls->ops.factory);
}

// The wrap info is not a QObject. SetClassType links its C++ type to this class so ClassFor can
// find it, and Destroy deletes it as a TPopupEditorWrapInfo.
void BindPopupEditorWrapInfo(Registry& reg)
{
    using W = TPopupEditorWrapInfo;
    const QString name = QStringLiteral("TPopupEditorWrapInfo");
    ClassBinder info = reg.ExtendClass(name);
    reg.SetClassType(info.Info(), std::type_index(typeid(TPopupEditorWrapInfo)));
    info.Info()->ops.destroy =
        scripting::ScriptFree(name, [](void* p) { delete static_cast<TPopupEditorWrapInfo*>(p); });
    // The target comes from argument 0 and may be nil. The result is wrapped with the class found
    // for the C++ type.
    info.AddMethod(QStringLiteral("constructor Create(ATarget: TComponent); override;"), [](HostCall& hc) {
        Registry& r = hc.program->GetRegistry();
        return r.Wrap(scripting::MadeByScript(new TPopupEditorWrapInfo(QObjectArg(hc, 0))),
                      r.ClassFor(std::type_index(typeid(W))), false);
    });
    info.AddMethod(QStringLiteral("destructor Destroy(); override;"), scripting::DestroyThroughClass);
    info.AddMethod(QStringLiteral("procedure Wrap(); override;"), BindMethod([](W* self) { self->Wrap(); }));
    // A key the wrap info takes (it opens the dialog) becomes #0, so the editor does not get it.
    info.AddMethod(QStringLiteral("procedure DoKeyPress(Sender: TObject; var Key: Char);"), [](HostCall& hc) {
        // Sender (argument 0) is not used; the key is argument 1. When DoKeyPress reports the key
        // as taken, the var argument is overwritten with #0.
        W* self = HostConv<W*>::From(hc.self, hc.program->GetRegistry());
        if (!self)
            throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
        if (self->DoKeyPress(HostConv<QChar>::From(hc.Arg(1), hc.program->GetRegistry())))
            hc.SetArg(1, Value::Char(0));
        return Value();
    });
    // Builds the binding for wrap-info methods that take the sender as a widget. A nil self
    // raises, and a sender that is not a widget is passed as nullptr.
    auto widgetCall = [](void (W::*call)(QWidget*)) {
        return [call](HostCall& hc) {
            W* self = HostConv<W*>::From(hc.self, hc.program->GetRegistry());
            if (!self)
                throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
            (self->*call)(qobject_cast<QWidget*>(QObjectArg(hc, 0)));
            return Value();
        };
    };
    info.AddMethod(QStringLiteral("procedure DoPopup(Sender: TObject);"), widgetCall(&W::DoPopup));
    info.AddMethod(QStringLiteral("procedure DoPopupInit(Sender: TObject);"), widgetCall(&W::DoPopupInit));
    // The sender value is accepted and ignored; DoPopupOK takes no argument.
    info.AddMethod(QStringLiteral("procedure DoPopupOK(Sender: TObject);"),
                   BindMethod([](W* self, Value) { self->DoPopupOK(); }));
    info.AddMethod(QStringLiteral("procedure ClosePopup();"),
                   BindMethod([](W* self) { self->ClosePopup(); }));
    // Only the sender reaches DoPopupClose; the close-up reason is not passed on.
    info.AddMethod(
        QStringLiteral("procedure DoPopupClose(Sender: TcxControl; AReason: TcxEditCloseUpReason);"),
        widgetCall(&W::DoPopupClose));

    TPropertyBinder p{info};
    p.ReadOnly(QStringLiteral("ButtonAction"), QStringLiteral("TAction"),
               BindMethod([](W* self) { return self->ButtonAction(); }));
    p.ReadOnly(QStringLiteral("ClearAction"), QStringLiteral("TAction"),
               BindMethod([](W* self) { return self->ClearAction(); }));
    // DataSource is read and set through the wrap info. The DataTable below follows it.
    p.ReadWrite(QStringLiteral("DataSource"), QStringLiteral("TDADataSource"),
                BindMethod([](W* self) { return self->DataSource(); }),
                BindMethod([](W* self, da::TDADataSource* ASource) { self->SetDataSource(ASource); }));
    // The table is the data source's: it follows DataSource and is not set on its own.
    p.ReadWrite(QStringLiteral("DataTable"), QStringLiteral("TDADataTable"),
                BindMethod([](W* self) { return self->DataTable(); }),
                NotAvailable(name, QStringLiteral("DataTable")));
    p.ReadWrite(
        QStringLiteral("Properties"), QStringLiteral("TcxCustomEditProperties"),
        BindMethod([](W* self) { return self->Properties(); }),
        BindMethod([](W* self, TcxCustomEditProperties* AProperties) { self->SetProperties(AProperties); }));
    p.ReadWrite(QStringLiteral("Field"), QStringLiteral("TDAField"),
                BindMethod([](W* self) { return self->Field(); }),
                BindMethod([](W* self, da::TDAField* AField) { self->SetField(AField); }));
    // The const_cast only lets the view hold the pointer; slot 0 is read-only, so scripts cannot
    // change this list through it.
    p.ReadOnly(QStringLiteral("SetValueField"), QStringLiteral("TStrings"), BindMethod([](W* self) {
                   return ListView(self, 0, const_cast<QStringList*>(&self->SetValueField()), true);
               }));
    // Slot 1, also read-only, for the other field list.
    p.ReadOnly(QStringLiteral("GetValueField"), QStringLiteral("TStrings"), BindMethod([](W* self) {
                   return ListView(self, 1, const_cast<QStringList*>(&self->GetValueField()), true);
               }));
    // The dictionary name is an attribute: setting it takes effect at the next Wrap.
    p.ReadWrite(QStringLiteral("DictName"), QStringLiteral("string"),
                BindMethod([](W* self) { return self->DictName(); }), BindMethod([](W* self, QString AValue) {
                    QStringList& attributes = self->MultiEditorAttributes();
                    const QString key = QStringLiteral("IME.DictName=");
                    attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                                                    [&key](const QString& line) {
                                                        return line.startsWith(key, Qt::CaseInsensitive);
                                                    }),
                                     attributes.end());
                    attributes << key + AValue;
                }));
    // Slot 2 is writable, so scripts edit the wrap info's own attribute lines.
    p.ReadOnly(QStringLiteral("MultiEditorAttributes"), QStringLiteral("TStrings"),
               BindMethod([](W* self) { return ListView(self, 2, &self->MultiEditorAttributes(), false); }));
}

// Binds the wrapper with its constructor, Destroy, the two wrap methods, and editor registration
// and lookup.
void BindPopupEditorWrapper(Registry& reg)
{
    using P = TPopupEditorWrapper;
    ClassBinder wrapper = reg.ExtendClass(QStringLiteral("TPopupEditorWrapper"));
    FreeQObjectOnDestroy(wrapper.Info());
    wrapper.AddMethod(QStringLiteral("constructor Create(AOwner: TComponent); override;"), [](HostCall& hc) {
        return hc.program->GetRegistry().WrapQObject(
            scripting::MadeByScript(new TPopupEditorWrapper(QObjectArg(hc, 0))));
    });
    wrapper.AddMethod(QStringLiteral("destructor Destroy(); override;"), Destructor());
    // Editors and grid columns are wrapped alike.
    auto wrap = [](HostCall& hc) {
        // A nil control raises EArgumentException. The attribute list is copied through LinesOf,
        // so the info keeps the lines as they were when the wrap happened.
        P* self = SelfAs<P>(hc);
        Registry& r = hc.program->GetRegistry();
        QObject* control = QObjectArg(hc, 0);
        if (!control)
            throw rtl::EArgumentException(QStringLiteral("TPopupEditorWrapper: the control is nil"));
        TPopupEditorWrapInfo* info = self->WrapDataControl(
            control, HostConv<TcxCustomEditProperties*>::From(hc.Arg(1), r),
            HostConv<da::TDAField*>::From(hc.Arg(2), r), HostConv<da::TDADataSource*>::From(hc.Arg(3), r),
            LinesOf(HostConv<rtl::TStrings*>::From(hc.Arg(4), r)));
        (void)info; // the declaration is a procedure; the info stays the wrapper's
        return Value();
    };
    wrapper.AddMethod(
        QStringLiteral("procedure WrapDataControl(AControl: TComponent;      AProperties: "
                       "TcxCustomEditProperties;      AField: TDAField; ASource: TDADataSource;      "
                       "AMultiEditorAttributes: TStrings);"),
        wrap);
    // WrapProperites binds the same lambda, so it behaves exactly like WrapDataControl.
    wrapper.AddMethod(
        QStringLiteral("procedure WrapProperites(AColumn: TComponent;      AProperties: "
                       "TcxCustomEditProperties;      AField: TDAField; ASource: TDADataSource;      "
                       "AMultiEditorAttributes: TStrings);"),
        wrap);
    wrapper.AddMethod(
        QStringLiteral("procedure RegisterPopupEditor(const AEditorName: string; AEditor: TFormClass);"),
        [](HostCall& hc) {
            // The class reference must resolve to a host view class registered with the
            // PopupEditor flag, as TDictIMEDialog and TAgeIMEDialog are. Any other class raises
            // EInvalidCast.
            P* self = SelfAs<P>(hc);
            const THostViewClass& host =
                HostViewClassOf(hc.Arg(1), QStringLiteral("TPopupEditorWrapper.RegisterPopupEditor"));
            if (!host.PopupEditor)
                throw rtl::EInvalidCast(QStringLiteral("TPopupEditorWrapper.RegisterPopupEditor: %1 does not "
                                                       "implement IPopupEditorForm")
                                            .arg(QString::fromLatin1(host.MetaObject->className())));
            // The wrapper stores a creator, not an instance. A created object that is not a widget
            // is handed back as nullptr.
            auto create = host.Create;
            self->RegisterPopupEditor(
                hc.StringArg(0), [create](QObject* owner) { return qobject_cast<QWidget*>(create(owner)); });
            return Value();
        });
    wrapper.AddMethod(QStringLiteral("function GetPopupEditor(const AEditorName: string): TForm;"),
                      Method<P>([](P* self, QString AEditorName) -> QWidget* {
                          // A null form gives nil; otherwise the form's widget is returned.
                          IPopupEditorForm* form = self->GetPopupEditor(AEditorName);
                          return form ? form->PopupForm() : nullptr;
                      }));
}

void BindReportConfigView(Registry& reg)
{
    using R = TReportConfigView;
    ClassBinder view = reg.ExtendClass(QStringLiteral("TReportConfigView"));
    // Both arrays are converted to QVariantList so they reach scripts as variant arrays.
    view.AddMethod(QStringLiteral("function GetParamNameArray(): TVariantArray;"),
                   Method<R>([](R* v) { return QVariantList(v->GetParamNameArray()); }));
    view.AddMethod(QStringLiteral("function GetParamValueArray(): TVariantArray;"),
                   Method<R>([](R* v) { return QVariantList(v->GetParamValueArray()); }));
    // The same host-view registration as BindHostView, written inline without the popup-editor
    // flag.
    ClassInfo* cls = view.Info();
    auto create = [](QObject* owner) -> QObject* { return CreateView<TReportConfigView>(owner); };
    RegisterHostViewClass(cls, {&TReportConfigView::staticMetaObject, create, false});
    FreeQObjectOnDestroy(cls);
    cls->ops.factory = [create](HostCall& hc) {
        return hc.program->GetRegistry().WrapQObject(scripting::MadeByScript(create(QObjectArg(hc, 0))));
    };
    view.AddMethod(QStringLiteral("constructor Create(AOwner: TComponent); virtual;"), cls->ops.factory);
    TPropertyBinder p{view};
    p.ReadOnly(QStringLiteral("ReportName"), QStringLiteral("string"),
               Method<R>([](R* v) { return v->ReportName(); }));
    p.ReadOnly(QStringLiteral("ReportView"), QStringLiteral("TTableGridDataView"),
               Method<R>([](R* v) { return v->ReportView(); }));
    p.ReadOnly(QStringLiteral("ParamView"), QStringLiteral("TTableGridDataView"),
               Method<R>([](R* v) { return v->ParamView(); }));
}

} // namespace

// PluginOperation rejects a nil operation with EArgumentException. The constructor builds the
// manager directly with the owner from argument 0; no host view class is registered for it.
void RegisterPluginManager(Registry& reg)
{
    using M = TBaseLayoutViewPluginManager;
    ClassBinder manager = reg.ExtendClass(QStringLiteral("TBaseLayoutViewPluginManager"));
    FreeQObjectOnDestroy(manager.Info());
    manager.AddMethod(QStringLiteral("procedure PluginOperation(AOperation: TBaseOperation); override;"),
                      Method<M>([](M* m, TBaseOperation* AOperation) {
                          if (!AOperation)
                              throw rtl::EArgumentException(
                                  QStringLiteral("PluginOperation: the operation is nil"));
                          m->PluginOperation(AOperation);
                      }));
    manager.AddMethod(QStringLiteral("constructor Create(AOwner: TComponent); virtual;"), [](HostCall& hc) {
        return hc.program->GetRegistry().WrapQObject(
            scripting::MadeByScript(new TBaseLayoutViewPluginManager(QObjectArg(hc, 0))));
    });
    TPropertyBinder{manager}.ReadWrite(
        QStringLiteral("PluginGroup"), QStringLiteral("TdxLayoutGroup"),
        Method<M>([](M* m) { return m->PluginGroup(); }),
        Method<M>([](M* m, TdxLayoutGroup* AGroup) { m->SetPluginGroup(AGroup); }));
}

// Binds the operation, the dictionary classes, the age dialog, the wrap info, the wrapper and the
// report view, in that order.
void RegisterDialogsAndEditors(Registry& reg)
{
    BindDataViewOperation(reg);
    BindDictionaryClasses(reg);
    BindAgeIMEDialog(reg);
    BindPopupEditorWrapInfo(reg);
    BindPopupEditorWrapper(reg);
    BindReportConfigView(reg);
}

} // namespace daview_binding
