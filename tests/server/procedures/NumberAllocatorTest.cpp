// The number allocator: formats, periods, a rollback that gives its number back, keys past
// every stored one, and twenty workstations taking numbers at once.

#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/ProcedureHarness.h"
#include "tests/server/support/TestHashers.h"

#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/remoting/Errors.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;
using ozyserver::NumberFormat;

namespace {

// Test_Taken's primary key on Number makes any number handed out twice fail its insert, so a
// duplicate would surface as a failed call. OpID is marked session=operator, and Fail defaults to
// False, so callers that send no inputs take a number normally.
const HarnessFixture kFixture{
    {QStringLiteral("CREATE TABLE Test_Taken (Number VARCHAR(20) NOT NULL PRIMARY KEY, OpID VARCHAR(20))")},
    QStringLiteral(R"(service OzyService_System

command Pro_Test_TakeNumber
  access = ""
  param OpID   type=datString size=20 in session=operator
  param Fail   type=datBoolean in default=False
  param Number type=datString size=20 out
)")};

// Takes a number and records it; with Fail set, fails after both, so that nothing of it stays.
void TakeNumberProcedure(ozyserver::ProcedureCall& call)
{
    // With no date pattern the period is just the prefix, as the format test's ZY case shows, so
    // this counter yields T000001, T000002 and so on. The concurrent test expects exactly T000001
    // to T010000 from it.
    const QString number = ozyserver::TakeNumber(call.Connection, QStringLiteral("TEST"),
                                                 NumberFormat{QStringLiteral("T"), {}, 6});
    // The insert uses the same call.Connection as the counter step, so a Fail that throws
    // afterwards leaves neither behind. The concurrent test checks for exactly 10000 rows here
    // even though 400 calls failed.
    ozyserver::RunSql(call.Connection, QStringLiteral("INSERT INTO Test_Taken (Number, OpID) VALUES (?, ?)"),
                      {number, call.Input(QStringLiteral("OpID"))}, QStringLiteral("记录编号失败"));
    if (call.Input(QStringLiteral("Fail")).toBool())
        throw ozyserver::EDataServiceError(QStringLiteral("测试要求失败"));
    call.SetOutput(QStringLiteral("Number"), number);
    call.RowsAffected = 1;
}

} // namespace

// Checks NumberFormat by itself, with no database: the number is the period followed by the count,
// zero-padded to the width.
TEST(NumberFormatTest, PrefixDateAndPaddedCount)
{
    const QDate day(2026, 3, 7);
    struct Case
    {
        NumberFormat format;
        qint64 count;
        QString period;
        QString number;
    };
    // Case three has an empty prefix, so the period is just yyMM, 2603, and 12 padded to 3 digits
    // gives 2603012. Case four has no date, so the period is ZY and 42 padded to 8 digits gives
    // ZY00000042.
    const Case cases[] = {
        {{QStringLiteral("MZ"), QStringLiteral("yyyyMMdd"), 4},
         1,
         QStringLiteral("MZ20260307"),
         QStringLiteral("MZ202603070001")},
        {{QStringLiteral("MZ"), QStringLiteral("yyyyMMdd"), 4},
         9999,
         QStringLiteral("MZ20260307"),
         QStringLiteral("MZ202603079999")},
        {{{}, QStringLiteral("yyMM"), 3}, 12, QStringLiteral("2603"), QStringLiteral("2603012")},
        {{QStringLiteral("ZY"), {}, 8}, 42, QStringLiteral("ZY"), QStringLiteral("ZY00000042")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.format.Period(day), c.period);
        // Width 4 holds up to 9999, which is the second case; the check below shows 10000 is
        // refused.
        EXPECT_EQ(c.format.Format(day, c.count), c.number);
    }
    // A count that needs more digits than the format has is refused, not cut.
    EXPECT_THROW(NumberFormat({QStringLiteral("MZ"), QStringLiteral("yyyyMMdd"), 4}).Format(day, 10000),
                 ozyserver::EDataServiceError);
}

class NumberAllocatorTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>();
        ProcedureHarness::SetUp();
        // Loading the fixture is skipped when the base setup skipped the test or failed fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        LoadFixture(kFixture);
        ozyserver::RegisterWriteProcedure(Services(), QStringLiteral("Pro_Test_TakeNumber"),
                                          TakeNumberProcedure);
    }

    // Takes one number in its own transaction. With fail set, it throws after the take so
    // InTransaction rolls back, and the exception reaches the caller. In that case the return is
    // never reached.
    QString Take(const QString& counter, const NumberFormat& format, const QDate& date, bool fail = false)
    {
        QString number;
        auto& db = m_server->GetDatabase();
        db.InTransaction([&](QSqlDatabase& c) {
            number = ozyserver::TakeNumber(c, counter, format, date);
            if (fail)
                throw ozyserver::EDataServiceError(QStringLiteral("rolled back"));
        });
        return number;
    }
};

// Clinic on Monday gets 1 and 2. Tuesday is a new period and starts again at 1, and Ward counts
// separately from Clinic. The failed Clinic take would have been 3, but the rollback returns it,
// so the next Clinic take is 3.
TEST_P(NumberAllocatorTest, EachCounterAndDateCountsOnItsOwnAndARollbackGivesTheNumberBack)
{
    const NumberFormat daily{QStringLiteral("MZ"), QStringLiteral("yyyyMMdd"), 4};
    const QDate monday(2026, 3, 9), tuesday(2026, 3, 10);
    EXPECT_EQ(Take(QStringLiteral("Clinic"), daily, monday), QStringLiteral("MZ202603090001"));
    EXPECT_EQ(Take(QStringLiteral("Clinic"), daily, monday), QStringLiteral("MZ202603090002"));
    EXPECT_EQ(Take(QStringLiteral("Clinic"), daily, tuesday), QStringLiteral("MZ202603100001"));
    EXPECT_EQ(Take(QStringLiteral("Ward"), daily, monday), QStringLiteral("MZ202603090001"));
    EXPECT_THROW(Take(QStringLiteral("Clinic"), daily, monday, true), ozyserver::EDataServiceError);
    EXPECT_EQ(Take(QStringLiteral("Clinic"), daily, monday), QStringLiteral("MZ202603090003"));
    // A new counter's first taker rolled back: its row goes too, and the next taker starts at 1.
    EXPECT_THROW(Take(QStringLiteral("Lab"), daily, monday, true), ozyserver::EDataServiceError);
    EXPECT_EQ(Take(QStringLiteral("Lab"), daily, monday), QStringLiteral("MZ202603090001"));
}

TEST_P(NumberAllocatorTest, ACounterWithoutPeriodCountsOnFromOne)
{
    // A plain running number (no date in it) is the counter's default period.
    qint64 first = 0, second = 0;
    m_server->GetDatabase().InTransaction([&](QSqlDatabase& c) {
        // Both takes share one transaction, so the second one sees the first one's increment and
        // gets 2.
        first = ozyserver::TakeCount(c, QStringLiteral("Plain"));
        second = ozyserver::TakeCount(c, QStringLiteral("Plain"));
    });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

// Trace of the steps: 5 gives 1 to 5, then 1 gives 6, then 3 gives 7 to 9. The failed block of 10
// starts at 10 but is rolled back, so the single take after it gets 10 again. Then 40 gives 11 to
// 50, and the last take gets 51.
TEST_P(NumberAllocatorTest, ABlockOfCountsIsConsecutiveAndARolledBackBlockIsGivenBack)
{
    struct Step
    {
        int Count; // 1: TakeCount
        bool Fail; // the transaction rolls back
        // First is the first value the block returns.
        qint64 First;
    };
    const Step steps[] = {{5, false, 1},  {1, false, 6},   {3, false, 7}, {10, true, 10},
                          {1, false, 10}, {40, false, 11}, {1, false, 51}};
    for (const Step& s : steps) {
        qint64 first = 0;
        const auto take = [&] {
            m_server->GetDatabase().InTransaction([&](QSqlDatabase& c) {
                // first is assigned before the throw, so a failing step still records where its
                // block began (10) and is checked against First like the others.
                first = s.Count == 1 ? ozyserver::TakeCount(c, QStringLiteral("Block"))
                                     : ozyserver::TakeCounts(c, QStringLiteral("Block"), s.Count);
                if (s.Fail)
                    throw ozyserver::EDataServiceError(QStringLiteral("rolled back"));
            });
        };
        if (s.Fail)
            EXPECT_THROW(take(), ozyserver::EDataServiceError);
        else
            take();
        EXPECT_EQ(first, s.First) << "a take of " << s.Count;
    }
    // A block of zero counts is refused with EDataServiceError.
    EXPECT_THROW(m_server->GetDatabase().InTransaction(
                     [](QSqlDatabase& c) { ozyserver::TakeCounts(c, QStringLiteral("Block"), 0); }),
                 ozyserver::EDataServiceError);
    // A last value of 51 shows the rolled-back block of ten left nothing behind.
    EXPECT_EQ(Rows(QStringLiteral("SELECT LastValue FROM Sys_Counter WHERE CounterName = 'Block'")),
              QStringList{QStringLiteral("51")});
}

TEST_P(NumberAllocatorTest, AKeyRunsPastTheCounterAndEveryStoredKey)
{
    auto& db = m_server->GetDatabase();
    // The table is created outside any transaction, and it starts empty.
    db.Exec(QStringLiteral("CREATE TABLE Test_Keyed (KeyID INTEGER NOT NULL PRIMARY KEY)"));
    const auto take = [&](int count) {
        qint64 first = 0;
        db.InTransaction([&](QSqlDatabase& c) {
            // Returns the first of count consecutive keys for this table and column.
            first = ozyserver::TakeKey(c, QStringLiteral("Test_Keyed"), QStringLiteral("KeyID"), count);
        });
        return first;
    };
    // Empty table: key 1, counter 1. Block of three: keys 2 to 4, counter 4. After 40 is stored,
    // the next key is 41 because the stored maximum is ahead of the counter. After the delete, the
    // counter (41) is ahead of the empty table, so the keys are 42 and 43.
    const struct
    {
        const char* Name;
        QString Before; // SQL run first, none when empty
        int Count;
        qint64 First;
        qint64 Counter; // the counter's last value afterwards
    } cases[] = {
        {"an empty table starts at 1", {}, 1, 1, 1},
        {"a block of three", {}, 3, 2, 4},
        {"past a key an editor stored", QStringLiteral("INSERT INTO Test_Keyed (KeyID) VALUES (40)"), 1, 41,
         41},
        {"the counter ahead of the table", QStringLiteral("DELETE FROM Test_Keyed"), 2, 42, 43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.Before.isEmpty())
            db.Exec(c.Before);
        EXPECT_EQ(take(c.Count), c.First);
        // The counter row is named 'Key:' plus the lowercased table name, and its period is the
        // lowercased column name.
        EXPECT_EQ(
            Rows(QStringLiteral("SELECT LastValue FROM Sys_Counter WHERE CounterName = 'Key:test_keyed' "
                                "AND Period = 'keyid'")),
            QStringList{QString::number(c.Counter)});
    }
}

TEST_P(NumberAllocatorTest, TwentyClientsTakeTenThousandNumbersWithoutDuplicateOrGap)
{
    constexpr int clients = 20;
    constexpr int perClient = 500;
    ConcurrentClients desks(*m_server, clients);
    std::vector<QStringList> taken(clients);
    // Counts, for each client, the calls refused by the deliberate Fail.
    std::vector<int> refused(clients, 0);
    desks.Run([&](ConcurrentClient& c) {
        da::TDADataParameterArray outputs;
        for (int i = 0; i < perClient; ++i) {
            // Every 25th call fails after taking its number: the number must go to the next taker.
            if (i % 25 == 7) {
                try {
                    // i % 25 == 7 holds for i = 7, 32, and so on up to 482, which is 20 times per
                    // client, or perClient / 25.
                    c.Execute(QStringLiteral("Pro_Test_TakeNumber"), {{QStringLiteral("Fail"), true}},
                              outputs);
                } catch (const remoting::EROException& e) {
                    // Only the deliberate failure is expected; any other refusal is rethrown.
                    if (e.Message().contains(QStringLiteral("测试要求失败")))
                        ++refused[std::size_t(c.Index)];
                    else
                        throw;
                }
            }
            // This take always follows, so each client still collects 500 numbers whether or not a
            // failing call came before it.
            c.Execute(QStringLiteral("Pro_Test_TakeNumber"), {}, outputs);
            // Each client appends only to the list at its own c.Index.
            taken[std::size_t(c.Index)]
                << rtl::VarToStr(ConcurrentClient::Output(outputs, QStringLiteral("Number")));
        }
    });
    ASSERT_TRUE(desks.Errors().isEmpty()) << desks.Errors().join(u'\n').toStdString();
    QSet<QString> all;
    for (int i = 0; i < clients; ++i) {
        EXPECT_EQ(taken[std::size_t(i)].size(), perClient);
        EXPECT_EQ(refused[std::size_t(i)], perClient / 25);
        for (const QString& n : taken[std::size_t(i)])
            all.insert(n);
    }
    // Distinct and without a gap: exactly T000001 to T010000.
    EXPECT_EQ(all.size(), clients * perClient);
    // Looks for every number from T000001 to T010000 and stops at the first one missing, so a gap
    // is reported once rather than thousands of times.
    for (int n = 1; n <= clients * perClient; ++n)
        if (!all.contains(QStringLiteral("T%1").arg(n, 6, 10, QLatin1Char('0')))) {
            ADD_FAILURE() << "missing number " << n;
            break;
        }
    // Rows joins the columns with '|'. Equal counts and the min and max confirm on the database
    // side what the client lists showed.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*), COUNT(DISTINCT Number), MIN(Number), MAX(Number) FROM Test_Taken")),
              QStringList{QStringLiteral("10000|10000|T000001|T010000")});
    // A last value of 10000, with 400 failed takes, shows every rolled-back number was reused.
    EXPECT_EQ(Rows(QStringLiteral("SELECT LastValue FROM Sys_Counter WHERE CounterName = 'TEST'")),
              QStringList{QStringLiteral("10000")});
}

// Every test runs once against SQLite and once against PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, NumberAllocatorTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
