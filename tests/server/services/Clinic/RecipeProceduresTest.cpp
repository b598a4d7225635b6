// The doctor station's checks, the review result and the invoices' print counts on SQLite and
// PostgreSQL: what each refuses, in Chinese, and what the ones that write leave behind.

#include "tests/server/services/Clinic/ClinicRecipeFixture.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Uses the harness unchanged; the instantiation at the end runs each test on both backends.
class RecipeProceduresTest : public ClinicRecipeHarness
{
};

// A line as the station sends it before posting (the names it never fills left out).
HarnessValues LineCheck(int recipe, int feeID, double quan,
                        const QString& name = QStringLiteral("阿莫西林片"))
{
    // Only recipe, item, quantity and name vary, while DayCount 3 and GroupNum 0 stay fixed. A
    // name of one space or a quantity of 0 drives the two refusals that ask for input.
    return {{QStringLiteral("RecipeID"), recipe}, {QStringLiteral("FeeID"), feeID},
            {QStringLiteral("FeeName"), name},    {QStringLiteral("Quan"), quan},
            {QStringLiteral("DayCount"), 3},      {QStringLiteral("GroupNum"), 0}};
}

// Builds an Execute case for a procedure named by a plain char string, read as Latin-1. An empty
// refusal means the call must pass, and after lists rows to check once it has run.
HarnessCase Call(std::string name, HarnessCaller caller, const char* procedure, HarnessValues inputs,
                 QString refusal = {}, std::vector<HarnessRows> after = {})
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Action = HarnessAction::Execute;
    c.Target = QString::fromLatin1(procedure);
    c.Inputs = std::move(inputs);
    c.Refusal = std::move(refusal);
    c.After = std::move(after);
    return c;
}

} // namespace

TEST_P(RecipeProceduresTest, LineAndHeaderChecksRefuseWhatTheRulesWouldRefuse)
{
    const char* check = "Pro_Clin_RecDetail_Check";
    const char* deleteLine = "Pro_Clin_RecDetail_Delete_Check";
    const char* deleteRecipe = "Pro_Clin_RecMaster_Delete_Check";
    // The line delete check takes its key under OLD_RecDetailID, not RecDetailID.
    const auto line = [](int id) { return HarnessValues{{QStringLiteral("OLD_RecDetailID"), id}}; };
    RunCases({
        Call("an open line of its maker passes", Doctor, check, LineCheck(1, 1, 2)),
        Call("an administrator's passes", Administrator(), check, LineCheck(1, 1, 2)),
        Call("a colleague's", Colleague, check, LineCheck(1, 1, 2),
             QStringLiteral("此处方不允许当前用户修改")),
        Call("on a charged prescription", Doctor, check, LineCheck(2, 1, 2), QStringLiteral("处方 2 已收费")),
        Call("on a locked one", Doctor, check, LineCheck(3, 1, 2), QStringLiteral("处方 3 正在收费")),
        Call("on none", Doctor, check, LineCheck(99, 1, 2), QStringLiteral("处方 99 不存在")),
        Call("without a name", Doctor, check, LineCheck(1, 1, 2, QStringLiteral(" ")),
             QStringLiteral("请输入项目名称")),
        Call("without a quantity", Doctor, check, LineCheck(1, 1, 0), QStringLiteral("请输入数量")),
        Call("a drug on a form", Doctor, check, LineCheck(4, 1, 1),
             QStringLiteral("是药品，不能开在申请单中")),
        Call("a stopped drug", Doctor, check, LineCheck(1, 97, 1), QStringLiteral("项目 97 不存在或已停用")),
        Call("a cashier runs none", Cashier, check, LineCheck(1, 1, 2), QStringLiteral("4021,4025")),
        Call("deleting a line of its maker passes", Doctor, deleteLine, line(1)),
        Call("deleting a colleague's line", Colleague, deleteLine, line(1),
             QStringLiteral("此处方不允许当前用户修改")),
        Call("deleting a charged line", Doctor, deleteLine, line(3), QStringLiteral("处方 2 已收费")),
        Call("deleting a line that is not there", Doctor, deleteLine, line(99),
             QStringLiteral("处方明细 99 不存在")),
        Call("deleting an open prescription passes", Doctor, deleteRecipe, {{QStringLiteral("RecipeID"), 1}}),
        Call("deleting a locked one", Administrator(), deleteRecipe, {{QStringLiteral("RecipeID"), 3}},
             QStringLiteral("处方 3 正在收费")),
        Call("deleting a colleague's", Colleague, deleteRecipe, {{QStringLiteral("RecipeID"), 1}},
             QStringLiteral("此处方不允许当前用户修改")),
    });
    // The checks change nothing.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_RecDetail")), QStringList{QStringLiteral("5")});
}

TEST_P(RecipeProceduresTest, TheReviewResultIsStoredOnAPrescriptionNotCharged)
{
    const char* review = "Pro_Clin_RecMaster_DrugCheck";
    // Every input names office 1003 and operator mz03, which match the colleague's session; sent
    // from the doctor's session, the same values draw the mismatch refusal.
    const auto input = [](int recipe, int sign) {
        return HarnessValues{{QStringLiteral("OfficeID"), QStringLiteral("1003")},
                             {QStringLiteral("OpID"), QStringLiteral("mz03")},
                             {QStringLiteral("RecipeID"), recipe},
                             {QStringLiteral("CheckSign"), sign}};
    };
    // The refused call on the charged recipe 2 also checks that its CheckSign is still 0, so
    // nothing was written before the refusal.
    RunCases({
        // Any doctor of the station may store a review, not only the maker.
        Call("stored with its reviewer", Colleague, review, input(1, 2), {},
             {{QStringLiteral("SELECT CheckSign, CheckOpID FROM Clin_RecMaster WHERE RecipeID = 1"),
               {QStringLiteral("2|mz03")}}}),
        Call("not after the charge", Colleague, review, input(2, 1),
             QStringLiteral("处方 2 已收费，不能修改审方结果"),
             {{QStringLiteral("SELECT CheckSign FROM Clin_RecMaster WHERE RecipeID = 2"),
               {QStringLiteral("0")}}}),
        Call("not on a withdrawn one", Colleague, review, input(5, 1), QStringLiteral("处方 5 已作废")),
        Call("a reviewer other than the session", Doctor, review, input(1, 1),
             QStringLiteral("与当前登录不符")),
    });
}

TEST_P(RecipeProceduresTest, PrintsAreCountedPerInvoice)
{
    const char* after = "Pro_Clin_Fee_Print_After";
    const char* times = "Pro_Clin_Fee_CalcPrintTimes";
    const auto invoice = [](const char* id) {
        return HarnessValues{{QStringLiteral("ClinFeeID"), QString::fromLatin1(id)}};
    };
    // Adds the PrintTimes output slot, sent as 0; the case expects the count the procedure returns
    // there.
    const auto count = [&](const char* id) {
        HarnessValues v = invoice(id);
        v.emplace_back(QStringLiteral("PrintTimes"), 0);
        return v;
    };
    // A cashier of office 0302 holding only 4040, who reprints from the invoice query. The clerk
    // holds only 4010 and is refused with a list of codes.
    const HarnessCaller query{QStringLiteral("sf02"), QStringLiteral("0302"), {QStringLiteral("4040")}};
    const HarnessCaller clerk{QStringLiteral("gh01"), QStringLiteral("0301"), {QStringLiteral("4010")}};
    // Before any print in this test, the charge invoice counts 1 and the refund 0.
    HarnessCase printedOnce = Call("the charge was printed once", Cashier, times, count("202612130001"));
    printedOnce.Outputs = {{QStringLiteral("PrintTimes"), 1}};
    HarnessCase refundNever = Call("the refund never", Cashier, times, count("202612140001"));
    refundNever.Outputs = {{QStringLiteral("PrintTimes"), 0}};
    HarnessCase reprinted = Call("a reprint from the query counts", query, after, invoice("202612130001"));
    // The 3 is the 1 it started with, plus the cashier's reprint, plus the reprint from the query,
    // so this case must run after both.
    HarnessCase nowThree = Call("the charge now three times", query, times, count("202612130001"));
    nowThree.Outputs = {{QStringLiteral("PrintTimes"), 3}};
    // Order matters: the cases run as listed, and the counts are read between the prints.
    RunCases({
        printedOnce,
        refundNever,
        Call("the refund's print", Cashier, after, invoice("202612140001")),
        Call("the charge's reprint", Cashier, after, invoice("202612130001")),
        reprinted,
        nowThree,
        Call("an invoice that is not there", Cashier, after, invoice("202612149999"),
             QStringLiteral("发票 202612149999 不存在")),
        Call("nor counted", Cashier, times, count("202612149999"),
             QStringLiteral("发票 202612149999 不存在")),
        Call("the registration clerk counts none", clerk, after, invoice("202612130001"),
             QStringLiteral("403010,403020,4040")),
    });
    // The refund ends at 1 from its one print and the charge at 3. The missing invoice and the
    // clerk's refused call add nothing.
    EXPECT_EQ(Rows(QStringLiteral("SELECT ClinFeeID, PrintTimes FROM Clin_FeeMaster ORDER BY ClinFeeID")),
              (QStringList{QStringLiteral("202612130001|3"), QStringLiteral("202612140001|1")}));
}

// Runs each test once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, RecipeProceduresTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
