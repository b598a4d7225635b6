// Ward workstations at once on SQLite and PostgreSQL: two nurses execute overlapping lists of
// one patient for one date and each order is booked exactly once, by one call, the other
// refused; doctors ordering for one patient at once get distinct order numbers.

#include "tests/server/services/Hosp/OrdersFixture.h"
#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/TestHashers.h"

#include <mutex>

namespace hosporderstest {

using ozyserver::DatabaseKind;

namespace {

// Round r executes on December 11 + r, so six rounds use the 11th to the 16th. The final counts
// expect order 2 booked Rounds times.
constexpr int Rounds = 6;
constexpr int Doctors = 4;
// Doctors × NumbersEach = 40 calls, so the sorted numbers must be exactly 1..40.
constexpr int NumbersEach = 10;

// Keeps the order of the initializer list. The procedures receive their parameters in the order
// written here.
da::TDADataParameterArray Params(std::initializer_list<std::pair<QString, rtl::Variant>> values)
{
    da::TDADataParameterArray params;
    for (const auto& [name, value] : values)
        params.push_back({name, value});
    return params;
}

} // namespace

class OrdersConcurrencyTest : public OrdersHarness
{
protected:
    void SetUp() override
    {
        // Set before OrdersHarness::SetUp runs.
        m_hasher = std::make_shared<testsupport::CountingHasher>(); // workstations log in one after another
        OrdersHarness::SetUp();
    }
};

TEST_P(OrdersConcurrencyTest, OverlappingListsBookEachOrderOnce)
{
    // Orders 1, 2, 3 of StayA; nurse 0 executes "1,2", nurse 1 "2,3", a new date each round.
    LoadFixture(
        {{OrderRow{1, StayA}.Sql(), OrderRow{2, StayA, 1, Treatment}.Sql(), OrderRow{3, StayA}.Sql()}, {}});
    // Two clients with role 5022 on ward 2001. Index 0 sends "1,2" and index 1 sends "2,3", so
    // order 2 is in both lists.
    testsupport::ConcurrentClients ward(*m_server, 2, Service, QStringLiteral("2001"),
                                        {QStringLiteral("5022")});
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        const double date = Serial(2026, 12, 11 + round);
        // Created fresh each round. The lambda runs on both clients, and results is only appended
        // to while lock is held.
        std::mutex lock;
        QStringList results;
        ward.Run([&](testsupport::ConcurrentClient& c) {
            da::TDADataParameterArray out;
            c.Execute(QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
                      Params({{QStringLiteral("AdviceTypeID"), 1},
                              {QStringLiteral("FeeDate"), date},
                              {QStringLiteral("HospID"), StayA},
                              {QStringLiteral("AdviceIDList"),
                               c.Index == 0 ? QStringLiteral("1,2") : QStringLiteral("2,3")}}),
                      out);
            const std::lock_guard<std::mutex> guard(lock);
            // Records "index:Return_Value". For example, "0:0" means client 0's list was booked,
            // and 1 means declined, as in ExecuteListBooksOncePerDate.
            results << QStringLiteral("%1:%2").arg(c.Index).arg(
                rtl::VarToInt(testsupport::ConcurrentClient::Output(out, QStringLiteral("Return_Value"))));
        });
        ASSERT_TRUE(ward.Errors().isEmpty()) << ward.Errors().join(u'\n').toStdString();
        // Sorting removes the dependence on which client finished first. The two allowed outcomes
        // are 0 booked and 1 declined, or the reverse.
        results.sort();
        // One list went through, the other was declined as a whole.
        ASSERT_TRUE(results == QStringList({QStringLiteral("0:0"), QStringLiteral("1:1")}) ||
                    results == QStringList({QStringLiteral("0:1"), QStringLiteral("1:0")}))
            << results.join(u' ').toStdString();
        // If client 0 returned 0, its list "1,2" was booked. Otherwise client 1's "2,3" was.
        const QString winner =
            results.contains(QStringLiteral("0:0")) ? QStringLiteral("1,2") : QStringLiteral("2,3");
        // FeeDate is compared by the first ten characters of its text form, so a time part or
        // storage format on either database does not matter.
        const QString day = QDate(2026, 12, 11 + round).toString(QStringLiteral("yyyy-MM-dd"));
        EXPECT_EQ(
            Rows(QStringLiteral("SELECT AdviceID FROM Hosp_FeeDetail WHERE substr(CAST(FeeDate AS TEXT), 1, "
                                "10) = '%1' ORDER BY AdviceID")
                     .arg(day))
                .join(u','),
            winner);
        // The execution day table must hold the winner's orders for this date and nothing from the
        // declined list.
        EXPECT_EQ(Rows(QStringLiteral(
                           "SELECT AdviceID FROM Hosp_AdviceExecDay WHERE ExecDate = '%1' ORDER BY AdviceID")
                           .arg(day))
                      .join(u','),
                  winner);
    }
    // Order 2 was in both lists every round: booked once a day.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), SUM(ExecDays) FROM Hosp_Advice WHERE AdviceID = 2")),
              QStringList{QStringLiteral("1|%1").arg(Rounds)});
    // One fee line per round for order 2, so a second booking in any round would raise the count
    // above Rounds.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail WHERE AdviceID = 2")),
              QStringList{QString::number(Rounds)});
}

TEST_P(OrdersConcurrencyTest, DoctorsGetDistinctOrderNumbers)
{
    // Four doctor clients all ask for StayA's next number at once, each ten times in a row.
    testsupport::ConcurrentClients doctors(*m_server, Doctors, Service, QStringLiteral("2001"),
                                           {QStringLiteral("5021")});
    std::mutex lock;
    QList<int> numbers;
    doctors.Run([&](testsupport::ConcurrentClient& c) {
        for (int i = 0; i < NumbersEach; ++i) {
            da::TDADataParameterArray out;
            c.Execute(QStringLiteral("Pro_Hosp_Advice_Seq_GetID"),
                      Params({{QStringLiteral("HospID"), StayA}, {QStringLiteral("SeqID"), 0}}), out);
            const std::lock_guard<std::mutex> guard(lock);
            numbers << rtl::VarToInt(testsupport::ConcurrentClient::Output(out, QStringLiteral("SeqID")));
        }
    });
    ASSERT_TRUE(doctors.Errors().isEmpty()) << doctors.Errors().join(u'\n').toStdString();
    // Sorting then comparing with 1..40 catches both duplicates and gaps. Because the counter was
    // cleared in setup, the first number is 1.
    std::sort(numbers.begin(), numbers.end());
    QList<int> expected;
    for (int i = 1; i <= Doctors * NumbersEach; ++i)
        expected << i;
    EXPECT_EQ(numbers, expected);
}

// Each test runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, OrdersConcurrencyTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));

} // namespace hosporderstest
