/*
 * Builds the three inpatient patient lists and the inpatient-number edit they share. Each view
 * builds its tool bar in BuildView after the base class has built its own, and adds a number edit
 * whose Enter runs one of that view's queries. The admission desk and the ward list also create
 * plug-in groups, so GetPluginGroup can place plugged-in commands and falls back to the tool bar
 * before BuildView. Every query goes through a TcdHospPatient Open method with the view's period:
 * by typed number, by ward, or by admission or discharge date. The desk keeps a separate office
 * record whose OfficeID change reloads its list, and the ward list passes itself to the default
 * plug-in operation on a double click.
 */
#include "client/OzyClient_Hosp/views/HospPatientViews.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/SerialIDWrapper.h"
#include "client/OzyClient_Hosp/HospPlugins.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/views/HospPluginGroups.h"

#include "framework/App_Common/Action.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

namespace {

// Field of the desk's office-chooser record; DataQuery reads it and the OnChange hook watches it.
const QString kOfficeID = QStringLiteral("OfficeID");
// Inpatient numbers: the year ("YYYY", kind 1) and six digits.
constexpr int kHospIDDateKind = 1;
// Handed to the serial-number wrapper together with the date kind; changing either changes the
// numbers the edit completes.
constexpr int kHospIDSeqLength = 6;

// Empty when no user is logged in, so the ward list then queries with an empty office.
QString UserOfficeID()
{
    return OzyUser ? OzyUser->OfficeID() : QString();
}

// Change logging is switched off on each new patient data, which the desk and the centre use; the
// ward list uses the service's data instead and does not touch this setting.
TcdHospPatient* NewPatientData(QObject* AOwner)
{
    auto* data = new TcdHospPatient(AOwner);
    data->SetLogChanges(false);
    return data;
}

// Accepts a null edit, which a QPointer becomes once its widget is gone, and trims spaces, so "
// 123 " is queried as "123".
QString NumberText(const TcxMaskEdit* AEdit)
{
    return AEdit ? AEdit->Text().trimmed() : QString();
}

} // namespace

// Each handler captures its own copy of AOnEnter, so the caller's function object does not need to
// outlive this call.
TcxMaskEdit* BuildHospNumberEdit(QWidget* AParent, const std::function<void()>& AOnEnter)
{
    auto* edit = new TcxMaskEdit(AParent);
    edit->setMinimumWidth(120);
    // Without a serial-number wrapper the edit stays a plain text edit, and only the key handler
    // below reacts.
    if (SerialIDWrapper) {
        TSerialIDWrapInfo* info = SerialIDWrapper->WrapEdit(edit, kHospIDDateKind, kHospIDSeqLength);
        info->OnEntered = [AOnEnter](QObject*) { AOnEnter(); };
    }
    // The wrapper completes and announces only a number; an empty edit queries as well, and
    // without the wrapper every Enter does.
    edit->OnKeyPress.Add([edit, AOnEnter](QObject*, QChar& AKey) {
        // With the wrapper present and text typed, this handler stays silent, so a completed
        // number triggers one query (from OnEntered) and not two.
        if (AKey == QLatin1Char('\r') && (!SerialIDWrapper || edit->Text().trimmed().isEmpty()))
            AOnEnter();
    });
    return edit;
}

// Admission and discharge list -------------------------------------------------------------------

TcvHospPatientInOut::TcvHospPatientInOut(QObject* AOwner) : TTableGridDataView(AOwner) {}

// The plug-in groups' type is complete here.
TcvHospPatientInOut::~TcvHospPatientInOut()
{
    SaveLayoutOnDestroy();
}

void TcvHospPatientInOut::BuildView()
{
    TTableGridDataView::BuildView();
    m_pluginGroups = std::make_unique<THospCategoryPluginGroups>(ToolBarGroup());
    // Enter runs DataQuery, so a typed number takes precedence and clearing the edit returns the
    // list to the chosen ward.
    m_numberEdit = BuildHospNumberEdit(this, [this] { DataQuery(); });
    m_numberItem = ToolBarGroup()->CreateItem(m_numberEdit, QStringLiteral("住院号:"));
    // Index 0 moves the number edit to the front of the tool bar; the office chooser is placed at
    // index 1, right after it.
    m_numberItem->SetParent(ToolBarGroup(), 0);
    // The office chooser: its own record, its editors in the tool bar.
    m_officeData = new TCustomData(this, OzyConnection, HospServiceName, QStringLiteral("Hosp_Office_Help"));
    // If the table has no OfficeID field, the hook below is never attached and changing the office
    // does not reload the list.
    m_officeData->Open();
    m_officeData->SetLogChanges(false);
    m_officeData->Source()->SetAutoEdit(true);
    if (da::TDAField* office = m_officeData->Table()->FindField(kOfficeID))
        office->OnChange = [this](da::TDAField*) {
            if (GetPatient())
                GetPatient()->OpenByOffice(m_officeData->AsString(kOfficeID), BeginDate(), EndDate());
        };
    TdxLayoutGroup* chooser = ToolBarGroup()->CreateGroup();
    chooser->SetShowBorder(false);
    chooser->SetLayoutDirection(ldHorizontal);
    chooser->SetParent(ToolBarGroup(), 1);
    // Without the DevExpress module the chooser group stays empty, and the ward comes only from
    // the record's current OfficeID.
    if (DevExpress)
        DevExpress->BuildFormView(chooser, m_officeData, QString());
    SetViewData(NewPatientData(this));
}

// nullptr when the view data is missing or is not a TcdHospPatient; the desk's query then returns
// without doing anything.
TcdHospPatient* TcvHospPatientInOut::GetPatient() const
{
    return qobject_cast<TcdHospPatient*>(ViewData());
}

// The number wins: text in the edit opens that inpatient. Only an empty edit queries by the
// chooser's OfficeID, or by an empty office when there is no chooser record.
void TcvHospPatientInOut::DataQuery()
{
    TcdHospPatient* patient = GetPatient();
    if (!patient)
        return;
    const QString number = NumberText(m_numberEdit);
    if (!number.isEmpty())
        patient->OpenByNumber(number, BeginDate(), EndDate());
    else
        patient->OpenByOffice(m_officeData ? m_officeData->AsString(kOfficeID) : QString(), BeginDate(),
                              EndDate());
}

rtl::Variant TcvHospPatientInOut::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    // The base class handles the command first, and its result is returned unchanged; the custom
    // command only adds the number and the query after it.
    const rtl::Variant result = TTableGridDataView::DoExecute(CommandID, Param);
    if (CommandID == iOperationCommand_Custom) {
        m_numberEdit->SetText(rtl::VarToStr(Param.value(0)));
        // With the number now in the edit, this query opens that inpatient rather than the ward,
        // which is how a new admission shows up in the list.
        DataQuery();
    }
    return result;
}

TdxLayoutGroup* TcvHospPatientInOut::GetPluginGroup(TBaseOperation* AOperation)
{
    // Before BuildView there are no plug-in groups, so plugged-in commands go to the tool bar
    // itself.
    return m_pluginGroups ? m_pluginGroups->GroupFor(AOperation) : ToolBarGroup();
}

// Ward list ----------------------------------------------------------------------------------------

TcvHospPatient::TcvHospPatient(QObject* AOwner) : TTableGridDataView(AOwner) {}

TcvHospPatient::~TcvHospPatient()
{
    SaveLayoutOnDestroy();
}

void TcvHospPatient::BuildView()
{
    TTableGridDataView::BuildView();
    m_pluginGroups = std::make_unique<THospCategoryPluginGroups>(ToolBarGroup());
    // Enter here runs QueryNumber, not DataQuery, so it never falls back to the user's ward.
    m_numberEdit = BuildHospNumberEdit(this, [this] { QueryNumber(); });
    ToolBarGroup()->CreateItem(m_numberEdit, QStringLiteral("住院号:"))->SetParent(ToolBarGroup(), 0);
    // Records are edited through a form, and several patients can be selected at once.
    SetEditing(true);
    SetUseFormForEditing(true);
    EnableMultiSelect();
    OnDoubleClickView = [this](QObject*) { RunDefaultOperation(); };
    // The service's patient data rather than a new one; without the service the view gets no data
    // and its queries do nothing.
    TcdHospPatient* patient = OzyHospService ? OzyHospService->GetHospPatient() : nullptr;
    // Administrators edit more of a patient in the form than the ward does.
    if (patient && OzyUser && OzyUser->IsAdmin()) {
        da::TDAAttributes& attributes = patient->CustomAttributes();
        attributes.SetValues(QStringLiteral("FormEditFields"),
                             attributes.Values(QStringLiteral("AdminFormEditFields")));
    }
    SetViewData(patient);
}

void TcvHospPatient::DataQuery()
{
    // Opens the logged-in user's office for the view's period.
    if (auto* patient = qobject_cast<TcdHospPatient*>(ViewData()))
        patient->OpenByOffice(UserOfficeID(), BeginDate(), EndDate());
}

void TcvHospPatient::QueryNumber()
{
    if (auto* patient = qobject_cast<TcdHospPatient*>(ViewData()))
        patient->OpenByNumber(NumberText(m_numberEdit), BeginDate(), EndDate());
}

void TcvHospPatient::RunDefaultOperation()
{
    // With no plug-in manager or no default operation, a double click does nothing.
    TBaseOperation* operation = PluginManager() ? PluginManager()->DefaultOperation() : nullptr;
    // Param[0] carries this view as an object, the form that CallingViewOf in the money helpers
    // reads back.
    if (operation)
        operation->Execute(iOperationCommand_Notify, {rtl::VarFromObject(this)});
}

TdxLayoutGroup* TcvHospPatient::GetPluginGroup(TBaseOperation* AOperation)
{
    return m_pluginGroups ? m_pluginGroups->GroupFor(AOperation) : ToolBarGroup();
}

// Inpatient centre ---------------------------------------------------------------------------------

TcvHospCenter::TcvHospCenter(QObject* AOwner) : TTableGridDataView(AOwner) {}

TcvHospCenter::~TcvHospCenter()
{
    SaveLayoutOnDestroy();
}

void TcvHospCenter::BuildActions()
{
    TTableGridDataView::BuildActions();
    // Only the base query action's caption is changed.
    QueryAction()->setText(QStringLiteral("查询"));
}

void TcvHospCenter::BuildView()
{
    TTableGridDataView::BuildView();
    // Made visible because both date actions read BeginDate and EndDate from it.
    PeriodGroup()->SetVisible(true);
    m_inDateAction = BuildAction(
        QStringLiteral("按入院日期查"), QString(), QString(), {}, [this](QObject*) { QueryByInDate(); }, {},
        BTN_SHOWCAPTION);
    m_outDateAction = BuildAction(
        QStringLiteral("按出院日期查"), QString(), QString(), {}, [this](QObject*) { QueryByOutDate(); }, {},
        BTN_SHOWCAPTION);
    // The two date queries sit in the period group's own tool bar, next to the dates they use.
    BuildLayoutToolBar(PeriodGroup(), QList<TAction*>{m_inDateAction, m_outDateAction});
    m_numberEdit = BuildHospNumberEdit(this, [this] { DataQuery(); });
    // Index 1 places the edit second in the tool bar; its caption shows that it also accepts a
    // name.
    ToolBarGroup()->CreateItem(m_numberEdit, QStringLiteral("住院号/姓名:"))->SetParent(ToolBarGroup(), 1);
    EnableMultiSelect();
    SetViewData(NewPatientData(this));
}

void TcvHospCenter::DataQuery()
{
    // The plain query: the typed text, with the period's dates exactly as they are.
    if (auto* patient = qobject_cast<TcdHospPatient*>(ViewData()))
        patient->OpenByNumber(NumberText(m_numberEdit), BeginDate(), EndDate());
}

void TcvHospCenter::QueryByInDate()
{
    if (auto* patient = qobject_cast<TcdHospPatient*>(ViewData()))
        patient->OpenByInDate(NumberText(m_numberEdit), BeginDate(), EndDate().addDays(1));
}

void TcvHospCenter::QueryByOutDate()
{
    // The same bounds as QueryByInDate, applied to the discharge date.
    if (auto* patient = qobject_cast<TcdHospPatient*>(ViewData()))
        patient->OpenByOutDate(NumberText(m_numberEdit), BeginDate(), EndDate().addDays(1));
}
