#pragma once
// TClinFeeDetailQueryView ("clin_fee_detail_qry"): the invoice lines of one day, or of one typed
// invoice number (also sent by the invoice query with ExecOpenByClinFeeID).

#include "client/OzyClient_Clinic/core/ClinData.h"

#include "framework/App_DAView/views/GridDataViews.h"

#include "platform/widgets/controls/Editors.h"

#include <QPointer>

class TClinFeeDetailQueryView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TClinFeeDetailQueryView(QObject* AOwner = nullptr);

    TcdClinFeeDetail* DetailData() const { return m_detailData; }
    TcxMaskEdit* NumberEdit() const { return m_numberEdit; }

    // The lines of the one date shown.
    void DataQuery() override;
    // The lines of the invoice whose number the number edit holds.
    void QueryByNumber();
    // ExecOpenByClinFeeID puts the number into the number edit, queries it and shows the view.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;

protected:
    void BuildView() override;

private:
    QPointer<TcdClinFeeDetail> m_detailData;
    QPointer<TcxMaskEdit> m_numberEdit;
};
