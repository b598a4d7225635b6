/*
 * Shows the operations of AppCore's registry as a tree whose folders come from each operation's
 * comma-separated category, and opens an operation when the user picks its node. Three observers
 * drive it. The application state builds the tree and docks the form at asRunning, and undocks it
 * at asEnding. Operation events add, refresh or remove single nodes, and view events select the
 * node of the view being shown. m_nodes pairs each operation with its node and is the only proof
 * that a node's stored operation pointer still holds, while m_live decides whether a change of
 * current item runs an operation.
 */
#include "framework/App_Dev_OperationTree/views/DevOperationTree.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/Subject.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/PostCall.h"
#include "platform/rtl/Strings.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

// Set by InitializeApp_Dev_OperationTree and cleared by FinalizeApp_Dev_OperationTree or by the
// destructor of the form it points to.
TDevOperationTree* DevOperationTree = nullptr;

// Frees the form when the non-widget object owning it goes.
class TDevOperationTreeOwnerLink : public QObject
{
    Q_OBJECT
public:
    // As a child of owner the link is destroyed with it and takes the form down; the QPointer lets
    // it skip a form that is already gone.
    TDevOperationTreeOwnerLink(QObject* owner, TDevOperationTree* owned) : QObject(owner), m_owned(owned) {}
    ~TDevOperationTreeOwnerLink() override { delete m_owned.data(); }
    // Called by the form's destructor before it deletes the link, so the link's own destructor
    // finds nothing left to delete.
    void Release() { m_owned = nullptr; }

private:
    QPointer<TDevOperationTree> m_owned;
};

namespace {

// Data roles on column 0: the operation a node carries, and that operation's enabled flag.
constexpr int kOperationRole = Qt::UserRole + 1;
constexpr int kEnabledRole = Qt::UserRole + 2;

// Sets the live flag for a scope and restores it to true at the end, also after an exception.
class TNotLive
{
public:
    // Placed around tree changes the code makes itself (clearing, selecting, deleting), so that
    // currentItemChanged does not run an operation for them.
    explicit TNotLive(bool& live) : m_live(live) { m_live = false; }
    ~TNotLive() { m_live = true; }
    TNotLive(const TNotLive&) = delete;
    TNotLive& operator=(const TNotLive&) = delete;

private:
    bool& m_live;
};

// The index of a small image, the list's default image when it has none of that name.
int SmallImageIndex(const QString& name)
{
    // Without AppCore or its small image list the result is -1, which SetNodeImage turns into an
    // empty icon.
    TFileImageList* images = AppCore ? AppCore->SmallImage() : nullptr;
    if (!images)
        return -1;
    const int index = images->IndexOf(name);
    return index >= 0 ? index : images->DefaultIndex();
}

void SetNodeImage(QTreeWidgetItem* node, int index)
{
    TFileImageList* images = AppCore ? AppCore->SmallImage() : nullptr;
    node->setIcon(0, images && index >= 0 ? images->Icon(index) : QIcon());
}

} // namespace

TDevOperationTree::TDevOperationTree(QObject* AOwner, TMainSide ASide) : m_side(ASide)
{
    // A widget owner becomes the Qt parent; any other non-null owner gets a link child that
    // deletes the form when the owner goes; a null owner leaves the form without one.
    if (auto* parent = qobject_cast<QWidget*>(AOwner))
        setParent(parent);
    else if (AOwner)
        m_ownerLink = new TDevOperationTreeOwnerLink(AOwner, this);

    setWindowTitle(QStringLiteral("操作目录"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("OperationTree"));
    m_tree->setColumnCount(1);
    m_tree->setHeaderLabel(QStringLiteral("操作目录"));
    m_tree->setHeaderHidden(true);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setIndentation(16);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter lets Space, Return and Enter open the focused node, see eventFilter.
    m_tree->installEventFilter(this);
    if (AppCore && AppCore->SmallImage()) {
        const TImageList& images = AppCore->SmallImage()->ImageList();
        m_tree->setIconSize(QSize(images.Width(), images.Height()));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);

    // Double-click always runs the node; a change of current item runs it only while m_live is
    // true, that is when the user moved the focus.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { RunFocusedNode(); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_live)
            RunFocusedNode();
    });
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { OperationTreeContextPopup(pos); });

    // The view observer is attached later, in StateChanged at asRunning, when the main view is
    // there to attach to.
    m_stateObserver = std::make_unique<TObserver>([this](QObject* sender) { StateChanged(sender); });
    m_operationObserver = std::make_unique<TObserver>([this](QObject* sender) { OperationChanged(sender); });
    m_viewObserver = std::make_unique<TObserver>([this](QObject* sender) { ViewChanged(sender); });
    if (AppCore) {
        AppCore->StateSubject()->Attach(m_stateObserver.get());
        AppCore->Operations()->OperationChanged()->Attach(m_operationObserver.get());
    }
    m_live = true;
}

TDevOperationTree::~TDevOperationTree()
{
    // Lowered first so that item signals raised during teardown open no operation.
    m_live = false;
    m_stateObserver.reset();
    m_operationObserver.reset();
    m_viewObserver.reset();
    m_nodes.clear();
    // Release comes before delete, otherwise the link's destructor would delete this form a second
    // time while it is being destroyed.
    if (auto* link = static_cast<TDevOperationTreeOwnerLink*>(m_ownerLink.data())) {
        link->Release();
        delete link;
    }
    if (DevOperationTree == this)
        DevOperationTree = nullptr;
}

TBaseOperation* TDevOperationTree::OperationOf(const QTreeWidgetItem* ANode) const
{
    if (!ANode)
        return nullptr;
    // Only a pair still recorded counts: the pointer is never followed once its pair is gone.
    auto* operation = static_cast<TBaseOperation*>(ANode->data(0, kOperationRole).value<QObject*>());
    // A node that RemoveOperation kept as a folder has an empty role and gives nullptr here, as
    // does a node whose operation is now paired with a different node.
    return operation && m_nodes.value(operation) == ANode ? operation : nullptr;
}

void TDevOperationTree::BuildTree()
{
    // Clearing and refilling change the current item; with m_live down none of those changes runs
    // an operation.
    TNotLive notLive(m_live);
    m_tree->clear();
    m_nodes.clear();
    if (AppCore) {
        TOperations* operations = AppCore->Operations();
        for (int i = 0; i < operations->Count(); ++i)
            AddOperation(operations->Items(i));
    }
    // Focus arriving from the keyboard must not pick the first node (and open it) by itself.
    m_tree->setCurrentIndex(QModelIndex());
}

void TDevOperationTree::AddOperation(TBaseOperation* AOperation)
{
    // No node for invisible operations, for separators captioned "-", or for operations flagged
    // iOperationFlag_NoTree.
    if (!AOperation || !AOperation->Visible() || AOperation->Caption() == QLatin1String("-") ||
        (AOperation->Flag() & iOperationFlag_NoTree))
        return;
    // An empty category puts the node at the top level (the menus say "常规" instead).
    rtl::TStringList path;
    // Example: category "Sales,Reports" gives the path Sales then Reports, and the node lands at
    // Sales > Reports > caption.
    path.SetCommaText(AOperation->Category());

    QTreeWidgetItem* parent = nullptr;
    for (int i = 0; i < path.Count(); ++i) {
        const QString element = path.Strings(i);
        QTreeWidgetItem* found = nullptr;
        const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
        for (int j = 0; j < count && !found; ++j) {
            QTreeWidgetItem* node = parent ? parent->child(j) : m_tree->topLevelItem(j);
            // Any child with the same text counts, ignoring case, so an operation node whose
            // caption equals a path element can become a folder; RemoveOperation keeps such nodes
            // while they have children.
            if (node->text(0).compare(element, Qt::CaseInsensitive) == 0)
                found = node;
        }
        if (!found) {
            found = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
            found->setText(0, element);
            // New folders get the "folder" image, or the list's default image when that name is
            // missing.
            SetNodeImage(found, SmallImageIndex(QStringLiteral("folder")));
        }
        parent = found;
    }

    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    node->setData(0, kOperationRole, QVariant::fromValue<QObject*>(AOperation));
    UpdateNode(node, AOperation);
    // Recorded last; a second osCreating for the same operation adds a second node and the map
    // then points to the newer one.
    m_nodes.insert(AOperation, node);
}

void TDevOperationTree::UpdateNode(QTreeWidgetItem* ANode, TBaseOperation* AOperation)
{
    ANode->setText(0, AOperation->Caption());
    ANode->setHidden(!AOperation->Visible());
    ANode->setData(0, kEnabledRole, AOperation->Enabled());
    // A disabled operation's node is drawn in the grey-text colour.
    if (AOperation->Enabled())
        ANode->setData(0, Qt::ForegroundRole, QVariant());
    else
        ANode->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
    SetNodeImage(ANode, SmallImageIndex(AOperation->ImageName()));
}

void TDevOperationTree::RemoveOperation(TBaseOperation* AOperation)
{
    // take drops the pair first, so OperationOf already refuses this node during the clean-up
    // below; an operation without a node is ignored.
    QTreeWidgetItem* node = m_nodes.take(AOperation);
    if (!node)
        return;
    TNotLive notLive(m_live);
    try {
        if (node->childCount() > 0) {
            // It stays as a folder of what hangs below it.
            node->setData(0, kOperationRole, QVariant());
            node->setData(0, kEnabledRole, QVariant());
            node->setData(0, Qt::ForegroundRole, QVariant());
            return;
        }
        QTreeWidgetItem* parent = node->parent();
        // Deleting an item removes it from its parent, which is why the parent's child count is
        // read only after this.
        delete node;
        // Folders left empty go too, up to the top level.
        while (parent && parent->childCount() == 0 && !OperationOf(parent)) {
            QTreeWidgetItem* above = parent->parent();
            delete parent;
            parent = above;
        }
    } catch (const std::exception&) {
        // a failing tree update must not stop the operation from being freed
    }
}

void TDevOperationTree::OperationChanged(QObject* sender)
{
    auto* operation = qobject_cast<TBaseOperation*>(sender);
    if (!operation)
        return;
    // Other states are ignored; osUpdating only touches an operation that already has a node.
    switch (operation->State()) {
    case osCreating:
        AddOperation(operation);
        break;
    case osUpdating:
        if (QTreeWidgetItem* node = m_nodes.value(operation))
            UpdateNode(node, operation);
        break;
    case osRemoving:
        RemoveOperation(operation);
        break;
    }
}

void TDevOperationTree::StateChanged(QObject*)
{
    if (!AppCore)
        return;
    TMainView* mainView = AppCore->MainView();
    // asRunning rebuilds, docks the form at m_side and starts following views; asEnding stops item
    // changes from running operations and undocks.
    switch (AppCore->State()) {
    case asRunning:
        BuildTree();
        if (mainView) {
            mainView->AddSideForm(m_side, this);
            mainView->ViewSubject()->Attach(m_viewObserver.get());
        }
        break;
    case asEnding:
        m_live = false;
        if (mainView)
            mainView->RemoveSideForm(this);
        break;
    case asNone:
    case asBeginning:
    case asAskQuit:
        break;
    }
}

void TDevOperationTree::ViewChanged(QObject* sender)
{
    auto* view = qobject_cast<TBaseView*>(sender);
    if (!view || view->State() != vsShowing)
        return;
    QTreeWidgetItem* node = m_nodes.value(view->Operation());
    if (!node)
        return;
    // Selecting the node of a view already shown must not run its operation again.
    TNotLive notLive(m_live);
    m_tree->setCurrentItem(node);
    // Ancestors are expanded so that scrollToItem can bring the node into view.
    for (QTreeWidgetItem* above = node->parent(); above; above = above->parent())
        above->setExpanded(true);
    m_tree->scrollToItem(node);
}

void TDevOperationTree::RunFocusedNode()
{
    TBaseOperation* operation = OperationOf(m_tree->currentItem());
    if (!operation)
        return;
    // Posted: the operation starts after the tree's own event has finished.
    QPointer<TBaseOperation> target(operation);
    // target turns null if the operation is freed before the posted call runs, and then nothing
    // executes.
    rtl::PostCall(this, [this, target] {
        if (target)
            ExecuteOperation(target);
    });
}

void TDevOperationTree::ExecuteOperation(TBaseOperation* AOperation)
{
    AOperation->Execute(iOperationCommand_Default, {});
}

bool TDevOperationTree::OperationTreeContextPopup(const QPoint& APos)
{
    TBaseOperation* operation = OperationOf(m_tree->itemAt(APos));
    if (!operation)
        return false;
    TdxBarManager* manager = DevExpress ? DevExpress->ActiveBarManager() : nullptr;
    if (!manager)
        return false;
    // The menu is made once and reused; replacing m_popupItems frees the entries of the previous
    // pop-up before the new ones are built under a fresh owner.
    if (!m_popupMenu)
        m_popupMenu = new TdxBarPopupMenu(this);
    m_popupMenu->SetBarManager(manager);
    m_popupMenu->ItemLinks().Clear();
    delete m_popupItems;
    m_popupItems = new QObject(this);
    BuildBarPopupMenu(m_popupItems, m_popupMenu, operation->Actions());
    if (m_popupMenu->ItemLinks().Count() == 0)
        return false;
    // The position comes in viewport coordinates, which itemAt also expects.
    m_popupMenu->Popup(m_tree->viewport()->mapToGlobal(APos));
    return true;
}

bool TDevOperationTree::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
            RunFocusedNode();
    }
    // The key is not consumed: the base call returns false, so the tree still handles it.
    return QWidget::eventFilter(watched, event);
}

void InitializeApp_Dev_OperationTree()
{
    // Makes the form only once; a second call keeps the existing one.
    if (!DevOperationTree)
        DevOperationTree = new TDevOperationTree(ApplicationOwner(), msLeft);
}

void FinalizeApp_Dev_OperationTree()
{
    delete DevOperationTree;
    DevOperationTree = nullptr;
}

#include "DevOperationTree.moc"
