// The component suite's classes as scripts see them: mapped to the platform widgets so objects
// a binding returns arrive as the right class, with the few members scripts use (editor values,
// check boxes, layout items, a grid view's records).
#include "framework/ScriptTypes/views/BindingSupport.h"
#include "framework/ScriptTypes/views/PlatformWidgets.h"
#include "framework/ScriptTypes/views/ScriptEvents.h"
#include "framework/ScriptTypes/views/WidgetBindings.h"
#include "platform/pascal/HostBind.h"
#include "platform/widgets/bars/BarManager.h"
#include "platform/widgets/cardview/CardView.h"
#include "platform/widgets/chartview/ChartView.h"
#include "platform/widgets/controls/Button.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/dbeditors/DBCheckDateMemoEdits.h"
#include "platform/widgets/dbeditors/DBGroupEdits.h"
#include "platform/widgets/dbeditors/DBTextEdits.h"
#include "platform/widgets/gridbase/CustomGridView.h"
#include "platform/widgets/gridbase/Grid.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/pivotgrid/PivotGrid.h"
#include "platform/widgets/tableview/BandedTableView.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableView.h"
#include "platform/widgets/treelist/TreeList.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace scripting::detail {

using pascal::BindMethod;
using pascal::HostCall;
using pascal::Value;

namespace {

// Editors of the suite come in several Qt shapes; each gives its value its own way.
QVariant EditValueOf(QObject* o)
{
    // The shapes are tried in order and the first match wins, so an object that casts to
    // TcxCustomEdit always reads through EditValue. A QLineEdit holding "abc" gives the string
    // "abc", a checked button gives true, and any other object raises EInvalidCast.
    if (auto* e = qobject_cast<TcxCustomEdit*>(o))
        return e->EditValue();
    if (auto* e = qobject_cast<QLineEdit*>(o))
        return e->text();
    // A date edit's value comes back as a date-time at the start of that day.
    if (auto* e = qobject_cast<TcxDateEdit*>(o))
        return QVariant(e->Date().startOfDay());
    if (auto* e = qobject_cast<QAbstractButton*>(o))
        return e->isChecked();
    throw rtl::EInvalidCast(QStringLiteral("The object is no TcxCustomEdit"));
}

// The checks follow EditValueOf's order, so a value written and then read back passes through the
// same widget API. A null variant clears a line edit, a date edit keeps only the date part, and a
// button takes the variant's boolean.
void SetEditValueOf(QObject* o, const QVariant& v)
{
    if (auto* e = qobject_cast<TcxCustomEdit*>(o))
        e->SetEditValue(v);
    else if (auto* e = qobject_cast<QLineEdit*>(o))
        e->setText(v.isNull() ? QString() : v.toString());
    else if (auto* e = qobject_cast<TcxDateEdit*>(o))
        e->SetDate(v.toDate());
    else if (auto* e = qobject_cast<QAbstractButton*>(o))
        e->setChecked(v.toBool());
    else
        throw rtl::EInvalidCast(QStringLiteral("The object is no TcxCustomEdit"));
}

// For a button this is its caption text, not its checked state, and objects of any other shape
// raise.
QString TextOf(QObject* o)
{
    if (auto* e = qobject_cast<TcxCustomEdit*>(o))
        return e->Text();
    if (auto* e = qobject_cast<QLineEdit*>(o))
        return e->text();
    if (auto* e = qobject_cast<TcxDateEdit*>(o))
        return e->text();
    if (auto* e = qobject_cast<QAbstractButton*>(o))
        return e->text();
    throw rtl::EInvalidCast(QStringLiteral("The object is no TcxCustomEdit"));
}

// Only objects that qobject_cast can turn into a TcxGridDBTableView have a controller here; any
// other view raises.
TcxGridDBDataController* ControllerOf(QObject* o)
{
    if (auto* v = qobject_cast<TcxGridDBTableView*>(o))
        return v->DataController();
    throw rtl::EInvalidCast(QStringLiteral("The grid view has no data controller"));
}

// Ties each script class name to a Qt meta-object, so an object a binding returns is presented to
// scripts as that class. RegisterSuite runs this before any property is added.
void MapSuite(pascal::Registry& reg)
{
    auto map = [&reg](const char* scriptClass, const QMetaObject* meta) {
        reg.SetClassMetaObject(reg.FindClass(QLatin1String(scriptClass)), meta);
    };
    map("TcxCustomEdit", &TcxCustomEdit::staticMetaObject);
    // Several script names without "DB" are given the meta-object of the data-aware widget class.
    map("TcxButtonEdit", &TcxDBButtonEdit::staticMetaObject);
    map("TcxMaskEdit", &TcxDBMaskEdit::staticMetaObject);
    map("TcxDateEdit", &TcxDBDateEdit::staticMetaObject);
    map("TcxCheckBox", &TcxDBCheckBox::staticMetaObject);
    map("TcxGrid", &TcxGrid::staticMetaObject);
    map("TcxCustomGridView", &TcxCustomGridView::staticMetaObject);
    map("TcxGridDBTableView", &TcxGridDBTableView::staticMetaObject);
    map("TcxGridDBBandedTableView", &TcxGridDBBandedTableView::staticMetaObject);
    map("TcxGridDBCardView", &TcxGridDBCardView::staticMetaObject);
    map("TcxGridDBChartView", &TcxGridDBChartView::staticMetaObject);
    map("TcxGridDBDataController", &TcxGridDBDataController::staticMetaObject);
    map("TcxDBTreeList", &TcxDBTreeList::staticMetaObject);
    map("TcxDBPivotGrid", &TcxDBPivotGrid::staticMetaObject);
    map("TdxLayoutControl", &TdxLayoutControl::staticMetaObject);
    map("TdxCustomLayoutItem", &TdxCustomLayoutItem::staticMetaObject);
    map("TdxLayoutGroup", &TdxLayoutGroup::staticMetaObject);
    map("TdxLayoutItem", &TdxLayoutItem::staticMetaObject);
    map("TdxBarManager", &TdxBarManager::staticMetaObject);
    map("TdxBar", &TdxBar::staticMetaObject);
    map("TdxBarPopupMenu", &TdxBarPopupMenu::staticMetaObject);
}

} // namespace

// Maps the classes first, then adds the properties scripts use, grouped by the unit names cxEdit,
// dxLayout, cxGrid and dxBar, with each group written right after its BeginNamespace call.
void RegisterSuite(pascal::Registry& reg)
{
    MapSuite(reg);

    reg.BeginNamespace(QStringLiteral("cxEdit"));
    // EditValue and Text are declared once on TcxCustomEdit but go through the shape-testing
    // helpers, so they also work on line edits, date edits and buttons that scripts see as that
    // class.
    PropertyWriter(reg, QStringLiteral("TcxCustomEdit"))
        .ReadWrite(QStringLiteral("EditValue"), QStringLiteral("Variant"),
                   BindMethod([](QObject* o) { return EditValueOf(o); }),
                   BindMethod([](QObject* o, QVariant v) { SetEditValueOf(o, v); }))
        .ReadOnly(QStringLiteral("Text"), QStringLiteral("string"),
                  BindMethod([](QObject* o) { return TextOf(o); }));

    // Each accessor converts the object with As and passes TcxCheckBox as the expected class name.
    auto check = [](QObject* o) { return As<QAbstractButton>(o, "TcxCheckBox"); };
    PropertyWriter(reg, QStringLiteral("TcxCheckBox"))
        .ReadWrite(QStringLiteral("Checked"), QStringLiteral("Boolean"), BindMethod([=](QObject* o) {
                       // A check box built on the edit class keeps its state in EditValue, so that
                       // is read as a boolean first, and the plain button's checked state is used
                       // only otherwise.
                       if (auto* e = qobject_cast<TcxCustomEdit*>(o))
                           return e->EditValue().toBool();
                       return check(o)->isChecked();
                   }),
                   BindMethod([=](QObject* o, bool v) {
                       // Writes follow the same order as the getter, so a value written through
                       // either path is read back from the same place.
                       if (auto* e = qobject_cast<TcxCustomEdit*>(o))
                           e->SetEditValue(v);
                       else
                           check(o)->setChecked(v);
                   }))
        .ReadWrite(QStringLiteral("Caption"), QStringLiteral("string"),
                   BindMethod([=](QObject* o) { return check(o)->text(); }),
                   BindMethod([=](QObject* o, QString v) { check(o)->setText(v); }))
        .ReadWrite(QStringLiteral("OnClick"), QStringLiteral("TNotifyEvent"),
                   EventGetter(QStringLiteral("OnClick")),
                   EventSetter<QAbstractButton>(QStringLiteral("OnClick"), "TcxCheckBox",
                                                &QAbstractButton::clicked));

    // Count comes from Qt's own item count, and ItemIndex goes through the list box's own
    // accessors.
    auto listBox = [](QObject* o) { return As<TcxListBox>(o, "TcxListBox"); };
    PropertyWriter(reg, QStringLiteral("TcxListBox"))
        .ReadOnly(QStringLiteral("Count"), QStringLiteral("Integer"),
                  BindMethod([=](QObject* o) { return listBox(o)->count(); }))
        .ReadWrite(QStringLiteral("ItemIndex"), QStringLiteral("Integer"),
                   BindMethod([=](QObject* o) { return listBox(o)->ItemIndex(); }),
                   BindMethod([=](QObject* o, int v) { listBox(o)->SetItemIndex(v); }));

    reg.BeginNamespace(QStringLiteral("dxLayout"));
    // Caption and Visible go through the layout item's own setters rather than Qt widget
    // properties.
    auto layoutItem = [](QObject* o) { return As<TdxCustomLayoutItem>(o, "TdxCustomLayoutItem"); };
    PropertyWriter(reg, QStringLiteral("TdxCustomLayoutItem"))
        .ReadWrite(QStringLiteral("Caption"), QStringLiteral("string"),
                   BindMethod([=](QObject* o) { return layoutItem(o)->Caption(); }),
                   BindMethod([=](QObject* o, QString v) { layoutItem(o)->SetCaption(v); }))
        .ReadWrite(QStringLiteral("Visible"), QStringLiteral("Boolean"),
                   BindMethod([=](QObject* o) { return layoutItem(o)->Visible(); }),
                   BindMethod([=](QObject* o, bool v) { layoutItem(o)->SetVisible(v); }));
    // The getter uses BindFunction so it can reach the registry through the HostCall and wrap the
    // returned widget as its mapped script class.
    PropertyWriter(reg, QStringLiteral("TdxLayoutItem"))
        .ReadWrite(QStringLiteral("Control"), QStringLiteral("TControl"),
                   pascal::BindFunction([](HostCall& hc) {
                       return WrapObject(hc.program->GetRegistry(),
                                         As<TdxLayoutItem>(SelfObject(hc), "TdxLayoutItem")->Control());
                   }),
                   BindMethod([](QObject* o, QObject* control) {
                       // A nil script value clears the item's control, and any other object must
                       // pass As as a QWidget.
                       As<TdxLayoutItem>(o, "TdxLayoutItem")
                           ->SetControl(control ? As<QWidget>(control, "TControl") : nullptr);
                   }));

    reg.BeginNamespace(QStringLiteral("cxGrid"));
    // Declared on TcxCustomGridTableView, but ControllerOf accepts only the TcxGridDBTableView
    // shape and raises for any other view.
    PropertyWriter(reg, QStringLiteral("TcxCustomGridTableView"))
        .ReadOnly(QStringLiteral("DataController"), QStringLiteral("TcxGridDBDataController"),
                  pascal::BindFunction([](HostCall& hc) {
                      return WrapObject(hc.program->GetRegistry(), ControllerOf(SelfObject(hc)));
                  }));
    // The record count and the focused record and row indexes are passed straight through to the
    // controller.
    auto controller = [](QObject* o) { return As<TcxGridDBDataController>(o, "TcxGridDBDataController"); };
    PropertyWriter(reg, QStringLiteral("TcxGridDBDataController"))
        .ReadOnly(QStringLiteral("RecordCount"), QStringLiteral("Integer"),
                  BindMethod([=](QObject* o) { return controller(o)->RecordCount(); }))
        .ReadWrite(QStringLiteral("FocusedRecordIndex"), QStringLiteral("Integer"),
                   BindMethod([=](QObject* o) { return controller(o)->FocusedRecordIndex(); }),
                   BindMethod([=](QObject* o, int v) { controller(o)->SetFocusedRecordIndex(v); }))
        .ReadWrite(QStringLiteral("FocusedRowIndex"), QStringLiteral("Integer"),
                   BindMethod([=](QObject* o) { return controller(o)->FocusedRowIndex(); }),
                   BindMethod([=](QObject* o, int v) { controller(o)->SetFocusedRowIndex(v); }));
    PropertyWriter(reg, QStringLiteral("TcxGrid"))
        .ReadWrite(QStringLiteral("FocusedView"), QStringLiteral("TcxCustomGridView"),
                   pascal::BindFunction([](HostCall& hc) {
                       // The focused view is wrapped through the registry, so scripts receive it
                       // as its mapped class, such as a table, banded, card or chart view.
                       return WrapObject(hc.program->GetRegistry(),
                                         As<TcxGrid>(SelfObject(hc), "TcxGrid")->FocusedView());
                   }),
                   BindMethod([](QObject* o, QObject* view) {
                       // A nil script value clears the focused view, and any other object must be
                       // a TcxCustomGridView.
                       As<TcxGrid>(o, "TcxGrid")
                           ->SetFocusedView(view ? As<TcxCustomGridView>(view, "TcxCustomGridView")
                                                 : nullptr);
                   }));

    reg.BeginNamespace(QStringLiteral("dxBar"));
    // A bar's caption can be read by scripts but not set.
    PropertyWriter(reg, QStringLiteral("TdxBar"))
        .ReadOnly(QStringLiteral("Caption"), QStringLiteral("string"),
                  BindMethod([](QObject* o) { return As<TdxBar>(o, "TdxBar")->Caption(); }));
}

} // namespace scripting::detail
