// Twenty store workstations at once on SQLite and PostgreSQL: each books its own loss and
// accepts requisitions that another workstation accepts at the same moment. Exactly one
// accept of each bill goes through, nothing is lost or doubled, the stock adds up to a
// hand-computed table and equals its journal. Bill numbers stay unique across midnight.

#include "tests/server/services/Medicine/MedicineFixture.h"
#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/ProcedureHarness.h"
#include "tests/server/support/TestHashers.h"

#include "services/Medicine/Registration/StockModules.h"
#include "services/Medicine/Stock.h"

#include "core/procedures/WriteProcedure.h"

#include "platform/remoting/Errors.h"

#include <QSet>

#include <atomic>
#include <map>
#include <mutex>

using namespace testsupport;
using ozyserver::DatabaseKind;
namespace stock = ozyserver::stock;

namespace {

// Each of the twenty concurrent clients owns one loss bill, L01 to L20, and tries to accept four
// requisitions, so 80 accept attempts race for 40 bills.
constexpr int Desks = 20;
// With 40 requisitions and 20 desks, desk d takes R(d) and R(d+20), and so does the desk after it;
// every bill therefore gets exactly two accept attempts.
constexpr int Requisitions = 40;
// FeeIDs 1 to 5; every requisition carries one line for each of them.
constexpr int Items = 5;

// The store is the accepting office of every requisition and the applying office of every loss.
const QString Store = QStringLiteral("4101");

// Requisition r (1..40) asks for (r + item) % 7 + 1 of each item 1..5, its lines in an order of
// its own, from the outpatient pharmacy (odd r) or the inpatient one (even r).
int Asked(int r, int item)
{
    // The result ranges over 1 to 7; for example, r = 1 and item 1 gives 2 % 7 + 1 = 3.
    return (r + item) % 7 + 1;
}
QString Applicant(int r)
{
    // Odd requisitions come from 4001 and even ones from 4002, so each pharmacy receives 20 bills.
    return r % 2 ? QStringLiteral("4001") : QStringLiteral("4002");
}
// Desk d's loss takes d % 3 + 1 of item d % 5 + 1.
int Lost(int desk)
{
    // The result ranges over 1 to 3, so a loss never takes more than 3.
    return desk % 3 + 1;
}
int LostItem(int desk)
{
    // Desks 5, 10, 15 and 20 all lose item 1, so each item is lost by exactly four desks.
    return desk % Items + 1;
}

QString DeskID(int desk)
{
    // The number is zero-padded to three digits, so desk 7 becomes "W007".
    return QStringLiteral("W%1").arg(desk, 3, 10, QLatin1Char('0'));
}

HarnessFixture Bills()
{
    HarnessFixture f;
    // A single counter runs across all bills, so DetailIDs are unique from 1 to 220 (40 × 5
    // requisition lines plus 20 loss lines).
    int detail = 0;
    for (int r = 1; r <= Requisitions; ++r) {
        const QString id = QStringLiteral("R%1").arg(r, 2, 10, QLatin1Char('0'));
        // Requisitions start in state 1, already submitted, so the test can go straight to
        // Pro_Med_InOut_Accept.
        f.Sql << QStringLiteral(
                     "INSERT INTO Med_InOutMaster (InOutID, SchemaTable, InOutState, InOutTypeID, InOutSign, "
                     "ApplyOpID, ApplyOfficeID, AcceptOfficeID) VALUES ('%1', 'Apply', 1, '0201', 1, 'yf01', "
                     "'%2', '%3')")
                     .arg(id, Applicant(r), Store);
        for (int k = 0; k < Items; ++k) {
            // Because 2 and 5 are coprime, k = 0..4 reaches each item once; the start point shifts
            // with r, and r = 1 gives the order 2, 4, 1, 3, 5.
            const int item = (r + k * 2) % Items + 1; // every order the lines can come in
            f.Sql << QStringLiteral(
                         "INSERT INTO Med_InOutDetail (DetailID, InOutID, FeeID, PlanQuan, Quan) VALUES "
                         "(%1, '%2', %3, %4, %4)")
                         .arg(++detail)
                         .arg(id)
                         .arg(item)
                         .arg(Asked(r, item));
        }
    }
    // Losses start in state 0 with sign -1; ApplyOpID is DeskID(d), so each bill is tied to one
    // desk.
    for (int d = 1; d <= Desks; ++d) {
        const QString id = QStringLiteral("L%1").arg(d, 2, 10, QLatin1Char('0'));
        f.Sql << QStringLiteral(
                     "INSERT INTO Med_InOutMaster (InOutID, SchemaTable, InOutState, InOutTypeID, InOutSign, "
                     "ApplyOpID, ApplyOfficeID) VALUES ('%1', 'Bill', 0, '0102', -1, '%2', '%3')")
                     .arg(id, DeskID(d), Store)
              << QStringLiteral(
                     "INSERT INTO Med_InOutDetail (DetailID, InOutID, FeeID, Quan) VALUES (%1, '%2', %3, %4)")
                     .arg(++detail)
                     .arg(id)
                     .arg(LostItem(d))
                     .arg(Lost(d));
    }
    return f;
}

class InOutConcurrencyTest : public MedicineHarness
{
protected:
    void SetUp() override
    {
        // The hasher is assigned before StartWithoutStock runs, so it is already in place when the
        // server starts.
        m_hasher = std::make_shared<CountingHasher>();
        // A false result means the start was skipped or failed, and the fixture is not loaded.
        if (!StartWithoutStock())
            return;
        LoadFixture(Bills());
    }
    void TearDown() override
    {
        // The stock clock is reset to the default, so the fixed clock from the midnight test does
        // not leak into later tests.
        stock::SetStockClock({});
        ProcedureHarness::TearDown();
    }

    // Two lots of 300 of every item in the store, bought at two prices.
    void StockTheStore()
    {
        // All ten lots go in one transaction, so every item starts with 600. Item 3, lot 2, for
        // example, is "P3-2": 300 units at price 5, dated 2 November.
        m_server->GetDatabase().InTransaction([](QSqlDatabase& db) {
            for (int item = 1; item <= Items; ++item)
                for (int lot = 1; lot <= 2; ++lot)
                    stock::PutIn(db, stock::StockModule::Medicine(), Store, item,
                                 {{QStringLiteral("P%1-%2").arg(item).arg(lot), 300, item + lot,
                                   QDateTime(QDate(2026, 11, lot), QTime(8, 0))}},
                                 {QStringLiteral("Test"), QStringLiteral("P"), item, QStringLiteral("T001")});
        });
    }
};

} // namespace

TEST_P(InOutConcurrencyTest, TwentyDesksAcceptEachBillExactlyOnce)
{
    // Stock is loaded before the desks start. Each item's demand is at most 40 × 7 = 280, plus 4
    // losses of at most 3, which stays under 600, so a shortage never refuses an accept.
    StockTheStore();
    ConcurrentClients desks(*m_server, Desks, Service, Store, {QStringLiteral("2020")});
    // The mutex guards the three collections, which every desk callback writes to.
    std::mutex mutex;
    std::map<QString, QStringList> winners, refusals;
    QStringList losses;
    desks.Run([&](ConcurrentClient& c) {
        // Index counts from 0, so desks are numbered 1 to 20, matching L01 to L20.
        const int d = c.Index + 1;
        da::TDADataParameterArray outputs;
        c.Execute(QStringLiteral("Pro_Med_InOut_Submit"),
                  {{QStringLiteral("InOutID"), QStringLiteral("L%1").arg(d, 2, 10, QLatin1Char('0'))},
                   {QStringLiteral("NewState"), 0}},
                  outputs);
        {
            std::lock_guard lock(mutex);
            // Each entry reads "d:state"; the check below expects every loss to reach state 20 in
            // one submit.
            losses << QStringLiteral("%1:%2").arg(d).arg(
                ConcurrentClient::Output(outputs, QStringLiteral("NewState")).toInt());
        }
        // Desk d accepts requisitions d and d + 20, then those of the desk before it, so that
        // every bill has two desks accepting it at about the same moment.
        const int before = d == 1 ? Desks : d - 1;
        for (int r : {d, d + Desks, before, before + Desks}) {
            const QString id = QStringLiteral("R%1").arg(r, 2, 10, QLatin1Char('0'));
            // A refused accept is caught as EROException and kept under its bill, so the losing
            // desk carries on with its next bill.
            try {
                c.Execute(QStringLiteral("Pro_Med_InOut_Accept"), {{QStringLiteral("InOutID"), id}}, outputs);
                std::lock_guard lock(mutex);
                winners[id] << c.OpID;
            } catch (const remoting::EROException& e) {
                std::lock_guard lock(mutex);
                refusals[id] << e.Message();
            }
        }
    });
    // Any reported error stops the test here, before the bill checks below.
    ASSERT_TRUE(desks.Errors().isEmpty()) << desks.Errors().join(u'\n').toStdString();
    EXPECT_EQ(losses.size(), Desks);
    for (const QString& l : losses)
        EXPECT_TRUE(l.endsWith(QStringLiteral(":20"))) << l.toStdString();

    for (int r = 1; r <= Requisitions; ++r) {
        const QString id = QStringLiteral("R%1").arg(r, 2, 10, QLatin1Char('0'));
        SCOPED_TRACE(id.toStdString());
        // Two attempts per bill must split into exactly one winner and one refusal.
        ASSERT_EQ(winners[id].size(), 1);
        ASSERT_EQ(refusals[id].size(), 1);
        // The refusal has to be the already-accepted state-10 message, not a shortage or some
        // other failure.
        EXPECT_TRUE(refusals[id].first().contains(QStringLiteral("的状态为 10，不能接收执行")))
            << refusals[id].first().toStdString();
        // The row must record state 10 and the OpID of the desk that won.
        EXPECT_EQ(Rows(QStringLiteral("SELECT InOutState, AcceptOpID FROM Med_InOutMaster WHERE InOutID = ?"),
                       {id}),
                  QStringList{QStringLiteral("10|") + winners[id].first()});
    }

    // The hand-computed table: each office's quantity of each item.
    QStringList expected;
    // Offices are listed in the same order as ORDER BY OfficeID, and single-digit FeeIDs sort the
    // same way as text.
    for (const QString& office : {QStringLiteral("4001"), QStringLiteral("4002"), Store})
        for (int item = 1; item <= Items; ++item) {
            // The store starts at the 600 that StockTheStore put in; the pharmacies start at 0.
            int quan = office == Store ? 600 : 0;
            // Each accepted requisition moves its quantity from the store to its applicant at the
            // moment of acceptance.
            for (int r = 1; r <= Requisitions; ++r) {
                if (office == Store)
                    quan -= Asked(r, item);
                else if (Applicant(r) == office)
                    quan += Asked(r, item);
            }
            // Losses come only out of the store.
            if (office == Store)
                for (int d = 1; d <= Desks; ++d)
                    if (LostItem(d) == item)
                        quan -= Lost(d);
            expected << QStringLiteral("%1|%2|%3").arg(office).arg(item).arg(quan);
        }
    EXPECT_EQ(Rows(QStringLiteral("SELECT OfficeID, FeeID, Quan FROM Med_Stock ORDER BY OfficeID, FeeID")),
              expected);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Med_StockLot WHERE Quan < 0")),
              QStringList{QStringLiteral("0")});
    // The stock must equal the sum of its journal rows, so no concurrent move skipped or doubled a
    // journal entry.
    EXPECT_EQ(
        Rows(QStringLiteral(
            "SELECT s.OfficeID, s.FeeID, s.Quan FROM Med_Stock s ORDER BY s.OfficeID, s.FeeID")),
        Rows(QStringLiteral("SELECT s.OfficeID, s.FeeID, (SELECT SUM(j.Quan) FROM Med_StockJournal j WHERE "
                            "j.OfficeID = s.OfficeID AND j.FeeID = s.FeeID) FROM Med_Stock s "
                            "ORDER BY s.OfficeID, s.FeeID")));
    // Every line moved once: one journal row pair per lot it took, none twice.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT SUM(Quan) FROM Med_StockJournal WHERE SourceKind = 'InOut' AND Quan > 0")),
              Rows(QStringLiteral("SELECT SUM(Quan) FROM Med_InOutDetail WHERE InOutID LIKE 'R%'")));
}

namespace {

void TakeBillNumber(ozyserver::ProcedureCall& call)
{
    // The number comes from TakeInOutID on the call's own connection, so concurrent requests go
    // through the same path the real bills use.
    call.SetOutput(
        QStringLiteral("InOutID"),
        ozyserver::medicine::TakeInOutID(call.Connection, ozyserver::medicine::ModuleTables::Medicine()));
}

} // namespace

TEST_P(InOutConcurrencyTest, BillNumbersStayUniqueAcrossMidnight)
{
    // This loads no SQL, only a command declaration that needs right 2020. The size of 12 fits an
    // 8-digit date plus a 4-digit sequence.
    LoadFixture({{}, QStringLiteral(R"(service OzyService_Medicine

command Pro_Test_TakeInOutID
  access = 2020
  param InOutID type=datString size=12 out
)")});
    // The handler is registered after the declaration, which names the command it serves.
    ozyserver::RegisterWriteProcedure(Services(), QStringLiteral("Pro_Test_TakeInOutID"), TakeBillNumber);
    // The first 100 numbers are taken on the 30th before midnight, the rest after it.
    std::atomic<int> calls{0};
    // The counter is atomic because all desks call the clock concurrently. The first 100 calls
    // read 23:59:59 on 30 November, and later calls read midnight on 1 December.
    stock::SetStockClock([&calls] {
        return ++calls <= 100 ? QDateTime(QDate(2026, 11, 30), QTime(23, 59, 59))
                              : QDateTime(QDate(2026, 12, 1), QTime(0, 0, 0));
    });
    // 20 desks × 10 calls gives 200 numbers.
    ConcurrentClients desks(*m_server, Desks, Service, Store, {QStringLiteral("2020")});
    std::mutex mutex;
    QStringList numbers;
    desks.Run([&](ConcurrentClient& c) {
        da::TDADataParameterArray outputs;
        for (int i = 0; i < 10; ++i) {
            c.Execute(QStringLiteral("Pro_Test_TakeInOutID"), {}, outputs);
            std::lock_guard lock(mutex);
            numbers << ConcurrentClient::Output(outputs, QStringLiteral("InOutID")).toString();
        }
    });
    ASSERT_TRUE(desks.Errors().isEmpty()) << desks.Errors().join(u'\n').toStdString();
    ASSERT_EQ(numbers.size(), 200);
    // 200 distinct values out of 200 taken means no number was handed out twice.
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), 200);
    // Each day counts from 1 without a gap: 100 numbers each side of midnight.
    QStringList expected;
    // Numbers run from 202611300001 to 202611300100; the fixed width makes text order match
    // numeric order.
    for (int i = 1; i <= 100; ++i)
        expected << QStringLiteral("20261130%1").arg(i, 4, 10, QLatin1Char('0'));
    for (int i = 1; i <= 100; ++i)
        expected << QStringLiteral("20261201%1").arg(i, 4, 10, QLatin1Char('0'));
    // Threads interleave, so the numbers are sorted before the comparison.
    numbers.sort();
    EXPECT_EQ(numbers, expected);
}

TEST_P(InOutConcurrencyTest, ACommandWithoutItsRightIsRefused)
{
    StockTheStore();
    // Both clients hold only right 2220, not the 2020 that Pro_Med_InOut_Accept needs.
    ConcurrentClients desks(*m_server, 2, Service, Store, {QStringLiteral("2220")});
    desks.Run([&](ConcurrentClient& c) {
        da::TDADataParameterArray outputs;
        c.Execute(QStringLiteral("Pro_Med_InOut_Accept"),
                  {{QStringLiteral("InOutID"), QStringLiteral("R01")}}, outputs);
    });
    // Each refusal text must name the refused command.
    ASSERT_EQ(desks.Errors().size(), 2);
    for (const QString& e : desks.Errors())
        EXPECT_TRUE(e.contains(QStringLiteral("Pro_Med_InOut_Accept"))) << e.toStdString();
    // R01 stays in state 1, so the refused calls changed nothing.
    EXPECT_EQ(Rows(QStringLiteral("SELECT InOutState FROM Med_InOutMaster WHERE InOutID = 'R01'")),
              QStringList{QStringLiteral("1")});
}

// Every test runs once per backend, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, InOutConcurrencyTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
