// The outpatient operations in the application's registry: each row with every column as the
// menu, the tree and the access rules read it, and its visibility after a login by the access
// codes the server gives the user.

#include "tests/client/OzyLibrary_Intf/FakeOzyServer.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Clinic/views/ClinicOperations.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DAModel/DataService.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Each test gets a fresh application core in its own temporary directory, and the in-process fake
// server answers its logins. So registrations and the visibility one test causes never reach
// another test.
class ClinicOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp before m_started is set, so TearDown skips finalizing
        // libraries that were never initialized.
        ASSERT_TRUE(m_dir.isValid());
        // The core is rooted at the bin/ozy path inside the application tree that MakeAppTree lays
        // out under the temporary directory.
        m_core = std::make_unique<TAppCore>(testsupport::MakeAppTree(m_dir) + QStringLiteral("bin/ozy"));
        InitializeOzyLibrary_Intf();
        InitializeOzyClient_Classes();
        // Set as soon as both libraries are initialized, so a failure in the later steps still
        // gets them finalized.
        m_started = true;
        // The connection talks to the fake server's local endpoint. server is the first member, so
        // it is destroyed last and outlives the core.
        OzyConnection->ConnectLocalServer(&server.local);
        // Registration comes after the connection, so every operation exists before any test
        // searches the registry.
        RegisterClinicOperations();
    }
    void TearDown() override
    {
        // Finalization runs in the reverse order of initialization, and only when initialization
        // got that far.
        if (m_started) {
            FinalizeOzyClient_Classes();
            FinalizeOzyLibrary_Intf();
        }
        m_core.reset();
    }
    // Logs in as a user with these reply lines besides the user and office.
    void LoginWith(const QString& ALines)
    {
        // The reply is a status line followed by CRLF-separated key=value lines. ALines is
        // appended as it stands, so a caller with several lines separates them with CRLF itself,
        // as in the admin cases.
        server.LoginReply = QStringLiteral("OK\r\nUserID=0101\r\nUserName=张三\r\nOfficeID=0301\r\n"
                                           "OfficeName=挂号室\r\n") +
                            ALines;
        // A fatal assertion inside a helper returns only from the helper, so the calling test loop
        // keeps going after a failed login.
        ASSERT_TRUE(OzyUser->DoLogin(QStringLiteral("0101"), QStringLiteral("ozy-demo")));
    }

    // LoginReply is read by the next login, so changing it takes effect only at the next
    // LoginWith.
    FakeOzyServer server;
    QTemporaryDir m_dir;
    std::unique_ptr<TAppCore> m_core;
    bool m_started = false;
};

// One expected registry row. Each field is compared with the operation's getter of the same
// meaning, and Visible is the expectation before anyone logs in.
struct Row
{
    const char* ID;
    const char* Caption;
    const char* Category;
    const char* Image;
    // The access code that a user's codes are matched against by prefix after a login.
    const char* Access;
    // A string sort key. Two rows share M021, so it is not unique.
    const char* Order;
    const char* ViewClass;
    // Compared as an int. The two rows with a nonzero flag are the two rows whose Visible is
    // false.
    int Flag;
    bool Visible;
};

// The module's rows in table order, as their views come.
const Row kRows[] = {
    {"clin_reg2", "门诊挂号", "门诊", "star", "4010", "M01", "TClinRegView2", 0, true},
    {"clin_center", "门诊患者", "门诊", "clin", "4020", "M02", "TClinCenterView", 0, true},
    {"clin_VillageDoctor", "门诊医生", "门诊", "doctor", "4025", "M021", "TClinDoctorView", 0, true},
    {"clin_recipe", "门诊医生", "门诊", "doctor", "4021", "M021", "TClinDoctorStation", 0x103, false},
    {"clin_fee", "门诊收费", "门诊", "yen", "403010", "M022", "TClinFeeTakeView", 0x100, false},
    {"clin_recipe_exec", "执行处方", "门诊", "clin_recipe_exec", "4022", "M023", "TClinRecExecView", 0, true},
    {"clin_reg_query", "挂号查询", "门诊", "reg_query", "4040", "M030", "TClinRegQueryView", 0, true},
    {"clin_fee_query", "门诊收费查询", "门诊", "clin_fee_query", "4040", "M031", "TClinFeeQueryView", 0,
     true},
    {"clin_fee_detail_qry", "门诊项目明细查询", "门诊", "clin_fee_detail_qry", "4040", "M032",
     "TClinFeeDetailQueryView", 0, true},
    {"clin_fee_return", "门诊退费", "门诊", "clin_fee_return", "403020", "M025", "TClinFeeReturnView", 0,
     true},
    {"clin_reg_balance", "挂号缴款", "门诊,财务", "balance", "403040", "Q01", "TClinRegBalanceView", 0, true},
    {"clin_fee_balance", "门诊收费缴款", "门诊,财务", "fee_query", "403030", "Q02", "TClinFeeBalanceView", 0,
     true},
    {"fee_balance_check", "结算审核", "财务", "fee_balance_check", "3010", "Q10", "TFeeBalanceCheckView", 0,
     true},
};

} // namespace

// Checks that registration adds exactly the table's operations in the table's order, and then
// checks every column of each one.
TEST_F(ClinicOperationsTest, EachRowIsAViewOperationWithEveryColumn)
{
    QStringList registered;
    // ForEach visits operations in registry order, which is the order the comparison below relies
    // on.
    AppCore->Operations()->ForEach([&registered](TBaseOperation* op) { registered << op->GUID(); });
    QStringList expected;
    for (const Row& r : kRows)
        expected << QString::fromLatin1(r.ID);
    // Comparing whole lists catches an extra, a missing or a reordered operation in one check.
    EXPECT_EQ(registered, expected) << "the module's operations in table order, nothing else";

    for (const Row& r : kRows) {
        SCOPED_TRACE(r.ID);
        // qobject_cast yields null for an operation that is not a TViewOperation, so the ASSERT
        // fails both for a missing row and for a row of the wrong kind.
        auto* op =
            qobject_cast<TViewOperation*>(AppCore->Operations()->SearchOperation(QString::fromLatin1(r.ID)));
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->Caption(), QString::fromUtf8(r.Caption));
        EXPECT_EQ(op->Category(), QString::fromUtf8(r.Category));
        EXPECT_EQ(op->ImageName(), QString::fromLatin1(r.Image));
        EXPECT_EQ(op->Access(), QString::fromLatin1(r.Access));
        EXPECT_EQ(op->Order(), QString::fromLatin1(r.Order));
        EXPECT_EQ(op->GetViewClass().ClassName(), QString::fromLatin1(r.ViewClass));
        EXPECT_EQ(op->Flag(), r.Flag);
        // Checked before any login, so this is the state each operation is registered with.
        EXPECT_EQ(op->Visible(), r.Visible);
        EXPECT_EQ(op->ExistingView(), nullptr) << "the view is made when first used";
    }
}

TEST_F(ClinicOperationsTest, AfterALoginTheCounterShowsOnlyToUsersHoldingItsCode)
{
    struct Case
    {
        const char* Lines;
        bool Visible;
    };
    // One login after the other: each login starts again from the new user's codes.
    const Case cases[] = {
        {"Accesses=4010", true},      {"Accesses=4020,403010", false},
        {"Accesses=40", true},      // a prefix holds every code below it
        {"Accesses=401010", false}, // a longer code does not hold its parent
        {"Accesses=", false},         {"Accesses=\r\nIsAdmin=True", true},
        {"Accesses=3010,4010", true},
    };
    // The counter's access code is 4010. Each case below is matched against it.
    TBaseOperation* op = AppCore->Operations()->SearchOperation(QStringLiteral("clin_reg2"));
    ASSERT_NE(op, nullptr);
    // All cases run on one operation in sequence, so the outcome of each depends only on its own
    // login. For example, Accesses= right after Accesses=40 must hide the counter again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines);
        // The admin case puts an empty code list first. Only the admin line grants visibility
        // there, because no code matches 4010.
        LoginWith(QString::fromLatin1(c.Lines));
        EXPECT_EQ(op->Visible(), c.Visible);
    }
}

// The centre needs 4020 and the execution needs 4022. The 4021,4010 case holds neither, and 40 is
// a prefix of both.
TEST_F(ClinicOperationsTest, TheCentreAndTheExecutionShowByTheirOwnCodes)
{
    struct Case
    {
        const char* Lines;
        bool Centre;
        bool Execution;
    };
    const Case cases[] = {
        {"Accesses=4020", true, false},
        {"Accesses=4022", false, true},
        {"Accesses=4021,4010", false, false},
        {"Accesses=40", true, true},
        {"Accesses=\r\nIsAdmin=True", true, true},
    };
    // Both are searched once, and each login must update both at the same time.
    TBaseOperation* centre = AppCore->Operations()->SearchOperation(QStringLiteral("clin_center"));
    TBaseOperation* execution = AppCore->Operations()->SearchOperation(QStringLiteral("clin_recipe_exec"));
    ASSERT_NE(centre, nullptr);
    ASSERT_NE(execution, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines);
        LoginWith(QString::fromLatin1(c.Lines));
        EXPECT_EQ(centre->Visible(), c.Centre);
        EXPECT_EQ(execution->Visible(), c.Execution);
    }
}

// The prescription station's code is 4021. Holding any one matching code is enough, as 4010,4021
// shows, while 4020 and 4022 are siblings and do not count.
TEST_F(ClinicOperationsTest, TheDoctorStationIsHiddenFromUsersWithoutThePrescriptionCode)
{
    struct Case
    {
        const char* Lines;
        bool Visible;
    };
    const Case cases[] = {
        {"Accesses=4021", true},         {"Accesses=4020,4022", false},       {"Accesses=4010,4021", true},
        {"Accesses=4010,403010", false}, {"Accesses=\r\nIsAdmin=True", true},
    };
    TBaseOperation* op = AppCore->Operations()->SearchOperation(QStringLiteral("clin_recipe"));
    ASSERT_NE(op, nullptr);
    // Checked before the first login, which confirms the hidden registration state the table gives
    // this row.
    EXPECT_FALSE(op->Visible()) << "hidden until a login";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines);
        LoginWith(QString::fromLatin1(c.Lines));
        EXPECT_EQ(op->Visible(), c.Visible);
    }
}

// The cashier's code is 403010 and the village doctor's is 4025. The 4030 case opens only the
// cashier, because 4030 is not a prefix of 4025.
TEST_F(ClinicOperationsTest, TheCashierAndTheVillageDoctorShowByTheirCodes)
{
    struct Case
    {
        const char* Lines;
        bool Cashier;
        bool VillageDoctor;
    };
    const Case cases[] = {
        {"Accesses=403010", true, false},
        {"Accesses=4025", false, true},
        {"Accesses=403020,4021", false, false},
        {"Accesses=4030", true, false}, // the prefix holds 403010
        {"Accesses=40", true, true},
        {"Accesses=\r\nIsAdmin=True", true, true},
    };
    TBaseOperation* cashier = AppCore->Operations()->SearchOperation(QStringLiteral("clin_fee"));
    TBaseOperation* doctor = AppCore->Operations()->SearchOperation(QStringLiteral("clin_VillageDoctor"));
    ASSERT_NE(cashier, nullptr);
    ASSERT_NE(doctor, nullptr);
    // Only the cashier starts hidden; the village doctor row is registered visible.
    EXPECT_FALSE(cashier->Visible()) << "hidden until a login";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines);
        LoginWith(QString::fromLatin1(c.Lines));
        EXPECT_EQ(cashier->Visible(), c.Cashier);
        EXPECT_EQ(doctor->Visible(), c.VillageDoctor);
    }
}

// The refund code is 403020. Its sibling 403010 and the other 4030xx code 403030 do not match,
// while the shared prefix 4030 does.
TEST_F(ClinicOperationsTest, TheRefundStationShowsToRefundClerksNotToChargingCashiers)
{
    struct Case
    {
        const char* Lines;
        bool Visible;
    };
    const Case cases[] = {
        {"Accesses=403020", true}, {"Accesses=403010", false},      {"Accesses=4030", true},
        {"Accesses=9258", false},  {"Accesses=4040,403030", false}, {"Accesses=\r\nIsAdmin=True", true},
    };
    TBaseOperation* op = AppCore->Operations()->SearchOperation(QStringLiteral("clin_fee_return"));
    ASSERT_NE(op, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines);
        LoginWith(QString::fromLatin1(c.Lines));
        EXPECT_EQ(op->Visible(), c.Visible);
    }
}
