// The demo's outpatient records add up on SQLite and PostgreSQL: every invoice is the sum of its
// lines, a refund's lines and amounts are negative and return no more than was charged, and each
// cashier's hand-in holds the net cash of its invoices.

#include "tests/server/support/ProcedureHarness.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class DemoVisitsTest : public ProcedureHarness
{
};

} // namespace

TEST_P(DemoVisitsTest, InvoicesLinesAndHandInsAddUp)
{
    // Amounts are compared in cents after rounding, which both databases do alike.
    const auto cents = [](const char* expr) {
        return QStringLiteral("CAST(ROUND(CAST(%1 AS NUMERIC) * 100, 0) AS INTEGER)")
            .arg(QLatin1String(expr));
    };
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster f WHERE %1 <> (SELECT %2 FROM "
                                  "Clin_FeeDetail d WHERE d.ClinFeeID = f.ClinFeeID)")
                       .arg(cents("f.SumPrice"), cents("COALESCE(SUM(d.SumPrice), 0)"))),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT f.ReturnSign, COUNT(*) FROM Clin_FeeMaster f JOIN Clin_FeeDetail d ON "
                            "d.ClinFeeID = f.ClinFeeID WHERE (f.ReturnSign = 1 AND d.Quan > 0) OR "
                            "(f.ReturnSign = 0 AND d.Quan < 0) GROUP BY f.ReturnSign")),
        QStringList());
    // A refund line names a line of the invoice it refunds, and returns at most what was left.
    EXPECT_EQ(
        Rows(QStringLiteral(
            "SELECT COUNT(*) FROM Clin_FeeDetail r JOIN Clin_FeeMaster rf ON rf.ClinFeeID = r.ClinFeeID "
            "LEFT JOIN Clin_FeeDetail o ON o.FeeDetailID = r.OldFeeDetailID WHERE rf.ReturnSign = 1 AND "
            "(o.ClinFeeID IS NULL OR o.ClinFeeID <> rf.OldFeeID OR -r.Quan > o.Quan OR o.ReturnedQuan <> "
            "-r.Quan)")),
        QStringList{QStringLiteral("0")});
    // The charged prescriptions are the invoice's, their lines its lines.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_FeeDetail d JOIN Clin_FeeMaster f ON f.ClinFeeID = "
                            "d.ClinFeeID JOIN Clin_RecDetail l ON l.RecDetailID = d.RecDetailID WHERE "
                            "f.ReturnSign = 0 AND (l.RecipeID <> d.RecipeID OR l.Quan <> d.Quan OR %1 <> %2)")
                 .arg(cents("l.SumPrice"), cents("d.SumPrice"))),
        QStringList{QStringLiteral("0")});
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT b.BalanceID, COUNT(*), CASE WHEN %1 = (SELECT %2 FROM Clin_FeeMaster f "
                            "WHERE f.BalanceID = b.BalanceID) THEN 1 ELSE 0 END FROM Fee_Balance b JOIN "
                            "Clin_FeeMaster x ON x.BalanceID "
                            "= b.BalanceID WHERE b.BalanceTypeID = 1 GROUP BY b.BalanceID, b.CashMoney "
                            "ORDER BY b.BalanceID")
                 .arg(cents("b.CashMoney"), cents("SUM(f.CashMoney)"))),
        (QStringList{QStringLiteral("3|4|1"), QStringLiteral("4|3|1")}));
    // Today's patients have open prescriptions; none of the finished days is open.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_RecMaster m JOIN Clin_Reg r ON r.ClinID = m.ClinID "
                            "WHERE m.ChargeSign = 0 AND r.RegDate < CURRENT_DATE")),
        QStringList{QStringLiteral("0")});
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT COUNT(DISTINCT m.ClinID) FROM Clin_RecMaster m JOIN Clin_Reg r ON "
                            "r.ClinID = m.ClinID WHERE m.ChargeSign = 0 AND r.RegDate >= CURRENT_DATE")),
        QStringList{QStringLiteral("3")});
}

INSTANTIATE_TEST_SUITE_P(Db, DemoVisitsTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
