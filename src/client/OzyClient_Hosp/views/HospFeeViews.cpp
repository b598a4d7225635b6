/*
 * Implements discharge settlement. The dialog loads the patient's settlement record and keeps
 * CashMoney, ChargeMoney and the server's refund split in step with each edited money field. The
 * operation owns the dialog and adds the on-account and outpatient actions. The settlement list is
 * queried by period, invoice or inpatient number. DoExecute marks the patient open, hands control
 * to a patient-type handler or to the ordinary ExecuteFee flow, and clears the mark on both exit
 * paths. In DoDialogOK the record is checked, passed to the take handler, stamped with the
 * insurance IDs, submitted as XML, then logged and printed.
 */
#include "client/OzyClient_Hosp/views/HospFeeViews.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/SerialIDWrapper.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/core/HospDataSupport.h"
#include "client/OzyClient_Hosp/core/HospMoneyData.h"
#include "client/OzyClient_Hosp/views/HospBillViews.h"
#include "client/OzyClient_Hosp/views/HospMoneySupport.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"
#include "client/OzyClient_Hosp/views/HospPaymentViews.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataTableUtils.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

namespace hospfeeviews {

const QString kHospID = QStringLiteral("HospID");
const QString kHospFeeID = QStringLiteral("HospFeeID");
const QString kPayID = QStringLiteral("PayID");
const QString kPayMoney = QStringLiteral("PayMoney");
const QString kSelectFlag = QStringLiteral("SelectFlag");
const QString kFeeTypeID = QStringLiteral("FeeTypeID");
const QString kYBMoney = QStringLiteral("YBMoney");
const QString kXNHMoney = QStringLiteral("XNHMoney");
const QString kPrepayMoney = QStringLiteral("PrepayMoney");
const QString kDiscountMoney = QStringLiteral("DiscountMoney");
const QString kGetMoney = QStringLiteral("GetMoney");
const QString kCashMoney = QStringLiteral("CashMoney");
const QString kChargeMoney = QStringLiteral("ChargeMoney");

// Ordinary settlement, and the national insurance platform's.
constexpr int kFeeTypeOrdinary = 100;
constexpr int kFeeTypeInsurance = 700;
// The patient's sign while the settlement dialog is open, and after it.
constexpr int kSignFeeOpen = 4;
constexpr int kSignFeeClosed = 5;
// Invoice numbers: the date ("YYYYMMDD", kind 3) and four digits.
constexpr int kInvoiceDateKind = 3;
constexpr int kInvoiceSeqLength = 4;

// The patient list of a calling view, when it has a current patient.
TCustomData* CurrentPatient(TBaseView* AView)
{
    // A view that is not a data view, an inactive or empty list, or a list without HospID gives
    // null, so callers need only one null check.
    auto* view = qobject_cast<TCustomDataView*>(AView);
    TCustomData* data = view ? view->ViewData() : nullptr;
    if (!data || !data->Table()->Active() || data->RecordCount() == 0 || !data->Table()->FindField(kHospID))
        return nullptr;
    return data;
}

rtl::Currency Money(TCustomData* AData, const QString& AField)
{
    da::TDAField* f = AData->Table()->FindField(AField);
    // A missing field or a null value reads as zero, so RecalcMoney also works on records that
    // lack some payment columns.
    return f && !f->IsNull() ? f->AsCurrency() : rtl::Currency();
}

void SetMoney(TCustomData* AData, const QString& AField, rtl::Currency AValue)
{
    // Writing to a field the record lacks is skipped without error.
    if (da::TDAField* f = AData->Table()->FindField(AField))
        f->SetAsCurrency(AValue);
}

// A list for ticking rows, once open: no change log, SelectFlag shown and made the views'
// multi-select field.
void ShowTickField(TCustomData* AData)
{
    AData->SetLogChanges(false);
    AData->CustomAttributes().SetValues(QStringLiteral("MultiSelectField"), kSelectFlag);
    if (da::TDAField* f = AData->Table()->FindField(kSelectFlag))
        f->SetVisible(true);
}

TcxMaskEdit* BuildInvoiceEdit(QWidget* AParent, const std::function<void()>& AOnEnter)
{
    auto* edit = new TcxMaskEdit(AParent);
    edit->setMinimumWidth(120);
    // With the serial-ID wrapper, the edit gets the date-plus-four-digit format and the wrapper's
    // own Enter event. Without it, a plain Enter key ("\r") triggers the callback.
    if (SerialIDWrapper) {
        TSerialIDWrapInfo* info = SerialIDWrapper->WrapEdit(edit, kInvoiceDateKind, kInvoiceSeqLength);
        info->OnEntered = [AOnEnter](QObject*) { AOnEnter(); };
    } else {
        edit->OnKeyPress.Add([AOnEnter](QObject*, QChar& AKey) {
            if (AKey == QLatin1Char('\r'))
                AOnEnter();
        });
    }
    return edit;
}

} // namespace hospfeeviews

// Qualified: the library may compile its sources in one batch with other helper namespaces.
namespace hfv = hospfeeviews;

// Settlement dialog ------------------------------------------------------------------------------

TcvHospFeeDialog::TcvHospFeeDialog(QObject* AOwner) : TBaseDialog(AOwner) {}

TcvHospFeeDialog::~TcvHospFeeDialog() = default;

void TcvHospFeeDialog::BuildDialog()
{
    TBaseDialog::BuildDialog();
    setWindowTitle(QStringLiteral("出院结算"));
    m_feeData = new TCustomData(this, OzyConnection, HospServiceName, QStringLiteral("Hosp_FeeMaster_Help"));
    // Opened here while m_hospID is still empty so the form has its fields; DoExecute closes it
    // and opens it again for the patient.
    m_feeData->OpenByParam({hfv::kHospID}, {m_hospID});
    m_feeData->SetLogChanges(false);
    m_feeData->Source()->SetAutoEdit(true);
    // Hooked here for the first open; DoExecute hooks the fields again after reopening the record.
    HookMoneyFields();

    m_prepayments = new TcdHospPayment(this);
    // Empty until ExecuteFee opens the lists for the patient.
    m_prepayments->OpenUnsettled(QString());
    hfv::ShowTickField(m_prepayments);
    // The multi-select click posts the row.
    m_prepayments->OnAfterPost = [this](QObject*) { UpdatePrepayMoney(); };
    m_invoices = new TcdHospFeeMaster(this);
    m_invoices->OpenByHospID(QString());
    hfv::ShowTickField(m_invoices);

    m_invoiceView = hospmoneyviews::AddDialogList(this, QStringLiteral("已结算发票列表"), m_invoices, 160);
    m_prepayView = hospmoneyviews::AddDialogList(this, QStringLiteral("预收列表"), m_prepayments, 200);
    m_recordGroup = DialogGroup()->CreateGroup();
    m_recordGroup->SetShowBorder(true);
    m_recordGroup->SetAlignHorz(ahClient);
    if (DevExpress)
        DevExpress->BuildFormView(m_recordGroup, m_feeData, QString());

    // A click reruns CalcRefund with the changed cash-first preference.
    m_cashFirstBox = BuildDXCheckBox(
        this, QStringLiteral("优先退现金"), [this](QObject*) { CalcRefund(); }, true, QColor(Qt::blue));
    m_cashFirstBox->setEnabled(false);
    TdxLayoutItem* boxItem = BottomGroup()->CreateItem(m_cashFirstBox);
    boxItem->SetShowCaption(false);
    boxItem->SetAlignVert(avCenter);

    WithVoiceHospFee([](IVoiceHospFee& voice) { voice.ShowOperator(); });
    m_payDialog = CreateView<TcvHospPayDialog>(this);
}

void TcvHospFeeDialog::HookMoneyFields()
{
    da::TDADataTable* t = m_feeData->Table();
    // hook ignores a field the record lacks. It also replaces any earlier handler, so calling
    // HookMoneyFields twice still leaves one handler per field.
    const auto hook = [t](const QString& AName, std::function<void(da::TDAField*)> AHandler) {
        if (da::TDAField* f = t->FindField(AName))
            f->OnChange = std::move(AHandler);
    };
    using TVoiceCall = void (IVoiceHospFee::*)(TCustomData*);
    // Recomputes the totals before the notification, so the voice side reads the updated CashMoney
    // and ChargeMoney.
    const auto thenVoice = [this](TVoiceCall ACall) {
        return [this, ACall](da::TDAField*) {
            RecalcMoney();
            TCustomData* data = m_feeData;
            WithVoiceHospFee([data, ACall](IVoiceHospFee& voice) { (voice.*ACall)(data); });
        };
    };
    // The insurance amounts are set from ExecuteFee's arguments and only trigger a recomputation,
    // with no announcement.
    hook(hfv::kYBMoney, [this](da::TDAField*) { RecalcMoney(); });
    hook(hfv::kXNHMoney, [this](da::TDAField*) { RecalcMoney(); });
    hook(hfv::kDiscountMoney, thenVoice(&IVoiceHospFee::DiscountMoneyChanged));
    hook(hfv::kPrepayMoney, thenVoice(&IVoiceHospFee::PrepayMoneyChanged));
    // All four payment channels share one announcement.
    for (const char* name : {"PayMoney", "PosMoney", "ZFBMoney", "WXMoney"})
        hook(QString::fromLatin1(name), thenVoice(&IVoiceHospFee::PayMoneyChanged));
    // GetMoney feeds ChargeMoney = GetMoney - CashMoney in RecalcMoney.
    hook(hfv::kGetMoney, thenVoice(&IVoiceHospFee::GetMoneyChanged));
}

TCustomData* TcvHospFeeDialog::Patient() const
{
    // Null when there is no calling view or it is not a data view. Otherwise it gives the whole
    // list, not a checked current row.
    auto* view = qobject_cast<TCustomDataView*>(m_callingView.data());
    return view ? view->ViewData() : nullptr;
}

rtl::Variant TcvHospFeeDialog::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    // Command 3 returns whether the settlement completed, or an empty variant when there is no
    // current patient; other commands return the base result.
    const rtl::Variant base = TBaseDialog::DoExecute(CommandID, Param);
    if (CommandID != iOperationCommand_Notify)
        return base;
    m_callingView = hospmoneyviews::CallingViewOf(Param);
    TCustomData* patient = hfv::CurrentPatient(m_callingView);
    if (!patient)
        return rtl::Variant();
    // Trimmed before use as the key for the sign, the record and the lists.
    m_hospID = patient->AsString(hfv::kHospID).trimmed();
    TOzyHospService* service = &hospmoneyviews::HospService();
    // Set before any work, so the sign is on the whole time the dialog is open.
    service->PatientChangeSign(m_hospID, hfv::kSignFeeOpen);
    bool result = false;
    try {
        // The group caption shows the patient fields named by the list's PatientInfoFields
        // attribute, separated by two spaces.
        m_recordGroup->SetCaption(patient->GetRecordText(
            patient->CustomAttributes().Values(QStringLiteral("PatientInfoFields")), QStringLiteral("  ")));
        m_feeData->Close();
        m_feeData->OpenByParam({hfv::kHospID}, {m_hospID});
        HookMoneyFields();
        WithVoiceHospFee([patient](IVoiceHospFee& voice) { voice.ShowPatient(patient); });
        // A handler registered for the patient type receives this dialog and decides the result.
        // Without one, the ordinary type runs with zero insurance amounts and no take handler.
        if (THospFeeHandler handler = FindHospFeeHandler(patient->AsInteger(QStringLiteral("PatientTypeID"))))
            result = handler(this);
        else
            result = ExecuteFee(hfv::kFeeTypeOrdinary, rtl::Currency(), rtl::Currency(), {});
    } catch (...) {
        // The sign comes off whatever happened; a failure of that call wins, as in any cleanup.
        service->PatientChangeSign(m_hospID, hfv::kSignFeeClosed);
        throw;
    }
    service->PatientChangeSign(m_hospID, hfv::kSignFeeClosed);
    return result;
}

bool TcvHospFeeDialog::ExecuteFee(int FeeTypeID, rtl::Currency YBMoney, rtl::Currency XNHMoney,
                                  const THospFeeTakeEvent& ATakeHandler)
{
    // Reset for each settlement; DoDialogOK writes them to the record as YBID and XNHID.
    m_ybid = 0;
    m_xnhid = 0;
    // Kept for DoDialogOK, which runs it between FeeMasterCheck and the take.
    m_takeHandler = ATakeHandler;
    // The lists first: the refund split of every money change below sends their PayIDs, which
    // must be this patient's.
    m_prepayments->OpenUnsettled(m_hospID);
    hfv::ShowTickField(m_prepayments);
    m_invoices->OpenSettled(m_hospID);
    hfv::ShowTickField(m_invoices);
    DataTable_IntoEditState(m_feeData->Table());
    // Writing YBMoney and XNHMoney fires their hooks, so CashMoney and the refund split are
    // computed before the dialog shows.
    hfv::SetMoney(m_feeData, hfv::kYBMoney, YBMoney);
    hfv::SetMoney(m_feeData, hfv::kXNHMoney, XNHMoney);
    m_feeData->SetAsString(QStringLiteral("OpID"), hospdata::UserID());
    m_feeData->SetAsInteger(hfv::kFeeTypeID, FeeTypeID);
    // Starts PrepayMoney from rows already ticked, or zero when none are ticked.
    UpdatePrepayMoney();
    TCustomData* data = m_feeData;
    WithVoiceHospFee([data](IVoiceHospFee& voice) { voice.FeeStarted(data); });
    // The caller gets Execute's result, and the voice side hears the same outcome.
    const bool ok = Execute();
    WithVoiceHospFee([data, ok](IVoiceHospFee& voice) { voice.FeeFinished(data, ok); });
    return ok;
}

void TcvHospFeeDialog::UpdatePrepayMoney()
{
    DataTable_IntoEditState(m_feeData->Table());
    // For example, ticked rows of 1000 and 500 give a PrepayMoney of 1500, whose hook then
    // recomputes the cash.
    hfv::SetMoney(
        m_feeData, hfv::kPrepayMoney,
        DataTable_GetSelectedCurrencySum(m_prepayments->Table(), hfv::kPayMoney, hfv::kSelectFlag, 1));
}

QString TcvHospFeeDialog::SelectedPrepayIDs()
{
    // Comma-separated PayIDs of the rows with SelectFlag 1, used both by the refund calculation
    // and as PrepayIDList.
    return DataTable_GetSelectedCommaText(m_prepayments->Table(), hfv::kPayID, hfv::kSelectFlag, 1);
}

void TcvHospFeeDialog::RecalcMoney()
{
    // CashMoney, ChargeMoney and the Rtn* fields have no handlers; the guard keeps a handler
    // added later from turning this into a loop.
    if (m_recalculating)
        return;
    m_recalculating = true;
    try {
        TCustomData* d = m_feeData;
        // SumPrice less each deduction and payment. For example, SumPrice 3000, discount 100,
        // YBMoney 1800, prepayments 1500 and nothing paid give CashMoney -400.
        const rtl::Currency cash =
            hfv::Money(d, QStringLiteral("SumPrice")) - hfv::Money(d, hfv::kDiscountMoney) -
            hfv::Money(d, hfv::kYBMoney) - hfv::Money(d, hfv::kXNHMoney) - hfv::Money(d, hfv::kPrepayMoney) -
            hfv::Money(d, hfv::kPayMoney) - hfv::Money(d, QStringLiteral("PosMoney")) -
            hfv::Money(d, QStringLiteral("ZFBMoney")) - hfv::Money(d, QStringLiteral("WXMoney"));
        DataTable_IntoEditState(d->Table());
        hfv::SetMoney(d, hfv::kCashMoney, cash);
        // With CashMoney -400 and GetMoney 0, this gives ChargeMoney 400, the amount sent to the
        // refund calculation.
        hfv::SetMoney(d, hfv::kChargeMoney, hfv::Money(d, hfv::kGetMoney) - cash);
        CalcRefund();
    } catch (...) {
        // Reset before rethrowing; otherwise every later change would be ignored.
        m_recalculating = false;
        throw;
    }
    m_recalculating = false;
}

void TcvHospFeeDialog::CalcRefund()
{
    rtl::Currency cash, pos, wx, zfb;
    // Each call is a service round trip that splits ChargeMoney into the four Rtn* outputs. The
    // cash-first flag is false when the box is missing or unticked.
    hospmoneyviews::HospService().FeeMasterRtnCalc(
        m_hospID, SelectedPrepayIDs(), m_cashFirstBox && m_cashFirstBox->Checked(),
        hfv::Money(m_feeData, hfv::kChargeMoney), cash, pos, wx, zfb);
    DataTable_IntoEditState(m_feeData->Table());
    hfv::SetMoney(m_feeData, QStringLiteral("RtnCashMoney"), cash);
    hfv::SetMoney(m_feeData, QStringLiteral("RtnPosMoney"), pos);
    hfv::SetMoney(m_feeData, QStringLiteral("RtnWXMoney"), wx);
    hfv::SetMoney(m_feeData, QStringLiteral("RtnZFBMoney"), zfb);
}

void TcvHospFeeDialog::DoDialogOK(QObject* Sender)
{
    DataTable_IntoEditState(m_feeData->Table());
    m_feeData->SetAsString(QStringLiteral("PrepayIDList"), SelectedPrepayIDs());
    // Both ID lists are written before the confirmation, so they are on the record even when the
    // operator declines.
    m_feeData->SetAsString(
        QStringLiteral("HospFeeIDList"),
        DataTable_GetSelectedCommaText(m_invoices->Table(), hfv::kHospFeeID, hfv::kSelectFlag, 1));
    if (!ShowYesNo(QStringLiteral("确定提交住院结算收费信息吗?"), false))
        return;
    TOzyHospService* service = &hospmoneyviews::HospService();
    // The record goes as its XML text; it stays on the client.
    m_feeData->Table()->Post();
    // If the check raises, nothing has been taken and the dialog stays open.
    service->FeeMasterCheck(m_feeData);
    if (m_takeHandler)
        m_takeHandler(this);
    // The IDs are written after the take handler, so the values the dialog holds at that point are
    // submitted.
    DataTable_IntoEditState(m_feeData->Table());
    m_feeData->SetAsInteger(QStringLiteral("YBID"), m_ybid);
    m_feeData->SetAsInteger(QStringLiteral("XNHID"), m_xnhid);
    // Posted again so the IDs are part of the XML sent next.
    m_feeData->Table()->Post();
    // The invoice ID passed to the take call is the one used afterwards for logging and printing.
    service->FeeMasterTakeXml(m_feeData, m_invoiceID);
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(QString(QStringLiteral("住院收费成功|住院号=") + m_hospID +
                                         QStringLiteral("|发票号=") + m_invoiceID),
                                 mtInfo, 1);
    // Only an insurance-platform settlement with a positive YBID triggers the taken hook.
    if (m_ybid > 0 && m_feeData->AsInteger(hfv::kFeeTypeID) == hfv::kFeeTypeInsurance)
        CallOnHospFeeTaken(m_feeData);
    // Printing follows the system parameter, which defaults to printing; without the system
    // service, the invoice is always printed.
    if (!OzySysService || OzySysService->GetSysParamAsBoolean(QStringLiteral("Hosp.FeePrint"), true))
        service->PrintFeeInvoice(m_invoiceID);
    // The dialog closes last, after the submit, the log and the print.
    TBaseDialog::DoDialogOK(Sender);
}

// Settlement operation ---------------------------------------------------------------------------

TOperationHospFee::TOperationHospFee(const QString& AID, TOperations* AOwner)
    : TViewOperation(AID, ViewClassOf<TcvHospFeeDialog>(), AOwner)
{
    // Both actions work on the list that hosts this operation, found through HostView.
    m_signBillAction = BuildAction(
        QStringLiteral("挂账处理"), QString(), {}, [this](QObject*) { RunSignBill(); }, 0);
    m_clinicAction = BuildAction(
        QStringLiteral("去门诊"), QString(), {}, [this](QObject*) { RunClinic(); }, 0);
}

TOperationHospFee::~TOperationHospFee()
{
    // The on-account dialog belongs to the application owner, so the operation deletes it itself.
    // The QPointer is null if the dialog was already destroyed, and deleting null does nothing.
    delete m_signBill.data();
}

TBaseView* TOperationHospFee::HostView() const
{
    // const_cast because CustomAttributes is not const; the list is only read.
    const rtl::TStringList& attrs = const_cast<TOperationHospFee*>(this)->CustomAttributes();
    const int i = attrs.IndexOf(QStringLiteral("PluginContainer"));
    // The object stored with the PluginContainer entry is taken as the host view; a missing entry
    // or an object that is not a view gives null.
    return i < 0 ? nullptr : qobject_cast<TBaseView*>(attrs.Objects(i));
}

void TOperationHospFee::RunSignBill()
{
    // Created on first use and reused afterwards.
    if (!m_signBill)
        m_signBill = CreateView<TcvHospSignBill>(ApplicationOwner());
    // The host view goes in as the calling view, from which TcvHospSignBill takes the current
    // patient.
    m_signBill->DoExecute(iOperationCommand_Notify, {rtl::VarFromObject(HostView())});
}

void TOperationHospFee::RunClinic()
{
    TCustomData* patient = hfv::CurrentPatient(HostView());
    if (!patient || !AppCore)
        return;
    // Without the outpatient module there is no such operation and nothing happens.
    if (TBaseOperation* clinic = AppCore->Operations()->SearchOperation(QStringLiteral("clin_fee")))
        clinic->Execute(hospcmd::ExecOpenByClinID, {patient->AsString(QStringLiteral("ClinID"))});
}

// Settlement list -------------------------------------------------------------------------------

TcvHospFeeMaster::TcvHospFeeMaster(QObject* AOwner) : TTableGridDataView(AOwner) {}

TcvHospFeeMaster::~TcvHospFeeMaster()
{
    SaveLayoutOnDestroy();
}

TcdHospFeeMaster* TcvHospFeeMaster::FeeMaster() const
{
    return qobject_cast<TcdHospFeeMaster*>(ViewData());
}

void TcvHospFeeMaster::BuildView()
{
    TTableGridDataView::BuildView();
    SetPrinting(true);
    PeriodGroup()->SetVisible(true);
    hospmoneyviews::AddToolBarSeparator(this);
    // Enter in the invoice edit opens that single invoice.
    m_invoiceEdit = hfv::BuildInvoiceEdit(this, [this] {
        if (FeeMaster())
            FeeMaster()->OpenByHospFeeID(m_invoiceEdit->Text().trimmed());
    });
    ToolBarGroup()->CreateItem(m_invoiceEdit, QStringLiteral("发票号:"));
    hospmoneyviews::AddToolBarSeparator(this);
    // Enter in the number edit opens that patient's settlements.
    m_numberEdit = BuildHospNumberEdit(this, [this] { OpenByHospID(m_numberEdit->Text().trimmed()); });
    ToolBarGroup()->CreateItem(m_numberEdit, QStringLiteral("住院号:"));

    SetActionVisible(CancelAction(), true);
    CancelAction()->setText(QStringLiteral("取消收费"));
    ShowActionCaption(CancelAction(), QStringLiteral("取消收费"));
    // A double-click opens the fee lines of the current settlement.
    OnDoubleClickView = [this](QObject*) { ShowFeeLines(); };

    auto* data = new TcdHospFeeMaster(this);
    SetViewData(data);
}

void TcvHospFeeMaster::DataQuery()
{
    TcdHospFeeMaster* data = FeeMaster();
    if (!data)
        return;
    using Op = TDABinaryOperator;
    // Whole days: from the start of the begin date up to, but not including, the start of the day
    // after the end date.
    const QDateTime begin = BeginDate().date().startOfDay();
    const QDateTime end = EndDate().date().addDays(1).startOfDay();
    const QString feeTime = QStringLiteral("FeeTime");
    // A user for whom HaveAccess("5050") holds sees every operator's settlements. Others, and any
    // session without OzyUser, see only their own rows by OpID.
    if (OzyUser && OzyUser->HaveAccess(QStringLiteral("5050")))
        data->OpenByList({feeTime, feeTime}, {begin, end}, {Op::dboGreaterOrEqual, Op::dboLess},
                         {Op::dboAnd});
    else
        data->OpenByList({feeTime, feeTime, QStringLiteral("OpID")}, {begin, end, hospdata::UserID()},
                         {Op::dboGreaterOrEqual, Op::dboLess, Op::dboEqual}, {Op::dboAnd, Op::dboAnd});
}

bool TcvHospFeeMaster::CanCancel()
{
    TCustomData* data = ViewData();
    return data && data->Table()->Active() && data->RecordCount() > 0;
}

void TcvHospFeeMaster::DataCancel()
{
    if (!CanCancel() || !ShowYesNo(QStringLiteral("确定取消住院收费吗?"), false))
        return;
    hospmoneyviews::HospService().FeeMasterCancel(ViewData());
}

void TcvHospFeeMaster::ShowFeeLines()
{
    TCustomData* data = ViewData();
    if (!data || !data->Table()->Active() || data->RecordCount() == 0 || !AppCore)
        return;
    if (TBaseOperation* lines =
            AppCore->Operations()->SearchOperation(QStringLiteral("hosp_feedetail_query")))
        lines->Execute(hospcmd::ExecOpenByHospFeeID,
                       {data->AsString(hfv::kHospID), data->AsString(hfv::kHospFeeID)});
}

void TcvHospFeeMaster::OpenByHospID(const QString& AHospID)
{
    if (FeeMaster())
        FeeMaster()->OpenByHospID(AHospID);
}

void TcvHospFeeMaster::Show()
{
    if (AppCore && AppCore->MainView())
        AppCore->MainView()->ShowView(this);
}

rtl::Variant TcvHospFeeMaster::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    const rtl::Variant result = TTableGridDataView::DoExecute(CommandID, Param);
    TcdHospFeeMaster* data = FeeMaster();
    if (!data)
        return result;
    switch (CommandID) {
    case iOperationCommand_Notify: {
        TCustomData* patient = hfv::CurrentPatient(hospmoneyviews::CallingViewOf(Param));
        // With no current patient, the number is empty and the list is opened with an empty
        // HospID.
        const QString hospID = patient ? patient->AsString(hfv::kHospID).trimmed() : QString();
        m_numberEdit->SetText(hospID);
        OpenByHospID(hospID);
        Show();
        break;
    }
    case hospcmd::ExecOpenByBalanceID:
        // The first parameter is read as the BalanceID.
        data->OpenByBalance(rtl::VarToInt(Param.value(0)));
        Show();
        break;
    case hospcmd::ExecOpenByHospID: {
        const QString hospID = rtl::VarToStr(Param.value(0));
        m_numberEdit->SetText(hospID);
        OpenByHospID(hospID);
        Show();
        break;
    }
    case hospcmd::ExecOpenByHospFeeID:
        // One parameter is the invoice; the fee lines' form (HospID, HospFeeID) is taken too.
        data->OpenByHospFeeID(rtl::VarToStr(Param.value(Param.size() > 1 ? 1 : 0)));
        Show();
        break;
    default:
        break;
    }
    return result;
}
