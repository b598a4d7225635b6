/*
 * Implements the finance review grid over the "Fee_Balance" table. BuildView opens the data object
 * and blocks inserts and deletes. BuildActions adds the check-time query, detail, cancel and check
 * actions. QueryBy reloads rows for the chosen time field and remembers it. Cancel and check call
 * the clinic service and then reload the list or patch the current row. CancelEnabled and
 * CheckEnabled are consulted in each action's update handler and again at the start of the action
 * itself.
 */
#include "client/OzyClient_Clinic/views/FeeBalanceCheckView.h"

#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"
#include "client/OzyClient_Clinic/views/ClinQuerySupport.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/layout/LayoutControl.h"

namespace {

// Access code that widens the query to every operator's hand-ins and allows checking and editing.
const QString kCheckAccess = QStringLiteral("3020");
const QString kBalanceTime = QStringLiteral("BalanceTime");
const QString kCheckTime = QStringLiteral("CheckTime");
const QString kBalanceID = QStringLiteral("BalanceID");
const QString kCheckSign = QStringLiteral("CheckSign");

} // namespace

TFeeBalanceCheckView::TFeeBalanceCheckView(QObject* AOwner)
    : TTableGridDataView(AOwner), m_queryField(kBalanceTime)
{
}

void TFeeBalanceCheckView::BuildView()
{
    TTableGridDataView::BuildView();
    PeriodGroup()->SetVisible(true);
    // The default period starts two days back at midnight: on the 10th the begin date is the 8th
    // at 00:00.
    SetBeginDate(QDateTime(QDate::currentDate().addDays(-2), QTime(0, 0)));
    m_balanceData =
        new TCustomData(this, OzyConnection, clindata::ClinicServiceName, QStringLiteral("Fee_Balance"));
    SetViewData(m_balanceData);
    // Rows can be edited in place but never added or removed from the grid, since both actions are
    // hidden and both switches are off.
    SetDataEditing(true);
    SetActionsVisible({InsertAction(), DeleteAction()}, false);
    SetInserting(false);
    SetDeleting(false);
    // A double click opens the same detail as the detail action.
    OnDoubleClickView = [this](QObject*) { ShowDetail(); };
}

void TFeeBalanceCheckView::BuildActions()
{
    TTableGridDataView::BuildActions();
    ShowActionCaption(QueryAction(), QStringLiteral("按缴款时间查询"));
    TFileImageList* images = AppCore ? AppCore->ToolBarImage() : nullptr;
    // Builds a captioned toolbar action; with no enabled predicate the action stays enabled, and
    // images is null when AppCore is not there.
    auto make = [this, images](const QString& caption, const QString& image, std::function<bool()> enabled,
                               std::function<void()> run) {
        TAction* action = BuildAction(
            caption, image, QString(),
            [enabled](QObject* sender) {
                // The update handler recomputes the enabled state from the predicate each time it
                // runs.
                static_cast<QAction*>(sender)->setEnabled(enabled ? enabled() : true);
            },
            [run](QObject*) { run(); }, QKeySequence(), BTN_SHOWCAPTION);
        action->SetImageName(image, images);
        return action;
    };
    m_checkTimeQueryAction =
        make(QStringLiteral("按审核时间查询"), QStringLiteral("query"), {}, [this] { QueryBy(kCheckTime); });
    m_detailAction =
        make(QStringLiteral("查看明细"), QStringLiteral("details"), {}, [this] { ShowDetail(); });
    m_cancelAction = make(
        QStringLiteral("取消结算"), QStringLiteral("cancel"), [this] { return CancelEnabled(); },
        [this] { DoCancelBalance(); });
    m_checkAction = make(
        QStringLiteral("审核"), QStringLiteral("check"), [this] { return CheckEnabled(); },
        [this] { DoCheck(); });
}

void TFeeBalanceCheckView::DataQuery()
{
    QueryBy(kBalanceTime);
}

void TFeeBalanceCheckView::QueryBy(const QString& ATimeField)
{
    if (!m_balanceData)
        return;
    // Remembered so cancel and check reload by the time field the user last queried by.
    m_queryField = ATimeField;
    const QDateTime begin = clinviews::DayStart(BeginDate());
    // With begin and end dates on the 8th and 10th, rows are read from the 8th at 00:00 to the
    // 11th at 00:00.
    const QDateTime end = clinviews::NextDayStart(EndDate());
    // Holders of the check access filter by period only; others are also limited to rows whose
    // BalanceOpID equals their own user ID.
    if (clindata::UserHasAccess(kCheckAccess)) {
        m_balanceData->OpenByPeriod(ATimeField, begin, end);
    } else {
        m_balanceData->OpenByList({ATimeField, ATimeField, QStringLiteral("BalanceOpID")},
                                  {begin, end, clindata::UserID()},
                                  {TDABinaryOperator::dboGreaterOrEqual, TDABinaryOperator::dboLessOrEqual,
                                   TDABinaryOperator::dboEqual},
                                  {TDABinaryOperator::dboAnd, TDABinaryOperator::dboAnd});
    }
    SyncSelection();
}

bool TFeeBalanceCheckView::CancelEnabled()
{
    // Only the operator who made the hand-in may cancel it, and only while CheckSign is 0; the IDs
    // compare without regard to case.
    return clinviews::HasCurrentRow(m_balanceData) && m_balanceData->AsInteger(kCheckSign) == 0 &&
           clindata::SameText(m_balanceData->AsString(QStringLiteral("BalanceOpID")), clindata::UserID());
}

bool TFeeBalanceCheckView::CheckEnabled()
{
    return clinviews::HasCurrentRow(m_balanceData) && m_balanceData->AsInteger(kCheckSign) == 0 &&
           clindata::UserHasAccess(kCheckAccess);
}

bool TFeeBalanceCheckView::CanEdit()
{
    return TTableGridDataView::CanEdit() && clindata::UserHasAccess(kCheckAccess);
}

void TFeeBalanceCheckView::DoCancelBalance()
{
    // The predicate is checked again here, so a call that bypasses the action's update handler
    // still needs a current, unchecked row of the user's own.
    if (!CancelEnabled() || !ShowYesNo(QStringLiteral("确定取消结算吗?"), true))
        return;
    const int balanceID = m_balanceData->AsInteger(kBalanceID);
    try {
        clinviews::ClinService().FeeBalanceCancel(balanceID);
    } catch (...) {
        // The list shows the hand-in as the server now has it before the refusal is shown.
        QueryBy(m_queryField);
        throw;
    }
    QueryBy(m_queryField);
    ShowOK(QStringLiteral("操作成功."));
}

void TFeeBalanceCheckView::DoCheck()
{
    if (!CheckEnabled() || !ShowYesNo(QStringLiteral("确定审核通过吗?"), true))
        return;
    const int balanceID = m_balanceData->AsInteger(kBalanceID);
    try {
        clinviews::ClinService().FeeBalanceCheck(balanceID);
    } catch (...) {
        // As in the cancel: the list is reloaded before the exception goes on.
        QueryBy(m_queryField);
        throw;
    }
    // The server stamped the check with its own time; the row shows it (the server's clock as
    // the login read it) without a change to send.
    QDateTime now = OzyUser ? OzyUser->ServerNow() : QDateTime();
    // Without a logged-in user's server time, the local clock is used.
    if (!now.isValid())
        now = QDateTime::currentDateTime();
    QStringList fields{kCheckSign, QStringLiteral("CheckOpID"), kCheckTime};
    rtl::VariantArray values{1, clindata::UserID(), now};
    // The checker's name, where the list shows it.
    if (m_balanceData->Table()->FindField(QStringLiteral("CheckOpName"))) {
        fields << QStringLiteral("CheckOpName");
        values << (OzyUser ? OzyUser->Name() : QString());
    }
    // The values are written to the current row without recording a change, so nothing is left to
    // send back to the server.
    m_balanceData->EditWithNoLogChanges(fields, values);
    clinviews::LogDone(QStringLiteral("缴款审核成功|") + QString::number(balanceID));
}

void TFeeBalanceCheckView::ShowDetail()
{
    if (!clinviews::HasCurrentRow(m_balanceData))
        return;
    // BalanceTypeOperation maps the hand-in's type to an operation code; an empty code means the
    // type has none.
    const int balanceType = m_balanceData->AsInteger(QStringLiteral("BalanceTypeID"));
    const QString code = BalanceTypeOperation(balanceType);
    if (code.isEmpty()) {
        ShowOK(QStringLiteral("缴款类别[%1]没有对应的操作.").arg(balanceType));
        return;
    }
    TBaseOperation* op = AppCore ? AppCore->Operations()->SearchOperation(code) : nullptr;
    if (!op) {
        ShowOK(QStringLiteral("操作[%1]没有注册.").arg(code));
        return;
    }
    // Opens the registered operation in its by-balance mode with this row's BalanceID.
    op->Execute(ExecOpenByBalanceID, {m_balanceData->AsInteger(kBalanceID)});
}
