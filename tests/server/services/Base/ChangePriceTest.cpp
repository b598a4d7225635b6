// Drug price changes on SQLite and PostgreSQL: carrying them out reaches the routine's own
// price table through the database, a change whose item is gone or stopped fails alone, a
// carried-out change is never applied again (not by a second call, not by desks calling at
// once), and the table keeps what the pricing office may write.

#include "tests/platform/rtl/ItemPricesCases.h"
#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/ProcedureHarness.h"
#include "tests/server/support/TestHashers.h"

#include "platform/remoting/Errors.h"

#include <atomic>
#include <mutex>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Parses decimal text into a currency variant, so amounts such as "5" or "1.25" reach the server
// as money values and not as strings.
rtl::Variant ChangeMoney(const char* text)
{
    return rtl::VarFromCurrency(rtl::Currency::Parse(QString::fromLatin1(text)));
}

const QString Procedure = QStringLiteral("Pro_Base_Med_ChangePrice");
const QString Table = QStringLiteral("Base_Med_ChangePrice");

// Builds the pricing caller wj01 of office 0702. Its default access list holds 102050, the right
// this procedure needs. Tests pass another list to check the refusal. The executor column expected
// after a run is always wj01, because every carrying-out case uses this caller.
HarnessCaller Pricing(QStringList accesses = {QStringLiteral("102050")})
{
    HarnessCaller c;
    c.OpID = QStringLiteral("wj01");
    c.OfficeID = QStringLiteral("0702");
    c.Accesses = std::move(accesses);
    return c;
}

// Inserts one item with every price and ratio at 1, unless ratios are given. An item whose change
// failed therefore still reads "1|1" in the price checks. stop is spliced in as the StopSign text,
// and feeID also makes the name unique (测试8001, ...).
QString Item(int feeID, int sign, const QString& stop, const char* cRatio = "1", const char* hRatio = "1")
{
    return QStringLiteral(
               "INSERT INTO Base_ItemInfo (FeeID, FeeSign, FeeName, StatTypeID, InPrice, AddRatio, "
               "Price, CRatio, CPrice, HRatio, HPrice, StopSign) VALUES (%1, %2, '测试%1', '0101', 1, 1, "
               "1, %3, 1, %4, 1, '%5')")
        .arg(feeID)
        .arg(sign)
        .arg(QLatin1String(cRatio), QLatin1String(hRatio), stop);
}

// Queues a change in state '0', which is pending. After a run a row reads 1 when carried out and 2
// when it failed. inPrice and addRatio are spliced in unquoted as numeric literals, so they must
// be valid number text.
QString Pending(int changeID, int feeID, const char* inPrice, const char* addRatio)
{
    return QStringLiteral(
               "INSERT INTO Base_Med_ChangePrice (ChangeID, FeeID, NewInPrice, NewAddRatio, ChangeResult) "
               "VALUES (%1, %2, %3, %4, '0')")
        .arg(changeID)
        .arg(feeID)
        .arg(QLatin1String(inPrice), QLatin1String(addRatio));
}

// RETURN_VALUE is expected to equal failed, the number of changes the call could not carry out.
// For example, 4 in the mixed test matches the four rows left at result 2 (ChangeIDs 2, 3, 6 and
// 7).
HarnessCase Carry(std::string name, int failed, std::vector<HarnessRows> after = {})
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = Pricing();
    c.Target = Procedure;
    c.Outputs = {{QStringLiteral("RETURN_VALUE"), failed}};
    c.After = std::move(after);
    return c;
}

// Rows read ChangeID|ChangeResult|ExecOpID. A change not yet run has an empty executor, as in
// "1|0|".
const QString Results = QStringLiteral("SELECT ChangeID, ChangeResult, ExecOpID FROM Base_Med_ChangePrice "
                                       "ORDER BY ChangeID");

} // namespace

class ChangePriceTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>(); // the desks log in one after another
        ProcedureHarness::SetUp();
        // Service is set after the base SetUp, and the database is touched only when the backend
        // is neither skipped nor already failed.
        Service = QStringLiteral("OzyService_Base");
        if (IsSkipped() || HasFatalFailure())
            return;
        // The demo's pending changes would run along; each test brings its own.
        LoadFixture({{QStringLiteral("DELETE FROM Base_Med_ChangePrice")}, {}});
    }
};

// Every shared price case becomes item 8000+n with change n. The BETWEEN 8001 AND 8999 checks
// therefore assume fewer than a thousand cases.
TEST_P(ChangePriceTest, CarriesOutThePriceTable)
{
    QStringList sql;
    QStringList expected, done;
    int n = 0;
    for (const itemprices::PriceCase& c : itemprices::PriceCases) {
        ++n;
        sql << Item(8000 + n, 1, QStringLiteral("0"), c.CRatio, c.HRatio)
            << Pending(n, 8000 + n, c.InPrice, c.AddRatio);
        // The expected item row takes the case's new input price and ratio, together with the
        // price, the two ratios and the two derived prices the case lists for after the change.
        expected << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                        .arg(8000 + n)
                        .arg(QLatin1String(c.InPrice), QLatin1String(c.AddRatio), QLatin1String(c.Price),
                             QLatin1String(c.CRatioAfter), QLatin1String(c.CPrice),
                             QLatin1String(c.HRatioAfter), QLatin1String(c.HPrice));
        // Every change must end carried out (1) with wj01 recorded as executor.
        done << QStringLiteral("%1|1|wj01").arg(n);
    }
    LoadFixture({sql, {}});
    RunCases(
        {Carry("every case carried out", 0,
               {{QStringLiteral("SELECT FeeID, InPrice, AddRatio, Price, CRatio, CPrice, HRatio, HPrice FROM "
                                "Base_ItemInfo WHERE FeeID BETWEEN 8001 AND 8999 ORDER BY FeeID"),
                 expected},
                {Results, done}})});
}

TEST_P(ChangePriceTest, GoneOrStoppedItemsFailAloneAndNothingRunsTwice)
{
    // StopSign is judged by item kind. A drug (sign 1) with '7' fails and a treatment (sign 2)
    // with '3' fails. A drug with '3' (8004) and a treatment with '7' (8005) are still carried
    // out. Change 6 names item 9999, which is never inserted. Change 7's price 9000000000 is out
    // of range.
    LoadFixture({{Item(8001, 1, QStringLiteral("0")), Item(8002, 1, QStringLiteral("7")),
                  Item(8003, 2, QStringLiteral("3")), Item(8004, 1, QStringLiteral("3")),
                  Item(8005, 2, QStringLiteral("7")), Item(8006, 1, QStringLiteral("0")),
                  // Two changes of one item: the later one holds.
                  Pending(1, 8001, "10", "1.25"), Pending(2, 8002, "10", "1.25"), Pending(3, 8003, "10", "3"),
                  Pending(4, 8004, "10", "3"), Pending(5, 8005, "10", "2"), Pending(6, 9999, "10", "2"),
                  Pending(7, 8006, "9000000000", "1.5"), Pending(8, 8001, "20", "1.25")},
                 {}});
    const QString prices =
        QStringLiteral("SELECT FeeID, InPrice, Price FROM Base_ItemInfo WHERE FeeID BETWEEN 8001 AND 8999 "
                       "ORDER BY FeeID");
    RunCases({
        Carry("stopped drug, stopped treatment, missing item and an out-of-range price fail", 4,
              {{prices, {"8001|20|25", "8002|1|1", "8003|1|1", "8004|10|13", "8005|10|20", "8006|1|1"}},
               {Results,
                {"1|1|wj01", "2|2|wj01", "3|2|wj01", "4|1|wj01", "5|1|wj01", "6|2|wj01", "7|2|wj01",
                 "8|1|wj01"}}}),
    });
    // Prices moved by hand afterwards stay: a second call finds nothing pending.
    LoadFixture({{QStringLiteral("UPDATE Base_ItemInfo SET InPrice = 7, Price = 7 WHERE FeeID = 8001")}, {}});
    // Expects 0 failures and 8001 kept at the hand-set 7. Neither change 1 nor change 8 may be
    // applied a second time.
    RunCases({
        Carry("a second call carries out nothing", 0,
              {{prices, {"8001|7|7", "8002|1|1", "8003|1|1", "8004|10|13", "8005|10|20", "8006|1|1"}}}),
    });
}

TEST_P(ChangePriceTest, OnlyThePriceChangeRightRunsIt)
{
    LoadFixture({{Item(8001, 1, QStringLiteral("0")), Pending(1, 8001, "10", "1.25")}, {}});
    HarnessCase refused;
    refused.Name = "drug keeper without 102050";
    refused.Caller = Pricing({QStringLiteral("102010")});
    refused.Target = Procedure;
    // The refusal is expected to name the procedure. Afterwards the change is still pending with
    // no executor.
    refused.Refusal = Procedure;
    refused.After = {{Results, {"1|0|"}}};
    RunCases({refused, Carry("a holder of 102050 runs it", 0, {{Results, {"1|1|wj01"}}})});
}

TEST_P(ChangePriceTest, TheTableKeepsWhatTheClientMayWrite)
{
    // The item's 4.5 and 1.3 become the Old* values of the first entry. Deleting the counter row
    // for this table lets the first server-numbered entry come out as 1.
    LoadFixture({{Item(8001, 1, QStringLiteral("0")), Item(8002, 1, QStringLiteral("0")),
                  QStringLiteral("UPDATE Base_ItemInfo SET InPrice = 4.5, AddRatio = 1.3 WHERE FeeID = 8001"),
                  QStringLiteral("DELETE FROM Sys_Counter WHERE CounterName = 'Base_Med_ChangePrice'")},
                 {}});
    const QString rows =
        QStringLiteral("SELECT ChangeID, FeeID, OldInPrice, OldAddRatio, NewInPrice, NewAddRatio, "
                       "OpID, ChangeResult FROM Base_Med_ChangePrice ORDER BY ChangeID");
    auto change = [](std::string name, HarnessCaller caller, HarnessAction action, HarnessValues values,
                     HarnessValues old, QString refusal, std::vector<HarnessRows> after) {
        HarnessCase c;
        c.Name = std::move(name);
        c.Caller = std::move(caller);
        c.Action = action;
        c.Target = Table;
        c.Inputs = std::move(values);
        c.Old = std::move(old);
        c.Refusal = std::move(refusal);
        c.After = std::move(after);
        return c;
    };
    HarnessCase run = Carry("carried out", 0);
    HarnessCaller other = Pricing();
    other.OpID = QStringLiteral("wj02");
    RunCases({
        change("entered: numbered, old prices, operator and state from the server", Pricing(),
               HarnessAction::Insert,
               {{"ChangeID", rtl::Null()},
                {"FeeID", 8001},
                {"NewInPrice", ChangeMoney("5")},
                {"NewAddRatio", ChangeMoney("3")},
                {"OpID", "someone"},
                {"ChangeResult", "1"}},
               {}, "", {{rows, {"1|8001|4.5|1.3|5|3|wj01|0"}}}),
        change("an unknown item", Pricing(), HarnessAction::Insert,
               {{"ChangeID", rtl::Null()},
                {"FeeID", 9999},
                {"NewInPrice", ChangeMoney("5")},
                {"NewAddRatio", ChangeMoney("3")}},
               {}, "药品 9999 不存在", {{rows, {"1|8001|4.5|1.3|5|3|wj01|0"}}}),
        change("without 102050", Pricing({QStringLiteral("102010")}), HarnessAction::Insert,
               {{"ChangeID", rtl::Null()},
                {"FeeID", 8002},
                {"NewInPrice", ChangeMoney("5")},
                {"NewAddRatio", ChangeMoney("3")}},
               {}, Table, {{rows, {"1|8001|4.5|1.3|5|3|wj01|0"}}}),
        change("pending: another officer edits it and becomes its operator", other, HarnessAction::Update,
               {{"NewInPrice", ChangeMoney("6")}, {"OpID", "wj01"}},
               {{"ChangeID", 1}, {"NewInPrice", ChangeMoney("5")}, {"OpID", "wj01"}}, "",
               {{rows, {"1|8001|4.5|1.3|6|3|wj02|0"}}}),
        change("pending: moved to another item, old prices follow", Pricing(), HarnessAction::Update,
               {{"FeeID", 8002}}, {{"ChangeID", 1}, {"FeeID", 8001}}, "",
               {{rows, {"1|8002|1|1|6|3|wj01|0"}}}),
        change("the client cannot mark it done", Pricing(), HarnessAction::Update, {{"ChangeResult", "1"}},
               {{"ChangeID", 1}, {"ChangeResult", "0"}}, "ChangeResult", {{rows, {"1|8002|1|1|6|3|wj01|0"}}}),
        run,
        change("done: no edit", Pricing(), HarnessAction::Update, {{"NewInPrice", ChangeMoney("8")}},
               {{"ChangeID", 1}, {"NewInPrice", ChangeMoney("6")}}, "该调价记录已执行，不能修改",
               {{rows, {"1|8002|1|1|6|3|wj01|1"}}}),
        change("done: no delete", Pricing(), HarnessAction::Delete, {}, {{"ChangeID", 1}},
               "该调价记录已执行，不能删除", {{rows, {"1|8002|1|1|6|3|wj01|1"}}}),
        change("a second entry takes the next number", Pricing(), HarnessAction::Insert,
               {{"ChangeID", rtl::Null()},
                {"FeeID", 8001},
                {"NewInPrice", ChangeMoney("5")},
                {"NewAddRatio", ChangeMoney("1")}},
               {}, "", {{rows, {"1|8002|1|1|6|3|wj01|1", "2|8001|4.5|1.3|5|1|wj01|0"}}}),
        change("pending: deleted", Pricing(), HarnessAction::Delete, {}, {{"ChangeID", 2}}, "",
               {{rows, {"1|8002|1|1|6|3|wj01|1"}}}),
    });
}

// Desks press "立即执行" at the same moment: every pending change is carried out by exactly
// one of them, so the failures they report add up to the failing changes, and none is refused.
TEST_P(ChangePriceTest, DesksAtOnceApplyEachChangeOnce)
{
    // Every sixth item is a drug with StopSign '7', so 10 of the 60 changes fail and 50 succeed.
    constexpr int Changes = 60;
    QStringList sql;
    int failing = 0;
    for (int i = 1; i <= Changes; ++i) {
        const bool stopped = i % 6 == 0;
        failing += stopped ? 1 : 0;
        sql << Item(8000 + i, 1, stopped ? QStringLiteral("7") : QStringLiteral("0"))
            << Pending(i, 8000 + i, "10", "1.25");
    }
    LoadFixture({sql, {}});
    // Six clients of office 0702 holding 102050 call the procedure together.
    ConcurrentClients desks(*m_server, 6, Service, QStringLiteral("0702"), {QStringLiteral("102050")});
    // The callbacks add to reported from all the desks at once, so the total is kept atomic.
    std::atomic<int> reported{0};
    desks.Run([&](ConcurrentClient& c) {
        da::TDADataParameterArray outputs;
        c.Execute(Procedure, {}, outputs);
        // A change counted by two desks would push the summed failures past failing. A change
        // skipped by all of them would leave it below.
        reported += rtl::VarToStr(ConcurrentClient::Output(outputs, QStringLiteral("RETURN_VALUE"))).toInt();
    });
    EXPECT_TRUE(desks.Errors().isEmpty()) << desks.Errors().join(u'\n').toStdString();
    EXPECT_EQ(reported.load(), failing);
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT ChangeResult, COUNT(*) FROM Base_Med_ChangePrice GROUP BY ChangeResult "
                            "ORDER BY ChangeResult")),
        (QStringList{QStringLiteral("1|%1").arg(Changes - failing), QStringLiteral("2|%1").arg(failing)}));
    // Each carried-out change turns input price 10 at ratio 1.25 into 12.5. Exactly 50 items must
    // show that price.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*) FROM Base_ItemInfo WHERE FeeID BETWEEN 8001 AND 8999 AND Price = 12.5")),
              QStringList{QString::number(Changes - failing)});
}

// Every test runs once on SQLite and once on PostgreSQL, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, ChangePriceTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
