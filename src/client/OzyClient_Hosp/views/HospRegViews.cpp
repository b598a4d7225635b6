/*
 * Admits inpatients and changes existing admissions through two dialogs that edit one local
 * Hosp_Patient_Reg record each. TcvHospReg opens an empty table, inserts a blank record and posts
 * it on the client, refills it with defaults for each run, and on OK sends its XML to
 * Pro_Hosp_Patient_Reg. It then reads back the new inpatient number, prints the card and passes
 * the number to the calling view. TcvHospRegChange reopens the record of the calling view's
 * current patient on each run and sends it to Pro_Hosp_Patient_Reg_Change. Both dialogs build
 * their form from the record's own attributes.
 */
#include "client/OzyClient_Hosp/views/HospRegViews.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/core/HospDataSupport.h"
#include "client/OzyClient_Hosp/views/HospMoneySupport.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAView/views/CustomDataView.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <vector>

namespace {

const QString kRegTable = QStringLiteral("Hosp_Patient_Reg");
const QString kHospID = QStringLiteral("HospID");
const QString kOpID = QStringLiteral("OpID");
const QString kXml = QStringLiteral("Xml");

// One local registration record: batch updates keep it on the client, the form edits it.
TCustomData* NewRegData(QObject* AOwner)
{
    auto* data = new TOzyData(AOwner, OzyConnection, HospServiceName, kRegTable);
    // Batch update keeps posts on the client. The server gets the record only as procedure XML.
    data->EnableBatchUpdate();
    data->Source()->SetAutoEdit(true);
    return data;
}

void OpenRegData(TCustomData* AData, const QString& AHospID)
{
    // Closed first, because the change dialog reopens a table that is already open for each
    // patient.
    AData->Close();
    AData->OpenByWhereText(kHospID + QLatin1Char('=') + rtl::QuotedStr(AHospID));
}

// Posts the blank record locally: the fields the server requires are checked when it is sent,
// not before anybody typed into it.
void PostBlankRecord(TCustomData* AData)
{
    da::TDADataTable* table = AData->Table();
    std::vector<da::TDAField*> required;
    // Every field marked Required is collected and unmarked, so the blank record can be saved.
    for (int i = 0; i < table->FieldCount(); ++i)
        if (table->Fields(i)->Required()) {
            required.push_back(table->Fields(i));
            table->Fields(i)->SetRequired(false);
        }
    const auto restore = [&required] {
        for (da::TDAField* field : required)
            field->SetRequired(true);
    };
    try {
        AData->Save();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void BuildRegForm(TBaseDialog* ADialog, TCustomData* AData)
{
    // The form's image is taken from the record's FormImageName attribute.
    ADialog->SetImageName(AData->CustomAttributes().Values(QStringLiteral("FormImageName")));
    if (DevExpress)
        DevExpress->BuildFormView(ADialog->DialogGroup(), AData, QString());
}

} // namespace

// Admission ----------------------------------------------------------------------------------------

TcvHospReg::TcvHospReg(QObject* AOwner) : TBaseDialog(AOwner) {}

TcvHospReg::~TcvHospReg() = default;

void TcvHospReg::BuildDialog()
{
    TBaseDialog::BuildDialog();
    setWindowTitle(QStringLiteral("入院登记"));
    // The filter comes from the shared data container. It is null when there is no container or no
    // such item, and every use below checks for that.
    m_filterData =
        DataContainer
            ? qobject_cast<TcdClinRegFilter*>(DataContainer->Items(QStringLiteral("Pro_Clin_Reg_Filter")))
            : nullptr;
    if (m_filterData)
        m_filterData->SetQueryFlag(2);
    // No inpatient has an empty number: the table opens empty and takes the one local record.
    m_regData = NewRegData(this);
    // m_hospID is empty at build time, which is the case the comment above relies on.
    OpenRegData(m_regData, m_hospID);
    m_regData->Insert();
    PostBlankRecord(m_regData);
    BuildRegForm(this, m_regData);
}

rtl::Variant TcvHospReg::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    const rtl::Variant result = TBaseDialog::DoExecute(CommandID, Param);
    // Each admission starts from the defaults, whatever the last one left.
    m_regData->InitDefaultValues();
    // The clinic-number command fills the filter with the number passed in before showing the
    // dialog.
    if (CommandID == hospcmd::ExecOpenByClinID) {
        if (m_filterData)
            m_filterData->OpenByParam({QStringLiteral("QueryFlag"), QStringLiteral("QueryValue")},
                                      {1, rtl::VarToStr(Param.value(0))});
        Execute();
    } else if (CommandID == iOperationCommand_Notify) {
        // Held by QPointer, so a calling view destroyed while the modal dialog runs is seen as
        // null afterwards.
        QPointer<TBaseView> caller = hospmoneyviews::CallingViewOf(Param);
        if (!caller)
            return result;
        if (Execute() && caller)
            caller->DoExecute(iOperationCommand_Custom, {m_hospID});
    }
    return result;
}

void TcvHospReg::DoDialogOK(QObject* Sender)
{
    if (!ShowYesNo(QStringLiteral("是否提交入院登记信息"), true))
        return;
    TOzyHospService* service = &hospmoneyviews::HospService();
    // HospID goes in empty and the new inpatient number comes back as its output.
    service->RunProc(QStringLiteral("Pro_Hosp_Patient_Reg"), {kHospID, kOpID, kXml},
                     {QString(), hospdata::UserID(), HospRecordXml(m_regData)});
    m_hospID = service->OutputStr(kHospID);
    // The base OK runs before the card is printed and the log is written.
    TBaseDialog::DoDialogOK(Sender);
    service->PrintRegCard(m_hospID);
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->WriteFmt(QStringLiteral("入院登记成功. 姓名:%s 住院号:%s"),
                                    {m_regData->AsString(QStringLiteral("PatientName")), m_hospID}, mtInfo,
                                    1);
}

// Registration change ------------------------------------------------------------------------------

TcvHospRegChange::TcvHospRegChange(QObject* AOwner) : TBaseDialog(AOwner) {}

TcvHospRegChange::~TcvHospRegChange() = default;

void TcvHospRegChange::BuildDialog()
{
    TBaseDialog::BuildDialog();
    setWindowTitle(QStringLiteral("修改入院登记"));
    m_regData = NewRegData(this);
    // At build time m_hospID is empty. DoExecute reopens the record for each patient before
    // showing the dialog.
    OpenRecord();
    m_regData->Save();
    BuildRegForm(this, m_regData);
}

void TcvHospRegChange::OpenRecord()
{
    OpenRegData(m_regData, m_hospID);
}

rtl::Variant TcvHospRegChange::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    const rtl::Variant result = TBaseDialog::DoExecute(CommandID, Param);
    if (CommandID != iOperationCommand_Notify)
        return result;
    TBaseView* caller = hospmoneyviews::CallingViewOf(Param);
    if (!caller)
        return result;
    m_hospID = hospmoneyviews::CurrentHospID(caller);
    if (m_hospID.isEmpty())
        return result;
    // Reopens the table so the form shows this patient's current registration, not the last one
    // edited.
    OpenRecord();
    Execute();
    return result;
}

void TcvHospRegChange::DoDialogOK(QObject* Sender)
{
    if (!ShowYesNo(QStringLiteral("是否提交已修改的入院登记信息？"), true))
        return;
    // The existing inpatient number is sent with the edited record's XML.
    hospmoneyviews::HospService().RunProc(QStringLiteral("Pro_Hosp_Patient_Reg_Change"),
                                          {kHospID, kOpID, kXml},
                                          {m_hospID, hospdata::UserID(), HospRecordXml(m_regData)});
    TBaseDialog::DoDialogOK(Sender);
}
