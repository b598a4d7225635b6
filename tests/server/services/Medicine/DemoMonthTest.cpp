// The demo month as a new demo database holds it, on SQLite and PostgreSQL: its stock adds up
// (totals equal lots and journal, no lot below 0), its carry-over matches the store's stock,
// and business goes on from it: a new bill takes a number of its own, a new carry-over opens
// with the demo's closing, and the waiting requisition can be accepted.

#include "tests/server/support/ProcedureHarness.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class DemoMonthTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        ProcedureHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Service = QStringLiteral("OzyService_Medicine");
    }
};

} // namespace

TEST_P(DemoMonthTest, StockAddsUpAndBusinessGoesOn)
{
    for (const auto& [prefix, item] : {std::pair{QStringLiteral("Med"), QStringLiteral("FeeID")},
                                       std::pair{QStringLiteral("Mat"), QStringLiteral("MatID")}}) {
        SCOPED_TRACE(prefix.toStdString());
        ASSERT_NE(Rows(QStringLiteral("SELECT COUNT(*) FROM %1_Stock").arg(prefix)),
                  QStringList{QStringLiteral("0")});
        const QStringList totals =
            Rows(QStringLiteral("SELECT OfficeID, %2, Quan FROM %1_Stock ORDER BY OfficeID, %2")
                     .arg(prefix, item));
        EXPECT_EQ(
            Rows(QStringLiteral(
                     "SELECT s.OfficeID, s.%2, (SELECT SUM(l.Quan) FROM %1_StockLot l WHERE "
                     "l.OfficeID = s.OfficeID AND l.%2 = s.%2) FROM %1_Stock s ORDER BY s.OfficeID, s.%2")
                     .arg(prefix, item)),
            totals);
        EXPECT_EQ(
            Rows(QStringLiteral(
                     "SELECT s.OfficeID, s.%2, (SELECT SUM(j.Quan) FROM %1_StockJournal j WHERE "
                     "j.OfficeID = s.OfficeID AND j.%2 = s.%2) FROM %1_Stock s ORDER BY s.OfficeID, s.%2")
                     .arg(prefix, item)),
            totals);
        EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM %1_StockLot WHERE Quan < 0").arg(prefix)),
                  QStringList{QStringLiteral("0")});
    }
    // The carry-over closed at what the store holds, and each row adds up.
    EXPECT_EQ(
        Rows(QStringLiteral(
            "SELECT c.FeeID, c.EndQuan FROM Med_CheckDetail c WHERE c.CheckID = 1 ORDER BY c.FeeID")),
        Rows(QStringLiteral("SELECT FeeID, Quan FROM Med_Stock WHERE OfficeID = '4101' ORDER BY FeeID")));
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*) FROM Med_CheckDetail WHERE BeginQuan + InQuan - OutQuan <> EndQuan")),
              QStringList{QStringLiteral("0")});

    const HarnessCaller keeper{QStringLiteral("yk01"), QStringLiteral("4101"), {QStringLiteral("2020")}};
    const QString waiting =
        Rows(QStringLiteral("SELECT InOutID FROM Med_InOutMaster WHERE InOutState = 1")).value(0);
    ASSERT_FALSE(waiting.isEmpty());
    RunCases({
        {.Name = "the waiting requisition is accepted",
         .Caller = keeper,
         .Target = QStringLiteral("Pro_Med_InOut_Accept"),
         .Inputs = {{QStringLiteral("InOutID"), waiting}}},
        {.Name = "a new bill",
         .Caller = keeper,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InOut_BillMaster"),
         .Inputs = {{QStringLiteral("InOutID"), rtl::Null()},
                    {QStringLiteral("InOutTypeID"), QStringLiteral("0101")}},
         .After = {{QStringLiteral("SELECT COUNT(DISTINCT InOutID) - COUNT(*) FROM Med_InOutMaster"),
                    {QStringLiteral("0")}}}},
        {.Name = "the next carry-over",
         .Caller = keeper,
         .Target = QStringLiteral("Pro_Med_Stock_Snap"),
         .Inputs = {{QStringLiteral("CheckID"), 0}, {QStringLiteral("Param"), QString()}},
         .Outputs = {{QStringLiteral("CheckID"), 2}},
         .After = {{QStringLiteral(
                        "SELECT COUNT(*) FROM Med_CheckDetail n JOIN Med_CheckDetail o ON o.FeeID = n.FeeID "
                        "AND o.CheckID = 1 WHERE n.CheckID = 2 AND n.BeginQuan <> o.EndQuan"),
                    {QStringLiteral("0")}},
                   {QStringLiteral("SELECT COUNT(*) FROM Med_CheckDetail WHERE CheckID = 2 AND OutQuan > 0"),
                    {QStringLiteral("1")}}}},
    });
}

TEST_P(DemoMonthTest, CarryOverTablesShowNamesBesideTheirCodes)
{
    // What a store clerk reads in the carry-over screens: each code column's name, as the
    // dictionary holds it, row for row with the codes.
    struct Case
    {
        const char* table;
        const char* column;
        const char* expected; // the same rows straight from the database
    };
    const Case cases[] = {
        {"Med_CheckMaster", "OfficeName",
         "SELECT f.OfficeName FROM Med_CheckMaster c JOIN Sys_Office f ON f.OfficeID = c.OfficeID ORDER BY "
         "c.CheckID"},
        {"Med_CheckMaster", "OpName",
         "SELECT o.OpName FROM Med_CheckMaster c JOIN Sys_Op o ON o.OpID = c.OpID ORDER BY c.CheckID"},
        {"Med_CheckDetail", "FeeName",
         "SELECT i.FeeName FROM Med_CheckDetail c JOIN Base_ItemInfo i ON i.FeeID = c.FeeID "
         "ORDER BY c.CheckID, c.FeeID"},
        {"Med_CheckBatch", "Spec",
         "SELECT i.Spec FROM Med_CheckBatch c JOIN Base_ItemInfo i ON i.FeeID = c.FeeID "
         "ORDER BY c.CheckID, c.FeeID, c.LotNo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const QStringList expected = Rows(QString::fromLatin1(c.expected));
        ASSERT_FALSE(expected.isEmpty()) << "the demo month has carry-over rows";
        EXPECT_FALSE(expected.contains(QString())) << "every code has a name";
        EXPECT_EQ(
            ReadColumn(QString::fromLatin1(c.table), {}, Administrator(), QString::fromLatin1(c.column)),
            expected);
    }
}

TEST_P(DemoMonthTest, BothPharmaciesHoldWhatTheAgreedPrescriptionsPrescribe)
{
    // Each line of an agreed prescription whose drug is not stopped, against what the pharmacy
    // holds of the drug: short lines are listed as pharmacy|drug|needed|held.
    const QString shortLines = QStringLiteral(
        "SELECT o.OfficeID, d.FeeID, d.Quan, COALESCE(s.Quan, 0) FROM Base_RecipeGroupDetail d "
        "JOIN Base_ItemInfo i ON i.FeeID = d.FeeID AND i.FeeSign = 1 AND i.StopSign <> '7' "
        "CROSS JOIN (SELECT '4001' AS OfficeID UNION ALL SELECT '4002') o "
        "LEFT JOIN Med_Stock s ON s.OfficeID = o.OfficeID AND s.FeeID = d.FeeID "
        "WHERE COALESCE(s.Quan, 0) < d.Quan ORDER BY o.OfficeID, d.FeeID");
    EXPECT_EQ(Rows(shortLines), QStringList{});
    // The check reads something: agreed lines of drugs there are, herbs among them.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT COUNT(DISTINCT d.FeeID) FROM Base_RecipeGroupDetail d JOIN "
                            "Base_ItemInfo i ON i.FeeID = d.FeeID AND i.FeeSign = 1 AND i.StopSign <> '7'")),
        QStringList{QStringLiteral("17")});
}

INSTANTIATE_TEST_SUITE_P(Db, DemoMonthTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
