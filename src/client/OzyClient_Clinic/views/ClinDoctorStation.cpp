/*
 * Builds the station for one patient: a caption with the registration, a prescription list and its
 * lines, split vertically. The list's height is saved under the class name. All patient-opening
 * methods open the registration data and then call ShowPatient, which sets the caption and passes
 * the ClinID to the prescriptions. DoExecute reacts to a notify from another data view or to
 * command 511. It then shows the station in the main view, or, without one, docks it into the host
 * widget given as parameter 1. Changing a line's ZYQuan recomputes the quantity on herbal
 * prescriptions.
 */
#include "client/OzyClient_Clinic/views/ClinDoctorStation.h"

#include "client/OzyClient_Clinic/OzyClient_Clinic.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/App_Common/views/MainView.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridDataController.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace {

const QString kMasterHeight = QStringLiteral("MasterHeight");
constexpr int kDefaultMasterHeight = 300;
// A 12-character number is treated as an outpatient number; any other text is looked up as an item
// apply ID.
constexpr int kClinIDLength = 12;

// The object a typed reference carries; nullptr for anything else (a number, a text, a freed object).
QObject* ObjectParam(const rtl::VariantArray& AParam, int AIndex)
{
    // A missing index yields null instead of reading out of range.
    if (AIndex >= AParam.size())
        return nullptr;
    try {
        // VarToObject raises for a value that is not an object reference, and that is caught
        // below.
        return rtl::VarToObject(AParam[AIndex]);
    } catch (const std::exception&) {
        return nullptr; // not an object reference: the command names nothing to act on
    }
}

} // namespace

TClinDoctorStation::TClinDoctorStation(QObject* AOwner) : TBaseLayoutView(AOwner) {}

TClinDoctorStation::~TClinDoctorStation()
{
    // Saves the list's height on destruction; nothing is written if BuildView never ran.
    if (m_recMasterView && AppCore && AppCore->IniFile() && !m_settingsSection.isEmpty())
        AppCore->IniFile()->WriteInteger(m_settingsSection, kMasterHeight, m_recMasterView->height());
}

int TClinDoctorStation::MasterHeight() const
{
    // Read under the final class's name (a cashier view keeps its own height).
    const QString section = m_settingsSection.isEmpty() ? ClassName() : m_settingsSection;
    // Without a settings file the default of 300 is used.
    if (!AppCore || !AppCore->IniFile())
        return kDefaultMasterHeight;
    return AppCore->IniFile()->ReadInteger(section, kMasterHeight, kDefaultMasterHeight);
}

void TClinDoctorStation::BuildView()
{
    TBaseLayoutView::BuildView();
    // The destructor runs when the subclass is gone already: the section is taken now.
    m_settingsSection = ClassName();
    // The registration data is created with the station as owner.
    m_reg = new TcdClinReg(this);

    m_recMasterView = CreateView<TClinRecMasterView>(this);
    m_recMasterView->setParent(this, Qt::Widget);
    m_recMasterView->SetIsEmbedded(true);
    // The station's prescription query uses flag 2; the cashier view later replaces it.
    m_recMasterView->RecMaster()->SetQueryFlag(2);
    m_recMasterView->resize(m_recMasterView->width(), MasterHeight());
    // The minimum height is capped at 120, so a stored height of 300 allows shrinking to 120,
    // while a stored 90 stays at 90.
    m_recMasterView->setMinimumHeight(qMin(MasterHeight(), 120));

    m_recDetailView = TClinRecDetailView::Create(this, 1);
    m_recDetailView->setParent(this, Qt::Widget);
    m_recDetailView->SetIsEmbedded(true);
    m_recMasterView->SetLinesView(m_recDetailView);

    TcdRecMaster* master = m_recMasterView->RecMaster();
    // Hooked before the binding: the columns and rights follow each move of the prescription.
    master->OnScroll = [this](QObject*) {
        if (m_recMasterView)
            m_recMasterView->RecipeChanged();
    };
    // Binding on RecipeID makes the lines follow the focused prescription.
    m_recDetailView->RecDetail()->BindMaster(master, QStringLiteral("RecipeID"));
    if (da::TDAField* zyQuan = m_recDetailView->RecDetail()->Table()->FindField(QStringLiteral("ZYQuan"))) {
        // The field's earlier handler is kept and called first, so the recalculation is added
        // rather than replacing it.
        auto previous = zyQuan->OnChange;
        zyQuan->OnChange = [this, previous](da::TDAField* AField) {
            if (previous)
                previous(AField);
            ZYQuanChanged();
        };
    }

    TdxLayoutGroup* root = ViewLayout()->Items();
    root->SetShowBorder(false);
    root->SetAlignHorz(ahClient);
    root->SetAlignVert(avClient);
    TdxLayoutItem* list = root->CreateItem(m_recMasterView);
    list->SetAlignHorz(ahClient);
    list->SetAlignVert(avClient);
    root->CreateSplitter();
    TdxLayoutItem* lines = root->CreateItem(m_recDetailView);
    lines->SetAlignHorz(ahClient);
    lines->SetAlignVert(avClient);
}

void TClinDoctorStation::ZYQuanChanged()
{
    TcdRecMaster* master = RecMaster();
    TcdRecDetail* lines = RecDetail();
    // The recalculation is skipped without an open current prescription, and for any prescription
    // that is not herbal.
    if (!master || !lines || !master->Table()->Active() || master->Eof() || !master->IsHerbalRecipe())
        return;
    // Line Quan becomes the prescription's Quan times the line's ZYQuan: for example, 7 doses at
    // ZYQuan 10 gives 70.
    lines->SetAsFloat(QStringLiteral("Quan"),
                      master->AsFloat(QStringLiteral("Quan")) * lines->AsFloat(QStringLiteral("ZYQuan")));
}

void TClinDoctorStation::OpenPatientToday(const QString& ANumber)
{
    if (ANumber.length() == kClinIDLength)
        m_reg->OpenTodayByClinID(ANumber);
    else
        m_reg->OpenByItemApplyID(ANumber);
    ShowPatient();
}

void TClinDoctorStation::OpenPatient(const QString& ANumber)
{
    // Unlike OpenPatientToday, this opens the number's valid registration on any day.
    if (ANumber.length() == kClinIDLength)
        m_reg->OpenValidByClinID(ANumber);
    else
        m_reg->OpenByItemApplyID(ANumber);
    ShowPatient();
}

void TClinDoctorStation::OpenByClinID(const QString& AClinID)
{
    // This is a plain equality filter on ClinID, without the today or valid restriction.
    m_reg->OpenByFieldValue(QStringLiteral("ClinID"), AClinID, da::TDABinaryOperator::dboEqual);
    ShowPatient();
}

void TClinDoctorStation::ShowPatient()
{
    const QString fields = m_reg->Table()->CustomAttributes().Values(QStringLiteral("PatientInfoFields"));
    // With no row the caption is emptied, and the ClinID passed on below is whatever GetClinID
    // returns for no row.
    const bool shown = m_reg->Table()->Active() && !m_reg->Eof();
    m_recMasterView->ViewGroup()->SetCaption(shown ? m_reg->GetRecordText(fields, QStringLiteral("  "))
                                                   : QString());
    RecMaster()->SetClinID(m_reg->GetClinID());
    // The grid is fully expanded so that grouped prescriptions show their rows at once.
    if (TcxGridDBDataController* controller = m_recMasterView->DataController())
        controller->FullExpand();
}

int TClinDoctorStation::CommandLineParamCount() const
{
    // One is subtracted for the program path, which is the first argument.
    return int(QCoreApplication::arguments().size()) - 1;
}

rtl::Variant TClinDoctorStation::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    // The base method's result is not used; this method always returns an empty variant.
    TBaseLayoutView::DoExecute(CommandID, Param);
    if (CommandID == iOperationCommand_Notify) {
        auto* caller = qobject_cast<TCustomDataView*>(ObjectParam(Param, 0));
        TCustomData* data = caller ? caller->ViewData() : nullptr;
        // Without an open row on the calling view, the method returns before showing or docking
        // the station.
        if (!data || !data->Table()->Active() || data->Eof())
            return {};
        OpenPatientToday(data->AsString(QStringLiteral("ClinID")));
    } else if (CommandID == ExecOpenByClinID) {
        // With exactly three command-line arguments the number is not opened here, but the station
        // is still shown or docked below.
        if (CommandLineParamCount() != 3 && !Param.isEmpty())
            OpenPatientToday(rtl::VarToStr(Param[0]));
    }
    // When a main view exists, the station is shown there and docking is never tried.
    if (AppCore && AppCore->MainView()) {
        AppCore->MainView()->ShowView(this);
        return {};
    }
    auto* host = qobject_cast<QWidget*>(ObjectParam(Param, 1));
    // The check against this stops the station from being docked into itself.
    if (!host || host == this)
        return {};
    // Parameter 2, when present, turns editing on; parameter 0 is the ClinID to open.
    DockInto(host, Param.size() > 2 && rtl::VarToBool(Param[2]), rtl::VarToStr(Param[0]));
    return {};
}

void TClinDoctorStation::DockInto(QWidget* AHost, bool AEditing, const QString& AClinID)
{
    setParent(AHost, Qt::Widget);
    // A layout with zero margins is created only when the host has none, so an existing layout is
    // reused.
    if (!AHost->layout()) {
        auto* layout = new QVBoxLayout(AHost);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    AHost->layout()->addWidget(this);
    for (TCustomDataView* view : {static_cast<TCustomDataView*>(m_recMasterView.data()),
                                  static_cast<TCustomDataView*>(m_recDetailView.data())}) {
        // Both lists share the editing mode, and their tool bars are visible only while editing.
        view->SetDataEditing(AEditing);
        view->ToolBarGroup()->SetVisible(AEditing);
    }
    // The docked station opens the number on any date.
    OpenByClinID(AClinID);
    show();
}
