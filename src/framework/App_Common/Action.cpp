/*
 * Actions whose triggering calls OnExecute and whose state is refreshed by OnUpdate, lists that
 * hold them and build exclusive groups, and a process-wide updater that refreshes every live
 * action. Each TAction registers with the updater on construction and unregisters on destruction,
 * its slot index kept inside the action for O(1) removal. The updater hooks the main thread's
 * event dispatcher on the first registration it can and runs one update pass when the loop is
 * about to block after a wake-up. A TActionList groups an action by its GroupIndex only when it is
 * the first list to take that action.
 */
#include "framework/App_Common/Action.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FileImageList.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QGuiApplication>

TAction::TAction(QObject* owner) : QAction(owner)
{
    // Triggering runs Execute, so OnExecute is called with the action as sender.
    connect(this, &QAction::triggered, this, [this] { Execute(); });
    TActionUpdater::Instance().Register(this);
}

TAction::~TAction()
{
    TActionUpdater::Instance().Unregister(this);
}

void TAction::SetImageIndex(int index, TFileImageList* images)
{
    m_imageIndex = index;
    m_images = images;
    // The index and list are stored in every case, but icons are built only under a
    // QGuiApplication.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (images && index >= 0)
        setIcon(images->Icon(index));
    else
        setIcon(QIcon());
}

void TAction::SetImageName(const QString& name, TFileImageList* images)
{
    m_imageName = name;
    // No image list or an empty name gives -1, which clears the icon.
    SetImageIndex(images && !name.isEmpty() ? images->IndexOf(name) : -1, images);
}

void TAction::SetHint(const QString& hint)
{
    setToolTip(hint);
    setStatusTip(hint);
}

void TAction::SetGroupIndex(int index)
{
    if (m_groupIndex == index)
        return;
    m_groupIndex = index;
    // A positive index makes the action checkable; 0 or below leaves checkability as it was.
    if (index > 0)
        setCheckable(true);
    if (m_actionList)
        m_actionList->AssignGroup(this);
}

bool TAction::Execute()
{
    if (!OnExecute)
        return false;
    OnExecute(this);
    return true;
}

bool TAction::Update()
{
    if (!OnUpdate)
        return false;
    OnUpdate(this);
    return true;
}

void TActionList::Add(QAction* action)
{
    if (!action || m_actions.contains(action))
        return;
    m_actions.append(action);
    // Drops the action (and any already-null entry) from the list when it is destroyed.
    connect(action, &QObject::destroyed, this, [this](QObject* o) {
        m_actions.removeIf([o](const QPointer<QAction>& a) { return a.isNull() || a.data() == o; });
    });
    // Only the first list to take a TAction becomes its list and groups it; later lists just hold
    // it.
    if (auto* t = qobject_cast<TAction*>(action); t && !t->m_actionList) {
        t->m_actionList = this;
        AssignGroup(t);
    }
}

void TActionList::Remove(QAction* action)
{
    if (!action)
        return;
    // Disconnects every handler this list has on the action's destroyed signal.
    disconnect(action, &QObject::destroyed, this, nullptr);
    m_actions.removeAll(action);
    if (auto* t = qobject_cast<TAction*>(action); t && t->m_actionList == this) {
        if (QActionGroup* g = t->actionGroup())
            g->removeAction(t);
        t->m_actionList = nullptr;
    }
}

QList<QAction*> TActionList::ToList() const
{
    QList<QAction*> out;
    for (const auto& a : m_actions)
        if (a)
            out.append(a);
    return out;
}

void TActionList::UpdateActions()
{
    for (QAction* a : ToList())
        if (auto* t = qobject_cast<TAction*>(a))
            t->Update();
}

void TActionList::AssignGroup(TAction* action)
{
    // The action leaves any current group first, so index changes move it and index 0 or below
    // leaves it ungrouped.
    if (QActionGroup* current = action->actionGroup())
        current->removeAction(action);
    const int index = action->GroupIndex();
    if (index <= 0)
        return;
    QActionGroup*& group = m_groups[index];
    if (!group) {
        group = new QActionGroup(this);
        // ExclusiveOptional: at most one checked per group, and none checked is allowed.
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    }
    group->addAction(action);
}

TActionUpdater& TActionUpdater::Instance()
{
    // Never destroyed: actions that outlive static destruction still unregister safely.
    static auto* updater = new TActionUpdater;
    return *updater;
}

void TActionUpdater::Register(TAction* action)
{
    // The slot is the index the action is about to take, kept for O(1) unregistering.
    action->m_updaterSlot = m_actions.size();
    m_actions.push_back(action);
    // If no event dispatcher exists yet, HookIdle returns early and is tried again on the next
    // registration.
    if (!m_dispatcher)
        HookIdle();
}

void TActionUpdater::Unregister(TAction* action)
{
    // Swap-remove keeps both ends O(1) with thousands of actions.
    const size_t slot = action->m_updaterSlot;
    // An action not found at its recorded slot is left alone, so a second Unregister changes
    // nothing.
    if (slot >= m_actions.size() || m_actions[slot] != action)
        return;
    // Example: [A,B,C] removing A (slot 0): C moves to slot 0 and records 0, giving [C,B].
    // Removing the last entry copies it onto itself and pops it.
    TAction* last = m_actions.back();
    m_actions[slot] = last;
    last->m_updaterSlot = slot;
    m_actions.pop_back();
}

void TActionUpdater::HookIdle()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread());
    if (!dispatcher)
        return;
    m_dispatcher = dispatcher;
    // awake marks that the loop did work since the last pass.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [this] { m_woke = true; });
    // Only after a wake-up: the pass itself may post repaints, which must not start another.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [this] {
        // The pass also needs m_idleUpdates set; without a wake-up no pass runs.
        if (!m_woke || !m_idleUpdates)
            return;
        m_woke = false;
        UpdateActions();
    });
}

void TActionUpdater::UpdateActions()
{
    // Counts passes, including those started directly.
    ++m_passes;
    // By index: a handler may create actions (appended) or free one (swap-removed).
    for (size_t i = 0; i < m_actions.size(); ++i) {
        // size() is re-read each step, so actions appended by a handler are updated in the same
        // pass.
        TAction* action = m_actions[i];
        try {
            // An update that throws is reported, to AppCore's handler when it exists, else as a
            // warning, and the pass continues with the next action.
            action->Update();
        } catch (const std::exception& e) {
            if (AppCore)
                AppCore->HandleException(action, e);
            else
                qWarning("Action update failed: %s", e.what());
        }
    }
}
