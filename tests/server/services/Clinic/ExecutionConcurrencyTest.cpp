// Two pharmacists of the outpatient pharmacy dispense the same prescription at the same moment,
// on SQLite and PostgreSQL: exactly one succeeds, the other is told it was dispensed, and the
// stock moved once.

#include "tests/server/services/Clinic/ClinicExecutionFixture.h"
#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/TestHashers.h"

#include <atomic>

using namespace testsupport;
using ozyserver::DatabaseKind;

// Execution harness whose pharmacists share a counting hasher.
class ExecutionConcurrencyTest : public ClinicExecutionHarness
{
protected:
    void SetUp() override
    {
        // The hasher is assigned before the base SetUp runs, so that setup is done with it.
        m_hasher = std::make_shared<CountingHasher>(); // the pharmacists log in one after another
        ClinicExecutionHarness::SetUp();
    }
};

TEST_P(ExecutionConcurrencyTest, SamePrescriptionAtOnceDispensesOnce)
{
    // Two clients in office 4001, each holding 4022, the code named in the refusals that doctors
    // get in the other execution tests.
    ConcurrentClients pharmacy(*m_server, 2, Service, QStringLiteral("4001"), {QStringLiteral("4022")});
    const struct
    {
        int RecipeID;
        int Item1Taken;
    } rounds[] = {{20, 3}, {27, 1}}; // 27: what its refund left
    int expectedItem1 = 12;
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.RecipeID);
        std::atomic<int> done{0};
        pharmacy.Run([&](ConcurrentClient& c) {
            da::TDADataParameterArray out;
            c.Execute(QStringLiteral("Pro_Clin_RecMaster_Execute"),
                      {{QStringLiteral("RecipeID"), round.RecipeID}}, out);
            // done only counts clients whose Execute call got past that line, so exactly one of
            // the two may get there. The other client's refusal lands in Errors().
            ++done;
        });
        EXPECT_EQ(done.load(), 1);
        ASSERT_EQ(pharmacy.Errors().size(), 1) << pharmacy.Errors().join(u'\n').toStdString();
        for (const QString& error : pharmacy.Errors())
            EXPECT_TRUE(error.contains(QStringLiteral("处方 %1 已执行").arg(round.RecipeID)))
                << error.toStdString();
        expectedItem1 -= round.Item1Taken;
        const QString left = QString::number(expectedItem1);
        EXPECT_EQ(Stock(1).value(0), left);
        EXPECT_EQ(Rows(QStringLiteral(
                      "SELECT SUM(Quan) FROM Med_StockJournal WHERE OfficeID = '4001' AND FeeID = 1")),
                  QStringList{left});
        // One distinct OpID and a sum equal to minus what was taken, e.g. "1|-3" for recipe 20,
        // show that only one pharmacist's dispensing moved the stock.
        EXPECT_EQ(Rows(QStringLiteral(
                           "SELECT COUNT(DISTINCT OpID), SUM(Quan) FROM Med_StockJournal WHERE SourceKind "
                           "= 'ClinExec' AND SourceID = ? AND FeeID = 1"),
                       {QString::number(round.RecipeID)}),
                  QStringList{QStringLiteral("1|") + QString::number(-round.Item1Taken)});
        EXPECT_EQ(
            Rows(QStringLiteral("SELECT ExecSign FROM Clin_RecMaster WHERE RecipeID = ?"), {round.RecipeID}),
            QStringList{QStringLiteral("1")});
    }
}

INSTANTIATE_TEST_SUITE_P(Db, ExecutionConcurrencyTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
