// The insurance operations in the application's registry against the module's whole table:
// each row in its order with every column as the menu, the tree, the plug-in hosts and the
// access rules read it. Rows whose screens are not built yet sit in one skip list, which
// shrinks as they come. The control's installer runs through a recording process runner.

#include "tests/framework/App_Common/CoreFixture.h"
#include "tests/support/QtPrinters.h"

#include "client/OzyClient_GYB/views/GYBInstaller.h"
#include "client/OzyClient_GYB/views/GYBOperations.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_Common/views/ViewOperation.h"

#include "platform/os/Process.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <gtest/gtest.h>

#include <QFile>

#include <iterator>
#include <set>

namespace {

// One row of the module's table, compared field by field with a registered operation; Number is
// what kNotBuiltYet and the traces use to name the row.
struct Row
{
    int Number;
    const char* ID;
    const char* Class; // the view class of a view operation, else the operation class
    bool IsView;
    const char* Category;
    const char* Caption;
    const char* Image;
    const char* Order;
    int Flag;
    const char* Access;
    QStringList Attributes;
};

// The module's table, every row; the password change has its own code (the sign-out's would find
// the sign-out).
const Row kRows[] = {
    {1, "GYB_Update", "TProcOperation", false, "帮助", "医保控件升级", "yb", "z00", 0x2, "", {}},
    {2, "GYB_SignIn", "TProcOperation", false, "帮助", "医保平台签到", "yb", "Z01", 0x2, "", {}},
    {3, "GYB_SignOut", "TProcOperation", false, "帮助", "医保平台签退", "yb", "Z02", 0x2, "", {}},
    {4, "GYB_ChangePassword", "TProcOperation", false, "帮助", "医保平台密码修改", "yb", "Z03", 0x2, "", {}},
    {5,
     "gyb_read_card",
     "TProcOperation",
     false,
     "医保平台",
     "医保平台读卡",
     "card",
     "Y00",
     0x10C03,
     "",
     {"PluginCategory=YB"}},
    {6, "gyb_base_med", "TGYBBaseMedView", true, "医保平台", "西药中成药目录", "yb", "Y01", 0, "601001", {}},
    {7,
     "gyb_base_medYP",
     "TGYBBaseMedYPView",
     true,
     "医保平台",
     "中药饮片目录",
     "yb",
     "Y02",
     0,
     "601002",
     {}},
    {8,
     "gyb_base_medZZJ",
     "TGYBBaseMedZZJView",
     true,
     "医保平台",
     "医疗机构制剂目录",
     "yb",
     "Y02",
     0,
     "601003",
     {}},
    {9,
     "gyb_base_medTCM",
     "TGYBBaseMedTCMView",
     true,
     "医保平台",
     "民族药品目录",
     "yb",
     "Y02",
     0,
     "601004",
     {}},
    {10,
     "gyb_base_item",
     "TGYBBaseItemView",
     true,
     "医保平台",
     "医疗服务项目目录",
     "yb",
     "Y02",
     0,
     "601005",
     {}},
    {11, "gyb_base_mat", "TGYBBaseMatView", true, "医保平台", "医用耗材目录", "yb", "Y02", 0, "601006", {}},
    {12,
     "gyb_base_mat",
     "TGYBBaseDiagnView",
     true,
     "医保平台",
     "疾病与诊断目录",
     "yb",
     "Y02",
     0,
     "601006",
     {}},
    {13, "gyb_base_mat", "TGYBBaseOprnView", true, "医保平台", "手术操作目录", "yb", "Y02", 0, "601006", {}},
    {14,
     "gyb_base_mat",
     "TGYBBaseDiagnMMTView",
     true,
     "医保平台",
     "门诊慢特病种目录",
     "yb",
     "Y02",
     0,
     "601006",
     {}},
    {15, "gyb_base_fee", "TGYBBaseFeeView", true, "医保平台", "医保目录", "yb", "Y02", 0, "601014", {}},
    {16,
     "gyb_base_mat",
     "TGYBBaseDiagnMView",
     true,
     "医保平台",
     "肿瘤形态学目录",
     "yb",
     "Y02",
     0,
     "601006",
     {}},
    {17,
     "gyb_base_mat",
     "TGYBBaseDiagnZBView",
     true,
     "医保平台",
     "中医疾病目录",
     "yb",
     "Y02",
     0,
     "601006",
     {}},
    {18,
     "gyb_base_mat",
     "TGYBBaseDiagnZZView",
     true,
     "医保平台",
     "中医证候目录",
     "yb",
     "Y02",
     0,
     "601006",
     {}},
    {19,
     "gyb_base_mapping_download",
     "TGYBBaseMappingView",
     true,
     "医保平台",
     "目录匹配信息下载",
     "yb",
     "Y03",
     0,
     "601012",
     {}},
    {20,
     "gyb_base_mapping_upload",
     "TGYBBaseFeeMappingView",
     true,
     "医保平台",
     "目录匹配信息上传",
     "yb",
     "Y04",
     0,
     "601013",
     {}},
    {21, "gyb_base_dict", "TGYBBaseDictView", true, "医保平台", "字典表信息", "yb", "Y05", 0, "601010", {}},
    {22,
     "gyb_base_office",
     "TGYBBaseOfficeView",
     true,
     "医保平台",
     "科室表信息",
     "yb",
     "Y06",
     0,
     "601011",
     {}},
    {23,
     "gyb_hosp_reg",
     "TOperationGYBHospReg",
     false,
     "医保平台",
     "医保平台入院登记",
     "yb",
     "Y05",
     0x10040003,
     "",
     {"PluginCategory=GYB"}},
    {24,
     "gyb_hosp_upload",
     "TOperationGYBHospFeeDetail",
     false,
     "医保平台",
     "医保平台住院费用明细上传",
     "yb",
     "Y06",
     0x10040003,
     "",
     {"PluginCategory=GYB"}},
    {25,
     "gyb_hosp_reg_out",
     "TOperationGYBHospRegOut",
     false,
     "医保平台",
     "医保平台出院登记",
     "yb",
     "Y07",
     0x10040003,
     "",
     {"PluginCategory=GYB"}},
    {26,
     "gyb_clin_fee",
     "TGYBClinFeeDialog",
     true,
     "门诊",
     "医保平台收费",
     "yen",
     "Y07",
     0x40000A03,
     "",
     {"PluginCategory=GYB"}},
    {27,
     "gyb_hosp_fee_print",
     "TProcOperation",
     false,
     "医保平台",
     "医保平台结算单打印",
     "print",
     "Y08",
     0x12000003,
     "",
     {}},
    {28,
     "gyb_clin_fee_print",
     "TProcOperation",
     false,
     "医保平台",
     "医保平台结算单打印",
     "print",
     "Y08",
     0x30000003,
     "",
     {}},
    {29, "gyb_pat_query", "TGYBPatDialog", true, "医保查询", "人员信息查询", "yb", "Y07", 0, "604010", {}},
    {30,
     "gyb_base_org_query",
     "TGYBBaseOrgQueryView",
     true,
     "医保查询",
     "医疗机构信息查询",
     "yb",
     "Y09",
     0,
     "604040",
     {}},
    {31, "gyb_fee_query", "TGYBFeeQueryView", true, "医保查询", "结算信息查询", "yb", "Y09", 0, "604020", {}},
    {32,
     "gyb_fee_apply",
     "TGYBFeeApplyView",
     true,
     "医保查询",
     "医保清算总账对账",
     "yb",
     "Y10",
     0,
     "605010",
     {}},
    {33, "gyb_log_query", "TGYBLogQueryView", true, "医保查询", "医保交易日志查询", "yb", "Y11", 0, "10", {}},
};

// The rows of screens not built yet.
const std::set<int> kNotBuiltYet = {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                    19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// A process runner that records each start and answers with the next exit code.
class TRecordingRunner : public os::IProcessRunner
{
public:
    // Synchronous: it logs start and end with only the text after the last '/', records the show
    // mode, and returns the next queued exit code, or 0 once the queue is empty; Running is set
    // and cleared within the call, so the check catches a start made while another is still marked
    // running.
    int RunAndWait(const QString& AProgram, const QStringList& AArguments, os::TShowMode AShow) override
    {
        Events << QStringLiteral("start ") + AProgram.section(QLatin1Char('/'), -1);
        EXPECT_TRUE(AArguments.isEmpty());
        Shows << AShow;
        EXPECT_TRUE(Running.isEmpty()) << "started while " << Running.toStdString() << " ran";
        Running = AProgram;
        // Worked: with ExitCodes {3, 0} the first start gets 3 and the second gets 0.
        const int code = ExitCodes.isEmpty() ? 0 : ExitCodes.takeFirst();
        Events << QStringLiteral("end ") + AProgram.section(QLatin1Char('/'), -1);
        Running.clear();
        return code;
    }
    // Installers must be waited for, so any detached start fails the test.
    qint64 StartDetached(const QString&, const QStringList&) override
    {
        ADD_FAILURE() << "nothing starts detached";
        return 0;
    }
    // No detached process ever exists here, so termination and running queries answer false.
    bool Terminate(qint64) override { return false; }
    bool IsRunning(qint64) const override { return false; }

    QStringList Events;
    QList<os::TShowMode> Shows;
    QList<int> ExitCodes;
    QString Running;
};

class GYBOperationsTest : public CoreFixture
{
protected:
    // The core exists before the module registers into it, and the runner is installed before any
    // operation runs; the terminate hook turns the program's end into an event that carries the
    // number of messages shown before it.
    void SetUp() override
    {
        CoreFixture::SetUp();
        MakeCore();
        RegisterGYBOperations();
        os::SetProcessRunner(&runner);
        SetGYBUpdateTerminate([this] {
            runner.Events
                << QStringLiteral("terminate after %1 message(s)").arg(rtl::ModalSeam::History().size());
        });
        // Pending answers and history are cleared so leftovers from setup can neither answer a
        // test's modal nor count in its history.
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        // The hook and the runner are reset before the core is torn down, since the runner dies
        // with the fixture.
        SetGYBUpdateTerminate({});
        os::SetProcessRunner(nullptr);
        rtl::ModalSeam::ClearPending();
        CoreFixture::TearDown();
    }
    // Compares the exact meta-object, so a subclass of TViewOperation does not count as plain;
    // this is what Row::IsView holds.
    static bool IsPlainView(TBaseOperation* AOperation)
    {
        return AOperation->metaObject() == &TViewOperation::staticMetaObject;
    }
    // For a plain view operation, the class compared is the view class it creates; for any other
    // operation, its own class name, as Row::Class describes.
    static QString ClassOf(TBaseOperation* AOperation)
    {
        if (IsPlainView(AOperation))
            return qobject_cast<TViewOperation*>(AOperation)->GetViewClass().ClassName();
        return QString::fromLatin1(AOperation->metaObject()->className());
    }
    // Creates an empty file in the bin directory, since only its existence is checked; a failed
    // ASSERT here returns from this helper alone, not from the test.
    void PutInstaller(const QString& AName)
    {
        QFile file(AppCore->BinPath() + AName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    TRecordingRunner runner;
};

} // namespace

TEST_F(GYBOperationsTest, TheRegisteredRowsAreTheTablesBuiltRowsInItsOrderWithEveryColumn)
{
    // ForEach gives registry order, which must match the table's order.
    std::vector<TBaseOperation*> registered;
    AppCore->Operations()->ForEach([&registered](TBaseOperation* op) { registered.push_back(op); });
    std::vector<const Row*> built;
    for (const Row& r : kRows) {
        // With rows 5 to 32 skipped, the built rows are 1 to 4 and 33, so exactly five operations
        // must be registered, in that order.
        if (!kNotBuiltYet.count(r.Number))
            built.push_back(&r);
    }
    // The sizes are checked first so that registered[i] stays in range.
    ASSERT_EQ(registered.size(), built.size()) << "the table's built rows, nothing else";
    for (std::size_t i = 0; i < built.size(); ++i) {
        const Row& r = *built[i];
        TBaseOperation* op = registered[i];
        SCOPED_TRACE(testing::Message() << "row " << r.Number << " " << r.ID);
        EXPECT_EQ(op->GUID(), QString::fromLatin1(r.ID));
        EXPECT_EQ(IsPlainView(op), r.IsView);
        EXPECT_EQ(ClassOf(op), QString::fromLatin1(r.Class));
        EXPECT_EQ(op->Category(), QString::fromUtf8(r.Category));
        EXPECT_EQ(op->Caption(), QString::fromUtf8(r.Caption));
        EXPECT_EQ(op->ImageName(), QString::fromLatin1(r.Image));
        EXPECT_EQ(op->Order(), QString::fromLatin1(r.Order));
        EXPECT_EQ(op->Flag(), r.Flag);
        EXPECT_EQ(op->Access(), QString::fromLatin1(r.Access));
        QStringList attributes;
        // Gathers the custom attributes in order as strings, e.g. "PluginCategory=GYB", to compare
        // with the row's list.
        for (int a = 0; a < op->CustomAttributes().Count(); ++a)
            attributes << op->CustomAttributes().Strings(a);
        EXPECT_EQ(attributes, r.Attributes);
        EXPECT_TRUE(op->Visible()) << "until a login sets it by the user's access codes";
        EXPECT_TRUE(op->ShortKey().isEmpty());
        if (auto* view = qobject_cast<TViewOperation*>(op)) {
            EXPECT_EQ(view->ExistingView(), nullptr) << "the view is made when first used";
        }
    }
}

// A search by code finds each operation of the module, and only that one.
TEST_F(GYBOperationsTest, EveryCodeFindsItsOwnOperation)
{
    std::vector<TBaseOperation*> registered;
    AppCore->Operations()->ForEach([&registered](TBaseOperation* op) { registered.push_back(op); });
    // Sorting by order comes first, so each code must still find its own operation afterwards; the
    // lowercased code checks that the search ignores case.
    AppCore->Operations()->SortByOrder();
    for (TBaseOperation* op : registered) {
        SCOPED_TRACE(op->GUID().toStdString());
        EXPECT_EQ(AppCore->Operations()->SearchOperation(op->GUID().toLower()), op);
    }
    // These two rows are also checked by caption, so each code must reach its own row and not its
    // neighbour's.
    EXPECT_EQ(AppCore->Operations()->SearchOperation(QStringLiteral("GYB_ChangePassword"))->Caption(),
              QStringLiteral("医保平台密码修改"));
    EXPECT_EQ(AppCore->Operations()->SearchOperation(QStringLiteral("GYB_SignOut"))->Caption(),
              QStringLiteral("医保平台签退"));
}

// The control's installer from the menu: both installers run one after the other, each waited
// for, whatever their exit codes; then the message, then the program ends. A missing installer
// stops the operation there with its path, and the program keeps running.
TEST_F(GYBOperationsTest, TheInstallerRunsBothInstallersInOrderThenTellsAndEnds)
{
    const QString full = QStringLiteral("湖北医保安全控件-正式.exe");
    const QString upgrade = QStringLiteral("湖北医保安全控件-正式_升级.exe");
    // Exactly one message is shown before the terminate hook runs.
    const QString done = QStringLiteral("terminate after 1 message(s)");
    // Worked: exit codes 3 or -1 still let the second installer run; a missing full installer
    // starts nothing, while a missing upgrade comes after the full installer has run, so each file
    // is looked for only just before its own run.
    struct Case
    {
        const char* Name;
        bool FullThere;
        bool UpgradeThere;
        QList<int> ExitCodes;
        QString Missing; // the file the error names; empty: no error
        QStringList Events;
    } cases[] = {
        {"both succeed",
         true,
         true,
         {0, 0},
         {},
         {"start " + full, "end " + full, "start " + upgrade, "end " + upgrade, done}},
        {"the full installer fails with an exit code",
         true,
         true,
         {3, 0},
         {},
         {"start " + full, "end " + full, "start " + upgrade, "end " + upgrade, done}},
        {"neither could start",
         true,
         true,
         {-1, -1},
         {},
         {"start " + full, "end " + full, "start " + upgrade, "end " + upgrade, done}},
        {"the full installer is missing", false, true, {}, full, {}},
        {"the upgrade is missing", true, false, {0}, upgrade, {"start " + full, "end " + full}},
    };
    TBaseOperation* operation = AppCore->Operations()->SearchOperation(QStringLiteral("GYB_Update"));
    ASSERT_NE(operation, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both files are removed so each case creates only the installers it names.
        QFile::remove(AppCore->BinPath() + full);
        QFile::remove(AppCore->BinPath() + upgrade);
        if (c.FullThere)
            PutInstaller(full);
        if (c.UpgradeThere)
            PutInstaller(upgrade);
        runner.Events.clear();
        // The runner takes the queued codes in order, one for each start.
        runner.ExitCodes = c.ExitCodes;
        rtl::ModalSeam::ClearHistory();
        if (c.Missing.isEmpty()) {
            // OK is queued for the completion message, which must then be the only entry in the
            // history.
            rtl::ModalSeam::PushResult(QMessageBox::Ok);
            operation->Execute(0);
            ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
            EXPECT_EQ(rtl::ModalSeam::History()[0].caption, QStringLiteral("消息"));
            EXPECT_EQ(rtl::ModalSeam::History()[0].text,
                      QStringLiteral("医保控件升级完成,系统将重新登录后生效！"));
        } else {
            try {
                operation->Execute(0);
                ADD_FAILURE() << "no error";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message(),
                          QStringLiteral("未找到医保控件安装程序(%1)").arg(AppCore->BinPath() + c.Missing));
            }
            // On error, no message is shown, and the events then hold no terminate line either.
            EXPECT_TRUE(rtl::ModalSeam::History().isEmpty());
        }
        EXPECT_EQ(runner.Events, c.Events);
        // Every start in the case must have shown its window.
        for (os::TShowMode show : runner.Shows)
            EXPECT_EQ(show, os::TShowMode::Normal) << "installers show their windows";
        runner.Shows.clear();
    }
}

// For codes 0, 7 and -1 with each show mode: without the file the call throws and starts nothing;
// with the file it returns the runner's code as given and passes the show mode through.
TEST_F(GYBOperationsTest, ExecuteAndWaitGivesTheExitCodeOfAnExistingProgramOnly)
{
    const QString program = AppCore->BinPath() + QStringLiteral("setup.exe");
    for (int code : {0, 7, -1}) {
        for (os::TShowMode show : {os::TShowMode::Normal, os::TShowMode::Hidden}) {
            runner.ExitCodes = {code};
            runner.Shows.clear();
            QFile::remove(program);
            // The file was removed just before, so a file left by the previous round cannot let
            // this call through.
            EXPECT_THROW(ExecuteAndWait(program, show), rtl::Exception);
            EXPECT_TRUE(runner.Shows.isEmpty()) << "nothing starts without the file";
            PutInstaller(QStringLiteral("setup.exe"));
            EXPECT_EQ(ExecuteAndWait(program, show), code);
            EXPECT_EQ(runner.Shows, QList<os::TShowMode>{show});
        }
    }
}
