// Hand-ins under load, on SQLite and PostgreSQL: ten desks keep writing one cashier's invoices
// while two sessions of that cashier hand in again and again; afterwards every invoice is in
// exactly one hand-in and each hand-in's totals are those of its invoices. Two hand-ins of one
// operator started at once: one takes everything, the other is refused as empty.

#include "tests/server/services/Clinic/BalanceFixture.h"
#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/TestHashers.h"

#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include <QDateTime>
#include <QSqlQuery>

#include <atomic>
#include <map>
#include <mutex>

using namespace testsupport;
using ozyserver::CurrencyFromSql;
using ozyserver::DatabaseKind;

namespace {

// Clients with an Index below Desks are the charging desks. The client at Index Desks is the
// cashier's first session, and the one after it drives the second session.
constexpr int Desks = 10;
constexpr int InvoicesPerDesk = 30;

// Writes one invoice of the named cashier as the charging counter would: a day's number, a
// refund invoice every fifth, a card payment every third, cash otherwise.
void AddInvoice(ozyserver::ProcedureCall& call)
{
    // Each invoice takes its ID from the "ClinFee" day counter. n is read from the last four
    // characters, the counter width the format asks for, and it decides what kind of invoice this
    // is.
    QSqlDatabase& db = call.Connection;
    const QString id = ozyserver::TakeNumber(
        db, QStringLiteral("ClinFee"), ozyserver::NumberFormat{QString(), QStringLiteral("yyyyMMdd"), 4});
    const int n = id.right(4).toInt();
    // Worked example: n = 15 gives 15 % 5 == 0, so this is a refund with sign -1. The raw sum is
    // -(12500 + 3333 × (15 % 7 = 1)) = -15833, and 15 % 3 == 0 makes it a card payment. n = 8
    // gives +15833 paid in cash.
    const int sign = n % 5 == 0 ? -1 : 1;
    const rtl::Currency sum = rtl::Currency::FromRaw(sign * (12500 + 3333 * (n % 7)));
    const bool card = n % 3 == 0;
    // A refund stores ReturnSign 1 with a negative SumPrice, and its whole amount goes to either
    // CashMoney or PosMoney. OpID is the cashier from ForOpID, not the desk's own operator, so
    // every desk's invoices wait for that one cashier's hand-in.
    ozyserver::RunSql(
        db,
        QStringLiteral("INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, SumPrice, CashMoney, "
                       "PosMoney, OpID, FeeTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, id.left(12), sign < 0 ? 1 : 0, ozyserver::CurrencyToSql(sum),
         ozyserver::CurrencyToSql(card ? rtl::Currency() : sum),
         ozyserver::CurrencyToSql(card ? sum : rtl::Currency()),
         rtl::VarToStr(call.Input(QStringLiteral("ForOpID"))),
         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        QStringLiteral("test invoice"));
    call.SetOutput(QStringLiteral("ClinFeeID"), id);
}

// EndDate is tomorrow at 00:00, so every record stamped with the current time falls before it.
// BalanceID goes in as 0, and the new hand-in's number comes back in the output.
da::TDADataParameterArray HandInInputs()
{
    return {{QStringLiteral("EndDate"), QDateTime(QDate::currentDate().addDays(1), QTime(0, 0))},
            {QStringLiteral("Memo"), QString()},
            {QStringLiteral("BalanceID"), 0}};
}

// Only a prefix of the text is matched, so the invoice and the registration versions of the empty
// refusal both count.
bool IsEmptyRefusal(const QString& message)
{
    return message.contains(QStringLiteral("没有需要缴款的"));
}

// Per-hand-in totals rebuilt from invoice rows. Bills and Sum count ordinary invoices. Returns and
// Back count refunds with their amounts made positive. Cash and Pos add the stored signed amounts
// of both kinds.
struct Tally
{
    int Bills = 0, Returns = 0;
    rtl::Currency Sum, Back, Cash, Pos;
};

} // namespace

class BalanceConcurrencyTest : public BalanceHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>(); // the desks log in one after another
        BalanceHarness::SetUp();
    }

    // Another session of a runner's operator (W001... with password pw-W001...).
    std::unique_ptr<ConcurrentClient> SecondSession(const QString& opID)
    {
        // A fresh client on the same local server, logged in as the given operator, so that one
        // operator has two live sessions. A failed login is only an EXPECT failure, so the client
        // is still returned.
        auto c = std::make_unique<ConcurrentClient>(&m_server->LocalServer(), Service);
        c->OpID = opID;
        EXPECT_TRUE(HasOkLine(c->Remote.Login(opID, QStringLiteral("pw-") + opID)));
        return c;
    }

    // Each hand-in's stored counts and sums against its invoices, tallied here row by row.
    void ExpectTotalsOfTheirInvoices(int expectedInvoices)
    {
        // Key 0 gathers invoices that no hand-in took.
        std::map<int, Tally> byHandIn;
        QSqlQuery q = m_server->GetDatabase().Exec(QStringLiteral(
            "SELECT BalanceID, ReturnSign, SumPrice, CashMoney, PosMoney FROM Clin_FeeMaster"));
        int invoices = 0;
        while (q.next()) {
            ++invoices;
            Tally& t = byHandIn[q.value(0).toInt()];
            (q.value(1).toInt() == 0 ? t.Bills : t.Returns) += 1;
            // Refund rows hold a negative SumPrice, so negating it grows Back: a stored -15833
            // adds 15833.
            const rtl::Currency sum = CurrencyFromSql(q.value(2));
            (q.value(1).toInt() == 0 ? t.Sum : t.Back) += q.value(1).toInt() == 0 ? sum : -sum;
            t.Cash += CurrencyFromSql(q.value(3));
            t.Pos += CurrencyFromSql(q.value(4));
        }
        EXPECT_EQ(invoices, expectedInvoices);
        EXPECT_EQ(byHandIn.count(0), 0u) << "invoices left out of every hand-in";
        q = m_server->GetDatabase().Exec(QStringLiteral("SELECT BalanceID, BillCount, ReturnCount, SumMoney, "
                                                        "ReturnMoney, CashMoney, PosMoney FROM Fee_Balance"));
        int handIns = 0;
        while (q.next()) {
            ++handIns;
            const int id = q.value(0).toInt();
            SCOPED_TRACE(id);
            // ASSERT stops at a hand-in that took no invoice, before the lookup below would insert
            // an empty Tally.
            ASSERT_EQ(byHandIn.count(id), 1u) << "a hand-in without invoices";
            const Tally& t = byHandIn[id];
            EXPECT_EQ(q.value(1).toInt(), t.Bills);
            EXPECT_EQ(q.value(2).toInt(), t.Returns);
            EXPECT_EQ(CurrencyFromSql(q.value(3)), t.Sum);
            EXPECT_EQ(CurrencyFromSql(q.value(4)), t.Back);
            EXPECT_EQ(CurrencyFromSql(q.value(5)), t.Cash);
            EXPECT_EQ(CurrencyFromSql(q.value(6)), t.Pos);
        }
        // Every hand-in row was found among the keys and key 0 is absent. So equal sizes mean no
        // invoice names a BalanceID missing from Fee_Balance.
        EXPECT_EQ(std::size_t(handIns), byHandIn.size()) << "invoices naming a hand-in that is not there";
    }
};

TEST_P(BalanceConcurrencyTest, HandInsWhileTenDesksCharge)
{
    LoadFixture({{}, QStringLiteral(R"(service OzyService_Clinic

command Pro_Test_Clin_Fee_Add
  access = 403010
  param ForOpID   type=datString size=20 in
  param ClinFeeID type=datString size=20 out
)")});
    ozyserver::RegisterWriteProcedure(Services(), QStringLiteral("Pro_Test_Clin_Fee_Add"), AddInvoice);
    // W001-W010 charge for the cashier W011, who hands in from two sessions (W011 and W012's
    // thread using W011's second session).
    ConcurrentClients desks(*m_server, Desks + 2, Service, QStringLiteral("0302"),
                            {QStringLiteral("403010"), QStringLiteral("403030")});
    const QString cashier = desks.At(Desks).OpID;
    const std::unique_ptr<ConcurrentClient> second = SecondSession(cashier);
    // Counts the desks still charging. The hand-in loops run until it reaches zero, so hand-ins
    // overlap the writes throughout.
    std::atomic<int> charging{Desks};
    std::atomic<int> handIns{0};
    desks.Run([&](ConcurrentClient& c) {
        da::TDADataParameterArray out;
        if (c.Index < Desks) {
            // Counted off also when a desk fails, so that the hand-ins stop.
            const std::unique_ptr<std::atomic<int>, void (*)(std::atomic<int>*)> done(
                &charging, [](std::atomic<int>* n) { --*n; });
            for (int i = 0; i < InvoicesPerDesk; ++i)
                c.Execute(QStringLiteral("Pro_Test_Clin_Fee_Add"), {{QStringLiteral("ForOpID"), cashier}},
                          out);
            return;
        }
        // The last runner hands in through the cashier's second session, so both hand-in threads
        // act as one operator.
        ConcurrentClient& session = c.Index == Desks ? c : *second;
        while (charging > 0) {
            // An empty refusal is normal when no desk wrote between two hand-ins, and it is
            // skipped. Any other error is rethrown, ends this runner and must not appear in
            // Errors().
            try {
                session.Execute(QStringLiteral("Pro_Clin_Fee_Balance"), HandInInputs(), out);
                ++handIns;
            } catch (const rtl::Exception& e) {
                if (!IsEmptyRefusal(e.Message()))
                    throw;
            }
        }
    });
    ASSERT_TRUE(desks.Errors().isEmpty()) << desks.Errors().join(u'\n').toStdString();
    // What came in after the last hand-in goes into one more.
    da::TDADataParameterArray out;
    try {
        // Desks may have written after the last hand-in of either session. This call either takes
        // those invoices or is refused as empty.
        desks.At(Desks).Execute(QStringLiteral("Pro_Clin_Fee_Balance"), HandInInputs(), out);
        ++handIns;
    } catch (const rtl::Exception& e) {
        EXPECT_TRUE(IsEmptyRefusal(e.Message())) << e.Message().toStdString();
    }
    EXPECT_GE(handIns.load(), 1);
    // Each successful call must have written exactly one Fee_Balance row, and refused calls none.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Fee_Balance")),
              QStringList{QString::number(handIns.load())});
    // 10 desks × 30 invoices = 300 rows, each to be found in exactly one hand-in.
    ExpectTotalsOfTheirInvoices(Desks * InvoicesPerDesk);
}

TEST_P(BalanceConcurrencyTest, TwoHandInsOfOneOperatorAtOnce)
{
    const struct
    {
        const char* Name;
        QString Procedure;
        QString Records; // the operator's records, then how many a hand-in marked
        int Count;
    } cases[] = {
        {"invoices", QStringLiteral("Pro_Clin_Fee_Balance"),
         QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster WHERE BalanceID = ?"), 200},
        {"registrations", QStringLiteral("Pro_Clin_Reg_Balance"),
         QStringLiteral("SELECT COUNT(*) FROM Clin_Reg WHERE BalanceID = ?"), 200},
    };
    ConcurrentClients desks(*m_server, 2, Service, QStringLiteral("0302"),
                            {QStringLiteral("403030"), QStringLiteral("403040")});
    const QString op = desks.At(0).OpID;
    const std::unique_ptr<ConcurrentClient> second = SecondSession(op);
    // Records are dated yesterday, so all of them fall before the EndDate of tomorrow 00:00.
    const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyyMMdd"));
    const QString yesterdayText = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList rows;
        for (int i = 1; i <= c.Count; ++i) {
            // For i = 7 the ID is yesterday's yyyyMMdd followed by 0007.
            const QString id = yesterday + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
            rows << (c.Procedure.contains(QStringLiteral("Fee"))
                         ? InvoiceRow(id, op, 0, {"1.5", "1.5"})
                         : RegistrationAt(id, op, yesterdayText + QStringLiteral(" 10:00:00")));
        }
        // Loaded per case, so the registration case starts with the first case's invoices already
        // handed in.
        LoadFixture({rows, {}});
        std::mutex lock;
        QList<int> taken;
        QStringList refusals;
        desks.Run([&](ConcurrentClient& runner) {
            ConcurrentClient& session = runner.Index == 0 ? runner : *second;
            da::TDADataParameterArray out;
            try {
                session.Execute(c.Procedure, HandInInputs(), out);
                // taken and refusals are shared by both runner threads, so each append happens
                // under the mutex.
                const std::lock_guard<std::mutex> guard(lock);
                taken << rtl::VarToInt(ConcurrentClient::Output(out, QStringLiteral("BalanceID")));
            } catch (const rtl::Exception& e) {
                const std::lock_guard<std::mutex> guard(lock);
                refusals << e.Message();
            }
        });
        ASSERT_EQ(taken.size(), 1) << refusals.join(u'\n').toStdString();
        ASSERT_EQ(refusals.size(), 1);
        EXPECT_TRUE(IsEmptyRefusal(refusals.first())) << refusals.first().toStdString();
        // The winner marked all 200 records. BillCount is 200 for registrations as well as
        // invoices.
        EXPECT_EQ(Rows(c.Records, {taken.first()}), QStringList{QString::number(c.Count)});
        EXPECT_EQ(
            Rows(QStringLiteral("SELECT BillCount FROM Fee_Balance WHERE BalanceID = ?"), {taken.first()}),
            QStringList{QString::number(c.Count)});
    }
    // One hand-in per case and none from the refused calls gives two rows in all.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Fee_Balance")), QStringList{QStringLiteral("2")});
}

INSTANTIATE_TEST_SUITE_P(Db, BalanceConcurrencyTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
