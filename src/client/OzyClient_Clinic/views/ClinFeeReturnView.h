#pragma once
// The refund station ("clin_fee_return"): the clerk enters an invoice number, the server
// prepares the lines that can still come back, a double-click marks or unmarks a whole
// prescription, "准备退费" (code "9258") opens the refund dialog with the money to give back,
// the clerk ticks the stored payments to refund (or cancels a terminal payment), and OK makes
// the refund invoice on the server. Charging plug-ins are told before and after; the refund
// invoice is printed and each print of it is counted on the server.
//
// Once the server has made the refund invoice, nothing later (log, print, plug-in, audit) can
// keep the dialog open: such a failure is shown and logged and the dialog closes with OK, so a
// second OK never refunds again.

#include "client/OzyClient_Clinic/core/ClinData.h"

#include "framework/App_Class/views/BaseDialog.h"
#include "framework/App_Common/Action.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include <QLabel>
#include <QPointer>
#include <QString>

#include <functional>

class TcxMaskEdit;
class TClinFeeReturnDialog;

class TClinFeeReturnDialog : public TBaseDialog
{
    Q_OBJECT
public:
    // The refund handler: called by OK after the server's check, with the dialog.
    using TReturnEvent = std::function<void(TClinFeeReturnDialog* Sender)>;

    explicit TClinFeeReturnDialog(QObject* AOwner = nullptr);
    ~TClinFeeReturnDialog() override;

    // Runs one refund of AClinFeeID (AFeeMaster: its header) with a working row in
    // ReturnMaster that is cancelled at the end in every case; true when closed with OK.
    bool ExecuteReturn(const QString& AClinFeeID, TcdClinFeeMaster* AFeeMaster, TReturnEvent AOnReturn);

    TcdClinFeeMaster* ReturnMaster() const { return m_returnMaster; }
    TCustomData* PayData() const { return m_payData; }
    TTableGridDataView* PayView() const { return m_payView; }
    TcdClinFeeMaster* FeeMaster() const { return m_feeMaster; }
    QString OldFeeID() const { return m_oldFeeID; }
    // The PayIDs of the ticked payments, joined with ",".
    QString PayIDList() const { return m_payIDList; }
    // The number drawn when a payment was last cancelled (it goes only to the terminal).
    QString NewPayID() const { return m_newPayID; }
    TReturnEvent OnReturn;

    // A tick changed: the ticked payments' money goes into PosMoney (card), ETCMoney2
    // (WeChat) and ETCMoney3 (Alipay) as the server counts it.
    void PaymentsChanged();
    // A double-click on a payment: cancels its transaction after the clerk agreed (through
    // the terminal for a transaction of the last day).
    void CancelPayment();

protected:
    void BuildDialog() override;
    // The server's check, the refund handler, then closed with OK.
    void DoDialogOK(QObject* Sender) override;

private:
    QString TickedPayIDs();

    QPointer<TcdClinFeeMaster> m_returnMaster;
    QPointer<TCustomData> m_payData;
    QPointer<TcdClinFeeMaster> m_feeMaster;
    TTableGridDataView* m_payView = nullptr; // a child of the dialog
    QString m_oldFeeID, m_payIDList, m_newPayID;
};

class TClinFeeReturnView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TClinFeeReturnView(QObject* AOwner = nullptr);
    ~TClinFeeReturnView() override;

    TCustomData* Lines() const { return m_lines; }
    TcdClinFeeMaster* Header() const { return m_header; }
    TTableGridDataView* HeaderView() const { return m_headerView; }
    TClinFeeReturnDialog* ReturnDialog() const { return m_returnDialog; }
    TcxMaskEdit* NumberEdit() const { return m_numberEdit; }
    QLabel* HintLabel() const { return m_hintLabel; }
    // nullptr for a user without "9258".
    TAction* PrepareAction() const { return m_prepareAction; }
    // The number of the last refund invoice.
    QString NewFeeID() const { return m_newFeeID; }

    // The lines of the header's invoice.
    void DataQuery() override;
    // The grid's answer, and only for an administrator or a line of the user's office.
    bool CanEdit() override;

    // The invoice of ANumber: its header, the server's preparation of its returnable lines,
    // the lines.
    void OpenInvoice(const QString& ANumber);
    // The double-click: every other line of the current line's prescription is marked with
    // its remaining quantity when it is at 0, else set to 0; lines that cannot come back
    // (ReturnSign) are left alone.
    void ToggleRecipeReturn();
    // "准备退费": the server's check of the marked lines, "请输入退费数量" when they come to
    // nothing, then the refund dialog.
    void PrepareReturn();
    // The refund handler the dialog calls on OK.
    void DoReturn(TClinFeeReturnDialog* ADialog);

protected:
    void BuildView() override;
    void BuildActions() override;

private:
    // A failure after the refund invoice was made: shown and logged, never raised.
    void ReportAfterReturn(const std::exception& AError);

    QPointer<TCustomData> m_lines;
    QPointer<TcdClinFeeMaster> m_header;
    TTableGridDataView* m_headerView = nullptr; // a child of the view
    QPointer<TClinFeeReturnDialog> m_returnDialog;
    QPointer<TcxMaskEdit> m_numberEdit;
    QPointer<QLabel> m_hintLabel;
    TAction* m_prepareAction = nullptr;
    QString m_newFeeID;
};
