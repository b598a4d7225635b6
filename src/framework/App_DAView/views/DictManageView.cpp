/*
 * Builds a maintenance screen for the data container's shared tables. BuildView lays out a
 * catalogue tree on the left, a splitter, and an empty layout item on the right; FillCatalogue
 * then groups each definition under its category. Selecting a node runs FocusedNodeChanged, which
 * makes the node's data view the first time and keeps a pointer to it in the node. Later
 * selections swap that view into the right item. The catalogue's width is read from AppCore's
 * settings when the screen is built and written back when it is destroyed.
 */
#include "framework/App_DAView/views/DictManageView.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/BaseUser.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAView/views/CustomGridDataView.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariant>

// These declarations let the data and view pointers ride in a tree item's Qt::UserRole data.
// NodeData and NodeView read them back with value<>().
Q_DECLARE_METATYPE(TCustomData*)
Q_DECLARE_METATYPE(TCustomDataView*)

namespace {

// BuildView reads the left width from this section and key, and the destructor writes it back.
const QString kSection = QStringLiteral("TDictManageView");
const QString kLeftWidthKey = QStringLiteral("LeftWidth");
constexpr int kDefaultLeftWidth = 200;

// Returns an empty icon when there is no AppCore, no small image list, or no image of that name
// (IndexOf gives a negative index).
QIcon SmallIcon(const QString& AName)
{
    TFileImageList* images = AppCore ? AppCore->SmallImage() : nullptr;
    if (!images)
        return {};
    const int index = images->IndexOf(AName);
    return index >= 0 ? images->Icon(index) : QIcon();
}

} // namespace

TDictManageView::TDictManageView(QObject* AOwner) : TBaseLayoutView(AOwner) {}

TDictManageView::~TDictManageView()
{
    // The width is saved only when BuildView has made the catalogue and AppCore has a settings
    // file.
    if (m_catalogue && AppCore && AppCore->IniFile())
        AppCore->IniFile()->WriteInteger(kSection, kLeftWidthKey, m_catalogue->width());
}

void TDictManageView::BuildView()
{
    TBaseLayoutView::BuildView();
    m_catalogue = new QTreeWidget(this);
    // The three columns follow TCatalogueColumn. The hidden logical-name column is what LocateDict
    // matches, and the hidden view column holds the view's class name and pointer once the view
    // exists.
    m_catalogue->setColumnCount(3);
    m_catalogue->setHeaderLabels(
        {QStringLiteral("字典目录"), QStringLiteral("逻辑名称"), QStringLiteral("视图对象")});
    m_catalogue->setColumnHidden(ccLogicalName, true);
    m_catalogue->setColumnHidden(ccView, true);
    m_catalogue->header()->setStretchLastSection(true);
    m_catalogue->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_catalogue->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_catalogue->setSelectionMode(QAbstractItemView::SingleSelection);

    // A stored width of zero or less falls back to 200, like a missing key.
    const int width = AppCore && AppCore->IniFile()
                          ? AppCore->IniFile()->ReadInteger(kSection, kLeftWidthKey, kDefaultLeftWidth)
                          : kDefaultLeftWidth;
    // The splitter sizes the catalogue the same way, by a fixed width.
    m_catalogue->setFixedWidth(width > 0 ? width : kDefaultLeftWidth);

    // The root runs left to right: the catalogue, a splitter, then a right item with no control
    // until a dictionary node becomes current.
    TdxLayoutGroup* root = ViewLayout()->Items();
    root->SetLayoutDirection(ldHorizontal);
    root->SetAlignHorz(ahClient);
    root->SetAlignVert(avClient);
    m_catalogueItem = root->CreateItem(m_catalogue);
    m_catalogueItem->SetAlignHorz(ahLeft);
    m_catalogueItem->SetAlignVert(avClient);
    m_catalogueItem->SetShowCaption(false);
    root->CreateSplitter();
    m_dictViewItem = root->CreateItem();
    m_dictViewItem->SetAlignHorz(ahClient);
    m_dictViewItem->SetAlignVert(avClient);
    m_dictViewItem->SetShowCaption(false);

    // The catalogue is filled before the signal is connected. Each later change of the current
    // item goes to FocusedNodeChanged, which ignores category nodes.
    FillCatalogue();
    connect(m_catalogue, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { FocusedNodeChanged(current); });
}

void TDictManageView::FillCatalogue()
{
    if (!DataContainer)
        return;
    const QIcon folder = SmallIcon(QStringLiteral("folder"));
    const QIcon item = SmallIcon(QStringLiteral("default"));
    // Groups are found by a linear search over the top-level texts, so categories are created in
    // the order they first appear. Definitions with the same trimmed category share one group.
    for (int i = 0; i < DataContainer->Count(); ++i) {
        TDataDefinition* definition = DataContainer->ItemsByIndex(i);
        TCustomData* data = nullptr;
        QString category;
        QString description;
        try {
            data = definition->CustomData();
            category = data->Category().trimmed();
            description = data->Description();
        } catch (const std::exception& e) {
            // One table the server cannot describe leaves the others listed.
            if (AppCore && AppCore->Logger())
                AppCore->Logger()->Write(QStringLiteral("(DictManage)%1|%2")
                                             .arg(definition->LogicanName(), rtl::ExceptionMessage(e)),
                                         mtError, 0);
            continue;
        }
        if (category.isEmpty())
            category = QStringLiteral("未分类");
        QTreeWidgetItem* group = nullptr;
        for (int g = 0; g < m_catalogue->topLevelItemCount(); ++g)
            if (m_catalogue->topLevelItem(g)->text(ccDescription) == category) {
                group = m_catalogue->topLevelItem(g);
                break;
            }
        if (!group) {
            group = new QTreeWidgetItem(m_catalogue, {category});
            group->setIcon(ccDescription, folder);
        }
        // Only dictionary nodes carry the data pointer at ccDescription/UserRole, so NodeData
        // gives nullptr for a category node. The view column stays empty until the node is first
        // selected.
        auto* node = new QTreeWidgetItem(group, {description, data->LogicalName(), QString()});
        node->setIcon(ccDescription, item);
        node->setData(ccDescription, Qt::UserRole, QVariant::fromValue(data));
    }
}

TCustomData* TDictManageView::NodeData(const QTreeWidgetItem* ANode)
{
    return ANode ? ANode->data(ccDescription, Qt::UserRole).value<TCustomData*>() : nullptr;
}

TCustomDataView* TDictManageView::NodeView(const QTreeWidgetItem* ANode)
{
    return ANode ? ANode->data(ccView, Qt::UserRole).value<TCustomDataView*>() : nullptr;
}

TCustomDataView* TDictManageView::CurrentView() const
{
    return m_dictViewItem ? qobject_cast<TCustomDataView*>(m_dictViewItem->Control()) : nullptr;
}

bool TDictManageView::CanEditDict(TCustomData* AData)
{
    if (!AData)
        return false;
    // An empty access code means anyone may edit. Otherwise the right needs a current user holding
    // the code, so with no AppCore or no user the answer is false.
    const QString access = AData->Access();
    if (access.isEmpty())
        return true;
    TBaseUser* user = AppCore ? AppCore->User() : nullptr;
    return user && user->HaveAccess(access);
}

void TDictManageView::FocusedNodeChanged(QTreeWidgetItem* ANode)
{
    // Category nodes and a null node return here and leave the shown view in place.
    TCustomData* data = NodeData(ANode);
    if (!data)
        return;
    // The previous view is detached and hidden, not deleted. Its node still points to it, so
    // selecting that node again shows the same view with its state.
    if (QWidget* shown = m_dictViewItem->Control()) {
        m_dictViewItem->SetControl(nullptr);
        shown->hide();
    }
    TCustomDataView* view = NodeView(ANode);
    if (!view) {
        // The view is made once per node from the class for the data's view type. It is stored in
        // the node's view column before SetViewData, so a repeat selection takes the branch below
        // only.
        view = GetDataViewClass(DataViewTypeOf(data)).Create(this);
        view->setParent(this, Qt::Widget);
        if (auto* grid = qobject_cast<TCustomGridDataView*>(view))
            grid->SetActionVisible(grid->FormViewAction(), true);
        view->SetCaption(data->Description());
        view->SetIsEmbedded(true);
        if (view->FilterEditItem())
            view->FilterEditItem()->SetVisible(true);
        ANode->setData(ccView, Qt::UserRole, QVariant::fromValue(view));
        ANode->setText(ccView, view->ClassName());
        view->SetViewData(data);
    }
    // The right is asked each time: the user may have changed since the view was made.
    const bool editable = CanEditDict(data);
    view->SetDataEditing(editable);
    // Typing into a cell edits only where the user may edit.
    view->SetAutoEdit(editable);
    m_dictViewItem->SetControl(view);
    view->show();
}

// Only the second level (the children of each category) is searched, and the first
// case-insensitive match wins. Setting it current emits currentItemChanged, which shows that
// dictionary. An empty name or a screen without a catalogue does nothing.
void TDictManageView::LocateDict(const QString& ALogicalName)
{
    if (!m_catalogue || ALogicalName.isEmpty())
        return;
    for (int g = 0; g < m_catalogue->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = m_catalogue->topLevelItem(g);
        for (int n = 0; n < group->childCount(); ++n) {
            QTreeWidgetItem* node = group->child(n);
            if (node->text(ccLogicalName).compare(ALogicalName, Qt::CaseInsensitive) == 0) {
                m_catalogue->setCurrentItem(node);
                return;
            }
        }
    }
}
