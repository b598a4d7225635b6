#pragma once
// TClinPayDialog: the payment sub-dialog of charging. It takes one or more terminal payments
// of one type (bank card "4", Alipay "10", WeChat "11") for a registration, lists the
// payments of that type already made, and reports their sum when it closes. A double-click
// on a listed payment of an earlier day books its refund for the finance office to confirm.
//
// Also the payment calls the registration counter shares with it.

#include "framework/App_Class/views/BaseDialog.h"
#include "framework/App_Common/Action.h"
#include "framework/App_DAModel/CustomData.h"

#include "platform/rtl/Currency.h"

#include <QPointer>
#include <QString>

#include <functional>

class TOzyClinService;
class TTableGridDataView;
class TcdClinReg;

// The XML record text of a working record that records no changes: a pending edit is posted
// in the client only (such a table sends nothing on post).
QString ClinRecordXml(TCustomData* AData);
// The outpatient service object; raises "门诊服务不可用" before the organizer made it.
TOzyClinService* ClinService();
// A fresh payment number: output "PayID" of "Pro_Clin_Payment_GetID".
QString ClinPaymentGetID();
// Stores the payment record through "Pro_Clin_Payment_Add" under APayID, with the record's
// XML text (a pending edit is posted locally first). Server refusals propagate.
void ClinPaymentAdd(const QString& APayID, TCustomData* APayment);
// A new one-row "Pro_Clin_Payment_Help" record for the registration and payment type, with no
// change log and auto-edit on, opened by the parameters ClinID and PayTypeID.
TCustomData* OpenClinPaymentHelp(QObject* AOwner, const QString& AClinID, const QString& APayTypeID);
// A refund of the current row of APaid: a new payment record (owned by AOwner) holding that
// row's values with PayMoney negated, posted locally; the caller sets the refund's own fields
// before storing it.
TCustomData* NewClinRefundRecord(QObject* AOwner, TCustomData* APaid);
// A stored terminal payment (the payment record as stored) whose commit the terminal did not
// confirm: a cancelling record under a fresh number marks it cancelled on the server, so it
// never counts as money taken; then the terminal gives the money back (ARollback). The
// rollback runs also when the server cannot be told, and that failure propagates.
void CancelUnconfirmedClinPayment(TCustomData* APayment, const std::function<void()>& ARollback);

class TClinPayDialog : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TClinPayDialog(QObject* AOwner = nullptr);
    ~TClinPayDialog() override;

    // Shows the dialog for the registration and payment type; when it closes (whatever the
    // button) the result of that type is the sum of the uncancelled listed payments.
    void ExecutePay(TcdClinReg* AReg, const QString& APayTypeID);

    TCustomData* PayData() const { return m_payData; }
    TCustomData* PaidData() const { return m_paidData; }
    TTableGridDataView* PaidView() const { return m_paidView; }
    TAction* QueryAction() const { return m_queryAction; }
    QString ClinID() const { return m_clinID; }
    QString PatientName() const { return m_patientName; }
    QString PayTypeID() const { return m_payTypeID; }
    QString PayID() const { return m_payID; }
    QString TranID() const { return m_tranID; }
    rtl::Currency PayPOSMoney() const { return m_payPOSMoney; }
    rtl::Currency PayZFBMoney() const { return m_payZFBMoney; }
    rtl::Currency PayWXMoney() const { return m_payWXMoney; }

    // Lists the payments of this type made for the registration and prepares the next one.
    void RefreshPay();
    // "支付信息查询": the terminal's information on the listed payments.
    void QueryPay();
    // The refund of the current listed payment (one of an earlier day).
    void RefundPaid();
    // The sum of AField over the uncancelled rows of the list, exactly.
    rtl::Currency PaidSum(const QString& AField);

protected:
    void BuildDialog() override;
    // One payment; the dialog stays open.
    void DoDialogOK(QObject* Sender) override;
    // At the top left of the screen, its designed place.
    void DoDialogShow(QObject* Sender) override;

private:
    void Pay();

    QPointer<TCustomData> m_payData, m_paidData;
    TTableGridDataView* m_paidView = nullptr; // a child of the dialog
    QPointer<TAction> m_queryAction;
    QString m_clinID, m_patientName, m_payTypeID, m_payID, m_tranID;
    rtl::Currency m_payPOSMoney, m_payZFBMoney, m_payWXMoney;
};
