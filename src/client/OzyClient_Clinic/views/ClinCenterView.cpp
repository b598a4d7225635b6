/*
 * Lists registered patients for the doctor and sends each one on to the next step. A number edit
 * searches by number or card, and actions switch between all patients, the office's patients,
 * registration history and visit records. A double-click leads to the form view or to the default
 * plug-in operation. The filter flag is read in BuildActions and then decides the visible actions
 * in BuildView and each query through OpenList. ShowFormView records whether the form closed with
 * OK, and DataEdit uses that to decide whether AfterEdit runs.
 */
#include "client/OzyClient_Clinic/views/ClinCenterView.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"
#include "client/OzyClient_Clinic/views/ClinNumberEdit.h"
#include "client/OzyClient_Clinic/views/ClinRecordView.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/Variant.h"
#include "platform/widgets/controls/Editors.h"

#include <memory>

namespace {

const QString kHospRegOperation = QStringLiteral("hosp_reg");

void SetActionImage(TAction* AAction, const QString& AImageName)
{
    AAction->SetImageName(AImageName, AppCore ? AppCore->ToolBarImage() : nullptr);
}

} // namespace

TClinCenterView::TClinCenterView(QObject* AOwner) : TTableGridDataView(AOwner) {}

TClinCenterView::~TClinCenterView() = default;

int TClinCenterView::GetPluginFlag()
{
    return iClinCenterPluginFlag;
}

void TClinCenterView::BuildControls()
{
    TTableGridDataView::BuildControls();
    // Enter in this edit runs NumberSearch on the patient list.
    m_numberEdit = AddClinNumberEdit(this, QStringLiteral("门诊号/就诊卡:"), [this] { NumberSearch(); });
}

void TClinCenterView::BuildActions()
{
    // BuildView and OpenList read this flag; if they ran before it is set, they would see the
    // default false.
    m_filterMode = OzySysService
                       ? OzySysService->GetSysParamAsBoolean(QStringLiteral("Clin.Reg.IsFilter"), false)
                       : false;
    // One update handler is shared by history and records, and it enables them only while a
    // current row exists.
    const auto rowCurrent = [this](QObject* sender) {
        static_cast<QAction*>(sender)->setEnabled(HasCurrentRow());
    };
    m_allAction = BuildAction(
        QStringLiteral("全部在院"), QStringLiteral("clin_all"), QStringLiteral("所有在院患者"), nullptr,
        [this](QObject*) { OpenAll(); }, {}, BTN_SHOWCAPTION | BTN_NOTOOLBAR);
    m_officeAction = BuildAction(
        QStringLiteral("本科在院"), QStringLiteral("clin_self"), QStringLiteral("本科在院患者"), nullptr,
        [this](QObject*) { OpenOffice(); }, {}, BTN_SHOWCAPTION);
    m_historyAction = BuildAction(
        QStringLiteral("挂号历史"), QStringLiteral("clin_reg"), QStringLiteral("查询历史挂号信息"),
        rowCurrent, [this](QObject*) { OpenHistory(); }, {}, BTN_SHOWCAPTION | BTN_NOTOOLBAR);
    m_recordAction = BuildAction(
        QStringLiteral("就诊记录"), QStringLiteral("clin_history"), QStringLiteral("查询就诊信息"),
        rowCurrent, [this](QObject*) { ShowRecords(); }, {}, BTN_SHOWCAPTION);
    SetActionImage(m_allAction, QStringLiteral("clin_all"));
    SetActionImage(m_officeAction, QStringLiteral("clin_self"));
    SetActionImage(m_historyAction, QStringLiteral("clin_reg"));
    SetActionImage(m_recordAction, QStringLiteral("clin_history"));
    TTableGridDataView::BuildActions();
}

void TClinCenterView::BuildView()
{
    TTableGridDataView::BuildView();
    SetEditing(true);
    SetUseFormForEditing(true);
    EditAction()->setText(QStringLiteral("写病历"));
    SetQuerying(m_filterMode);
    SetExporting(false);
    if (m_filterMode) {
        // In filter mode, "全部在院" is shown only to a special office or an admin; outside filter
        // mode it stays as built.
        const bool allPatients = OzyUser && (OzyUser->IsSpecialOffice() || OzyUser->IsAdmin());
        SetActionVisible(m_allAction, allPatients);
    }
    OnDoubleClickView = [this](QObject*) { DoubleClick(); };
    // Kept only once its first query ran: a user the server does not let read the list gets
    // the error once and an empty view, the actions' updates never ask the server again, and
    // the view is built whole (a half-built view is never shown, so nothing frees it before
    // the application).
    std::unique_ptr<TcdClinRegPatient> patients;
    try {
        patients = std::make_unique<TcdClinRegPatient>(this);
        // The query runs on the local object, so if it fails the unique_ptr deletes the object and
        // m_patients stays null.
        OpenList(patients.get());
    } catch (const std::exception& e) {
        // Without AppCore there is nothing to report the error through, so the exception
        // propagates.
        if (!AppCore)
            throw;
        AppCore->HandleException(this, e);
        return;
    }
    // From here on the object lives under this view, which it was created with as owner.
    m_patients = patients.release();
    SetViewData(m_patients);
}

bool TClinCenterView::HasCurrentRow()
{
    return m_patients && m_patients->Table()->Active() && m_patients->RecordCount() > 0;
}

rtl::Variant TClinCenterView::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    // The base command runs first; command 511 then fills the edit, searches and brings the view
    // forward.
    const rtl::Variant result = TTableGridDataView::DoExecute(CommandID, Param);
    if (CommandID == ExecOpenByClinID) {
        m_numberEdit->SetText(rtl::VarToStr(Param.value(0)));
        NumberSearch();
        if (AppCore && AppCore->MainView())
            AppCore->MainView()->ShowView(this);
    }
    return result;
}

void TClinCenterView::DataQuery()
{
    // The null check covers a build whose first query failed, so a refresh does nothing then.
    if (m_patients)
        OpenList(m_patients);
}

void TClinCenterView::OpenList(TcdClinRegPatient* APatients)
{
    if (m_filterMode)
        APatients->OpenByDoctor(clindata::UserOfficeID(), clindata::UserID());
    else
        APatients->OpenByOffice(clindata::UserOfficeID());
}

void TClinCenterView::OpenAll()
{
    // Empty office and doctor with 0 list every patient still in hospital.
    m_patients->OpenPatients(QString(), QString(), 0);
}

void TClinCenterView::OpenOffice()
{
    m_patients->OpenByOffice(clindata::UserOfficeID());
}

void TClinCenterView::OpenHistory()
{
    if (HasCurrentRow())
        m_patients->OpenHistory(m_patients->GetClinID());
}

void TClinCenterView::ShowRecords()
{
    if (!HasCurrentRow())
        return;
    // The record view is created on first use and reused for later rows.
    if (!m_recordView)
        m_recordView = TClinRecordView::Create(this);
    m_recordView->ShowFor(m_patients->GetClinID());
}

void TClinCenterView::NumberSearch()
{
    m_patients->OpenByNumber(m_numberEdit->Text());
}

void TClinCenterView::DoubleClick()
{
    if (!HasCurrentRow())
        return;
    // An empty SickName means no diagnosis has been written yet, so the form view is preferred.
    if (m_patients->AsString(QStringLiteral("SickName")).isEmpty()) {
        // The action's own rule, asked now rather than at the last idle update.
        EditAction()->Update();
        // If the edit action is hidden or disabled, the double-click falls through to the default
        // plug-in operation.
        if (EditAction()->isVisible() && EditAction()->isEnabled()) {
            EditAction()->Execute();
            return;
        }
    }
    RunDefaultPlugin();
}

void TClinCenterView::ShowFormView()
{
    TTableGridDataView::ShowFormView();
    // Set only when the form is shown; DataEdit clears it beforehand, so an edit that never shows
    // the form counts as not accepted.
    m_formAccepted = FormView()->ModalResult() == dvmrOk;
}

void TClinCenterView::DataEdit()
{
    m_formAccepted = false;
    TTableGridDataView::DataEdit();
    if (m_formAccepted)
        AfterEdit();
}

void TClinCenterView::AfterEdit()
{
    if (!HasCurrentRow())
        return;
    // Without an admission office the patient goes to the default plug-in instead of admission.
    if (m_patients->AsString(QStringLiteral("HospOfficeID")).isEmpty()) {
        RunDefaultPlugin();
        return;
    }
    const QString clinID = m_patients->GetClinID();
    TBaseOperation* hospReg = AppCore ? AppCore->Operations()->SearchOperation(kHospRegOperation) : nullptr;
    if (!hospReg) {
        // The inpatient module is not there (or not started): the patient stays in the list.
        if (AppCore)
            AppCore->Logger()->Write(
                QStringLiteral("没有住院登记操作(hosp_reg)，患者未转入院|%1").arg(clinID), mtWarning, 0);
        return;
    }
    // The inpatient operation receives the number as parameter 0 of command 511.
    hospReg->Execute(ExecOpenByClinID, {clinID});
}

bool TClinCenterView::RunDefaultPlugin()
{
    TBaseOperation* operation = PluginManager() ? PluginManager()->DefaultOperation() : nullptr;
    if (!operation)
        return false;
    // A station receiving this notify reads the ClinID from this view's current row, so the row
    // must be focused before the call.
    operation->Execute(iOperationCommand_Notify, {rtl::VarFromObject(this)});
    return true;
}
