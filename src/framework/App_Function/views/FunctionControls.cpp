/*
 * Builds controls and forms, places windows on screen, and finds components across all forms.
 * Every Create* builder goes through AdoptControl, which ties the new widget's lifetime to its
 * parent or to AOwner. Placement works on the window manager's frame, not the widget's inside:
 * FrameOf measures the frame, WindowFrameMargins borrows a reference window's frame while the
 * window has none yet, and MoveFrameTo and PlaceFormBelowControl use those margins. GetComponents
 * walks the object tree of every top-level window and builds dotted names for what it finds.
 */
#include "framework/App_Function/views/FunctionControls.h"

#include "platform/rtl/ui/Application.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>

void AdoptControl(QWidget* control, QObject* AOwner, QWidget* AParent, const QRect& ABounds)
{
    // AParent wins; otherwise AOwner becomes the parent if it is a widget. When there is no widget
    // parent, the destroyed connection deletes the control with AOwner, and because the control is
    // the connection's context, the connection goes away if the control is deleted first.
    QWidget* parent = AParent ? AParent : qobject_cast<QWidget*>(AOwner);
    if (parent)
        control->setParent(parent);
    else if (AOwner)
        QObject::connect(AOwner, &QObject::destroyed, control, [control] { delete control; });
    control->setGeometry(ABounds);
    // A child added to a parent that is already visible stays hidden until it is shown; under a
    // hidden parent it appears when the parent does.
    if (parent && parent->isVisible())
        control->show();
}

QLabel* CreateLabel(QObject* AOwner, QWidget* AParent, const QString& ATitle, const QRect& ABounds)
{
    auto* label = CreateControl<QLabel>(AOwner, AParent, ABounds);
    label->setWordWrap(true);
    label->setText(ATitle);
    // The fixed size keeps the wrapped text inside the given bounds and stops layouts from
    // resizing the label.
    label->setFixedSize(ABounds.size());
    return label;
}

QLineEdit* CreateEdit(QObject* AOwner, QWidget* AParent, const QRect& ABounds)
{
    return CreateControl<QLineEdit>(AOwner, AParent, ABounds);
}

QPushButton* CreateButton(QObject* AOwner, QWidget* AParent, const QString& ACaption, const QRect& ABounds)
{
    auto* button = CreateControl<QPushButton>(AOwner, AParent, ABounds);
    button->setText(ACaption);
    return button;
}

QGroupBox* CreateGroupBox(QObject* AOwner, QWidget* AParent, const QString& ACaption, const QRect& ABounds)
{
    auto* box = CreateControl<QGroupBox>(AOwner, AParent, ABounds);
    box->setTitle(ACaption);
    return box;
}

namespace {

QWidget* MainForm()
{
    rtl::TApplication* app = rtl::Application();
    return app ? app->MainForm() : nullptr;
}

Qt::WindowFlags BorderFlags(TFormBorderStyle style)
{
    switch (style) {
    case bsNone:
        return Qt::Window | Qt::FramelessWindowHint;
    case bsSingle:
        return Qt::Window | Qt::MSWindowsFixedSizeDialogHint;
    case bsSizeable:
        return Qt::Window;
    case bsDialog:
        return Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    case bsToolWindow:
        return Qt::Tool | Qt::MSWindowsFixedSizeDialogHint;
    case bsSizeToolWin:
        return Qt::Tool;
    }
    // Reached only by values outside the enumeration.
    return Qt::Window;
}

} // namespace

QWidget* CreateForm(QObject* AOwner, QWidget* AParent, const QString& ATitle, const QRect& ABounds,
                    TFormBorderStyle ABorderStyle)
{
    // With a parent, the form is a plain child widget and the border style's flags are ignored,
    // although the fixed size below still applies.
    auto* form = new QWidget(AParent, AParent ? Qt::Widget : BorderFlags(ABorderStyle));
    if (!AParent && AOwner)
        QObject::connect(AOwner, &QObject::destroyed, form, [form] { delete form; });
    form->setWindowTitle(ATitle);
    form->setGeometry(ABounds);
    // bsNone, bsSizeable and bsSizeToolWin stay resizable.
    if (ABorderStyle == bsSingle || ABorderStyle == bsDialog || ABorderStyle == bsToolWindow)
        form->setFixedSize(ABounds.size());
    if (!AParent)
        CenterOnMainForm(form);
    return form;
}

void CenterOnMainForm(QWidget* ATarget)
{
    if (!ATarget)
        return;
    QRect area;
    // The main form is used only if it exists and is not the target itself. Otherwise the primary
    // screen's work area is used, and if there is no screen either, the target is not moved.
    if (QWidget* main = MainForm(); main && main != ATarget)
        area = main->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    else
        return;
    const QSize size = ATarget->frameGeometry().size();
    // Example: area (0,0) 1920x1080 and frame size 800x600 give the position (560,240).
    ATarget->move(area.left() + (area.width() - size.width()) / 2,
                  area.top() + (area.height() - size.height()) / 2);
}

namespace {

QMargins FrameOf(const QWidget* AWindow)
{
    const QRect frame = AWindow->frameGeometry();
    const QRect inside = AWindow->geometry();
    // Each margin is the gap between the frame and the inside on that side. Frame
    // (100,100)-(899,699) with inside (108,131)-(891,691) gives left 8, top 31, right 8, bottom 8.
    // All four are zero until the window manager frames the window.
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
}

} // namespace

QMargins WindowFrameMargins(QWidget* AWindow, QWidget* AReference)
{
    if (AWindow && !FrameOf(AWindow).isNull())
        return FrameOf(AWindow);
    // Pop-ups and frameless windows get no frame.
    const Qt::WindowFlags flags = AWindow ? AWindow->windowFlags() : Qt::WindowFlags();
    const Qt::WindowType type = AWindow ? AWindow->windowType() : Qt::Widget;
    // Any window type other than Qt::Window or Qt::Dialog, tool windows included, gets no margins.
    if ((type != Qt::Window && type != Qt::Dialog) || flags.testFlag(Qt::FramelessWindowHint))
        return {};
    QWidget* shown = AReference ? AReference->window() : nullptr;
    // As an estimate, takes the frame of the visible window that AReference belongs to; this gives
    // nothing if that window is AWindow itself or is hidden.
    return shown && shown != AWindow && shown->isVisible() ? FrameOf(shown) : QMargins();
}

void MoveFrameTo(QWidget* AWindow, const QPoint& AFramePos, QWidget* AReference)
{
    if (!AWindow)
        return;
    // Before the window exists, Qt takes the position as the frame's; once it exists but is
    // not framed yet, as the inside's.
    if (!AWindow->testAttribute(Qt::WA_WState_Created) || !FrameOf(AWindow).isNull()) {
        AWindow->move(AFramePos);
        return;
    }
    const QMargins frame = WindowFrameMargins(AWindow, AReference);
    // Shifts by the left and top margins so that the frame's corner, not the inside's, lands on
    // AFramePos.
    AWindow->move(AFramePos + QPoint(frame.left(), frame.top()));
}

void PlaceFormBelowControl(QWidget* ATarget, QWidget* AControl)
{
    if (!ATarget)
        return;
    if (!AControl) {
        CenterOnMainForm(ATarget);
        return;
    }
    const QPoint topLeft = AControl->mapToGlobal(QPoint(0, 0));
    QScreen* screen = AControl->screen() ? AControl->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect();
    // Uses the outer size, including the frame, so that the clamping below keeps the whole window
    // on screen.
    const QSize size = ATarget->size().grownBy(WindowFrameMargins(ATarget, AControl));
    int left = topLeft.x();
    int top = topLeft.y() + AControl->height() + 8;
    if (work.isValid()) {
        // QRect's right and bottom are inclusive.
        if (left + size.width() - 1 > work.right())
            left = work.right() + 1 - size.width();
        if (top + size.height() - 1 > work.bottom())
            top = work.bottom() + 1 - size.height();
    }
    MoveFrameTo(ATarget, QPoint(left, top), AControl);
}

namespace {

void CollectComponents(QObject* container, const QString& prefix, QObject* Owner, const QMetaObject* ClassRef,
                       rtl::TStrings& List, QObject* Skip)
{
    for (QObject* child : container->children()) {
        const QString name = child->objectName();
        // Names starting with "qt_" belong to Qt's own internal objects and are skipped.
        const bool named = !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
        if (named && child != Skip && child->metaObject()->inherits(ClassRef))
            List.AddObject(prefix + name, child);
        if (auto* frame = qobject_cast<TFrame*>(child)) {
            const QWidget* parent = frame->parentWidget();
            const QString parentName = parent ? parent->objectName() : QString();
            // Inside a frame, the outer prefix is replaced: frame "f1" on widget "panel" names its
            // edit "panel.f1.edit".
            CollectComponents(frame, parentName + QLatin1Char('.') + name + QLatin1Char('.'), Owner, ClassRef,
                              List, Skip);
        } else {
            // The search also descends into unnamed children and children of other classes.
            CollectComponents(child, prefix, Owner, ClassRef, List, Skip);
        }
    }
}

} // namespace

void GetComponents(QObject* Owner, const QMetaObject* ClassRef, rtl::TStrings& List, QObject* Skip)
{
    List.Clear();
    if (!ClassRef)
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Objects in Owner's own window keep their bare names; objects in other windows get the
        // window's name and a dot in front.
        const QString prefix = window == Owner ? QString() : window->objectName() + QLatin1Char('.');
        if (window != Owner && window->objectName().isEmpty())
            continue; // a window without a name cannot name its components
        CollectComponents(window, prefix, Owner, ClassRef, List, Skip);
    }
}

int GetTextWidth(const QString& AText, const QFont& AFont)
{
    // Uses the advance width, the distance the pen moves while drawing the text.
    return QFontMetrics(AFont).horizontalAdvance(AText);
}
