/*
 * Gives views built in code a layout control that fills the view, lets the view's own button
 * mnemonics win over window shortcuts while the focus is inside it, and places plug-in controls
 * into layout groups. The constructor installs TViewMnemonics, which catches ShortcutOverride on
 * the view and arms a one-shot TMnemonicPress on the focused control; that filter clicks the
 * button on the next matching key press. DoInitView creates the layout once, builds the content
 * inside an update and then derives the tab order from the layout's item order. FocusFirstControl
 * reuses that order after the current event.
 */
#include "framework/App_Class/views/BaseLayoutView.h"

#include "framework/App_Class/PluginPlacement.h"
#include "framework/App_Class/views/ViewKeys.h"
#include "framework/App_Class/views/WidgetParts.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/OperationConsts.h"

#include "platform/rtl/ObjectHandles.h"
#include "platform/widgets/controls/EnterKeyFilter.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Sits on the focused control for the one key press that follows an accepted shortcut
// override: presses the button instead of letting the control type the key.
class TMnemonicPress : public QObject
{
    Q_OBJECT
public:
    // Parented to the control, so it is freed with the control even if no key press or focus loss
    // ever arrives.
    TMnemonicPress(QWidget* AControl, QAbstractButton* AButton, const QKeySequence& AKey)
        : QObject(AControl), m_button(AButton), m_key(AKey)
    {
        AControl->installEventFilter(this);
    }

protected:
    // The first key press or focus loss schedules its own deletion, so it acts at most once; all
    // other events pass through untouched.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::FocusOut)
            return false;
        deleteLater();
        // A focus loss or a different key only ends the filter and lets the event through; only a
        // matching press is swallowed.
        if (event->type() == QEvent::FocusOut || KeySequenceOf(static_cast<QKeyEvent*>(event)) != m_key)
            return false;
        // The button may have been freed or disabled between the override and the press; the key
        // is still swallowed then, so the control does not type it.
        if (m_button && m_button->isEnabled())
            m_button->click();
        return true;
    }

private:
    QPointer<QAbstractButton> m_button;
    QKeySequence m_key;
};

// While the focus is inside the view, the mnemonic of one of its own buttons ("确定(&Q)") wins
// over a window shortcut on the same key (the main window's Alt+Q): two shortcuts on one key
// would fire neither. The override reaches the view on its way up from the focused control.
class TViewMnemonics : public QObject
{
    Q_OBJECT
public:
    explicit TViewMnemonics(QWidget* AView) : QObject(AView), m_view(AView)
    {
        AView->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_view || event->type() != QEvent::ShortcutOverride)
            return false;
        const QKeySequence key = KeySequenceOf(static_cast<QKeyEvent*>(event));
        QWidget* focused = QApplication::focusWidget();
        // The focused widget must lie inside this view, so a key pressed elsewhere in the window
        // is left to the window shortcut.
        if (key.isEmpty() || !focused || !m_view->isAncestorOf(focused))
            return false;
        for (QAbstractButton* button : m_view->findChildren<QAbstractButton*>()) {
            // Buttons in another window, such as a child dialog, and hidden or disabled buttons
            // are skipped; when several buttons share a mnemonic, the first in findChildren order
            // wins.
            if (button->window() == m_view->window() && button->isVisible() && button->isEnabled() &&
                QKeySequence::mnemonic(button->text()) == key) {
                // Accepting the override makes Qt deliver the key as a KeyPress to the focused
                // control instead of firing the shortcut; the filter armed here turns that press
                // into the click.
                new TMnemonicPress(focused, button, key);
                event->accept();
                return true;
            }
        }
        return false;
    }

private:
    QWidget* m_view;
};

} // namespace

TBaseLayoutView::TBaseLayoutView(QObject* AOwner) : TBaseView(AOwner)
{
    // Owned by the view through its parent, so it lives exactly as long as the view.
    new TViewMnemonics(this);
}

TBaseLayoutView::~TBaseLayoutView() = default;

void TBaseLayoutView::DoInitView()
{
    TBaseView::DoInitView();
    // These steps run on every init; only the creation below is skipped when the layout already
    // exists.
    resize(750, 500);
    if (m_viewLayout)
        return;
    // Created before BuildView so that subclasses can add their items to ViewLayout().
    m_viewLayout = new TdxLayoutControl(this);
    m_viewLayout->BeginUpdate();
    struct EndUpdate
    {
        TdxLayoutControl* layout;
        ~EndUpdate() { layout->EndUpdate(); }
    } endUpdate{m_viewLayout};
    m_viewLayout->setFont(EditStyleFont()); // its own font, not the view's
    // Starts with the non-embedded look; SetIsEmbedded reapplies the look whenever the layout
    // exists.
    ApplyPageLook(m_viewLayout, false);
    SetViewLayoutClientAligned(true);
    m_viewLayout->Items()->SetAlignHorz(ahClient);
    m_viewLayout->Items()->SetAlignVert(avClient);
    BuildView();
    // Runs after BuildView so the tab order covers every item BuildView added.
    ApplyLayoutTabOrder();
}

void TBaseLayoutView::SetIsEmbedded(bool AValue)
{
    m_isEmbedded = AValue;
    if (m_viewLayout)
        ApplyPageLook(m_viewLayout, AValue);
}

void TBaseLayoutView::SetViewLayoutClientAligned(bool AValue)
{
    // Reuses the view's QVBoxLayout when there is one, and otherwise creates one with zero
    // margins.
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    if (AValue) {
        if (!box) {
            box = new QVBoxLayout(this);
            box->setContentsMargins(0, 0, 0, 0);
        }
        // The indexOf check keeps repeated calls from adding the layout control twice.
        if (box->indexOf(m_viewLayout) < 0)
            box->addWidget(m_viewLayout);
    } else if (box) {
        box->removeWidget(m_viewLayout);
        // Taken out of the box, the layout keeps its current size and is moved to the top left.
        m_viewLayout->move(0, 0);
    }
    m_viewLayoutClientAligned = AValue;
}

namespace {

// The controls of the group's items, depth first in layout order.
void CollectControls(TdxLayoutGroup* AGroup, QList<QWidget*>& AControls)
{
    // A group is expanded in place, so its controls appear where the group sits among its
    // siblings; items without a control add nothing.
    for (int i = 0; i < AGroup->Count(); ++i) {
        TdxCustomLayoutItem* child = AGroup->Items(i);
        if (auto* group = qobject_cast<TdxLayoutGroup*>(child))
            CollectControls(group, AControls);
        else if (auto* item = qobject_cast<TdxLayoutItem*>(child); item && item->Control())
            AControls.append(item->Control());
    }
}

// A tab stop must accept Tab focus, be enabled and be visible relative to its window; isVisibleTo
// lets a control count while the window itself is not shown yet.
bool IsTabStop(QWidget* AWidget)
{
    return (AWidget->focusPolicy() & Qt::TabFocus) && AWidget->isEnabled() &&
           AWidget->isVisibleTo(AWidget->window());
}

// The control itself when it is a tab stop, else its first child that is one (composite controls).
QWidget* TabStopIn(QWidget* AControl)
{
    if (IsTabStop(AControl))
        return AControl;
    // findChildren searches all descendants recursively, so the first tab stop at any depth is
    // found.
    for (QWidget* child : AControl->findChildren<QWidget*>())
        if (IsTabStop(child))
            return child;
    return nullptr;
}

} // namespace

void TBaseLayoutView::ApplyLayoutTabOrder()
{
    if (!m_viewLayout)
        return;
    QList<QWidget*> controls;
    CollectControls(m_viewLayout->Items(), controls);
    // Chains each control to the next one: for A, B, C this sets A to B and B to C. With fewer
    // than two controls nothing is set.
    for (int i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
}

void TBaseLayoutView::FocusFirstControl()
{
    QPointer<TBaseLayoutView> self(this);
    // Deferred to the event loop so it runs after the current event; the QPointer turns the call
    // into nothing if the view was freed in the meantime.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_viewLayout)
            return;
        // Reapplied because items may have been added since DoInitView.
        self->ApplyLayoutTabOrder();
        QList<QWidget*> controls;
        CollectControls(self->m_viewLayout->Items(), controls);
        for (QWidget* control : controls) {
            // The first control that is, or contains, a tab stop gets the focus; when there is
            // none, the focus stays where it was.
            if (QWidget* stop = TabStopIn(control)) {
                stop->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    });
}

void TBaseLayoutView::FocusNextControl()
{
    TEnterKeyFilter::FocusNext(this);
}

void TBaseLayoutView::keyPressEvent(QKeyEvent* event)
{
    const QKeySequence key = KeySequenceOf(event);
    // DoShortCut gets the key first; only keys it does not handle reach the base class.
    if (!key.isEmpty() && DoShortCut(key)) {
        event->accept();
        return;
    }
    TBaseView::keyPressEvent(event);
}

TBaseViewPluginManager* TBaseLayoutView::CreatePluginManager()
{
    return new TBaseLayoutViewPluginManager(this);
}

namespace {

void LogPluginFailure(TBaseOperation* AOperation, const QString& AReason)
{
    // The warning holds the operation's caption and the reason; without AppCore or its logger
    // nothing is written.
    const QString text = QStringLiteral("插件[%1]没有可放置的控件: %2").arg(AOperation->Caption(), AReason);
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(text, mtWarning, 0);
}

} // namespace

void TBaseLayoutViewPluginManager::PluginOperation(TBaseOperation* AOperation)
{
    // The base class runs first; AcceptOperation then decides whether this manager places the
    // operation at all.
    TBaseViewPluginManager::PluginOperation(AOperation);
    if (!AcceptOperation(AOperation))
        return;
    TBaseView* host = PluginContainer();
    // The host's group for this operation wins over the manager's own PluginGroup; with neither,
    // the operation is not placed.
    TdxLayoutGroup* group = host ? host->GetPluginGroup(AOperation) : nullptr;
    if (!group)
        group = m_pluginGroup;
    if (!group)
        return;

    const TPluginPlacement placement = PluginPlacementOf(*AOperation);
    if (placement == TPluginPlacement::ppDropDownButton) {
        // A drop-down plug-in only gets a button in a new item and is never asked for a control.
        BuildPluginOperationButton(group->CreateItem(), AOperation, host);
        return;
    }
    const rtl::Variant answer =
        AOperation->Execute(iOperationCommand_PluginControl, {rtl::ObjectHandles::ToVariant(host)});
    QWidget* control = nullptr;
    try {
        // An answer that is not a valid handle raises EInvalidHandle, which is logged as a warning
        // and skips the plug-in; a null control skips it without a log.
        control = rtl::ObjectHandles::FromVariant<QWidget>(answer);
    } catch (const rtl::EInvalidHandle& e) {
        LogPluginFailure(AOperation, e.Message());
        return;
    }
    if (!control)
        return;
    if (placement == TPluginPlacement::ppPopupEdit) {
        TdxLayoutItem* item = group->CreateItem(BuildPluginPopupEdit(host, AOperation->Caption(), control));
        // In a horizontal group the pop-up edit is centred vertically against its neighbours.
        if (group->LayoutDirection() == ldHorizontal)
            item->SetAlignVert(avCenter);
    } else {
        // Otherwise the control goes straight into the group, and the whole group is aligned to
        // the top left.
        group->SetAlignHorz(ahLeft);
        group->SetAlignVert(avTop);
        group->CreateItem(control);
    }
}

#include "BaseLayoutView.moc"
