#include "framework/App_Common/Action.h"

#include "framework/App_Common/FileImageList.h"

#include <QGuiApplication>

TAction::TAction(QObject* owner) : QAction(owner)
{
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

void TAction::SetImageIndex(int index, TFileImageList* images)
{
    m_imageIndex = index;
    if (images && index >= 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        setIcon(images->Icon(index));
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
    connect(action, &QObject::destroyed, this, [this](QObject* o) {
        m_actions.removeIf([o](const QPointer<QAction>& a) { return a.isNull() || a.data() == o; });
    });
}

void TActionList::Remove(QAction* action)
{
    if (!action)
        return;
    disconnect(action, &QObject::destroyed, this, nullptr);
    m_actions.removeAll(action);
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
