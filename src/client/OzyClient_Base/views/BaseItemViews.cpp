/*
 * Builds the drug and treatment catalogues, each over one logical table opened for one fee sign.
 * BuildView opens the items, active only until "显示全部" is ticked, adds that box to the toolbar and
 * makes a double click open the form view. The mapping panel is added below the grid only when
 * "医保平台对应" is first used. From then on each move in the items re-filters that panel's catalogue.
 * The assignment asks for offices through the dictionary dialog and calls AssignItem for every
 * pair of ticked office and selected item.
 */
#include "client/OzyClient_Base/views/BaseItemViews.h"

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Base/views/BaseItemGYBView.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Medicine/OzyClient_Medicine.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_Function/views/FunctionDialogs.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/gridbase/Grid.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QCheckBox>
#include <QTabWidget>

TBaseItemInfoView::TBaseItemInfoView(QObject* AOwner, int AFeeSign, const QString& ALogicalName)
    : TBandGridDataView(AOwner), m_feeSign(AFeeSign), m_logicalName(ALogicalName)
{
    // AssignItem is a replaceable member. Without the pharmacy service the default raises
    // "没有连接药品服务" at the first pair, before any item is assigned.
    AssignItem = [](int AFeeID, const QString& AOfficeID) {
        if (!OzyMedService)
            throw rtl::Exception(QStringLiteral("没有连接药品服务"));
        OzyMedService->StockAssignItem(AFeeID, AOfficeID);
    };
}

TBaseItemInfoView::~TBaseItemInfoView()
{
    SaveLayoutOnDestroy();
}

void TBaseItemInfoView::BuildView()
{
    TBandGridDataView::BuildView();
    // Only drugs, fee sign 1, show the assignment action.
    SetActionVisible(m_assignAction, m_feeSign == 1);
    EnableMultiSelect();
    SetDataEditing(true);
    FormView()->SetAutoEdit(true);
    FilterEditItem()->SetVisible(true);

    m_itemData = new TcdBaseItemInfo(this, OzyConnection, QStringLiteral("OzyService_Base"), m_logicalName);
    // The second argument true opens only the active items. The check box passes its negation, so
    // ticking it opens all items and unticking it goes back to the active ones.
    m_itemData->OpenItems(m_feeSign, true);
    // Every move re-filters the catalogue of the mapping panel, once the panel is there.
    m_itemData->OnScroll = [this](QObject*) {
        if (m_gybView)
            FilterCatalogue();
    };
    m_itemData->EnableScroll();
    SetViewData(m_itemData);

    m_showAll = new QCheckBox(QStringLiteral("显示全部"), this);
    m_showAll->setStyleSheet(QStringLiteral("QCheckBox { color: blue; }"));
    connect(m_showAll, &QCheckBox::toggled, this,
            [this](bool AChecked) { m_itemData->OpenItems(m_feeSign, !AChecked); });
    TdxLayoutItem* item = ToolBarGroup()->CreateItem(m_showAll);
    item->SetShowCaption(false);
    item->SetAlignHorz(ahRight);

    SetActionVisible(FormViewAction(), true);
    // A double click runs the form-view action on the current item.
    OnDoubleClickView = [this](QObject*) { FormViewAction()->Execute(); };
}

void TBaseItemInfoView::BuildActions()
{
    TBandGridDataView::BuildActions();
    TFileImageList* images = AppCore ? AppCore->ToolBarImage() : nullptr;
    // Mapping is enabled once the item data exists, which is from BuildView on.
    m_mapAction = BuildAction(
        QStringLiteral("医保平台对应"), QStringLiteral("map"), QString(),
        [this](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(m_itemData != nullptr); },
        [this](QObject*) { ShowMapping(); });
    m_mapAction->SetImageName(QStringLiteral("map"), images);
    ShowActionCaption(m_mapAction, QStringLiteral("医保平台对应"));
    m_assignAction = BuildAction(
        QStringLiteral("分配到科室库存表"), QStringLiteral("assign"), QString(),
        [this](QObject* sender) {
            // Assignment needs at least one item in the list.
            static_cast<QAction*>(sender)->setEnabled(m_itemData && m_itemData->RecordCount() > 0);
        },
        [this](QObject*) { AssignItems(); });
}

void TBaseItemInfoView::ShowMapping()
{
    if (!m_gybView) {
        TdxLayoutGroup* content = ContentGroup();
        // The grid keeps the upper part at a height the splitter changes; the panel takes the rest.
        GridLayoutItem()->SetAlignVert(avTop);
        // The grid is pinned to the top at three fifths of the content height, but never below
        // 200: a 600-pixel area gives 360, a 300-pixel one gives 200.
        Grid()->setFixedHeight(qMax(200, ContentGroup()->Widget()->height() * 3 / 5));
        content->CreateSplitter();
        TdxLayoutGroup* group = content->CreateGroup();
        group->SetShowBorder(false);
        group->SetAlignHorz(ahClient);
        group->SetAlignVert(avClient);
        m_mappingTabs = new QTabWidget(this);
        // The mapping view is created and embedded under the tab widget, so it lives and is laid
        // out as the tab "医保平台对应".
        m_gybView = CreateView<TBaseItemGYBView>(m_mappingTabs);
        m_gybView->setParent(m_mappingTabs, Qt::Widget);
        m_gybView->SetIsEmbedded(true);
        m_gybView->ViewGroup()->SetShowBorder(false);
        m_gybView->ViewGroup()->SetCaption(Caption());
        m_gybView->setMinimumHeight(50);
        m_mappingTabs->addTab(m_gybView, QStringLiteral("医保平台对应"));
        TdxLayoutItem* item = group->CreateItem(m_mappingTabs);
        item->SetShowCaption(false);
        item->SetAlignHorz(ahClient);
        item->SetAlignVert(avClient);
        // Binding to "FeeID" makes the mappings follow the current item.
        m_gybView->MapData()->BindMaster(m_itemData, QStringLiteral("FeeID"));
    }
    // This runs on every call, so using the action again also re-filters for the item that is now
    // current.
    FilterCatalogue();
    m_mappingTabs->setCurrentWidget(m_gybView);
}

void TBaseItemInfoView::FilterCatalogue()
{
    TCustomData* catalogue = m_gybView->CatalogueData();
    // Nothing is filtered without a catalogue or with an empty item list, because the fee sign and
    // stat type would be read from no record.
    if (!catalogue || m_itemData->RecordCount() == 0)
        return;
    // The catalogue is narrowed to the current item's "FeeSign" and "StatTypeID".
    SetFeeGYBFilterSign(catalogue, m_itemData->AsInteger(QStringLiteral("FeeSign")));
    SetFeeGYBStatType(catalogue, m_itemData->AsString(QStringLiteral("StatTypeID")));
}

void TBaseItemInfoView::AssignItems()
{
    const QString officeData = QStringLiteral("Sys_MedicineOffice");
    TDictIMEDialog* dialog = DictIME();
    if (!dialog || !DataContainer)
        return;
    // A cancelled office dialog, or No to "确定开始分配吗?" (Yes is the default), ends the assignment
    // with nothing assigned.
    if (!dialog->Start(this, officeData, QString(), QString(), nullptr))
        return;
    if (!ShowYesNo(QStringLiteral("确定开始分配吗?"), true))
        return;
    TCustomData* offices = DataContainer->Items(officeData);
    QStringList officeIDs;
    // Only offices with "AssignFlag" set are collected, in the dictionary's order. With none
    // ticked, AssignToOffices still shows "分配完成" without assigning anything.
    for (offices->First(); !offices->Eof(); offices->Next())
        if (offices->AsBoolean(QStringLiteral("AssignFlag")))
            officeIDs << offices->AsString(QStringLiteral("OfficeID"));
    AssignToOffices(officeIDs);
}

void TBaseItemInfoView::AssignToOffices(const QStringList& AOfficeIDs)
{
    // The office loop is outermost. With offices A and B and items 1 and 2, the calls run A1, A2,
    // B1, B2, so a failure at B1 leaves both items assigned to A.
    for (const QString& office : AOfficeIDs)
        ForEachSelected([this, &office](QObject*) {
            AssignItem(m_itemData->AsInteger(QStringLiteral("FeeID")), office);
        });
    ShowOK(QStringLiteral("分配完成"));
}

// Drugs and treatments ------------------------------------------------------------------------

TBaseItemMedicineView::TBaseItemMedicineView(QObject* AOwner)
    : TBaseItemInfoView(AOwner, 1, QStringLiteral("Base_ItemMedicine"))
{
}

void TBaseItemMedicineView::BuildView()
{
    TBaseItemInfoView::BuildView();
    ItemData()->OnBeforePost = [this](QObject*) {
        // The insert state is noted before the post, because after the post the table is no longer
        // in that state.
        m_inserting = ItemData()->Table()->State() == da::TDatasetState::dsInsert;
    };
    // The key of a new drug is known only once the post has given it one.
    ItemData()->OnAfterPost = [this](QObject*) {
        // Without the base service or its plug-in slot nothing is reported.
        if (!OzyBaseService || !OzyBaseService->MDISBaseItemMedicine)
            return;
        const int feeID = ItemData()->AsInteger(QStringLiteral("FeeID"));
        if (m_inserting)
            OzyBaseService->MDISBaseItemMedicine->ItemInserted(feeID);
        else
            OzyBaseService->MDISBaseItemMedicine->ItemEdited(feeID);
    };
}

TBaseItemTreatmentView::TBaseItemTreatmentView(QObject* AOwner)
    : TBaseItemInfoView(AOwner, 2, QStringLiteral("Base_ItemTreatment"))
{
}
