#pragma once
// TAction: a QAction with the class library's action shape (tag, image, hint, group index,
// execute and update events). TActionList: an ordered list of actions with the image list
// they use. TActionUpdater: offers every live action its update event when the application
// goes idle, as the class library does, and on demand.

#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/Subject.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <vector>

class QActionGroup;
class TActionList;

class TAction : public QAction
{
    Q_OBJECT
public:
    explicit TAction(QObject* owner = nullptr);
    ~TAction() override;

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    int ImageIndex() const { return m_imageIndex; }
    // Also sets the icon from the list when a GUI exists; -1 clears it.
    void SetImageIndex(int index, TFileImageList* images);
    // The index of `name` in `images` (-1 when the list has no such picture).
    void SetImageName(const QString& name, TFileImageList* images);
    QString ImageName() const { return m_imageName; }
    // The image list the index refers to (nullptr when none was given).
    TFileImageList* Images() const { return m_images; }

    // The hint is the tool tip and the status tip.
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint);

    // Checked actions of one list that share a group index above 0 behave as radio items
    // (at most one checked); such actions are checkable.
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);

    // The first list the action was added to (nullptr when none).
    TActionList* ActionList() const { return m_actionList; }

    // Runs OnExecute (also what triggering the action does); false when none is set.
    virtual bool Execute();
    // Runs OnUpdate so the handler can enable/check/show the action; false when none is set.
    virtual bool Update();

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

private:
    friend class TActionList;
    friend class TActionUpdater;

    int m_tag = 0;
    int m_imageIndex = -1;
    int m_groupIndex = 0;
    QString m_imageName;
    QPointer<TFileImageList> m_images;
    QPointer<TActionList> m_actionList;
    size_t m_updaterSlot = 0; // position in the updater's table
};

// Lists actions without owning them (an action is owned by its QObject parent); an action
// that is destroyed leaves the list.
class TActionList : public QObject
{
    Q_OBJECT
public:
    explicit TActionList(QObject* owner = nullptr) : QObject(owner) {}

    void Add(QAction* action);
    void Remove(QAction* action);
    int Count() const { return int(m_actions.size()); }
    QAction* Actions(int index) const { return m_actions.at(index); }
    QList<QAction*> ToList() const;

    TFileImageList* Images() const { return m_images; }
    void SetImages(TFileImageList* images) { m_images = images; }

    // Offers every TAction its update event.
    void UpdateActions();

private:
    friend class TAction;
    // Puts the action into the exclusive group of its group index (or out of any).
    void AssignGroup(TAction* action);

    QList<QPointer<QAction>> m_actions;
    QPointer<TFileImageList> m_images;
    QHash<int, QActionGroup*> m_groups; // children of the list
};

// The application-wide update pass. Every TAction registers itself while it lives. The pass
// runs when the event loop is about to wait after it woke up for something (the class
// library's idle time), at most once per wake-up, and whenever UpdateActions is called.
class TActionUpdater
{
public:
    static TActionUpdater& Instance();

    // Offers every live action its update event now. An exception of one handler goes to
    // the application core's handler (or the log) and the pass goes on.
    void UpdateActions();
    int Count() const { return int(m_actions.size()); }

    // Idle passes on or off (on by default); tests that drive passes themselves turn them off.
    bool IdleUpdates() const { return m_idleUpdates; }
    void SetIdleUpdates(bool on) { m_idleUpdates = on; }
    // How many passes ran so far (idle and on demand).
    quint64 PassCount() const { return m_passes; }

private:
    friend class TAction;
    TActionUpdater() = default;
    void Register(TAction* action);
    void Unregister(TAction* action);
    void HookIdle();

    std::vector<TAction*> m_actions;
    QPointer<QAbstractEventDispatcher> m_dispatcher;
    bool m_woke = false;
    bool m_idleUpdates = true;
    quint64 m_passes = 0;
};
