#pragma once
// TDevOperationTree: the side form that lists the registered operations as a tree of
// categories. Picking a node opens its operation (posted, so the tree's own event finishes
// first); the tree follows the main window's views by selecting the node of the view shown.
// It fills itself and docks into the main view at asRunning and leaves at asEnding.

#include "framework/App_Common/views/MainView.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class TBaseOperation;
class TdxBarPopupMenu;
class TObserver;

class TDevOperationTree : public QWidget
{
    Q_OBJECT
public:
    // A widget owner is the form's parent; any other owner frees the form when it goes.
    TDevOperationTree(QObject* AOwner, TMainSide ASide);
    ~TDevOperationTree() override;

    TMainSide Side() const { return m_side; }
    QTreeWidget* OperationTree() const { return m_tree; }
    // The node of an operation; nullptr when it has none.
    QTreeWidgetItem* NodeOf(TBaseOperation* AOperation) const { return m_nodes.value(AOperation); }
    // The operation a node carries; nullptr for folders.
    TBaseOperation* OperationOf(const QTreeWidgetItem* ANode) const;
    // The pop-up menu of the last right-click on an operation; nullptr until the first.
    TdxBarPopupMenu* PopupMenu() const { return m_popupMenu; }
    // True while focus changes come from the user.
    bool Live() const { return m_live; }

    // Rebuilds the tree from the registry, in list order.
    void BuildTree();
    // Runs when a node is picked (double-click, Space or Enter, focus moved by the user):
    // posts the run of the focused node's operation.
    void RunFocusedNode();
    // Right-click at a point of the tree's viewport: the operation's actions as a pop-up
    // menu; folders and operations without actions open none. True when a menu was shown.
    bool OperationTreeContextPopup(const QPoint& APos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StateChanged(QObject* sender);
    void OperationChanged(QObject* sender);
    void ViewChanged(QObject* sender);
    void AddOperation(TBaseOperation* AOperation);
    void UpdateNode(QTreeWidgetItem* ANode, TBaseOperation* AOperation);
    void RemoveOperation(TBaseOperation* AOperation);
    void ExecuteOperation(TBaseOperation* AOperation);

    TMainSide m_side;
    QTreeWidget* m_tree = nullptr;
    QHash<TBaseOperation*, QTreeWidgetItem*> m_nodes;
    std::unique_ptr<TObserver> m_stateObserver;
    std::unique_ptr<TObserver> m_operationObserver;
    std::unique_ptr<TObserver> m_viewObserver;
    TdxBarPopupMenu* m_popupMenu = nullptr;
    QObject* m_popupItems = nullptr; // owns the entries of the current pop-up
    QPointer<QObject> m_ownerLink;
    bool m_live = false;
};

// The one operation tree, made when the unit starts (owner: the application object, left side).
extern TDevOperationTree* DevOperationTree;

void InitializeApp_Dev_OperationTree();
void FinalizeApp_Dev_OperationTree();
