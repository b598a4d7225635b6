#pragma once
// TClinFeeQueryView ("clin_fee_query"): the invoices of a period (every operator's for a holder
// of "4050", else the user's own), of a typed number or of a charging hand-in. It reprints the
// selected invoices (asking first when the focused one was printed before), counts each printed
// invoice on the server, opens an invoice's lines and issues VAT invoices through the plug-in.
// Plug-in operations sharing 0x20000000 put their controls on its tool bar.

#include "client/OzyClient_Clinic/core/ClinData.h"

#include "framework/App_DAView/views/GridDataViews.h"

#include "platform/widgets/controls/Editors.h"

#include <QPointer>

class TClinFeeQueryView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TClinFeeQueryView(QObject* AOwner = nullptr);

    TcdClinFeeMaster* FeeData() const { return m_feeData; }
    TcxMaskEdit* NumberEdit() const { return m_numberEdit; }
    TAction* DetailAction() const { return m_detailAction; }
    TAction* VATInvoiceAction() const { return m_vatAction; }

    int GetPluginFlag() override;

    // The invoices of the period by their numbers.
    void DataQuery() override;
    // The invoice of that number.
    void QueryByNumber(const QString& AClinFeeID);
    // "该发票号:[%s]已打印%d次,是否继续打印？" for a focused invoice printed before (No prints
    // nothing), then the grid's print of the selected invoices; each invoice that reaches the
    // printer is counted with FeePrintAfter.
    void DataPrint() override;
    // "查看明细": the invoice-line query with ExecOpenByClinFeeID and the current invoice.
    void ShowDetail();
    // "增值税发票": the plug-in's VAT invoice for the current row, when a plug-in is there.
    void IssueVATInvoice();
    // ExecOpenByBalanceID: the invoices of that hand-in; ExecOpenByClinFeeID: that invoice;
    // both then show the view.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;

protected:
    void BuildView() override;
    void BuildActions() override;

private:
    QString CurrentClinFeeID();

    QPointer<TcdClinFeeMaster> m_feeData;
    QPointer<TcxMaskEdit> m_numberEdit;
    TAction* m_detailAction = nullptr;
    TAction* m_vatAction = nullptr;
    // "SK.AutoRun", read once when the actions are made.
    bool m_vatAutoRun = false;
};
