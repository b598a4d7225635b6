/*
 * Wires the client together at start-up and reacts to later changes of the application state and
 * of the user's login. CreateBase loads the server targets, hooks the editors and printers, adds
 * two status-bar panels, attaches two observers, and then calls the virtual InitDataServices and
 * InitOperations. TOzyClientOrganizer overrides those two to register every module's services,
 * shared tables and operations, and adds a script loader. When the state reaches asBeginning, the
 * office is chosen, script and in/out operations are loaded, and access rights are applied last;
 * each login refreshes report editing, the status bar and the server date. Print parameters are
 * created on first use and handed out through the source set in InitializeOzyClient_Organizer.
 */
#include "client/OzyClient_Organizer/views/OzyClient_Organizer.h"

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Base/views/BaseOperations.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Classes/views/ServerReportPrint.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/views/ClinicOperations.h"
#include "client/OzyClient_GYB/OzyClient_GYB.h"
#include "client/OzyClient_GYB/views/GYBOperations.h"
#include "client/OzyClient_HDC/OzyClient_HDC.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/views/HospOperations.h"
#include "client/OzyClient_Material/OzyClient_Material.h"
#include "client/OzyClient_Material/views/InOutMatViews.h"
#include "client/OzyClient_Medicine/OzyClient_Medicine.h"
#include "client/OzyClient_Medicine/views/InOutViews.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyClient_System/views/SystemViews.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Class/views/PrinterDialogs.h"
#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FunctionContainer.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_Common/views/LogView.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DAView/views/DictManageView.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_DevOptions/views/OptionSetForm.h"
#include "framework/App_Dev_Toolbar/views/DevStatusBar.h"
#include "framework/App_LoginForm/views/LoginForm.h"
#include "framework/App_PaxCompiler/ScriptLoader.h"
#include "framework/App_Report/ReportComponent.h"
#include "framework/App_Report/views/ReportModule.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"

#include <QCoreApplication>

#include <memory>

// Set by InitializeOzyClient_Organizer and reset to null by FinalizeOzyClient_Organizer; the
// print-params source checks it before use.
TOzyClientOrganizer* ClientOrganizer = nullptr;

namespace {

// Section name shared by the saved TargetIndex in the ini file and the ResourceVersion in the
// config file.
const QString kApplication = QStringLiteral("Application");

// The three view-navigation operations share one routine that goes by the number they carry.
void NavigateView(int ADirection)
{
    TMainView* main = AppCore ? AppCore->MainView() : nullptr;
    if (!main)
        return;
    // Values 1, 2 and 3 select previous, next and close. Any other value, like a missing main
    // view, does nothing.
    switch (ADirection) {
    case 1:
        main->PreviousView();
        break;
    case 2:
        main->NextView();
        break;
    case 3:
        main->CloseView();
        break;
    default:
        break;
    }
}

template <class TOperation>
TOperation* SystemOperation(TOperation* AOperation, const QString& ACategory, const QString& ACaption,
                            const QString& AImage, const QString& AOrder, const QKeySequence& AShortKey = {})
{
    // Fills the fields every system operation shares and gives each the iOperationFlag_NoTree
    // flag. It returns the same pointer so callers can chain SetAccess.
    AOperation->SetCategory(ACategory);
    AOperation->SetCaption(ACaption);
    AOperation->SetImageName(AImage);
    AOperation->SetOrder(AOrder);
    AOperation->SetShortKey(AShortKey);
    AOperation->SetFlag(iOperationFlag_NoTree);
    return AOperation;
}

TProcOperation* ProcOperation(const QString& AID, TOperationProc AProc)
{
    auto* operation = new TProcOperation(AID);
    // AProc is taken by value and moved into ExecuteProc, so the operation owns the callable.
    operation->ExecuteProc = std::move(AProc);
    return operation;
}

// A data-service object of class T on OzyConnection, appended even when the service name is
// taken already.
template <class T> T* DataServiceOf(const QString& AServiceName)
{
    return static_cast<T*>(
        OzyConnection->RegisterDataService(AServiceName, TCustomDataService::ClassOf<T>()));
}

} // namespace

const QStringList& OzyBusinessPrinterKinds()
{
    // A function-local static, built once on the first call and shared after that; CreateBase
    // registers each of these kinds with BusinessPrinters.
    static const QStringList kinds = {QStringLiteral("挂号单"),    QStringLiteral("发票"),
                                      QStringLiteral("住院预收"),  QStringLiteral("住院发票"),
                                      QStringLiteral("瓶贴"),      QStringLiteral("注射单"),
                                      QStringLiteral("住院日清单")};
    return kinds;
}

// --- TOzyBaseOrganizer ---

TOzyBaseOrganizer::TOzyBaseOrganizer(QObject* AOwner) : QObject(AOwner)
{
    // Both observers forward to virtual handlers, so the derived organizer's overrides run. They
    // start receiving updates only once CreateBase attaches them.
    m_stateObserver.OnUpdate = [this](QObject* sender) { AppStateChanged(sender); };
    m_loginObserver.OnUpdate = [this](QObject* sender) { LoginChanged(sender); };
}

void TOzyBaseOrganizer::CreateBase()
{
    // 1. The server targets of the configuration file, then the remembered choice.
    if (OzyConnection && AppCore) {
        rtl::TStringList targets;
        AppCore->Config()->ReadSectionValues(QStringLiteral("TargetList"), targets);
        // The configured list replaces the connection's targets before the index is applied, so
        // the index saved at the last shut-down (0 when absent) selects from the new list.
        OzyConnection->TargetList()->Assign(targets);
        OzyConnection->SetTargetIndex(
            AppCore->IniFile()->ReadInteger(kApplication, QStringLiteral("TargetIndex"), 0));
    }
    // 2. Editors reach any registered shared table by its logical name.
    if (DevExpress) {
        // Returns null when no data container exists or the name is not registered.
        DevExpress->OnGetDataSource = [](const QString& name) -> da::TDADataSource* {
            return DataContainer ? DataContainer->GetSource(name) : nullptr;
        };
    }
    // 3. The business-printer kinds this client prints to.
    if (BusinessPrinters) {
        for (const QString& kind : OzyBusinessPrinterKinds())
            BusinessPrinters->RegisterBusinessPrinter(kind);
    }
    // 4. The user panel, then the software panel (minimum width 0).
    if (DevStatusBar) {
        // The panel handles are used only by UpdateStatusBar, which also returns early without a
        // status bar, so they are read only when set here.
        m_userPanel = DevStatusBar->AddPanel(0);
        m_softwarePanel = DevStatusBar->AddPanel(0);
    }
    // 5. Follow the application state and the user's logins.
    if (AppCore)
        AppCore->StateSubject()->Attach(&m_stateObserver);
    if (OzyUser)
        OzyUser->LoginSubject()->Attach(&m_loginObserver);
    // 6. The modules' data services and operations.
    InitDataServices();
    InitOperations();
}

TOzyBaseOrganizer::~TOzyBaseOrganizer()
{
    if (OzyConnection && AppCore && AppCore->IniFile()) {
        // Stores the selected target so the next start's CreateBase selects it again.
        try {
            AppCore->IniFile()->WriteInteger(kApplication, QStringLiteral("TargetIndex"),
                                             OzyConnection->TargetIndex());
        } catch (const rtl::EIniFileException&) {
            // A settings file that cannot be written must not stop the shut-down.
        }
    }
}

void TOzyBaseOrganizer::AppStateChanged(QObject*)
{
    if (!AppCore || AppCore->State() != asBeginning)
        return;
    // The status bar is updated after the office choice, so it shows the office that was actually
    // chosen.
    ChooseOffice();
    UpdateStatusBar();
}

void TOzyBaseOrganizer::LoginChanged(QObject*)
{
    // Any state other than logged in, including having no user at all, is treated as a logout.
    if (OzyUser && OzyUser->IsLogined())
        UserLoggedIn();
    else
        UserLoggedOut();
}

void TOzyBaseOrganizer::UserLoggedIn()
{
    // The report preview allows editing exactly for holders of "101021".
    if (OzyUser)
        FastReport()->frxReport()->PreviewOptions().AllowEdit = OzyUser->HaveAccess(QStringLiteral("101021"));
    // The panels then show the new user's name and office.
    UpdateStatusBar();
}

TCustomData* TOzyBaseOrganizer::PrintParams()
{
    // Cached after the first successful open; later calls return the same object.
    if (m_printParams)
        return m_printParams;
    auto* data = new TCustomData(this, OzyConnection, QStringLiteral("OzyService_System"),
                                 QStringLiteral("Misc_PrintParam"));
    try {
        // What the user types before printing stays on this workstation.
        data->SetLogChanges(false);
        // Opened before the defaults are evaluated, so the evaluation walks the loaded rows.
        data->Open();
        EvaluatePrintParamDefaults(data);
    } catch (...) {
        // Made again on the next print, so a server that was away does not leave it empty.
        delete data;
        throw;
    }
    m_printParams = data;
    return data;
}

void TOzyBaseOrganizer::EvaluatePrintParamDefaults(TCustomData* AData)
{
    da::TDADataTable* table = AData->Table();
    da::TDAField* valueField = table->FieldByName(QStringLiteral("ParamValue"));
    // Controls are disabled during the scan. Both the catch-all path and the normal path re-enable
    // them, so attached controls resume whichever way the loop ends.
    table->DisableControls();
    try {
        for (table->First(); !table->Eof(); table->Next()) {
            const QString expression = AData->AsString(QStringLiteral("DefaultValue"));
            // Blank or whitespace-only expressions are skipped, and those rows keep their stored
            // ParamValue.
            if (expression.trimmed().isEmpty())
                continue;
            try {
                // FastReport evaluates the row's DefaultValue expression, and the result is
                // written into ParamValue as a string.
                const QString value = rtl::VarToStr(FastReport()->EvaluateExpression(expression));
                table->Edit();
                valueField->SetAsString(value);
                table->Post();
            } catch (const std::exception& e) {
                // The stored value stays; the other rows still get theirs.
                if (table->State() != da::TDatasetState::dsBrowse)
                    table->Cancel();
                if (AppCore)
                    AppCore->Logger()->Write(QStringLiteral("报表 %1 的打印参数 %2 的默认值 %3 无法计算: %4")
                                                 .arg(AData->AsString(QStringLiteral("ReportName")),
                                                      AData->AsString(QStringLiteral("ParamName")),
                                                      expression, rtl::ExceptionMessage(e)),
                                             mtError, 1);
            }
        }
        // The caller receives the table positioned at its first row.
        table->First();
    } catch (...) {
        table->EnableControls();
        throw;
    }
    table->EnableControls();
}

void TOzyBaseOrganizer::InitOperations()
{
    SystemOperation(new TViewOperation(QStringLiteral("sys_log"), ViewClassOf<TLogView>()),
                    QStringLiteral("系统"), QStringLiteral("运行记录"), QStringLiteral("log"),
                    QStringLiteral("C10"), QKeySequence(Qt::CTRL | Qt::Key_L));
    SystemOperation(ProcOperation(QStringLiteral("sys_change_pwd"),
                                  [](TProcOperation*, int, const rtl::VariantArray&) -> rtl::Variant {
                                      // The user is read when the operation runs, not at
                                      // registration. The callback reports false when there is no
                                      // user.
                                      TUser* user = OzyUser;
                                      return ChangePasswordDialog([user](const QString& o, const QString& n) {
                                          return user && user->DoChangePassword(o, n);
                                      });
                                  }),
                    QStringLiteral("系统"), QStringLiteral("修改密码"), QStringLiteral("key"),
                    QStringLiteral("C30"));
    SystemOperation(ProcOperation(QStringLiteral("sys_businessprinter"),
                                  [](TProcOperation*, int, const rtl::VariantArray&) -> rtl::Variant {
                                      // unique_ptr frees the dialog on return or on an exception;
                                      // the dialog's Execute result becomes the operation's
                                      // result.
                                      std::unique_ptr<TBusinessPrinterDialog> dialog(
                                          TBusinessPrinterDialog::Create(nullptr, BusinessPrinters));
                                      return dialog->Execute();
                                  }),
                    QStringLiteral("系统"), QStringLiteral("选择打印机"), QStringLiteral("select"),
                    QStringLiteral("C43"));
    SystemOperation(new TViewOperation(QStringLiteral("sys_dict"), ViewClassOf<TDictManageView>()),
                    QStringLiteral("系统"), QStringLiteral("字典维护"), QStringLiteral("dict"),
                    QStringLiteral("C50"), QKeySequence(Qt::CTRL | Qt::Key_B))
        ->SetAccess(QStringLiteral("101030"));
    SystemOperation(ProcOperation(QStringLiteral("sys_dict_py"),
                                  [](TProcOperation*, int, const rtl::VariantArray&) -> rtl::Variant {
                                      QString name;
                                      // Cancelling the input returns false without resetting
                                      // anything. Otherwise the entered logical name goes to
                                      // ResetDictPinyin and the result is true.
                                      if (!DX_InputQuery(QStringLiteral("重设字典拼音码"),
                                                         QStringLiteral("字典名(数据逻辑名): "), QString(),
                                                         name))
                                          return false;
                                      ResetDictPinyin(name);
                                      return true;
                                  }),
                    QStringLiteral("系统"), QStringLiteral("重设字典拼音码"), QStringLiteral("tools"),
                    QStringLiteral("C51"))
        ->SetAccess(QStringLiteral("101030"));
    const struct
    {
        const char* ID;
        const char* Caption;
        const char* Order;
        QKeySequence Key;
        int Direction;
    } navigation[] = {
        {"view_prior", "上个视图", "F10", QKeySequence(Qt::CTRL | Qt::Key_Left), 1},
        {"view_next", "下个视图", "F12", QKeySequence(Qt::CTRL | Qt::Key_Right), 2},
        {"view_close", "关闭视图", "F13", QKeySequence(Qt::ALT | Qt::Key_Q), 3},
    };
    for (const auto& n : navigation) {
        // Copied into a local so the lambda captures an int by value. The navigation array lives
        // only during InitOperations, so capturing a reference to n would outlive it.
        const int direction = n.Direction;
        SystemOperation(ProcOperation(QString::fromUtf8(n.ID),
                                      [direction](TProcOperation*, int, const rtl::VariantArray&) {
                                          NavigateView(direction);
                                          return rtl::Variant();
                                      }),
                        QStringLiteral("视图"), QString::fromUtf8(n.Caption), QString::fromUtf8(n.ID),
                        QString::fromUtf8(n.Order), n.Key);
    }
    SystemOperation(new TViewOperation(QStringLiteral("sys_style"), ViewClassOf<TOptionSetForm>()),
                    QStringLiteral("视图"), QStringLiteral("风格设置"), QStringLiteral("tiles"),
                    QStringLiteral("F20"));
    SystemOperation(ProcOperation(QStringLiteral("sys_soft_update"),
                                  [](TProcOperation*, int, const rtl::VariantArray&) {
                                      // Runs the update function through AppCore's function
                                      // container, with no arguments.
                                      return AppCore->Functions()->Execute(iFunctionID_UpdateApp, {});
                                  }),
                    QStringLiteral("帮助"), QStringLiteral("软件升级"), QStringLiteral("help"),
                    QStringLiteral("z10"));
}

void TOzyBaseOrganizer::ChooseOffice()
{
    // Without a user or a connection, no office is chosen.
    if (!OzyUser || !OzyConnection)
        return;
    // Whatever fails here is reported as the core reports any error; the login's office
    // stays and the rest of asBeginning runs.
    try {
        auto offices = std::make_unique<TCustomData>(
            nullptr, OzyConnection, QStringLiteral("OzyService_System"), QStringLiteral("Sys_MyOffice"));
        // The user's offices are queried by OpID. With one or none there is nothing to choose, and
        // the login's office stays.
        offices->OpenByParam({QStringLiteral("OpID")}, {OzyUser->ID()});
        if (offices->RecordCount() <= 1)
            return;
        TDictIMEDialog* dialog = DictIME();
        // A missing dialog, or a false result from StartIME, also keeps the login's office.
        if (!dialog || !dialog->StartIME(nullptr, offices.get(), QString(), QString(), {}, false))
            return;
        // The three fields are read from the offices data's current row after the dialog returns.
        const QString officeID = offices->AsString(QStringLiteral("OfficeID"));
        const QString officeName = offices->AsString(QStringLiteral("OfficeName"));
        const QString officeUse = offices->AsString(QStringLiteral("OfficeUse"));
        // The server must hold the office before the client shows it: a refusal leaves the
        // user as the login made it.
        SendOffice(officeID, officeName, officeUse);
        OzyUser->SetOfficeID(officeID);
        OzyUser->SetOfficeName(officeName);
        OzyUser->SetOfficeUse(officeUse);
    } catch (const std::exception& e) {
        if (AppCore)
            AppCore->HandleException(this, e);
    }
}

void TOzyBaseOrganizer::SendOffice(const QString& AOfficeID, const QString& AOfficeName,
                                   const QString& AOfficeUse)
{
    // A refusal raised here reaches ChooseOffice's catch before any of the user's fields change.
    GetOzyService_System(OzyConnection)->SelectOffice(AOfficeID, AOfficeName, AOfficeUse);
}

void TOzyBaseOrganizer::UpdateStatusBar()
{
    if (!DevStatusBar)
        return;
    DevStatusBar->SetPanelText(m_userPanel, UserPanelText());
    DevStatusBar->SetPanelText(m_softwarePanel, SoftwarePanelText());
}

QString TOzyBaseOrganizer::UserPanelText()
{
    if (!OzyUser)
        return {};
    // For a user A with ID 7 in office B with ID O1, this gives "A[7] B[O1]".
    return rtl::Format(QStringLiteral("%s[%s] %s[%s]"),
                       {OzyUser->Name(), OzyUser->ID(), OzyUser->OfficeName(), OzyUser->OfficeID()});
}

QString TOzyBaseOrganizer::SoftwarePanelText()
{
    // Both values are empty when no core exists.
    return rtl::Format(QStringLiteral("软件ID:%s 版本号:%s"),
                       {AppCore ? AppCore->ID() : QString(), AppCore ? AppCore->Version() : QString()});
}

// --- TOzyClientOrganizer ---

TOzyClientOrganizer::TOzyClientOrganizer(QObject* AOwner) : TOzyBaseOrganizer(AOwner)
{
    if (AppCore) {
        // The ID and version are set before CreateBase runs, so the software panel reads them. The
        // resource version comes from the config file and is empty when missing.
        AppCore->SetID(OzyAppID);
        AppCore->SetVersion(OzyAppVersion);
        AppCore->SetResourceVersion(
            AppCore->Config()->ReadString(kApplication, QStringLiteral("ResourceVersion"), {}));
    }
    // The script loader and its data on "Sys_Script" of OzyService_System.
    m_scriptData = std::make_unique<TCustomData>(nullptr, OzyConnection, QStringLiteral("OzyService_System"),
                                                 QStringLiteral("Sys_Script"));
    m_scriptLoader = std::make_unique<TDBScriptLoader>();
    m_scriptLoader->SetScriptData(m_scriptData.get());
    // Called here rather than in the base constructor so that the virtual InitDataServices and
    // InitOperations dispatch to this class's overrides; inside the base constructor, the base
    // versions would run.
    CreateBase();
}

TOzyClientOrganizer::~TOzyClientOrganizer()
{
    // The loader goes first; the script operations it made stay with AppCore's operations.
    m_scriptLoader.reset();
    // The loader was given this data's raw pointer, so the data is freed only after the loader is
    // gone.
    m_scriptData.reset();
}

void TOzyClientOrganizer::AppStateChanged(QObject* Sender)
{
    // The base runs first, so the office is chosen before the office-dependent in/out operations
    // load.
    TOzyBaseOrganizer::AppStateChanged(Sender);
    if (!AppCore || AppCore->State() != asBeginning)
        return;
    LoadScriptOperations();
    LoadInOutOperations();
    // Operations made in this step are covered too.
    if (OzyUser)
        OzyUser->ApplyOperationAccess();
}

void TOzyClientOrganizer::UserLoggedIn()
{
    TOzyBaseOrganizer::UserLoggedIn();
    // A failure propagates; the server date then stays as the login reply gave it.
    if (OzyUser && OzySysService)
        OzyUser->SetServerDate(OzySysService->GetServerTime());
}

void TOzyClientOrganizer::InitDataServices()
{
    // Pharmacy before materials: looking "OzyService_Medicine" up by name gives OzyMedService.
    if (OzyConnection) {
        OzySysService = DataServiceOf<TOzySysService>(QStringLiteral("OzyService_System"));
        OzyClinService = DataServiceOf<TOzyClinService>(QStringLiteral("OzyService_Clinic"));
        OzyHospService = DataServiceOf<TOzyHospService>(QStringLiteral("OzyService_Hosp"));
        OzyMedService = DataServiceOf<TOzyMedService>(QStringLiteral("OzyService_Medicine"));
        OzyBaseService = DataServiceOf<TOzyBaseService>(QStringLiteral("OzyService_Base"));
        OzyMatService = DataServiceOf<TOzyMatService>(QStringLiteral("OzyService_Medicine"));
        GYBService = DataServiceOf<TGYBService>(QStringLiteral("OzyService_GYB"));
        HDCService = DataServiceOf<THDCService>(QStringLiteral("OzyService_HDC"));
    }
    // The base step runs after the service globals above are set.
    TOzyBaseOrganizer::InitDataServices();
    // The modules' shared tables: base data, system, outpatient, inpatient, insurance,
    // settlement list.
    RegisterBaseData(DataContainer);
    RegisterSystemData(DataContainer);
    RegisterClinicData(DataContainer);
    RegisterHospData(DataContainer);
    RegisterGYBData(DataContainer);
    RegisterHDCData(DataContainer);
}

void TOzyClientOrganizer::InitOperations()
{
    // The system operations come first, then each module's operations in turn.
    TOzyBaseOrganizer::InitOperations();
    RegisterBaseOperations();
    RegisterSystemOperations();
    RegisterClinicOperations();
    RegisterHospOperations();
    RegisterMedicineOperations();
    RegisterMaterialOperations();
    RegisterGYBOperations();
    RegisterHDCOperations();
}

void TOzyClientOrganizer::LoadScriptOperations()
{
    // One operation per enabled row of "Sys_Script", before the access rights are applied. A
    // table that cannot be read is reported and the client starts without script operations.
    if (!m_scriptLoader)
        return;
    try {
        m_scriptLoader->LoadScripts();
    } catch (const std::exception& e) {
        if (AppCore)
            AppCore->HandleException(this, e);
    }
}

void TOzyClientOrganizer::LoadInOutOperations()
{
    // The pharmacy's and the materials store's in/out operations of the user's office. A type
    // table that cannot be read is reported and the client starts without that module's bills.
    for (void (*load)() : {&LoadMedInOutOperations, &LoadMatInOutOperations}) {
        try {
            load();
        } catch (const std::exception& e) {
            if (AppCore)
                AppCore->HandleException(this, e);
        }
    }
}

void InitializeOzyClient_Organizer()
{
    // Owned by the application object, as its components are; freed at shut-down below.
    ClientOrganizer = new TOzyClientOrganizer(QCoreApplication::instance());
    // Print code reaches the parameters, created on first use, through this source. It yields null
    // once the organizer is gone.
    SetPrintParamsSource(
        []() -> TCustomData* { return ClientOrganizer ? ClientOrganizer->PrintParams() : nullptr; });
}

void FinalizeOzyClient_Organizer()
{
    // The source is cleared first, so print code stops asking before the organizer is deleted; the
    // pointer is then reset for the null checks.
    SetPrintParamsSource({});
    delete ClientOrganizer;
    ClientOrganizer = nullptr;
}
