/*
 * Shows and edits one charge item's insurance mappings from "GYB_Base_FeeMapping" on the
 * "OzyService_GYB" service, with auto-save turned on. A "停用" action stops a mapping and is enabled
 * only when the data's CanStop allows it.
 */
#include "client/OzyClient_Base/views/BaseItemGYBView.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataContainer.h"
#include "platform/widgets/tableview/GridTableView.h"

TBaseItemGYBView::TBaseItemGYBView(QObject* AOwner) : TTableGridDataView(AOwner)
{
    m_mapData = new TcdBaseItemYB(this, OzyConnection, QStringLiteral("OzyService_GYB"),
                                  QStringLiteral("GYB_Base_FeeMapping"));
    m_mapData->SetAutoSave(true);
}

TBaseItemGYBView::~TBaseItemGYBView()
{
    SaveLayoutOnDestroy();
}

void TBaseItemGYBView::BuildView()
{
    TTableGridDataView::BuildView();
    SetDataEditing(true);
    SetAutoEdit(false);
    // Without a data container the catalogue stays null, and the item view's filtering then
    // returns without doing anything.
    if (DataContainer)
        m_catalogue = DataContainer->Items(QStringLiteral("Pro_Base_FeeGYB"));
    SetViewData(m_mapData);
    if (TcxGridDBTableView* grid = TableView()) {
        grid->OptionsView().GroupByBox = false;
        grid->ApplyOptions();
    }
}

void TBaseItemGYBView::BuildActions()
{
    TTableGridDataView::BuildActions();
    m_stopAction = BuildAction(
        QStringLiteral("停用"), QStringLiteral("stop"), QString(),
        [this](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(m_mapData->CanStop()); },
        [this](QObject*) { m_mapData->StopMapping(); });
    m_stopAction->SetImageName(QStringLiteral("stop"), AppCore ? AppCore->ToolBarImage() : nullptr);
    ShowActionCaption(m_stopAction, QStringLiteral("停用"));
}

void TBaseItemGYBView::DataQuery()
{
    // Close then Open reads the mappings again for whatever item the bound master is on.
    m_mapData->Close();
    m_mapData->Open();
}
