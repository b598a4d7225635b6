#pragma once
// The discharge settlement. TcvHospFeeDialog ("hosp_feemaster_take", through TOperationHospFee)
// shows the settlement record the server prepares for the calling list's current patient, the
// patient's unused prepayments and settled invoices, splits the money between insurance,
// prepayments, other payments and cash, asks the server how a refund goes back, and on OK has the
// server check and take the settlement and prints the invoice. A pre-handler registered for the
// patient's type (HospPlugins.h) may take the settlement over; it then calls ExecuteFee with its
// own charge type and a take handler. The patient carries sign 4 on the server while the dialog
// is open and sign 5 after it, whatever the outcome.
//
// TcvHospFeeMaster ("hosp_feemaster_query") lists settlements by period, invoice number,
// inpatient number or hand-in bill, and cancels them ("取消收费").

#include "client/OzyClient_Hosp/HospPlugins.h"
#include "client/OzyClient_Hosp/core/HospMoneyData.h"
#include "client/OzyClient_Hosp/views/HospBillViews.h"
#include "client/OzyClient_Hosp/views/HospPaymentViews.h"

#include "framework/App_Class/views/BaseDialog.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include "platform/rtl/Currency.h"

#include <QPointer>
#include <QString>

class TCustomData;
class TTableGridDataView;
class TcxCheckBox;
class TcxMaskEdit;
class TdxLayoutGroup;

class TcvHospFeeDialog : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TcvHospFeeDialog(QObject* AOwner = nullptr);
    ~TcvHospFeeDialog() override;

    // 3 [calling view]: settles the view's current patient (its pre-handler's result, or the
    // ordinary settlement's); an empty Variant when the view has no current patient, and then
    // no sign is sent. Other commands only do the base behaviour.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;
    // Shows the dialog for HospID with that charge type (100 ordinary, 700 national insurance)
    // and fund amounts; ATakeHandler runs in the OK road after the server's check and before
    // the take. YBID and XNHID start at 0. True when the settlement was taken.
    bool ExecuteFee(int FeeTypeID, rtl::Currency YBMoney, rtl::Currency XNHMoney,
                    const THospFeeTakeEvent& ATakeHandler);
    // PrepayMoney := the exact sum of PayMoney over the ticked prepayments.
    void UpdatePrepayMoney();
    // CashMoney and ChargeMoney from the money fields, then the refund split (CalcRefund).
    // Its own writes start nothing.
    void RecalcMoney();
    // The server's split of ChargeMoney over cash, terminal, WeChat and Alipay into the Rtn*
    // fields, for the ticked prepayments, cash first when the box is checked.
    void CalcRefund();

    // The view that asked for the settlement; its view data is the patient list.
    TBaseView* CallingView() const { return m_callingView; }
    QString HospID() const { return m_hospID; }
    QString InvoiceID() const { return m_invoiceID; }
    TCustomData* FeeData() const { return m_feeData; }
    TcdHospPayment* Prepayments() const { return m_prepayments; }
    TcdHospFeeMaster* Invoices() const { return m_invoices; }
    TTableGridDataView* PrepayView() const { return m_prepayView; }
    TTableGridDataView* InvoiceView() const { return m_invoiceView; }
    TdxLayoutGroup* RecordGroup() const { return m_recordGroup; }
    // The insurance settlement's ID, written by the take handler (0 = none).
    int YBID() const { return m_ybid; }
    void SetYBID(int AValue) { m_ybid = AValue; }
    int XNHID() const { return m_xnhid; }
    void SetXNHID(int AValue) { m_xnhid = AValue; }
    const THospFeeTakeEvent& TakeHandler() const { return m_takeHandler; }
    TcvHospPayDialog* PayDialog() const { return m_payDialog; }
    TcxCheckBox* CashFirstBox() const { return m_cashFirstBox; }
    // The patient list of the calling view (nullptr without one).
    TCustomData* Patient() const;

protected:
    void BuildDialog() override;
    // Asks, then check, take handler, take, log, hook, print, close. Any refusal propagates and
    // leaves the dialog open with what was done so far.
    void DoDialogOK(QObject* Sender) override;

private:
    void HookMoneyFields();
    QString SelectedPrepayIDs();

    // In the order the settlement's members are listed.
    QPointer<TBaseView> m_callingView;
    QString m_hospID;
    QString m_invoiceID;
    QPointer<TCustomData> m_feeData;
    QPointer<TcdHospPayment> m_prepayments;
    QPointer<TcdHospFeeMaster> m_invoices;
    QPointer<TTableGridDataView> m_prepayView;
    QPointer<TTableGridDataView> m_invoiceView;
    QPointer<TdxLayoutGroup> m_recordGroup;
    int m_ybid = 0;
    int m_xnhid = 0;
    THospFeeTakeEvent m_takeHandler;
    QPointer<TcvHospPayDialog> m_payDialog;
    QPointer<TcxCheckBox> m_cashFirstBox;

    bool m_recalculating = false;
};

// The settlement operation: forwards its commands to the dialog and adds two commands beside its
// own on the host view: "挂账处理" (the on-account dialog for the host's patient) and "去门诊"
// (the outpatient charging of the patient's registration, when that module is there).
class TOperationHospFee : public TViewOperation
{
    Q_OBJECT
public:
    explicit TOperationHospFee(const QString& AID, TOperations* AOwner = nullptr);
    ~TOperationHospFee() override;

    // The view that collected this operation last ("PluginContainer"); nullptr before.
    TBaseView* HostView() const;
    // Made on first use, owned by the application.
    TcvHospSignBill* SignBill() const { return m_signBill; }
    TAction* SignBillAction() const { return m_signBillAction; }
    TAction* ClinicAction() const { return m_clinicAction; }
    // "挂账处理" and "去门诊" as the actions run them.
    void RunSignBill();
    void RunClinic();

private:
    QPointer<TcvHospSignBill> m_signBill;
    QPointer<TAction> m_signBillAction;
    QPointer<TAction> m_clinicAction;
};

class TcvHospFeeMaster : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvHospFeeMaster(QObject* AOwner = nullptr);
    ~TcvHospFeeMaster() override;

    TcdHospFeeMaster* FeeMaster() const;
    TcxMaskEdit* InvoiceEdit() const { return m_invoiceEdit; }
    TcxMaskEdit* NumberEdit() const { return m_numberEdit; }

    // The period's settlements (FeeTime from the begin date to the end of the end date); only
    // the user's own unless the user holds "5050".
    void DataQuery() override;
    // "取消收费" is offered for any listed settlement.
    bool CanCancel() override;
    // Asks, then cancels the current settlement (two log entries, the procedure, the hook). The
    // list is not refreshed: the server refuses a second cancel.
    void DataCancel() override;
    // The current settlement's fee lines ("hosp_feedetail_query", 521 with HospID, HospFeeID).
    void ShowFeeLines();
    // 3 [calling view], 512 [BalanceID], 520 [HospID], 521 [HospFeeID]: open and show.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;
    int GetPluginFlag() override { return iHospFeeMasterPluginFlag; }
    TdxLayoutGroup* GetPluginGroup(TBaseOperation*) override { return ToolBarGroup(); }

protected:
    void BuildView() override;

private:
    void OpenByHospID(const QString& AHospID);
    void Show();

    QPointer<TcxMaskEdit> m_invoiceEdit;
    QPointer<TcxMaskEdit> m_numberEdit;
};
