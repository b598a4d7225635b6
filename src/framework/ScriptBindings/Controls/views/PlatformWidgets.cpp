/*
 * Binds the script class library's controls to Qt widgets. A table maps script class names to
 * widget factories, and MapClasses ties script classes to Qt meta-objects and installs
 * deferred-free destroy hooks. The TControl constructor climbs to the nearest host class and
 * builds its widget. WrapAs stores the chosen script class in a dynamic property on the object, so
 * WrapObject gives later handles the same class. The file also converts TRect values and runs
 * forms modally through the modal seam, settling ModalResult from the seam's answer.
 */
#include "framework/ScriptBindings/Controls/views/PlatformWidgets.h"

#include "framework/ScriptBindings/Controls/views/ScriptControls.h"
#include "framework/ScriptBindings/Controls/views/WidgetBindings.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "platform/scripting/PlatformClasses.h"
#include "platform/scripting/ScriptOwnership.h"
#include "platform/widgets/controls/Button.h"
#include "platform/widgets/controls/Editors.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace scripting {

namespace {

// Dynamic property name shared by CreateScriptControl, WrapAs and WrapObject.
const char* const kScriptClassProperty = "scriptClass";

// Widgets a script may create by class (TButton.Create(Form)), most derived first.
using ControlMaker = QWidget* (*)();
struct ControlKind
{
    const char* scriptClass;
    ControlMaker make;
};
// Searched in order with a case-insensitive compare; the first match wins. The two form classes
// make parentless top-level windows, and TWinControl makes a plain widget.
const ControlKind kControlKinds[] = {
    {"TForm", [] { return new QWidget(nullptr, Qt::Window); }},
    {"TCustomForm", [] { return new QWidget(nullptr, Qt::Window); }},
    {"TcxButton", []() -> QWidget* { return new TcxButton; }},
    {"TcxCheckListBox", []() -> QWidget* { return new TcxCheckListBox; }},
    {"TcxListBox", []() -> QWidget* { return new TcxListBox; }},
    {"TcxCheckBox", []() -> QWidget* { return new TcxCheckBox; }},
    {"TcxDateEdit", []() -> QWidget* { return new TcxDateEdit; }},
    {"TcxMaskEdit", []() -> QWidget* { return new TcxMaskEdit; }},
    {"TEdit", []() -> QWidget* { return new QLineEdit; }},
    {"TLabel", []() -> QWidget* { return new QLabel; }},
    {"TButton", []() -> QWidget* { return new QPushButton; }},
    {"TGroupBox", []() -> QWidget* { return new QGroupBox; }},
    {"TImage", []() -> QWidget* { return new TScriptImage; }},
    {"TWinControl", [] { return new QWidget; }},
};

// Ownership is separate from the Qt parent, so the owner's destruction deletes the control. When
// the owner already is the parent, Qt deletes the child itself and no connection is made. With a
// null owner, the control lives until it is freed. Because the control is the connection's
// context, the connection goes away if the control dies first.
void KeepWithOwner(QWidget* control, QObject* owner)
{
    if (owner && owner != control->parent())
        QObject::connect(owner, &QObject::destroyed, control, [control] { delete control; });
}

// Free of a host object the script made: hidden and out of its parent's controls at once,
// deleted when control returns to the event loop, so a handler may free the form whose button
// it runs for.
void FreeLater(void* object)
{
    auto* o = static_cast<QObject*>(object);
    o->setProperty("scriptFreed", true);
    if (auto* w = qobject_cast<QWidget*>(o))
        w->hide();
    o->deleteLater();
}

void MapClasses(pascal::Registry& reg)
{
    // Each script class is given the meta-object of the Qt type that stands for it.
    auto map = [&reg](const char* scriptClass, const QMetaObject* meta) {
        reg.SetClassMetaObject(reg.FindClass(QLatin1String(scriptClass)), meta);
    };
    map("TWinControl", &QWidget::staticMetaObject);
    map("TEdit", &QLineEdit::staticMetaObject);
    map("TLabel", &QLabel::staticMetaObject);
    map("TButton", &QPushButton::staticMetaObject);
    map("TButtonControl", &QAbstractButton::staticMetaObject);
    map("TGroupBox", &QGroupBox::staticMetaObject);
    map("TForm", &QDialog::staticMetaObject);
    map("TImage", &TScriptImage::staticMetaObject);
    map("TFont", &TScriptFont::staticMetaObject);
    map("TcxButton", &TcxButton::staticMetaObject);
    map("TcxCheckBox", &TcxCheckBox::staticMetaObject);
    map("TcxMaskEdit", &TcxMaskEdit::staticMetaObject);
    map("TcxDateEdit", &TcxDateEdit::staticMetaObject);
    map("TcxListBox", &TcxListBox::staticMetaObject);
    map("TcxCheckListBox", &TcxCheckListBox::staticMetaObject);

    // A refusal names the class the object arrives as (a view's TcxButton, not TControl); a menu
    // item (a QAction, or the menu behind a menu's Items) is always a TMenuItem.
    auto classOf = [&reg](void* p) {
        // Goes through WrapObject, so a class chosen by WrapAs wins; a result that is not a host
        // handle is named TObject.
        const pascal::Value v = WrapObject(reg, static_cast<QObject*>(p));
        return v.kind == pascal::ValueKind::Host && v.box ? v.Host()->cls->name : QStringLiteral("TObject");
    };
    // Only classes that exist and have no destroy hook yet get one, so a hook set earlier is kept.
    // TMenuItem refusals use that fixed name, while the others name the object's actual class
    // through classOf.
    for (const char* name : {"TControl", "TBasicAction", "TCustomActionList", "TMenu", "TMenuItem"})
        if (pascal::ClassInfo* cls = reg.FindClass(QLatin1String(name)); cls && !cls->ops.destroy) {
            cls->ops.destroy = cls->name == QLatin1String("TMenuItem") ? ScriptFree(cls->name, FreeLater)
                                                                       : ScriptFree(classOf, FreeLater);
            cls->ops.isQObject = true;
        }
}

} // namespace

QWidget* CreateScriptControl(const QString& scriptClass, QObject* owner)
{
    // The widget remembers the class name as the caller spelled it, not the table's spelling.
    // Unmatched names return nullptr without building anything.
    for (const ControlKind& k : kControlKinds)
        if (scriptClass.compare(QLatin1String(k.scriptClass), Qt::CaseInsensitive) == 0) {
            QWidget* w = k.make();
            MarkScriptCreated(w);
            w->setProperty(kScriptClassProperty, scriptClass);
            KeepWithOwner(w, owner);
            return w;
        }
    return nullptr;
}

void RegisterPlatformWidgets(pascal::Registry& reg)
{
    // FirstRegistration makes a second call on the same registry a no-op.
    if (!reg.FirstRegistration(QStringLiteral("scripting.PlatformWidgets")))
        return;
    // Platform classes are registered first, because MapClasses looks them up by name.
    RegisterPlatformClasses(reg);
    MapClasses(reg);
    detail::RegisterControlConstants(reg);

    reg.BeginNamespace(QStringLiteral("Controls"));
    reg.ExtendClass(QStringLiteral("TControl"))
        .AddMethod(QStringLiteral("constructor Create(AOwner: TComponent); virtual;"),
                   pascal::BindFunction([](pascal::HostCall& hc) {
                       pascal::Registry& r = hc.program->GetRegistry();
                       QObject* owner = pascal::HostConv<QObject*>::From(hc.Arg(0), r);
                       // A script's own class creates the host class it derives from; a host class
                       // only itself (a grid or a framework form is no plain control).
                       pascal::ClassInfo* host = hc.cls;
                       while (host && !host->isHost)
                           host = host->parent;
                       if (host)
                           if (QWidget* w = CreateScriptControl(host->name, owner))
                               return WrapAs(r, w, host->name);
                       throw rtl::EInvalidOperation(
                           QStringLiteral("%1.Create is not available in this client")
                               .arg(hc.cls ? hc.cls->name : QStringLiteral("TControl")));
                   }));
    detail::RegisterControls(reg);
    reg.BeginNamespace(QStringLiteral("Graphics"));
    detail::RegisterGraphics(reg);
    reg.BeginNamespace(QStringLiteral("ActnList"));
    detail::RegisterActions(reg);
    reg.BeginNamespace(QStringLiteral("cxControls"));
    detail::RegisterSuite(reg);
}

pascal::Value WrapAs(pascal::Registry& reg, QObject* object, const QString& scriptClass)
{
    // Null gives Nil. An unknown class throws before the object is touched. The registry's own
    // spelling of the class is stored, replacing any earlier choice, so WrapObject's lookup finds
    // it.
    if (!object)
        return pascal::Value::Nil();
    pascal::ClassInfo* cls = reg.FindClass(scriptClass);
    if (!cls)
        throw rtl::EInvalidOperation(QStringLiteral("Unknown script class %1").arg(scriptClass));
    object->setProperty(kScriptClassProperty, cls->name);
    return reg.Wrap(object, cls, true);
}

pascal::Value WrapObject(pascal::Registry& reg, QObject* object)
{
    if (!object)
        return pascal::Value::Nil();
    const QVariant chosen = object->property(kScriptClassProperty);
    // A stored class that no longer resolves falls back to the registry's own choice for the
    // QObject.
    if (chosen.isValid())
        if (pascal::ClassInfo* cls = reg.FindClass(chosen.toString()))
            return reg.Wrap(object, cls, true);
    return reg.WrapQObject(object);
}

QRect RectFromValue(const pascal::Value& rect)
{
    // Anything but a four-item list gives an empty QRect. Items are Left, Top, Right, Bottom, and
    // width is Right − Left: (10,20,110,70) gives a 100×50 rectangle at (10,20), avoiding QRect's
    // inclusive right().
    if (rect.kind != pascal::ValueKind::List || !rect.box || rect.List()->items.size() != 4)
        return {};
    const auto& f = rect.List()->items;
    const int left = int(f[0].intValue), top = int(f[1].intValue);
    return QRect(left, top, int(f[2].intValue) - left, int(f[3].intValue) - top);
}

pascal::Value RectToValue(const QRect& rect)
{
    auto* box = new pascal::ListBox;
    // Right and Bottom are left + width and top + height, the exclusive edges, so the result
    // round-trips with RectFromValue: 10,20,100×50 gives (10,20,110,70).
    box->items = {pascal::Value::Integer(rect.left()), pascal::Value::Integer(rect.top()),
                  pascal::Value::Integer(rect.left() + rect.width()),
                  pascal::Value::Integer(rect.top() + rect.height())};
    return pascal::Value::Boxed(pascal::ValueKind::List, box);
}

int ShowModalForm(QWidget* form)
{
    if (!form->isWindow())
        throw rtl::EInvalidOperation(QStringLiteral("A control placed on a parent cannot be shown modally"));
    if (form->isVisible())
        throw rtl::EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
    // Of creates the form's state on first use; the result is reset so a stale one cannot be
    // reported.
    TScriptFormState* state = TScriptFormState::Of(form);
    state->SetModalResult(mrNone);
    // A form freed during the run takes its state child with it; the guard then yields mrCancel
    // without touching the state.
    QPointer<TScriptFormState> guard(state);
    const int answer = rtl::ModalSeam::ExecWindow(*form, [state] {
        return state->RunModal() == mrOk ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    if (!guard)
        return mrCancel;
    // An answer that did not run the form stands for its result.
    int result = state->ModalResult();
    // The answer wins when no result was set or when they disagree on OK. For example, state mrOk
    // with a Rejected answer gives mrCancel. State mrYes with a Rejected answer keeps mrYes,
    // because neither side is OK.
    if (result == mrNone || (answer == QDialog::Accepted) != (result == mrOk)) {
        result = answer == QDialog::Accepted ? mrOk : mrCancel;
        state->SetModalResult(result);
    }
    return result;
}

int FormModalResult(QWidget* form)
{
    // Of creates the state if the form has none, so an unused form reads mrNone.
    return TScriptFormState::Of(form)->ModalResult();
}

void SetFormModalResult(QWidget* form, int modalResult)
{
    TScriptFormState::Of(form)->SetModalResult(modalResult);
}

} // namespace scripting
