#pragma once
// An action bound to an operation, optionally on behalf of a view (NotifySender).

#include "framework/App_Common/Action.h"
#include "framework/App_Common/BaseOperation.h"

#include <QPointer>

class TOperationAction : public TAction
{
    Q_OBJECT
public:
    explicit TOperationAction(QObject* owner = nullptr) : TAction(owner) {}

    TBaseOperation* Operation() const { return m_operation; }
    void SetOperation(TBaseOperation* v) { m_operation = v; }
    QObject* NotifySender() const { return m_notifySender; }
    void SetNotifySender(QObject* v) { m_notifySender = v; }

private:
    QPointer<TBaseOperation> m_operation;
    QPointer<QObject> m_notifySender;
};
