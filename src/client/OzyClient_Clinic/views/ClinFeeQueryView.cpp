/*
 * Lists invoices (TcdClinFeeMaster) in a printable grid, for the period shown, for a typed number,
 * or for a balance ID or invoice number sent as a command. Reprinting asks first when the server
 * reports earlier prints of the current invoice. A print-report handler then tells the server
 * about each print made inside this view's print scope. A double click and the detail action hand
 * the current ClinFeeID to the "clin_fee_detail_qry" operation. The VAT action reaches the SK
 * plug-in, and it is enabled only when "SK.AutoRun" was on when the actions were built.
 */
#include "client/OzyClient_Clinic/views/ClinFeeQueryView.h"

#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinQuerySupport.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"
#include "framework/App_Report/PrintScope.h"

#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

TClinFeeQueryView::TClinFeeQueryView(QObject* AOwner) : TTableGridDataView(AOwner) {}

int TClinFeeQueryView::GetPluginFlag()
{
    return iClinFeeQueryPluginFlag;
}

void TClinFeeQueryView::BuildView()
{
    TTableGridDataView::BuildView();
    // The period editors are shown because DataQuery reads both BeginDate and EndDate.
    PeriodGroup()->SetVisible(true);
    m_numberEdit = clinviews::AddToolBarEdit(this, QStringLiteral("发票号:"), true);
    clinviews::WrapInvoiceNumberEdit(m_numberEdit,
                                     [this](const QString& ANumber) { QueryByNumber(ANumber); });
    m_feeData = new TcdClinFeeMaster(this);
    SetViewData(m_feeData);
    SetPrinting(true);
    OnDoubleClickView = [this](QObject*) { ShowDetail(); };
    // Every print inside this view's print scope counts the invoice being printed.
    SetPrintReportHandler(this, [this](QObject*) {
        // The ID is read when the print happens, so with no current row nothing is counted.
        const QString id = CurrentClinFeeID();
        if (!id.isEmpty())
            clinviews::ClinService().FeePrintAfter(id);
    });
}

void TClinFeeQueryView::BuildActions()
{
    TTableGridDataView::BuildActions();
    TFileImageList* images = AppCore ? AppCore->ToolBarImage() : nullptr;
    m_detailAction = BuildAction(
        QStringLiteral("查看明细"), QStringLiteral("details"), QString(),
        [this](QObject* sender) {
            // Enabled only while the data is open and holds at least one invoice; ShowDetail still
            // checks for a current row on its own.
            static_cast<QAction*>(sender)->setEnabled(m_feeData && m_feeData->Table()->Active() &&
                                                      m_feeData->RecordCount() > 0);
        },
        [this](QObject*) { ShowDetail(); }, QKeySequence(), BTN_SHOWCAPTION);
    m_detailAction->SetImageName(QStringLiteral("details"), images);
    // One server request for the view's life, not one per action update.
    m_vatAutoRun = OzySysService && OzySysService->GetSysParamAsBoolean(QStringLiteral("SK.AutoRun"), false);
    m_vatAction = BuildAction(
        QStringLiteral("增值税发票"), QStringLiteral("print"), QString(),
        [this](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(m_vatAutoRun); },
        [this](QObject*) { IssueVATInvoice(); }, QKeySequence(), BTN_SHOWCAPTION);
    m_vatAction->SetImageName(QStringLiteral("print"), images);
}

QString TClinFeeQueryView::CurrentClinFeeID()
{
    // An empty ID means "no current row", and DataPrint, ShowDetail and the print handler all stop
    // on it.
    return clinviews::HasCurrentRow(m_feeData) ? m_feeData->ClinFeeID() : QString();
}

void TClinFeeQueryView::DataQuery()
{
    if (!m_feeData)
        return;
    m_feeData->OpenForQuery(BeginDate(), EndDate());
    SyncSelection();
}

void TClinFeeQueryView::QueryByNumber(const QString& AClinFeeID)
{
    if (!m_feeData)
        return;
    m_feeData->OpenByClinFeeID(AClinFeeID.trimmed());
    SyncSelection();
}

void TClinFeeQueryView::DataPrint()
{
    const QString id = CurrentClinFeeID();
    if (id.isEmpty())
        return;
    // Zero earlier prints goes straight to printing without a question.
    const int printTimes = clinviews::ClinService().CalcPrintTimes(id);
    // Answering No returns before the print scope exists, so nothing is printed and nothing is
    // counted.
    if (printTimes > 0 && !ShowYesNo(QString::asprintf("该发票号:[%s]已打印%d次,是否继续打印？",
                                                       id.toUtf8().constData(), printTimes),
                                     true))
        return;
    // The scope lives until the method returns, so the base print below runs inside it and
    // triggers the handler set in BuildView.
    TPrintScope scope(this);
    TTableGridDataView::DataPrint();
}

void TClinFeeQueryView::ShowDetail()
{
    const QString id = CurrentClinFeeID();
    if (id.isEmpty() || !AppCore)
        return;
    // When no operation of that name is registered, nothing happens.
    if (TBaseOperation* op = AppCore->Operations()->SearchOperation(QStringLiteral("clin_fee_detail_qry")))
        op->Execute(ExecOpenByClinFeeID, {id});
}

void TClinFeeQueryView::IssueVATInvoice()
{
    if (OzyClinService && OzyClinService->SKClinFee && m_feeData)
        OzyClinService->SKClinFee->IssueVATInvoice(m_feeData);
}

rtl::Variant TClinFeeQueryView::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    // The balance ID is converted to an integer, and m_feeData is checked here because
    // OpenByBalanceID is called directly.
    if (CommandID == ExecOpenByBalanceID && !Param.isEmpty() && m_feeData) {
        m_feeData->OpenByBalanceID(rtl::VarToInt(Param[0]));
        SyncSelection();
        clinviews::ShowInMainView(this);
        return {};
    }
    // QueryByNumber trims the number, but unlike the line query view this does not put it into the
    // number edit.
    if (CommandID == ExecOpenByClinFeeID && !Param.isEmpty()) {
        QueryByNumber(rtl::VarToStr(Param[0]));
        clinviews::ShowInMainView(this);
        return {};
    }
    return TTableGridDataView::DoExecute(CommandID, Param);
}
