#pragma once
// The money side after the settlement. TcvHospFeeDetail ("hosp_feedetail_query") lists fee lines
// of the own office, of one inpatient or of one settlement, and reverses a quantity of a line
// ("冲减费用"). TcvHospSignBill ("住院挂账处理", made by the settlement operation's action
// "挂账处理") settles a patient's on-account invoice against chosen prepayments and prints the
// invoice. TcvHospPaymentBalance ("hosp_payment_balance") and TcvHospFeeBalance
// ("hosp_feemaster_balance") hand in the operator's prepayments or settlements not handed in up
// to the end date as one hand-in bill ("确定结算", which previews the bill).

#include "client/OzyClient_Hosp/HospPlugins.h"
#include "client/OzyClient_Hosp/core/HospMoneyData.h"

#include "framework/App_Class/views/BaseDialog.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

class TAction;
class TBaseView;
class TCustomData;
class TcxMaskEdit;

class TcvHospFeeDetail : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvHospFeeDetail(QObject* AOwner = nullptr);
    ~TcvHospFeeDetail() override;

    TcxMaskEdit* NumberEdit() const { return m_numberEdit; }
    TAction* ReverseAction() const { return m_reverseAction; }
    // 1 the own office, 2 one inpatient number, 3 one settlement (QueryValue its HospFeeID).
    int QueryID() const { return m_queryID; }
    QString QueryValue() const { return m_queryValue; }

    // A typed number: that patient's lines; otherwise the own office's, of the query date.
    void DataQuery() override;
    void QueryByNumber();
    void RunQuery();
    // Asks for a quantity (digits with at most one point, the line's quantity offered) and has
    // the server reverse it; the line is marked cancelled locally, the audit plug-in told, and
    // the reversal logged. A refusal raises before the line is marked.
    void ReverseFee();
    // The list has rows and the current line is not cancelled.
    bool CanReverse();
    // 3 [calling view], 520 [HospID]: that patient's lines, shown; 521 [HospID, HospFeeID]:
    // the lines of that settlement, shown.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;

protected:
    void BuildActions() override;
    void BuildView() override;

private:
    QPointer<TcxMaskEdit> m_numberEdit;
    TAction* m_reverseAction = nullptr;
    int m_queryID = 1;
    QString m_queryValue;
};

class TcvHospSignBill : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TcvHospSignBill(QObject* AOwner = nullptr);
    ~TcvHospSignBill() override;

    TBaseView* CallingView() const { return m_callingView; }
    QString HospID() const { return m_hospID; }
    // The on-account record: BillMoney, PrepayMoney and PayMoney = BillMoney - PrepayMoney.
    TCustomData* BillData() const { return m_billData; }
    TcdHospFeeMaster* Invoices() const { return m_invoices; }
    TcdHospPayment* Prepayments() const { return m_prepayments; }
    TTableGridDataView* InvoiceView() const { return m_invoiceView; }
    TTableGridDataView* PrepayView() const { return m_prepayView; }

    // BillMoney := the current invoice's PayMoney (each move in the invoice list).
    void TakeInvoice();
    // PrepayMoney := the exact sum of the ticked prepayments (each posted tick).
    void UpdatePrepay();
    // 3 [calling view]: the on-account invoices and unused prepayments of the calling list's
    // current patient, in the dialog; no current patient: nothing.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;

protected:
    void BuildDialog() override;
    // Asks, settles the current invoice against the ticked prepayments, closes, logs and prints
    // the invoice (always). A refusal propagates and the dialog stays open.
    void DoDialogOK(QObject* Sender) override;

private:
    QPointer<TBaseView> m_callingView;
    QString m_hospID;
    QPointer<TCustomData> m_billData;
    QPointer<TcdHospFeeMaster> m_invoices;
    QPointer<TcdHospPayment> m_prepayments;
    QPointer<TTableGridDataView> m_invoiceView;
    QPointer<TTableGridDataView> m_prepayView;
};

// The two hand-in views: only the end date is shown, and "确定结算" (enabled while the list is
// open with rows) hands in everything listed up to the start of the day after it.
class THospBalanceView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit THospBalanceView(QObject* AOwner = nullptr);

    TAction* BalanceAction() const { return m_balanceAction; }
    bool BalanceEnabled();
    // Asks "确定结算吗?"; on Yes hands in, logs the bill number, and lists again whether the
    // hand-in succeeded or not (a refusal then reaches the caller).
    void DoBalance();
    // The operator's rows not handed in up to the end of the end date.
    void DataQuery() override;

protected:
    void BuildView() override;
    void BuildActions() override;
    virtual TCustomData* CreateBalanceData() = 0;
    virtual void OpenBalanceData(const QString& AOpID, const QDateTime& AEndBefore) = 0;
    // The server's hand-in (which previews its bill); the new BalanceID.
    virtual int RunBalance(const QDateTime& AEndBefore) = 0;
    // "住院预收缴款成功|单号=" or "住院收费缴款成功|单号=".
    virtual QString DoneText() const = 0;

private:
    TAction* m_balanceAction = nullptr;
};

class TcvHospPaymentBalance : public THospBalanceView
{
    Q_OBJECT
public:
    explicit TcvHospPaymentBalance(QObject* AOwner = nullptr);
    TcdHospPayment* PaymentData() const;

protected:
    TCustomData* CreateBalanceData() override;
    void OpenBalanceData(const QString& AOpID, const QDateTime& AEndBefore) override;
    int RunBalance(const QDateTime& AEndBefore) override;
    QString DoneText() const override { return QStringLiteral("住院预收缴款成功|单号="); }
};

class TcvHospFeeBalance : public THospBalanceView
{
    Q_OBJECT
public:
    explicit TcvHospFeeBalance(QObject* AOwner = nullptr);
    TcdHospFeeMaster* FeeData() const;

protected:
    TCustomData* CreateBalanceData() override;
    void OpenBalanceData(const QString& AOpID, const QDateTime& AEndBefore) override;
    int RunBalance(const QDateTime& AEndBefore) override;
    QString DoneText() const override { return QStringLiteral("住院收费缴款成功|单号="); }
};
