// The cashier's demo on SQLite and PostgreSQL: prepayments on every channel, the two stays
// ready to settle and the 3,000-line stay settle with the amounts the dialog reads, and an
// on-account invoice is signed against its stay's prepayment.

#include "tests/server/services/Hosp/HospMoneyFixture.h"

#include <array>

using namespace testsupport;
using ozyserver::DatabaseKind;
using rtl::Currency;

// Runs the cashier's demo on the seeded data through a procedure harness aimed at the Hosp
// service. The test first pins the seeded counts that the later steps depend on. It then calls
// Settle once per stay. Settle reads the stay's total and its already-paid amount from the help
// view, works out the cash due, the rounded amount received and the change, splits the change back
// over the ticked channels, and sends the record to the take procedure. Last, an on-account bill
// is signed against one prepayment, and its sign and cash amount are read back.
class HospMoneyDemoTest : public ProcedureHarness
{
protected:
    // The base setup runs first; Service is then set to the Hosp service for every case this test
    // runs.
    void SetUp() override
    {
        ProcedureHarness::SetUp();
        Service = QStringLiteral("OzyService_Hosp");
    }

    // Reads one money column of the stay's row in the help view, as the cashier, and parses it.
    // value(0) takes the first row and yields a default-constructed string instead of failing when
    // no row comes back.
    Currency HelpMoney(const QString& hospID, const QString& field)
    {
        return Currency::Parse(ReadColumn(QStringLiteral("Hosp_FeeMaster_Help"),
                                          {{QStringLiteral("HospID"), hospID}}, MoneyCashier(), field)
                                   .value(0));
    }

    // Settles as the dialog does: the ticked prepayments, cash received rounded up to the yuan,
    // the change back cash first.
    // available: the ticked prepayments by channel (cash, card, WeChat, Alipay).
    void Settle(const QString& hospID, const QString& prepayIDs, const std::array<Currency, 4>& available)
    {
        SCOPED_TRACE(hospID.toStdString());
        SettlementRecord r;
        r.HospID = hospID;
        // The total and the paid amount come from the server's own view, so the record carries the
        // figures the dialog would read rather than figures worked out here.
        const Currency sum = HelpMoney(hospID, QStringLiteral("SumPrice"));
        const Currency paid = HelpMoney(hospID, QStringLiteral("PayMoney"));
        const Currency prepaid = available[0] + available[1] + available[2] + available[3];
        // This is what remains to collect. It goes negative when the ticked prepayments plus
        // earlier payments exceed the total: a sum of 300 with 350 prepaid and 0 paid gives -50.
        const Currency cash = sum - prepaid - paid;
        // Only a positive amount due is rounded: raw units go up to the next multiple of 10000, so
        // a raw 12345 becomes 20000 and an exact 30000 stays. When nothing is due, nothing is
        // taken in.
        const Currency get =
            cash > Currency() ? Currency::FromRaw((cash.Raw() + 9999) / 10000 * 10000) : Currency();
        // The charge is never negative. With cash positive, get is at least cash; otherwise get is
        // zero and the charge is minus cash, so -50 due gives 50 back.
        const Currency charge = get - cash;
        r.SumPrice = sum.ToString();
        r.PayMoney = paid.ToString();
        r.PrepayIDList = prepayIDs;
        r.PrepayMoney = prepaid.ToString();
        r.CashMoney = cash.ToString();
        r.GetMoney = get.ToString();
        r.ChargeMoney = charge.ToString();
        std::array<Currency, 4> back{};
        Currency rest = charge;
        // Change goes back channel by channel in the array's order, each channel capped at what
        // was ticked on it. A charge of 2600 over {2000, 1000, 500, 0} gives 2000 on the first
        // channel, 600 on the second and nothing on the rest.
        for (int i = 0; i < 4; ++i) {
            back[std::size_t(i)] = std::min(rest, available[std::size_t(i)]);
            rest -= back[std::size_t(i)];
        }
        // Whatever the ticked channels cannot absorb is added to cash, so the four returns always
        // add up to the charge.
        back[0] += rest;
        r.RtnCashMoney = back[0].ToString();
        r.RtnPosMoney = back[1].ToString();
        r.RtnWXMoney = back[2].ToString();
        r.RtnZFBMoney = back[3].ToString();
        HarnessCase take;
        take.Name = "settled";
        take.Caller = MoneyCashier();
        take.Target = QStringLiteral("Pro_Hosp_FeeMaster_TakeXml");
        // An empty HospFeeID input and an output accepted with any value leave the new
        // settlement's number to the procedure.
        take.Inputs = {{QStringLiteral("HospFeeID"), QString()}, {QStringLiteral("Xml"), r.Xml()}};
        take.Outputs = {{QStringLiteral("HospFeeID"), AnyValue}};
        RunCase(take);
        // After the take, no fee line of the stay may still carry an empty settlement number.
        EXPECT_EQ(
            Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail WHERE HospID = ? AND HospFeeID = ''"),
                 {hospID}),
            QStringList{QStringLiteral("0")});
    }
};

TEST_P(HospMoneyDemoTest, CashierDemoSettles)
{
    // Counts the seeded prepayments per pay type, as 'type|count' rows in type order, before any
    // step of the test changes them.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT PayTypeID, COUNT(*) FROM Hosp_Payment GROUP BY PayTypeID ORDER BY PayTypeID")),
              QStringList({QStringLiteral("1|7"), QStringLiteral("10|3"), QStringLiteral("11|3"),
                           QStringLiteral("4|4")}));
    // The large stay holds 3,000 fee lines spread over 30 distinct fee dates; the date is cast to
    // text before the distinct count.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*), COUNT(DISTINCT CAST(FeeDate AS TEXT)) FROM Hosp_FeeDetail WHERE "
                  "HospID = '2026000061'")),
              QStringList{QStringLiteral("3000|30")});
    // Only the two seeded settlements exist at this point, both with FeeSign 3.
    EXPECT_EQ(Rows(QStringLiteral("SELECT HospFeeID, FeeSign FROM Hosp_FeeMaster ORDER BY HospFeeID")),
              QStringList({QStringLiteral("202612100001|3"), QStringLiteral("202612100002|3")}));
    // This 88.88 is the amount Settle subtracts as already paid for the first stay.
    EXPECT_EQ(HelpMoney(QStringLiteral("2026000023"), QStringLiteral("PayMoney")),
              Currency::Parse(QStringLiteral("88.88")));

    // The three stays settle in turn. Each gets its ticked prepayment numbers and their amounts by
    // channel in the order cash, card, WeChat, Alipay.
    Settle(QStringLiteral("2026000023"), QStringLiteral("202612010001,202612010002,202612010003"),
           {Currency(2000), Currency(1000), Currency(500), Currency()});
    Settle(QStringLiteral("2026000053"), QStringLiteral("202612010004,202612010005"),
           {Currency::Parse(QStringLiteral("100.5")), Currency(), Currency(), Currency(200)});
    Settle(QStringLiteral("2026000061"), QStringLiteral("202612010015,202612010016,202612010017"),
           {Currency(50000), Currency(30000), Currency(), Currency(10000)});

    HarnessCase sign;
    sign.Name = "signed";
    sign.Caller = MoneyCashier();
    sign.Target = QStringLiteral("Pro_Hosp_FeeMaster_SignBill");
    // BillMoney is PrepayMoney plus PayMoney, 100 + 126.656 = 226.656; the bill is signed against
    // prepayment 202612010012 with an empty PayID.
    sign.Inputs = {
        {QStringLiteral("PayID"), QString()},
        {QStringLiteral("HospFeeID"), QStringLiteral("202612100001")},
        {QStringLiteral("PrepayIDList"), QStringLiteral("202612010012")},
        {QStringLiteral("Xml"), RecordXml({{QStringLiteral("BillMoney"), QStringLiteral("226.656")},
                                           {QStringLiteral("PrepayMoney"), QStringLiteral("100")},
                                           {QStringLiteral("PayMoney"), QStringLiteral("126.656")}})}};
    // After signing, the settlement's FeeSign reads 1 and its BillCashMoney holds the 126.656 that
    // the prepayment does not cover.
    sign.After = {
        {QStringLiteral("SELECT FeeSign, BillCashMoney FROM Hosp_FeeMaster WHERE HospFeeID = '202612100001'"),
         {QStringLiteral("1|126.656")}}};
    RunCase(sign);
}

// Every test of the suite runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, HospMoneyDemoTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
