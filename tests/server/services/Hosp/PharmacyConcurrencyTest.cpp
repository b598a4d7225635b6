// Two pharmacists over real channels, on SQLite and PostgreSQL, dispensing overlapping lines
// of one ward at the same moment: each line lands on one bill, the loser's bill books nothing,
// and the stock falls once per dispensed line.

#include "tests/server/services/Hosp/PharmacyFixture.h"
#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/TestHashers.h"

namespace hosppharmacytest {

namespace {

constexpr int Rounds = 4;
constexpr int LinesPerRound = 40;

} // namespace

class PharmacyConcurrencyTest : public PharmacyHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<testsupport::CountingHasher>();
        PharmacyHarness::SetUp();
    }
};

TEST_P(PharmacyConcurrencyTest, OverlappingLinesEachOnOneBill)
{
    QStringList sql{testsupport::StayRow(QStringLiteral("2026000001"), QStringLiteral("张三"), Ward1, 1)};
    for (int i = 1; i <= Rounds * LinesPerRound; ++i) {
        LineRow r;
        r.ID = i;
        r.HospID = QStringLiteral("2026000001");
        r.AdviceID = 100 + i;
        sql << r.Sql();
    }
    sql << FeeDetailCounter(Rounds * LinesPerRound);
    sql << StockRows(1, {{QStringLiteral("A"), 1000, QStringLiteral("2026-01-01 08:00:00")}});
    LoadFixture({sql, {}});
    testsupport::ConcurrentClients pharmacists(*m_server, 2, Service, Pharmacy, {QStringLiteral("2012")});
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        // The first takes lines 1-30 of the round, the second 11-40.
        const int base = round * LinesPerRound;
        pharmacists.Run([&](testsupport::ConcurrentClient& c) {
            std::vector<qint64> ids;
            const int from = c.Index == 0 ? 1 : 11;
            for (int i = from; i < from + 30; ++i)
                ids.push_back(base + i);
            da::TDADataParameterArray out;
            c.Execute(QStringLiteral("Pro_Hosp_Med_Execute"),
                      {{QStringLiteral("DetailIDList"), IdList(ids)},
                       {QStringLiteral("ApplyOfficeID"), Ward1},
                       {QStringLiteral("BusinessType"), 0},
                       {QStringLiteral("ApplyID"), 0}},
                      out);
        });
        ASSERT_EQ(pharmacists.Errors().size(), 1) << pharmacists.Errors().join(u'\n').toStdString();
        EXPECT_TRUE(pharmacists.Errors().front().contains(QStringLiteral("已在发药单")))
            << pharmacists.Errors().front().toStdString();
    }
    // Per round 30 lines on one bill, 10 left pending; the stock fell by exactly those.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT MedApplyID) FROM Hosp_FeeDetail WHERE "
                                  "MedApplyID <> ''")),
              QStringList{QStringLiteral("%1|%2").arg(Rounds * 30).arg(Rounds)});
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), SUM(LineCount) FROM Hosp_MedApply")),
              QStringList{QStringLiteral("%1|%2").arg(Rounds).arg(Rounds * 30)});
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT FeeDetailID) FROM Hosp_MedLot")),
              QStringList{QStringLiteral("%1|%1").arg(Rounds * 30)});
    EXPECT_EQ(Totals(), QStringList{QStringLiteral("1|%1").arg(1000 - Rounds * 30)});
    EXPECT_EQ(StockBroken(), QString());
}

INSTANTIATE_TEST_SUITE_P(Db, PharmacyConcurrencyTest,
                         ::testing::Values(ozyserver::DatabaseKind::SQLite,
                                           ozyserver::DatabaseKind::PostgreSQL));

} // namespace hosppharmacytest
