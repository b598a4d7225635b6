/*
 * Implements the ward's application-form operation, the form query view and the surgery
 * application dialog. TOperationHospApply keeps one fee-group picker per operation; each group the
 * doctor confirms passes the server's check, then PrepareAudit (sequence numbers drawn into a
 * local copy of the group's lines, then the smart audit), then the form add and the sequence
 * stamp, and the new ApplyIDs are printed by OpenApply once the picker returns. TcvHospApplyView
 * lists forms by period or inpatient number over a line grid that follows the current form, and
 * after each server execute or cancel it mirrors ExecSign locally without logging the change.
 * TcvHospOperation opens modally on the ward list's patient, stamps each new record with that
 * patient, and refuses edit and delete of a record whose OperationSign is not 0.
 */
#include "client/OzyClient_Hosp/views/HospApplyViews.h"

#include "client/OzyClient_Base/core/BaseFeeGroup.h"
#include "client/OzyClient_Base/views/BaseFeeGroupDialog.h"
#include "client/OzyClient_Hosp/HospPlugins.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/core/HospDataSupport.h"
#include "client/OzyClient_Hosp/views/HospMoneySupport.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/dataaccess/DAField.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QGuiApplication>
#include <QScreen>

namespace hospapply {

const QString kApplyID = QStringLiteral("ApplyID");
const QString kHospID = QStringLiteral("HospID");
const QString kSeqID = QStringLiteral("SeqID");
// PrepareAudit throws this text, so AddApply stops before ApplyMasterAdd and the refused group
// never becomes a form.
const QString AuditRefusal = QStringLiteral("医保智能审核：当前医嘱审核未通过，请修改后继续操作.");

void Log(const QString& AText, int ACode)
{
    // Without a core or a logger the message is dropped rather than raising.
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(AText, mtInfo, ACode);
}

// The "0 (byte)" input of the print: an unsigned byte, as the service sends its own.
rtl::Variant ByteZero()
{
    return QVariant::fromValue(uchar(0));
}

// The user office and the user, the inputs every form and surgery procedure ends with.
QStringList OfficeNames(const QString& AKeyName)
{
    // For example OfficeNames("ApplyID") gives ApplyID, OfficeID, OpID, matched by position with
    // {applyID, UserOfficeID(), UserID()} in the RunProc calls.
    return {AKeyName, QStringLiteral("OfficeID"), QStringLiteral("OpID")};
}

} // namespace hospapply

// ---------------------------------------------------------------------------------------------
// TOperationHospApply

TOperationHospApply::TOperationHospApply(const QString& AID, TOperations* AOwner)
    : TBaseOperation(AID, AOwner)
{
}

// The picker lives as long as the operation; its owner alone would keep it past the services.
TOperationHospApply::~TOperationHospApply()
{
    // QPointer turns null once the object is destroyed elsewhere, and deleting null does nothing,
    // so this is harmless if the owner already freed the picker.
    delete m_feeGroupDialog.data();
    // The audit items are made with no parent, so only this destructor and the next PrepareAudit
    // free them.
    delete m_auditItems.data();
}

TBaseFeeGroupDialog* TOperationHospApply::FeeGroupDialog()
{
    // OnSelected is wired once here, so every selection runs AddApply against whatever m_host
    // holds at that moment.
    if (!m_feeGroupDialog) {
        m_feeGroupDialog = TBaseFeeGroupDialog::Create(ApplicationOwner(), 2);
        m_feeGroupDialog->OnSelected = [this](QObject*) { AddApply(); };
    }
    return m_feeGroupDialog;
}

rtl::Variant TOperationHospApply::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    // The base class runs first, and the ApplyID list is cleared on every command, so OpenApply
    // prints only the forms of this run.
    const rtl::Variant result = TBaseOperation::DoExecute(CommandID, Param);
    m_applyIDs.clear();
    if (CommandID != iOperationCommand_Notify)
        return result;
    // Remembered for AddApply, HospID and PrepareAudit, which read the host's current patient
    // while the picker is open.
    m_host = qobject_cast<TCustomDataView*>(hospmoneyviews::CallingViewOf(Param));
    if (hospmoneyviews::CurrentPatientData(m_host))
        OpenApply();
    return result;
}

QString TOperationHospApply::HospID() const
{
    return hospmoneyviews::CurrentHospID(m_host);
}

void TOperationHospApply::OpenApply()
{
    FeeGroupDialog()->Execute();
    // m_applyIDs is read after Execute returns; it holds what AddApply appended from the picker's
    // OnSelected.
    if (m_applyIDs.isEmpty())
        return;
    // For example, forms 12 and 15 give ApplyID 0 as a byte and ApplyList "12,15".
    PrintHospReport(QStringLiteral("住院申请单.fr3"),
                    {QStringLiteral("ApplyID"), QStringLiteral("ApplyList")},
                    {hospapply::ByteZero(), m_applyIDs.join(QLatin1Char(','))}, true, QString());
}

void TOperationHospApply::AddApply()
{
    TBaseFeeGroupDialog* picker = FeeGroupDialog();
    TCustomData* patient = hospmoneyviews::CurrentPatientData(m_host);
    // Without a current patient the selection is ignored, with no message.
    if (!patient)
        return;
    const QString hospID = HospID();
    // The picker's check date at midnight, read again at each use, so the question, the check and
    // the add all see the picker's current value.
    auto checkDate = [picker] { return QDateTime(picker->CheckTime(), QTime(0, 0)); };
    const QString question =
        QStringLiteral("确定安排在 %1 给 %2 做检查吗?")
            .arg(rtl::DateTimeToStr(checkDate()), patient->AsString(QStringLiteral("PatientName")));
    if (!ShowYesNo(question, false))
        return;
    TOzyHospService& service = hospmoneyviews::HospService();
    const int groupID = picker->GroupMaster()->GroupID();
    const int checked = service.ApplyMasterCheck(hospID, groupID, picker->GroupDetail()->SelectedDetailIDs(),
                                                 picker->ApplyMemo(), checkDate(), picker->ExtendSign());
    // Only -2 stops here, silently; any other result continues to the audit and the add.
    if (checked == -2)
        return;
    // This runs before the add because it draws the sequence numbers the lines are stamped with
    // and may raise the audit refusal.
    PrepareAudit(groupID);
    const QString groupName = picker->GroupMaster()->AsString(QStringLiteral("GroupName"));
    hospapply::Log(QStringLiteral("正在添加申请单: ") + groupName, 0);
    const int applyID = service.ApplyMasterAdd(hospID, picker->GroupMaster()->GroupID(),
                                               picker->GroupDetail()->SelectedDetailIDs(),
                                               picker->ApplyMemo(), checkDate(), picker->ExtendSign());
    // Collected in add order for the single print in OpenApply.
    m_applyIDs << QString::number(applyID);
    // m_seqString comes from the PrepareAudit just run, for example "501,502," with its trailing
    // comma, and ties those numbers to the new form's lines.
    service.RunProc(QStringLiteral("Pro_Hosp_FeeDetail_Set_Seq"),
                    {hospapply::kApplyID, QStringLiteral("SeqString")}, {applyID, m_seqString});
    // Code 1 marks completion; the start line above was logged with code 0.
    hospapply::Log(QStringLiteral("申请单添加完成：") + groupName, 1);
}

void TOperationHospApply::PrepareAudit(int AGroupID)
{
    // Each call reads a fresh set of lines; the previous set is freed first.
    delete m_auditItems.data();
    auto* items = new TCustomData(nullptr, OzyConnection, QStringLiteral("OzyService_SYB"),
                                  QStringLiteral("Pro_Syb_ZNSH_Hosp_Apply"));
    m_auditItems = items;
    // Unlogged changes and auto-edit keep the SeqID writes local, posted only through PostLocally.
    items->SetLogChanges(false);
    items->Source()->SetAutoEdit(true);
    items->OpenByParam({QStringLiteral("FeeGroupID"), QStringLiteral("OfficeID"), QStringLiteral("OpID")},
                       {AGroupID, hospdata::UserOfficeID(), hospdata::UserID()});
    const QString hospID = HospID();
    TOzyHospService& service = hospmoneyviews::HospService();
    m_seqString.clear();
    items->First();
    // One AdviceSeqGetID per line: three lines give three numbers and a SeqString such as
    // "a,b,c,"; an empty group leaves SeqString empty and still reaches the audit.
    while (!items->Eof()) {
        items->Edit();
        const int seqID = service.AdviceSeqGetID(hospID);
        items->SetAsInteger(hospapply::kSeqID, seqID);
        hospmoneyviews::PostLocally(items);
        m_seqString += QString::number(seqID) + QLatin1Char(',');
        items->Next();
    }
    // Rewound so the audit reads the lines from the first one.
    items->First();
    const bool passed = WithZNSHPatientAudit(
        hospID, [&hospID, items](IZNSHHospAdviceAudit& audit) { return audit.AuditApply(hospID, items); });
    if (!passed)
        throw rtl::Exception(hospapply::AuditRefusal);
}

// ---------------------------------------------------------------------------------------------
// TcvHospApplyView

TcvHospApplyView::TcvHospApplyView(QObject* AOwner) : TTableGridDataView(AOwner) {}

TcvHospApplyView::~TcvHospApplyView()
{
    // The grid layout is stored as the view is destroyed.
    SaveLayoutOnDestroy();
}

void TcvHospApplyView::BuildActions()
{
    TTableGridDataView::BuildActions();
    // Without a core the action images get no image list.
    TFileImageList* images = AppCore ? AppCore->ToolBarImage() : nullptr;
    m_executeAction = BuildAction(
        QStringLiteral("执行"), QStringLiteral("exec"), QStringLiteral("执行申请单"), nullptr,
        [this](QObject*) { ExecuteApply(); }, QKeySequence(), BTN_SHOWCAPTION);
    m_executeAction->SetImageName(QStringLiteral("exec"), images);
    m_cancelApplyAction = BuildAction(
        QStringLiteral("取消"), QStringLiteral("cancel"), QStringLiteral("取消申请单"), nullptr,
        [this](QObject*) { CancelApply(); }, QKeySequence(), BTN_SHOWCAPTION);
    m_cancelApplyAction->SetImageName(QStringLiteral("cancel"), images);
}

void TcvHospApplyView::BuildView()
{
    TTableGridDataView::BuildView();
    PeriodGroup()->SetVisible(true);
    ViewGroup()->SetShowBorder(true);
    ViewGroup()->SetCaption(QStringLiteral("申请单列表"));
    // A number shows that patient's forms; an empty edit goes back to the period.
    m_numberEdit = BuildHospNumberEdit(this, [this] { DataQuery(); });
    ToolBarGroup()->CreateItem(m_numberEdit, QStringLiteral("住院号:"));

    auto* forms = new TCustomData(this, OzyConnection, HospServiceName, QStringLiteral("Hosp_ApplyMaster"));
    // ExecSign is written here only after the server changed the form.
    forms->SetLogChanges(false);
    SetViewData(forms);

    m_lineData = new TcdHospFeeDetail(this);
    // The line data follows the current form through ApplyID, so the lower grid always shows the
    // lines of the form the list stands on.
    m_lineData->BindMaster(forms, hospapply::kApplyID);
    m_lineView = CreateView<TTableGridDataView>(this);
    // Embedded as a child widget with its tool bar hidden; the splitter below separates it from
    // the form grid.
    m_lineView->setParent(this, Qt::Widget);
    m_lineView->SetIsEmbedded(true);
    m_lineView->ToolBarGroup()->SetVisible(false);
    m_lineView->ViewGroup()->SetShowBorder(true);
    m_lineView->ViewGroup()->SetCaption(QStringLiteral("申请单明细"));
    m_lineView->SetViewData(m_lineData);
    ContentGroup()->CreateSplitter();
    TdxLayoutItem* lines = ContentGroup()->CreateItem(m_lineView);
    lines->SetAlignHorz(ahClient);
    lines->SetAlignVert(avClient);
}

void TcvHospApplyView::QueryNumber()
{
    // Matches HospID exactly against the trimmed text; the period is ignored.
    if (TCustomData* forms = ViewData())
        forms->OpenByList({hospapply::kHospID}, {m_numberEdit->Text().trimmed()},
                          {TDABinaryOperator::dboEqual}, {});
}

void TcvHospApplyView::DataQuery()
{
    TCustomData* forms = ViewData();
    if (!forms)
        return;
    if (m_numberEdit && !m_numberEdit->Text().trimmed().isEmpty()) {
        QueryNumber();
        return;
    }
    // One day past EndDate, compared with less-or-equal: for a period of the 1st to the 5th, forms
    // applied any time on the 5th are still included.
    const QDateTime endBefore = rtl::IncDay(EndDate(), 1);
    if (OzyUser && OzyUser->HaveAccess(QStringLiteral("5050"))) {
        forms->OpenByPeriod(QStringLiteral("ApplyTime"), BeginDate(), endBefore);
        return;
    }
    const QString office = hospdata::UserOfficeID();
    // The three joining operators sit between consecutive conditions, the first Or linking the
    // applying office and the executing office.
    forms->OpenByList({QStringLiteral("ApplyOfficeID"), QStringLiteral("ExecOfficeID"),
                       QStringLiteral("ApplyTime"), QStringLiteral("ApplyTime")},
                      {office, office, BeginDate(), endBefore},
                      {TDABinaryOperator::dboEqual, TDABinaryOperator::dboEqual,
                       TDABinaryOperator::dboGreaterOrEqual, TDABinaryOperator::dboLessOrEqual},
                      {TDABinaryOperator::dboOr, TDABinaryOperator::dboAnd, TDABinaryOperator::dboAnd});
}

bool TcvHospApplyView::HasForm()
{
    TCustomData* forms = ViewData();
    // True only when the list has rows and stands on a record.
    return hospmoneyviews::HasRows(forms) && !forms->Eof();
}

void TcvHospApplyView::ExecuteApply()
{
    if (!HasForm() || !ShowYesNo(QStringLiteral("确定执行申请单吗?"), false))
        return;
    TCustomData* forms = ViewData();
    const int applyID = forms->AsInteger(hospapply::kApplyID);
    hospmoneyviews::HospService().RunProc(QStringLiteral("Pro_Hosp_ApplyMaster_Execute"),
                                          hospapply::OfficeNames(hospapply::kApplyID),
                                          {applyID, hospdata::UserOfficeID(), hospdata::UserID()});
    // Written without change logging, so the local ExecSign is not sent back to the server.
    forms->EditWithNoLogChanges({QStringLiteral("ExecSign")}, {1});
    hospapply::Log(QStringLiteral("申请单执行完成|") + QString::number(applyID), 1);
}

void TcvHospApplyView::CancelApply()
{
    if (!HasForm() || !ShowYesNo(QStringLiteral("确定取消申请单吗?"), false))
        return;
    TCustomData* forms = ViewData();
    const int applyID = forms->AsInteger(hospapply::kApplyID);
    hospmoneyviews::HospService().RunProc(QStringLiteral("Pro_Hosp_ApplyMaster_Cancel"),
                                          hospapply::OfficeNames(hospapply::kApplyID),
                                          {applyID, hospdata::UserOfficeID(), hospdata::UserID()});
    forms->EditWithNoLogChanges({QStringLiteral("ExecSign")}, {2});
    // Every line of the form, whichever line the list stood on.
    TcdHospFeeDetail* lines = m_lineData;
    // The line table is walked from its first record and left at Eof; the walk is skipped when the
    // table is closed.
    if (lines && lines->Table()->Active()) {
        lines->First();
        while (!lines->Eof()) {
            const QString hospID = lines->AsString(hospapply::kHospID);
            // Lines without a sequence number (SeqID 0) are skipped; each reported line uses its
            // own HospID.
            if (lines->AsInteger(hospapply::kSeqID) != 0)
                WithZNSHPatientAudit(hospID, [lines](IZNSHHospAdviceAudit& audit) {
                    audit.ItemsCancelled(lines);
                    return true;
                });
            lines->Next();
        }
    }
    hospapply::Log(QStringLiteral("申请单取消成功|") + QString::number(applyID), 1);
}

rtl::Variant TcvHospApplyView::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    const rtl::Variant result = TTableGridDataView::DoExecute(CommandID, Param);
    QString hospID;
    // Any command other than these two returns the base result without touching the view.
    if (CommandID == iOperationCommand_Notify)
        hospID = hospmoneyviews::CurrentHospID(hospmoneyviews::CallingViewOf(Param));
    else if (CommandID == hospcmd::ExecOpenByHospID)
        hospID = rtl::VarToStr(Param.value(0));
    else
        return result;
    // A non-empty number makes DataQuery take the QueryNumber path; an empty HospID falls back to
    // the period query.
    m_numberEdit->SetText(hospID);
    DataQuery();
    hospmoneyviews::ShowInMainView(this);
    return result;
}

// ---------------------------------------------------------------------------------------------
// TcvHospOperation

TcvHospOperation::TcvHospOperation(QObject* AOwner) : TTableGridDataView(AOwner) {}

TcvHospOperation::~TcvHospOperation() = default;

void TcvHospOperation::BuildActions()
{
    // The close action comes before the grid's own.
    m_closeAction = AddCloseAction();
    // The grid's own actions follow the close action.
    TTableGridDataView::BuildActions();
    m_submitAction = BuildAction(
        QStringLiteral("提交申请"), QStringLiteral("commit"), QString(), nullptr,
        [this](QObject*) { SubmitOperation(); }, QKeySequence(), BTN_SHOWCAPTION);
    m_submitAction->SetImageName(QStringLiteral("commit"), AppCore ? AppCore->ToolBarImage() : nullptr);
}

void TcvHospOperation::BuildView()
{
    TTableGridDataView::BuildView();
    SetCaption(QStringLiteral("手术登记"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The dialog width defaults to three quarters of the primary screen's available width, for
    // example 1920 gives 1440; without a screen it keeps the current width.
    LoadDialogSize(screen ? screen->availableGeometry().width() * 3 / 4 : width(), height());
    SetDataEditing(true);
    m_operationData = new TcdHospOperation(this);
    // Each inserted record is stamped with the patient at once.
    m_operationData->OnAfterInsert = [this](QObject*) { StampNewRecord(); };
    SetViewData(m_operationData);
}

void TcvHospOperation::showEvent(QShowEvent* event)
{
    TTableGridDataView::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        // Re-centred on the primary screen each time the dialog is shown.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TcvHospOperation::StampNewRecord()
{
    // HospID is always set from m_hospID, bed and name only when the host still has a current
    // patient.
    m_operationData->SetAsString(hospapply::kHospID, m_hospID);
    if (TCustomData* patient = hospmoneyviews::CurrentPatientData(m_host)) {
        m_operationData->SetAsString(QStringLiteral("BedID"), patient->AsString(QStringLiteral("BedID")));
        m_operationData->SetAsString(QStringLiteral("PatientName"),
                                     patient->AsString(QStringLiteral("PatientName")));
    }
}

bool TcvHospOperation::NotSubmitted()
{
    TCustomData* data = ViewData();
    // With no data this gives false, so edit and delete are refused.
    return data && data->AsInteger(QStringLiteral("OperationSign")) == 0;
}

bool TcvHospOperation::CanInsert()
{
    // Without a patient number there is nothing to file a new application under.
    return TTableGridDataView::CanInsert() && !m_hospID.isEmpty();
}

bool TcvHospOperation::CanEdit()
{
    return TTableGridDataView::CanEdit() && NotSubmitted();
}

bool TcvHospOperation::CanDelete()
{
    return TTableGridDataView::CanDelete() && NotSubmitted();
}

void TcvHospOperation::DataQuery()
{
    if (m_operationData)
        m_operationData->OpenByWhereText(QStringLiteral("HospID=") + rtl::QuotedStr(m_hospID));
}

void TcvHospOperation::SubmitOperation()
{
    TCustomData* data = ViewData();
    // A current record is needed before the question is even asked.
    if (!hospmoneyviews::HasRows(data) || data->Eof())
        return;
    if (!ShowYesNo(QStringLiteral("是否提交手术申请? 提交前请核对，提交后将不能修改!"), true))
        return;
    const int operationID = data->AsInteger(QStringLiteral("OperationID"));
    hospmoneyviews::HospService().RunProc(QStringLiteral("Pro_Hosp_Operation_Submit"),
                                          hospapply::OfficeNames(QStringLiteral("OperationID")),
                                          {operationID, hospdata::UserOfficeID(), hospdata::UserID()});
    // OperationSign 1 locally, unlogged, so CanEdit and CanDelete refuse this record from now on.
    data->EditWithNoLogChanges({QStringLiteral("OperationSign")}, {1});
    hospapply::Log(QStringLiteral("手术申请提交成功"), 1);
    PrintHospReport(QStringLiteral("住院手术申请单.fr3"), {QStringLiteral("OperationID")}, {operationID},
                    true, QString());
}

// The command ID is ignored; every command rebinds to the calling list.
rtl::Variant TcvHospOperation::DoExecute(int, const rtl::VariantArray& Param)
{
    m_host = qobject_cast<TCustomDataView*>(hospmoneyviews::CallingViewOf(Param));
    m_hospID = hospmoneyviews::CurrentHospID(m_host);
    // The query runs even without a patient; only the modal show needs one.
    DataQuery();
    if (hospmoneyviews::CurrentPatientData(m_host)) {
        // The operation names the view after itself when it makes it.
        SetCaption(QStringLiteral("手术登记"));
        // SaveDialogSize runs after the modal loop returns, keeping the size the user left.
        ExecuteModal();
        SaveDialogSize();
    }
    return {};
}
