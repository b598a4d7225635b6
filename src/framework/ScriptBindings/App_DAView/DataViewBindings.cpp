// The data view classes of App_DAView: the base view, the form view, the grid views of
// every kind, the pivot and the tree view, bound to the client's views.
#include "framework/App_DAView/views/CustomDataView.h"
#include "framework/App_DAView/views/CustomGridDataView.h"
#include "framework/App_DAView/views/FormDataView.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DAView/views/PivotDataView.h"
#include "framework/App_DAView/views/TreeDataView.h"
#include "framework/ScriptBindings/App_DAView/DAViewBinding.h"

#include "platform/dataaccess/DAField.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Strings.h"
#include "platform/widgets/cardview/CardView.h"
#include "platform/widgets/chartview/ChartView.h"
#include "platform/widgets/gridbase/CustomGridView.h"
#include "platform/widgets/gridbase/Grid.h"
#include "platform/widgets/gridparts/GridPopupMenu.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/pivotgrid/PivotGrid.h"
#include "platform/widgets/tableview/BandedTableView.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableView.h"
#include "platform/widgets/treelist/TreeList.h"

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QMenu>

namespace daview_binding {

namespace {

using namespace pascal;
using DV = TCustomDataView;

// Returns the QObject held by argument AIndex. A non-host argument, an empty box, or a box holding
// a non-QObject all yield nullptr, so a nil owner simply creates an unowned view. Only a box whose
// object was already freed raises EAccessViolation.
QObject* OwnerArg(HostCall& hc, int AIndex)
{
    Value& v = hc.Arg(AIndex);
    if (v.kind != ValueKind::Host || !v.box)
        return nullptr;
    HostBox* box = v.Host();
    if (!box->Valid())
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the owner was freed"));
    return box->isQObject ? box->qobject.data() : nullptr;
}

// The class's constructor, the factory a class reference of it uses, and its Free.
template <class T> void BindViewClass(ClassBinder& binder, bool ADataView, const char* ADeclaration)
{
    // Ties one view class to the script engine. It registers the host view class with the
    // data-view flag, makes Destroy delete the object as a QObject, and installs a factory. It
    // then binds that same factory to the constructor declaration, so `TX.Create(Owner)` and a
    // class reference of TX build the view the same way.
    ClassInfo* cls = binder.Info();
    // CreateView<T> is the single creation path. Both the factory below and any host-view lookup
    // through RegisterHostViewClass go through this lambda.
    auto create = [](QObject* owner) -> QObject* { return CreateView<T>(owner); };
    RegisterHostViewClass(cls, {&T::staticMetaObject, create, ADataView});
    cls->ops.isQObject = true;
    // Deleting through QObject* reaches the view's own destructor, because QObject's destructor is
    // virtual.
    cls->ops.destroy = scripting::ScriptFree(cls->name, [](void* p) { delete static_cast<QObject*>(p); });
    cls->ops.factory = [create](HostCall& hc) {
        // The owner comes from argument 0 through OwnerArg, so nil is accepted. The new object is
        // marked as made by script before the registry wraps it.
        return hc.program->GetRegistry().WrapQObject(scripting::MadeByScript(create(OwnerArg(hc, 0))));
    };
    binder.AddMethod(QString::fromLatin1(ADeclaration), cls->ops.factory);
}

// Gives Destroy the shared destroy path, which ends in the class's ops.destroy set by
// BindViewClass.
HostFn Destructor()
{
    return scripting::DestroyThroughClass;
}

// The virtual operations of the data view, bound once by name: every class that lists one
// (overrides included) binds the same call, which C++ dispatches to the view's own class.
const QHash<QString, HostFn>& VirtualOperations()
{
    // The table is a function-local static, built once on the first call. Its keys are lowercased,
    // so the lookup in AddOperations ignores case: "CanInsert" and "caninsert" find the same
    // entry.
    static const QHash<QString, HostFn> ops = [] {
        QHash<QString, HostFn> m;
        auto add = [&m](const char* name, HostFn fn) { m.insert(QString::fromLatin1(name).toLower(), fn); };
        // Each entry calls through a TCustomDataView pointer. That is why one entry can serve the
        // base declaration and every override bound later.
        add("CanInsert", Method<DV>([](DV* v) { return v->CanInsert(); }));
        add("CanEdit", Method<DV>([](DV* v) { return v->CanEdit(); }));
        add("CanDelete", Method<DV>([](DV* v) { return v->CanDelete(); }));
        add("CanSave", Method<DV>([](DV* v) { return v->CanSave(); }));
        add("CanCancel", Method<DV>([](DV* v) { return v->CanCancel(); }));
        add("CanQuery", Method<DV>([](DV* v) { return v->CanQuery(); }));
        add("CanExport", Method<DV>([](DV* v) { return v->CanExport(); }));
        add("CanImport", Method<DV>([](DV* v) { return v->CanImport(); }));
        add("CanPrint", Method<DV>([](DV* v) { return v->CanPrint(); }));
        add("CanNavigate", Method<DV>([](DV* v) { return v->CanNavigate(); }));
        add("GoFirst", Method<DV>([](DV* v) { v->GoFirst(); }));
        add("GoNext", Method<DV>([](DV* v) { v->GoNext(); }));
        add("GoPrior", Method<DV>([](DV* v) { v->GoPrior(); }));
        add("GoLast", Method<DV>([](DV* v) { v->GoLast(); }));
        add("DataInsert", Method<DV>([](DV* v) { v->DataInsert(); }));
        add("DataEdit", Method<DV>([](DV* v) { v->DataEdit(); }));
        // The confirm flag arrives from the script. Its default of True lives only in the
        // declaration strings passed to AddOperations.
        add("DataDelete", Method<DV>([](DV* v, bool AAskConfirm) { return v->DataDelete(AAskConfirm); }));
        add("DataSave", Method<DV>([](DV* v) { v->DataSave(); }));
        add("DataCancel", Method<DV>([](DV* v) { v->DataCancel(); }));
        add("DataExport", Method<DV>([](DV* v) { v->DataExport(); }));
        add("DataImport", Method<DV>([](DV* v) { v->DataImport(); }));
        add("DataPrint", Method<DV>([](DV* v) { v->DataPrint(); }));
        add("DataQuery", Method<DV>([](DV* v) { v->DataQuery(); }));
        add("GetVisibleFields", Method<DV>([](DV* v) { return v->GetVisibleFields(); }));
        // The filter text is passed unchanged. Local and server filtering differ only in which
        // view method receives it.
        add("DoLocalFilter", Method<DV>([](DV* v, QString AValue) { v->DoLocalFilter(AValue); }));
        add("DoServerFilter", Method<DV>([](DV* v, QString AValue) { v->DoServerFilter(AValue); }));
        add("CheckSelected", Method<DV>([](DV* v) { v->CheckSelected(); }));
        add("HaveDataAfterFilter", Method<DV>([](DV* v) { return v->HaveDataAfterFilter(); }));
        // The ini file is passed as a pointer. The view reads or writes its layout through it, and
        // the ini file is not freed here.
        add("SaveViewLayout",
            Method<DV>([](DV* v, rtl::TIniFile* AIniFile) { v->SaveViewLayout(AIniFile); }));
        add("RestoreViewLayout",
            Method<DV>([](DV* v, rtl::TIniFile* AIniFile) { v->RestoreViewLayout(AIniFile); }));
        add("SetFieldEditing",
            Method<DV>([](DV* v, QStringList AFieldNames) { v->SetFieldEditing(AFieldNames); }));
        return m;
    }();
    return ops;
}

// Binds each declaration to the table entry named by it. The name is the text after the first
// space, cut at the first '('. For example, "function DataDelete(AAskConfirm: Boolean = True):
// Boolean; override;" gives "DataDelete", looked up as "datadelete". Every declaration passed here
// must therefore contain '(' after its name and must be listed in VirtualOperations; otherwise
// value() returns an empty HostFn.
void AddOperations(ClassBinder& binder, std::initializer_list<const char*> ADeclarations)
{
    for (const char* text : ADeclarations) {
        const QString declaration = QString::fromLatin1(text);
        const QString name = declaration.section(QLatin1Char(' '), 1).section(QLatin1Char('('), 0, 0);
        binder.AddMethod(declaration, VirtualOperations().value(name.toLower()));
    }
}

void BindCustomDataView(Registry& reg)
{
    // The class already exists in the registry; ExtendClass adds the bindings below to it.
    // Subclasses in this file bind no Destroy of their own.
    ClassBinder view = reg.ExtendClass(QStringLiteral("TCustomDataView"));
    view.AddMethod(QStringLiteral("destructor Destroy(); override;"), Destructor());
    AddOperations(view, {"function CanInsert(): Boolean; virtual;",
                         "function CanEdit(): Boolean; virtual;",
                         "function CanDelete(): Boolean; virtual;",
                         "function CanSave(): Boolean; virtual;",
                         "function CanCancel(): Boolean; virtual;",
                         "function CanQuery(): Boolean; virtual;",
                         "function CanExport(): Boolean; virtual;",
                         "function CanImport(): Boolean; virtual;",
                         "function CanPrint(): Boolean; virtual;",
                         "function CanNavigate(): Boolean; virtual;",
                         "procedure GoFirst(); virtual;",
                         "procedure GoNext(); virtual;",
                         "procedure GoPrior(); virtual;",
                         "procedure GoLast(); virtual;",
                         "procedure DataInsert(); virtual;",
                         "procedure DataEdit(); virtual;",
                         "function DataDelete(AAskConfirm: Boolean = True): Boolean; virtual;",
                         "procedure DataSave(); virtual;",
                         "procedure DataCancel(); virtual;",
                         "procedure DataExport(); virtual;",
                         "procedure DataImport(); virtual;",
                         "procedure DataPrint(); virtual;",
                         "procedure DataQuery(); virtual;"});
    // FieldByName is not virtual in the declaration, so it is bound directly rather than through
    // the shared table.
    view.AddMethod(QStringLiteral("function FieldByName(const AName: string): TDAField;"),
                   Method<DV>([](DV* v, QString AName) { return v->FieldByName(AName); }));
    AddOperations(view, {"function GetVisibleFields(): string; virtual;",
                         "procedure DoLocalFilter(const AValue: string); virtual;",
                         "procedure DoServerFilter(const AValue: string); virtual;",
                         "procedure CheckSelected(); virtual;"});
    view.AddMethod(QStringLiteral("function GetMultiSelectCount: Integer;"),
                   Method<DV>([](DV* v) { return v->GetMultiSelectCount(); }));
    view.AddMethod(
        QStringLiteral("procedure SetActionVisible(AAction: TAction; AVisible: Boolean);"),
        Method<DV>([](DV* v, QAction* AAction, bool AVisible) { v->SetActionVisible(AAction, AVisible); }));
    // Builds the action list from a script open array. A non-list argument gives an empty list,
    // and items that do not convert to a QAction are skipped rather than raising. The Boolean
    // comes from argument 1; the declaration defaults it to True.
    view.AddMethod(
        QStringLiteral(
            "procedure SetActionsVisible(AActionArray: array of TAction; AVisible: Boolean = True);"),
        [](HostCall& hc) {
            DV* v = SelfAs<DV>(hc);
            QList<QAction*> actions;
            Value& list = hc.Arg(0);
            if (list.kind == ValueKind::List && list.box)
                for (Value& item : list.List()->items)
                    if (QAction* action = HostConv<QAction*>::From(item, hc.program->GetRegistry()))
                        actions << action;
            v->SetActionsVisible(actions, hc.BoolArg(1));
            return Value();
        });
    view.AddMethod(QStringLiteral("procedure SetDataEditing(AValue: Boolean);"),
                   Method<DV>([](DV* v, bool AValue) { v->SetDataEditing(AValue); }));
    AddOperations(view, {"function HaveDataAfterFilter(): Boolean; virtual;",
                         "procedure SaveViewLayout(AIniFile: TIniFile); virtual;",
                         "procedure RestoreViewLayout(AIniFile: TIniFile); virtual;",
                         "procedure SetFieldEditing(AFieldNames: array of string); virtual;"});
    view.AddMethod(QStringLiteral("procedure SetPeriodFormatYearMonth();"),
                   Method<DV>([](DV* v) { v->SetPeriodFormatYearMonth(); }));
    view.AddMethod(QStringLiteral("procedure SetPeriodFormatYear();"),
                   Method<DV>([](DV* v) { v->SetPeriodFormatYear(); }));
    view.AddMethod(QStringLiteral("procedure SetOnlyOneDate();"),
                   Method<DV>([](DV* v) { v->SetOnlyOneDate(); }));
    // The constructor is bound after the methods. TCustomDataView is registered as a data view, so
    // a class reference to the base class can create one.
    BindViewClass<TCustomDataView>(view, true, "constructor Create(AOwner: TComponent); virtual;");

    TPropertyBinder p{view};
    // Maps each property name to a const getter returning TAction*. Every row becomes a read-only
    // TAction property; for example "SaveAction" reads v->SaveAction().
    const std::pair<const char*, TAction* (DV::*)() const> actions[] = {
        {"FirstAction", &DV::FirstAction},
        {"PriorAction", &DV::PriorAction},
        {"NextAction", &DV::NextAction},
        {"LastAction", &DV::LastAction},
        {"InsertAction", &DV::InsertAction},
        {"DeleteAction", &DV::DeleteAction},
        {"EditAction", &DV::EditAction},
        {"SaveAction", &DV::SaveAction},
        {"CancelAction", &DV::CancelAction},
        {"ExportAction", &DV::ExportAction},
        {"ImportAction", &DV::ImportAction},
        {"PrintAction", &DV::PrintAction},
        {"QueryAction", &DV::QueryAction},
        {"SelectAllAction", &DV::SelectAllAction},
        {"SelectNoneAction", &DV::SelectNoneAction},
        {"SelectInverseAction", &DV::SelectInverseAction},
    };
    // The getter is copied into an init-capture because a structured binding cannot be captured by
    // a lambda in C++17.
    for (const auto& [name, getter] : actions)
        p.ReadOnly(QString::fromLatin1(name), QStringLiteral("TAction"),
                   Method<DV>([getter = getter](DV* v) { return (v->*getter)(); }));
    // Pairs a property name with its Boolean getter and setter, so each row yields one read-write
    // property.
    struct Switch
    {
        const char* name;
        bool (DV::*get)() const;
        void (DV::*set)(bool);
    };
    const Switch switches[] = {
        {"Inserting", &DV::Inserting, &DV::SetInserting}, {"Deleting", &DV::Deleting, &DV::SetDeleting},
        {"Editing", &DV::Editing, &DV::SetEditing},       {"Querying", &DV::Querying, &DV::SetQuerying},
        {"Exporting", &DV::Exporting, &DV::SetExporting}, {"Importing", &DV::Importing, &DV::SetImporting},
        {"Printing", &DV::Printing, &DV::SetPrinting},
    };
    // For example, the "Editing" row reads v->Editing() and writes v->SetEditing(AValue). The
    // setter's argument is the script's Boolean.
    for (const Switch& s : switches)
        p.ReadWrite(QString::fromLatin1(s.name), QStringLiteral("Boolean"),
                    Method<DV>([get = s.get](DV* v) { return (v->*get)(); }),
                    Method<DV>([set = s.set](DV* v, bool AValue) { (v->*set)(AValue); }));
    // ViewData is typed TCustomData for scripts. The setter hands the pointer straight to
    // SetViewData.
    p.ReadWrite(QStringLiteral("ViewData"), QStringLiteral("TCustomData"),
                Method<DV>([](DV* v) { return v->ViewData(); }),
                Method<DV>([](DV* v, TCustomData* AData) { v->SetViewData(AData); }));
    p.ReadOnly(QStringLiteral("BeginDateEdit"), QStringLiteral("TcxDateEdit"),
               Method<DV>([](DV* v) { return v->BeginDateEdit(); }));
    p.ReadOnly(QStringLiteral("EndDateEdit"), QStringLiteral("TcxDateEdit"),
               Method<DV>([](DV* v) { return v->EndDateEdit(); }));
    p.ReadOnly(QStringLiteral("FilterEdit"), QStringLiteral("TcxButtonEdit"),
               Method<DV>([](DV* v) { return v->FilterEdit(); }));
    p.ReadOnly(QStringLiteral("ViewPopupMenu"), QStringLiteral("TdxBarPopupMenu"),
               Method<DV>([](DV* v) { return v->ViewPopupMenu(); }));
    const std::pair<const char*, TdxLayoutGroup* (DV::*)() const> groups[] = {
        {"ViewGroup", &DV::ViewGroup},
        {"ToolBarGroup", &DV::ToolBarGroup},
        {"ActionGroup", &DV::ActionGroup}};
    for (const auto& [name, getter] : groups)
        p.ReadOnly(QString::fromLatin1(name), QStringLiteral("TdxLayoutGroup"),
                   Method<DV>([getter = getter](DV* v) { return (v->*getter)(); }));
    p.ReadOnly(QStringLiteral("FilterEditItem"), QStringLiteral("TdxLayoutItem"),
               Method<DV>([](DV* v) { return v->FilterEditItem(); }));
    p.ReadOnly(QStringLiteral("PeriodGroup"), QStringLiteral("TdxLayoutGroup"),
               Method<DV>([](DV* v) { return v->PeriodGroup(); }));
    p.ReadOnly(QStringLiteral("BeginDateItem"), QStringLiteral("TdxLayoutItem"),
               Method<DV>([](DV* v) { return v->BeginDateItem(); }));
    p.ReadOnly(QStringLiteral("EndDateItem"), QStringLiteral("TdxLayoutItem"),
               Method<DV>([](DV* v) { return v->EndDateItem(); }));
    p.ReadWrite(QStringLiteral("AutoEdit"), QStringLiteral("Boolean"),
                Method<DV>([](DV* v) { return v->AutoEdit(); }),
                Method<DV>([](DV* v, bool AValue) { v->SetAutoEdit(AValue); }));
    // The cast makes the result convert as a TStrings, the type the property declares.
    p.ReadOnly(QStringLiteral("FilterFields"), QStringLiteral("TStrings"),
               Method<DV>([](DV* v) { return static_cast<rtl::TStrings*>(v->FilterFields()); }));
    p.ReadWrite(QStringLiteral("FilterText"), QStringLiteral("string"),
                Method<DV>([](DV* v) { return v->FilterText(); }),
                Method<DV>([](DV* v, QString AValue) { v->SetFilterText(AValue); }));
    // FixFilterField and FixFilterText have no setter here, so scripts can only read them.
    p.ReadOnly(QStringLiteral("FixFilterField"), QStringLiteral("string"),
               Method<DV>([](DV* v) { return v->FixFilterField(); }));
    p.ReadOnly(QStringLiteral("FixFilterText"), QStringLiteral("string"),
               Method<DV>([](DV* v) { return v->FixFilterText(); }));
    p.ReadWrite(QStringLiteral("MultiSelectField"), QStringLiteral("string"),
                Method<DV>([](DV* v) { return v->MultiSelectField(); }),
                Method<DV>([](DV* v, QString AValue) { v->SetMultiSelectField(AValue); }));
    p.ReadWrite(QStringLiteral("MultiSelectCategoryField"), QStringLiteral("string"),
                Method<DV>([](DV* v) { return v->MultiSelectCategoryField(); }),
                Method<DV>([](DV* v, QString AValue) { v->SetMultiSelectCategoryField(AValue); }));
}

// The form view overrides no shared operations here. It gets its constructor through BindViewClass
// and exposes its editor group, image, OK/Cancel buttons and their layout items.
void BindFormDataView(Registry& reg)
{
    using F = TFormDataView;
    ClassBinder view = reg.ExtendClass(QStringLiteral("TFormDataView"));
    BindViewClass<TFormDataView>(view, true, "constructor Create(AOwner: TComponent); virtual;");
    TPropertyBinder p{view};
    p.ReadOnly(QStringLiteral("EditorGroup"), QStringLiteral("TdxLayoutGroup"),
               Method<F>([](F* v) { return v->EditorGroup(); }));
    p.ReadOnly(QStringLiteral("Image"), QStringLiteral("TImage"), Method<F>([](F* v) { return v->Image(); }));
    // ImageName is write-only: scripts can assign it through SetImageName but cannot read it back.
    p.WriteOnly(QStringLiteral("ImageName"), QStringLiteral("string"),
                Method<F>([](F* v, QString AValue) { v->SetImageName(AValue); }));
    p.ReadOnly(QStringLiteral("OKButton"), QStringLiteral("TcxButton"),
               Method<F>([](F* v) { return v->OKButton(); }));
    p.ReadOnly(QStringLiteral("CancelButton"), QStringLiteral("TcxButton"),
               Method<F>([](F* v) { return v->CancelButton(); }));
    p.ReadOnly(QStringLiteral("BottomGroup"), QStringLiteral("TdxLayoutGroup"),
               Method<F>([](F* v) { return v->BottomGroup(); }));
    p.ReadOnly(QStringLiteral("OKItem"), QStringLiteral("TdxLayoutItem"),
               Method<F>([](F* v) { return v->OKItem(); }));
    p.ReadOnly(QStringLiteral("CancelItem"), QStringLiteral("TdxLayoutItem"),
               Method<F>([](F* v) { return v->CancelItem(); }));
}

// Binds the grid base class. Its overrides reuse the shared table entries, so a call on a grid
// view still reaches the grid's own C++ override.
void BindCustomGridDataView(Registry& reg)
{
    using G = TCustomGridDataView;
    ClassBinder view = reg.ExtendClass(QStringLiteral("TCustomGridDataView"));
    AddOperations(view,
                  {"procedure GoFirst(); override;", "procedure GoNext(); override;",
                   "procedure GoPrior(); override;", "procedure GoLast(); override;",
                   "function CanEdit(): Boolean; override;", "function CanDelete(): Boolean; override;",
                   "procedure DataInsert(); override;", "procedure DataEdit(); override;",
                   "procedure DataQuery(); override;",
                   "function DataDelete(AAskConfirm: Boolean = True): Boolean; override;",
                   "procedure DataExport(); override;", "function HaveDataAfterFilter(): Boolean; override;",
                   "procedure DoLocalFilter(const AValue: string); override;"});
    // A nil ADest is rejected with EArgumentException before the view sees it.
    view.AddMethod(
        QStringLiteral(
            "procedure ExtractNameAndKeyValue(const ANameField, AKeyField: string; ADest: TStrings);"),
        Method<G>([](G* v, QString ANameField, QString AKeyField, rtl::TStrings* ADest) {
            if (!ADest)
                throw rtl::EArgumentException(QStringLiteral("ExtractNameAndKeyValue: ADest is nil"));
            v->ExtractNameAndKeyValue(ANameField, AKeyField, ADest);
        }));
    AddOperations(view, {"procedure SaveViewLayout(AIniFile: TIniFile); override;",
                         "procedure RestoreViewLayout(AIniFile: TIniFile); override;",
                         "procedure SetFieldEditing(AFieldNames: array of string); override;"});
    // Although declared virtual, FocusFirstVisibleColumn is not in the shared table, so it is
    // bound directly on the grid base.
    view.AddMethod(QStringLiteral("procedure FocusFirstVisibleColumn(); virtual;"),
                   Method<G>([](G* v) { v->FocusFirstVisibleColumn(); }));
    // A nil event makes the call a no-op. The view's ForEachSelected is only called with a real
    // TNotifyEvent.
    view.AddMethod(QStringLiteral("procedure ForEachSelected(AProc: TNotifyEvent);"), [](HostCall& hc) {
        G* v = SelfAs<G>(hc);
        const TNotifyEvent proc = NotifyEventOf(hc, 0);
        if (proc)
            v->ForEachSelected(proc);
        return Value();
    });
    // The grid view's kind is the subclass's: only they have a view to create.
    ClassInfo* cls = view.Info();
    // Only the destroy behaviour is set here. No host view class and no factory are registered for
    // this class, unlike the concrete kinds.
    cls->ops.isQObject = true;
    cls->ops.destroy = scripting::ScriptFree(cls->name, [](void* p) { delete static_cast<QObject*>(p); });
    // Create always raises EInvalidOperation, so a script must name one of the concrete grid
    // kinds.
    view.AddMethod(
        QStringLiteral("constructor Create(AOwner: TComponent); virtual;"), [](HostCall&) -> Value {
            throw rtl::EInvalidOperation(QStringLiteral(
                "TCustomGridDataView is abstract: create a table, band, card or chart grid data view"));
        });

    TPropertyBinder p{view};
    p.ReadOnly(QStringLiteral("FormViewAction"), QStringLiteral("TAction"),
               Method<G>([](G* v) { return v->FormViewAction(); }));
    p.ReadOnly(QStringLiteral("Grid"), QStringLiteral("TcxGrid"), Method<G>([](G* v) { return v->Grid(); }));
    p.ReadOnly(QStringLiteral("GridPopupMenu"), QStringLiteral("TcxGridPopupMenu"),
               Method<G>([](G* v) { return v->GridPopupMenu(); }));
    p.ReadOnly(QStringLiteral("GridView"), QStringLiteral("TcxCustomGridView"),
               Method<G>([](G* v) { return v->GridView(); }));
    p.ReadOnly(QStringLiteral("GridViewPopupMenu"), QStringLiteral("TPopupMenu"),
               Method<G>([](G* v) { return v->GridViewPopupMenu(); }));
    p.ReadOnly(QStringLiteral("DataController"), QStringLiteral("TcxGridDBDataController"),
               Method<G>([](G* v) { return v->DataController(); }));
    p.ReadOnly(QStringLiteral("GridLayoutItem"), QStringLiteral("TdxLayoutItem"),
               Method<G>([](G* v) { return v->GridLayoutItem(); }));
    p.ReadOnly(QStringLiteral("FormView"), QStringLiteral("TFormDataView"),
               Method<G>([](G* v) { return v->FormView(); }));
    // FormViewClass travels as a class reference. The getter turns the stored meta object back
    // into a script class reference through the registry.
    p.ReadWrite(
        QStringLiteral("FormViewClass"), QStringLiteral("TFormDataViewClass"),
        [](HostCall& hc) {
            return ClassRefOf(hc.program->GetRegistry(), SelfAs<G>(hc)->FormViewClass().MetaObject);
        },
        [](HostCall& hc) {
            G* v = SelfAs<G>(hc);
            // The setter first resolves the reference through DataViewClassOfRef, which is given
            // the property name for its errors. It then rejects any class whose meta object does
            // not inherit TFormDataView: a TTableGridDataView reference raises EInvalidCast, while
            // TFormDataView itself passes, because QMetaObject::inherits counts the class itself.
            const TFormDataViewClass cls =
                DataViewClassOfRef(hc.Arg(0), QStringLiteral("TCustomGridDataView.FormViewClass"));
            if (!cls.MetaObject->inherits(&TFormDataView::staticMetaObject))
                throw rtl::EInvalidCast(QStringLiteral("TCustomGridDataView.FormViewClass: %1 is not a "
                                                       "form data view class")
                                            .arg(cls.ClassName()));
            v->SetFormViewClass(cls);
            return Value();
        });
    // UseFormForEditing is a plain Boolean pass-through to the grid view.
    p.ReadWrite(QStringLiteral("UseFormForEditing"), QStringLiteral("Boolean"),
                Method<G>([](G* v) { return v->UseFormForEditing(); }),
                Method<G>([](G* v, bool AValue) { v->SetUseFormForEditing(AValue); }));
}

// Binds the four concrete grid kinds. Each one gets its own overrides, a constructor through
// BindViewClass, and one read-only property for its underlying grid view.
void BindGridKinds(Registry& reg)
{
    using T = TTableGridDataView;
    ClassBinder table = reg.ExtendClass(QStringLiteral("TTableGridDataView"));
    // The table kind is the only grid kind here that overrides DataPrint.
    AddOperations(table, {"function CanQuery(): Boolean; override;", "procedure DataInsert(); override;",
                          "procedure DataEdit(); override;", "procedure DataPrint(); override;",
                          "function GetVisibleFields(): string; override;",
                          "procedure SaveViewLayout(AIniFile: TIniFile); override;",
                          "procedure RestoreViewLayout(AIniFile: TIniFile); override;"});
    // Multi-select switching is exposed only on the table and band kinds.
    table.AddMethod(QStringLiteral("procedure EnableMultiSelect();"),
                    Method<T>([](T* v) { v->EnableMultiSelect(); }));
    table.AddMethod(QStringLiteral("procedure DisableMultiSelect();"),
                    Method<T>([](T* v) { v->DisableMultiSelect(); }));
    BindViewClass<TTableGridDataView>(table, true, "constructor Create(AOwner: TComponent); virtual;");
    // A temporary property binder is enough when only one property is added.
    TPropertyBinder{table}.ReadOnly(QStringLiteral("TableView"), QStringLiteral("TcxGridDBTableView"),
                                    Method<T>([](T* v) { return v->TableView(); }));

    using B = TBandGridDataView;
    ClassBinder band = reg.ExtendClass(QStringLiteral("TBandGridDataView"));
    AddOperations(band, {"function CanQuery(): Boolean; override;", "procedure DataInsert(); override;",
                         "procedure DataEdit(); override;", "function GetVisibleFields(): string; override;",
                         "procedure SaveViewLayout(AIniFile: TIniFile); override;",
                         "procedure RestoreViewLayout(AIniFile: TIniFile); override;"});
    band.AddMethod(QStringLiteral("procedure EnableMultiSelect();"),
                   Method<B>([](B* v) { v->EnableMultiSelect(); }));
    band.AddMethod(QStringLiteral("procedure DisableMultiSelect();"),
                   Method<B>([](B* v) { v->DisableMultiSelect(); }));
    BindViewClass<TBandGridDataView>(band, true, "constructor Create(AOwner: TComponent); virtual;");
    TPropertyBinder{band}.ReadOnly(QStringLiteral("BandView"), QStringLiteral("TcxGridDBBandedTableView"),
                                   Method<B>([](B* v) { return v->BandView(); }));

    using C = TCardGridDataView;
    ClassBinder card = reg.ExtendClass(QStringLiteral("TCardGridDataView"));
    AddOperations(card, {"procedure DataInsert(); override;", "procedure DataEdit(); override;",
                         "function CanQuery(): Boolean; override;",
                         "procedure SaveViewLayout(AIniFile: TIniFile); override;",
                         "procedure RestoreViewLayout(AIniFile: TIniFile); override;"});
    BindViewClass<TCardGridDataView>(card, true, "constructor Create(AOwner: TComponent); virtual;");
    TPropertyBinder{card}.ReadOnly(QStringLiteral("CardView"), QStringLiteral("TcxGridDBCardView"),
                                   Method<C>([](C* v) { return v->CardView(); }));

    using H = TChartGridDataView;
    ClassBinder chart = reg.ExtendClass(QStringLiteral("TChartGridDataView"));
    // The chart kind overrides only the three permission checks.
    AddOperations(chart,
                  {"function CanInsert(): Boolean; override;", "function CanEdit(): Boolean; override;",
                   "function CanDelete(): Boolean; override;"});
    BindViewClass<TChartGridDataView>(chart, true, "constructor Create(AOwner: TComponent); virtual;");
    TPropertyBinder{chart}.ReadOnly(QStringLiteral("ChartView"), QStringLiteral("TcxGridDBChartView"),
                                    Method<H>([](H* v) { return v->ChartView(); }));
}

// Binds the pivot and tree views. Each gets its overrides, a constructor through BindViewClass,
// and read-only access to its widget and layout item.
void BindPivotAndTree(Registry& reg)
{
    using P = TPivotDataView;
    ClassBinder pivot = reg.ExtendClass(QStringLiteral("TPivotDataView"));
    AddOperations(pivot,
                  {"function CanInsert(): Boolean; override;", "function CanEdit(): Boolean; override;",
                   "function CanDelete(): Boolean; override;", "function CanExport(): Boolean; override;",
                   "procedure DataExport(); override;"});
    BindViewClass<TPivotDataView>(pivot, true, "constructor Create(AOwner: TComponent); virtual;");
    TPropertyBinder pp{pivot};
    pp.ReadOnly(QStringLiteral("PivotGrid"), QStringLiteral("TcxDBPivotGrid"),
                Method<P>([](P* v) { return v->PivotGrid(); }));
    pp.ReadOnly(QStringLiteral("PivotLayoutItem"), QStringLiteral("TdxLayoutItem"),
                Method<P>([](P* v) { return v->PivotLayoutItem(); }));

    using R = TTreeDataView;
    ClassBinder tree = reg.ExtendClass(QStringLiteral("TTreeDataView"));
    // The DoLocalFilter declaration here has no directive. AddOperations still extracts
    // "DoLocalFilter" from it and binds the shared entry.
    AddOperations(tree,
                  {"procedure GoFirst(); override;", "procedure GoNext(); override;",
                   "procedure GoPrior(); override;", "procedure GoLast(); override;",
                   "function CanQuery(): Boolean; override;", "function CanExport(): Boolean; override;",
                   "procedure DataInsert(); override;", "procedure DataEdit(); override;",
                   "function DataDelete(AAskConfirm: Boolean = True): Boolean; override;",
                   "procedure DataExport(); override;", "procedure DoLocalFilter(const AValue: string);"});
    BindViewClass<TTreeDataView>(tree, true, "constructor Create(AOwner: TComponent); virtual;");
    TPropertyBinder tp{tree};
    tp.ReadOnly(QStringLiteral("TreeView"), QStringLiteral("TcxDBTreeList"),
                Method<R>([](R* v) { return v->TreeView(); }));
    tp.ReadOnly(QStringLiteral("TreeLayoutItem"), QStringLiteral("TdxLayoutItem"),
                Method<R>([](R* v) { return v->TreeLayoutItem(); }));
}

} // namespace

// Binds the base view first, then the form view, the grid base, the grid kinds, and finally the
// pivot and tree views.
void RegisterDataViews(Registry& reg)
{
    BindCustomDataView(reg);
    BindFormDataView(reg);
    BindCustomGridDataView(reg);
    BindGridKinds(reg);
    BindPivotAndTree(reg);
}

} // namespace daview_binding
