/*
 * Handles a registration's terminal payments, plus the shared helpers that store payment records
 * on the clinic service. Each record is stored by drawing a number with "Pro_Clin_Payment_GetID",
 * then sending the row's XML with "Pro_Clin_Payment_Add". A refund or cancellation copies a paid
 * row into the service's blank help record, with PayMoney negated. TClinPayDialog lists the
 * stored, uncancelled payments of one type that are not yet on an invoice. It pays through the
 * terminal in the order charge, store, commit, finish, and rolls the terminal back when a later
 * step fails; ExecutePay leaves the sum of the listed payments for the caller.
 */
#include "client/OzyClient_Clinic/views/ClinPayDialog.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Clinic/ClinPlugins.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"

#include "framework/App_Common/Action.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataTableUtils.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <memory>

TOzyClinService* ClinService()
{
    // Every service call in the module goes through here, so a missing clinic service surfaces as
    // this exception instead of a null call.
    if (!OzyClinService)
        throw rtl::Exception(QStringLiteral("门诊服务不可用"));
    return OzyClinService;
}

namespace {

const QString kPaymentHelp = QStringLiteral("Pro_Clin_Payment_Help");

} // namespace

QString ClinRecordXml(TCustomData* AData)
{
    da::TDADataTable* table = AData->Table();
    const da::TDatasetState state = table->State();
    // A table that logs no changes would send its pending edit as nothing, so the edit is posted
    // first and the XML carries the current values.
    if (!table->LogChanges() && (state == da::TDatasetState::dsEdit || state == da::TDatasetState::dsInsert))
        table->Post();
    return DataTable_GetXmlText(table, TXmlPendingEdit::xpePostLocalOnly);
}

QString ClinPaymentGetID()
{
    TOzyClinService* service = ClinService();
    service->BeginCommand(QStringLiteral("Pro_Clin_Payment_GetID"));
    service->SetCommandParam(QStringLiteral("PayID"), QString());
    service->EndCommand();
    // The output parameter is sent empty and comes back holding the new number.
    return rtl::VarToStr(service->GetCommandOutputParam(QStringLiteral("PayID")));
}

void ClinPaymentAdd(const QString& APayID, TCustomData* APayment)
{
    const QString xml = ClinRecordXml(APayment);
    TOzyClinService* service = ClinService();
    service->BeginCommand(QStringLiteral("Pro_Clin_Payment_Add"));
    service->SetCommandParam(QStringLiteral("PayID"), APayID);
    service->SetCommandParam(QStringLiteral("OpID"), clindata::UserID());
    service->SetCommandParam(QStringLiteral("Xml"), xml);
    service->EndCommand();
}

TCustomData* OpenClinPaymentHelp(QObject* AOwner, const QString& AClinID, const QString& APayTypeID)
{
    // Held by unique_ptr until the open succeeds, so a failing OpenByParam deletes the object;
    // after release the caller owns it.
    auto data =
        std::make_unique<TCustomData>(AOwner, OzyConnection, clindata::ClinicServiceName, kPaymentHelp);
    data->SetLogChanges(false);
    data->Source()->SetAutoEdit(true);
    data->OpenByParam({QStringLiteral("ClinID"), QStringLiteral("PayTypeID")}, {AClinID, APayTypeID});
    return data.release();
}

TCustomData* NewClinRefundRecord(QObject* AOwner, TCustomData* APaid)
{
    // Without a number the server gives the blank record that a refund fills (a returned
    // registration has no payment record of its own any more).
    std::unique_ptr<TCustomData> refund(OpenClinPaymentHelp(AOwner, QString(), QString()));
    refund->Edit();
    da::TDADataTable* target = refund->Table();
    // Only data fields whose names also exist in the paid record are copied; calculated or lookup
    // fields and fields missing from the source keep the blank record's values.
    for (int i = 0; i < target->FieldCount(); ++i) {
        da::TDAField* field = target->Fields(i);
        if (field->FieldKind() != da::TFieldKind::fkData)
            continue;
        if (da::TDAField* source = APaid->Table()->FindField(field->FieldName()))
            field->SetValue(source->Value());
    }
    // The refund carries the same amount with the opposite sign: a payment of 50.00 gives a record
    // of -50.00.
    refund->SetAsCurrency(QStringLiteral("PayMoney"), -APaid->AsCurrency(QStringLiteral("PayMoney")));
    return refund.release();
}

void CancelUnconfirmedClinPayment(TCustomData* APayment, const std::function<void()>& ARollback)
{
    try {
        std::unique_ptr<TCustomData> cancel(NewClinRefundRecord(nullptr, APayment));
        cancel->SetAsInteger(QStringLiteral("CancelSign"), 1);
        cancel->SetAsString(QStringLiteral("RefundOrderID"), QStringLiteral("0"));
        cancel->SetAsInteger(QStringLiteral("IsTranCancel"), 1);
        cancel->SetAsString(QStringLiteral("Memo"), QStringLiteral("支付终端未确认"));
        ClinPaymentAdd(ClinPaymentGetID(), cancel.get());
    } catch (...) {
        // The terminal rollback runs exactly once on either path, and when storing the record
        // fails, that failure is raised after it.
        ARollback(); // the money goes back even when the record could not be marked
        throw;
    }
    ARollback();
}

TClinPayDialog::TClinPayDialog(QObject* AOwner) : TBaseDialog(AOwner) {}

TClinPayDialog::~TClinPayDialog() = default;

void TClinPayDialog::BuildDialog()
{
    TBaseDialog::BuildDialog();
    setWindowTitle(QStringLiteral("其他支付"));
    OKButton()->setText(QStringLiteral("支付"));
    CancelButton()->setText(QStringLiteral("关闭"));
    m_queryAction = BuildAction(
        QStringLiteral("支付信息查询"), QStringLiteral("clin_fee_pos"), QString(), {},
        [this](QObject*) { QueryPay(); }, {}, BTN_SHOWCAPTION);
    TdxLayoutGroup* actions = BottomGroup()->CreateGroup();
    actions->SetShowBorder(false);
    actions->SetLayoutDirection(ldHorizontal);
    actions->SetAlignHorz(ahLeft);
    // The query action sits in its own bottom tool group, left of the OK and close buttons.
    BuildLayoutToolBar(actions, QList<TAction*>{m_queryAction.data()});

    m_payData = new TCustomData(this, OzyConnection, clindata::ClinicServiceName, kPaymentHelp);
    m_payData->SetLogChanges(false);
    m_payData->Source()->SetAutoEdit(true);
    m_paidData =
        new TCustomData(this, OzyConnection, clindata::ClinicServiceName, QStringLiteral("Clin_Payment"));
    m_paidData->SetLogChanges(false);

    TdxLayoutGroup* paidGroup = DialogGroup()->CreateGroup(QStringLiteral("支付列表"));
    paidGroup->SetShowBorder(true);
    paidGroup->SetAlignHorz(ahClient);
    paidGroup->SetAlignVert(avTop);
    m_paidView = CreateView<TTableGridDataView>(this);
    // setParent with Qt::Widget embeds the grid so it does not open as a separate window.
    m_paidView->setParent(this, Qt::Widget); // content of the dialog, not a window of its own
    m_paidView->SetIsEmbedded(true);
    m_paidView->SetViewData(m_paidData);
    if (TdxLayoutGroup* toolBar = m_paidView->ToolBarGroup())
        toolBar->SetVisible(false);
    m_paidView->setFixedHeight(200);
    // A double-click on a listed payment records its refund at once, with no question asked here.
    m_paidView->OnDoubleClickView = [this](QObject*) { RefundPaid(); };
    TdxLayoutItem* paidItem = paidGroup->CreateItem(m_paidView);
    paidItem->SetShowCaption(false);
    paidItem->SetAlignHorz(ahClient);

    TdxLayoutGroup* payGroup = DialogGroup()->CreateGroup(QStringLiteral("支付信息"));
    payGroup->SetShowBorder(true);
    payGroup->SetAlignHorz(ahClient);
    if (DevExpress)
        DevExpress->BuildFormView(payGroup, m_payData, QString());
}

void TClinPayDialog::DoDialogShow(QObject* Sender)
{
    TBaseDialog::DoDialogShow(Sender);
    move(0, 0); // the designed position: the cashier's screen stays visible beside it
}

void TClinPayDialog::ExecutePay(TcdClinReg* AReg, const QString& APayTypeID)
{
    m_clinID = AReg->GetClinID();
    m_patientName = AReg->AsString(QStringLiteral("PatientName"));
    m_payTypeID = APayTypeID;
    RefreshPay();
    Execute();
    // The sums are read whether the clerk paid or only closed the dialog, so earlier payments
    // still count.
    if (m_payTypeID == QLatin1String("4"))
        m_payPOSMoney = PaidSum(QStringLiteral("PayPOSMoney"));
    else if (m_payTypeID == QLatin1String("10"))
        m_payZFBMoney = PaidSum(QStringLiteral("PayZFBMoney"));
    else if (m_payTypeID == QLatin1String("11"))
        m_payWXMoney = PaidSum(QStringLiteral("PayWXMoney"));
}

rtl::Currency TClinPayDialog::PaidSum(const QString& AField)
{
    rtl::Currency sum;
    da::TDADataTable* table = m_paidData->Table();
    // An unopened list counts as 0; the cursor keeper puts the grid's current row back after the
    // walk.
    if (!table->Active())
        return sum;
    TDataTableCursorKeeper keep(table);
    for (table->First(); !table->Eof(); table->Next()) {
        // Only rows with CancelSign 0 are added, on top of the same filter in the query.
        if (table->FieldByName(QStringLiteral("CancelSign"))->AsInteger() == 0)
            sum += table->FieldByName(AField)->AsCurrency();
    }
    return sum;
}

void TClinPayDialog::RefreshPay()
{
    // An empty ClinFeeID selects payments not yet tied to an invoice, and RegSign 0 leaves out
    // registration payments.
    m_paidData->OpenByWhereText(
        QStringLiteral(
            "ClinID = %1 and ClinFeeID = %2 and CancelSign = 0 and cp.RegSign = 0 and PayTypeID = %3")
            .arg(rtl::QuotedStr(m_clinID), rtl::QuotedStr(QString()), rtl::QuotedStr(m_payTypeID)));
    m_payData->OpenByParam({QStringLiteral("ClinID"), QStringLiteral("PayTypeID")}, {m_clinID, m_payTypeID});
    // The help row is opened for edit and stamped with the operator so the terminal gets it ready
    // to fill.
    m_payData->Edit();
    m_payData->SetAsString(QStringLiteral("OpID"), clindata::UserID());
}

void TClinPayDialog::DoDialogOK(QObject*)
{
    // OK never closes this dialog; each press is one payment attempt, and the clerk leaves with
    // "关闭".
    Pay();
}

void TClinPayDialog::Pay()
{
    IMisPosClinFee* pos = ClinService()->MisPosClinFee;
    // A number is drawn before the terminal is asked, and the terminal receives it with the
    // charge.
    m_payID = ClinPaymentGetID();
    QString tranID;
    if (pos)
        pos->ClinFeePay(m_payData, m_payID, tranID);
    m_tranID = tranID;
    // The transaction number is set only by the terminal, so when it is empty no money was taken
    // and nothing is stored; past this check pos is non-null.
    if (tranID.isEmpty()) {
        ShowHelp(QStringLiteral("本次收款出错！"));
        return;
    }
    try {
        m_payData->Edit();
        m_payData->SetAsString(QStringLiteral("PowerTranID"), tranID);
        m_payData->SetAsString(QStringLiteral("PayID"), m_payID);
        // Stored with the terminal's transaction number so a later query or cancel can find the
        // transaction.
        ClinPaymentAdd(m_payID, m_payData);
    } catch (const std::exception& e) {
        // The terminal took the money: it gives it back before the cashier is told.
        ShowError(rtl::ExceptionMessage(e));
        pos->ClinFeePayRollback(m_payData);
        ShowHelp(QStringLiteral("本次收款发生未知错误，收款金额已退款，请仔细核查！"));
        return;
    }
    try {
        // Commit comes only after the record is stored, so a failing store never leaves a
        // committed charge without a record.
        pos->ClinFeePayCommit(m_payData);
    } catch (const std::exception& e) {
        // Not confirmed by the terminal: the stored payment must not stand as money taken.
        ShowError(rtl::ExceptionMessage(e));
        // The stored payment is added as a cancellation before the terminal gives the money back;
        // if that cancellation fails, the exception leaves Pay and the help message and refresh
        // below are skipped.
        CancelUnconfirmedClinPayment(m_payData, [&] { pos->ClinFeePayRollback(m_payData); });
        ShowHelp(QStringLiteral("本次收款发生未知错误，收款金额已退款，请仔细核查！"));
        RefreshPay();
        return;
    }
    pos->ClinFeePayFinish(m_clinID, m_payID, 1);
    // The receipt is printed for Alipay and WeChat only, not for the card type "4".
    if (m_payTypeID != QLatin1String("4"))
        ClinService()->PrintPayment(m_payID, 1);
    RefreshPay();
}

void TClinPayDialog::QueryPay()
{
    // With no listed payments there is nothing to query, and the terminal is not asked.
    if (m_paidData->RecordCount() == 0)
        return;
    if (IMisPosClinFee* pos = ClinService()->MisPosClinFee)
        pos->ClinFeePayQuery(m_paidData);
    RefreshPay();
}

void TClinPayDialog::RefundPaid()
{
    if (m_paidData->RecordCount() == 0)
        return;
    // Copies the grid's current row, so the refund is for the payment the double-click was on.
    std::unique_ptr<TCustomData> refund(NewClinRefundRecord(nullptr, m_paidData));
    refund->SetAsInteger(QStringLiteral("CancelSign"), 0);
    refund->SetAsString(QStringLiteral("RefundOrderID"), QStringLiteral("0"));
    refund->SetAsInteger(QStringLiteral("IsTranCancel"), 0);
    // A fresh number: the dialog's last one belongs to a stored payment.
    ClinPaymentAdd(ClinPaymentGetID(), refund.get());
    ShowHelp(QStringLiteral("该笔退款费为隔日退款，需财务进行后台退费确认操作，请注意！"));
    RefreshPay();
}
