/*
 * Turns the order view into the execution view. It sets its logical table to Hosp_AdviceExec
 * before the base builds, shows one date as the accounting date, and adds the execute command.
 * Each date change keeps three things in step: the hidden end date moves to the next midnight, the
 * order data's FeeDate is updated, and the list is requeried. ExecuteOrders sends the ticked
 * AdviceIDs to the hospital service and, on a zero return, passes them to the patient's audit.
 * THospCategoryPluginGroups places the plug-in commands, with the toolbar as fallback.
 */
#include "client/OzyClient_Hosp/views/HospAdviceExecView.h"

#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospAdviceData.h"
#include "client/OzyClient_Hosp/views/HospMoneySupport.h"
#include "client/OzyClient_Hosp/views/HospPluginGroups.h"

#include "framework/App_Common/Action.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/widgets/layout/LayoutControl.h"

#include <QDateEdit>

namespace hospadviceexec {

const QString kAdviceID = QStringLiteral("AdviceID");

} // namespace hospadviceexec

TcvHospAdviceExec::TcvHospAdviceExec(QObject* AOwner) : TcvHospAdvice(AOwner) {}

TcvHospAdviceExec::~TcvHospAdviceExec() = default;

void TcvHospAdviceExec::BuildActions()
{
    m_executeAction = BuildAction(
        QStringLiteral("执行医嘱"), QStringLiteral("exec"), QStringLiteral("执行医嘱"), {},
        [this](QObject*) { ExecuteOrders(); }, {}, BTN_SHOWCAPTION);
    TcvHospAdvice::BuildActions();
    SetActionVisible(ExportAction(), false);
}

void TcvHospAdviceExec::BuildView()
{
    // Must come before the base BuildView, which creates the order data with LogicalName, so the
    // orders are read from Hosp_AdviceExec.
    LogicalName = QStringLiteral("Hosp_AdviceExec");
    TcvHospAdvice::BuildView();
    m_pluginGroups = std::make_unique<THospCategoryPluginGroups>(ToolBarGroup());
    if (TcdHospAdvice* orders = AdviceData()) {
        orders->SetLogChanges(false);
        orders->FeeDate = FeeDate();
    }
    SetOnlyOneDate();
    BeginDateItem()->SetCaption(QStringLiteral("记账日期:"));
    // The hidden end closes the accounting day: the dispensing list prints the view's period.
    SetEndDate(FeeDate().addDays(1));
    // The order inside the handler matters: end date first, then the order data's FeeDate, then
    // the query, so the requery already sees the new day.
    connect(BeginDateEdit(), &QDateEdit::dateChanged, this, [this](const QDate&) {
        SetEndDate(FeeDate().addDays(1));
        if (TcdHospAdvice* orders = AdviceData())
            orders->FeeDate = FeeDate();
        DataQuery();
    });
}

QDateTime TcvHospAdviceExec::FeeDate() const
{
    return BeginDate();
}

void TcvHospAdviceExec::ExecuteOrders()
{
    TcdHospAdvice* orders = AdviceData();
    if (!orders)
        return;
    // Read once, so the server call and the audit receive the same date value.
    const QDateTime feeDate = FeeDate();
    const QString list = hospmoneyviews::SelectedList(orders, hospadviceexec::kAdviceID);
    TOzyHospService& service = hospmoneyviews::HospService();
    // The list is queried again whatever the server said.
    try {
        // HospID and AdviceTypeID come from the order data, so the call covers the patient and
        // order type on screen.
        if (service.AdviceExecuteList(orders->AdviceTypeID, orders->HospID, feeDate, list) != 0) {
            ShowWarning(service.LastReturnText());
        } else {
            const QString hospID = orders->HospID;
            WithZNSHPatientAudit(hospID, [&](IZNSHHospAdviceAudit& audit) {
                // SelectedList runs a second time over the same rows; no requery has happened yet.
                audit.AdviceExecuted(hospID, hospmoneyviews::SelectedList(orders, hospadviceexec::kAdviceID),
                                     feeDate);
                // The result of WithZNSHPatientAudit is not used here.
                return true;
            });
        }
    } catch (...) {
        // On an exception the list is requeried and the exception passed on, so the grid reflects
        // the server either way.
        DataQuery();
        throw;
    }
    DataQuery();
}

TdxLayoutGroup* TcvHospAdviceExec::GetPluginGroup(TBaseOperation* AOperation)
{
    // Before BuildView has made the groups, plug-ins fall back to the toolbar.
    return m_pluginGroups ? m_pluginGroups->GroupFor(AOperation) : ToolBarGroup();
}
