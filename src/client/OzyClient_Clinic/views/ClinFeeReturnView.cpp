/*
 * Refunds an outpatient invoice. The view opens the original header and its lines by typed number,
 * registers a refund application, and sets ReturnQuan per recipe on double click. PrepareReturn
 * posts pending edits, has the server check the quantities, and runs TClinFeeReturnDialog, which
 * holds an unlogged working refund row and the invoice's payments. Ticking payments recalculates
 * the money to give back, and a double click cancels a payment, through the card terminal when the
 * payment is under a day old. On OK the dialog calls DoReturn, which creates the refund invoice
 * and then runs plug-ins, printing, clearing and the audit update, reporting each failure.
 */
#include "client/OzyClient_Clinic/views/ClinFeeReturnView.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Clinic/ClinPlugins.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"
#include "client/OzyClient_Clinic/views/ClinPayDialog.h"
#include "client/OzyClient_Clinic/views/ClinQuerySupport.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"
#include "framework/App_Report/PrintScope.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableWalk.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridTableView.h"

namespace clinfeereturn {

const QString kLinesTable = QStringLiteral("Clin_FeeDetail_Return");
const QString kPaymentsTable = QStringLiteral("Clin_PayDetail_Return");
const QString kReturnMasterTable = QStringLiteral("Clin_FeeMaster_Return");
const QString kReturnQuan = QStringLiteral("ReturnQuan");
const QString kRemainQuan = QStringLiteral("RemainQuan");
const QString kReturnSign = QStringLiteral("ReturnSign");
const QString kPayID = QStringLiteral("PayID");
// Whoever holds this code may start a refund.
const QString kPrepareAccess = QStringLiteral("9258");
const QString kNoQuantity = QStringLiteral("请输入退费数量");
const QString kAskCancel = QStringLiteral("确认要取消交易吗？");

// Without a core or a logger the message is dropped silently.
void Log(const QString& AText, TLogType AType, int ACode)
{
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(AText, AType, ACode);
}

// No whole day between the payment and the server's time now: the terminal can still cancel
// the transaction itself.
bool PaidWithinLastDay(const QDateTime& APayTime)
{
    // Local time stands in when no user is logged in, and the absolute difference accepts either
    // order. For example, a payment 23 hours ago gives 82800 s, which is under 86400, so the
    // result is true; an invalid time is never within the day.
    const QDateTime now = OzyUser ? OzyUser->ServerNow() : QDateTime::currentDateTime();
    return APayTime.isValid() && qAbs(APayTime.secsTo(now)) < 24 * 60 * 60;
}

// The working row goes in every case; one the form posted leaves no trace either (the table
// records no changes, so nothing of it reaches the server).
void DropWorkingRow(TcdClinFeeMaster* AMaster)
{
    if (!AMaster)
        return;
    da::TDADataTable* table = AMaster->Table();
    if (!table->Active())
        return;
    // Cancel discards an insert or edit that has not been posted, and EmptyTable then removes a
    // posted row, so the next ExecuteReturn starts from an empty table.
    table->Cancel();
    if (!table->IsEmpty())
        table->EmptyTable();
}

} // namespace clinfeereturn

// The refund dialog --------------------------------------------------------------------------

TClinFeeReturnDialog::TClinFeeReturnDialog(QObject* AOwner) : TBaseDialog(AOwner) {}

TClinFeeReturnDialog::~TClinFeeReturnDialog() = default;

void TClinFeeReturnDialog::BuildDialog()
{
    TBaseDialog::BuildDialog();
    SetImageName(QStringLiteral("misc\\ReturnFee.png"));
    setWindowTitle(QStringLiteral("门诊退费"));
    DialogGroup()->SetShowBorder(true);

    // The refund row lives in its own table, separate from the invoice data that the view shows.
    m_returnMaster = new TcdClinFeeMaster(this, clinfeereturn::kReturnMasterTable);
    m_returnMaster->SetMaxRecords(0);
    // With no change log, the working row reaches the server only as the argument of
    // FeeReturnCheck and FeeReturn.
    m_returnMaster->SetLogChanges(false);
    m_returnMaster->Open();

    m_payData =
        new TCustomData(this, OzyConnection, clindata::ClinicServiceName, clinfeereturn::kPaymentsTable);
    m_payData->SetLogChanges(false);
    // Auto-edit lets a tick in the grid start editing; each posted tick then fires PaymentsChanged
    // through OnAfterPost.
    m_payData->Source()->SetAutoEdit(true);
    if (da::TDAField* select = m_payData->Table()->FindField(clindata::kSelectFlag))
        select->SetVisible(true);
    m_payData->CustomAttributes().SetValues(QStringLiteral("MultiSelectField"), clindata::kSelectFlag);
    m_payData->OnAfterPost = [this](QObject*) { PaymentsChanged(); };
    // Bound open and empty: an unopened data would be fetched whole when the grid binds it.
    m_payData->OpenByWhereText(QStringLiteral("cp.ClinFeeID = %1 ").arg(rtl::QuotedStr(QString())));

    TdxLayoutGroup* payGroup = DialogGroup()->CreateGroup(QStringLiteral("支付列表"));
    payGroup->SetShowBorder(true);
    payGroup->SetAlignHorz(ahClient);
    payGroup->SetAlignVert(avTop);
    m_payView = CreateView<TTableGridDataView>(this);
    m_payView->setParent(this, Qt::Widget); // content of the dialog, not a window of its own
    m_payView->SetIsEmbedded(true);
    m_payView->SetViewData(m_payData);
    if (TdxLayoutGroup* toolBar = m_payView->ToolBarGroup())
        toolBar->SetVisible(false);
    m_payView->ViewGroup()->SetShowBorder(false);
    m_payView->resize(130, 200);
    m_payView->setFixedHeight(200);
    // A double click on a payment row tries to cancel that payment.
    m_payView->OnDoubleClickView = [this](QObject*) { CancelPayment(); };
    TdxLayoutItem* payItem = payGroup->CreateItem(m_payView);
    payItem->SetShowCaption(false);
    payItem->SetAlignHorz(ahClient);
    payItem->SetAlignVert(avTop);

    TdxLayoutGroup* returnGroup = DialogGroup()->CreateGroup(QStringLiteral("退费信息"));
    returnGroup->SetShowBorder(true);
    returnGroup->SetAlignHorz(ahClient);
    // Without the DevExpress module the refund group stays without editors.
    if (DevExpress)
        DevExpress->BuildFormView(returnGroup, m_returnMaster, QString());
}

bool TClinFeeReturnDialog::ExecuteReturn(const QString& AClinFeeID, TcdClinFeeMaster* AFeeMaster,
                                         TReturnEvent AOnReturn)
{
    // State is reset on every call, so a dialog reused across refunds never carries the previous
    // invoice or its ticks.
    m_oldFeeID = AClinFeeID;
    m_feeMaster = AFeeMaster;
    m_payIDList.clear();
    // The working row is inserted before the sums are filled, and it is dropped both when Execute
    // returns and when anything throws.
    m_returnMaster->Insert();
    OnReturn = std::move(AOnReturn);
    bool result = false;
    try {
        TOzyClinService& service = clinviews::ClinService();
        // Refund price and discount come from the server for this invoice; medical insurance and
        // received money start at zero.
        m_returnMaster->SetSumPrice(service.CalcReturnPrice(AClinFeeID));
        m_returnMaster->SetDiscountMoney(service.CalcReturnDiscount(AClinFeeID));
        m_returnMaster->SetYBMoney(rtl::Currency());
        m_returnMaster->SetGetMoney(rtl::Currency());
        // This replaces the empty bound open from BuildDialog with this invoice's payments.
        m_payData->OpenByWhereText(QStringLiteral("cp.ClinFeeID = %1 ").arg(rtl::QuotedStr(AClinFeeID)));
        result = Execute();
    } catch (...) {
        clinfeereturn::DropWorkingRow(m_returnMaster);
        throw;
    }
    clinfeereturn::DropWorkingRow(m_returnMaster);
    return result;
}

QString TClinFeeReturnDialog::TickedPayIDs()
{
    QStringList ids;
    da::TDADataTable* table = m_payData ? m_payData->Table() : nullptr;
    if (!table || !table->Active())
        return {};
    da::WalkRecords(table, [&ids](da::TDADataTable* t) {
        // Ticked as the grid's check box stores it (any true value), as the view counts ticks.
        if (t->FieldByName(clindata::kSelectFlag)->AsBoolean())
            ids << t->FieldByName(clinfeereturn::kPayID)->AsString();
    });
    // Ticked payments 12 and 15, for example, give "12,15".
    return ids.join(QLatin1Char(','));
}

void TClinFeeReturnDialog::PaymentsChanged()
{
    // The list is kept in m_payIDList, which PayIDList hands to FeeReturn.
    m_payIDList = TickedPayIDs();
    TOzyClinService& service = clinviews::ClinService();
    // The procedure takes the ticked list and four money parameters seeded with 0, then returns
    // the amounts as output parameters after EndCommand.
    service.BeginCommand(QStringLiteral("Pro_Clin_PayDetail_CalcReturnMoney"));
    service.SetCommandParam(QStringLiteral("PayIDList"), m_payIDList);
    for (const char* name : {"CashMoney", "PosMoney", "ZFBMoney", "WXMoney"})
        service.SetCommandParam(QString::fromLatin1(name), 0);
    service.EndCommand();
    auto output = [&service](const char* AName) {
        const rtl::Variant v = service.GetCommandOutputParam(QString::fromLatin1(AName));
        // An empty or null output counts as zero.
        return rtl::VarIsEmptyOrNull(v) ? rtl::Currency() : rtl::VarToCurr(v);
    };
    const rtl::Currency pos = output("PosMoney"), wx = output("WXMoney"), zfb = output("ZFBMoney");
    // Edit is called only from browse; a working row still being inserted is changed in place.
    if (m_returnMaster->Table()->State() == da::TDatasetState::dsBrowse)
        m_returnMaster->Edit();
    // POS money goes to PosMoney, WeChat money to ETCMoney2 and Alipay money to ETCMoney3.
    m_returnMaster->SetPosMoney(pos);
    m_returnMaster->SetETCMoney2(wx);
    m_returnMaster->SetETCMoney3(zfb);
}

void TClinFeeReturnDialog::CancelPayment()
{
    TCustomData* row = m_payData;
    // A payment must be current and not already cancelled (CancelSign 1).
    if (!clinviews::HasCurrentRow(row) || row->AsInteger(QStringLiteral("CancelSign")) == 1)
        return;
    IMisPosClinFee* pos = clinviews::ClinService().MisPosClinFee;
    const QString trID = row->AsString(QStringLiteral("TrID")).trimmed();
    bool terminalRefund = false;
    QString refundOrderID;
    // A TrID other than empty or "0" marks a payment made through the terminal.
    if (!trID.isEmpty() && trID != QLatin1String("0")) {
        // Past a day the terminal is not used, and only the plain confirmation is asked.
        if (!clinfeereturn::PaidWithinLastDay(row->AsDateTime(QStringLiteral("PayTime")))) {
            if (!ShowYesNo(clinfeereturn::kAskCancel, true))
                return;
        } else {
            // Within a day the question shows the card's tail number, and then the terminal
            // performs the refund.
            if (!ShowYesNo(
                    QStringLiteral("交易取消后，交易金额将退回至原支付账户（尾号：%1），确认要取消吗？")
                        .arg(row->AsString(QStringLiteral("TranCardNum"))),
                    true))
                return;
            if (pos) {
                pos->ClinFeeRefund(row, refundOrderID);
                // An empty refund order ID means the terminal did not refund, so no new payment ID
                // is taken.
                if (refundOrderID.isEmpty())
                    return;
                pos->GetIsTranCancel(); // the terminal expects the question; nothing here uses the answer
                terminalRefund = true;
            }
        }
    } else if (!ShowYesNo(clinfeereturn::kAskCancel, true)) {
        return;
    }
    // A new payment ID is taken for every confirmed cancellation, with or without the terminal,
    // but only a terminal refund is committed with it.
    m_newPayID = ClinPaymentGetID();
    // A failed commit only shows a help message; nothing here undoes the terminal refund.
    if (terminalRefund && !pos->ClinFeeRefundCommit(row, refundOrderID, m_newPayID))
        ShowHelp(QStringLiteral("退费确认执行异常，请联系管理员！"));
}

void TClinFeeReturnDialog::DoDialogOK(QObject* Sender)
{
    // The ticks are read again at OK, so PayIDList matches the grid as the dialog closes.
    m_payIDList = TickedPayIDs();
    // A throw from the server check skips both OnReturn and the base OK handling.
    clinviews::ClinService().FeeReturnCheck(m_oldFeeID, m_returnMaster);
    if (OnReturn)
        OnReturn(this);
    TBaseDialog::DoDialogOK(Sender);
}

// The refund view --------------------------------------------------------------------------

TClinFeeReturnView::TClinFeeReturnView(QObject* AOwner) : TTableGridDataView(AOwner) {}

TClinFeeReturnView::~TClinFeeReturnView() = default;

void TClinFeeReturnView::BuildActions()
{
    TTableGridDataView::BuildActions();
    // Without kPrepareAccess the action is never built, so the view offers no way to start a
    // refund.
    if (!clindata::UserHasAccess(clinfeereturn::kPrepareAccess))
        return;
    m_prepareAction = BuildAction(
        QStringLiteral("准备退费"), QStringLiteral("yen"), QString(),
        [this](QObject* sender) {
            // Enabled only while both the original header and a line have a current row.
            static_cast<QAction*>(sender)->setEnabled(clinviews::HasCurrentRow(m_header) &&
                                                      clinviews::HasCurrentRow(m_lines));
        },
        [this](QObject*) { PrepareReturn(); }, QKeySequence(), BTN_SHOWCAPTION);
    m_prepareAction->SetImageName(QStringLiteral("yen"), AppCore ? AppCore->ToolBarImage() : nullptr);
}

void TClinFeeReturnView::BuildView()
{
    TTableGridDataView::BuildView();
    m_header = new TcdClinFeeMaster(this);
    // Opened with an empty number, as the dialog does with its payments, so the header grid starts
    // bound but empty.
    m_header->OpenByClinFeeID(QString());
    m_returnDialog = CreateView<TClinFeeReturnDialog>(this);

    m_numberEdit = new TcxMaskEdit(this);
    m_numberEdit->setObjectName(QStringLiteral("NumberEdit"));
    m_numberEdit->setMinimumWidth(120);
    TdxLayoutItem* numberItem = ToolBarGroup()->CreateItem(m_numberEdit, QStringLiteral("退费发票号:"));
    numberItem->SetAlignVert(avCenter);
    numberItem->SetCaptionAlignVert(avCenter);
    // A confirmed number in the edit opens that invoice through OpenInvoice.
    clinviews::WrapInvoiceNumberEdit(m_numberEdit, [this](const QString& ANumber) { OpenInvoice(ANumber); });

    // Only prints inside this view's print scope (the refund invoice) are counted here.
    SetPrintReportHandler(this, [this](QObject*) { clinviews::ClinService().FeePrintAfter(m_newFeeID); });

    m_headerView = CreateView<TTableGridDataView>(this);
    m_headerView->setParent(this, Qt::Widget);
    m_headerView->SetIsEmbedded(true);
    m_headerView->SetViewData(m_header);
    if (TdxLayoutGroup* toolBar = m_headerView->ToolBarGroup())
        toolBar->SetVisible(false);
    m_headerView->ViewGroup()->SetCaption(QStringLiteral("原发票信息"));
    m_headerView->ViewGroup()->SetShowBorder(true);
    if (TcxGridDBTableView* grid = m_headerView->TableView()) {
        grid->OptionsView().GroupByBox = false;
        grid->OptionsView().Footer = false;
        grid->ApplyOptions();
    }
    m_headerView->setFixedHeight(130);
    TdxLayoutItem* headerItem = ViewGroup()->CreateItem(m_headerView);
    headerItem->SetShowCaption(false);
    headerItem->SetAlignHorz(ahClient);
    headerItem->SetAlignVert(avBottom);

    m_hintLabel = new QLabel(QStringLiteral("(双击表格自动填写退费数量)"), this);
    TdxLayoutItem* hintItem = ToolBarGroup()->CreateItem(m_hintLabel);
    hintItem->SetShowCaption(false);
    hintItem->SetAlignHorz(ahRight);
    hintItem->SetAlignVert(avCenter);

    m_lines = new TCustomData(this, OzyConnection, clindata::ClinicServiceName, clinfeereturn::kLinesTable);
    // Before each post the line is stamped with the user as ExecOpID and gets SumPrice =
    // ReturnQuan × CPrice; for example, 2 × 15.50 gives 31.00.
    m_lines->OnBeforePost = [this](QObject*) {
        m_lines->SetAsString(QStringLiteral("ExecOpID"), clindata::UserID());
        m_lines->SetAsCurrency(QStringLiteral("SumPrice"), m_lines->AsCurrency(clinfeereturn::kReturnQuan) *
                                                               m_lines->AsCurrency(QStringLiteral("CPrice")));
    };
    SetViewData(m_lines);
    // A double click fills or clears the quantities of the whole recipe.
    OnDoubleClickView = [this](QObject*) { ToggleRecipeReturn(); };
    SetExporting(false);
    // Editing starts off; CanEdit decides per line whether quantities may be typed.
    SetDataEditing(false);
}

void TClinFeeReturnView::DataQuery()
{
    if (!m_lines || !m_header)
        return;
    // The lines follow the header, so no header means they are filtered by an empty ClinFeeID.
    m_lines->OpenByWhereText(QStringLiteral("ClinFeeID=") + rtl::QuotedStr(m_header->ClinFeeID()));
    SyncSelection();
}

bool TClinFeeReturnView::CanEdit()
{
    if (!TTableGridDataView::CanEdit())
        return false;
    // Administrators may edit any line, and other users only lines executed by their own office.
    return clindata::UserIsAdmin() ||
           (clinviews::HasCurrentRow(m_lines) &&
            m_lines->AsString(QStringLiteral("ExecOfficeID")) == clindata::UserOfficeID());
}

void TClinFeeReturnView::OpenInvoice(const QString& ANumber)
{
    // Both data are closed before the new invoice opens, so lines of the previous invoice never
    // show under a new header.
    m_header->Close();
    m_lines->Close();
    m_header->OpenByClinFeeID(ANumber.trimmed());
    // The refund application uses the ID the header actually opened, not the typed text.
    clinviews::ClinService().FeeReturnApply(m_header->ClinFeeID(), 0);
    DataQuery();
}

void TClinFeeReturnView::ToggleRecipeReturn()
{
    // A line already returned starts nothing, and the current line picks the recipe.
    if (!clinviews::HasCurrentRow(m_lines) || m_lines->AsBoolean(clinfeereturn::kReturnSign))
        return;
    const int recipeID = m_lines->AsInteger(clindata::kRecipeID);
    da::TDADataTable* table = m_lines->Table();
    da::TDACursorKeeper keep(table); // the grid stays still and comes back to this line
    for (table->First(); !table->Eof(); table->Next()) {
        // Lines of other recipes and lines already returned are left alone.
        if (m_lines->AsInteger(clindata::kRecipeID) != recipeID ||
            m_lines->AsBoolean(clinfeereturn::kReturnSign))
            continue;
        table->Edit();
        try {
            // Each line flips on its own: a nonzero ReturnQuan becomes 0 and a zero one takes
            // RemainQuan. With RemainQuan 3, one double click sets 3 and the next sets 0.
            const bool marked = m_lines->AsFloat(clinfeereturn::kReturnQuan) != 0;
            m_lines->SetAsVariant(clinfeereturn::kReturnQuan,
                                  marked ? rtl::Variant(0) : m_lines->AsVariant(clinfeereturn::kRemainQuan));
            // Each post runs OnBeforePost, so SumPrice is recomputed for every toggled line.
            table->Post();
        } catch (...) {
            // The failing line is restored and the error goes on, while lines posted before it
            // stay changed.
            table->Cancel();
            throw;
        }
    }
}

void TClinFeeReturnView::PrepareReturn()
{
    // A quantity still being typed counts too.
    if (m_lines->Table()->Active() && m_lines->Table()->State() != da::TDatasetState::dsBrowse)
        m_lines->Table()->Post();
    const QString clinFeeID = m_header->ClinFeeID();
    TOzyClinService& service = clinviews::ClinService();
    // The server checks the invoice's return quantities first, and a throw ends the preparation
    // here.
    service.FeeDetailReturnCheck(clinFeeID);
    // A refund price of zero means no quantity was entered, so the dialog is never shown.
    if (service.CalcReturnPrice(clinFeeID) == rtl::Currency())
        throw rtl::Exception(clinfeereturn::kNoQuantity);
    // The dialog's result is not used, because the refund itself runs in DoReturn, called from the
    // dialog's OK.
    m_returnDialog->ExecuteReturn(clinFeeID, m_header,
                                  [this](TClinFeeReturnDialog* ADialog) { DoReturn(ADialog); });
}

void TClinFeeReturnView::ReportAfterReturn(const std::exception& AError)
{
    // The failure is both logged as an error, with the new invoice ID, and shown to the user.
    const QString message = rtl::ExceptionMessage(AError);
    clinfeereturn::Log(QStringLiteral("门诊退费后续处理失败|新发票ID=%1|%2").arg(m_newFeeID, message),
                       mtError, 0);
    ShowError(message);
}

void TClinFeeReturnView::DoReturn(TClinFeeReturnDialog* ADialog)
{
    TOzyClinService& service = clinviews::ClinService();
    TcdClinFeeMaster* returnMaster = ADialog->ReturnMaster();
    clinfeereturn::Log(QStringLiteral("门诊退费开始..."), mtInfo, 0);
    // Plug-ins see the original header and the filled refund row before the server creates
    // anything.
    if (ClinFeePlugins)
        ClinFeePlugins->BeforeFeeReturn(m_header, returnMaster);
    // m_newFeeID is set here, ahead of the print below, because the print handler from BuildView
    // reads it; a throw from FeeReturn leaves the view untouched and passes out through the
    // dialog's OK.
    m_newFeeID = service.FeeReturn(m_header->ClinFeeID(), returnMaster, ADialog->PayIDList());
    // The refund invoice exists from here on: what follows may fail, but never reopens it.
    try {
        clinfeereturn::Log(QStringLiteral("门诊退费成功, 新发票ID: ") + m_newFeeID, mtInfo, 0);
        if (ClinFeePlugins)
            ClinFeePlugins->AfterFeeReturn(m_header, m_newFeeID);
        clinfeereturn::Log(QStringLiteral("门诊退费完成."), mtInfo, 0);
        // Printing needs a refund invoice ID; without one the print is skipped and the success is
        // still logged.
        if (!m_newFeeID.isEmpty()) {
            // The scope makes the refund invoice's print count through the view's print handler.
            TPrintScope scope(this);
            service.PrintFee(m_newFeeID);
        }
        clinfeereturn::Log(QStringLiteral("门诊退费成功"), mtInfo, 1);
    } catch (const std::exception& e) {
        ReportAfterReturn(e);
    }
    // Each later step has its own try, so a failed print never stops the view from clearing or the
    // audit from updating.
    try {
        m_header->Close();
        m_lines->Close();
        m_numberEdit->clear();
    } catch (const std::exception& e) {
        ReportAfterReturn(e);
    }
    try {
        // The audit step runs only when the audit interface exists, and a false result is turned
        // into an exception and reported like the other failures.
        if (IZNSHClinAudit* audit = service.ZNSHClinAudit)
            if (!audit->UpdateFeeSign(m_newFeeID, QStringLiteral("2")))
                throw rtl::Exception(QStringLiteral("医保智能审核：修改处方计费标记错误！"));
    } catch (const std::exception& e) {
        ReportAfterReturn(e);
    }
}
