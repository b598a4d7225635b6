/*
 * Implements three ward plug-in operations that act on the current patient of the list that
 * collected them, found through hospward::PluginHost. DoExecute sends command 3 to each
 * operation's main step and any other command to TBaseOperation. Sign-changing steps check the
 * patient, ask, call OzyHospService, and only then write the new HospSign into the list with
 * SetLocalSign, so a failing call leaves it unchanged. The transfer operation keeps one lazily
 * made TcdHospOfficeChange that Accept and ShowRecords both reload before showing it.
 */
#include "client/OzyClient_Hosp/views/HospWardOperations.h"

#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospWardData.h"
#include "client/OzyClient_Hosp/views/HospWardSupport.h"

#include "framework/App_Common/OperationAction.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAView/views/CustomDataView.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_Function/views/FunctionDialogs.h"

namespace hospward {

// Shared message shown after each transfer step the server accepted.
const QString OperationDone = QStringLiteral("操作成功.");

} // namespace hospward

// ---------------------------------------------------------------------------------------------
// TOperationHospOfficeChange

TOperationHospOfficeChange::TOperationHospOfficeChange(const QString& AID, TOperations* AOwner)
    : TBaseOperation(AID, AOwner)
{
    BuildAction(
        QStringLiteral("接收转科"), {}, {}, [this](QObject*) { Accept(); }, 0);
    BuildAction(
        QStringLiteral("转科记录"), {}, {}, [this](QObject*) { ShowRecords(); }, 0);
    BuildAction(
        QStringLiteral("取消转科"), {}, {}, [this](QObject*) { CancelChange(); }, 0);
}

TOperationHospOfficeChange::~TOperationHospOfficeChange()
{
    // The data is made with a null owner in ChangeData, so the operation deletes it itself; data()
    // is null when it was never made, and deleting null does nothing.
    delete m_changeData.data();
}

TcdHospOfficeChange* TOperationHospOfficeChange::ChangeData()
{
    // Made on the first call only; later calls return the same object, which is why Accept and
    // ShowRecords reload it before use.
    if (!m_changeData) {
        auto* data = new TcdHospOfficeChange(nullptr);
        data->SetLogChanges(false);
        m_changeData = data;
    }
    return m_changeData;
}

rtl::Variant TOperationHospOfficeChange::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    if (CommandID == iOperationCommand_Notify) {
        Apply();
        return {};
    }
    return TBaseOperation::DoExecute(CommandID, Param);
}

void TOperationHospOfficeChange::Apply()
{
    TCustomDataView* host = hospward::PluginHost(this);
    TCustomData* patient = hospward::CurrentPatient(host);
    // Only HospSign 1 in the user's own office may apply; the step leaves HospSign 2, which
    // CancelChange takes back to 1.
    if (!patient || patient->AsInteger(QStringLiteral("HospSign")) != 1 || !hospward::SameOffice(patient))
        return;
    TDictIMEDialog* dictionary = DictIME();
    const QString offices = QStringLiteral("Sys_HospOffice");
    // An unavailable or cancelled dictionary ends the step before anything is asked or sent.
    if (!dictionary || !dictionary->Start(host, offices, {}, {}, {}))
        return;
    // The chosen ward is the shared dictionary's current row.
    const QString officeID = DataContainer->Items(offices)->AsString(QStringLiteral("OfficeID"));
    if (!ShowYesNo(QStringLiteral("确定申请转科吗?"), false))
        return;
    OzyHospService->OfficeChangeApply(patient->AsString(QStringLiteral("HospID")), officeID);
    ShowOK(hospward::OperationDone);
    // Reached only when OfficeChangeApply returned; an exception skips it and the list keeps
    // HospSign 1.
    hospward::SetLocalSign(patient, 2);
}

void TOperationHospOfficeChange::Accept()
{
    TCustomDataView* host = hospward::PluginHost(this);
    TcdHospOfficeChange* changes = ChangeData();
    // Reloaded on every call, since ShowRecords may have left the shared data opened for one
    // patient.
    changes->OpenPending();
    TDictIMEDialog* dictionary = DictIME();
    if (!dictionary || !dictionary->StartIME(host, changes, {}, {}, {}, false))
        return;
    // The HospID comes from the row chosen in the dialog, with no patient or office check, so this
    // runs on an empty host list as well.
    OzyHospService->OfficeChangeAccept(changes->AsString(QStringLiteral("HospID")));
    // A null host (the operation was never collected) skips the refresh, but the acceptance
    // stands.
    if (host)
        host->DataQuery();
    ShowOK(hospward::OperationDone);
}

void TOperationHospOfficeChange::ShowRecords()
{
    TCustomDataView* host = hospward::PluginHost(this);
    TCustomData* patient = hospward::CurrentPatient(host);
    TcdHospOfficeChange* changes = ChangeData();
    // Without a current patient an empty HospID is passed on.
    changes->OpenByHospID(patient ? patient->AsString(QStringLiteral("HospID")) : QString());
    if (TDictIMEDialog* dictionary = DictIME())
        dictionary->StartIME(host, changes, {}, {}, {}, false);
}

void TOperationHospOfficeChange::CancelChange()
{
    TCustomData* patient = hospward::CurrentPatient(hospward::PluginHost(this));
    // Only a pending application (HospSign 2) in the user's office can be withdrawn.
    if (!patient || patient->AsInteger(QStringLiteral("HospSign")) != 2 || !hospward::SameOffice(patient))
        return;
    if (!ShowYesNo(QStringLiteral("确定取消转科吗?"), true))
        return;
    OzyHospService->OfficeChangeCancel(patient->AsString(QStringLiteral("HospID")));
    ShowOK(hospward::OperationDone);
    hospward::SetLocalSign(patient, 1);
}

// ---------------------------------------------------------------------------------------------
// TOperationHospOutCheck

TOperationHospOutCheck::TOperationHospOutCheck(const QString& AID, TOperations* AOwner)
    : TBaseOperation(AID, AOwner)
{
    BuildAction(
        QStringLiteral("出院召回"), {}, {}, [this](QObject*) { Recall(); }, 0);
}

rtl::Variant TOperationHospOutCheck::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    if (CommandID == iOperationCommand_Notify) {
        AuditDischarge();
        return {};
    }
    return TBaseOperation::DoExecute(CommandID, Param);
}

void TOperationHospOutCheck::AuditDischarge()
{
    // Audit and recall share ChangeSign; only the question, the target sign and the log suffix
    // differ.
    ChangeSign(QStringLiteral("确定审核出院?"), 10, QStringLiteral(" 审核出院完成."));
}

void TOperationHospOutCheck::Recall()
{
    ChangeSign(QStringLiteral("确定召回患者?"), 9, QStringLiteral(" 出院召回完成."));
}

void TOperationHospOutCheck::ChangeSign(const QString& AQuestion, int ASign, const QString& ALogText)
{
    TCustomData* patient = hospward::CurrentPatient(hospward::PluginHost(this));
    // Neither the office nor the current HospSign is checked: any current patient is changed once
    // the user says Yes.
    if (!patient || !ShowYesNo(AQuestion, true))
        return;
    const QString hospID = patient->AsString(QStringLiteral("HospID"));
    OzyHospService->PatientChangeSign(hospID, ASign);
    hospward::SetLocalSign(patient, ASign);
    // For hospID H1 and a recall the log line reads "H1 出院召回完成.".
    hospward::LogInfo(hospID + ALogText);
}

// ---------------------------------------------------------------------------------------------
// TOperationHospInOutQuery

TOperationHospInOutQuery::TOperationHospInOutQuery(const QString& AID, TOperations* AOwner)
    : TBaseOperation(AID, AOwner)
{
    BuildAction(
        QStringLiteral("住院费用明细查询"), {}, {},
        [this](QObject*) { OpenFor(QStringLiteral("hosp_feedetail_query")); }, 0);
    BuildAction(
        QStringLiteral("住院预收查询"), {}, {}, [this](QObject*) { OpenFor(QStringLiteral("hosp_payment")); },
        0);
}

rtl::Variant TOperationHospInOutQuery::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    if (CommandID == iOperationCommand_Notify) {
        OpenFor(QStringLiteral("hosp_feemaster_query"));
        return {};
    }
    return TBaseOperation::DoExecute(CommandID, Param);
}

void TOperationHospInOutQuery::OpenFor(const QString& ACode)
{
    TCustomData* patient = hospward::CurrentPatient(hospward::PluginHost(this));
    // No current patient means no jump.
    if (!patient)
        return;
    // The settlement list shares this operation's code: the jump skips this operation itself.
    hospward::RunByCode(ACode, hospcmd::ExecOpenByHospID, {patient->AsString(QStringLiteral("HospID"))},
                        this);
}
