/*
 * Builds two grid views over tables of the base service. The first holds the drug price changes:
 * each post stamps the row with the user and a pending result, and editing and deleting are
 * narrowed to pending rows. The second holds the materials catalogue, opened for editing with a
 * filter box. The price view's "立即执行" runs the server procedure and then refreshes the list.
 */
#include "client/OzyClient_Base/views/BaseMedViews.h"

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Function/views/FunctionDialogs.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"

// Price changes -------------------------------------------------------------------------------

TBaseMedChangePriceView::TBaseMedChangePriceView(QObject* AOwner) : TTableGridDataView(AOwner)
{
    m_data = new TCustomData(this, OzyConnection, QStringLiteral("OzyService_Base"),
                             QStringLiteral("Base_Med_ChangePrice"));
}

TBaseMedChangePriceView::~TBaseMedChangePriceView()
{
    SaveLayoutOnDestroy();
}

void TBaseMedChangePriceView::BuildView()
{
    TTableGridDataView::BuildView();
    SetDataEditing(true);
    // The stamp is applied on every post, edits included, so each saved row carries the current
    // user and result "0"; without a user, "OpID" is empty.
    m_data->OnBeforePost = [this](QObject*) {
        m_data->SetAsString(QStringLiteral("OpID"), OzyUser ? OzyUser->ID() : QString());
        m_data->SetAsString(QStringLiteral("ChangeResult"), QStringLiteral("0"));
    };
    m_data->Open();
    SetViewData(m_data);
    SetActionVisible(FormViewAction(), true);
}

void TBaseMedChangePriceView::BuildActions()
{
    TTableGridDataView::BuildActions();
    m_executeAction = BuildAction(
        QStringLiteral("立即执行"), QStringLiteral("execute"), QString(),
        [this](QObject* sender) {
            // Execution is allowed only while browsing, not while an insert or edit is still
            // unsaved.
            static_cast<QAction*>(sender)->setEnabled(m_data->Table()->State() ==
                                                      da::TDatasetState::dsBrowse);
        },
        [this](QObject*) { ExecuteChanges(); });
    m_executeAction->SetImageName(QStringLiteral("execute"), AppCore ? AppCore->ToolBarImage() : nullptr);
    ShowActionCaption(m_executeAction, QStringLiteral("立即执行"));
}

bool TBaseMedChangePriceView::CurrentPending()
{
    da::TDADataTable* t = m_data->Table();
    // An inactive table, or a position past the last row, counts as not pending, which also turns
    // off editing and deleting.
    return t->Active() && !t->Eof() &&
           m_data->AsString(QStringLiteral("ChangeResult")) == QStringLiteral("0");
}

bool TBaseMedChangePriceView::CanEdit()
{
    return TTableGridDataView::CanEdit() && CurrentPending();
}

bool TBaseMedChangePriceView::CanDelete()
{
    return TTableGridDataView::CanDelete() && CurrentPending();
}

void TBaseMedChangePriceView::ExecuteChanges()
{
    // Without the service this raises "没有连接基础数据服务", and nothing is run or refreshed.
    if (!OzyBaseService)
        throw rtl::Exception(QStringLiteral("没有连接基础数据服务"));
    OzyBaseService->BeginCommand(QStringLiteral("Pro_Base_Med_ChangePrice"));
    OzyBaseService->EndCommand();
    const rtl::Variant failed = OzyBaseService->GetCommandOutputParam(QStringLiteral("RETURN_VALUE"));
    // The return value is read as a 64-bit integer. Only 0 reports success; any other value, 3 for
    // instance, reports failure.
    ShowHelp(rtl::VarToInt64(failed) == 0 ? QStringLiteral("价格修改执行成功！")
                                          : QStringLiteral("价格修改执行失败！"));
    // The list is refreshed in both cases, so the results the server wrote show up.
    m_data->Refresh();
}

// Materials -----------------------------------------------------------------------------------

TBaseMaterialView::TBaseMaterialView(QObject* AOwner) : TTableGridDataView(AOwner)
{
    m_data = new TCustomData(this, OzyConnection, QStringLiteral("OzyService_Base"),
                             QStringLiteral("Base_MaterialInfo"));
}

TBaseMaterialView::~TBaseMaterialView()
{
    SaveLayoutOnDestroy();
}

void TBaseMaterialView::BuildView()
{
    TTableGridDataView::BuildView();
    SetDataEditing(true);
    FilterEditItem()->SetVisible(true);
    m_data->Open();
    SetViewData(m_data);
}
