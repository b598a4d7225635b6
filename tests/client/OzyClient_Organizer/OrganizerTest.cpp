// The organizer over the client's connection, user, status bar and alerts: identity, server
// targets read at start and written at the end, the system operations, the data-source lookup,
// the status panels and the access step at asBeginning.

#include "tests/framework/App_DAModel/FakeDataAdapter.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Organizer/views/OzyClient_Organizer.h"

#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_DevOptions/views/OptionSetForm.h"
#include "framework/App_Dev_Toolbar/views/DevAlertWindow.h"
#include "framework/App_Dev_Toolbar/views/DevStatusBar.h"
#include "framework/App_LoginForm/views/LoginFormModule.h"
#include "framework/App_PaxCompiler/PaxCompiler.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

class OrganizerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_exe = testsupport::MakeAppTree(m_dir) + QStringLiteral("bin/ozy");
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override { Stop(); }

    void Write(const QString& suffix, const QByteArray& text)
    {
        QFile f(m_exe + suffix);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The units up to the organizer, in their start-up order.
    void Start()
    {
        m_core = std::make_unique<TAppCore>(m_exe);
        InitializeApp_DAModel();
        InitializeApp_DevExpress();
        InitializeApp_LoginForm();
        InitializeOzyClient_Classes();
        InitializeOzyClient_Classes_Views();
        // The services answer from memory: the tables of `schema` with `rows`.
        OzyConnection->AdapterFactory = [this](TCustomDataService&) {
            auto adapter = std::make_unique<fake::TFakeDataAdapter>();
            adapter->schema = schema;
            adapter->rows = rows;
            return adapter;
        };
        InitializeOzyClient_Organizer();
        m_started = true;
    }
    void Stop()
    {
        if (!m_started)
            return;
        m_started = false;
        FinalizeOzyClient_Organizer();
        FinalizeOzyClient_Classes_Views();
        FinalizeOzyClient_Classes();
        FinalizeApp_LoginForm();
        FinalizeApp_DevExpress();
        FinalizeApp_DAModel();
        m_core.reset();
    }
    QString Ini() const { return m_exe + QStringLiteral(".ini"); }

    QTemporaryDir m_dir;
    QString m_exe;
    std::unique_ptr<TAppCore> m_core;
    bool m_started = false;
    da::TDASchema schema;
    std::map<QString, std::vector<QVector<rtl::Variant>>> rows;
};

} // namespace

TEST_F(OrganizerFixture, GivesTheApplicationItsIdentity)
{
    Write(QStringLiteral(".config.ini"),
          "[Application]\r\nAppID=框架\r\nAppVer=1.0\r\nResourceVersion=42\r\n");
    Start();
    EXPECT_EQ(AppCore->ID(), QStringLiteral("OZY"));
    EXPECT_EQ(AppCore->Version(), QStringLiteral("2023.02.07"));
    EXPECT_EQ(AppCore->ResourceVersion(), QStringLiteral("42"));
    EXPECT_EQ(TUser::LoginText(QStringLiteral("a"), QStringLiteral("b")),
              QStringLiteral("UserID=a\r\nPassword=b\r\nAppID=OZY\r\nAppVer=2023.02.07\r\nResVer=42"));
}

TEST_F(OrganizerFixture, TheClientsConnectionIsTheFrameworksAndBelongsToTheUser)
{
    Start();
    ASSERT_NE(OzyConnection, nullptr);
    EXPECT_EQ(DataConnection, OzyConnection);
    EXPECT_EQ(OzyUser->Connection(), OzyConnection);
    EXPECT_EQ(AppCore->User(), OzyUser);
    EXPECT_EQ(OzyConnection->LoginServiceName(), QStringLiteral("OzyService_Login"));
    EXPECT_EQ(OzyConnection->SystemServiceName(), QStringLiteral("OzyService_System"));
    EXPECT_EQ(OzyConnection->TargetUrl(), QStringLiteral("supertcp://127.0.0.1:9900/bin"))
        << "no target list: the default target";
}

TEST_F(OrganizerFixture, ReadsTheTargetsAtStartAndWritesTheChoiceAtTheEnd)
{
    struct Case
    {
        QByteArray Targets;
        QByteArray Index; // empty: none in the settings
        int Expected;
        const char* Url;
    };
    const Case cases[] = {
        {"甲=supertcp://127.0.0.1:9901/bin\r\n乙=supertcp://127.0.0.1:9902/bin\r\n", "1", 1,
         "supertcp://127.0.0.1:9902/bin"},
        {"甲=supertcp://127.0.0.1:9901/bin\r\n乙=supertcp://127.0.0.1:9902/bin\r\n", "", 0,
         "supertcp://127.0.0.1:9901/bin"},
        {"甲=supertcp://127.0.0.1:9901/bin\r\n乙=supertcp://127.0.0.1:9902/bin\r\n", "7", 1,
         "supertcp://127.0.0.1:9902/bin"},
        {"甲=supertcp://127.0.0.1:9901/bin\r\n", "-3", 0, "supertcp://127.0.0.1:9901/bin"},
        {"", "2", -1, "supertcp://127.0.0.1:9900/bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Targets.toStdString() + " index " + c.Index.toStdString());
        Write(QStringLiteral(".config.ini"), "[TargetList]\r\n" + c.Targets);
        Write(QStringLiteral(".ini"),
              c.Index.isEmpty() ? QByteArray() : "[Application]\r\nTargetIndex=" + c.Index + "\r\n");
        Start();
        EXPECT_EQ(OzyConnection->TargetIndex(), c.Expected);
        EXPECT_EQ(OzyConnection->TargetUrl(), QString::fromUtf8(c.Url));
        Stop();
        EXPECT_EQ(rtl::TIniFile(Ini()).ReadInteger(QStringLiteral("Application"),
                                                   QStringLiteral("TargetIndex"), -99),
                  c.Expected);
    }
}

TEST_F(OrganizerFixture, AServerChosenBeforeTheEndIsRemembered)
{
    Write(QStringLiteral(".config.ini"),
          "[TargetList]\r\n甲=supertcp://127.0.0.1:9901/bin\r\n乙=supertcp://127.0.0.1:9902/bin\r\n");
    Start();
    QStringList shown;
    rtl::ModalSeam::Push([&shown](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        EXPECT_EQ(request.caption, QStringLiteral("选择服务器"));
        auto* dialog = qobject_cast<TSelectDialog*>(request.window);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return {QDialog::Rejected, {}};
        shown = dialog->Selections();
        EXPECT_EQ(dialog->SelectIndex(), 0);
        dialog->SetSelectIndex(1);
        return {QDialog::Accepted, {}};
    });
    EXPECT_EQ(OzyConnection->TargetIndex(), 0);
    OzyUser->SelectServer();
    EXPECT_EQ(shown, QStringList({"甲=supertcp://127.0.0.1:9901/bin", "乙=supertcp://127.0.0.1:9902/bin"}));
    EXPECT_EQ(OzyConnection->TargetIndex(), 1);
    EXPECT_EQ(OzyConnection->TargetUrl(), QStringLiteral("supertcp://127.0.0.1:9902/bin"));
    Stop();
    EXPECT_EQ(
        rtl::TIniFile(Ini()).ReadInteger(QStringLiteral("Application"), QStringLiteral("TargetIndex"), -99),
        1);
}

TEST_F(OrganizerFixture, RegistersTheSystemOperations)
{
    Start();
    struct Case
    {
        const char* ID;
        bool View;
        const char* Category;
        const char* Caption;
        const char* Image;
        const char* Order;
        QKeySequence Key;
    };
    const Case cases[] = {
        {"sys_log", true, "系统", "运行记录", "log", "C10", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"sys_change_pwd", false, "系统", "修改密码", "key", "C30", {}},
        {"view_prior", false, "视图", "上个视图", "view_prior", "F10", QKeySequence(Qt::CTRL | Qt::Key_Left)},
        {"view_next", false, "视图", "下个视图", "view_next", "F12", QKeySequence(Qt::CTRL | Qt::Key_Right)},
        {"view_close", false, "视图", "关闭视图", "view_close", "F13", QKeySequence(Qt::ALT | Qt::Key_Q)},
        {"sys_style", true, "视图", "风格设置", "tiles", "F20", {}},
        {"sys_soft_update", false, "帮助", "软件升级", "help", "z10", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ID);
        TBaseOperation* op = AppCore->Operations()->SearchOperation(QString::fromUtf8(c.ID));
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(qobject_cast<TViewOperation*>(op) != nullptr, c.View);
        EXPECT_EQ(qobject_cast<TProcOperation*>(op) != nullptr, !c.View);
        EXPECT_EQ(op->Category(), QString::fromUtf8(c.Category));
        EXPECT_EQ(op->Caption(), QString::fromUtf8(c.Caption));
        EXPECT_EQ(op->ImageName(), QString::fromUtf8(c.Image));
        EXPECT_EQ(op->Order(), QString::fromUtf8(c.Order));
        EXPECT_EQ(op->ShortKey(), c.Key);
        EXPECT_EQ(op->Flag(), iOperationFlag_NoTree);
        EXPECT_TRUE(op->Access().isEmpty());
    }
}

TEST_F(OrganizerFixture, ChangingThePasswordOpensThePasswordDialog)
{
    Start();
    TBaseOperation* op = AppCore->Operations()->SearchOperation(QStringLiteral("sys_change_pwd"));
    ASSERT_NE(op, nullptr);
    op->Execute(iOperationCommand_Default, {});
    ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
    EXPECT_EQ(rtl::ModalSeam::History()[0].caption, QStringLiteral("设置新密码"));
}

TEST_F(OrganizerFixture, TheSoftwareUpdateRunsFunctionOne)
{
    Start();
    TBaseOperation* op = AppCore->Operations()->SearchOperation(QStringLiteral("sys_soft_update"));
    ASSERT_NE(op, nullptr);
    try {
        op->Execute(iOperationCommand_Default, {});
        FAIL() << "the updater is not installed here";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("未找到更新客户端."));
    }
}

TEST_F(OrganizerFixture, EditorsLookUpSharedTablesInTheDataContainer)
{
    Start();
    ASSERT_NE(DevExpress, nullptr);
    ASSERT_TRUE(DevExpress->OnGetDataSource);
    QString direct, looked;
    try {
        DataContainer->GetSource(QStringLiteral("NoSuchTable"));
    } catch (const rtl::Exception& e) {
        direct = e.Message();
    }
    try {
        DevExpress->OnGetDataSource(QStringLiteral("NoSuchTable"));
    } catch (const rtl::Exception& e) {
        looked = e.Message();
    }
    EXPECT_FALSE(direct.isEmpty());
    EXPECT_EQ(looked, direct);
}

TEST_F(OrganizerFixture, AtBeginningOperationsShowByTheUsersAccess)
{
    Start();
    auto* held = new TProcOperation(QStringLiteral("t_held"));
    held->SetAccess(QStringLiteral("10"));
    auto* other = new TProcOperation(QStringLiteral("t_other"));
    other->SetAccess(QStringLiteral("99"));
    OzyUser->AccessCodes().SetStringList({"10"});
    held->SetVisible(false);
    other->SetVisible(true);
    AppCore->SetState(asBeginning);
    EXPECT_TRUE(held->Visible());
    EXPECT_FALSE(other->Visible());
}

TEST_F(OrganizerFixture, AtBeginningStoredScriptsBecomeOperationsUnderTheSameAccessRule)
{
    using da::TDADataType;
    std::vector<da::TDASchemaField> fields;
    for (const char* name : {"ScriptID", "Category", "Caption", "Access", "ImageName", "ShortKey", "OrderNum",
                             "CustomAttributes", "Script"})
        fields.push_back(fake::Field(QString::fromLatin1(name), TDADataType::datString, 100,
                                     QByteArray(name) == "ScriptID"));
    fields.push_back(fake::Field(QStringLiteral("Flag"), TDADataType::datInteger));
    fields.push_back(fake::Field(QStringLiteral("Disabled"), TDADataType::datInteger));
    schema.Tables = {fake::Table(QStringLiteral("Sys_Script"), fields)};
    auto row = [](const char* id, const char* access, int disabled) {
        return QVector<rtl::Variant>{QString::fromLatin1(id),
                                     QStringLiteral("演示"),
                                     QString::fromLatin1(id),
                                     QString::fromLatin1(access),
                                     QString(),
                                     QString(),
                                     QString(),
                                     QString(),
                                     QStringLiteral("begin end."),
                                     0,
                                     disabled};
    };
    rows[QStringLiteral("Sys_Script")] = {row("s_open", "", 0), row("s_held", "10", 0),
                                          row("s_other", "99", 0), row("s_off", "", 1)};
    Start();
    OzyUser->AccessCodes().SetStringList({"10"});
    AppCore->SetState(asBeginning);
    auto* open =
        qobject_cast<TPaxOperation*>(AppCore->Operations()->SearchOperation(QStringLiteral("s_open")));
    auto* held = AppCore->Operations()->SearchOperation(QStringLiteral("s_held"));
    auto* other = AppCore->Operations()->SearchOperation(QStringLiteral("s_other"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(AppCore->Operations()->SearchOperation(QStringLiteral("s_off")), nullptr);
    EXPECT_TRUE(open->Visible());
    EXPECT_TRUE(held->Visible());
    EXPECT_FALSE(other->Visible());
    EXPECT_EQ(open->Category(), QStringLiteral("演示"));
}

TEST_F(OrganizerFixture, AScriptTableThatCannotBeReadLeavesTheClientRunning)
{
    Start(); // the fake service has no "Sys_Script"
    auto* other = new TProcOperation(QStringLiteral("t_other"));
    other->SetAccess(QStringLiteral("99"));
    EXPECT_NO_THROW(AppCore->SetState(asBeginning));
    EXPECT_FALSE(other->Visible()); // the access step still ran
    EXPECT_TRUE(AppCore->Logger()->Text().contains(QStringLiteral("Sys_Script")));
}

TEST_F(OrganizerFixture, StatusTextsNameTheUserAndTheSoftware)
{
    Start();
    OzyUser->SetName(QStringLiteral("张三"));
    OzyUser->SetID(QStringLiteral("0101"));
    OzyUser->SetOfficeName(QStringLiteral("门诊"));
    OzyUser->SetOfficeID(QStringLiteral("03"));
    EXPECT_EQ(TOzyBaseOrganizer::UserPanelText(), QStringLiteral("张三[0101] 门诊[03]"));
    EXPECT_EQ(TOzyBaseOrganizer::SoftwarePanelText(), QStringLiteral("软件ID:OZY 版本号:2023.02.07"));
}

TEST_F(OrganizerFixture, TheStyleOperationOpensTheStyleOptions)
{
    Start();
    auto* op =
        qobject_cast<TViewOperation*>(AppCore->Operations()->SearchOperation(QStringLiteral("sys_style")));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->GetViewClass().MetaObject, &TOptionSetForm::staticMetaObject);
    auto* view = qobject_cast<TOptionSetForm*>(op->View());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Caption(), QStringLiteral("风格设置"));
}

TEST_F(OrganizerFixture, TheStatusBarShowsTheUserTheSoftwareAndTheLogAndAlertsSlideIn)
{
    Start();
    ASSERT_NE(DevStatusBar, nullptr);
    ASSERT_NE(DevAlertWindow, nullptr);
    EXPECT_EQ(DevStatusBar->parent(), QCoreApplication::instance());
    EXPECT_EQ(DevAlertWindow->parent(), QCoreApplication::instance());
    TdxStatusBar* bar = DevStatusBar->StatusBar();
    EXPECT_EQ(ClientOrganizer->UserPanel(), 2);
    EXPECT_EQ(ClientOrganizer->SoftwarePanel(), 3);
    ASSERT_EQ(bar->PanelCount(), 4);

    // A login fills the user panel; the software panel names this client.
    OzyUser->SetName(QStringLiteral("张三"));
    OzyUser->SetID(QStringLiteral("0101"));
    OzyUser->SetOfficeName(QStringLiteral("门诊"));
    OzyUser->SetOfficeID(QStringLiteral("03"));
    OzyUser->SetIsLogined(true);
    OzyUser->LoginSubject()->Notify(OzyUser);
    EXPECT_EQ(bar->Panels(2)->Text(), QStringLiteral("张三[0101] 门诊[03]"));
    EXPECT_EQ(bar->Panels(3)->Text(), QStringLiteral("软件ID:OZY 版本号:2023.02.07"));

    // Entries reach the bar and, with a code above 0, the alerts, once the program runs.
    AppCore->Logger()->Write(QStringLiteral("登录前"), mtInfo, 1);
    EXPECT_NE(bar->Panels(0)->Text(), QStringLiteral("消息-登录前"));
    EXPECT_TRUE(DevAlertWindow->AlertWindowManager()->Windows().isEmpty());
    AppCore->SetState(asRunning);
    AppCore->Logger()->Write(QStringLiteral("处方已保存"), mtInfo, 0);
    EXPECT_EQ(bar->Panels(0)->Text(), QStringLiteral("消息-处方已保存"));
    EXPECT_TRUE(DevAlertWindow->AlertWindowManager()->Windows().isEmpty());
    AppCore->Logger()->Write(QStringLiteral("出库单已审核"), mtWarning, 1);
    EXPECT_EQ(bar->Panels(0)->Text(), QStringLiteral("警告-出库单已审核"));
    ASSERT_EQ(DevAlertWindow->AlertWindowManager()->Windows().size(), 1);
    EXPECT_EQ(DevAlertWindow->AlertWindowManager()->Windows()[0]->Text(), QStringLiteral("出库单已审核"));
    AppCore->SetState(asEnding);
    OzyUser->SetIsLogined(false); // nobody to log out at the server
}
