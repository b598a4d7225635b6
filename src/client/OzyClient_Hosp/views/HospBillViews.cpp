/*
 * Implements the money views that follow a settlement. The fee-line list queries by office, by
 * inpatient number or by settlement, and it reverses a quantity of a line through the service. The
 * on-account dialog keeps PayMoney equal to BillMoney minus PrepayMoney while the operator moves
 * through invoices and ticks prepayments, then submits the record as XML and prints the invoice.
 * The hand-in base view runs the query, the confirmation and the requery. Its two subclasses
 * supply the data set, the query call and the server's hand-in. These lists keep no change log, so
 * local marks and ticks create nothing to send.
 */
#include "client/OzyClient_Hosp/views/HospBillViews.h"

#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/core/HospDataSupport.h"
#include "client/OzyClient_Hosp/core/HospMoneyData.h"
#include "client/OzyClient_Hosp/views/HospMoneySupport.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"

#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataTableUtils.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

namespace hospbillviews {

const QString kHospID = QStringLiteral("HospID");
const QString kHospFeeID = QStringLiteral("HospFeeID");
const QString kPayMoney = QStringLiteral("PayMoney");
const QString kBillMoney = QStringLiteral("BillMoney");
const QString kPrepayMoney = QStringLiteral("PrepayMoney");
const QString kSelectFlag = QStringLiteral("SelectFlag");
const QString kCancelSign = QStringLiteral("CancelSign");

// The field a list ticks its rows with, shown and declared as the list's multi-select field.
void ShowSelectFlag(TCustomData* AData)
{
    // The attribute names the tick field for the framework. The field is made visible only if the
    // data set has it, so a set without SelectFlag just gets the attribute.
    AData->CustomAttributes().SetValues(QStringLiteral("MultiSelectField"), kSelectFlag);
    if (da::TDAField* flag = AData->Table()->FindField(kSelectFlag))
        flag->SetVisible(true);
}

} // namespace hospbillviews

// Fee lines ----------------------------------------------------------------------------------------

TcvHospFeeDetail::TcvHospFeeDetail(QObject* AOwner) : TTableGridDataView(AOwner) {}

TcvHospFeeDetail::~TcvHospFeeDetail()
{
    SaveLayoutOnDestroy();
}

void TcvHospFeeDetail::BuildActions()
{
    TTableGridDataView::BuildActions();
    // The update handler calls CanReverse each time the action is refreshed, so the button follows
    // the current row's CancelSign.
    m_reverseAction = BuildAction(
        QStringLiteral("冲减费用"), QString(), QString(),
        [this](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(CanReverse()); },
        [this](QObject*) { ReverseFee(); }, QKeySequence(), BTN_SHOWCAPTION);
}

void TcvHospFeeDetail::BuildView()
{
    TTableGridDataView::BuildView();
    // One date only: RunQuery sends BeginDate as both ends of the period.
    SetOnlyOneDate();
    PeriodGroup()->SetVisible(true);
    hospmoneyviews::AddToolBarSeparator(this);
    m_numberEdit = BuildHospNumberEdit(this, [this] { QueryByNumber(); });
    ToolBarGroup()->CreateItem(m_numberEdit, QStringLiteral("住院号:"));
    auto* data =
        new TCustomData(this, OzyConnection, HospServiceName, QStringLiteral("Pro_Hosp_FeeDetail_Query"));
    // A reversed line is marked here without any change to send.
    data->SetLogChanges(false);
    SetViewData(data);
}

void TcvHospFeeDetail::DataQuery()
{
    // A typed inpatient number takes priority over the office query, so a refresh keeps the
    // patient the operator asked for.
    if (m_numberEdit && !m_numberEdit->Text().trimmed().isEmpty()) {
        QueryByNumber();
        return;
    }
    // Mode 1 takes no value; clearing it stops an earlier number or HospFeeID from being sent with
    // it.
    m_queryID = 1;
    m_queryValue.clear();
    RunQuery();
}

void TcvHospFeeDetail::QueryByNumber()
{
    m_queryID = 2;
    // QueryByNumber is also the edit's Enter handler, so it can run with a blank edit; it then
    // queries mode 2 with an empty value.
    m_queryValue = m_numberEdit ? m_numberEdit->Text().trimmed() : QString();
    RunQuery();
}

void TcvHospFeeDetail::RunQuery()
{
    TCustomData* data = ViewData();
    if (!data)
        return;
    // The same day goes in as BeginDate and EndDate. Names and values pair by position, so the two
    // lists must change together.
    const QDateTime day = BeginDate();
    data->OpenByParam({QStringLiteral("OfficeID"), QStringLiteral("OpID"), QStringLiteral("QueryID"),
                       QStringLiteral("Value"), QStringLiteral("BeginDate"), QStringLiteral("EndDate")},
                      {hospdata::UserOfficeID(), hospdata::UserID(), m_queryID, m_queryValue, day, day});
}

bool TcvHospFeeDetail::CanReverse()
{
    TCustomData* data = ViewData();
    // CancelSign 1, set by ReverseFee, keeps the row disabled until a new query brings the
    // server's value.
    return hospmoneyviews::HasRows(data) && data->AsInteger(hospbillviews::kCancelSign) == 0;
}

void TcvHospFeeDetail::ReverseFee()
{
    TCustomData* data = ViewData();
    // Guards direct calls, which bypass the action's enabled state.
    if (!CanReverse())
        return;
    // The line's full quantity is offered as the default answer. The mask accepts forms such as
    // "1" or "1.5".
    QString text = data->AsString(QStringLiteral("Quan"));
    if (!DX_InputQuery(QStringLiteral("冲减住院费用"), QStringLiteral("冲减数量"),
                       QStringLiteral("\\d+\\.?\\d*"), text))
        return;
    // The mask lets a trailing point through ("2."): it reads as the whole number.
    rtl::Currency quan;
    if (!rtl::Currency::TryParse(text.trimmed(), quan))
        quan = rtl::Currency::FromDouble(text.trimmed().toDouble());
    // The local mark, the audit and the log all follow this call, so they happen only after the
    // server accepts the reversal.
    hospmoneyviews::HospService().FeeDetailCancel(data->AsInteger(QStringLiteral("FeeDetailID")), QString(),
                                                  quan);
    const QString hospID = data->AsString(hospbillviews::kHospID);
    // The row is marked and posted locally without a server round trip, which also disables the
    // action for this row.
    data->Edit();
    data->SetAsInteger(hospbillviews::kCancelSign, 1);
    hospmoneyviews::PostLocally(data);
    // The audit hears of every reversal of an order's line, smart-audit patient or not.
    if (data->AsInteger(QStringLiteral("SeqID")) != 0) {
        WithZNSHHospAdviceAudit([data, quan](IZNSHHospAdviceAudit& audit) {
            audit.ItemsCancelled(data);
            // Part of the line remains when its quantity exceeds the reversed amount, so the order
            // is reported as still executed at FeeDate. For example, Quan 3 with 1 reversed is
            // reported; Quan 3 with 3 reversed is not.
            if (data->AsCurrency(QStringLiteral("Quan")) > quan)
                audit.AdviceExecuted(data->AsString(hospbillviews::kHospID),
                                     data->AsString(QStringLiteral("AdviceID")),
                                     data->AsDateTime(QStringLiteral("FeeDate")));
            return true;
        });
    }
    hospmoneyviews::LogDone(hospID + QStringLiteral("费用冲减成功."));
}

rtl::Variant TcvHospFeeDetail::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    // The base handles the command first, and its result is returned unchanged whatever the
    // branches below do.
    const rtl::Variant result = TTableGridDataView::DoExecute(CommandID, Param);
    switch (CommandID) {
    case iOperationCommand_Notify:
        // The patient is taken from the calling view's current row; QueryByNumber then reads it
        // back from the edit as mode 2.
        m_numberEdit->SetText(hospmoneyviews::CurrentHospID(hospmoneyviews::CallingViewOf(Param)));
        QueryByNumber();
        hospmoneyviews::ShowInMainView(this);
        break;
    case hospcmd::ExecOpenByHospID:
        m_numberEdit->SetText(rtl::VarToStr(Param.value(0)));
        QueryByNumber();
        hospmoneyviews::ShowInMainView(this);
        break;
    case hospcmd::ExecOpenByHospFeeID:
        // Mode 3 bypasses QueryByNumber, which would reset the mode to 2. The edit shows the
        // HospID, while the value sent is the HospFeeID from the second parameter.
        m_queryID = 3;
        m_numberEdit->SetText(rtl::VarToStr(Param.value(0)));
        m_queryValue = rtl::VarToStr(Param.value(1));
        RunQuery();
        hospmoneyviews::ShowInMainView(this);
        break;
    default:
        break;
    }
    return result;
}

// On-account invoices ------------------------------------------------------------------------------

TcvHospSignBill::TcvHospSignBill(QObject* AOwner) : TBaseDialog(AOwner) {}

TcvHospSignBill::~TcvHospSignBill() = default;

void TcvHospSignBill::BuildDialog()
{
    TBaseDialog::BuildDialog();
    setWindowTitle(QStringLiteral("住院挂账处理"));
    m_billData =
        new TCustomData(this, OzyConnection, HospServiceName, QStringLiteral("Hosp_FeeMaster_SignBill"));
    // No change log because DoDialogOK sends the record as XML text. AutoEdit lets the form's
    // editors start editing by themselves.
    m_billData->SetLogChanges(false);
    m_billData->Source()->SetAutoEdit(true);
    m_billData->Open();
    // PayMoney is recomputed whenever either input changes. For example, BillMoney 500 and
    // PrepayMoney 300 give 200, and a PrepayMoney above BillMoney gives a negative amount.
    const auto payMoney = [this](da::TDAField*) {
        m_billData->SetAsCurrency(hospbillviews::kPayMoney,
                                  m_billData->AsCurrency(hospbillviews::kBillMoney) -
                                      m_billData->AsCurrency(hospbillviews::kPrepayMoney));
    };
    // A field missing from the data set gets no handler and simply does not drive PayMoney.
    for (const QString& name : {hospbillviews::kPrepayMoney, hospbillviews::kBillMoney})
        if (da::TDAField* field = m_billData->Table()->FindField(name))
            field->OnChange = payMoney;

    m_invoices = new TcdHospFeeMaster(this);
    m_invoices->SetLogChanges(false);
    // The set is opened with an empty HospID so the grid has its columns before a patient is
    // known; DoExecute reloads it for the patient.
    m_invoices->OpenByHospID(QString());
    m_invoices->OnScroll = [this](QObject*) { TakeInvoice(); };
    m_invoiceView = hospmoneyviews::AddDialogList(this, QStringLiteral("挂账发票"), m_invoices, 160);

    m_prepayments = new TcdHospPayment(this);
    m_prepayments->SetLogChanges(false);
    hospbillviews::ShowSelectFlag(m_prepayments);
    // Also opened empty. Posting a tick fires OnAfterPost, which sums the ticked amounts again.
    m_prepayments->OpenUnsettled(QString());
    m_prepayments->OnAfterPost = [this](QObject*) { UpdatePrepay(); };
    m_prepayView = hospmoneyviews::AddDialogList(this, QStringLiteral("预收列表"), m_prepayments, 200);
    // The grid gets the same field as the data attribute, so the tick column and the sum use one
    // flag.
    m_prepayView->SetMultiSelectField(hospbillviews::kSelectFlag);

    TdxLayoutGroup* record = DialogGroup()->CreateGroup();
    record->SetShowBorder(false);
    record->SetAlignHorz(ahClient);
    // The form's editors are built only when that module is present.
    if (DevExpress)
        DevExpress->BuildFormView(record, m_billData, QString());
}

void TcvHospSignBill::TakeInvoice()
{
    // Edit comes first because a scroll can arrive while the record is only browsing. The write
    // then fires the PayMoney handler; with no invoices, BillMoney becomes zero.
    m_billData->Edit();
    m_billData->SetAsCurrency(hospbillviews::kBillMoney,
                              hospmoneyviews::HasRows(m_invoices)
                                  ? m_invoices->AsCurrency(hospbillviews::kPayMoney)
                                  : rtl::Currency());
}

void TcvHospSignBill::UpdatePrepay()
{
    m_billData->Edit();
    // Sums PayMoney over rows whose SelectFlag is 1. For example, ticked rows of 200 and 150 give
    // 350, and no ticked rows give 0.
    m_billData->SetAsCurrency(hospbillviews::kPrepayMoney,
                              hospmoneyviews::HasRows(m_prepayments)
                                  ? DataTable_GetSelectedCurrencySum(m_prepayments->Table(),
                                                                     hospbillviews::kPayMoney,
                                                                     hospbillviews::kSelectFlag, 1)
                                  : rtl::Currency());
}

rtl::Variant TcvHospSignBill::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    const rtl::Variant result = TBaseDialog::DoExecute(CommandID, Param);
    // Only command 3 opens the dialog; any other command just passes the base result through.
    if (CommandID != iOperationCommand_Notify)
        return result;
    TBaseView* caller = hospmoneyviews::CallingViewOf(Param);
    const QString hospID = hospmoneyviews::CurrentHospID(caller);
    // With no current patient, the previous patient's fields and lists stay as they were and
    // nothing is shown.
    if (hospID.isEmpty())
        return result;
    m_callingView = caller;
    m_hospID = hospID;
    // The record is read again so amounts from an earlier patient do not carry over. Both lists
    // are then reloaded for this HospID.
    m_billData->Refresh();
    m_invoices->OpenSignBill(m_hospID);
    m_prepayments->OpenUnsettled(m_hospID);
    Execute();
    return result;
}

void TcvHospSignBill::DoDialogOK(QObject* Sender)
{
    if (!ShowYesNo(QStringLiteral("是否提交挂账处理信息?"), true))
        return;
    // Empty when there are no invoices, in which case the procedure receives an empty HospFeeID.
    const QString hospFeeID =
        hospmoneyviews::HasRows(m_invoices) ? m_invoices->AsString(hospbillviews::kHospFeeID) : QString();
    const QString prepayIDs = hospmoneyviews::SelectedList(m_prepayments, QStringLiteral("PayID"));
    // Posted first so the XML carries the values being edited, including the computed PayMoney.
    hospmoneyviews::PostLocally(m_billData);
    const QString xml = HospRecordXml(m_billData);
    // PayID is sent empty. Names and values pair by position.
    hospmoneyviews::HospService().RunProc(QStringLiteral("Pro_Hosp_FeeMaster_SignBill"),
                                          {QStringLiteral("PayID"), hospbillviews::kHospFeeID,
                                           QStringLiteral("OpID"), QStringLiteral("PrepayIDList"),
                                           QStringLiteral("Xml")},
                                          {QString(), hospFeeID, hospdata::UserID(), prepayIDs, xml});
    // The dialog closes only after the procedure returns, so an exception from it leaves the
    // dialog open. Logging and printing come after the close.
    TBaseDialog::DoDialogOK(Sender);
    hospmoneyviews::LogDone(QStringLiteral("挂账处理成功|发票号码:%1 ").arg(hospFeeID));
    hospmoneyviews::HospService().PrintFeeInvoice(hospFeeID);
}

// Hand-ins -----------------------------------------------------------------------------------------

THospBalanceView::THospBalanceView(QObject* AOwner) : TTableGridDataView(AOwner) {}

void THospBalanceView::BuildView()
{
    TTableGridDataView::BuildView();
    PeriodGroup()->SetVisible(true);
    // Only the end date matters here, because DataQuery and DoBalance both use the start of the
    // day after it.
    BeginDateItem()->SetVisible(false);
    SetViewData(CreateBalanceData());
    // The hand-in bill is printed by the hand-in itself.
    SetPrinting(false);
}

void THospBalanceView::BuildActions()
{
    TTableGridDataView::BuildActions();
    m_balanceAction = BuildAction(
        QStringLiteral("确定结算"), QStringLiteral("verify"), QString(),
        [this](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(BalanceEnabled()); },
        [this](QObject*) { DoBalance(); }, QKeySequence(), BTN_SHOWCAPTION);
    m_balanceAction->SetImageName(QStringLiteral("verify"), AppCore ? AppCore->ToolBarImage() : nullptr);
}

bool THospBalanceView::BalanceEnabled()
{
    return hospmoneyviews::HasRows(ViewData());
}

void THospBalanceView::DataQuery()
{
    // The boundary is the next day's start, so an end date D lists everything before D+1 at 00:00.
    if (ViewData())
        OpenBalanceData(hospdata::UserID(), hospmoneyviews::NextDayStart(EndDate()));
}

void THospBalanceView::DoBalance()
{
    if (!ShowYesNo(QStringLiteral("确定结算吗?"), true))
        return;
    // The value stays 0 only when RunBalance raises, and that path rethrows, so the log never
    // shows a number from a failed hand-in.
    int balanceID = 0;
    try {
        balanceID = RunBalance(hospmoneyviews::NextDayStart(EndDate()));
    } catch (...) {
        // What is still open is listed again before the refusal is shown.
        DataQuery();
        // Rethrown after the requery so the caller still sees the failure.
        throw;
    }
    // The bill number is appended to the subclass's prefix; for example, BalanceID 12 gives the
    // prefix followed by "12".
    hospmoneyviews::LogDone(DoneText() + QString::number(balanceID));
    DataQuery();
}

TcvHospPaymentBalance::TcvHospPaymentBalance(QObject* AOwner) : THospBalanceView(AOwner) {}

TcdHospPayment* TcvHospPaymentBalance::PaymentData() const
{
    // Null if the view data is not a TcdHospPayment; CreateBalanceData is what supplies one.
    return qobject_cast<TcdHospPayment*>(ViewData());
}

TCustomData* TcvHospPaymentBalance::CreateBalanceData()
{
    return new TcdHospPayment(this);
}

void TcvHospPaymentBalance::OpenBalanceData(const QString& AOpID, const QDateTime& AEndBefore)
{
    PaymentData()->OpenForBalance(AOpID, AEndBefore);
}

int TcvHospPaymentBalance::RunBalance(const QDateTime& AEndBefore)
{
    // The hand-in call receives only the boundary; unlike the query, no OpID is passed.
    return hospmoneyviews::HospService().PaymentBalance(AEndBefore);
}

TcvHospFeeBalance::TcvHospFeeBalance(QObject* AOwner) : THospBalanceView(AOwner) {}

TcdHospFeeMaster* TcvHospFeeBalance::FeeData() const
{
    return qobject_cast<TcdHospFeeMaster*>(ViewData());
}

TCustomData* TcvHospFeeBalance::CreateBalanceData()
{
    return new TcdHospFeeMaster(this);
}

void TcvHospFeeBalance::OpenBalanceData(const QString& AOpID, const QDateTime& AEndBefore)
{
    FeeData()->OpenForBalance(AOpID, AEndBefore);
}

int TcvHospFeeBalance::RunBalance(const QDateTime& AEndBefore)
{
    // The hand-in call receives only the boundary; unlike the query, no OpID is passed.
    return hospmoneyviews::HospService().FeeMasterBalance(AEndBefore);
}
