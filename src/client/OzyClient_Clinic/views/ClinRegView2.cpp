/*
 * Runs a registration counter that stays open between patients: a one-row "Clin_Reg_Help" form
 * with a client-side total, a list of the registration types in use, and actions to return or
 * correct a registration. OK sends the form as XML to "Pro_Clin_Reg", takes the fee through the
 * payment terminal for the terminal pay types, prints, logs and resets; a failed payment returns
 * the new registration at once. Returning a registration refunds its terminal payment through the
 * same plug-in, or stores a refund left to finance once a day has passed. m_resetting keeps the
 * voice terminal from hearing the defaults a reset writes.
 */
#include "client/OzyClient_Clinic/views/ClinRegView2.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/ClinicNoInput.h"
#include "client/OzyClient_Clinic/ClinPlugins.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"
#include "client/OzyClient_Clinic/views/ClinPayDialog.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataTableUtils.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/dbeditors/DBPopupEdits.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <memory>

namespace {

using clindata::kPatientName;
const QString kRegType = QStringLiteral("RegType");
const QString kSumPrice = QStringLiteral("SumPrice");

// Null without the clinic service; every caller tests the result before use.
IVoiceClinReg* Voice()
{
    return OzyClinService ? OzyClinService->VoiceClinReg : nullptr;
}

// Falls back to ADefault when the system service is absent, so the dialog still builds without it.
bool SysParamBool(const QString& AName, bool ADefault)
{
    return OzySysService ? OzySysService->GetSysParamAsBoolean(AName, ADefault) : ADefault;
}

// The pay types whose fee Register takes through the terminal; of them, "10" and "11" also get the
// payment printout.
bool IsTerminalPayType(const QString& APayTypeID)
{
    return APayTypeID == QLatin1String("4") || APayTypeID == QLatin1String("10") ||
           APayTypeID == QLatin1String("11");
}

} // namespace

TClinRegView2::TClinRegView2(QObject* AOwner) : TBaseDialog(AOwner) {}

TClinRegView2::~TClinRegView2() = default;

void TClinRegView2::BuildDialog()
{
    TBaseDialog::BuildDialog();
    setWindowTitle(QStringLiteral("门诊挂号"));
    // 1. The actions beside OK and Cancel; the counter is not closed by Escape.
    m_returnAction = BuildAction(
        QStringLiteral("门诊退号"), QStringLiteral("clin_reg_return"), QString(), {},
        [this](QObject*) { ReturnRegistration(); }, {}, BTN_SHOWCAPTION);
    m_editAction = BuildAction(
        QStringLiteral("修改挂号"), QStringLiteral("clin_reg_edit"), QString(), {},
        [this](QObject*) { EditRegistration(); }, {}, BTN_SHOWCAPTION);
    // Reading an identity card has no device behind it in this client.
    m_idCardAction = BuildAction(
        QStringLiteral("读身份证"), QString(), QString(), {}, [](QObject*) {}, {}, 0);
    TdxLayoutGroup* actions = BottomGroup()->CreateGroup();
    actions->SetShowBorder(false);
    actions->SetLayoutDirection(ldHorizontal);
    actions->SetAlignHorz(ahLeft);
    BuildLayoutToolBar(actions,
                       QList<TAction*>{m_returnAction.data(), m_editAction.data(), m_idCardAction.data()});
    SetCancelOnEsc(false);

    // 2. The form's record with its calculated total.
    m_regData =
        new TCustomData(this, OzyConnection, clindata::ClinicServiceName, QStringLiteral("Clin_Reg_Help"));
    // Typing edits the one record directly; Register and EditRegistration send it to the server as
    // the XML of RegXml.
    m_regData->SetLogChanges(false);
    m_regData->Source()->SetAutoEdit(true);
    // The total is the client's: the server's form has the two prices.
    da::TDADataTable* table = m_regData->Table();
    // Added only when the table lacks it, so a table that already has SumPrice keeps its own
    // field.
    if (!table->FindField(kSumPrice)) {
        da::TDAField* sum =
            table->AddField(kSumPrice, da::TDADataType::datCurrency, 0, da::TFieldKind::fkCalculated);
        sum->SetDisplayLabel(QStringLiteral("合计"));
        sum->SetReadOnly(true);
    }
    // With RegPrice 5 and DiagPrice 10 this sets SumPrice to 15; the Calculated test leaves a
    // SumPrice that is not a calculated field untouched.
    m_regData->OnCalcFields = [](da::TDADataTable* ATable) {
        da::TDAField* sum = ATable->FindField(kSumPrice);
        if (sum && sum->Calculated())
            sum->SetAsCurrency(ATable->FieldByName(QStringLiteral("RegPrice"))->AsCurrency() +
                               ATable->FieldByName(QStringLiteral("DiagPrice"))->AsCurrency());
    };
    m_regData->Open();
    // 3. Students are registered only where the hospital has them.
    if (da::TDAField* student = table->FindField(QStringLiteral("StudentId")))
        student->SetVisible(SysParamBool(QStringLiteral("Clin.Reg.IsStudent"), false));
    // 4. The picture and the form.
    SetImageName(m_regData->CustomAttributes().Values(QStringLiteral("FormImageName")));
    if (DevExpress)
        DevExpress->BuildFormView(DialogGroup(), m_regData, QString());
    // The form starts as every reset leaves it: the defaults, ready to type into.
    m_resetting = true;
    m_regData->InitDefaultValues();
    m_resetting = false;
    // 5. The voice terminal follows the name and the type.
    WatchFields();
    // 6. The terminal greets the first patient.
    if (IVoiceClinReg* voice = Voice()) {
        voice->ShowOperator();
        voice->BeginService();
    }
}

void TClinRegView2::WatchFields()
{
    da::TDADataTable* table = m_regData->Table();
    // tell makes one change handler per voice method; the member pointer picks the notification,
    // and the voice is looked up again on each change.
    const auto tell = [this](void (IVoiceClinReg::*AMethod)(TCustomData*)) {
        return [this, AMethod](da::TDAField*) {
            IVoiceClinReg* voice = Voice();
            // A reset puts the defaults back: that is no patient's entry.
            if (voice && !m_resetting)
                (voice->*AMethod)(m_regData);
        };
    };
    if (da::TDAField* type = table->FindField(kRegType)) {
        const auto voice = tell(&IVoiceClinReg::RegTypeChanged);
        // The prices are set before the voice hears of the type, so the terminal is handed the
        // record with that type's prices in place.
        type->OnChange = [this, voice](da::TDAField* AField) {
            TakeTypePrices();
            voice(AField);
        };
    }
    if (da::TDAField* name = table->FindField(kPatientName))
        name->OnChange = tell(&IVoiceClinReg::PatientNameChanged);
}

void TClinRegView2::DoInitView()
{
    TBaseDialog::DoInitView();
    // The form's editors are the view's once the layout's update has ended.
    OfferTypesInUse();
}

void TClinRegView2::OfferTypesInUse()
{
    // Without the DevExpress module or a lookup editor bound to RegType, the type list stays as
    // the form built it.
    auto* editor =
        DevExpress ? qobject_cast<TcxDBLookupComboBox*>(DevExpress->FindDBControl(this, kRegType)) : nullptr;
    if (!editor)
        return;
    // The shared "Clin_RegType" is the types' dictionary and keeps the stopped ones; the
    // counter lists its own copy, read from the server without them.
    auto* types =
        new TCustomData(this, OzyConnection, clindata::ClinicServiceName, QStringLiteral("Clin_RegType"));
    types->SetLogChanges(false);
    types->OpenByFieldValue(QStringLiteral("StopSign"), 0, da::TDABinaryOperator::dboEqual);
    TcxLookupComboBoxProperties* list = editor->Props();
    list->ListSource = types->Source();
    // The key fields come from the table's custom attributes, not from a fixed name here.
    list->KeyFieldNames = types->Table()->CustomAttributes().Values(QStringLiteral("KeyFieldNames"));
    editor->ApplyProperties();
}

void TClinRegView2::TakeTypePrices()
{
    da::TDADataTable* table = m_regData->Table();
    da::TDAField* regPrice = table->FindField(QStringLiteral("RegPrice"));
    da::TDAField* diagPrice = table->FindField(QStringLiteral("DiagPrice"));
    if (!regPrice || !diagPrice || !DataContainer)
        return;
    const QString type = table->FieldByName(kRegType)->AsString();
    rtl::Variant prices;
    if (!type.isEmpty()) {
        da::TDADataSource* types = DataContainer->GetSource(QStringLiteral("Clin_RegType"));
        prices = types->DataTable()->Lookup(QStringLiteral("RegTypeID"), type,
                                            QStringLiteral("RegPrice;DiagPrice"));
    }
    // An unknown or empty type costs nothing here; the server refuses it on registering.
    const rtl::VariantArray values = rtl::VarIsArray(prices) ? rtl::VarToArray(prices) : rtl::VariantArray();
    // Both prices are set together: a lookup giving 5 and 10 sets 5 and 10, and anything other
    // than a two-value array sets both to zero.
    regPrice->SetAsCurrency(values.size() == 2 ? rtl::VarToCurr(values[0]) : rtl::Currency());
    diagPrice->SetAsCurrency(values.size() == 2 ? rtl::VarToCurr(values[1]) : rtl::Currency());
}

void TClinRegView2::Reset()
{
    // The flag is lowered before rethrowing, so a failed reset does not leave the voice terminal
    // deaf to later typing.
    m_resetting = true;
    try {
        m_regData->InitDefaultValues();
    } catch (...) {
        m_resetting = false;
        throw;
    }
    m_resetting = false;
    FocusFirstControl();
}

QString TClinRegView2::RegXml()
{
    return ClinRecordXml(m_regData);
}

void TClinRegView2::DoDialogOK(QObject*)
{
    // Register finishes the patient and resets the form itself, so nothing follows it here.
    Register();
}

void TClinRegView2::DoDialogCancel(QObject*)
{
    Reset();
    if (IVoiceClinReg* voice = Voice())
        voice->BeginService();
}

void TClinRegView2::Register()
{
    TOzyClinService* service = ClinService();
    // Server errors propagate: the form keeps its entries and nothing is printed.
    service->BeginCommand(QStringLiteral("Pro_Clin_Reg"));
    // ClinID goes out empty: the server makes the outpatient number and returns it as an output
    // parameter.
    service->SetCommandParam(QStringLiteral("ClinID"), QString());
    service->SetCommandParam(QStringLiteral("OpID"), clindata::UserID());
    service->SetCommandParam(QStringLiteral("Xml"), RegXml());
    service->EndCommand();
    m_clinID = rtl::VarToStr(service->GetCommandOutputParam(QStringLiteral("ClinID")));

    const QString payTypeID = m_regData->AsString(QStringLiteral("PayTypeID"));
    // Only the terminal pay types take the fee here; any other pay type is registered without a
    // terminal call.
    if (IsTerminalPayType(payTypeID)) {
        bool paid = false;
        try {
            paid = PayRegistration(payTypeID);
        } catch (const std::exception&) {
            paid = false; // a registration without its fee must not stay: returned below
        }
        if (!paid) {
            // The registration is returned before the message, so a failed fee leaves no
            // registration standing.
            service->RegReturn(m_clinID);
            ShowHelp(QStringLiteral("其他支付付款失败，此次挂号无效！"));
            return;
        }
    }
    if (payTypeID == QLatin1String("10") || payTypeID == QLatin1String("11"))
        service->PrintPayment(m_payID, 1);
    // The slip prints unless Clin.PrintReg is turned off; its default is on.
    if (SysParamBool(QStringLiteral("Clin.PrintReg"), true))
        service->PrintReg(m_clinID);
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(QString(QStringLiteral("挂号成功. 门诊号: ") + m_clinID +
                                         QStringLiteral(" 姓名: ") + m_regData->AsString(kPatientName)),
                                 mtInfo, 1);
    if (IVoiceClinReg* voice = Voice())
        voice->RegFinished(m_regData);
    // The form is emptied only after the voice has been told with this patient's values.
    Reset();
    if (IVoiceClinReg* voice = Voice())
        voice->BeginService();
}

bool TClinRegView2::PayRegistration(const QString& APayTypeID)
{
    // Cleared first so TranID and TranNo never show an earlier patient's transaction when this
    // payment stops early.
    m_tranID.clear();
    m_tranNo = 0;
    std::unique_ptr<TCustomData> payment(OpenClinPaymentHelp(nullptr, m_clinID, APayTypeID));
    // Anything but exactly one helper record means no payment is taken, and Register then returns
    // the registration.
    if (payment->RecordCount() != 1)
        return false;
    payment->Edit();
    payment->SetAsString(QStringLiteral("OpID"), clindata::UserID());
    payment->SetAsCurrency(QStringLiteral("PayMoney"), m_regData->AsCurrency(kSumPrice));
    // The payment number is fetched before the terminal call, which receives it.
    m_payID = ClinPaymentGetID();
    IMisPosClinFee* pos = ClinService()->MisPosClinFee;
    QString tranID;
    // Without the terminal plug-in tranID stays empty and the fee counts as unpaid.
    if (pos)
        pos->ClinRegPay(payment.get(), m_payID, tranID);
    if (tranID.isEmpty())
        return false;
    // From here the terminal holds the patient's money: whatever fails gives it back.
    try {
        m_tranID = tranID;
        // The record names the transaction first, so that a rollback can find it.
        payment->Edit();
        payment->SetAsString(QStringLiteral("PowerTranID"), tranID);
        payment->SetAsString(QStringLiteral("PayID"), m_payID);
        payment->SetAsInteger(QStringLiteral("RegSign"), 1);
        m_tranNo = rtl::StrToInt64(tranID);
        // ClinPaymentAdd comes last, so the stored record already carries the transaction, the
        // PayID and RegSign 1.
        ClinPaymentAdd(m_payID, payment.get());
    } catch (const std::exception& e) {
        ShowError(rtl::ExceptionMessage(e));
        pos->ClinRegPayRollback(payment.get());
        ShowHelp(QStringLiteral("本次收款发生未知错误，收款金额已退款，请仔细核查！"));
        return false;
    }
    try {
        // Commit follows storing, so a payment the terminal does not confirm is cancelled in the
        // stored records together with the terminal rollback.
        pos->ClinRegPayCommit(payment.get());
    } catch (const std::exception& e) {
        // Not confirmed by the terminal: the stored payment must not stand as money taken.
        ShowError(rtl::ExceptionMessage(e));
        // The terminal rollback is handed over as a callback for CancelUnconfirmedClinPayment to
        // run.
        CancelUnconfirmedClinPayment(payment.get(), [&] { pos->ClinRegPayRollback(payment.get()); });
        ShowHelp(QStringLiteral("本次收款发生未知错误，收款金额已退款，请仔细核查！"));
        return false;
    }
    pos->ClinRegPayFinish(m_clinID, m_payID, 1);
    return true;
}

void TClinRegView2::EditRegistration()
{
    QString number;
    // A cancelled number prompt ends here without calling the server.
    if (!InputClinicNo(QStringLiteral("修改挂号信息"), number))
        return;
    TOzyClinService* service = ClinService();
    service->BeginCommand(QStringLiteral("Pro_Clin_Reg_Edit"));
    service->SetCommandParam(QStringLiteral("ClinID"), number);
    service->SetCommandParam(QStringLiteral("OpID"), clindata::UserID());
    // The current form is sent as the new content of the named registration, so the clerk fills
    // the form before choosing this action.
    service->SetCommandParam(QStringLiteral("Xml"), RegXml());
    service->EndCommand();
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(QString(QStringLiteral("挂号信息修改成功|门诊号=") + number), mtInfo, 1);
    Reset();
}

void TClinRegView2::ReturnRegistration()
{
    QString number;
    if (!InputClinicNo(QStringLiteral("门诊退号"), number))
        return;
    // The registration is returned before the refund is tried, so a refund that fails or throws
    // still leaves it returned and only the clerk is warned.
    ClinService()->RegReturn(number);
    bool refunded = false;
    try {
        refunded = RefundRegPayment(number);
    } catch (const std::exception& e) {
        // The registration is returned already: the clerk is told and the return is logged.
        ShowError(rtl::ExceptionMessage(e));
    }
    if (!refunded)
        ShowHelp(QStringLiteral("门诊退号退其他支付异常！"));
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(QString(QStringLiteral("门诊退号成功|门诊号=") + number), mtInfo, 1);
}

bool TClinRegView2::RefundRegPayment(const QString& AClinID)
{
    auto paid = std::make_unique<TCustomData>(nullptr, OzyConnection, clindata::ClinicServiceName,
                                              QStringLiteral("Clin_Payment"));
    paid->SetLogChanges(false);
    // Only live registration payments of this visit are read: CancelSign 0, RegSign 1 and an empty
    // ClinFeeID.
    paid->OpenByWhereText(
        QStringLiteral("ClinID = %1 and ClinFeeID = %2 and CancelSign = 0 and cp.RegSign = 1 ")
            .arg(rtl::QuotedStr(AClinID), rtl::QuotedStr(QString())));
    // No such payment means nothing to refund and counts as success; more than one is ambiguous
    // and reported as failure.
    if (paid->RecordCount() == 0)
        return true;
    if (paid->RecordCount() > 1)
        return false;
    paid->First();
    // The refund gets its own payment number, passed to the terminal commit and then stored with
    // the refund record.
    const QString newPayID = ClinPaymentGetID();

    IMisPosClinFee* pos = ClinService()->MisPosClinFee;
    const QString trID = paid->AsString(QStringLiteral("TrID")).trimmed();
    const QDateTime payTime = paid->AsDateTime(QStringLiteral("PayTime"));
    const QDateTime now = OzyUser ? OzyUser->ServerNow() : QDateTime::currentDateTime();
    // No whole day between the payment and now: the terminal can still cancel it.
    const bool sameDay = payTime.isValid() && qAbs(payTime.secsTo(now)) < 24 * 60 * 60;
    bool terminalRefund = false;
    QString refundOrderID;
    int tranCancel = 0;
    // The terminal refunds only for a transaction id other than empty or "0", inside that window,
    // with the plug-in loaded; otherwise only a refund record is stored.
    if (!trID.isEmpty() && trID != QLatin1String("0") && sameDay && pos) {
        pos->ClinRegRefund(paid.get(), refundOrderID);
        if (refundOrderID.isEmpty())
            return false;
        tranCancel = pos->GetIsTranCancel();
        // A refund the terminal issued but could not confirm stops here, with no refund record
        // stored.
        if (!pos->ClinRegRefundCommit(paid.get(), refundOrderID, newPayID)) {
            ShowHelp(QStringLiteral("退费确认执行异常，请联系管理员！"));
            return false;
        }
        terminalRefund = true;
    }

    std::unique_ptr<TCustomData> refund(NewClinRefundRecord(nullptr, paid.get()));
    // CancelSign and IsTranCancel mark a terminal refund; a deferred one stores 0 for both and
    // RefundOrderID "0".
    refund->SetAsInteger(QStringLiteral("CancelSign"), terminalRefund ? 1 : 0);
    refund->SetAsString(QStringLiteral("RefundOrderID"),
                        refundOrderID.isEmpty() ? QStringLiteral("0") : refundOrderID);
    refund->SetAsInteger(QStringLiteral("IsTranCancel"), terminalRefund ? tranCancel : 0);
    refund->SetAsInteger(QStringLiteral("RegSign"), 1);
    ClinPaymentAdd(newPayID, refund.get());

    if (terminalRefund) {
        // Pay type "4" gets no refund printout; the others print the original PayID's payment with
        // 2.
        if (paid->AsString(QStringLiteral("PayTypeID")) != QLatin1String("4"))
            ClinService()->PrintPayment(paid->AsString(QStringLiteral("PayID")), 2);
    } else {
        ShowHelp(QStringLiteral("该挂号费为隔日退款，需财务进行后台退费确认操作，请注意！"));
    }
    return true;
}
