#pragma once
// The part of a view that collects, when the view gets its operation, the operations
// whose flag bits name this view, so that other modules can add commands and controls to
// it. Collected operations are held weakly; they outlive the view and learn of its end
// through iOperationCommand_PluginClose when their "PluginControl" attribute is true.

#include "framework/App_Common/BaseOperation.h"

#include <QList>
#include <QObject>
#include <QPointer>

class TBaseView;
class TOperations;

class TBaseViewPluginManager : public QObject
{
    Q_OBJECT
public:
    explicit TBaseViewPluginManager(QObject* AOwner = nullptr) : QObject(AOwner) {}
    ~TBaseViewPluginManager() override;

    // Flag shares a bit with PluginFlag and the operation is visible.
    virtual bool AcceptOperation(TBaseOperation* AOperation);
    // Records the host view in the operation's attributes ("PluginContainer" and the host
    // operation's GUID) and appends it to PluginList.
    virtual void PluginOperation(TBaseOperation* AOperation);
    // Execute(CommandID, [the host view]) on every collected operation.
    virtual void BroadcastCommand(int CommandID);
    void PluginOperations(TOperations* AOperations);
    void ForEach(const std::function<void(TBaseOperation*)>& AEnumProc);

    TBaseView* PluginContainer() const { return m_container; }
    void SetPluginContainer(TBaseView* v) { m_container = v; }
    int PluginFlag() const { return m_pluginFlag; }
    void SetPluginFlag(int v) { m_pluginFlag = v; }
    QList<TBaseOperation*> PluginList() const; // collected operations still alive, in order
    TBaseOperation* DefaultOperation() const;

private:
    QPointer<TBaseView> m_container;
    int m_pluginFlag = 0;
    QList<QPointer<TBaseOperation>> m_pluginList;
};
