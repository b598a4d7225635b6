/*
 * Implements the view base: ownership under a widget or another QObject, one-time initialisation,
 * the plug-in manager built when an operation with a plug-in flag is set, shortcut routing through
 * view actions and embedded views, and dialog size storage. TBaseViewOwnerLink and the view's
 * destructor each release the other before deleting, so neither is freed twice. The file also
 * holds TBaseOperation::GetOperationAction, which builds an action that runs its operation with
 * the notify command.
 */
#include "framework/App_Common/views/BaseView.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/OperationAction.h"
#include "framework/App_Common/views/BaseViewPluginManager.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_Common/views/ViewOperation.h"

#include "platform/rtl/ui/Application.h"

#include <QActionEvent>
#include <QCoreApplication>

// Frees a view when the non-widget object owning it goes; freed with the view otherwise.
class TBaseViewOwnerLink : public QObject
{
    Q_OBJECT
public:
    TBaseViewOwnerLink(QObject* owner, TBaseView* owned) : QObject(owner), m_owned(owned) {}
    ~TBaseViewOwnerLink() override
    {
        // m_owned is a QPointer, so a view that is already gone reads null; clearing the view's
        // m_ownerLink first stops the view's destructor from deleting this link again.
        if (TBaseView* view = m_owned) {
            view->m_ownerLink = nullptr;
            delete view;
        }
    }
    void Release() { m_owned = nullptr; }

private:
    QPointer<TBaseView> m_owned;
};

QObject* ApplicationOwner()
{
    // The rtl application object is preferred, and the Qt application instance is the fallback;
    // QCoreApplication::instance() is null before one is made.
    if (QObject* app = rtl::Application())
        return app;
    return QCoreApplication::instance();
}

TBaseView::TBaseView(QObject* AOwner)
{
    // A widget owner makes the view a separate top-level window parented to it; a non-widget owner
    // gets a link child that deletes the view when the owner is destroyed.
    if (auto* w = qobject_cast<QWidget*>(AOwner))
        setParent(w, Qt::Window);
    else if (AOwner)
        m_ownerLink = new TBaseViewOwnerLink(AOwner, this);
}

TBaseView::~TBaseView()
{
    delete m_pluginManager.data(); // sends command 5 to control plug-ins while the view is whole
    // m_view in the operation is a QPointer, but it is cleared only once the QObject base is
    // destroyed, after this body, so ViewDestroyed clears it now.
    if (auto* op = qobject_cast<TViewOperation*>(m_operation.data()))
        op->ViewDestroyed(this);
    if (auto* link = static_cast<TBaseViewOwnerLink*>(m_ownerLink)) {
        // Released first, so the link's destructor does not delete this view a second time.
        link->Release();
        delete link;
    }
}

void TBaseView::InitView()
{
    if (m_initialized)
        return;
    m_initialized = true;
    DoInitView();
}

void TBaseView::DoInitView()
{
    setAttribute(Qt::WA_AlwaysShowToolTips, true);
}

void TBaseView::SetOperation(TBaseOperation* AOperation)
{
    m_operation = AOperation;
    if (AOperation)
        SetCaption(AOperation->Caption());
    // The manager is made once, on the first operation with a nonzero flag; later SetOperation
    // calls keep it and its collected list.
    const int flag = GetPluginFlag();
    if (flag != 0 && !m_pluginManager) {
        m_pluginManager = CreatePluginManager();
        m_pluginManager->SetPluginContainer(this);
        m_pluginManager->SetPluginFlag(flag);
        if (AppCore)
            m_pluginManager->PluginOperations(AppCore->Operations());
    }
}

TBaseViewPluginManager* TBaseView::CreatePluginManager()
{
    return new TBaseViewPluginManager(this);
}

rtl::Variant TBaseView::DoExecute(int CommandID, const rtl::VariantArray&)
{
    if (CommandID == iOperationCommand_Default && AppCore && AppCore->MainView())
        AppCore->MainView()->ShowView(this);
    return {};
}

QString TBaseView::GetImageName()
{
    return m_operation ? m_operation->ImageName() : QString();
}

bool TBaseView::DoShortCut(const QKeySequence& key)
{
    // Depth first over child widgets; an embedded visible view is asked and not descended into.
    std::function<bool(QWidget*)> walk = [&](QWidget* parent) {
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            // Separate windows are skipped, so keys reach only widgets inside this one.
            if (!w || w->isWindow())
                continue;
            // IsShortCut on an embedded view already walks that view's own children, so the walk
            // does not descend into it here.
            if (auto* view = qobject_cast<TBaseView*>(w)) {
                if (view->isVisible() && view->IsShortCut(key))
                    return true;
                continue;
            }
            if (walk(w))
                return true;
        }
        return false;
    };
    return walk(this);
}

bool TBaseView::IsShortCut(const QKeySequence& key)
{
    if (key.isEmpty())
        return false;
    if (m_viewActions) {
        for (QAction* a : m_viewActions->ToList()) {
            // The first enabled action whose shortcut equals the key wins; if two actions share
            // Ctrl+S, only the earlier one in the list runs.
            if (a->isEnabled() && a->shortcut() == key) {
                a->trigger();
                return true;
            }
        }
    }
    return DoShortCut(key);
}

void TBaseView::actionEvent(QActionEvent* event)
{
    // Only actions left at the default window context are narrowed; a context chosen explicitly is
    // kept.
    if (event->type() == QEvent::ActionAdded && event->action()->shortcutContext() == Qt::WindowShortcut)
        event->action()->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QWidget::actionEvent(event);
}

TActionList* TBaseView::ViewActions()
{
    if (!m_viewActions) {
        // The list is a child of the view and goes with it; toolbar images are attached once, when
        // the list is made.
        m_viewActions = new TActionList(this);
        if (AppCore)
            m_viewActions->SetImages(AppCore->ToolBarImage());
    }
    return m_viewActions;
}

void TBaseView::SetViewActions(TActionList* AActions)
{
    // Setting the same list again returns here instead of deleting the list being kept.
    if (m_viewActions == AActions)
        return;
    delete m_viewActions.data();
    m_viewActions = AActions;
}

TAction* TBaseView::BuildAction(const QString& ACaption, const QString& AImageName, const QString& AHint,
                                TNotifyEvent AOnUpdate, TNotifyEvent AOnExecute,
                                const QKeySequence& AShortCut, int ATag)
{
    auto* action = new TAction(this);
    action->setText(ACaption);
    action->setToolTip(AHint);
    action->setStatusTip(AHint);
    // The image is looked up by name in the core's toolbar list; without that list the action gets
    // no image.
    if (AppCore && AppCore->ToolBarImage())
        action->SetImageIndex(AppCore->ToolBarImage()->IndexOf(AImageName), AppCore->ToolBarImage());
    action->OnUpdate = std::move(AOnUpdate);
    action->OnExecute = std::move(AOnExecute);
    action->setShortcut(AShortCut);
    action->SetTag(ATag);
    ViewActions()->Add(action);
    // Adding the action to the widget is what lets Qt fire its shortcut; actionEvent then narrows
    // the shortcut context.
    addAction(action);
    return action;
}

void TBaseView::LoadDialogSize(int ADefaultWidth, int ADefaultHeight)
{
    if (!AppCore || !AppCore->IniFile())
        return;
    rtl::TIniFile* ini = AppCore->IniFile();
    // Each class keeps its own section, so two view classes store separate sizes; missing keys
    // fall back to the defaults.
    resize(ini->ReadInteger(ClassName(), QStringLiteral("DialogWidth"), ADefaultWidth),
           ini->ReadInteger(ClassName(), QStringLiteral("DialogHeight"), ADefaultHeight));
}

void TBaseView::SaveDialogSize()
{
    if (!AppCore || !AppCore->IniFile())
        return;
    rtl::TIniFile* ini = AppCore->IniFile();
    ini->BeginUpdate();
    ini->WriteInteger(ClassName(), QStringLiteral("DialogWidth"), width());
    ini->WriteInteger(ClassName(), QStringLiteral("DialogHeight"), height());
    ini->EndUpdate();
}

// The core declares it; it lives here because it needs the view's widget side.
TOperationAction* TBaseOperation::GetOperationAction(TBaseView* AOwner)
{
    auto* action = new TOperationAction(AOwner);
    action->SetOperation(this);
    action->setText(Caption());
    action->setToolTip(Hint());
    action->setStatusTip(Hint());
    action->setShortcut(ShortKey());
    if (AppCore && AppCore->ToolBarImage())
        action->SetImageIndex(AppCore->ToolBarImage()->IndexOf(ImageName()), AppCore->ToolBarImage());
    action->SetTag(1);
    action->SetNotifySender(AOwner);
    // The operation is read when the action fires, so an action whose operation has gone does
    // nothing; the notify sender is passed as the only parameter.
    action->OnExecute = [action](QObject*) {
        if (TBaseOperation* op = action->Operation())
            op->Execute(iOperationCommand_Notify, {rtl::VarFromObject(action->NotifySender())});
    };
    // Without an owner, the action is returned without being listed in any view's actions or added
    // to a widget.
    if (AOwner) {
        AOwner->ViewActions()->Add(action);
        AOwner->addAction(action);
    }
    return action;
}

#include "BaseView.moc"
