#pragma once
// TAction: a QAction with the class library's action shape (tag, image index, execute and
// update events). TActionList: an ordered list of actions with the image list they use.

#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/Subject.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>

class TAction : public QAction
{
    Q_OBJECT
public:
    explicit TAction(QObject* owner = nullptr);

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    int ImageIndex() const { return m_imageIndex; }
    // Also sets the icon from the list when a GUI exists.
    void SetImageIndex(int index, TFileImageList* images);

    // Runs OnExecute (also what triggering the action does); false when none is set.
    virtual bool Execute();
    // Runs OnUpdate so the handler can enable/check the action; false when none is set.
    virtual bool Update();

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

private:
    int m_tag = 0;
    int m_imageIndex = -1;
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
    QList<QPointer<QAction>> m_actions;
    QPointer<TFileImageList> m_images;
};
