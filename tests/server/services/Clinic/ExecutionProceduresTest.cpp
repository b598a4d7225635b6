// Executing, dispensing and taking drugs back on SQLite and PostgreSQL: what each procedure
// refuses, in Chinese, and that the pharmacy's stock goes down once, lot by lot, and comes back
// into the very lots it left.

#include "tests/server/services/Clinic/ClinicExecutionFixture.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Execution harness used for the execute and take-back procedure cases.
class ExecutionProceduresTest : public ClinicExecutionHarness
{
};

const char* const ExecuteProc = "Pro_Clin_RecMaster_Execute";
const char* const TakeBackProc = "Pro_Clin_Med_In_Execute";

// A call as the execution view sends it: RecipeID with the caller's office and operator.
HarnessCase Call(std::string name, const HarnessCaller& caller, const char* procedure, int recipeID,
                 QString refusal = {}, std::vector<HarnessRows> after = {})
{
    // An empty refusal marks a call that must succeed. After lists the queries, with their
    // expected rows, that are checked once the call is done.
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = caller;
    c.Target = QString::fromLatin1(procedure);
    c.Inputs = {{QStringLiteral("RecipeID"), recipeID}, {QStringLiteral("OpID"), caller.OpID}};
    // The procedure is matched by its text, so only the execute call gets an OfficeID; take-back
    // gets RecipeID and OpID only.
    if (QLatin1String(procedure) == QLatin1String(ExecuteProc))
        c.Inputs.emplace_back(QStringLiteral("OfficeID"), caller.OfficeID);
    c.Refusal = std::move(refusal);
    c.After = std::move(after);
    return c;
}

HarnessRows Signs(int recipeID, QStringList expected)
{
    // One row, ExecSign|ExecOpID|ReturnSign|ReturnOpID. "0||0|" is a prescription neither executed
    // nor returned, with both operator columns empty.
    return {QStringLiteral("SELECT ExecSign, ExecOpID, ReturnSign, ReturnOpID FROM Clin_RecMaster WHERE "
                           "RecipeID = %1")
                .arg(recipeID),
            std::move(expected)};
}

HarnessRows StockOf(int feeID, QStringList expected)
{
    // Three rows for pharmacy 4001: the stock quantity, the sum of its lots and the sum of its
    // journal. UNION ALL keeps equal values as three rows, so {"9","9","9"} means stock, lots and
    // journal agree.
    return {
        QStringLiteral("SELECT Quan FROM Med_Stock WHERE OfficeID = '4001' AND FeeID = %1 UNION ALL SELECT "
                       "SUM(Quan) FROM Med_StockLot WHERE OfficeID = '4001' AND FeeID = %1 UNION ALL SELECT "
                       "SUM(Quan) FROM Med_StockJournal WHERE OfficeID = '4001' AND FeeID = %1")
            .arg(feeID),
        std::move(expected)};
}

} // namespace

TEST_P(ExecutionProceduresTest, ExecuteRefusesWhatIsNotTheOfficesToDoAndDispensesOnce)
{
    // The doctor's refused call must leave 20 just as unexecuted as it was before.
    const HarnessRows untouched20 = Signs(20, {QStringLiteral("0||0|")});
    // Cases run in order on one database, so each sees what the earlier ones did. Recipe 20 takes
    // item 1 from 12 to 9 and item 2 from 5 to 3, then recipe 27 takes item 1 to 8.
    RunCases({
        Call("another office's prescription", Pharmacist, ExecuteProc, 23,
             QStringLiteral("处方 23 不由本科室执行"), {Signs(23, {QStringLiteral("0||0|")})}),
        Call("the treatment room's treatment in the pharmacy", Pharmacist, ExecuteProc, 22,
             QStringLiteral("处方 22 不由本科室执行")),
        Call("not charged", Pharmacist, ExecuteProc, 21, QStringLiteral("处方 21 未收费，不能执行")),
        Call("refunded whole", Pharmacist, ExecuteProc, 25, QStringLiteral("处方 25 已退费，不能执行")),
        Call("withdrawn", Pharmacist, ExecuteProc, 5, QStringLiteral("处方 5 已作废")),
        Call("none", Pharmacist, ExecuteProc, 99, QStringLiteral("处方 99 不存在")),
        Call("a doctor runs none", Doctor, ExecuteProc, 20, QStringLiteral("4022"), {untouched20}),
        // 6 of item 2 against 5 held: nothing moves, not even the lines before it.
        Call("more than the pharmacy holds", Pharmacist, ExecuteProc, 24, QStringLiteral("库存不足"),
             {Signs(24, {QStringLiteral("0||0|")}),
              StockOf(2, {QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("5")})}),
        // 3 of item 1 come out of the older lot first (2 of L1, 1 of L2), 2 of item 2 of L3.
        Call(
            "the pharmacy dispenses", Pharmacist, ExecuteProc, 20, {},
            {Signs(20, {QStringLiteral("1|yf01|0|")}),
             StockOf(1, {QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9")}),
             StockOf(2, {QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("3")}),
             {QStringLiteral(
                  "SELECT LotNo, Quan, SourceLine FROM Med_StockJournal WHERE SourceKind = 'ClinExec' "
                  "AND SourceID = '20' ORDER BY FeeID, LotNo"),
              {QStringLiteral("L1|-2|201"), QStringLiteral("L2|-1|201"), QStringLiteral("L3|-2|202")}},
             {QStringLiteral("SELECT FeeDetailID, ExecSign, ExecOpID FROM Clin_FeeDetail WHERE RecipeID = 20 "
                             "ORDER BY FeeDetailID"),
              {QStringLiteral("20|1|yf01"), QStringLiteral("21|1|yf01")}}}),
        Call("dispensed once only", Pharmacist, ExecuteProc, 20, QStringLiteral("处方 20 已执行"),
             {StockOf(1, {QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9")})}),
        // Charged 4, 3 of them refunded before dispensing: one leaves the stock.
        Call("what a refund left", Pharmacist, ExecuteProc, 27, {},
             {StockOf(1, {QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("8")})}),
        Call("the treatment room executes without stock", Nurse, ExecuteProc, 22, {},
             {Signs(22, {QStringLiteral("1|zl01|0|")}),
              {QStringLiteral("SELECT COUNT(*) FROM Med_StockJournal WHERE SourceID = '22'"),
               {QStringLiteral("0")}}}),
    });
}

// Order matters: take-back is refused before dispensing, then allowed once.
TEST_P(ExecutionProceduresTest, TakeBackPutsTheDispensedLotsBackOnce)
{
    // Taking 20 back puts the lots back to L1 2, L2 10 and L3 5, with ClinBack entries that mirror
    // the ClinExec ones with the sign flipped. The fee lines' ExecSign returns to 0, but the
    // prescription's ExecSign stays 1, so a second dispense is refused as already executed.
    RunCases({
        Call("not dispensed yet", Pharmacist, TakeBackProc, 20, QStringLiteral("处方 20 未发药，不能退药")),
        Call("dispense", Pharmacist, ExecuteProc, 20),
        Call("a treatment", Nurse, TakeBackProc, 22, QStringLiteral("处方 22 不是药品处方")),
        Call("by another pharmacy", WardPharmacist, TakeBackProc, 20,
             QStringLiteral("处方 20 不是本科室发的药"), {Signs(20, {QStringLiteral("1|yf01|0|")})}),
        Call("a doctor runs none", Doctor, TakeBackProc, 20, QStringLiteral("4022")),
        Call("none", Pharmacist, TakeBackProc, 99, QStringLiteral("处方 99 不存在")),
        Call("the pharmacy takes it back", Pharmacist, TakeBackProc, 20, {},
             {Signs(20, {QStringLiteral("1|yf01|1|yf01")}),
              StockOf(1, {QStringLiteral("12"), QStringLiteral("12"), QStringLiteral("12")}),
              StockOf(2, {QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("5")}),
              {QStringLiteral(
                   "SELECT LotNo, Quan FROM Med_StockLot WHERE OfficeID = '4001' ORDER BY FeeID, LotNo"),
               {QStringLiteral("L1|2"), QStringLiteral("L2|10"), QStringLiteral("L3|5")}},
              {QStringLiteral(
                   "SELECT LotNo, Quan, SourceLine FROM Med_StockJournal WHERE SourceKind = 'ClinBack' "
                   "AND SourceID = '20' ORDER BY FeeID, LotNo"),
               {QStringLiteral("L1|2|201"), QStringLiteral("L2|1|201"), QStringLiteral("L3|2|202")}},
              // The charge lines may be refunded again.
              {QStringLiteral("SELECT ExecSign FROM Clin_FeeDetail WHERE RecipeID = 20"),
               {QStringLiteral("0"), QStringLiteral("0")}}}),
        Call("taken back once only", Pharmacist, TakeBackProc, 20, QStringLiteral("处方 20 已退药"),
             {StockOf(1, {QStringLiteral("12"), QStringLiteral("12"), QStringLiteral("12")})}),
        Call("nor dispensed again", Pharmacist, ExecuteProc, 20, QStringLiteral("处方 20 已执行"),
             {StockOf(1, {QStringLiteral("12"), QStringLiteral("12"), QStringLiteral("12")})}),
    });
}

// Both procedure tests run once on each backend.
INSTANTIATE_TEST_SUITE_P(Db, ExecutionProceduresTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
