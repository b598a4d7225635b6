/*
 * Implements the shared base of the two ward panels, the two panels, and the modal baby and
 * fee-chart views they open. Command 4 stores the host list and hands out the panel's layout
 * control; command 5 takes the control back before the host goes. Each button's lambda reads the
 * host's current patient when clicked, checks the office or administrator rule where the action
 * has one, calls OzyHospService, and only after it returned writes HospSign or CreditMoney into
 * the list without a logged change. The baby and fee-chart views are made on first use, held in
 * QPointers and reused.
 */
#include "client/OzyClient_Hosp/views/HospWardViews.h"

#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/core/HospDataSupport.h"
#include "client/OzyClient_Hosp/core/HospWardData.h"
#include "client/OzyClient_Hosp/views/HospPluginGroups.h"
#include "client/OzyClient_Hosp/views/HospWardSupport.h"

#include "framework/App_Class/views/WidgetParts.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/App_DAView/views/CustomDataView.h"

#include "platform/rtl/ObjectHandles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace hospward {
namespace {

// A view shown as a dialog of its own stands in the middle of the screen.
void CentreOnScreen(QWidget* AView)
{
    // Without a primary screen the view stays where it is.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // frameGeometry includes the window frame, so the whole window is centred, not only its
        // contents.
        QRect frame = AView->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        AView->move(frame.topLeft());
    }
}

// Text of the exception ApplyDischarge raises when the smart audit does not pass.
const QString DischargeAuditRefusal = QStringLiteral("医保智能审核：当前医嘱审核未通过，请修改后继续操作.");

} // namespace
} // namespace hospward

// ---------------------------------------------------------------------------------------------
// THospBusinessPanel

THospBusinessPanel::THospBusinessPanel(QObject* AOwner) : TBaseLayoutView(AOwner) {}

THospBusinessPanel::~THospBusinessPanel() = default;

void THospBusinessPanel::BuildButtons(
    std::initializer_list<std::pair<QString, std::function<void()>>> AActions)
{
    // Not client-aligned and auto-sized at the end, so the layout keeps its own size at the top
    // left instead of filling the panel.
    SetViewLayoutClientAligned(false);
    TdxLayoutControl* layout = ViewLayout();
    layout->Items()->SetAlignHorz(ahLeft);
    layout->Items()->SetAlignVert(avTop);
    TdxLayoutGroup* outer = layout->CreateGroup();
    outer->SetShowBorder(false);
    outer->SetLayoutDirection(ldHorizontal);
    TdxLayoutGroup* row = layout->CreateGroup({}, outer);
    row->SetShowBorder(false);
    row->SetLayoutDirection(ldHorizontal);
    for (const auto& action : AActions) {
        // The callable is copied out of the list entry, since the initializer_list lives only for
        // this call while the button keeps its lambda.
        std::function<void()> run = action.second;
        QPushButton* button = BuildDialogButton(this, action.first, [run](QObject*) { run(); });
        layout->CreateItem(button, {}, row);
        // Kept in creation order, which Buttons() returns and Button() searches.
        m_buttons << button;
    }
    layout->SetAutoSize(true);
}

QPushButton* THospBusinessPanel::Button(const QString& ACaption) const
{
    // Exact caption match; with two equal captions the first button wins.
    for (QPushButton* button : m_buttons)
        if (button->text() == ACaption)
            return button;
    return nullptr;
}

rtl::Variant THospBusinessPanel::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    if (CommandID == iOperationCommand_PluginControl) {
        // An empty Param leaves m_host null, so every action then finds no patient.
        m_host = Param.isEmpty() ? nullptr : rtl::ObjectHandles::FromVariant<TCustomDataView>(Param[0]);
        // The host places this control among its own widgets, which is why command 5 must take it
        // back.
        return rtl::ObjectHandles::ToVariant(ViewLayout());
    }
    if (CommandID == iOperationCommand_PluginClose) {
        // The host is being torn down: the control must leave its widgets before they go.
        if (TdxLayoutControl* layout = ViewLayout(); layout && layout->parentWidget() != this) {
            layout->setParent(this);
            // The control goes back to the panel's top left.
            layout->move(0, 0);
        }
        // From here until the next command 4 every action finds no patient.
        m_host = nullptr;
        return {};
    }
    return TBaseLayoutView::DoExecute(CommandID, Param);
}

TCustomData* THospBusinessPanel::Patient() const
{
    // m_host is a QPointer, so a host already destroyed reads as nullptr and gives no patient.
    return hospward::CurrentPatient(m_host);
}

QString THospBusinessPanel::PatientHospID() const
{
    TCustomData* patient = Patient();
    return patient ? patient->AsString(QStringLiteral("HospID")) : QString();
}

bool THospBusinessPanel::SameOffice(TCustomData* APatient) const
{
    return hospward::SameOffice(APatient);
}

// ---------------------------------------------------------------------------------------------
// TcvHospDayBusiness

TcvHospDayBusiness::TcvHospDayBusiness(QObject* AOwner) : THospBusinessPanel(AOwner) {}

TcvHospDayBusiness::~TcvHospDayBusiness() = default;

void TcvHospDayBusiness::BuildView()
{
    // Made with the panel and never opened: nothing of them reaches the server.
    m_adviceCount = new TcdHospAdviceCount(this);
    m_adviceCountTemp = new TcdHospAdviceCountTemp(this);
    // This order is the order of Buttons().
    BuildButtons({{QStringLiteral("接收入院"), [this] { AcceptPatient(); }},
                  {QStringLiteral("申请结算"), [this] { ApplyDischarge(); }},
                  {QStringLiteral("查询申请单"), [this] { QueryApply(); }},
                  {QStringLiteral("查询费用"), [this] { QueryFee(); }},
                  {QStringLiteral("调整额度"), [this] { AdjustCredit(); }}});
}

void TcvHospDayBusiness::AcceptPatient()
{
    TCustomData* patient = Patient();
    // Administrators pass without the office match; anyone else must share the patient's office.
    if (!patient || !(SameOffice(patient) || hospdata::UserIsAdmin()))
        return;
    const QString hospID = patient->AsString(QStringLiteral("HospID"));
    // The list's HospSign becomes 1 only if this call returned.
    OzyHospService->PatientChangeSign(hospID, 1);
    hospward::SetLocalSign(patient, 1);
    hospward::LogInfo(hospID + QStringLiteral(" 接收入院完成."));
}

void TcvHospDayBusiness::ApplyDischarge()
{
    TCustomData* patient = Patient();
    if (!patient || !(SameOffice(patient) || hospdata::UserIsAdmin()))
        return;
    const QString hospID = patient->AsString(QStringLiteral("HospID"));
    // A false result throws below before any server call, so nothing is sent and HospSign stays.
    const bool passed = WithZNSHPatientAudit(
        hospID, [&hospID](IZNSHHospAdviceAudit& audit) { return audit.AuditDischarge(hospID); });
    if (!passed)
        throw rtl::Exception(hospward::DischargeAuditRefusal);
    // Reached only after the audit passed; the list then shows HospSign 3.
    OzyHospService->PatientChangeSign(hospID, 3);
    hospward::SetLocalSign(patient, 3);
    hospward::LogInfo(hospID + QStringLiteral(" 申请出院完成."));
}

void TcvHospDayBusiness::QueryApply()
{
    // The patient is tested first; its HospID is then read again through PatientHospID. No ASelf
    // is given, as a panel is no operation.
    if (Patient())
        hospward::RunByCode(QStringLiteral("hosp_apply_query"), hospcmd::ExecOpenByHospID, {PatientHospID()});
}

void TcvHospDayBusiness::QueryFee()
{
    if (Patient())
        hospward::RunByCode(QStringLiteral("hosp_feedetail_query"), hospcmd::ExecOpenByHospID,
                            {PatientHospID()});
}

TCustomData* TcvHospDayBusiness::MakeAdjustData()
{
    // Made once and opened with MaxRecords 0 and no change log, so Open fetches no rows and the
    // data serves only as a blank form reused by every adjustment.
    if (!m_adjustData) {
        auto* data =
            new TCustomData(this, OzyConnection, HospServiceName, QStringLiteral("Hosp_CreditAdjust"));
        data->SetMaxRecords(0);
        data->SetLogChanges(false);
        data->Open();
        m_adjustData = data;
    }
    return m_adjustData;
}

void TcvHospDayBusiness::AdjustCredit()
{
    TCustomData* patient = Patient();
    // Unlike the other ward actions, administrators outside the patient's office are refused here.
    if (!patient || !SameOffice(patient))
        return;
    TCustomData* adjust = MakeAdjustData();
    // A new blank record for the form to edit, inserted before the guard below is set up.
    adjust->Insert();
    // The record only carries the form's values: the server keeps the adjustment, so the local
    // record goes on every path.
    struct DropRecord
    {
        TCustomData* data;
        // The destructor runs on a normal return and during unwinding alike; Cancel discards the
        // inserted record either way.
        ~DropRecord() { data->Table()->Cancel(); }
    } drop{adjust};
    // A false result from the form ends the step; nothing reaches the server.
    if (!EditData(adjust))
        return;
    const QString hospID = patient->AsString(QStringLiteral("HospID"));
    const rtl::Currency credit = OzyHospService->CreditAdjustAdd(
        hospID, adjust->AsString(QStringLiteral("AdjustType")), adjust->AsString(QStringLiteral("Memo")),
        adjust->AsCurrency(QStringLiteral("AdjustMoney")));
    // CreditMoney takes the value the server returned, not a local sum of the old credit and
    // AdjustMoney.
    patient->EditWithNoLogChanges({QStringLiteral("CreditMoney")}, {rtl::VarFromCurrency(credit)});
    hospward::LogInfo(QStringLiteral("额度调整成功|") + hospID);
}

// ---------------------------------------------------------------------------------------------
// TcvHospMiscBusiness

TcvHospMiscBusiness::TcvHospMiscBusiness(QObject* AOwner) : THospBusinessPanel(AOwner) {}

TcvHospMiscBusiness::~TcvHospMiscBusiness() = default;

void TcvHospMiscBusiness::BuildView()
{
    BuildButtons({{QStringLiteral("费用统计"), [this] { ShowFeeStat(); }},
                  {QStringLiteral("去门诊"), [this] { GoClinic(); }},
                  {QStringLiteral("母婴登记"), [this] { RegisterBaby(); }},
                  {QStringLiteral("医保审核查询"), [this] { ShowAudit(); }}});
    // Built on the panel's root items after the buttons.
    m_pluginGroup = std::make_unique<THospOwnPluginGroup>(ViewLayout()->Items());
}

int TcvHospMiscBusiness::GetPluginFlag()
{
    return iHospMiscBusinessPluginFlag;
}

TdxLayoutGroup* TcvHospMiscBusiness::GetPluginGroup(TBaseOperation*)
{
    // Asked again on each call while the group object exists; m_placedGroup keeps the answer and,
    // as a QPointer, reads nullptr once that layout group is destroyed.
    if (m_pluginGroup)
        m_placedGroup = m_pluginGroup->Group();
    return m_placedGroup;
}

void TcvHospMiscBusiness::ShowFeeStat()
{
    if (!Patient())
        return;
    // Made on first use with the panel as owner; if it has been destroyed the QPointer is null and
    // a new one is made.
    if (!m_statView)
        m_statView = CreateView<TcvHospFeeStat>(this);
    // Command 520 with the HospID makes the chart query and run modally.
    m_statView->DoExecute(hospcmd::ExecOpenByHospID, {PatientHospID()});
}

void TcvHospMiscBusiness::GoClinic()
{
    // No office check: any current patient's ClinID is passed on.
    if (TCustomData* patient = Patient())
        hospward::RunByCode(QStringLiteral("clin_center"), hospcmd::ExecOpenByClinID,
                            {patient->AsString(QStringLiteral("ClinID"))});
}

void TcvHospMiscBusiness::RegisterBaby()
{
    TCustomData* patient = Patient();
    if (!patient || !(SameOffice(patient) || hospdata::UserIsAdmin()))
        return;
    // Made once and reused; SetMother re-reads the host before each modal run.
    if (!m_babyView)
        m_babyView = CreateView<TcvHospBaby>(this);
    m_babyView->SetMother(Host());
    m_babyView->ExecuteModal();
}

void TcvHospMiscBusiness::ShowAudit()
{
    // No patient check: on an empty list the HospID is empty and the audit helper is still called.
    const QString hospID = PatientHospID();
    WithZNSHPatientAudit(hospID, [&hospID](IZNSHHospAdviceAudit& audit) {
        audit.ShowAudit(hospID);
        // The lambda's result is ignored here.
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// TcvHospBaby

TcvHospBaby::TcvHospBaby(QObject* AOwner) : TTableGridDataView(AOwner) {}

TcvHospBaby::~TcvHospBaby() = default;

void TcvHospBaby::DoInitView()
{
    // Shown modally: Esc closes it, as every modal view.
    m_closeAction = AddCloseAction();
    TTableGridDataView::DoInitView();
}

void TcvHospBaby::BuildView()
{
    TTableGridDataView::BuildView();
    SetCaption(QStringLiteral("母婴登记"));
    SetDataEditing(true);
    // Owned by the view and opened only by DataQuery, so the grid shows nothing until SetMother
    // runs.
    m_babyData = new TCustomData(this, OzyConnection, HospServiceName, QStringLiteral("Hosp_Baby"));
    // Every inserted row is filled from the mother at once.
    m_babyData->OnAfterInsert = [this](QObject*) { StampNewBaby(); };
    SetViewData(m_babyData);
}

void TcvHospBaby::showEvent(QShowEvent* event)
{
    TTableGridDataView::showEvent(event);
    hospward::CentreOnScreen(this);
}

void TcvHospBaby::SetMother(TCustomDataView* AHost)
{
    m_mother = AHost;
    // Only the HospID is kept: bed and name are read again from the host at insert time.
    TCustomData* mother = hospward::CurrentPatient(AHost);
    m_hospID = mother ? mother->AsString(QStringLiteral("HospID")) : QString();
    DataQuery();
}

void TcvHospBaby::DataQuery()
{
    // rtl::QuotedStr quotes the HospID before it joins the where text.
    if (m_babyData)
        m_babyData->OpenByWhereText(QStringLiteral("HospID=") + rtl::QuotedStr(m_hospID));
}

void TcvHospBaby::StampNewBaby()
{
    // If the host has no current patient now, the row still gets the stored HospID but no bed or
    // name.
    TCustomData* mother = hospward::CurrentPatient(m_mother);
    m_babyData->SetAsString(QStringLiteral("HospID"), m_hospID);
    if (mother) {
        m_babyData->SetAsString(QStringLiteral("BedID"), mother->AsString(QStringLiteral("BedID")));
        m_babyData->SetAsString(QStringLiteral("BabyName"),
                                mother->AsString(QStringLiteral("PatientName")) + QStringLiteral("之子"));
    }
}

// ---------------------------------------------------------------------------------------------
// TcvHospFeeStat

TcvHospFeeStat::TcvHospFeeStat(QObject* AOwner) : TChartGridDataView(AOwner) {}

TcvHospFeeStat::~TcvHospFeeStat() = default;

void TcvHospFeeStat::DoInitView()
{
    // The close action comes before the grid's own actions.
    m_closeAction = AddCloseAction();
    TChartGridDataView::DoInitView();
}

void TcvHospFeeStat::BuildView()
{
    TChartGridDataView::BuildView();
    SetCaption(QStringLiteral("费用统计"));
    // The chart's toolbar group is hidden.
    ToolBarGroup()->SetVisible(false);
    m_statData = new TCustomData(this, OzyConnection, HospServiceName, QStringLiteral("Hosp_FeeStat"));
    SetViewData(m_statData);
}

void TcvHospFeeStat::showEvent(QShowEvent* event)
{
    TChartGridDataView::showEvent(event);
    hospward::CentreOnScreen(this);
}

void TcvHospFeeStat::DataQuery()
{
    if (m_statData)
        m_statData->OpenByList({QStringLiteral("HospID")}, {m_hospID}, {TDABinaryOperator::dboEqual}, {});
}

void TcvHospFeeStat::OpenFor(const QString& AHospID)
{
    m_hospID = AHospID;
    DataQuery();
    // Queried before the modal run, so the chart opens with its rows.
    ExecuteModal();
}

rtl::Variant TcvHospFeeStat::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    if (CommandID == iOperationCommand_Notify) {
        // A missing or non-data caller, or an empty list, gives an empty HospID, and the chart
        // still opens.
        auto* caller = Param.isEmpty() ? nullptr : rtl::ObjectHandles::FromVariant<TBaseView>(Param[0]);
        TCustomData* patient = hospward::CurrentPatient(caller);
        OpenFor(patient ? patient->AsString(QStringLiteral("HospID")) : QString());
        return {};
    }
    if (CommandID == hospcmd::ExecOpenByHospID) {
        // An empty Param gives an empty HospID.
        OpenFor(Param.isEmpty() ? QString() : rtl::VarToStr(Param[0]));
        return {};
    }
    return TChartGridDataView::DoExecute(CommandID, Param);
}
