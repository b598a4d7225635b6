/*
 * Takes inpatient prepayments and terminal payment lines, and lists prepayments. Each record is
 * stored by sending its XML to a server procedure together with a freshly drawn payment number.
 * Both dialogs store in the same order: draw the number with Pro_Hosp_Payment_GetID, write it and
 * the terminal reference into the local record, and call PaymentProc. When storing succeeds they
 * then confirm the terminal transaction, and when it fails they reverse it. TcvHospPayment is a
 * grid that reopens its data either by a typed inpatient number or by a range of payment numbers
 * taken from the period.
 */
#include "client/OzyClient_Hosp/views/HospPaymentViews.h"

#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/core/HospDataSupport.h"
#include "client/OzyClient_Hosp/core/HospMoneyData.h"
#include "client/OzyClient_Hosp/views/HospMoneySupport.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"

#include "framework/App_Common/Action.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataTableUtils.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <memory>

namespace hosppaymentviews {

// Field, parameter and procedure names shared by the three classes below.
const QString kHospID = QStringLiteral("HospID");
const QString kPayID = QStringLiteral("PayID");
const QString kOpID = QStringLiteral("OpID");
const QString kXml = QStringLiteral("Xml");
const QString kPayMoney = QStringLiteral("PayMoney");
const QString kPayTypeID = QStringLiteral("PayTypeID");
const QString kPayDetailHelp = QStringLiteral("Pro_Hosp_PayDetail_Help");

// The PayID parameter goes in empty and the number comes back as its output. Each OK draws one
// number before storing, so the number is already in the record when its XML is built.
QString PaymentGetID()
{
    TOzyHospService& service = hospmoneyviews::HospService();
    service.RunProc(QStringLiteral("Pro_Hosp_Payment_GetID"), {kPayID}, {QString()});
    return service.OutputStr(kPayID);
}

// "Pro_Hosp_Payment_Add" or "Pro_Hosp_PayDetail_Add": the number, the operator and the record.
void PaymentProc(const QString& AProcName, const QString& APayID, TCustomData* ARecord)
{
    hospmoneyviews::PostLocally(ARecord); // the record is never sent by a post: no change log
    // Taken after the local post, so the values the caller set just before, such as PayID, are
    // already in the record.
    const QString xml = HospRecordXml(ARecord);
    // The operator sent is always the logged-in user, whatever OpID the record holds.
    hospmoneyviews::HospService().RunProc(AProcName, {kPayID, kOpID, kXml},
                                          {APayID, hospdata::UserID(), xml});
}

} // namespace hosppaymentviews

// Prepayment ---------------------------------------------------------------------------------------

TcvHospPaymentAdd::TcvHospPaymentAdd(QObject* AOwner) : TBaseDialog(AOwner) {}

TcvHospPaymentAdd::~TcvHospPaymentAdd() = default;

void TcvHospPaymentAdd::BuildDialog()
{
    TBaseDialog::BuildDialog();
    setWindowTitle(QStringLiteral("住院预收"));
    // Owned by the dialog and kept for its whole life. DoExecute refills this same record for each
    // patient.
    m_prepayData = new TCustomData(this, OzyConnection, HospServiceName, QStringLiteral("Hosp_Payment"));
    // Logging is off because the record reaches the server only as the procedure's XML, not as
    // applied changes.
    m_prepayData->SetLogChanges(false);
    m_prepayData->Source()->SetAutoEdit(true);
    // No prepayment has an empty patient: the table opens empty and takes the one local record.
    m_prepayData->OpenByWhereText(hosppaymentviews::kHospID + QLatin1Char('=') + rtl::QuotedStr(m_hospID));
    // The single blank record the form binds to. It is posted at once, so the form edits a posted
    // record rather than a pending insert.
    m_prepayData->Insert();
    hospmoneyviews::PostLocally(m_prepayData);
    // FindField gives null when the table has no PayMoney field. In that case amount changes are
    // not passed to the voice plug-in.
    if (da::TDAField* money = m_prepayData->Table()->FindField(hosppaymentviews::kPayMoney))
        money->OnChange = [this](da::TDAField*) {
            WithVoiceHospPrepay([this](IVoiceHospPrepay& voice) { voice.PayMoneyChanged(m_prepayData); });
        };
    SetImageName(m_prepayData->DialogImage());
    // With no DevExpress module, no form fields are built and the dialog shows only its base
    // controls.
    if (DevExpress)
        DevExpress->BuildFormView(DialogGroup(), m_prepayData, QString());
    WithVoiceHospPrepay([](IVoiceHospPrepay& voice) { voice.ShowOperator(); });
}

rtl::Variant TcvHospPaymentAdd::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    // The base class runs first for every command. Only Notify fills the record and shows the
    // dialog.
    const rtl::Variant result = TBaseDialog::DoExecute(CommandID, Param);
    if (CommandID != iOperationCommand_Notify)
        return result;
    TBaseView* caller = hospmoneyviews::CallingViewOf(Param);
    m_hospID = hospmoneyviews::CurrentHospID(caller);
    // With no current inpatient number the dialog is not shown and the record keeps whatever it
    // held.
    if (m_hospID.isEmpty())
        return result;
    TCustomData* patient = hospmoneyviews::CurrentPatientData(caller);
    // Defaults are restored before the patient fields are written, so they cannot overwrite them.
    // For example, a second prepayment in a session starts from the default amount, not the last
    // one typed.
    m_prepayData->InitDefaultValues();
    m_prepayData->SetAsString(hosppaymentviews::kHospID, m_hospID);
    m_prepayData->SetAsString(QStringLiteral("PatientName"),
                              patient->AsString(QStringLiteral("PatientName")));
    m_prepayData->SetAsString(hosppaymentviews::kOpID, hospdata::UserID());
    WithVoiceHospPrepay([this](IVoiceHospPrepay& voice) { voice.ShowPatient(m_prepayData); });
    // Execute runs the dialog modally. ok tells the voice plug-in whether the prepayment was
    // accepted.
    const bool ok = Execute();
    WithVoiceHospPrepay([this, ok](IVoiceHospPrepay& voice) { voice.PrepayFinished(m_prepayData, ok); });
    return result;
}

void TcvHospPaymentAdd::DoDialogOK(QObject* Sender)
{
    // Terminal state is cleared on every OK, so a transaction number left from an earlier attempt
    // cannot be reversed or confirmed again.
    m_posRef.clear();
    m_posTranNo = 0;
    // Answering no leaves the dialog open and draws no number.
    if (!ShowYesNo(QStringLiteral("是否提交预收信息?"), true))
        return;
    // Drawn before storing, because StorePrepay writes it into the record. After a failed store
    // this number is dropped, and the next OK draws a new one.
    m_payID = hosppaymentviews::PaymentGetID();
    try {
        StorePrepay();
    } catch (const std::exception& e) {
        // The record stays as typed; a terminal payment goes back to the payer.
        ShowError(rtl::ExceptionMessage(e));
        // Only a nonzero transaction number, set through SetPosTranNo after the clear above,
        // triggers the reversal.
        if (m_posTranNo != 0)
            WithMisPosHospPrepay([this](IMisPosHospPrepay& pos) { pos.PosReverse(m_prepayData); });
        return;
    }
    if (m_posTranNo != 0)
        WithMisPosHospPrepay([this](IMisPosHospPrepay& pos) {
            pos.PosConfirm(m_prepayData);
            pos.PosPaid(m_hospID, m_payID, 1);
        });
    // Printing is on unless the Hosp.PaymentPrint switch turns it off.
    if (hospmoneyviews::SysSwitch(QStringLiteral("Hosp.PaymentPrint"), true))
        hospmoneyviews::HospService().PrintPrepay(m_payID);
    hospmoneyviews::LogDone(QStringLiteral("预收成功. 预收单号:%1 住院号:%2").arg(m_payID, m_hospID));
    // The base OK comes last, so the dialog closes only after storing, terminal confirmation,
    // printing and logging.
    TBaseDialog::DoDialogOK(Sender);
}

void TcvHospPaymentAdd::StorePrepay()
{
    // Puts the already posted record back into edit so the number fields can be set before
    // PaymentProc posts it again.
    m_prepayData->Edit();
    // TrID and PowerTranID both get the terminal number, which is "0" when there was no terminal
    // payment.
    m_prepayData->SetAsString(QStringLiteral("TrID"), QString::number(m_posTranNo));
    m_prepayData->SetAsString(hosppaymentviews::kPayID, m_payID);
    m_prepayData->SetAsString(QStringLiteral("PowerTranID"), QString::number(m_posTranNo));
    hosppaymentviews::PaymentProc(QStringLiteral("Pro_Hosp_Payment_Add"), m_payID, m_prepayData);
}

// Prepayment list ----------------------------------------------------------------------------------

TcvHospPayment::TcvHospPayment(QObject* AOwner) : TTableGridDataView(AOwner) {}

TcvHospPayment::~TcvHospPayment()
{
    // Saves the grid layout when the view is destroyed.
    SaveLayoutOnDestroy();
}

void TcvHospPayment::BuildView()
{
    TTableGridDataView::BuildView();
    SetPrinting(true);
    PeriodGroup()->SetVisible(true);
    hospmoneyviews::AddToolBarSeparator(this);
    // The edit's callback reruns DataQuery with whatever number is typed at that moment.
    m_numberEdit = BuildHospNumberEdit(this, [this] { DataQuery(); });
    ToolBarGroup()->CreateItem(m_numberEdit, QStringLiteral("住院号:"));
    // Owned by the view. Logging is off because this list is only read and printed here.
    auto* data = new TcdHospPayment(this);
    data->SetLogChanges(false);
    SetViewData(data);
}

TcdHospPayment* TcvHospPayment::PaymentData() const
{
    // qobject_cast gives null when the view's data is not a TcdHospPayment. DataQuery then does
    // nothing.
    return qobject_cast<TcdHospPayment*>(ViewData());
}

void TcvHospPayment::DataQuery()
{
    TcdHospPayment* data = PaymentData();
    if (!data)
        return;
    // Text that is only spaces counts as empty, so the period is used instead.
    const QString number = m_numberEdit ? m_numberEdit->Text().trimmed() : QString();
    if (!number.isEmpty()) {
        // A typed number takes precedence, and the period is ignored.
        data->OpenByWhereText(hosppaymentviews::kHospID + QLatin1Char('=') + rtl::QuotedStr(number));
        return;
    }
    // Prepayment numbers start with their day: the period selects by number, the end day
    // included through the next day's bound.
    const QString format = QStringLiteral("yyyyMMdd");
    // BETWEEN compares strings. A number made of day D's eight digits plus a suffix sorts after D
    // and before the eight digits of D+1, so every number of the last day is still selected.
    data->OpenByWhereText(QStringLiteral("PayID between '%1' and '%2'")
                              .arg(BeginDate().toString(format), EndDate().addDays(1).toString(format)));
}

bool TcvHospPayment::CanPrint()
{
    TCustomData* data = ViewData();
    // Compares the current row's operator with the logged-in user, so a cashier can print only
    // rows they took.
    return hospmoneyviews::HasRows(data) && data->AsString(hosppaymentviews::kOpID) == hospdata::UserID();
}

rtl::Variant TcvHospPayment::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    const rtl::Variant result = TTableGridDataView::DoExecute(CommandID, Param);
    switch (CommandID) {
    case iOperationCommand_Notify:
    // Both commands go through the number edit. An empty number makes DataQuery fall back to the
    // period.
    case hospcmd::ExecOpenByHospID: {
        const QString hospID = CommandID == iOperationCommand_Notify
                                   ? hospmoneyviews::CurrentHospID(hospmoneyviews::CallingViewOf(Param))
                                   : rtl::VarToStr(Param.value(0));
        m_numberEdit->SetText(hospID);
        DataQuery();
        hospmoneyviews::ShowInMainView(this);
        break;
    }
    case hospcmd::ExecOpenByBalanceID:
        if (TcdHospPayment* data = PaymentData())
            data->OpenByBalance(rtl::VarToInt(Param.value(0)));
        hospmoneyviews::ShowInMainView(this);
        break;
    case iOperationCommand_Custom:
        // Hides the tool bar of the form view, if the view has one.
        if (TFormDataView* form = FormView())
            if (TdxLayoutGroup* toolBar = form->ToolBarGroup())
                toolBar->SetVisible(false);
        break;
    default:
        break;
    }
    return result;
}

// Payment lines ------------------------------------------------------------------------------------

TcvHospPayDialog::TcvHospPayDialog(QObject* AOwner) : TBaseDialog(AOwner) {}

TcvHospPayDialog::~TcvHospPayDialog() = default;

void TcvHospPayDialog::BuildDialog()
{
    TBaseDialog::BuildDialog();
    setWindowTitle(QStringLiteral("支付"));
    CancelButton()->setText(QStringLiteral("关闭"));
    OKButton()->setText(QStringLiteral("支付"));
    // The entry record comes from the help procedure, opened by patient and type in LoadLines.
    m_payData = new TCustomData(this, OzyConnection, HospServiceName, hosppaymentviews::kPayDetailHelp);
    m_payData->SetLogChanges(false);
    m_payData->Source()->SetAutoEdit(true);
    // The list of booked lines. Logging is off because lines are written only through PaymentProc.
    m_payLines = new TCustomData(this, OzyConnection, HospServiceName, QStringLiteral("Hosp_PayDetail"));
    m_payLines->SetLogChanges(false);
    m_payView = hospmoneyviews::AddDialogList(this, QStringLiteral("支付列表"), m_payLines, 200);
    // A double click on a listed line books its refund.
    m_payView->OnDoubleClickView = [this](QObject*) { RefundLine(); };
    m_queryAction = BuildAction(
        QStringLiteral("支付信息查询"), QStringLiteral("clin_fee_pos"), QString(), {},
        [this](QObject*) { QueryPos(); }, {}, BTN_SHOWCAPTION);
    TdxLayoutGroup* info = DialogGroup()->CreateGroup(QStringLiteral("支付信息"));
    info->SetShowBorder(true);
    info->SetAlignHorz(ahClient);
    if (DevExpress)
        DevExpress->BuildFormView(info, m_payData, QString());
    TdxLayoutGroup* actions = BottomGroup()->CreateGroup();
    actions->SetShowBorder(false);
    actions->SetLayoutDirection(ldHorizontal);
    actions->SetAlignHorz(ahLeft);
    BuildLayoutToolBar(actions, QList<TAction*>{m_queryAction.data()});
}

void TcvHospPayDialog::DoDialogShow(QObject* Sender)
{
    TBaseDialog::DoDialogShow(Sender);
    move(0, 0); // the designed place: the settlement stays visible beside it
}

void TcvHospPayDialog::LoadLines()
{
    // The lines are reread from the server after each payment, query or refund, so the list shows
    // what was booked.
    m_payLines->OpenByWhereText(
        QStringLiteral("hpd.HospID = %1 and hpd.HospFeeID = %2 and hpd.CancelSign = 0 and hpd.PayTypeID = %3")
            .arg(rtl::QuotedStr(m_hospID), rtl::QuotedStr(QString()), rtl::QuotedStr(m_payTypeID)));
    // The entry record is reopened for each reload, then put into edit with the operator set,
    // ready for the next payment.
    m_payData->OpenByParam({hosppaymentviews::kHospID, hosppaymentviews::kPayTypeID},
                           {m_hospID, m_payTypeID});
    m_payData->Edit();
    m_payData->SetAsString(hosppaymentviews::kOpID, hospdata::UserID());
}

void TcvHospPayDialog::DoDialogOK(QObject*)
{
    // Drawn before the terminal call because the terminal reference is "3" followed by this
    // number.
    m_payID = hosppaymentviews::PaymentGetID();
    m_tranID.clear();
    // m_tranID stays empty unless the terminal step hands back a reference.
    WithMisPosHospFee([this](IMisPosHospFee& pos) {
        QString tranID;
        pos.PosPay(m_payData, QStringLiteral("3") + m_payID, tranID);
        m_tranID = tranID;
    });
    // With no terminal reference, nothing is booked and the drawn number goes unused.
    if (m_tranID.isEmpty()) {
        ShowHelp(QStringLiteral("本次收款出错！"));
        return;
    }
    try {
        m_payData->Edit();
        m_payData->SetAsString(QStringLiteral("PowerTranID"), m_tranID);
        m_payData->SetAsString(hosppaymentviews::kPayID, m_payID);
        hosppaymentviews::PaymentProc(QStringLiteral("Pro_Hosp_PayDetail_Add"), m_payID, m_payData);
    } catch (const std::exception& e) {
        // The terminal took the money: it goes back before the cashier is told.
        ShowError(rtl::ExceptionMessage(e));
        // The reversal runs between the error message and the notice that the money was refunded.
        WithMisPosHospFee([this](IMisPosHospFee& pos) { pos.PosReverse(m_payData); });
        ShowHelp(QStringLiteral("本次收款发生未知错误，收款金额已退款，请仔细核查！"));
        return;
    }
    // Confirmation and the paid notice follow a successful booking, in that order.
    WithMisPosHospFee([this](IMisPosHospFee& pos) { pos.PosConfirm(m_payData); });
    WithMisPosHospFee([this](IMisPosHospFee& pos) { pos.PosPaid(m_hospID, m_payID, 1); });
    // Every payment type except "4" prints its receipt.
    if (m_payData->AsString(hosppaymentviews::kPayTypeID) != QLatin1String("4"))
        hospmoneyviews::HospService().PrintOtherPay(m_payID, 1);
    // Reloading resets the entry record, so the next payment starts clean.
    LoadLines();
}

void TcvHospPayDialog::QueryPos()
{
    if (!hospmoneyviews::HasRows(m_payLines))
        return;
    // The terminal gets the whole list of lines, which is then reread.
    WithMisPosHospFee([this](IMisPosHospFee& pos) { pos.PosQuery(m_payLines); });
    LoadLines();
}

void TcvHospPayDialog::RefundLine()
{
    if (!hospmoneyviews::HasRows(m_payLines))
        return;
    // A separate record with no owner. The unique_ptr deletes it when the method returns,
    // including when PaymentProc throws.
    std::unique_ptr<TCustomData> refund(
        new TCustomData(nullptr, OzyConnection, HospServiceName, hosppaymentviews::kPayDetailHelp));
    refund->SetLogChanges(false);
    refund->Source()->SetAutoEdit(true);
    // Opened the same way as the entry record, so it starts with that patient's and type's values
    // before the line is copied over it.
    refund->OpenByParam({hosppaymentviews::kHospID, hosppaymentviews::kPayTypeID}, {m_hospID, m_payTypeID});
    refund->Edit();
    DataTable_CopyRecord(m_payLines->Table(), refund.get());
    // The copied amount is negated, so a line of 150.00 is booked as -150.00.
    refund->SetAsCurrency(hosppaymentviews::kPayMoney, -m_payLines->AsCurrency(hosppaymentviews::kPayMoney));
    // These flags are reset after the copy, so values from the refunded line do not carry over.
    refund->SetAsInteger(QStringLiteral("CancelSign"), 0);
    refund->SetAsString(QStringLiteral("RefundOrderID"), QStringLiteral("0"));
    refund->SetAsInteger(QStringLiteral("IsTranCancel"), 0);
    hospmoneyviews::PostLocally(refund.get());
    // Booked under m_payID, the number this dialog drew last. No new number is drawn for a refund.
    hosppaymentviews::PaymentProc(QStringLiteral("Pro_Hosp_PayDetail_Add"), m_payID, refund.get());
    ShowHelp(QStringLiteral("该退费为隔日退款，需财务进行后台退费确认操作，请注意！"));
    LoadLines();
}
