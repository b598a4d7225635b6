// TControl, TWinControl, TFont, the forms and the standard controls (edit, label, button,
// group box) over the Qt widgets the form builders make.
#include "framework/ScriptBindings/Controls/views/BindingSupport.h"
#include "framework/ScriptBindings/Controls/views/PlatformWidgets.h"
#include "framework/ScriptBindings/Controls/views/ScriptControls.h"
#include "framework/ScriptBindings/Controls/views/ScriptEvents.h"
#include "framework/ScriptBindings/Controls/views/WidgetBindings.h"
#include "platform/pascal/HostBind.h"

#include <QAbstractButton>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace scripting::detail {

using pascal::BindFunction;
using pascal::BindMethod;
using pascal::HostCall;
using pascal::Value;

// Resolves the object a script method was called on. A nil reference raises EAccessViolation, so
// the bindings that use this never receive a null object.
QObject* SelfObject(HostCall& hc)
{
    auto* o = pascal::HostConv<QObject*>::From(hc.self, hc.program->GetRegistry());
    if (!o)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    return o;
}

namespace {

// The class library's cursors (crDefault 0, crArrow -2 ... crHandPoint -21) and Qt's shapes.
struct CursorEntry
{
    // Script constant name, registered by RegisterControlConstants.
    const char* name;
    // The value a script reads and writes in the Cursor property.
    int value;
    // The Qt shape shown for that value.
    Qt::CursorShape shape;
};
// Several rows share one Qt shape: crDefault and crArrow, crDrag and crMultiDrag, crHourGlass and
// crSQLWait, crNoDrop and crNo. The shape alone cannot tell these apart, which is why the exact
// value is stored as well.
const CursorEntry kCursors[] = {
    {"crDefault", 0, Qt::ArrowCursor},
    {"crNone", -1, Qt::BlankCursor},
    {"crArrow", -2, Qt::ArrowCursor},
    {"crCross", -3, Qt::CrossCursor},
    {"crIBeam", -4, Qt::IBeamCursor},
    {"crSizeNESW", -6, Qt::SizeBDiagCursor},
    {"crSizeNS", -7, Qt::SizeVerCursor},
    {"crSizeNWSE", -8, Qt::SizeFDiagCursor},
    {"crSizeWE", -9, Qt::SizeHorCursor},
    {"crUpArrow", -10, Qt::UpArrowCursor},
    {"crHourGlass", -11, Qt::WaitCursor},
    {"crDrag", -12, Qt::DragCopyCursor},
    {"crNoDrop", -13, Qt::ForbiddenCursor},
    {"crHSplit", -14, Qt::SplitHCursor},
    {"crVSplit", -15, Qt::SplitVCursor},
    {"crMultiDrag", -16, Qt::DragCopyCursor},
    {"crSQLWait", -17, Qt::WaitCursor},
    {"crNo", -18, Qt::ForbiddenCursor},
    {"crAppStart", -19, Qt::BusyCursor},
    {"crHelp", -20, Qt::WhatsThisCursor},
    {"crHandPoint", -21, Qt::PointingHandCursor},
    {"crSizeAll", -22, Qt::SizeAllCursor},
};

// Returns 0 while no cursor has been set. Otherwise it returns the value SetCursorOf stored, or
// for a cursor set by other code the first row with the same shape. Example: a widget given
// Qt::ArrowCursor elsewhere reads 0, while one a script set to crArrow reads -2 from the stored
// property.
int CursorOf(const QWidget* w)
{
    // WA_SetCursor is Qt's flag for an explicitly set cursor, and unsetCursor clears it.
    if (!w->testAttribute(Qt::WA_SetCursor))
        return 0;
    const QVariant stored = w->property("scriptCursor");
    if (stored.isValid())
        return stored.toInt();
    for (const CursorEntry& c : kCursors)
        if (c.shape == w->cursor().shape())
            return c.value;
    return 0;
}

// Only values listed in kCursors are accepted; any other value raises and leaves the cursor
// unchanged.
void SetCursorOf(QWidget* w, int value)
{
    for (const CursorEntry& c : kCursors)
        if (c.value == value) {
            // crDefault removes the widget's own cursor so it inherits its parent's, and also
            // clears the stored value.
            if (value == 0)
                w->unsetCursor();
            else
                w->setCursor(c.shape);
            // The exact value is kept because shapes are shared; without it, crSQLWait (-17) would
            // read back as crHourGlass (-11).
            w->setProperty("scriptCursor", value == 0 ? QVariant() : QVariant(value));
            return;
        }
    throw rtl::EInvalidOperation(QStringLiteral("Cursor %1 is not available in this client").arg(value));
}

// Delphi's Visible is the control's own flag: a child of a hidden form is still Visible.
bool OwnVisible(const QWidget* w)
{
    return !w->isHidden();
}

// Reparents a control as a TControl.Parent assignment does, and nil makes it a top-level window.
// Self-parenting and cycles raise before anything changes.
void SetParentOf(QWidget* control, QWidget* parent)
{
    if (control == parent)
        throw rtl::EInvalidOperation(QStringLiteral("A control cannot be its own parent"));
    // Walks up from the new parent. Meeting the control on the way means the target lies inside
    // it, for example a panel moved into its own child.
    for (QWidget* p = parent; p; p = p->parentWidget())
        if (p == control)
            throw rtl::EInvalidOperation(QStringLiteral("A control cannot be placed inside itself"));
    // Captured before setParent. A child the script hid explicitly stays hidden, while a former
    // top-level window, hidden only because it was never shown, is shown in its new parent.
    const bool hiddenOnPurpose =
        control->testAttribute(Qt::WA_WState_ExplicitShowHide) && control->isHidden() && !control->isWindow();
    // Reparenting with new window flags can move or resize the widget, so the old geometry is put
    // back and Left, Top, Width and Height survive the move.
    const QRect bounds = control->geometry();
    control->setParent(parent, parent ? Qt::Widget : Qt::Window);
    control->setGeometry(bounds);
    // Qt hides a reparented widget; a control keeps its own Visible.
    if (parent && !hiddenOnPurpose)
        control->show();
    // Setting the kept alignment again makes the new parent lay the control out.
    if (parent && TAlignKeeper::Align(control) != alNone)
        TAlignKeeper::SetAlign(control, TAlignKeeper::Align(control));
}

// Collects direct child widgets only, leaving out child windows and children flagged scriptFreed.
// The list is rebuilt on every call, so ControlCount and Controls[] agree on size and order.
QList<QWidget*> ChildControls(QWidget* w)
{
    QList<QWidget*> out;
    for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!c->isWindow() && !c->property("scriptFreed").toBool())
            out << c;
    return out;
}

// Reads the style back from window flags and size limits; a form counts as fixed when its minimum
// and maximum sizes are equal. The checks run in order: frameless wins, a tool window splits on
// fixed, a dialog is bsDialog either way, and a plain window is bsSingle when fixed and bsSizeable
// otherwise.
int BorderStyleOf(const QWidget* form)
{
    const Qt::WindowFlags f = form->windowFlags();
    const bool fixed = form->minimumSize() == form->maximumSize();
    if (f.testFlag(Qt::FramelessWindowHint))
        return bsNone;
    if ((f & Qt::WindowType_Mask) == Qt::Tool)
        return fixed ? bsToolWindow : bsSizeToolWin;
    if ((f & Qt::WindowType_Mask) == Qt::Dialog)
        return bsDialog;
    return fixed ? bsSingle : bsSizeable;
}

// Sets window flags and size limits so that BorderStyleOf reads the same style back. Example:
// bsSingle gives Qt::Window with the fixed-size hint and pins the current size, so minimum equals
// maximum and the read gives bsSingle.
void SetBorderStyleOf(QWidget* form, int style)
{
    // Changing window flags hides a visible window, so visibility and geometry are captured first
    // and restored at the end.
    const bool wasVisible = form->isVisible();
    const QRect g = form->geometry();
    // bsSizeable and any unlisted value get a plain resizable window.
    Qt::WindowFlags flags = Qt::Window;
    switch (style) {
    case bsNone:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case bsDialog:
        flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
        break;
    case bsToolWindow:
        flags = Qt::Tool | Qt::MSWindowsFixedSizeDialogHint;
        break;
    case bsSizeToolWin:
        flags = Qt::Tool;
        break;
    case bsSingle:
        flags = Qt::Window | Qt::MSWindowsFixedSizeDialogHint;
        break;
    default:
        break;
    }
    // Flags apply only to a top-level widget; an embedded form still gets the size limits below.
    if (form->isWindow())
        form->setWindowFlags(flags);
    // The fixed styles freeze the form at its current size. The other styles lift an earlier
    // freeze so the form can be resized again.
    if (style == bsSingle || style == bsDialog || style == bsToolWindow) {
        form->setFixedSize(g.size());
    } else {
        form->setMinimumSize(0, 0);
        form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    form->setGeometry(g);
    if (wasVisible)
        form->show();
}

// The palette role a control's text is drawn in: Text for a line edit, the foreground role for any
// other widget. TFont.Color reads and writes this role.
QPalette::ColorRole TextRole(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) ? QPalette::Text : w->foregroundRole();
}

// A button that sets its form's ModalResult when clicked: one connection, made the first time.
void SetButtonModalResult(QAbstractButton* button, int result)
{
    // The clicked handler is connected only while the property is still unset, so repeated
    // assignments never stack handlers. It reads the property at click time, so a later value
    // takes effect without reconnecting.
    if (!button->property("scriptModalResult").isValid())
        QObject::connect(button, &QAbstractButton::clicked, button, [button] {
            const int r = button->property("scriptModalResult").toInt();
            // mrNone leaves the form's modal result as it is.
            if (r != mrNone)
                SetFormModalResult(button->window(), r);
        });
    // Storing any value, mrNone included, makes the property valid, which marks the connection as
    // made.
    button->setProperty("scriptModalResult", result);
}

} // namespace

// Binds TControl, TWinControl, TFont, TCustomForm and the edit, label, button and group box
// classes. Each accessor resolves its handle through a checked cast, so a handle of the wrong kind
// raises EInvalidCast.
void RegisterControls(pascal::Registry& reg)
{
    // The error names TControl; any QWidget passes.
    auto widget = [](QObject* o) { return As<QWidget>(o, "TControl"); };

    PropertyWriter(reg, QStringLiteral("TControl"))
        .ReadWrite(QStringLiteral("Left"), QStringLiteral("Integer"),
                   BindMethod([=](QObject* o) { return widget(o)->x(); }),
                   BindMethod([=](QObject* o, int v) { widget(o)->move(v, widget(o)->y()); }))
        .ReadWrite(QStringLiteral("Top"), QStringLiteral("Integer"),
                   BindMethod([=](QObject* o) { return widget(o)->y(); }),
                   BindMethod([=](QObject* o, int v) { widget(o)->move(widget(o)->x(), v); }))
        .ReadWrite(QStringLiteral("Width"), QStringLiteral("Integer"),
                   BindMethod([=](QObject* o) { return widget(o)->width(); }),
                   BindMethod([=](QObject* o, int v) { widget(o)->resize(v, widget(o)->height()); }))
        .ReadWrite(QStringLiteral("Height"), QStringLiteral("Integer"),
                   BindMethod([=](QObject* o) { return widget(o)->height(); }),
                   BindMethod([=](QObject* o, int v) { widget(o)->resize(widget(o)->width(), v); }))
        .Method(
            QStringLiteral("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer); virtual;"),
            BindMethod([=](QObject* o, int l, int t, int w, int h) { widget(o)->setGeometry(l, t, w, h); }))
        .ReadWrite(QStringLiteral("BoundsRect"), QStringLiteral("TRect"),
                   BindMethod([=](QObject* o) { return RectToValue(widget(o)->geometry()); }),
                   BindMethod([=](QObject* o, Value r) { widget(o)->setGeometry(RectFromValue(r)); }))
        .ReadWrite(QStringLiteral("Align"), QStringLiteral("TAlign"),
                   BindMethod([=](QObject* o) { return TAlignKeeper::Align(widget(o)); }),
                   BindMethod([=](QObject* o, int v) { TAlignKeeper::SetAlign(widget(o), v); }))
        .ReadWrite(QStringLiteral("Visible"), QStringLiteral("Boolean"),
                   BindMethod([=](QObject* o) { return OwnVisible(widget(o)); }),
                   BindMethod([=](QObject* o, bool v) {
                       QWidget* w = widget(o);
                       w->setVisible(v);
                       // an aligned control shown or hidden gives or takes its room
                       if (w->parentWidget() && TAlignKeeper::Align(w) != alNone)
                           TAlignKeeper::Realign(w->parentWidget());
                   }))
        .ReadWrite(QStringLiteral("Enabled"), QStringLiteral("Boolean"),
                   BindMethod([=](QObject* o) { return !widget(o)->testAttribute(Qt::WA_Disabled); }),
                   BindMethod([=](QObject* o, bool v) { widget(o)->setEnabled(v); }))
        .ReadWrite(QStringLiteral("Parent"), QStringLiteral("TWinControl"), BindFunction([=](HostCall& hc) {
                       // A top-level form has no parent widget.
                       return WrapObject(hc.program->GetRegistry(), widget(SelfObject(hc))->parentWidget());
                   }),
                   BindFunction([=](HostCall& hc) {
                       // A nil argument leaves parent null, which SetParentOf turns into a
                       // top-level window; a non-widget raises.
                       QWidget* parent = nullptr;
                       if (QObject* p =
                               pascal::HostConv<QObject*>::From(hc.Arg(0), hc.program->GetRegistry()))
                           parent = As<QWidget>(p, "TWinControl");
                       SetParentOf(widget(SelfObject(hc)), parent);
                       return Value();
                   }))
        .ReadWrite(QStringLiteral("Hint"), QStringLiteral("string"),
                   BindMethod([=](QObject* o) { return widget(o)->toolTip(); }),
                   BindMethod([=](QObject* o, QString v) { widget(o)->setToolTip(v); }))
        .Method(QStringLiteral("procedure Show;"), BindMethod([=](QObject* o) {
                    // A form gets its Position applied through TScriptFormState before it is
                    // shown; a child control is simply shown.
                    QWidget* w = widget(o);
                    if (w->isWindow())
                        TScriptFormState::Of(w)->ApplyPosition();
                    w->show();
                }))
        .Method(QStringLiteral("procedure Hide;"), BindMethod([=](QObject* o) { widget(o)->hide(); }))
        .ReadWrite(QStringLiteral("Font"), QStringLiteral("TFont"),
                   BindMethod([=](QObject* o) { return static_cast<QObject*>(TScriptFont::Of(widget(o))); }),
                   BindMethod([=](QObject* o, QObject* f) {
                       // Assigning nil is ignored; otherwise the given TFont's font is applied to
                       // this control.
                       if (f)
                           widget(o)->setFont(As<TScriptFont>(f, "TFont")->Font());
                   }))
        .ReadWrite(QStringLiteral("Color"), QStringLiteral("TColor"), BindMethod([=](QObject* o) {
                       // The background colour is converted back to a TColor, so a system colour
                       // set earlier reads back as its current RGB value.
                       QWidget* w = widget(o);
                       return TColorFromColor(w->palette().color(w->backgroundRole()));
                   }),
                   BindMethod([=](QObject* o, qint64 v) {
                       QWidget* w = widget(o);
                       QPalette p = w->palette();
                       p.setColor(w->backgroundRole(), ColorFromTColor(v));
                       w->setPalette(p);
                       // Without automatic background filling, many widgets do not paint their
                       // palette background, and the new colour would not show.
                       w->setAutoFillBackground(true);
                   }))
        .ReadWrite(QStringLiteral("Cursor"), QStringLiteral("TCursor"),
                   BindMethod([=](QObject* o) { return CursorOf(widget(o)); }),
                   BindMethod([=](QObject* o, int v) { SetCursorOf(widget(o), v); }));

    PropertyWriter(reg, QStringLiteral("TWinControl"))
        .Method(QStringLiteral("procedure SetFocus; virtual;"),
                BindMethod([=](QObject* o) { widget(o)->setFocus(); }))
        .Method(QStringLiteral("function Focused: Boolean; virtual;"),
                BindMethod([=](QObject* o) { return widget(o)->hasFocus(); }))
        .ReadOnly(QStringLiteral("ControlCount"), QStringLiteral("Integer"),
                  BindMethod([=](QObject* o) { return int(ChildControls(widget(o)).size()); }))
        .Indexed(QStringLiteral("Controls"), QStringLiteral("TControl"), BindFunction([=](HostCall& hc) {
                     // This is the same filtered list that ControlCount counts.
                     const QList<QWidget*> children = ChildControls(widget(SelfObject(hc)));
                     const auto index = hc.IntArg(0);
                     // Valid indexes run from 0 to ControlCount-1.
                     if (index < 0 || index >= children.size())
                         throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
                     return WrapObject(hc.program->GetRegistry(), children.at(int(index)));
                 }));

    // TFont: a view of its control's font.
    auto font = [](QObject* o) { return As<TScriptFont>(o, "TFont"); };
    PropertyWriter(reg, QStringLiteral("TFont"))
        .ReadWrite(QStringLiteral("Name"), QStringLiteral("string"),
                   BindMethod([=](QObject* o) { return font(o)->Font().family(); }),
                   BindMethod([=](QObject* o, QString v) {
                       // Each font setter edits a copy of the current font and writes it back
                       // through SetFont, keeping the other attributes.
                       QFont f = font(o)->Font();
                       f.setFamily(v);
                       font(o)->SetFont(f);
                   }))
        .ReadWrite(QStringLiteral("Size"), QStringLiteral("Integer"),
                   BindMethod([=](QObject* o) { return font(o)->Font().pointSize(); }),
                   BindMethod([=](QObject* o, int v) {
                       // Zero and negative sizes raise and leave the font unchanged. The getter
                       // returns Qt's pointSize, which is -1 for a pixel-sized font.
                       if (v <= 0)
                           throw rtl::EInvalidOperation(QStringLiteral("Font size %1 is not valid").arg(v));
                       QFont f = font(o)->Font();
                       f.setPointSize(v);
                       font(o)->SetFont(f);
                   }))
        .ReadWrite(QStringLiteral("Color"), QStringLiteral("TColor"), BindMethod([=](QObject* o) {
                       // A TFont with no control reads 0 and ignores writes.
                       QWidget* w = font(o)->Control();
                       return w ? TColorFromColor(w->palette().color(TextRole(w))) : 0;
                   }),
                   BindMethod([=](QObject* o, qint64 v) {
                       if (QWidget* w = font(o)->Control()) {
                           QPalette p = w->palette();
                           p.setColor(TextRole(w), ColorFromTColor(v));
                           w->setPalette(p);
                       }
                   }))
        .ReadWrite(QStringLiteral("Style"), QStringLiteral("TFontStyles"), BindMethod([=](QObject* o) {
                       // Bit n of the set is the TFontStyles element with ordinal n: 0 bold, 1
                       // italic, 2 underline, 3 strike-out. A bold, underlined font yields bits 0
                       // and 2.
                       const QFont f = font(o)->Font();
                       // Every read allocates a new set box.
                       auto* set = new pascal::SetBox;
                       set->bits.set(0, f.bold());
                       set->bits.set(1, f.italic());
                       set->bits.set(2, f.underline());
                       set->bits.set(3, f.strikeOut());
                       return Value::Boxed(pascal::ValueKind::Set, set);
                   }),
                   BindMethod([=](QObject* o, Value v) {
                       QFont f = font(o)->Font();
                       // A value with no box is taken as the empty set, which clears all four
                       // styles.
                       const auto bits = v.box ? v.Set()->bits : std::bitset<256>();
                       f.setBold(bits.test(0));
                       f.setItalic(bits.test(1));
                       f.setUnderline(bits.test(2));
                       f.setStrikeOut(bits.test(3));
                       font(o)->SetFont(f);
                   }));

    // Forms: a plain window made by the form builder or TForm.Create.
    PropertyWriter(reg, QStringLiteral("TCustomForm"))
        .ReadWrite(QStringLiteral("Caption"), QStringLiteral("string"),
                   BindMethod([=](QObject* o) { return widget(o)->windowTitle(); }),
                   BindMethod([=](QObject* o, QString v) { widget(o)->setWindowTitle(v); }))
        .Method(QStringLiteral("function ShowModal: Integer; virtual;"),
                BindMethod([=](QObject* o) { return ShowModalForm(widget(o)); }))
        .ReadWrite(QStringLiteral("ModalResult"), QStringLiteral("TModalResult"),
                   BindMethod([=](QObject* o) { return FormModalResult(widget(o)); }),
                   BindMethod([=](QObject* o, int v) { SetFormModalResult(widget(o), v); }))
        .Method(QStringLiteral("procedure Close;"), BindMethod([=](QObject* o) { widget(o)->close(); }))
        .ReadWrite(QStringLiteral("BorderStyle"), QStringLiteral("TFormBorderStyle"),
                   BindMethod([=](QObject* o) { return BorderStyleOf(widget(o)); }),
                   BindMethod([=](QObject* o, int v) { SetBorderStyleOf(widget(o), v); }))
        .ReadWrite(QStringLiteral("Position"), QStringLiteral("TPosition"),
                   BindMethod([=](QObject* o) { return TScriptFormState::Of(widget(o))->Position(); }),
                   BindMethod([=](QObject* o, int v) { TScriptFormState::Of(widget(o))->SetPosition(v); }));

    // The error names TEdit; any QLineEdit passes.
    auto edit = [](QObject* o) { return As<QLineEdit>(o, "TEdit"); };
    // QLineEdit's default limit, 32767, stands for the class library's 0, meaning no limit.
    // Writing 0 or a negative value stores 32767, and 32767 reads back as 0, so an explicit 32767
    // also reads 0.
    PropertyWriter(reg, QStringLiteral("TCustomEdit"))
        .ReadWrite(QStringLiteral("Text"), QStringLiteral("string"),
                   BindMethod([=](QObject* o) { return edit(o)->text(); }),
                   BindMethod([=](QObject* o, QString v) { edit(o)->setText(v); }))
        .ReadWrite(QStringLiteral("ReadOnly"), QStringLiteral("Boolean"),
                   BindMethod([=](QObject* o) { return edit(o)->isReadOnly(); }),
                   BindMethod([=](QObject* o, bool v) { edit(o)->setReadOnly(v); }))
        .ReadWrite(
            QStringLiteral("MaxLength"), QStringLiteral("Integer"),
            // the class library's 0 is "no limit"
            BindMethod([=](QObject* o) { return edit(o)->maxLength() == 32767 ? 0 : edit(o)->maxLength(); }),
            BindMethod([=](QObject* o, int v) { edit(o)->setMaxLength(v <= 0 ? 32767 : v); }))
        .ReadWrite(QStringLiteral("OnChange"), QStringLiteral("TNotifyEvent"),
                   EventGetter(QStringLiteral("OnChange")),
                   EventSetter<QLineEdit>(QStringLiteral("OnChange"), "TEdit", &QLineEdit::textChanged));

    PropertyWriter(reg, QStringLiteral("TCustomLabel"))
        .ReadWrite(QStringLiteral("Caption"), QStringLiteral("string"),
                   BindMethod([](QObject* o) { return As<QLabel>(o, "TLabel")->text(); }),
                   BindMethod([](QObject* o, QString v) { As<QLabel>(o, "TLabel")->setText(v); }));

    // Any QAbstractButton passes, so Caption, OnClick and Click also serve check boxes and radio
    // buttons. Click emits clicked, which fires OnClick and any modal result.
    auto button = [](QObject* o) { return As<QAbstractButton>(o, "TButton"); };
    PropertyWriter(reg, QStringLiteral("TButtonControl"))
        .ReadWrite(QStringLiteral("Caption"), QStringLiteral("string"),
                   BindMethod([=](QObject* o) { return button(o)->text(); }),
                   BindMethod([=](QObject* o, QString v) { button(o)->setText(v); }))
        .ReadWrite(
            QStringLiteral("OnClick"), QStringLiteral("TNotifyEvent"), EventGetter(QStringLiteral("OnClick")),
            EventSetter<QAbstractButton>(QStringLiteral("OnClick"), "TButton", &QAbstractButton::clicked))
        .Method(QStringLiteral("procedure Click; virtual;"),
                BindMethod([=](QObject* o) { button(o)->click(); }));

    auto push = [](QObject* o) { return As<QPushButton>(o, "TButton"); };
    // ModalResult, Default and Cancel need a QPushButton. A button whose modal result was never
    // set reads 0, because an unset property converts to 0.
    PropertyWriter(reg, QStringLiteral("TButton"))
        .ReadWrite(QStringLiteral("ModalResult"), QStringLiteral("TModalResult"),
                   BindMethod([=](QObject* o) { return push(o)->property("scriptModalResult").toInt(); }),
                   BindMethod([=](QObject* o, int v) { SetButtonModalResult(push(o), v); }))
        .ReadWrite(QStringLiteral("Default"), QStringLiteral("Boolean"),
                   BindMethod([=](QObject* o) { return push(o)->isDefault(); }),
                   BindMethod([=](QObject* o, bool v) { push(o)->setDefault(v); }))
        .ReadWrite(QStringLiteral("Cancel"), QStringLiteral("Boolean"),
                   BindMethod([=](QObject* o) { return push(o)->property("scriptCancel").toBool(); }),
                   BindMethod([=](QObject* o, bool v) { push(o)->setProperty("scriptCancel", v); }));

    // The group box caption is its title.
    PropertyWriter(reg, QStringLiteral("TCustomGroupBox"))
        .ReadWrite(QStringLiteral("Caption"), QStringLiteral("string"),
                   BindMethod([](QObject* o) { return As<QGroupBox>(o, "TGroupBox")->title(); }),
                   BindMethod([](QObject* o, QString v) { As<QGroupBox>(o, "TGroupBox")->setTitle(v); }));
}

// Registers the modal results and cursor names under Controls, then the colours under Graphics.
// The cursor constants are drawn from kCursors, so they always equal the values CursorOf and
// SetCursorOf use.
void RegisterControlConstants(pascal::Registry& reg)
{
    reg.BeginNamespace(QStringLiteral("Controls"));
    const std::pair<const char*, int> results[] = {
        {"mrNone", mrNone},   {"mrOk", mrOk},         {"mrCancel", mrCancel}, {"mrAbort", mrAbort},
        {"mrRetry", mrRetry}, {"mrIgnore", mrIgnore}, {"mrYes", mrYes},       {"mrNo", mrNo}};
    for (const auto& [name, value] : results)
        AddConstantOnce(reg, QLatin1String(name), value);
    for (const CursorEntry& c : kCursors)
        AddConstantOnce(reg, QLatin1String(c.name), c.value);
    reg.BeginNamespace(QStringLiteral("Graphics"));
    // Plain colours are $00BBGGRR, so clRed is 0x0000FF. System colours are negative, so their
    // 32-bit form has the top bit set: clWindow, -16777211, is 0xFF000005, which ColorFromTColor
    // reads as system index 5, QPalette::Base.
    const std::pair<const char*, qint64> colors[] = {
        {"clBlack", 0x000000},      {"clMaroon", 0x000080},         {"clGreen", 0x008000},
        {"clOlive", 0x008080},      {"clNavy", 0x800000},           {"clPurple", 0x800080},
        {"clTeal", 0x808000},       {"clGray", 0x808080},           {"clSilver", 0xC0C0C0},
        {"clRed", 0x0000FF},        {"clLime", 0x00FF00},           {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF},        {"clAqua", 0xFFFF00},
        {"clWhite", 0xFFFFFF},      {"clNone", 0x1FFFFFFF},         {"clDefault", 0x20000000},
        {"clWindow", -16777211},    {"clWindowText", -16777208},    {"clBtnFace", -16777201},
        {"clHighlight", -16777203}, {"clHighlightText", -16777202}, {"clInfoBk", -16777192},
        {"clGrayText", -16777199},
    };
    for (const auto& [name, value] : colors)
        AddConstantOnce(reg, QLatin1String(name), value);
}

} // namespace scripting::detail
