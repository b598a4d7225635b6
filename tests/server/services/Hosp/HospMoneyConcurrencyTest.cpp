// The cashier's desks at once on SQLite and PostgreSQL: two cashiers settling one patient make
// one invoice; twenty desks' prepayments get twenty distinct numbers; a hand-in racing the same
// cashier's prepayments puts each row into one bill whose totals are its rows'; two nurses
// reversing one line: one wins. And a 3,000-line stay settles to the cent of a computation by
// hand.

#include "tests/server/services/Hosp/HospMoneyFixture.h"
#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/TestHashers.h"

#include "services/Hosp/Fees/FeeLines.h"

#include "core/procedures/Money.h"

#include <QSet>

#include <mutex>

using namespace testsupport;
using ozyserver::DatabaseKind;
using rtl::Currency;

namespace {

// Six rounds for each two-client race; twenty desks for the prepayment-number race.
constexpr int Rounds = 6;
constexpr int Desks = 20;

// Stay number 2026 plus n in six zero-padded digits, e.g. Stay(7) gives "2026000007".
QString Stay(int n)
{
    return QStringLiteral("2026%1").arg(n, 6, 10, QLatin1Char('0'));
}

// Price x quantity in four decimals, rounded half to even, in plain integers.
qint64 HandProduct(qint64 priceRaw, qint64 quanRaw)
{
    // Price and quantity are raw values with four decimals, so the product carries eight and is
    // divided by 10000 to get back to four. Example: 1.2345 x 0.5 gives 12345 x 5000 = 61725000,
    // so q = 6172 and r = 5000. q is even, so the result stays 6172, i.e. 0.6172.
    const qint64 product = priceRaw * quanRaw; // both below 10^9 here: no overflow
    qint64 q = product / 10000;
    const qint64 r = product % 10000;
    // Round half to even only works for the non-negative products used here: an exact half rounds
    // up only when q is odd.
    if (r > 5000 || (r == 5000 && (q % 2) != 0))
        ++q;
    return q;
}

} // namespace

class HospMoneyConcurrencyTest : public HospMoneyHarness
{
protected:
    void SetUp() override
    {
        // Replaced before the base SetUp so the setup done there already has the counting hasher.
        m_hasher = std::make_shared<CountingHasher>();
        HospMoneyHarness::SetUp();
    }

    static void Run(ConcurrentClient& c, const QString& procedure, const da::TDADataParameterArray& in,
                    da::TDADataParameterArray& out)
    {
        c.Execute(procedure, in, out);
    }
};

TEST_P(HospMoneyConcurrencyTest, TwoCashiersOneSettlement)
{
    QStringList rows;
    for (int i = 1; i <= Rounds; ++i) {
        // Odd rounds put the stay at sign 3 and even rounds at sign 10, each with a single fee
        // line of 10.5 x i.
        rows << StayRow(Stay(i), QStringLiteral("病人%1").arg(i), QStringLiteral("2001"), i % 2 ? 3 : 10);
        rows << FeeLineRow(i, Stay(i), QStringLiteral("10.5"), QString::number(i));
    }
    LoadFixture({rows, {}});
    ConcurrentClients cashiers(*m_server, 2, Service, QStringLiteral("0303"), {QStringLiteral("5030")});
    for (int i = 1; i <= Rounds; ++i) {
        SCOPED_TRACE(i);
        SettlementRecord r;
        r.HospID = Stay(i);
        // The total is 10.5 x i, e.g. 42 in round 4. With 100 handed over, the change is 58, and
        // all of it goes back as cash.
        r.SumPrice = (Currency::Parse(QStringLiteral("10.5")) * Currency(i)).ToString();
        r.CashMoney = r.SumPrice;
        r.GetMoney = QStringLiteral("100");
        r.ChargeMoney = (Currency(100) - Currency::Parse(r.SumPrice)).ToString();
        r.RtnCashMoney = r.ChargeMoney;
        // r is captured by reference, so both cashiers send the identical settlement and exactly
        // one must be refused.
        cashiers.Run([&](ConcurrentClient& c) {
            da::TDADataParameterArray out;
            c.Execute(QStringLiteral("Pro_Hosp_FeeMaster_TakeXml"),
                      {{QStringLiteral("HospFeeID"), QString()}, {QStringLiteral("Xml"), r.Xml()}}, out);
        });
        // ASSERT, so front() below never reads an empty list.
        ASSERT_EQ(cashiers.Errors().size(), 1) << cashiers.Errors().join(u'\n').toStdString();
        EXPECT_TRUE(cashiers.Errors().front().contains(QStringLiteral("已结算")))
            << cashiers.Errors().front().toStdString();
    }
    // One invoice per stay and each with its own number: "6|6|6".
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT HospID), COUNT(DISTINCT HospFeeID) FROM "
                                  "Hosp_FeeMaster")),
              QStringList{QStringLiteral("%1|%1|%1").arg(Rounds)});
    // Every fee line is tied to the invoice of its own stay; six joined rows means none was left
    // out or tied twice.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail d JOIN Hosp_FeeMaster f ON f.HospFeeID = "
                            "d.HospFeeID AND f.HospID = d.HospID")),
        QStringList{QString::number(Rounds)});
}

TEST_P(HospMoneyConcurrencyTest, TwentyDesksTwentyPrepaymentNumbers)
{
    LoadFixture({{StayRow(Stay(1), QStringLiteral("张三"), QStringLiteral("2001"), 1)}, {}});
    ConcurrentClients desks(*m_server, Desks, Service, QStringLiteral("0303"), {QStringLiteral("5030")});
    std::mutex lock;
    QStringList numbers;
    // Each desk takes a number through GetID and then files a payment of 100 plus its index under
    // that number.
    desks.Run([&](ConcurrentClient& c) {
        da::TDADataParameterArray out;
        c.Execute(QStringLiteral("Pro_Hosp_Payment_GetID"), {{QStringLiteral("PayID"), QString()}}, out);
        const QString payID = rtl::VarToStr(ConcurrentClient::Output(out, QStringLiteral("PayID")));
        const QString xml = RecordXml({{QStringLiteral("PayID"), payID},
                                       {QStringLiteral("HospID"), Stay(1)},
                                       {QStringLiteral("PayTypeID"), QStringLiteral("1")},
                                       {QStringLiteral("PayMoney"), QString::number(100 + c.Index)}});
        da::TDADataParameterArray none;
        c.Execute(QStringLiteral("Pro_Hosp_Payment_Add"),
                  {{QStringLiteral("PayID"), payID}, {QStringLiteral("Xml"), xml}}, none);
        const std::lock_guard<std::mutex> guard(lock);
        numbers << payID;
    });
    EXPECT_TRUE(desks.Errors().isEmpty()) << desks.Errors().join(u'\n').toStdString();
    // The finish order is arbitrary, so sorting lets the comparison prove there are no gaps and no
    // duplicates: Today() followed by 0001 up to 0020.
    std::sort(numbers.begin(), numbers.end());
    QStringList expected;
    for (int i = 1; i <= Desks; ++i)
        expected << Today() + QString::number(i).rightJustified(4, QLatin1Char('0'));
    EXPECT_EQ(numbers.join(u',').toStdString(), expected.join(u',').toStdString());
    // 100 + 101 + ... + 119.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*), COUNT(DISTINCT PayID), COUNT(DISTINCT OpID) FROM Hosp_Payment")),
              QStringList{QStringLiteral("%1|%1|%1").arg(Desks)});
    QSqlDatabase db = m_server->GetDatabase().Connection();
    // The amounts are 100 to 119, so 20 x 100 + (0 + ... + 19) = 2000 + 190 = 2190.
    EXPECT_EQ(ozyserver::SumCurrency(db, QStringLiteral("SELECT PayMoney FROM Hosp_Payment")),
              Currency(2190));
}

TEST_P(HospMoneyConcurrencyTest, HandInRacingPrepaymentsPutsEachRowInOneBill)
{
    LoadFixture({{StayRow(Stay(1), QStringLiteral("张三"), QStringLiteral("2001"), 1)}, {}});
    ConcurrentClients desks(*m_server, 2, Service, QStringLiteral("0303"), {QStringLiteral("5030")});
    // The second workstation is the same cashier's second session.
    ConcurrentClient& second = desks.At(1);
    // Client 1 logs in again as W001, and its OpID is set to match that login.
    ASSERT_TRUE(HasOkLine(second.Remote.Login(QStringLiteral("W001"), QStringLiteral("pw-W001"))));
    second.OpID = QStringLiteral("W001");
    // Midnight at the start of tomorrow, so every payment made today falls before EndDate.
    const QDateTime end(QDate::currentDate().addDays(1), QTime(0, 0));
    int money = 0;
    for (int i = 1; i <= 3 * Rounds; ++i) {
        SCOPED_TRACE(i);
        // By the last round money is 1 + 2 + ... + 18 = 171, the total the bills must reach.
        money += i;
        desks.Run([&](ConcurrentClient& c) {
            da::TDADataParameterArray out;
            // Client 0 only hands in; client 1 only adds one payment of i.
            if (c.Index == 0) {
                c.Execute(QStringLiteral("Pro_Hosp_Payment_Balance"),
                          {{QStringLiteral("EndDate"), end},
                           {QStringLiteral("Memo"), QString()},
                           {QStringLiteral("BalanceID"), 0}},
                          out);
                return;
            }
            c.Execute(QStringLiteral("Pro_Hosp_Payment_GetID"), {{QStringLiteral("PayID"), QString()}}, out);
            const QString payID = rtl::VarToStr(ConcurrentClient::Output(out, QStringLiteral("PayID")));
            da::TDADataParameterArray none;
            c.Execute(
                QStringLiteral("Pro_Hosp_Payment_Add"),
                {{QStringLiteral("PayID"), payID},
                 {QStringLiteral("Xml"),
                  RecordXml({{QStringLiteral("PayID"), payID},
                             {QStringLiteral("HospID"), Stay(1)},
                             {QStringLiteral("PayTypeID"), i % 2 ? QStringLiteral("1") : QStringLiteral("4")},
                             {QStringLiteral("PayMoney"), QString::number(i)}})}},
                none);
        });
        // A round may fail only with this text; any other error fails the test.
        for (const QString& e : desks.Errors())
            EXPECT_TRUE(e.contains(QStringLiteral("没有需要缴款的住院预收"))) << e.toStdString();
    }
    // What the last race left goes into a last bill.
    desks.Run([&](ConcurrentClient& c) {
        if (c.Index != 0)
            return;
        da::TDADataParameterArray out;
        c.Execute(QStringLiteral("Pro_Hosp_Payment_Balance"),
                  {{QStringLiteral("EndDate"), end},
                   {QStringLiteral("Memo"), QString()},
                   {QStringLiteral("BalanceID"), 0}},
                  out);
    });
    // No payment is left outside a bill.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_Payment WHERE BalanceID = 0")),
              QStringList{QStringLiteral("0")});
    // Every bill holds exactly its rows' count and money; together they hold every row once.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*) FROM Fee_Balance b WHERE b.BalanceTypeID = 2 AND (b.BillCount <> "
                  "(SELECT COUNT(*) FROM Hosp_Payment p WHERE p.BalanceID = b.BalanceID) OR "
                  "b.BillCount = 0)")),
              QStringList{QStringLiteral("0")});
    QSqlDatabase db = m_server->GetDatabase().Connection();
    // For each type 2 bill, SumMoney must equal the sum of its own rows' PayMoney and also
    // CashMoney + PosMoney.
    QSqlQuery bills = m_server->GetDatabase().Exec(QStringLiteral(
        "SELECT BalanceID, SumMoney, CashMoney, PosMoney FROM Fee_Balance WHERE BalanceTypeID = 2"));
    Currency total;
    while (bills.next()) {
        const int id = bills.value(0).toInt();
        SCOPED_TRACE(id);
        const Currency sum = ozyserver::CurrencyFromSql(bills.value(1));
        EXPECT_EQ(sum,
                  ozyserver::SumCurrency(
                      db, QStringLiteral("SELECT PayMoney FROM Hosp_Payment WHERE BalanceID = ?"), {id}));
        EXPECT_EQ(sum,
                  ozyserver::CurrencyFromSql(bills.value(2)) + ozyserver::CurrencyFromSql(bills.value(3)));
        total += sum;
    }
    // Together the bills hold each payment exactly once, so their sums add up to 171.
    EXPECT_EQ(total, Currency(money));
}

TEST_P(HospMoneyConcurrencyTest, TwoReversalsOfOneLineOneWins)
{
    QStringList rows{StayRow(Stay(1), QStringLiteral("张三"), QStringLiteral("2001"), 1)};
    for (int i = 1; i <= Rounds; ++i)
        rows << FeeLineRow(i, Stay(1), QStringLiteral("3.3333"), QStringLiteral("6"));
    // The fee-line counter is set to Rounds, matching the six ids loaded by hand.
    rows << CounterRow(QStringLiteral("Hosp_FeeDetail"), {}, Rounds);
    LoadFixture({rows, {}});
    ConcurrentClients nurses(*m_server, 2, Service, QStringLiteral("2001"), {QStringLiteral("5022")});
    for (int i = 1; i <= Rounds; ++i) {
        SCOPED_TRACE(i);
        nurses.Run([&](ConcurrentClient& c) {
            da::TDADataParameterArray out;
            // Client 0 reverses 1 unit and client 1 reverses 2 units of the same line, so only one
            // of the two outcomes may survive.
            c.Execute(QStringLiteral("Pro_Hosp_FeeDetail_Cancel"),
                      {{QStringLiteral("FeeDetailID"), i},
                       {QStringLiteral("CancelReason"), QString()},
                       {QStringLiteral("CancelQuan"), rtl::VarFromCurrency(Currency(1 + c.Index))}},
                      out);
        });
        // ASSERT, so front() below never reads an empty list.
        ASSERT_EQ(nurses.Errors().size(), 1) << nurses.Errors().join(u'\n').toStdString();
        EXPECT_TRUE(nurses.Errors().front().contains(QStringLiteral("已冲减")))
            << nurses.Errors().front().toStdString();
    }
    // Each line once: its negative and one rest line (5 or 4 of 6 left).
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail WHERE OrigFeeDetailID <> 0")),
              QStringList{QString::number(Rounds)});
    // Six rows are left uncancelled after the six rounds.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail WHERE CancelSign = 0")),
              QStringList{QString::number(Rounds)});
}

TEST_P(HospMoneyConcurrencyTest, ThreeThousandLinesSettleToTheCent)
{
    constexpr int Lines = 3000;
    const QString hospID = Stay(7);
    // Sign 10, with prepayments of 50000 + 30000.55 + 20000 = 100000.55 under ids L1 to L3.
    LoadFixture(
        {{StayRow(hospID, QStringLiteral("长住"), QStringLiteral("2001"), 10),
          PrepaymentRow(QStringLiteral("L1"), hospID, QStringLiteral("1"), QStringLiteral("50000")),
          PrepaymentRow(QStringLiteral("L2"), hospID, QStringLiteral("4"), QStringLiteral("30000.55")),
          PrepaymentRow(QStringLiteral("L3"), hospID, QStringLiteral("11"), QStringLiteral("20000"))},
         {}});
    // Thirty days of a hundred lines: prices with four decimals, quantities with halves and
    // thirds, some reversed in part; the amounts summed by hand in integers.
    qint64 hand = 0;
    {
        QSqlDatabase db = m_server->GetDatabase().Connection();
        // All 3000 lines are booked directly through BookFeeLine inside one transaction, not
        // through the procedure.
        ASSERT_TRUE(db.transaction());
        for (int i = 0; i < Lines; ++i) {
            ozyserver::hosp::FeeLine line;
            line.HospID = hospID;
            line.OfficeID = QStringLiteral("2001");
            line.ExecOfficeID = QStringLiteral("2001");
            line.FeeID = 1 + i % 97;
            line.FeeName = QStringLiteral("项目%1").arg(line.FeeID);
            // Stays within 1 to 2999999 raw, i.e. 0.0001 to 299.9999. For example, i = 0 gives 13
            // + 1 = 14, i.e. 0.0014.
            const qint64 priceRaw = 1 + (qint64(i) * 7919 + 13) % 2999999; // 0.0001 .. 299.9999
            // When i % 3 is 0 the quantity is 0.5; when it is 1 the quantity is 0.3333; otherwise
            // it is 1 to 4 whole units, e.g. i = 2 gives 3 and i = 5 gives 2.
            const qint64 quanRaw = (i % 3 == 0) ? 5000 : (i % 3 == 1) ? 3333 : 10000 * (1 + i % 4);
            line.Price = Currency::FromRaw(priceRaw);
            line.Quan = Currency::FromRaw(quanRaw);
            // i / 100 puts 100 lines on each day, giving thirty days from 2026-03-01.
            line.FeeDate = QDateTime(QDate(2026, 3, 1).addDays(i / 100), QTime(10, 0));
            line.OpID = QStringLiteral("hs01");
            ozyserver::hosp::BookFeeLine(db, line);
            hand += HandProduct(priceRaw, quanRaw);
        }
        ASSERT_TRUE(db.commit());
    }
    // Two reversals through the procedure: 1 of a 3-unit line, all of a half.
    const HarnessCaller nurse =
        HospCaller(QStringLiteral("hs01"), QStringLiteral("2001"), {QStringLiteral("5022")});
    // The code takes line id as i + 1. Id 3 (i = 2, 3 units) loses 1 unit; id 1 (i = 0, 0.5) is
    // reversed in full.
    for (const auto& [id, quan] : {std::pair{3, 10000}, std::pair{1, 5000}}) {
        const int i = id - 1;
        const qint64 priceRaw = 1 + (qint64(i) * 7919 + 13) % 2999999;
        const qint64 quanRaw = (i % 3 == 0) ? 5000 : (i % 3 == 1) ? 3333 : 10000 * (1 + i % 4);
        RunCase(Exec("reversal", nurse, QStringLiteral("Pro_Hosp_FeeDetail_Cancel"),
                     {{QStringLiteral("FeeDetailID"), id},
                      {QStringLiteral("CancelReason"), QString()},
                      {QStringLiteral("CancelQuan"), rtl::VarFromCurrency(Currency::FromRaw(quan))}}));
        // The line's whole amount comes off the hand total. A part reversal adds back the rest's
        // own rounded amount, e.g. 2 units of id 3. A full reversal adds nothing back.
        hand -= HandProduct(priceRaw, quanRaw);
        if (quan < quanRaw)
            hand += HandProduct(priceRaw, quanRaw - quan);
    }
    const Currency sum = Currency::FromRaw(hand);
    // The cashier's view of the stay must show the hand-summed total.
    EXPECT_EQ(ReadColumn(QStringLiteral("Hosp_FeeMaster_Help"), {{QStringLiteral("HospID"), hospID}},
                         MoneyCashier(), QStringLiteral("SumPrice")),
              QStringList{sum.ToString()});

    // The split by hand: 100000.55 prepaid, a discount of 12.34; what is left is paid in cash,
    // rounded up to the yuan, or handed back cash first.
    const Currency prepaid = Currency::Parse(QStringLiteral("100000.55"));
    const Currency discount = Currency::Parse(QStringLiteral("12.34"));
    // Total minus discount minus prepaid; this is negative when the prepayments exceed the bill.
    const Currency cash = sum - discount - prepaid;
    Currency get;
    if (cash > Currency())
        get = Currency::FromRaw((cash.Raw() + 9999) / 10000 * 10000);
    // charge is what is handed back: the rounding surplus when cash is positive, or the whole
    // overpayment when it is negative.
    const Currency charge = get - cash;
    SettlementRecord r;
    r.HospID = hospID;
    r.SumPrice = sum.ToString();
    r.DiscountMoney = discount.ToString();
    r.PrepayIDList = QStringLiteral("L1,L2,L3");
    r.PrepayMoney = prepaid.ToString();
    r.CashMoney = cash.ToString();
    r.GetMoney = get.ToString();
    r.ChargeMoney = charge.ToString();
    // The refund is taken up to 50000 from the first prepayment, then up to 30000.55 for the card,
    // then up to 20000 for WX. Whatever the card and WX parts do not cover is returned as cash.
    const Currency fromCash = std::min(charge, Currency(50000));
    const Currency fromCard = std::min(charge - fromCash, Currency::Parse(QStringLiteral("30000.55")));
    const Currency fromWX = std::min(charge - fromCash - fromCard, Currency(20000));
    r.RtnCashMoney = (charge - fromCard - fromWX).ToString();
    r.RtnPosMoney = fromCard.ToString();
    r.RtnWXMoney = fromWX.ToString();
    // The record is first checked, then taken; any HospFeeID is accepted as output.
    RunCases({Check("checked", r),
              Take("taken", MoneyCashier(), r, {}, {{QStringLiteral("HospFeeID"), AnyValue}})});
    // The stored invoice must carry exactly the figures computed by hand.
    EXPECT_EQ(Rows(QStringLiteral(
                       "SELECT SumPrice, DiscountMoney, PrepayMoney, CashMoney, GetMoney, ChargeMoney FROM "
                       "Hosp_FeeMaster WHERE HospID = ?"),
                   {hospID}),
              QStringList{QStringList({sum.ToString(), discount.ToString(), prepaid.ToString(),
                                       cash.ToString(), get.ToString(), charge.ToString()})
                              .join(u'|')});
    QSqlDatabase db = m_server->GetDatabase().Connection();
    // The amounts of the lines attached to the invoice add up to the hand total, so the 3000 lines
    // and the reversal rows all landed on it.
    EXPECT_EQ(ozyserver::SumCurrency(
                  db,
                  QStringLiteral("SELECT d.Amount FROM Hosp_FeeDetail d JOIN Hosp_FeeMaster f ON "
                                 "f.HospFeeID = d.HospFeeID WHERE f.HospID = ?"),
                  {hospID}),
              sum);
    // No line of the stay is left without an invoice.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail WHERE HospID = ? AND HospFeeID = ''"),
                   {hospID}),
              QStringList{QStringLiteral("0")});
}

INSTANTIATE_TEST_SUITE_P(Db, HospMoneyConcurrencyTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
