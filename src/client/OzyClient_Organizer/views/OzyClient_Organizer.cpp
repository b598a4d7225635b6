#include "client/OzyClient_Organizer/views/OzyClient_Organizer.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FunctionContainer.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_Common/views/LogView.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_DevOptions/views/OptionSetForm.h"
#include "framework/App_Dev_Toolbar/views/DevStatusBar.h"
#include "framework/App_LoginForm/views/LoginForm.h"
#include "framework/App_PaxCompiler/ScriptLoader.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"

#include <QCoreApplication>

TOzyClientOrganizer* ClientOrganizer = nullptr;

namespace {

const QString kApplication = QStringLiteral("Application");

// The three view-navigation operations share one routine that goes by the number they carry.
void NavigateView(int ADirection)
{
    TMainView* main = AppCore ? AppCore->MainView() : nullptr;
    if (!main)
        return;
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
    operation->ExecuteProc = std::move(AProc);
    return operation;
}

} // namespace

// --- TOzyBaseOrganizer ---

TOzyBaseOrganizer::TOzyBaseOrganizer(QObject* AOwner) : QObject(AOwner)
{
    m_stateObserver.OnUpdate = [this](QObject* sender) { AppStateChanged(sender); };
    m_loginObserver.OnUpdate = [this](QObject* sender) { LoginChanged(sender); };
}

void TOzyBaseOrganizer::CreateBase()
{
    // 1. The server targets of the configuration file, then the remembered choice.
    if (OzyConnection && AppCore) {
        rtl::TStringList targets;
        AppCore->Config()->ReadSectionValues(QStringLiteral("TargetList"), targets);
        OzyConnection->TargetList()->Assign(targets);
        OzyConnection->SetTargetIndex(
            AppCore->IniFile()->ReadInteger(kApplication, QStringLiteral("TargetIndex"), 0));
    }
    // 2. Editors reach any registered shared table by its logical name.
    if (DevExpress) {
        DevExpress->OnGetDataSource = [](const QString& name) -> da::TDADataSource* {
            return DataContainer ? DataContainer->GetSource(name) : nullptr;
        };
    }
    // 3. Business-printer kinds ("挂号单", "发票", "住院预收", "住院发票", "瓶贴", "注射单",
    //    "住院日清单"): registered here once the business printers exist.
    // 4. The user panel, then the software panel (minimum width 0).
    if (DevStatusBar) {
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
    ChooseOffice();
    UpdateStatusBar();
}

void TOzyBaseOrganizer::LoginChanged(QObject*)
{
    if (OzyUser && OzyUser->IsLogined())
        UserLoggedIn();
    else
        UserLoggedOut();
}

void TOzyBaseOrganizer::UserLoggedIn()
{
    // The report preview allows editing exactly for holders of "101021": set here once the
    // report module offers that option.
    UpdateStatusBar();
}

void TOzyBaseOrganizer::InitOperations()
{
    SystemOperation(new TViewOperation(QStringLiteral("sys_log"), ViewClassOf<TLogView>()),
                    QStringLiteral("系统"), QStringLiteral("运行记录"), QStringLiteral("log"),
                    QStringLiteral("C10"), QKeySequence(Qt::CTRL | Qt::Key_L));
    SystemOperation(ProcOperation(QStringLiteral("sys_change_pwd"),
                                  [](TProcOperation*, int, const rtl::VariantArray&) -> rtl::Variant {
                                      TUser* user = OzyUser;
                                      return ChangePasswordDialog([user](const QString& o, const QString& n) {
                                          return user && user->DoChangePassword(o, n);
                                      });
                                  }),
                    QStringLiteral("系统"), QStringLiteral("修改密码"), QStringLiteral("key"),
                    QStringLiteral("C30"));
    // "sys_businessprinter" (选择打印机, C43): created here once the business printers exist.
    // "sys_dict" (字典维护, C50, Ctrl+B, access "101030") and "sys_dict_py" (重设字典拼音码, C51,
    // access "101030"): created here once the dictionary view and ResetDictPinyin exist.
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
                                      return AppCore->Functions()->Execute(iFunctionID_UpdateApp, {});
                                  }),
                    QStringLiteral("帮助"), QStringLiteral("软件升级"), QStringLiteral("help"),
                    QStringLiteral("z10"));
}

void TOzyBaseOrganizer::ChooseOffice()
{
    // The choice among several offices of the operator ("Sys_MyOffice", the dictionary dialog,
    // "SelectOffice") comes with the system service; until then the login's office stays.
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
    return rtl::Format(QStringLiteral("%s[%s] %s[%s]"),
                       {OzyUser->Name(), OzyUser->ID(), OzyUser->OfficeName(), OzyUser->OfficeID()});
}

QString TOzyBaseOrganizer::SoftwarePanelText()
{
    return rtl::Format(QStringLiteral("软件ID:%s 版本号:%s"),
                       {AppCore ? AppCore->ID() : QString(), AppCore ? AppCore->Version() : QString()});
}

// --- TOzyClientOrganizer ---

TOzyClientOrganizer::TOzyClientOrganizer(QObject* AOwner) : TOzyBaseOrganizer(AOwner)
{
    if (AppCore) {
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
    CreateBase();
}

TOzyClientOrganizer::~TOzyClientOrganizer()
{
    // The loader goes first; the script operations it made stay with AppCore's operations.
    m_scriptLoader.reset();
    m_scriptData.reset();
}

void TOzyClientOrganizer::AppStateChanged(QObject* Sender)
{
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
    // The server time (TOzySysService::GetServerTime) replaces the login's server date here
    // once the system service object exists.
}

void TOzyClientOrganizer::InitDataServices()
{
    // The eight data-service objects (OzySysService, OzyClinService, OzyHospService,
    // OzyMedService, OzyBaseService, OzyMatService, GYBService, HDCService) are registered on
    // OzyConnection here, in that order, as their classes come.
    TOzyBaseOrganizer::InitDataServices();
    // Then the modules' shared tables: base data, system, outpatient, inpatient, insurance,
    // settlement list.
}

void TOzyClientOrganizer::InitOperations()
{
    TOzyBaseOrganizer::InitOperations();
    // Then the modules' operations: base data, system administration, outpatient, inpatient,
    // pharmacy, materials, insurance, settlement list.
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
    // The pharmacy and materials in/out operations of the user's office: filled in by the
    // stock modules.
}

void InitializeOzyClient_Organizer()
{
    // Owned by the application object, as its components are; freed at shut-down below.
    ClientOrganizer = new TOzyClientOrganizer(QCoreApplication::instance());
}

void FinalizeOzyClient_Organizer()
{
    delete ClientOrganizer;
    ClientOrganizer = nullptr;
}
