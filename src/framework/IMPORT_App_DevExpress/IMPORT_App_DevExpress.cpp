/*
 * Makes TDevExpressModule usable from Pascal scripts. Register_App_DevExpress runs once per
 * registry: it adds the shared framework types and the platform widgets, opens the App_DevExpress
 * namespace, defines four constants and the DevExpress global, then RegisterMethods extends the
 * TDevExpressModule script class. Each method is a lambda taking a HostCall. Helpers turn its
 * receiver and arguments into C++ pointers (Self, Source, Field, Properties, Listener) and turn
 * results back into script values (WrapPlain, ClassRefOf, WrapQObject). The class's destroy hook
 * refuses to free whatever module the DevExpress global holds at that moment.
 */
#include "framework/IMPORT_App_DevExpress/IMPORT_App_DevExpress.h"

#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_DevExpress/views/EditRepository.h"
#include "framework/ScriptTypes/HostHandles.h"
#include "framework/ScriptTypes/ScriptTypes.h"
#include "framework/ScriptTypes/views/PlatformWidgets.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DAField.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Strings.h"
#include "platform/widgets/cardview/CardView.h"
#include "platform/widgets/chartview/ChartView.h"
#include "platform/widgets/dbeditors/DBCustomEdit.h"
#include "platform/widgets/dbeditors/DBEditClasses.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"
#include "platform/widgets/gridbase/Grid.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/pivotgrid/PivotGrid.h"
#include "platform/widgets/tableview/BandedTableView.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridTableView.h"
#include "platform/widgets/treelist/TreeList.h"

#include <QStringList>

namespace {

using namespace pascal;
using scriptbind::HostArg;
using scriptbind::ObjectArg;

using Module = TDevExpressModule;

// Receiver of every hand-written method. A nil receiver raises EAccessViolation here instead of
// reaching the module as a null pointer; methods bound with BindMethod take their receiver another
// way and do not go through this check.
Module* Self(HostCall& hc)
{
    Module* self = ObjectArg<Module>(hc.self);
    if (!self)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    return self;
}

// No nil check: a nil data source reaches the module's Build methods as a null pointer, and what
// follows is up to them.
da::TDADataSource* Source(HostCall& hc, int index)
{
    return ObjectArg<da::TDADataSource>(hc.Arg(index));
}

// Fields are converted through HostArg with the registry and the script class name TDAField, a
// name RegisterMethods ties to da::TDAField with SetClassType.
da::TDAField* Field(HostCall& hc, int index)
{
    return HostArg<da::TDAField>(hc.Arg(index), hc.program->GetRegistry(), "TDAField");
}

// Edit properties are converted the same way as fields, under the script class
// TcxCustomEditProperties.
TcxCustomEditProperties* Properties(HostCall& hc, int index)
{
    return HostArg<TcxCustomEditProperties>(hc.Arg(index), hc.program->GetRegistry(),
                                            "TcxCustomEditProperties");
}

// Non-QObject results under the script class the declaration names.
Value WrapPlain(HostCall& hc, const void* object, const char* scriptClass)
{
    // Wraps the object under the named script class with Wrap's last argument false, whereas
    // Create passes true for a module the script made itself. The const_cast only serves Wrap's
    // void* parameter.
    Registry& reg = hc.program->GetRegistry();
    return reg.Wrap(const_cast<void*>(object), reg.FindClass(QString::fromLatin1(scriptClass)), false);
}

// Grid listeners take the sheet of their own kind of view.
gui::IcxStyleListener* Listener(HostCall& hc, int index, gui::TcxViewKind* kind = nullptr)
{
    // The view must implement IcxStyleListener; a nil argument or any other object raises
    // EInvalidCast. When kind is asked for, a banded table view gives Band, a card view Card and
    // anything else Grid; for example, a TcxGridDBTableView gives Grid.
    QObject* object = ObjectArg<QObject>(hc.Arg(index));
    auto* listener = dynamic_cast<gui::IcxStyleListener*>(object);
    if (!listener)
        throw rtl::EInvalidCast(QStringLiteral("Invalid class typecast: the object follows no style sheet"));
    if (kind)
        *kind = qobject_cast<TcxGridDBBandedTableView*>(object) ? gui::TcxViewKind::Band
                : qobject_cast<TcxGridDBCardView*>(object)      ? gui::TcxViewKind::Card
                                                                : gui::TcxViewKind::Grid;
    return listener;
}

// A class reference to the registered class of that name, else to the declared base.
Value ClassRefOf(HostCall& hc, const QString& name, const char* base)
{
    // Falls back to the declared base class when no class of that name is registered, so the
    // script gets the base class rather than the missing one.
    Registry& reg = hc.program->GetRegistry();
    ClassInfo* cls = reg.FindClass(name);
    return Value::ClassRef(cls ? cls : reg.FindClass(QString::fromLatin1(base)));
}

void RegisterMethods(Registry& reg)
{
    ClassBinder cls = reg.ExtendClass(QStringLiteral("TDevExpressModule"));
    HostClassOps& ops = cls.Info()->ops;
    // Instances are QObjects: Create stores them as QObject pointers, and the destroy hook reads
    // them back the same way.
    ops.isQObject = true;
    // The shared builder belongs to the application; only a script's own module may be freed.
    ops.destroy = [](void* p) {
        // The void pointer holds a QObject*, as Create stored it, so it is cast to QObject* before
        // going down to the module type.
        auto* module = static_cast<Module*>(static_cast<QObject*>(p));
        // Compared with the DevExpress global's current value, so a module a script assigns there
        // is protected too. Freeing it raises EInvalidOperation and leaves it alive.
        if (module == DevExpress)
            throw rtl::EInvalidOperation(
                QStringLiteral("The shared DevExpress module cannot be freed by a script"));
        delete module;
    };
    // Ties four script classes to their C++ types. TDAField, TcxCustomEditProperties and
    // TcxGridDBCardViewRow come in through HostArg below; TcxEditRepositoryItem and
    // TcxCustomEditProperties go out from GetRepositoryItem and GetProperties.
    reg.SetClassType(reg.FindClass(QStringLiteral("TDAField")), std::type_index(typeid(da::TDAField)));
    reg.SetClassType(reg.FindClass(QStringLiteral("TcxCustomEditProperties")),
                     std::type_index(typeid(TcxCustomEditProperties)));
    reg.SetClassType(reg.FindClass(QStringLiteral("TcxEditRepositoryItem")),
                     std::type_index(typeid(TcxEditRepositoryItem)));
    reg.SetClassType(reg.FindClass(QStringLiteral("TcxGridDBCardViewRow")),
                     std::type_index(typeid(TcxGridDBCardViewRow)));

    // Kept in the class so scripts naming these module event handlers still find them; a call ends
    // in NotAvailable with the qualified member name.
    cls.AddMethod("procedure DataModuleCreate(Sender: TObject);",
                  [](HostCall&) -> Value {
                      scriptbind::NotAvailable(QStringLiteral("TDevExpressModule.DataModuleCreate"));
                  })
        .AddMethod("procedure DataModuleDestroy(Sender: TObject);",
                   [](HostCall&) -> Value {
                       scriptbind::NotAvailable(QStringLiteral("TDevExpressModule.DataModuleDestroy"));
                   })
        .AddMethod(
            "procedure ExportGrid(AGrid: TcxGrid; ShowDialog: Boolean = True; const DefaultFileName: string "
            "= '');",
            [](HostCall& hc) {
                // Only the grid's focused view is exported, and only when it is a
                // TcxGridDBTableView. A nil grid or any other focused view raises
                // EInvalidOperation before the receiver is checked. ShowDialog and DefaultFileName
                // take the declared defaults when the script leaves them out.
                auto* grid = ObjectArg<TcxGrid>(hc.Arg(0));
                auto* view = grid ? qobject_cast<TcxGridDBTableView*>(grid->FocusedView()) : nullptr;
                if (!view)
                    throw rtl::EInvalidOperation(QStringLiteral("The grid shows no table view to export"));
                Self(hc)->ExportGrid(*view->ExportSource(), hc.BoolArg(1), hc.StringArg(2));
                return Value();
            })
        .AddMethod("procedure ExportPivot(APivot: TcxCustomPivotGrid);",
                   [](HostCall& hc) {
                       auto* pivot = ObjectArg<TcxDBPivotGrid>(hc.Arg(0));
                       // A nil pivot grid raises EAccessViolation naming the pivot grid before the
                       // receiver is checked; the tree-list export below does the same for a nil
                       // tree.
                       if (!pivot)
                           throw rtl::EAccessViolation(
                               QStringLiteral("Access violation: the pivot grid is nil"));
                       Self(hc)->ExportPivot(*pivot);
                       return Value();
                   })
        .AddMethod("procedure ExportTreeList(ATreeList: TcxCustomTreeList);",
                   [](HostCall& hc) {
                       auto* tree = ObjectArg<TcxDBTreeList>(hc.Arg(0));
                       if (!tree)
                           throw rtl::EAccessViolation(
                               QStringLiteral("Access violation: the tree list is nil"));
                       Self(hc)->ExportTreeList(tree->ExportSource());
                       return Value();
                   })
        .AddMethod("procedure FillSkinNames(List: TStrings);",
                   BindMethod([](Module* self, rtl::TStrings* list) {
                       // A nil list is ignored rather than raising.
                       if (list)
                           self->FillSkinNames(*list);
                   }))
        .AddMethod("procedure SetSkinIndex(AIndex: Integer);",
                   BindMethod([](Module* self, int index) { self->SetSkinIndex(index); }))
        .AddMethod("function GetSkinIndex(): Integer;",
                   BindMethod([](Module* self) { return self->GetSkinIndex(); }))
        .AddMethod("procedure SetStyle(Index: integer);",
                   BindMethod([](Module* self, int index) { self->SetStyle(index); }))
        .AddMethod(
            "function GetGridStyle: TcxGridTableViewStyles;",
            [](HostCall& hc) { return WrapPlain(hc, Self(hc)->GetGridStyle(), "TcxGridTableViewStyles"); })
        .AddMethod("function GetBandStyle: TcxGridBandedTableViewStyles;",
                   [](HostCall& hc) {
                       // Like the other style getters, the banded sheet goes back through
                       // WrapPlain under its own script class, not as a QObject.
                       return WrapPlain(hc, Self(hc)->GetBandStyle(), "TcxGridBandedTableViewStyles");
                   })
        .AddMethod(
            "function GetCardStyle: TcxGridCardViewStyles;",
            [](HostCall& hc) { return WrapPlain(hc, Self(hc)->GetCardStyle(), "TcxGridCardViewStyles"); })
        .AddMethod(
            "function GetPivotStyle: TcxPivotGridStyles;",
            [](HostCall& hc) { return WrapPlain(hc, Self(hc)->GetPivotStyle(), "TcxPivotGridStyles"); })
        .AddMethod("function GetTreeStyle: TcxTreeListStyles;",
                   [](HostCall& hc) { return WrapPlain(hc, Self(hc)->GetTreeStyle(), "TcxTreeListStyles"); })
        .AddMethod(
            "function GetStyle(const StyleName: string): TcxCustomStyle;",
            [](HostCall& hc) { return WrapPlain(hc, Self(hc)->GetStyle(hc.StringArg(0)), "TcxCustomStyle"); })
        .AddMethod("procedure RegisterGridStyleListener(AListener: TcxCustomGridTableView);",
                   [](HostCall& hc) {
                       // Only grid registration asks Listener for the view kind. The kind starts
                       // as Grid and is overwritten from the view's class, so the module knows
                       // which sheet the view takes; the other register and unregister calls pass
                       // the listener alone.
                       gui::TcxViewKind kind = gui::TcxViewKind::Grid;
                       gui::IcxStyleListener* listener = Listener(hc, 0, &kind);
                       Self(hc)->RegisterGridStyleListener(listener, kind);
                       return Value();
                   })
        .AddMethod("procedure UnRegisterGridStyleListener(AListener: TcxCustomGridTableView);",
                   [](HostCall& hc) {
                       Self(hc)->UnRegisterGridStyleListener(Listener(hc, 0));
                       return Value();
                   })
        .AddMethod("procedure RegisterTreeStyleListener(AListener: TcxCustomTreeList);",
                   [](HostCall& hc) {
                       Self(hc)->RegisterTreeStyleListener(Listener(hc, 0));
                       return Value();
                   })
        .AddMethod("procedure UnRegisterTreeStyleListener(AListener: TcxCustomTreeList);",
                   [](HostCall& hc) {
                       Self(hc)->UnRegisterTreeStyleListener(Listener(hc, 0));
                       return Value();
                   })
        .AddMethod("procedure RegisterPivotStyleListener(AListener: TcxCustomPivotGrid);",
                   [](HostCall& hc) {
                       Self(hc)->RegisterPivotStyleListener(Listener(hc, 0));
                       return Value();
                   })
        .AddMethod("procedure UnRegisterPivotStyleListener(AListener: TcxCustomPivotGrid);",
                   [](HostCall& hc) {
                       Self(hc)->UnRegisterPivotStyleListener(Listener(hc, 0));
                       return Value();
                   })
        // Cell painting here goes through the views' own decoration chains, not these callbacks.
        .AddMethod("procedure cxTableViewCustomDrawIndicatorCell(      Sender: TcxGridTableView; ACanvas: "
                   "TcxCanvas;      AViewInfo: TcxCustomGridIndicatorItemViewInfo; var ADone: Boolean);",
                   [](HostCall&) -> Value {
                       scriptbind::NotAvailable(
                           QStringLiteral("TDevExpressModule.cxTableViewCustomDrawIndicatorCell"));
                   })
        .AddMethod(
            "procedure cxTableViewCustomDrawCell(      Sender: TcxCustomGridTableView; ACanvas: TcxCanvas;  "
            "    AViewInfo: TcxGridTableDataCellViewInfo; var ADone: Boolean);",
            [](HostCall&) -> Value {
                scriptbind::NotAvailable(QStringLiteral("TDevExpressModule.cxTableViewCustomDrawCell"));
            })
        .AddMethod("function GetRepositoryItem(const EditType: string): TcxEditRepositoryItem;",
                   BindMethod([](Module* self, QString type) { return self->GetRepositoryItem(type); }))
        .AddMethod("function GetProperties(const EditType: string): TcxCustomEditProperties;",
                   BindMethod([](Module* self, QString type) { return self->GetProperties(type); }))
        .AddMethod("function GetPropertiesClass(const EditType: string): TcxCustomEditPropertiesClass;",
                   [](HostCall& hc) {
                       // The result class is looked up by a name built from the edit kind,
                       // Tcx<kind name>Properties. A kind with no registered class gives
                       // TcxCustomEditProperties.
                       const TcxEditKind kind = Self(hc)->GetPropertiesClass(hc.StringArg(0));
                       return ClassRefOf(hc, QStringLiteral("Tcx%1Properties").arg(EditKindName(kind)),
                                         "TcxCustomEditProperties");
                   })
        .AddMethod("function GetDBControlClass(const EditType: string): TcxCustomEditClass;",
                   [](HostCall& hc) {
                       // Null class info passes an empty name to ClassRefOf. A registered class
                       // name gives that class; an unknown one gives TcxCustomEdit.
                       TcxCustomEditClass info = Self(hc)->GetDBControlClass(hc.StringArg(0));
                       return ClassRefOf(hc, info ? info->ClassName : QString(), "TcxCustomEdit");
                   })
        .AddMethod("procedure BuildTableView(TableView: TcxGridDBTableView; DataSource: TDADataSource);",
                   [](HostCall& hc) {
                       // The Build methods pass views and sources through unchecked, so nil
                       // arguments reach the module as null pointers; only the receiver goes
                       // through Self.
                       Self(hc)->BuildTableView(ObjectArg<TcxGridDBTableView>(hc.Arg(0)), Source(hc, 1));
                       return Value();
                   })
        .AddMethod("procedure BuildGridColumns(TableView: TcxGridDBTableView; DataSource: TDADataSource);",
                   [](HostCall& hc) {
                       Self(hc)->BuildGridColumns(ObjectArg<TcxGridDBTableView>(hc.Arg(0)), Source(hc, 1));
                       return Value();
                   })
        .AddMethod(
            "procedure BuildGridColumn(Column: TcxGridColumn; DAField: TDAField; DataSource: TDADataSource);",
            [](HostCall& hc) {
                Self(hc)->BuildGridColumn(ObjectArg<TcxGridColumn>(hc.Arg(0)), Field(hc, 1), Source(hc, 2));
                return Value();
            })
        .AddMethod(
            "procedure BuildProperties(AColumn: TComponent; EditProperties: TcxCustomEditProperties;      "
            "DAField: TDaField; DataSource: TDADataSource);",
            [](HostCall& hc) {
                // AColumn is declared TComponent and passed on as a plain QObject.
                Self(hc)->BuildProperties(ObjectArg<QObject>(hc.Arg(0)), Properties(hc, 1), Field(hc, 2),
                                          Source(hc, 3));
                return Value();
            })
        .AddMethod(
            "procedure BuildPropertiesProperty(EditProperties: TcxCustomEditProperties; CustomAttributes: "
            "TStrings; DAField: TDAField);",
            [](HostCall& hc) {
                // The attribute lines are copied into a QStringList; a nil TStrings gives an empty
                // list.
                auto* lines = HostConv<rtl::TStrings*>::From(hc.Arg(1), hc.program->GetRegistry());
                Self(hc)->BuildPropertiesProperty(
                    Properties(hc, 0), lines ? lines->ToStringList() : QStringList(), Field(hc, 2));
                return Value();
            })
        .AddMethod("procedure BuildTreeView(TreeView: TcxDBTreeList; DataSource: TDADataSource);",
                   [](HostCall& hc) {
                       Self(hc)->BuildTreeView(ObjectArg<TcxDBTreeList>(hc.Arg(0)), Source(hc, 1));
                       return Value();
                   })
        .AddMethod("procedure BuildTreeColumns(TreeView: TcxDBTreeList; DataSource: TDADataSource);",
                   [](HostCall& hc) {
                       Self(hc)->BuildTreeColumns(ObjectArg<TcxDBTreeList>(hc.Arg(0)), Source(hc, 1));
                       return Value();
                   })
        .AddMethod("procedure BuildBandView(BandView: TcxGridDBBandedTableView; DataSource: TDADataSource);",
                   [](HostCall& hc) {
                       Self(hc)->BuildBandView(ObjectArg<TcxGridDBBandedTableView>(hc.Arg(0)), Source(hc, 1));
                       return Value();
                   })
        .AddMethod(
            "procedure BuildBandColumns(BandView: TcxGridDBBandedTableView; DataSource: TDADataSource);",
            [](HostCall& hc) {
                Self(hc)->BuildBandColumns(ObjectArg<TcxGridDBBandedTableView>(hc.Arg(0)), Source(hc, 1));
                return Value();
            })
        .AddMethod("procedure BuildChartView(ChartView: TcxGridDBChartView; DataSource: TDADataSource);",
                   [](HostCall& hc) {
                       Self(hc)->BuildChartView(ObjectArg<TcxGridDBChartView>(hc.Arg(0)), Source(hc, 1));
                       return Value();
                   })
        .AddMethod("procedure BuildCardView(CardView: TcxGridDBCardView; DataSource: TDADataSource);",
                   [](HostCall& hc) {
                       Self(hc)->BuildCardView(ObjectArg<TcxGridDBCardView>(hc.Arg(0)), Source(hc, 1));
                       return Value();
                   })
        .AddMethod("procedure BuildCardRows(CardView: TcxGridDBCardView; DataSource: TDADataSource);",
                   [](HostCall& hc) {
                       Self(hc)->BuildCardRows(ObjectArg<TcxGridDBCardView>(hc.Arg(0)), Source(hc, 1));
                       return Value();
                   })
        .AddMethod("procedure BuildCardRow(CardRow: TcxGridDBCardViewRow; DAField: TDAField;      CardView: "
                   "TcxGridDBCardView; DataSource: TDADataSource);",
                   [](HostCall& hc) {
                       // The card row goes through HostArg under TcxGridDBCardViewRow, the class
                       // tied to its C++ type above, while the card view and the source use
                       // ObjectArg.
                       Self(hc)->BuildCardRow(
                           HostArg<TcxGridDBCardViewRow>(hc.Arg(0), hc.program->GetRegistry(),
                                                         "TcxGridDBCardViewRow"),
                           Field(hc, 1), ObjectArg<TcxGridDBCardView>(hc.Arg(2)), Source(hc, 3));
                       return Value();
                   })
        .AddMethod("procedure BuildPivotGrid(PivotGrid: TcxDBPivotGrid; DataSource: TDADataSource);",
                   [](HostCall& hc) {
                       Self(hc)->BuildPivotGrid(ObjectArg<TcxDBPivotGrid>(hc.Arg(0)), Source(hc, 1));
                       return Value();
                   })
        .AddMethod(
            "procedure BuildFormView(AGroup: TdxlayoutGroup; ACustomData: TCustomData; AFields: string);",
            [](HostCall& hc) {
                // BuildFormView takes its fields as one string, while BuildFormView2 takes a
                // script array converted to a QStringList. AControlWidth is narrowed from the
                // script integer to int.
                Self(hc)->BuildFormView(ObjectArg<TdxLayoutGroup>(hc.Arg(0)),
                                        ObjectArg<TCustomData>(hc.Arg(1)), hc.StringArg(2));
                return Value();
            })
        .AddMethod(
            "procedure BuildFormView2(AGroup: TdxlayoutGroup; ADataSource: TDADataSource;      AFields: "
            "array of string; AControlWidth: Integer; ACaptionAlignTop: Boolean);",
            [](HostCall& hc) {
                Self(hc)->BuildFormView2(ObjectArg<TdxLayoutGroup>(hc.Arg(0)), Source(hc, 1),
                                         HostConv<QStringList>::From(hc.Arg(2), hc.program->GetRegistry()),
                                         int(hc.IntArg(3)), hc.BoolArg(4));
                return Value();
            })
        .AddMethod("function BuildFormEditor(ADataSource: TDADataSource; ADAField: TDAField;      AOwner: "
                   "TComponent; AEditorWidth: Integer): TcxCustomEdit;",
                   [](HostCall& hc) {
                       // The new editor goes back through WrapQObject; AOwner is passed as a plain
                       // QObject.
                       TcxCustomEdit* editor = Self(hc)->BuildFormEditor(
                           Source(hc, 0), Field(hc, 1), ObjectArg<QObject>(hc.Arg(2)), int(hc.IntArg(3)));
                       return hc.program->GetRegistry().WrapQObject(editor);
                   })
        .AddMethod("function FindDBControl(ARoot: TComponent; const AFieldName: string): TcxCustomEdit;",
                   [](HostCall& hc) {
                       return hc.program->GetRegistry().WrapQObject(
                           Self(hc)->FindDBControl(ObjectArg<QObject>(hc.Arg(0)), hc.StringArg(1)));
                   })
        .AddMethod("constructor Create(AOwner: TComponent); virtual;", [](HostCall& hc) {
            // Made with AOwner as its owner argument and wrapped with Wrap's last argument true.
            // When hc.cls is set it is the class the constructor was called on, so a script
            // subclass gets its own class; otherwise the result is a TDevExpressModule.
            auto* module = new Module(ObjectArg<QObject>(hc.Arg(0)));
            return hc.program->GetRegistry().Wrap(
                static_cast<QObject*>(module),
                hc.cls ? hc.cls : hc.program->GetRegistry().FindClass(QStringLiteral("TDevExpressModule")),
                true);
        });

    // Properties are exposed as getter and setter pairs named TDevExpressModule_Get... and
    // _Put..., each pair added before the AddProperty that names it. TColor crosses as a script
    // integer: it is converted to gui::TColor on write and back to int on read.
    cls.AddMethod("function TDevExpressModule_GetBarManager: TdxBarManager;",
                  BindMethod([](Module* self) { return self->BarManager(); }))
        .AddMethod("procedure TDevExpressModule_PutBarManager(const Value: TdxBarManager);",
                   [](HostCall& hc) {
                       // A nil value is passed on as a null bar manager.
                       Self(hc)->SetBarManager(ObjectArg<TdxBarManager>(hc.Arg(0)));
                       return Value();
                   })
        .AddProperty("property BarManager: TdxBarManager read TDevExpressModule_GetBarManager write "
                     "TDevExpressModule_PutBarManager")
        .AddMethod("function TDevExpressModule_GetNumColumnWidth: Integer;",
                   BindMethod([](Module* self) { return self->NumColumnWidth(); }))
        .AddMethod("procedure TDevExpressModule_PutNumColumnWidth(const Value: Integer);",
                   BindMethod([](Module* self, int v) { self->SetNumColumnWidth(v); }))
        .AddProperty("property NumColumnWidth: Integer read TDevExpressModule_GetNumColumnWidth write "
                     "TDevExpressModule_PutNumColumnWidth")
        .AddMethod("function TDevExpressModule_GetTextColumnWidth: Integer;",
                   BindMethod([](Module* self) { return self->TextColumnWidth(); }))
        .AddMethod("procedure TDevExpressModule_PutTextColumnWidth(const Value: Integer);",
                   BindMethod([](Module* self, int v) { self->SetTextColumnWidth(v); }))
        .AddProperty("property TextColumnWidth: Integer read TDevExpressModule_GetTextColumnWidth write "
                     "TDevExpressModule_PutTextColumnWidth")
        .AddMethod("function TDevExpressModule_GetOddRowColor: TColor;",
                   BindMethod([](Module* self) { return int(self->OddRowColor()); }))
        .AddMethod("procedure TDevExpressModule_PutOddRowColor(const Value: TColor);",
                   BindMethod([](Module* self, int v) { self->SetOddRowColor(gui::TColor(v)); }))
        .AddProperty("property OddRowColor: TColor read TDevExpressModule_GetOddRowColor write "
                     "TDevExpressModule_PutOddRowColor")
        .AddMethod("function TDevExpressModule_GetEvenRowColor: TColor;",
                   BindMethod([](Module* self) { return int(self->EvenRowColor()); }))
        .AddMethod("procedure TDevExpressModule_PutEvenRowColor(const Value: TColor);",
                   BindMethod([](Module* self, int v) { self->SetEvenRowColor(gui::TColor(v)); }))
        .AddProperty("property EvenRowColor: TColor read TDevExpressModule_GetEvenRowColor write "
                     "TDevExpressModule_PutEvenRowColor")
        .AddMethod("function TDevExpressModule_GetGridStyle: Integer;",
                   BindMethod([](Module* self) { return self->GridStyle(); }))
        .AddMethod("procedure TDevExpressModule_PutGridStyle(const Value: Integer);",
                   BindMethod([](Module* self, int v) { self->SetGridStyle(v); }))
        .AddProperty("property GridStyle: Integer read TDevExpressModule_GetGridStyle write "
                     "TDevExpressModule_PutGridStyle")
        .AddMethod("function TDevExpressModule_GetDefaultIME: string;",
                   BindMethod([](Module* self) { return self->DefaultIME(); }))
        .AddMethod("procedure TDevExpressModule_PutDefaultIME(const Value: string);",
                   BindMethod([](Module* self, QString v) { self->SetDefaultIME(v); }))
        .AddProperty("property DefaultIME: string read TDevExpressModule_GetDefaultIME write "
                     "TDevExpressModule_PutDefaultIME");
}

} // namespace

// Registers the App_DevExpress namespace into reg. It is called with the global registry at unit
// start-up, and a repeated call on the same registry returns at once.
void Register_App_DevExpress(pascal::Registry& reg)
{
    if (!reg.FirstRegistration(QStringLiteral("IMPORT_App_DevExpress")))
        return;
    RegisterFrameworkScriptTypes(reg);
    // The visual class library's members, which this namespace's widgets are used through.
    scripting::RegisterPlatformWidgets(reg);
    reg.BeginNamespace(QStringLiteral("App_DevExpress"));

    // Fixed numbers scripts read by name; nothing here links iNumColumnWidth or iTextColumnWidth
    // to the module's NumColumnWidth and TextColumnWidth properties.
    reg.AddConstant(QStringLiteral("iDefaultDataRowHeight"), 26);
    reg.AddConstant(QStringLiteral("iIndicatorWidth"), 48);
    reg.AddConstant(QStringLiteral("iNumColumnWidth"), 60);
    reg.AddConstant(QStringLiteral("iTextColumnWidth"), 80);

    // The getter wraps whatever DevExpress holds at each read, so a reassignment is seen. The
    // setter stores the script's module, which the destroy hook then protects. The getter captures
    // reg by reference, the same registry that holds the variable.
    reg.AddVariable(
        QStringLiteral("DevExpress: TDevExpressModule;"), [&reg] { return reg.WrapQObject(DevExpress); },
        [](const Value& v) { DevExpress = ObjectArg<TDevExpressModule>(v); });

    // Methods are added last, after the framework types and widgets their declarations name are
    // registered and the namespace is open.
    RegisterMethods(reg);
}

void InitializeIMPORT_App_DevExpress()
{
    Register_App_DevExpress(pascal::Registry::Global());
}
