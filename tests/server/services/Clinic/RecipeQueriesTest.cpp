// The outpatient queries as the client sends them (QueryFlag and QueryID variants), on SQLite
// and PostgreSQL: which rows each gives to whom.

#include "tests/server/services/Clinic/ClinicRecipeFixture.h"

#include <QDateTime>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Uses the harness as is; the tests below only read, through ReadColumn and Rows.
class RecipeQueriesTest : public ClinicRecipeHarness
{
};

// Turns C string literals, read as UTF-8, into a QStringList so expected columns can be written
// briefly.
QStringList List(std::initializer_list<const char*> items)
{
    QStringList l;
    for (const char* i : items)
        l << QString::fromUtf8(i);
    return l;
}

} // namespace

TEST_P(RecipeQueriesTest, PrescriptionsOfAVisitForTheStationAndTheCashier)
{
    // One row per query: QueryFlag 2 is the station's view and 3 the cashier's. RecipeIDs lists
    // the expected numbers in the order returned, and the cashier's list drops the charged recipe
    // 2.
    const struct
    {
        const char* Name;
        int QueryFlag;
        QString ClinID;
        QStringList RecipeIDs;
    } cases[] = {
        {"the station sees every valid one", 2, R1, List({"1", "2", "3", "4"})},
        {"the cashier those not charged", 3, R1, List({"1", "3", "4"})},
        {"another visit's", 2, R3, List({"6"})},
        {"no number, no prescriptions", 2, QString(), {}},
        {"a number without registration", 3, QStringLiteral("209912310001"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Sends the doctor's office and operator in every case with Doctor as the caller, so only
        // QueryFlag and ClinID vary.
        const HarnessValues params{{QStringLiteral("OfficeID"), QStringLiteral("1002")},
                                   {QStringLiteral("OpID"), QStringLiteral("mz02")},
                                   {QStringLiteral("QueryFlag"), c.QueryFlag},
                                   {QStringLiteral("ClinID"), c.ClinID}};
        EXPECT_EQ(ReadColumn(QStringLiteral("Pro_Clin_RecMaster_Query"), params, Doctor,
                             QStringLiteral("RecipeID")),
                  c.RecipeIDs);
    }
    // The amount shown for the cashier's choice is the sum of the lines.
    EXPECT_EQ(
        ReadColumn(QStringLiteral("Pro_Clin_RecMaster_Query"),
                   {{QStringLiteral("QueryFlag"), 3}, {QStringLiteral("ClinID"), R1}}, Cashier,
                   QStringLiteral("SumPrice")),
        Rows(QStringLiteral("SELECT (SELECT COALESCE(SUM(d.SumPrice), 0) FROM Clin_RecDetail d WHERE "
                            "d.RecipeID = m.RecipeID) FROM Clin_RecMaster m WHERE m.RecipeID IN (1, 3, 4) "
                            "ORDER BY m.RecipeID")));
    // Lines of one prescription in their order; a registration clerk reads none.
    EXPECT_EQ(ReadColumn(QStringLiteral("Pro_Clin_RecDetail_Query"), {{QStringLiteral("RecipeID"), 1}},
                         Doctor, QStringLiteral("SeqID")),
              List({"1", "3"}));
    // A prescription number that matches nothing gives an empty column, not a refusal.
    EXPECT_EQ(ReadColumn(QStringLiteral("Pro_Clin_RecDetail_Query"), {{QStringLiteral("RecipeID"), -1}},
                         Doctor, QStringLiteral("SeqID")),
              QStringList());
    const HarnessCaller clerk{QStringLiteral("gh01"), QStringLiteral("0301"), {QStringLiteral("4010")}};
    // For a refused read, ReadColumn returns a single entry starting "refused: ", which is what
    // the two checks below require.
    const QStringList refused = ReadColumn(QStringLiteral("Pro_Clin_RecDetail_Query"),
                                           {{QStringLiteral("RecipeID"), 1}}, clerk, QStringLiteral("SeqID"));
    // ASSERT rather than EXPECT, so front() is never called on an empty list.
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused.front().startsWith(QStringLiteral("refused: "))) << refused.front().toStdString();
}

TEST_P(RecipeQueriesTest, InvoiceLinesByQueryIDSeeOnlyTheCallersShare)
{
    const QDateTime from(QDate(2026, 12, 13), QTime(0, 0));
    const QDateTime to(QDate(2026, 12, 15), QTime(0, 0));
    const HarnessCaller sf01{QStringLiteral("sf01"), QStringLiteral("0302"), {QStringLiteral("4040")}};
    const HarnessCaller sf02{QStringLiteral("sf02"), QStringLiteral("0302"), {QStringLiteral("4040")}};
    const HarnessCaller finance{QStringLiteral("cw01"), QStringLiteral("0701"), {QStringLiteral("4050")}};
    const HarnessCaller pharmacy{QStringLiteral("yf01"), QStringLiteral("4001"), {QStringLiteral("4040")}};
    const HarnessCaller doctor{QStringLiteral("mz01"), QStringLiteral("1001"), {QStringLiteral("4040")}};
    // Each row sends a QueryID with either a Value (an invoice number) or a date range. Lines
    // holds the expected FeeDetailIDs, or the one refusal entry.
    const struct
    {
        const char* Name;
        HarnessCaller Caller;
        int QueryID;
        QString Value;
        QDateTime Begin, End;
        QStringList Lines; // FeeDetailIDs, or the refusal
    } cases[] = {
        {"one invoice's lines", sf02, 1, QStringLiteral("202612130001"), {}, {}, List({"1", "2"})},
        {"the refund's, negative", sf02, 1, QStringLiteral("202612140001"), {}, {}, List({"3"})},
        {"every line for the finance office", finance, 2, {}, from, to, List({"1", "2", "3"})},
        {"a day's", finance, 2, {}, from, from.addDays(1), List({"1", "2"})},
        {"every line needs 4050",
         sf01,
         2,
         {},
         from,
         to,
         {QStringLiteral("refused: 没有查询全部收费明细的权限（需要权限 4050）")}},
        {"the caller's office's prescriptions", doctor, 3, {}, from, to, List({"2"})},
        {"what the caller charged", sf01, 5, {}, from, to, List({"1", "2"})},
        {"the other cashier's refund", sf02, 5, {}, from, to, List({"3"})},
        {"what the caller's office executes", pharmacy, 6, {}, from, to, List({"1", "3"})},
        {"no dates", sf01, 5, {}, {}, {}, {QStringLiteral("refused: 请输入查询日期")}},
        {"an unknown way", sf01, 4, {}, from, to, {QStringLiteral("refused: 查询方式 4 无效")}},
    };
    // SCOPED_TRACE puts the case's name on any failure inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The office and operator parameters are the client's; the server takes the session's.
        HarnessValues params{{QStringLiteral("OfficeID"), QStringLiteral("0302")},
                             {QStringLiteral("OpID"), QStringLiteral("sf01")},
                             {QStringLiteral("QueryID"), c.QueryID},
                             {QStringLiteral("Value"), c.Value}};
        // Dates go in only when valid, so the "no dates" case sends neither and draws the refusal
        // that asks for a date.
        if (c.Begin.isValid())
            params.emplace_back(QStringLiteral("BeginDate"), c.Begin);
        if (c.End.isValid())
            params.emplace_back(QStringLiteral("EndDate"), c.End);
        EXPECT_EQ(ReadColumn(QStringLiteral("Pro_Clin_FeeDetail_Query"), params, c.Caller,
                             QStringLiteral("FeeDetailID")),
                  c.Lines);
    }
    // The refund line's amount comes back negative and with four decimals, -44.6085.
    EXPECT_EQ(ReadColumn(
                  QStringLiteral("Pro_Clin_FeeDetail_Query"),
                  {{QStringLiteral("QueryID"), 1}, {QStringLiteral("Value"), QStringLiteral("202612140001")}},
                  sf02, QStringLiteral("SumPrice")),
              List({"-44.6085"}));
}

TEST_P(RecipeQueriesTest, CentrePatientsByQueryFlag)
{
    // mz02 of office 1002 with code 4020 only; the cases below differ by parameters, not by
    // caller.
    const HarnessCaller centre{QStringLiteral("mz02"), QStringLiteral("1002"), {QStringLiteral("4020")}};
    // QueryFlag 0 lists by office or by number, and a given number is found even when returned.
    // Flag 1 gives that patient's history with R2 before R1. Flag 7 takes Num as a doctor's
    // operator code within OfficeID.
    const struct
    {
        const char* Name;
        QString OfficeID, Num;
        int QueryFlag;
        QStringList ClinIDs;
    } cases[] = {
        {"today's valid patients", {}, {}, 0, {R1, R3}},
        {"of one office", QStringLiteral("1001"), {}, 0, {R3}},
        {"one number, returned or not", {}, R2, 0, {R2}},
        {"the patient's history", {}, R1, 1, {R2, R1}},
        {"a doctor's patients of today", QStringLiteral("1002"), QStringLiteral("mz02"), 7, {R1}},
        {"nobody's", QStringLiteral("1002"), QStringLiteral("mz03"), 7, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ReadColumn(QStringLiteral("Pro_Clin_Center"),
                             {{QStringLiteral("OfficeID"), c.OfficeID},
                              {QStringLiteral("Num"), c.Num},
                              {QStringLiteral("QueryFlag"), c.QueryFlag}},
                             centre, QStringLiteral("ClinID")),
                  c.ClinIDs);
    }
    // A returned registration is shown but cannot be edited.
    for (const auto& [clinID, canEdit] : {std::pair{R1, "1"}, std::pair{R2, "0"}})
        EXPECT_EQ(ReadColumn(QStringLiteral("Pro_Clin_Center"), {{QStringLiteral("Num"), clinID}}, centre,
                             QStringLiteral("CanEdit")),
                  List({canEdit}));
}

// Runs each test once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, RecipeQueriesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
