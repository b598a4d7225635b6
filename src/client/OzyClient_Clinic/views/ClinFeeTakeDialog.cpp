/*
 * Runs outpatient charging in two dialogs. TClinRecSelectDialog lists the prescriptions, all
 * ticked, and asks the server again for the price of the ticked set on every tick.
 * TClinFeeTakeDialog keeps one working invoice header for its whole life. ExecuteFee inserts a row
 * priced by the server, and the pay actions and the extension fill its terminal money. DoDialogOK
 * has the server check and take the invoice, then FinishTakenInvoice logs, prints and tells the
 * plug-ins and the audit. The row is cancelled after each run, and the print handler reports only
 * prints made while the dialog owns printing.
 */
#include "client/OzyClient_Clinic/views/ClinFeeTakeDialog.h"

#include "client/OzyClient_Clinic/ClinPlugins.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinCashierView.h"
#include "client/OzyClient_Clinic/views/ClinPayDialog.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"
#include "framework/App_Report/views/ReportModule.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

namespace clinfeetake {

// Looked up by name both when the dialog is built and on each extension payment, so the action
// exists only if the operation was registered before BuildDialog.
const QString kExtendOperation = QStringLiteral("pas_clin_fee_extend");

void Log(const QString& AText, TLogType AType, int ACode)
{
    // Logging is skipped quietly when the application core or its logger is absent.
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(AText, AType, ACode);
}

bool SysParam(const QString& AName)
{
    // A missing system service reads every parameter as false, which hides the payment actions and
    // keeps the discount read-only.
    return OzySysService && OzySysService->GetSysParamAsBoolean(AName, false);
}

IVoiceClinFee* Voice()
{
    // Null when the clinic service is absent; callers test the result each time instead of keeping
    // it.
    return OzyClinService ? OzyClinService->VoiceClinFee : nullptr;
}

} // namespace clinfeetake

// --- TClinRecSelectDialog ---

TClinRecSelectDialog::TClinRecSelectDialog(QObject* AOwner) : TCheckListDialog(AOwner) {}

void TClinRecSelectDialog::BuildDialog()
{
    // The base check list builds the list and OK button first; the total edit is then added to the
    // same dialog group.
    TCheckListDialog::BuildDialog();
    setWindowTitle(QStringLiteral("选择处方"));
    SetItemHeight(30);
    OKButton()->setDefault(true);
    m_totalEdit = new TcxMaskEdit(this);
    m_totalEdit->setObjectName(QStringLiteral("TotalEdit"));
    m_totalEdit->setReadOnly(true);
    m_totalEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_totalEdit->setFocusPolicy(Qt::NoFocus);
    QFont font = m_totalEdit->font();
    font.setPointSize(30);
    m_totalEdit->setFont(font);
    QPalette palette = m_totalEdit->palette();
    palette.setColor(QPalette::Text, Qt::blue);
    m_totalEdit->setPalette(palette);
    // Aligned to the bottom of the group so the large blue total stays under the list.
    TdxLayoutItem* item = ViewLayout()->CreateItem(m_totalEdit, QStringLiteral("总金额:"), DialogGroup());
    item->SetAlignHorz(ahClient);
    item->SetAlignVert(avBottom);
}

bool TClinRecSelectDialog::ExecuteFor(const QString& AClinID)
{
    m_clinID = AClinID;
    TcxCheckListBox* list = CheckListBox();
    // Loading ticks every item: that is no change of the cashier's.
    QObject::disconnect(m_tickWatch);
    list->clear();
    for (int i = 0; i < CheckStrings().Count(); ++i)
        list->AddItem(CheckStrings().Names(i), true);
    // One server price for the fully ticked list, computed before the tick watch is connected
    // again.
    UpdateTotal();
    m_tickWatch = connect(list, &QListWidget::itemChanged, this, [this] { UpdateTotal(); });
    // The items are loaded already; the check list's own Execute would load them again.
    return TBaseDialog::Execute();
}

void TClinRecSelectDialog::UpdateTotal()
{
    // The ticked values go to the server joined with ","; an empty join is sent as it is. The
    // result is kept in m_total and shown with "#,##0.00", so 1234.5 appears as "1,234.50".
    m_total = ClinService()->CalcRecipePrice(m_clinID, GetCheckedValue(QLatin1Char(',')));
    m_totalEdit->setText(rtl::FormatCurr(QStringLiteral("#,##0.00"), m_total));
}

// --- TClinFeeTakeDialog ---

TClinFeeTakeDialog::TClinFeeTakeDialog(QObject* AOwner) : TBaseDialog(AOwner) {}

TClinFeeTakeDialog::~TClinFeeTakeDialog() = default;

void TClinFeeTakeDialog::BuildDialog()
{
    using namespace clinfeetake;
    TBaseDialog::BuildDialog();
    // 1.
    SetImageName(QStringLiteral("misc\\ClinFee.png"));
    setWindowTitle(QStringLiteral("门诊收费"));
    // 2. Only this dialog's invoice prints report here (see FinishTakenInvoice).
    FastReport()->SetOnPrintReport(this, [this](QObject*) {
        // m_clinFeeID is set only after a take, either by DoDialogOK or by the take handler
        // through SetClinFeeID, so prints before any take report nothing.
        if (!m_clinFeeID.isEmpty())
            ClinService()->FeePrintAfter(m_clinFeeID);
    });
    QList<TAction*> actions;
    // 3.
    TBaseOperation* extension = AppCore ? AppCore->Operations()->SearchOperation(kExtendOperation) : nullptr;
    // Without the registered operation no extension action is built, and ExtendAction stays null.
    if (extension) {
        m_extendAction = BuildAction(
            extension->Caption(), QStringLiteral("clin_fee_extend"), QString(), {},
            [this](QObject*) { PayByExtension(); }, {}, BTN_SHOWCAPTION);
        // Built even when hidden, so the system parameter only decides visibility.
        m_extendAction->setVisible(SysParam(QStringLiteral("Clin.Fee.PayAsExtend")));
        actions << m_extendAction.data();
    }
    // 4.
    const auto payAction = [this](const QString& ACaption, const QString& AImage, const QString& APayTypeID,
                                  const QString& AParam) {
        // Each action captures its pay type by value; "4" is the bank card, "10" Alipay and "11"
        // WeChat, matching the branches in PayBy.
        TAction* action = BuildAction(
            ACaption, AImage, QString(), {}, [this, APayTypeID](QObject*) { PayBy(APayTypeID); }, {},
            BTN_SHOWCAPTION);
        action->setVisible(SysParam(AParam));
        return action;
    };
    m_posAction = payAction(QStringLiteral("POS支付"), QStringLiteral("clin_fee_pos"), QStringLiteral("4"),
                            QStringLiteral("Clin.Fee.PayAsPos"));
    m_zfbAction = payAction(QStringLiteral("支付宝支付"), QStringLiteral("clin_fee_zfb"),
                            QStringLiteral("10"), QStringLiteral("Clin.Fee.PayAsZFB"));
    m_wxAction = payAction(QStringLiteral("微信支付"), QStringLiteral("clin_fee_wx"), QStringLiteral("11"),
                           QStringLiteral("Clin.Fee.PayAsWX"));
    actions << m_posAction.data() << m_zfbAction.data() << m_wxAction.data();

    // 5. The working header: never fetched, never logged, opened once.
    m_feeMaster = new TcdClinFeeMaster(this);
    // With no records fetched, the only row is the one ExecuteFee inserts; change logging is off
    // because the header goes to the server as XML and is never applied.
    m_feeMaster->SetMaxRecords(0);
    m_feeMaster->SetLogChanges(false);
    m_feeMaster->Open();
    // Builds a field-change handler that forwards the whole header to one voice method; the voice
    // service is looked up again at each change.
    const auto tell = [this](void (IVoiceClinFee::*AMethod)(TcdClinFeeMaster*)) {
        return [this, AMethod](da::TDAField*) {
            if (IVoiceClinFee* voice = Voice())
                (voice->*AMethod)(m_feeMaster);
        };
    };
    m_feeMaster->OnPosMoneyChange = tell(&IVoiceClinFee::PosMoneyChanged);
    m_feeMaster->OnOtherMoneyChange = tell(&IVoiceClinFee::OtherMoneyChanged);
    m_feeMaster->OnGetMoneyChange = tell(&IVoiceClinFee::GetMoneyChanged);
    // 6. The discount is the server's unless the hospital lets the cashier change it.
    if (da::TDAField* discount = m_feeMaster->Table()->FindField(QStringLiteral("DiscountMoney")))
        discount->CustomAttributes().SetValues(QStringLiteral("Options.Editing"),
                                               SysParam(QStringLiteral("Clin.Fee.IsEditDiscountMoney"))
                                                   ? QStringLiteral("-1")
                                                   : QStringLiteral("0"));
    // 7.
    TdxLayoutGroup* group = DialogGroup()->CreateGroup(QStringLiteral("收费信息"));
    group->SetShowBorder(true);
    group->SetAlignHorz(ahClient);
    group->SetAlignVert(avClient);
    if (DevExpress)
        DevExpress->BuildFormView(group, m_feeMaster, QString());
    TdxLayoutGroup* tools = BottomGroup()->CreateGroup();
    tools->SetShowBorder(false);
    tools->SetLayoutDirection(ldHorizontal);
    tools->SetAlignHorz(ahLeft);
    BuildLayoutToolBar(tools, actions);
    // 8.
    m_payDialog = CreateView<TClinPayDialog>(this);
}

bool TClinFeeTakeDialog::ExecuteFee(TClinCashierView* AView, int AFeeTypeID, rtl::Currency AYBMoney,
                                    TClinFeeTakeEvent AOnFeeTake)
{
    m_view = AView;
    // A fresh row for each charge; the fee type and the insurance money are set before pricing so
    // that CalcDiscount and CashMoney see them.
    m_feeMaster->Insert();
    m_feeMaster->SetFeeTypeID(AFeeTypeID);
    m_feeMaster->SetYBMoney(AYBMoney);
    OnFeeTake = std::move(AOnFeeTake);
    bool result = false;
    try {
        const QString clinID = AView->Reg()->GetClinID();
        const QString recipes = AView->RecipeIDList();
        m_feeMaster->SetSumPrice(ClinService()->CalcRecipePrice(clinID, recipes));
        m_feeMaster->SetDiscountMoney(ClinService()->CalcDiscount(clinID, recipes, QString(), AFeeTypeID));
        const rtl::Currency cash = m_feeMaster->CashMoney();
        // A negative cash share is shown as nothing to collect: CashMoney of -5.00 gives GetMoney
        // 0.00, and 12.30 gives 12.30.
        m_feeMaster->SetGetMoney(cash > rtl::Currency() ? cash : rtl::Currency());
        if (IVoiceClinFee* voice = clinfeetake::Voice())
            voice->FeeStarted(m_feeMaster);
        // FeeFinished is reached only when Execute returns; an exception skips it and goes to the
        // catch.
        result = Execute();
        if (IVoiceClinFee* voice = clinfeetake::Voice())
            voice->FeeFinished(m_feeMaster);
    } catch (...) {
        // The working row is discarded before the exception travels on, so the next ExecuteFee
        // starts from an empty header.
        m_feeMaster->Cancel();
        throw;
    }
    m_feeMaster->Cancel();
    return result;
}

void TClinFeeTakeDialog::PayBy(const QString& APayTypeID)
{
    // m_view is a guarded pointer; once the cashier view is gone the payment is not started.
    TClinCashierView* view = m_view;
    if (!view)
        return;
    // ExecutePay returns however the payment dialog closed, and the header then takes the sum of
    // that type's uncancelled payments not yet on an invoice. The field is replaced, not added to.
    m_payDialog->ExecutePay(view->Reg(), APayTypeID);
    if (APayTypeID == QLatin1String("4")) {
        m_feeMaster->SetPosMoney(m_payDialog->PayPOSMoney());
    } else if (APayTypeID == QLatin1String("10")) {
        m_feeMaster->SetETCMoney3(m_payDialog->PayZFBMoney());
        m_feeMaster->SetETCType3(QStringLiteral("10"));
    } else if (APayTypeID == QLatin1String("11")) {
        m_feeMaster->SetETCMoney2(m_payDialog->PayWXMoney());
        m_feeMaster->SetETCType2(QStringLiteral("11"));
    }
}

void TClinFeeTakeDialog::PayByExtension()
{
    TBaseOperation* extension =
        AppCore ? AppCore->Operations()->SearchOperation(clinfeetake::kExtendOperation) : nullptr;
    if (!extension || !m_view)
        return;
    // Command 3 gets the header, the registration and the prescription list; the operation itself
    // decides what it writes into the header.
    extension->Execute(
        3, {rtl::VarFromObject(m_feeMaster), rtl::VarFromObject(m_view->Reg()), m_view->RecipeIDList()});
}

void TClinFeeTakeDialog::DoDialogOK(QObject* Sender)
{
    using namespace clinfeetake;
    // Everything up to the take may throw; then TBaseDialog::DoDialogOK is never reached and the
    // dialog stays open with no invoice made.
    TcdClinReg* reg = m_view->Reg();
    const QString clinID = reg->GetClinID();
    const QString recipes = m_view->RecipeIDList();
    Log(QStringLiteral("门诊收费开始..."), mtInfo, 0);
    // The server's check runs before the plug-ins and the take, so a refused charge notifies
    // nothing.
    ClinService()->FeeTakeCheck(clinID, recipes, m_feeMaster);
    if (ClinFeePlugins)
        ClinFeePlugins->BeforeFeeTake(reg, m_feeMaster);
    // A take handler replaces the server's take and must store the new number with SetClinFeeID,
    // since the log, print and audit use m_clinFeeID.
    if (OnFeeTake)
        OnFeeTake(this);
    else
        m_clinFeeID = ClinService()->FeeTake(clinID, recipes, m_feeMaster);
    // The invoice exists from here on: whatever fails now must not leave the dialog open for a
    // second take, nor have the caller unlock charged prescriptions.
    try {
        // Only std::exception is caught here; the message names the invoice so the cashier knows
        // it was charged.
        FinishTakenInvoice();
    } catch (const std::exception& e) {
        const QString message = rtl::ExceptionMessage(e);
        Log(QStringLiteral("门诊收费后续处理失败|") + m_clinFeeID + QStringLiteral("|") + message, mtError,
            0);
        ShowError(QStringLiteral("发票 %1 已收费，后续处理失败：%2").arg(m_clinFeeID, message));
    }
    // Reached after any std::exception from FinishTakenInvoice as well, so ExecuteFee returns true
    // once an invoice exists.
    TBaseDialog::DoDialogOK(Sender);
}

void TClinFeeTakeDialog::FinishTakenInvoice()
{
    using namespace clinfeetake;
    TcdClinReg* reg = m_view->Reg();
    // Log code 1 marks the success entry with the invoice number, the money received and the
    // change.
    Log(QStringLiteral("门诊收费成功|") + m_clinFeeID + QStringLiteral("\r\n收款：") +
            rtl::CurrToStr(m_feeMaster->GetMoney()) + QStringLiteral("\r\n找零：") +
            rtl::CurrToStr(m_feeMaster->ChargeMoney()),
        mtInfo, 1);
    {
        // The scope makes the dialog the print owner only while PrintFee runs, which is what lets
        // the report handler in BuildDialog count this print.
        TPrintScope scope(this);
        ClinService()->PrintFee(m_clinFeeID);
    }
    if (ClinFeePlugins)
        ClinFeePlugins->AfterFeeTake(reg, m_clinFeeID);
    Log(QStringLiteral("门诊收费完成."), mtInfo, 0);
    // The audit is optional; when it refuses the fee sign, the exception goes up to DoDialogOK and
    // is shown there as a failure after the take.
    if (IZNSHClinAudit* audit = ClinService()->ZNSHClinAudit)
        if (!audit->UpdateFeeSign(m_clinFeeID, QStringLiteral("1")))
            throw rtl::Exception(QStringLiteral("医保智能审核：修改处方计费标记错误！"));
}
