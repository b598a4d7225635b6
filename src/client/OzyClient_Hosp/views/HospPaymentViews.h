#pragma once
// Prepayments and payment lines. TcvHospPaymentAdd ("hosp_payment_add", a command of the
// admission and discharge list) takes one prepayment for the calling list's patient, prints its
// receipt and, with a card terminal plugged in, confirms or reverses the terminal's transaction.
// TcvHospPayment ("hosp_payment") lists prepayments by inpatient number, by the period of their
// numbers (YYYYMMDD....) or by hand-in bill. TcvHospPayDialog is the settlement's payment-line
// dialog: each "支付" books one terminal payment as a line of the patient's unsettled payments,
// a double click books the refund of a line; the dialog stays open for further payments.

#include "client/OzyClient_Hosp/HospPlugins.h"

#include "framework/App_Class/views/BaseDialog.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>
#include <QString>

class TAction;
class TCustomData;
class TcdHospPayment;
class TcxMaskEdit;

class TcvHospPaymentAdd : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TcvHospPaymentAdd(QObject* AOwner = nullptr);
    ~TcvHospPaymentAdd() override;

    QString HospID() const { return m_hospID; }
    // The number of the last stored prepayment ('' before the first).
    QString PayID() const { return m_payID; }
    // The one local "Hosp_Payment" record the form edits.
    TCustomData* PrepayData() const { return m_prepayData; }
    // The card terminal's transaction number (0: no terminal payment). The dialog clears it on
    // every OK; a terminal step that sets it before storing makes the confirm or reverse run.
    int PosTranNo() const { return m_posTranNo; }
    void SetPosTranNo(int AValue) { m_posTranNo = AValue; }
    QString PosRef() const { return m_posRef; }
    void SetPosRef(const QString& AValue) { m_posRef = AValue; }

    // 3 [calling view]: the record reset for the calling view's current patient and the dialog
    // shown; no current patient (or no view): nothing.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;

protected:
    void BuildDialog() override;
    // Asks, numbers and stores the prepayment. A refusal is shown, the terminal payment (if
    // any) reversed, and the dialog stays open with the record; nothing printed or logged.
    void DoDialogOK(QObject* Sender) override;

private:
    // The step that stores; split out so that the terminal sees its failure.
    void StorePrepay();

    QString m_hospID;
    QString m_payID;
    QPointer<TCustomData> m_prepayData;
    int m_posTranNo = 0;
    QString m_posRef;
};

class TcvHospPayment : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvHospPayment(QObject* AOwner = nullptr);
    ~TcvHospPayment() override;

    TcxMaskEdit* NumberEdit() const { return m_numberEdit; }
    TcdHospPayment* PaymentData() const;

    // A typed number: that patient's prepayments; otherwise those numbered within the period
    // (the end day included).
    void DataQuery() override;
    // The list has rows and the current one was taken by this operator.
    bool CanPrint() override;
    // 3 [calling view], 520 [HospID]: that patient, shown; 512 [BalanceID]: the rows of that
    // hand-in, shown; 255: the form view's tool bar hidden.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;

protected:
    void BuildView() override;

private:
    QPointer<TcxMaskEdit> m_numberEdit;
};

class TcvHospPayDialog : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TcvHospPayDialog(QObject* AOwner = nullptr);
    ~TcvHospPayDialog() override;

    // The patient and the payment type the lines are booked for; both are needed before
    // LoadLines.
    QString HospID() const { return m_hospID; }
    void SetHospID(const QString& AValue) { m_hospID = AValue; }
    QString PayTypeID() const { return m_payTypeID; }
    void SetPayTypeID(const QString& AValue) { m_payTypeID = AValue; }
    // The number of the last payment line booked.
    QString PayID() const { return m_payID; }
    // The terminal's reference of the last payment ('' at first and after a failed one).
    QString TranID() const { return m_tranID; }
    TCustomData* PayData() const { return m_payData; }
    TCustomData* PayLines() const { return m_payLines; }
    TTableGridDataView* PayView() const { return m_payView; }
    TAction* QueryAction() const { return m_queryAction; }

    // The unsettled, uncancelled lines of the patient and type; the entry record prepared for
    // the next payment by this operator.
    void LoadLines();
    // "支付信息查询": the terminal is asked about the listed lines, which are then reloaded.
    void QueryPos();
    // Books the refund of the current line as a negative line for the finance office to confirm
    // (no terminal refund); an empty list books nothing.
    void RefundLine();

protected:
    void BuildDialog() override;
    // "支付": one terminal payment booked as a line; the dialog stays open.
    void DoDialogOK(QObject* Sender) override;
    // At the top left of the screen, its designed place.
    void DoDialogShow(QObject* Sender) override;

private:
    QString m_hospID;
    QString m_payID;
    QString m_payTypeID;
    QString m_tranID;
    QPointer<TCustomData> m_payData;
    QPointer<TCustomData> m_payLines;
    QPointer<TTableGridDataView> m_payView;
    QPointer<TAction> m_queryAction;
};
