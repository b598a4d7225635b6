/*
 * Builds the two cash hand-in views on a grid data view. The base class hides the begin date, gets
 * its data from the subclass's CreateBalanceData and adds the "确定结算" action, which is enabled only
 * while that data is open and has rows. DoBalance asks for confirmation, calls the subclass's
 * RunBalance with the start of the day after the end date, logs the success and queries again.
 * Each subclass supplies its data object, its DataQuery and its server call. The registration
 * query passes the same next-day bound as the hand-in, while the invoice query passes the end
 * date's own day start.
 */
#include "client/OzyClient_Clinic/views/ClinBalanceViews.h"

#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"
#include "client/OzyClient_Clinic/views/ClinQuerySupport.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/layout/LayoutControl.h"

// Shared -----------------------------------------------------------------------------------

TClinBalanceView::TClinBalanceView(QObject* AOwner) : TTableGridDataView(AOwner) {}

void TClinBalanceView::BuildView()
{
    TTableGridDataView::BuildView();
    PeriodGroup()->SetVisible(true);
    // The queries and the hand-in take only an upper bound, so the begin date would have no
    // effect.
    BeginDateItem()->SetVisible(false);
    // CreateBalanceData is where the subclass sets its data member; until then that member is null
    // and the subclass's DataQuery returns at once.
    SetViewData(CreateBalanceData());
    // The sheet is printed by the hand-in itself.
    SetPrinting(false);
}

void TClinBalanceView::BuildActions()
{
    TTableGridDataView::BuildActions();
    // The update handler runs BalanceEnabled again on each action update, so the button follows
    // the rows as they are listed.
    m_balanceAction = BuildAction(
        QStringLiteral("确定结算"), QStringLiteral("verify"), QString(),
        [this](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(BalanceEnabled()); },
        [this](QObject*) { DoBalance(); }, QKeySequence(), BTN_SHOWCAPTION);
    m_balanceAction->SetImageName(QStringLiteral("verify"), AppCore ? AppCore->ToolBarImage() : nullptr);
}

bool TClinBalanceView::BalanceEnabled()
{
    TCustomData* data = ViewData();
    return data && data->Table()->Active() && data->RecordCount() > 0;
}

void TClinBalanceView::DoBalance()
{
    if (!ShowYesNo(QStringLiteral("确定结算吗?"), true))
        return;
    try {
        // For an end date on day D the bound is D+1 at 00:00, so everything dated on D itself is
        // included.
        RunBalance(clinviews::NextDayStart(EndDate()));
    } catch (...) {
        // What is still open is listed again before the refusal is shown.
        DataQuery();
        // The original failure is rethrown after the list is refreshed, so the caller still sees
        // the server's refusal and nothing is logged.
        throw;
    }
    // This point is reached only when RunBalance returned normally; without a logged-in user the
    // text ends with the bare separator.
    clinviews::LogDone(DoneText() + (OzyUser ? OzyUser->Name() : QString()));
    DataQuery();
}

// Registrations ----------------------------------------------------------------------------

TClinRegBalanceView::TClinRegBalanceView(QObject* AOwner) : TClinBalanceView(AOwner) {}

TCustomData* TClinRegBalanceView::CreateBalanceData()
{
    m_regData = new TcdClinReg(this);
    return m_regData;
}

void TClinRegBalanceView::DataQuery()
{
    if (!m_regData)
        return;
    // This is the same next-day bound that DoBalance hands to RunBalance, so the grid shows
    // exactly what the hand-in will close.
    m_regData->OpenForBalance(clindata::UserID(), clinviews::NextDayStart(EndDate()));
    SyncSelection();
}

void TClinRegBalanceView::RunBalance(const QDateTime& AEndBefore)
{
    clinviews::ClinService().RegBalance(AEndBefore);
}

// Invoices ---------------------------------------------------------------------------------

TClinFeeBalanceView::TClinFeeBalanceView(QObject* AOwner) : TClinBalanceView(AOwner) {}

TCustomData* TClinFeeBalanceView::CreateBalanceData()
{
    m_feeData = new TcdClinFeeMaster(this);
    return m_feeData;
}

void TClinFeeBalanceView::DataQuery()
{
    if (!m_feeData)
        return;
    // The query adds the day itself: invoice numbers before the next day's.
    m_feeData->OpenForBalance(clindata::UserID(), clinviews::DayStart(EndDate()));
    SyncSelection();
}

void TClinFeeBalanceView::RunBalance(const QDateTime& AEndBefore)
{
    clinviews::ClinService().FeeBalance(AEndBefore);
}
