/*
 * Builds cashier stations on top of the doctor station. The base class adds the "普通收费" action and
 * a number edit to the prescription list's tool bar, resolves a typed number through the clinic
 * service and opens that patient, telling the voice terminal when there is one. A charge goes
 * through selection, the server pre-check, the lock and the fee dialog; the lock is released when
 * the dialog is cancelled or raises, and a successful charge clears the patient. The two
 * subclasses differ in their plug-in flag and in whether a registered-patient list sits to the
 * left. That list's width is saved in the settings under the class name.
 */
#include "client/OzyClient_Clinic/views/ClinCashierView.h"

#include "client/OzyClient_Clinic/ClinPlugins.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/views/ClinFeeTakeDialog.h"
#include "client/OzyClient_Clinic/views/ClinNumberEdit.h"
#include "client/OzyClient_Clinic/views/ClinPayDialog.h"
#include "client/OzyClient_Clinic/views/ClinRegPatientView.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

namespace clincashier {

// This is the settings key under the class-named section; 200 is used when nothing is stored yet
// or when no settings file exists.
const QString kMasterWidth = QStringLiteral("MasterWidth");
constexpr int kDefaultMasterWidth = 200;
// A typed number of this length is an outpatient number without its century.
constexpr int kShortClinIDLength = 10;

// Returns null when the clinic service is absent, so every caller skips the voice terminal in that
// case.
IVoiceClinFee* Voice()
{
    return OzyClinService ? OzyClinService->VoiceClinFee : nullptr;
}

} // namespace clincashier

// --- TClinCashierView ---

TClinCashierView::TClinCashierView(QObject* AOwner) : TClinDoctorStation(AOwner) {}

TClinCashierView::~TClinCashierView()
{
    // The patient list exists only when a subclass called AddPatientList, and the section name
    // exists only after BuildView ran; without both, nothing is written.
    if (m_patientList && AppCore && AppCore->IniFile() && !m_widthSection.isEmpty())
        AppCore->IniFile()->WriteInteger(m_widthSection, clincashier::kMasterWidth, m_patientList->width());
}

void TClinCashierView::BuildView()
{
    // The station's BuildView sets the prescription query flag to 2; the SetQueryFlag(3) call
    // further down replaces it once the cashier parts are in place.
    TClinDoctorStation::BuildView();
    // ClassName yields the concrete view's name here, so the fee view and the doctor view each
    // keep their own width.
    m_widthSection = ClassName();
    // 1.
    m_chargeAction = BuildAction(
        QStringLiteral("普通收费"), QStringLiteral("yen"), QString(), {}, [this](QObject*) { Charge(); },
        QKeySequence(Qt::Key_F11), BTN_SHOWCAPTION);
    if (ClinFeePlugins)
        ClinFeePlugins->AttachCashierView(this);
    // 2.
    BuildLayoutToolBar(RecMasterView()->ToolBarGroup(), ViewActions());
    // The callback checks the guarded pointer because the edit may already be destroyed when the
    // callback fires.
    m_numberEdit = AddClinNumberEdit(RecMasterView(), QStringLiteral("门诊号/就诊卡"), [this] {
        if (m_numberEdit)
            EnterNumber(m_numberEdit->text());
    });
    // 3.
    RecMaster()->SetQueryFlag(3);
    // 4.
    if (IVoiceClinFee* voice = clincashier::Voice())
        voice->ShowOperator();
}

int TClinCashierView::GetPluginFlag()
{
    return iClinCashierPluginFlag;
}

TdxLayoutGroup* TClinCashierView::GetPluginGroup(TBaseOperation*)
{
    // Plug-in buttons go onto the prescription list's tool bar; null is returned if that view is
    // missing.
    return RecMasterView() ? RecMasterView()->ToolBarGroup() : nullptr;
}

void TClinCashierView::EnterNumber(const QString& AText)
{
    QString clinID;
    // Exactly 10 characters is completed to a full outpatient number (flag 3), and the result is
    // written back so the edit shows the whole number. Any other text, including an empty one,
    // goes through the card look-up with flag 0.
    if (AText.length() == clincashier::kShortClinIDLength) {
        clinID = ClinService()->HookClinID(AText, 3);
        if (m_numberEdit)
            m_numberEdit->setText(clinID);
    } else {
        clinID = ClinService()->HookClinIDByCard(QString(), AText, 0);
    }
    // A number nobody registered under is said so; the patient on screen stays.
    if (clinID.trimmed().isEmpty() && !AText.trimmed().isEmpty())
        throw rtl::Exception(QStringLiteral("门诊号/就诊卡 %1 不存在").arg(AText.trimmed()));
    // An empty input yields an empty number without raising, so the patient is cleared instead.
    OpenPatient(clinID);
}

void TClinCashierView::OpenPatient(const QString& ANumber)
{
    // No number is no patient: the look-up by form number would take any registration whose
    // prescription has no form number.
    if (ANumber.trimmed().isEmpty()) {
        // The look-up uses "_" rather than passing the empty text to the base method, whose
        // non-12-character branch would look the number up by form number.
        Reg()->OpenTodayByClinID(QStringLiteral("_"));
        ShowPatient();
    } else {
        TClinDoctorStation::OpenPatient(ANumber);
    }
    // The voice terminal is told after either branch, including when no patient is shown.
    if (IVoiceClinFee* voice = clincashier::Voice())
        voice->ShowPatient(Reg());
}

void TClinCashierView::OpenPatientToday(const QString& ANumber)
{
    // The cashier takes a number of any day: an unpaid prescription may be older than today.
    OpenPatient(ANumber);
    if (IVoiceClinFee* voice = clincashier::Voice())
        voice->ShowPatient(Reg());
}

void TClinCashierView::ClearPatient()
{
    // With an empty number this takes the no-patient branch of OpenPatient.
    OpenPatientToday(QString());
    if (m_numberEdit) {
        m_numberEdit->clear();
        m_numberEdit->setFocus();
    }
}

bool TClinCashierView::SelectRecipes()
{
    // The dialog is made once and reused; its size is set only at creation, so a size the user
    // changes later stays.
    if (!m_selectDialog) {
        m_selectDialog = CreateView<TClinRecSelectDialog>(this);
        m_selectDialog->resize(600, 480);
    }
    // The list is emptied first so that the previous patient's prescriptions do not remain ticked.
    m_selectDialog->CheckStrings().Clear();
    // For each row the display text is built from RecType and SumPrice, and the row is keyed by
    // RecipeID.
    RecMasterView()->ExtractNameAndKeyValue(QStringLiteral("RecType,SumPrice"), QStringLiteral("RecipeID"),
                                            &m_selectDialog->CheckStrings());
    const bool result = m_selectDialog->ExecuteFor(Reg()->GetClinID());
    // The ticked list is stored even when the user cancels; Charge then returns before using it.
    m_recipeIDList = m_selectDialog->GetCheckedValue(QLatin1Char(','));
    return result;
}

TClinFeeTakeDialog* TClinCashierView::GetFeeTakeDialog()
{
    if (!m_feeTakeDialog)
        m_feeTakeDialog = CreateView<TClinFeeTakeDialog>(this);
    return m_feeTakeDialog;
}

void TClinCashierView::Charge()
{
    if (!SelectRecipes())
        return;
    // Local copies ensure that the unlock names exactly the IDs that were locked, even if
    // RecipeIDList or the patient changes while the dialog runs.
    const QString clinID = Reg()->GetClinID();
    const QString recipes = m_recipeIDList;
    // The pre-check runs before the lock, so a refused pre-check leaves nothing locked.
    ClinService()->FeeTakeCheckBefore(clinID, recipes);
    ClinService()->RecMasterLock(clinID, recipes);
    bool charged = false;
    try {
        charged = GetFeeTakeDialog()->ExecuteFee(this, 0, rtl::Currency(), {});
    } catch (...) {
        try {
            // The unlock is wrapped in its own try block so that a failing unlock cannot replace
            // the charge's exception.
            ClinService()->RecMasterUnLock(clinID, recipes);
        } catch (const std::exception& unlock) {
            // The charge's own failure is the one to report; the lock ends with the session.
            if (AppCore && AppCore->Logger())
                AppCore->Logger()->Write(rtl::ExceptionMessage(unlock), mtError, 0);
        }
        // The rethrow keeps the charge's original exception for the caller.
        throw;
    }
    // Only a cancelled dialog reaches this branch; a successful charge does not release the lock
    // here.
    if (!charged) {
        ClinService()->RecMasterUnLock(clinID, recipes);
        return;
    }
    ClearPatient();
}

TClinRegPatientView* TClinCashierView::AddPatientList(int AMode)
{
    TdxLayoutGroup* root = ViewLayout()->Items();
    // The station's lists move into a group of their own at the right.
    TdxLayoutGroup* station = root->CreateGroup();
    station->SetShowBorder(false);
    station->SetAlignHorz(ahClient);
    station->SetAlignVert(avClient);
    // The station group was created last, so moving index 0 repeatedly carries every earlier item
    // into it. For example, list, splitter, lines and station make four items, which gives three
    // moves, and the group then stays alone in root.
    while (root->Count() > 1)
        root->Items(0)->SetParent(station);
    root->SetLayoutDirection(ldHorizontal);

    m_patientList = TClinRegPatientView::Create(this, AMode);
    m_patientList->setParent(this, Qt::Widget);
    const int width = AppCore && AppCore->IniFile()
                          ? AppCore->IniFile()->ReadInteger(m_widthSection, clincashier::kMasterWidth,
                                                            clincashier::kDefaultMasterWidth)
                          : clincashier::kDefaultMasterWidth;
    // The minimum width is capped at 120: a stored 80 gives a minimum of 80, and a stored 200
    // gives a minimum of 120.
    m_patientList->setMinimumWidth(qMin(width, 120));
    m_patientList->resize(width, m_patientList->height());
    TdxLayoutItem* list = root->CreateItem(m_patientList);
    list->SetAlignHorz(ahLeft);
    list->SetAlignVert(avClient);
    // Index 0 puts the list at the far left, and the splitter at index 1 sits between the list and
    // the station group.
    list->SetParent(root, 0);
    root->CreateSplitter()->SetParent(root, 1);

    // The assignment replaces any earlier scroll handler, so each move of the list's focus opens
    // that patient.
    m_patientList->PatientData()->OnScroll = [this](QObject*) { OpenFocusedPatient(); };
    return m_patientList;
}

void TClinCashierView::OpenFocusedPatient()
{
    if (!m_patientList)
        return;
    // This opens the valid registration for the number without the today-only restriction.
    Reg()->OpenValidByClinID(m_patientList->ClinID());
    ShowPatient();
}

// --- TClinFeeTakeView ---

TClinFeeTakeView::TClinFeeTakeView(QObject* AOwner) : TClinCashierView(AOwner) {}

void TClinFeeTakeView::BuildView()
{
    TClinCashierView::BuildView();
    // Without the service or with the parameter off, no list is added and PatientView stays null.
    if (OzySysService && OzySysService->GetSysParamAsBoolean(QStringLiteral("Clin.Fee.IsShowPatient"), false))
        AddPatientList(0);
}

int TClinFeeTakeView::GetPluginFlag()
{
    return iClinFeeTakePluginFlag;
}

// --- TClinDoctorView ---

TClinDoctorView::TClinDoctorView(QObject* AOwner) : TClinCashierView(AOwner) {}

void TClinDoctorView::BuildView()
{
    TClinCashierView::BuildView();
    // The doctor view always gets a list in mode 1 and opens its focused patient at once, so the
    // station is not empty on start.
    AddPatientList(1);
    OpenFocusedPatient();
}

int TClinDoctorView::GetPluginFlag()
{
    return iClinDoctorPluginFlag;
}

TdxLayoutGroup* TClinDoctorView::GetPluginGroup(TBaseOperation* AOperation)
{
    // Operations whose category attribute is accepted by ClinDoctorPluginOnPatientList go onto the
    // patient list's tool bar; everything else falls through to the prescription list's.
    if (AOperation && PatientView() &&
        ClinDoctorPluginOnPatientList(AOperation->CustomAttributes().Values(ClinPluginCategoryAttribute)))
        return PatientView()->ToolBarGroup();
    return TClinCashierView::GetPluginGroup(AOperation);
}
