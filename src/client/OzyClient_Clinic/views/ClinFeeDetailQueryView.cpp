/*
 * Fills a grid with invoice lines from one TcdClinFeeDetail, either for the single date the view
 * shows or for the invoice number typed into the tool-bar edit. The edit's callback, DataQuery and
 * the ExecOpenByClinFeeID command all reopen that same data and then resync the grid's selection.
 */
#include "client/OzyClient_Clinic/views/ClinFeeDetailQueryView.h"

#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinQuerySupport.h"

#include "platform/widgets/controls/Editors.h"

TClinFeeDetailQueryView::TClinFeeDetailQueryView(QObject* AOwner) : TTableGridDataView(AOwner) {}

void TClinFeeDetailQueryView::BuildView()
{
    TTableGridDataView::BuildView();
    SetOnlyOneDate();
    m_numberEdit = clinviews::AddToolBarEdit(this, QStringLiteral("发票号:"), true);
    clinviews::WrapInvoiceNumberEdit(m_numberEdit, [this](const QString&) { QueryByNumber(); });
    m_detailData = new TcdClinFeeDetail(this);
    SetViewData(m_detailData);
}

void TClinFeeDetailQueryView::DataQuery()
{
    if (!m_detailData)
        return;
    // BeginDate serves as both ends of the range, since SetOnlyOneDate leaves the view with one
    // date.
    const QDateTime day = BeginDate();
    m_detailData->OpenByDate(day, day);
    SyncSelection();
}

void TClinFeeDetailQueryView::QueryByNumber()
{
    if (!m_detailData || !m_numberEdit)
        return;
    m_detailData->OpenByClinFeeID(m_numberEdit->Text().trimmed());
    SyncSelection();
}

rtl::Variant TClinFeeDetailQueryView::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    if (CommandID == ExecOpenByClinFeeID && !Param.isEmpty()) {
        // The edit is filled first because QueryByNumber reads the number back from it rather than
        // from the parameter.
        if (m_numberEdit)
            m_numberEdit->SetText(rtl::VarToStr(Param[0]));
        QueryByNumber();
        clinviews::ShowInMainView(this);
        return {};
    }
    return TTableGridDataView::DoExecute(CommandID, Param);
}
