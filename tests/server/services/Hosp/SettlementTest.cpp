// The discharge settlement on SQLite and PostgreSQL: the refund split over the prepayments'
// channels, the check that recomputes every amount from the server's rows and refuses any
// difference naming the field and both amounts, the take that marks exactly what it counted,
// the insurance share through the take check of type 700, the cancel with its codes, and the
// on-account signing.

#include "tests/server/services/Hosp/HospMoneyFixture.h"

#include "core/procedures/TakeChecks.h"

#include <functional>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// The fixture gives this stay a single fee line of 25 × 2 = 50 on office 2002 and no prepayments.
// Its record is therefore SumPrice 50, all of it cash.
const QString Audited = QStringLiteral("2026000004"); // discharge audited, insured, 50 of lines
// Holds prepayments Q1 (200) and Q2 (400) and the on-account invoice B1: 800 billed, 300 prepaid
// and 500 owed. Only OnAccountInvoiceIsSignedOnce settles against it.
const QString OnAccount = QStringLiteral("2026000005");

// SumPrice 1000 (123.456 + 22.3042 + 854.2398, a reversed pair netting 0), prepayments 300 cash,
// 200 card, 100 WeChat: 400 cash due, 500 received, 100 back in cash.
SettlementRecord Good()
{
    SettlementRecord r;
    r.HospID = Leaving;
    r.SumPrice = QStringLiteral("1000");
    r.PrepayIDList = QStringLiteral("P1,P2,P3");
    // 600 is the sum of P1, P2 and P3: 300 + 200 + 100. P4 is left out because settlement OLD
    // already used it.
    r.PrepayMoney = QStringLiteral("600");
    // Cash due is SumPrice less the prepayments: 1000 − 600 = 400.
    r.CashMoney = QStringLiteral("400");
    r.GetMoney = QStringLiteral("500");
    // ChargeMoney is the cash received less the cash due: 500 − 400 = 100.
    r.ChargeMoney = QStringLiteral("100");
    // With cash first the whole 100 fits inside P1's 300 of cash. The "others first is accepted
    // too" case moves it onto the card instead.
    r.RtnCashMoney = QStringLiteral("100");
    return r;
}

} // namespace

// Every test starts from the same rows. SetUp loads four stays, their lines, prepayments and
// invoice B1. TearDown removes the global take check of type 700 so that a registration cannot
// leak into later tests.
class SettlementTest : public HospMoneyHarness
{
protected:
    void SetUp() override
    {
        // The base SetUp opens the server and database for the parameter. It must run before any
        // fixture rows are loaded.
        HospMoneyHarness::SetUp();
        // When the base skipped the database or failed fatally, no rows are loaded, so the test
        // body never sees a half-built fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        LoadFixture(
            {{StayRow(OnWard, QStringLiteral("张三"), QStringLiteral("2001"), 1),
              StayRow(Leaving, QStringLiteral("李四"), QStringLiteral("2001"), 3),
              StayRow(Audited, QStringLiteral("赵六"), QStringLiteral("2002"), 10, {},
                      QStringLiteral("2026-03-02 09:00:00"), {}, {}, 10),
              StayRow(OnAccount, QStringLiteral("钱七"), QStringLiteral("2002"), 10),
              FeeLineRow(1, Leaving, QStringLiteral("12.3456"), QStringLiteral("10")),
              FeeLineRow(2, Leaving, QStringLiteral("44.6085"), QStringLiteral("0.5")),
              FeeLineRow(3, Leaving, QStringLiteral("854.2398"), QStringLiteral("1")),
              FeeLineRow(4, Leaving, QStringLiteral("100"), QStringLiteral("2")),
              FeeLineRow(5, Leaving, QStringLiteral("100"), QStringLiteral("-2")),
              FeeLineRow(6, Leaving, QStringLiteral("77"), QStringLiteral("1"), QStringLiteral("OLD")),
              FeeLineRow(7, Audited, QStringLiteral("25"), QStringLiteral("2"), {}, QStringLiteral("2002")),
              FeeLineRow(8, OnWard, QStringLiteral("10"), QStringLiteral("1")),
              CounterRow(QStringLiteral("Hosp_FeeDetail"), {}, 8),
              PrepaymentRow(QStringLiteral("P1"), Leaving, QStringLiteral("1"), QStringLiteral("300")),
              PrepaymentRow(QStringLiteral("P2"), Leaving, QStringLiteral("4"), QStringLiteral("200")),
              PrepaymentRow(QStringLiteral("P3"), Leaving, QStringLiteral("11"), QStringLiteral("100")),
              PrepaymentRow(QStringLiteral("P4"), Leaving, QStringLiteral("1"), QStringLiteral("40"),
                            QStringLiteral("OLD")),
              PrepaymentRow(QStringLiteral("P5"), OnWard, QStringLiteral("1"), QStringLiteral("70")),
              PrepaymentRow(QStringLiteral("Q1"), OnAccount, QStringLiteral("1"), QStringLiteral("200")),
              PrepaymentRow(QStringLiteral("Q2"), OnAccount, QStringLiteral("4"), QStringLiteral("400")),
              QStringLiteral("INSERT INTO Hosp_FeeMaster (HospFeeID, HospID, FeeSign, SumPrice, PrepayMoney, "
                             "PayMoney, OnAccount, FeeTime, OpID) VALUES ('B1', '2026000005', 3, 800, 300, "
                             "500, 1, '2026-03-04 10:00:00', 'zs01')")},
             {}});
    }

    void TearDown() override
    {
        // The registry returned by TakeChecks() outlives the test. It is cleared before the base
        // teardown so every test begins with no check for type 700.
        ozyserver::TakeChecks().Unregister(QStringLiteral("700"));
        HospMoneyHarness::TearDown();
    }

    // Runs the refund split for Leaving. All four outputs go in as zero, and parts gives the
    // expected cash, card, WeChat and Alipay amounts in that order. parts must hold four entries.
    HarnessCase Split(std::string name, const QString& list, int cashFirst, const QString& amount,
                      const QStringList& parts)
    {
        // The amount is parsed to a Currency before being passed. A value such as 700.0001
        // therefore keeps its fourth decimal.
        return Exec(std::move(name), MoneyCashier(), QStringLiteral("Pro_Hosp_FeeMaster_RtnCalc"),
                    {{QStringLiteral("HospID"), Leaving},
                     {QStringLiteral("PrepayIDList"), list},
                     {QStringLiteral("CashFirstSign"), cashFirst},
                     {QStringLiteral("RtnAmount"), rtl::VarFromCurrency(rtl::Currency::Parse(amount))},
                     {QStringLiteral("RtnCashAmount"), QStringLiteral("0")},
                     {QStringLiteral("RtnPosAmount"), QStringLiteral("0")},
                     {QStringLiteral("RtnWXAmount"), QStringLiteral("0")},
                     {QStringLiteral("RtnZFBAmount"), QStringLiteral("0")}},
                    {},
                    {{QStringLiteral("RtnCashAmount"), parts[0]},
                     {QStringLiteral("RtnPosAmount"), parts[1]},
                     {QStringLiteral("RtnWXAmount"), parts[2]},
                     {QStringLiteral("RtnZFBAmount"), parts[3]}});
    }

    // An empty refusal means the cancel is expected to succeed.
    HarnessCase Cancel(std::string name, HarnessCaller caller, const QString& id, QString refusal = {})
    {
        return Exec(std::move(name), std::move(caller), QStringLiteral("Pro_Hosp_FeeMaster_Cancel"),
                    {{QStringLiteral("HospFeeID"), id}}, std::move(refusal));
    }

    // The three amounts travel inside the record XML, and PayID is always sent empty. The
    // procedure recomputes BillMoney and PayMoney itself and compares them with these.
    HarnessCase Sign(std::string name, const QString& id, const QString& list, const QString& bill,
                     const QString& prepay, const QString& pay, QString refusal = {})
    {
        return Exec(std::move(name), MoneyCashier(), QStringLiteral("Pro_Hosp_FeeMaster_SignBill"),
                    {{QStringLiteral("PayID"), QString()},
                     {QStringLiteral("HospFeeID"), id},
                     {QStringLiteral("PrepayIDList"), list},
                     {QStringLiteral("Xml"), RecordXml({{QStringLiteral("BillMoney"), bill},
                                                        {QStringLiteral("PrepayMoney"), prepay},
                                                        {QStringLiteral("PayMoney"), pay}})}},
                    std::move(refusal));
    }
};

TEST_P(SettlementTest, RefundGoesBackOverThePrepaymentsChannels)
{
    // P1 is cash 300, P2 is card 200 and P3 is WeChat 100. No prepayment is Alipay, so the last
    // part is always 0.
    const QString all = QStringLiteral("P1,P2,P3");
    // Cash first: 450.55 takes 300 from P1, then 150.55 from P2. For 700.0001 the channels hold
    // 600, so the remaining 100.0001 goes to cash, giving 400.0001. Others first: 350 takes card
    // 200, then WeChat 100, then 50 in cash. In the mixed list only P2 counts, so 300 becomes 200
    // on card and 100 in cash. Zero and negative amounts split into nothing.
    RunCases({
        Split("nothing to return", all, 1, QStringLiteral("0"), {"0", "0", "0", "0"}),
        Split("a charge, not a return", all, 1, QStringLiteral("-5"), {"0", "0", "0", "0"}),
        Split("within the cash", all, 1, QStringLiteral("250"), {"250", "0", "0", "0"}),
        Split("cash, then the card", all, 1, QStringLiteral("450.55"), {"300", "150.55", "0", "0"}),
        Split("beyond every channel", all, 1, QStringLiteral("700.0001"), {"400.0001", "200", "100", "0"}),
        Split("others first", all, 0, QStringLiteral("250"), {"0", "200", "50", "0"}),
        Split("others first, the rest cash", all, 0, QStringLiteral("350"), {"50", "200", "100", "0"}),
        Split("used and foreign prepayments count nothing", QStringLiteral("P4,P5,P2"), 0,
              QStringLiteral("300"), {"100", "200", "0", "0"}),
        Split("no list", QString(), 0, QStringLiteral("12.34"), {"12.34", "0", "0", "0"}),
    });
}

TEST_P(SettlementTest, CheckRecomputesEveryAmount)
{
    // Each case copies the accepted record and changes only the fields named in its lambda. A
    // refusal can therefore be traced to that change alone.
    const auto with = [](auto change) {
        SettlementRecord r = Good();
        change(r);
        return r;
    };
    // Every case is independent. A refusal names the field with the submitted and recomputed
    // amounts, or names the prepayment at fault. With P5,P4 only the first refused entry is
    // reported. A caller without the procedure's right is refused with the procedure's own name.
    RunCases({
        Check("the dialog's record", Good()),
        Check("others first is accepted too", with([](SettlementRecord& r) {
                  // The total refund stays 100 but moves to the card. P2's 200 on card covers it,
                  // so this split matches the others-first rule.
                  r.RtnCashMoney = QStringLiteral("0");
                  r.RtnPosMoney = QStringLiteral("100");
              })),
        Check("a changed CashMoney", with([](SettlementRecord& r) { r.CashMoney = QStringLiteral("390"); }),
              QStringLiteral("CashMoney 不一致：提交 390，应为 400")),
        Check("a changed SumPrice", with([](SettlementRecord& r) { r.SumPrice = QStringLiteral("999.99"); }),
              QStringLiteral("SumPrice 不一致：提交 999.99，应为 1000")),
        Check("another patient's PayID",
              with([](SettlementRecord& r) { r.PrepayIDList = QStringLiteral("P1,P5"); }),
              QStringLiteral("预收单 P5 不是住院号 2026000002 的预收")),
        Check("a used prepayment", with([](SettlementRecord& r) { r.PrepayIDList = QStringLiteral("P4"); }),
              QStringLiteral("预收单 P4 已被结算 OLD 使用")),
        Check("an unknown PayID", with([](SettlementRecord& r) { r.PrepayIDList = QStringLiteral("P1,P9"); }),
              QStringLiteral("预收单 P9 不存在")),
        Check("the first listed of two refused",
              with([](SettlementRecord& r) { r.PrepayIDList = QStringLiteral("P5,P4"); }),
              QStringLiteral("预收单 P5 不是住院号 2026000002 的预收")),
        Check("PrepayMoney beside its list",
              with([](SettlementRecord& r) { r.PrepayMoney = QStringLiteral("700"); }),
              QStringLiteral("PrepayMoney 不一致：提交 700，应为 600")),
        Check("a discount above SumPrice",
              with([](SettlementRecord& r) { r.DiscountMoney = QStringLiteral("1000.01"); }),
              QStringLiteral("DiscountMoney 1000.01 应在 0 与费用总额 1000 之间")),
        Check("a negative discount",
              with([](SettlementRecord& r) { r.DiscountMoney = QStringLiteral("-1"); }),
              QStringLiteral("DiscountMoney -1 应在 0")),
        Check("insurance money on an ordinary settlement", with([](SettlementRecord& r) {
                  // These amounts still balance: 300 + 600 + 100 = 1000, and 500 − 300 = 200 is
                  // returned. Only the ordinary settlement type causes the refusal.
                  r.YBMoney = QStringLiteral("100");
                  r.CashMoney = QStringLiteral("300");
                  r.ChargeMoney = QStringLiteral("200");
                  r.RtnCashMoney = QStringLiteral("200");
              }),
              QStringLiteral("YBMoney 100 只能用于医保平台结算")),
        Check("too little cash received", with([](SettlementRecord& r) {
                  // Here 300 − 400 = −100 is consistent, so the refusal comes from receiving less
                  // than the cash due, not from ChargeMoney.
                  r.GetMoney = QStringLiteral("300");
                  r.ChargeMoney = QStringLiteral("-100");
                  r.RtnCashMoney = QStringLiteral("0");
              }),
              QStringLiteral("GetMoney 300 少于现金应收 400")),
        Check("a changed ChargeMoney",
              with([](SettlementRecord& r) { r.ChargeMoney = QStringLiteral("90"); }),
              QStringLiteral("ChargeMoney 不一致：提交 90，应为 100")),
        Check("a split no rule gives", with([](SettlementRecord& r) {
                  // The refund total is unchanged, but it sits on Alipay, which no prepayment
                  // used. Neither rule gives this split, and the check names the cash field it
                  // expected.
                  r.RtnCashMoney = QStringLiteral("0");
                  r.RtnZFBMoney = QStringLiteral("100");
              }),
              QStringLiteral("RtnCashMoney 不一致：提交 0，应为 100")),
        Check("a stay still on the ward", with([](SettlementRecord& r) {
                  r.HospID = OnWard;
                  r.SumPrice = QStringLiteral("10");
              }),
              QStringLiteral("的状态是“在院”：请病区先申请结算，再出院结算")),
        Check("an unknown settlement type", with([](SettlementRecord& r) { r.FeeTypeID = 5; }),
              QStringLiteral("结算类型 5 无效")),
        Exec("without the cashier's code", Clerk(), QStringLiteral("Pro_Hosp_FeeMaster_Check"),
             {{QStringLiteral("Xml"), Good().Xml()}}, QStringLiteral("Pro_Hosp_FeeMaster_Check")),
    });
    // The dialog's record comes from the server: the stay's unsettled lines, zeros otherwise.
    EXPECT_EQ(ReadColumn(QStringLiteral("Hosp_FeeMaster_Help"), {{QStringLiteral("HospID"), Leaving}},
                         MoneyCashier(), QStringLiteral("SumPrice")),
              QStringList{QStringLiteral("1000")});
    // With no stay given, the dialog's record carries zeros rather than a refusal.
    EXPECT_EQ(ReadColumn(QStringLiteral("Hosp_FeeMaster_Help"), {{QStringLiteral("HospID"), QString()}},
                         MoneyCashier(), QStringLiteral("SumPrice")),
              QStringList{QStringLiteral("0")});
    // An ordinary stay gets type 100. Type 700 is the insurance settlement that needs a take
    // check.
    EXPECT_EQ(ReadColumn(QStringLiteral("Hosp_FeeMaster_Help"), {{QStringLiteral("HospID"), Leaving}},
                         MoneyCashier(), QStringLiteral("FeeTypeID")),
              QStringList{QStringLiteral("100")});
}

TEST_P(SettlementTest, TakeMarksWhatItCountedOnceAndCancelReleasesIt)
{
    // Settlement numbers are today's prefix plus a four-digit sequence. No HospFee counter exists
    // before this test, so the first take gets 0001.
    const QString first = Today() + QStringLiteral("0001");
    const QString second = Today() + QStringLiteral("0002");
    const HarnessRows marked{
        QStringLiteral(
            "SELECT HospFeeID, COUNT(*), SUM(Amount) FROM Hosp_FeeDetail GROUP BY HospFeeID ORDER BY "
            "HospFeeID"),
        {QStringLiteral("|2|60"), QStringLiteral("%1|5|1000").arg(first), QStringLiteral("OLD|1|77")}};
    // HospFeeIDList is stored exactly as submitted; the master row below expects OLD.
    SettlementRecord other = Good();
    other.HospFeeIDList = QStringLiteral("OLD");
    // The second take is refused naming the first number, and it leaves the marking unchanged. A
    // cancel by another cashier needs right 5050. The supervisor's cancel succeeds once, and a
    // repeat is refused as already cancelled.
    RunCases({
        Take(
            "the settlement", MoneyCashier(), other, {}, {{QStringLiteral("HospFeeID"), first}},
            {marked,
             {QStringLiteral(
                  "SELECT PayID, HospFeeID FROM Hosp_Payment WHERE HospID = '2026000002' ORDER BY PayID"),
              {QStringLiteral("P1|") + first, QStringLiteral("P2|") + first, QStringLiteral("P3|") + first,
               QStringLiteral("P4|OLD")}},
             {QStringLiteral("SELECT HospID, FeeSign, FeeTypeID, SumPrice, PrepayMoney, CashMoney, GetMoney, "
                             "ChargeMoney, RtnCashMoney, PrepayIDList, HospFeeIDList, OpID, BalanceID FROM "
                             "Hosp_FeeMaster WHERE HospFeeID = '%1'")
                  .arg(first),
              {QStringLiteral("2026000002|1|100|1000|600|400|500|100|100|P1,P2,P3|OLD|zs01|0")}}}),
        Take("the second take", MoneyCashier(), Good(), QStringLiteral("已结算（%1）").arg(first), {},
             {marked}),
        Cancel("without the list's code", Cashier(), first, QStringLiteral("Pro_Hosp_FeeMaster_Cancel")),
        Cancel("another cashier's settlement", OtherCashier(), first, QStringLiteral("取消需要权限 5050")),
        Cancel("with 5050", Supervisor(), first),
        Cancel("cancelled already", Supervisor(), first, QStringLiteral("已取消")),
        Cancel("an unknown settlement", Supervisor(), QStringLiteral("X"),
               QStringLiteral("住院结算 X 不存在")),
    });
    // The cancel releases all five of Leaving's lines back to the empty settlement number.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail WHERE HospID = ? AND HospFeeID = ''"),
                   {Leaving}),
              QStringList{QStringLiteral("5")});
    // P1–P3 are released. Together with P5, Q1 and Q2 that makes six free prepayments; P4 stays
    // under OLD.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_Payment WHERE HospFeeID = ''")),
              QStringList{QStringLiteral("6")});
    // FeeSign 2 marks the settlement cancelled, and CancelOpID records the supervisor who
    // cancelled it.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT FeeSign, CancelOpID FROM Hosp_FeeMaster WHERE HospFeeID = ?"), {first}),
        QStringList{QStringLiteral("2|cw01")});

    // Settled again after the cancel, then handed in: no cancel any more; a cashier cancels
    // her own settlement without 5050.
    RunCase(Take("settled again", MoneyCashier(), Good(), {}, {{QStringLiteral("HospFeeID"), second}}));
    // A nonzero BalanceID makes the settlement count as handed in. The cancel then refuses and
    // names that number.
    m_server->GetDatabase().Exec(
        QStringLiteral("UPDATE Hosp_FeeMaster SET BalanceID = 7 WHERE HospFeeID = '%1'").arg(second));
    RunCases({
        Cancel("handed in", Supervisor(), second, QStringLiteral("已缴款（缴款号 7）")),
    });
    SettlementRecord audited;
    audited.HospID = Audited;
    audited.SumPrice = QStringLiteral("50");
    audited.CashMoney = QStringLiteral("50");
    audited.GetMoney = QStringLiteral("50");
    // The sequence continues after the cancelled first settlement and the second, so this number
    // ends 0003. Cancelled numbers are not reused.
    const QString third = Today() + QStringLiteral("0003");
    // The cashier who took the settlement cancels it without right 5050, unlike OtherCashier
    // above.
    RunCases({
        Take("a stay audited for discharge", MoneyCashier(), audited, {},
             {{QStringLiteral("HospFeeID"), third}}),
        Cancel("her own", MoneyCashier(), third),
    });
}

TEST_P(SettlementTest, LinesBookedAfterTheCheckRefuseTheTake)
{
    // The check passes on SetUp's rows. The take below recomputes again instead of trusting this
    // result.
    RunCase(Check("checked", Good()));
    // This 0.01 line is booked between the check and the take, raising the server's sum to
    // 1000.01.
    LoadFixture({{FeeLineRow(9, Leaving, QStringLiteral("0.01"), QStringLiteral("1"))}, {}});
    // The take refuses before numbering. No master row beyond B1 appears, all six unsettled lines
    // of Leaving stay free, and no HospFee counter is created.
    RunCase(Take("the take", MoneyCashier(), Good(),
                 QStringLiteral("SumPrice 不一致：提交 1000，应为 1000.01"), {},
                 {{QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeMaster"), {QStringLiteral("1")}},
                  {QStringLiteral(
                       "SELECT COUNT(*) FROM Hosp_FeeDetail WHERE HospID = '2026000002' AND HospFeeID = ''"),
                   {QStringLiteral("6")}},
                  {QStringLiteral("SELECT COUNT(*) FROM Sys_Counter WHERE CounterName = 'HospFee'"),
                   {QStringLiteral("0")}}}));
}

// Two payments of 922,337,203,685,471.75 once added up, past 64 bits, to a sum that "balanced"
// the bill. Every amount of the record is checked against its NUMERIC(14,4) column first: the
// take is refused naming the field, with the same words on both databases, and nothing moves.
TEST_P(SettlementTest, AmountsPastTheColumnsAreRefusedBeforeAnySum)
{
    // The limit matches NUMERIC(14,4): ten integer digits, so the absolute value must stay below
    // 10^10, with at most four decimals.
    const QString range = QStringLiteral("的值超出范围：绝对值须小于 10000000000，最多 4 位小数");
    // These are SetUp's counts. Each refused take must leave every one of them exactly as loaded.
    const std::vector<HarnessRows> nothing{
        {QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeMaster"), {QStringLiteral("1")}},
        {QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail WHERE HospFeeID = ''"), {QStringLiteral("7")}},
        {QStringLiteral("SELECT COUNT(*) FROM Hosp_Payment WHERE HospFeeID = ''"), {QStringLiteral("6")}},
        {QStringLiteral("SELECT COUNT(*) FROM Sys_Counter WHERE CounterName = 'HospFee'"),
         {QStringLiteral("0")}}};
    // Starts from an audited-stay record that would otherwise be accepted and applies one change.
    // The expected refusal names the given field.
    auto take = [&](std::string name, const std::function<void(SettlementRecord&)>& change,
                    const QString& field) {
        SettlementRecord r;
        r.HospID = Audited;
        r.SumPrice = QStringLiteral("50");
        r.CashMoney = QStringLiteral("50");
        r.GetMoney = QStringLiteral("50");
        change(r);
        return Take(std::move(name), MoneyCashier(), r,
                    QStringLiteral("结算信息的字段 %1 ").arg(field) + range, {}, nothing);
    };
    RunCases({
        take(
            "card and Alipay wrapping around",
            [](SettlementRecord& r) {
                // SumPrice 389.07 differs from the server's 50, yet the range refusal is reported.
                // This shows the range is checked before any comparison. PosMoney is named even
                // though ZFBMoney is past the column as well.
                r.SumPrice = QStringLiteral("389.07");
                r.CashMoney = QStringLiteral("100.23");
                r.GetMoney = QStringLiteral("100.23");
                r.PosMoney = QStringLiteral("922337203685471.75");
                r.ZFBMoney = QStringLiteral("922337203685471.75");
            },
            QStringLiteral("PosMoney")),
        take(
            "Alipay alone past the column",
            [](SettlementRecord& r) { r.ZFBMoney = QStringLiteral("10000000000"); },
            QStringLiteral("ZFBMoney")),
        take(
            "a refund below the column",
            [](SettlementRecord& r) { r.RtnCashMoney = QStringLiteral("-10000000000"); },
            QStringLiteral("RtnCashMoney")),
        take(
            "cash received to a fifth decimal",
            [](SettlementRecord& r) { r.GetMoney = QStringLiteral("50.00001"); }, QStringLiteral("GetMoney")),
    });
    // At the column's edge the amounts are only compared: the check names the difference.
    SettlementRecord edge;
    edge.HospID = Audited;
    // This is the largest value the column holds. It passes the range check and is refused only
    // because it differs from 50.
    edge.SumPrice = QStringLiteral("9999999999.9999");
    RunCase(Check("the largest SumPrice", edge,
                  QStringLiteral("SumPrice 不一致：提交 9999999999.9999，应为 50")));
}

TEST_P(SettlementTest, InsuranceShareNeedsTheTakeCheckOf700)
{
    // The insurer pays 30.5 and cash covers 19.5, totalling 50. Of the 20 received, 0.5 goes back.
    SettlementRecord r;
    r.HospID = Audited;
    r.FeeTypeID = 700;
    r.YBID = 5;
    r.SumPrice = QStringLiteral("50");
    r.YBMoney = QStringLiteral("30.5");
    r.CashMoney = QStringLiteral("19.5");
    r.GetMoney = QStringLiteral("20");
    r.ChargeMoney = QStringLiteral("0.5");
    r.RtnCashMoney = QStringLiteral("0.5");
    SettlementRecord noID = r;
    // A zero YBID is the missing insurance settlement number.
    noID.YBID = 0;
    // Each refused take must leave no master row for the audited stay.
    const HarnessRows none{QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeMaster WHERE HospID = '2026000004'"),
                           {QStringLiteral("0")}};
    // The check accepts type 700 without consulting any insurer. The take refuses while no check
    // is registered for 700, and it also refuses when the insurance settlement number is missing.
    RunCases({
        Check("the check itself asks no insurer", r),
        Take("no take check registered", MoneyCashier(), r, QStringLiteral("收费类别 700 没有医保结算校验"),
             {}, {none}),
        Take("no insurance settlement", MoneyCashier(), noID, QStringLiteral("缺少医保结算号"), {}, {none}),
    });
    std::vector<QString> seen;
    // The check records patient, total and insurance share for each call. It refuses any share
    // above 40.
    ozyserver::TakeChecks().Register(QStringLiteral("700"), [&seen](const ozyserver::TakeRequest& t) {
        seen.push_back(t.PatientID + QLatin1Char('/') + t.Total.ToString() + QLatin1Char('/') +
                       t.InsuranceShare.ToString());
        return t.InsuranceShare > rtl::Currency(40) ? QStringLiteral("医保支付超出测试上限") : QString();
    });
    SettlementRecord tooMuch = r;
    // 45 + 5 = 50. Of the 20 received, 15 goes back, so the only thing wrong is the share.
    tooMuch.YBMoney = QStringLiteral("45");
    tooMuch.CashMoney = QStringLiteral("5");
    tooMuch.ChargeMoney = QStringLiteral("15");
    tooMuch.RtnCashMoney = QStringLiteral("15");
    RunCases({
        Take("refused by the test check", MoneyCashier(), tooMuch, QStringLiteral("医保支付超出测试上限"), {},
             {none}),
        Take("accepted by the test check", MoneyCashier(), r, {}, {{QStringLiteral("HospFeeID"), AnyValue}},
             {{QStringLiteral("SELECT FeeTypeID, YBID, YBMoney, CashMoney FROM Hosp_FeeMaster WHERE HospID = "
                              "'2026000004'"),
               {QStringLiteral("700|5|30.5|19.5")}}}),
        Take("the second time", MoneyCashier(), r, QStringLiteral("已结算")),
    });
    // Only two calls reach the check, 45 and then 30.5. The repeated take is refused as already
    // settled before the check is called.
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("2026000004/50/45"),
                                          QStringLiteral("2026000004/50/30.5")}));
}

TEST_P(SettlementTest, OnAccountInvoiceIsSignedOnce)
{
    // B1 is unsigned on-account (FeeSign 3), with both bill amounts still 0.
    const HarnessRows before{
        QStringLiteral("SELECT FeeSign, BillPrepayMoney, BillCashMoney FROM Hosp_FeeMaster "
                       "WHERE HospFeeID = 'B1'"),
        {QStringLiteral("3|0|0")}};
    // The bill due is 800 − 300 = 500, and the cash due is the bill less the prepayments: 500 −
    // 200 = 300. Q1 and Q2 together give 600, which exceeds 500. P1 belongs to Leaving.
    std::vector<HarnessCase> refused{
        Sign("no invoice", QString(), QStringLiteral("Q1"), QStringLiteral("500"), QStringLiteral("200"),
             QStringLiteral("300"), QStringLiteral("请选择挂账发票")),
        Sign("a changed bill", QStringLiteral("B1"), QStringLiteral("Q1"), QStringLiteral("400"),
             QStringLiteral("200"), QStringLiteral("200"),
             QStringLiteral("BillMoney 不一致：提交 400，应为 500")),
        Sign("prepayments above the bill", QStringLiteral("B1"), QStringLiteral("Q1,Q2"),
             QStringLiteral("500"), QStringLiteral("600"), QStringLiteral("-100"),
             QStringLiteral("预收冲抵 600 超过挂账金额 500")),
        Sign("a changed cash amount", QStringLiteral("B1"), QStringLiteral("Q1"), QStringLiteral("500"),
             QStringLiteral("200"), QStringLiteral("250"),
             QStringLiteral("PayMoney 不一致：提交 250，应为 300")),
        Sign("another stay's prepayment", QStringLiteral("B1"), QStringLiteral("P1"), QStringLiteral("500"),
             QStringLiteral("300"), QStringLiteral("200"), QStringLiteral("不是住院号 2026000005 的预收")),
    };
    // Every refused case must leave B1 exactly as before.
    for (auto& c : refused)
        c.After = {before};
    RunCases(refused);
    // Signing with Q1 sets FeeSign 1. The second signing is then refused because B1 is no longer
    // on-account.
    RunCases({
        Sign("signed", QStringLiteral("B1"), QStringLiteral("Q1"), QStringLiteral("500"),
             QStringLiteral("200"), QStringLiteral("300")),
        Sign("signed again", QStringLiteral("B1"), QStringLiteral("Q2"), QStringLiteral("500"),
             QStringLiteral("400"), QStringLiteral("100"), QStringLiteral("发票 B1 不是挂账发票")),
    });
    EXPECT_EQ(Rows(QStringLiteral("SELECT FeeSign, BillPrepayMoney, BillCashMoney FROM Hosp_FeeMaster WHERE "
                                  "HospFeeID = 'B1'")),
              QStringList{QStringLiteral("1|200|300")});
    // Only the prepayment used in the signing is marked with B1; Q2 stays free.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT PayID, HospFeeID FROM Hosp_Payment WHERE HospID = ? ORDER BY PayID"),
             {OnAccount}),
        QStringList({QStringLiteral("Q1|B1"), QStringLiteral("Q2|")}));
    // Called with no invoice, the help returns a zero bill.
    EXPECT_EQ(ReadColumn(QStringLiteral("Hosp_FeeMaster_SignBill"), {}, MoneyCashier(),
                         QStringLiteral("BillMoney")),
              QStringList{QStringLiteral("0")});
}

TEST_P(SettlementTest, FeeLineQueries)
{
    // Joins the returned line numbers with commas. When the query is refused, the harness returns
    // the text "refused: " followed by the message, as the last expectation shows.
    const auto ids = [this](int queryID, const QString& value, const HarnessCaller& caller) {
        return ReadColumn(QStringLiteral("Pro_Hosp_FeeDetail_Query"),
                          {{QStringLiteral("QueryID"), queryID},
                           {QStringLiteral("Value"), value},
                           {QStringLiteral("OfficeID"), QStringLiteral("9999")},
                           {QStringLiteral("BeginDate"), QDateTime(QDate(2026, 3, 2), QTime(15, 0))},
                           {QStringLiteral("EndDate"), QDateTime(QDate(2026, 3, 2), QTime(15, 0))}},
                          caller, QStringLiteral("FeeDetailID"))
            .join(u',');
    };
    // Both callers hold right 5040 and differ only in operator and office: 2002 here, 4002 for the
    // lab.
    const HarnessCaller ward2 =
        HospCaller(QStringLiteral("hs02"), QStringLiteral("2002"), {QStringLiteral("5040")});
    const HarnessCaller lab =
        HospCaller(QStringLiteral("jy01"), QStringLiteral("4002"), {QStringLiteral("5040")});
    EXPECT_EQ(ids(1, QString(), ward2).toStdString(), "7");
    EXPECT_EQ(ids(1, QString(), lab).toStdString(), "1,2,3,4,5,6,7,8");
    EXPECT_EQ(ids(2, Leaving, ward2).toStdString(), "1,2,3,4,5,6");
    EXPECT_EQ(ids(3, QStringLiteral("OLD"), ward2).toStdString(), "6");
    // Query 3 looks up a settlement number and refuses an empty one.
    EXPECT_EQ(ids(3, QString(), ward2).toStdString(), "refused: 请输入结算发票号");
    // A BeginDate one day later than in the queries above, with no EndDate, finds none of
    // Leaving's lines.
    EXPECT_EQ(ReadColumn(QStringLiteral("Pro_Hosp_FeeDetail_Query"),
                         {{QStringLiteral("QueryID"), 2},
                          {QStringLiteral("Value"), Leaving},
                          {QStringLiteral("BeginDate"), QDateTime(QDate(2026, 3, 3), QTime(0, 0))}},
                         ward2, QStringLiteral("FeeDetailID")),
              QStringList{});
}

// A settlement writes its number into thousands of lines. PostgreSQL rewrites a row in place,
// writing no index entry, only while no index holds the written column and the page has room;
// the settlement, its cancel and the invoice print find the lines through their stay.
TEST_P(SettlementTest, TheInvoiceNumberOfTheLinesIsInNoIndex)
{
    // Unquoted identifiers are folded to lower case in PostgreSQL's catalogs, hence the lower-case
    // table name here.
    if (GetParam() == DatabaseKind::PostgreSQL) {
        EXPECT_EQ(
            Rows(QStringLiteral("SELECT indexname FROM pg_indexes WHERE tablename = 'hosp_feedetail' AND "
                                "lower(indexdef) LIKE '%hospfeeid%'")),
            QStringList{});
        // Fillfactor 80 keeps a fifth of each page free, giving room for the in-place rewrites
        // described above.
        EXPECT_EQ(
            Rows(QStringLiteral(
                "SELECT array_to_string(reloptions, ',') FROM pg_class WHERE relname = 'hosp_feedetail'")),
            QStringList{QStringLiteral("fillfactor=80")});
    } else {
        // SQLite has no fillfactor, so only the absence of an index on the settlement number is
        // checked.
        EXPECT_EQ(Rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                                      "'Hosp_FeeDetail' AND lower(sql) LIKE '%hospfeeid%'")),
                  QStringList{});
    }
}

// Each test runs once on SQLite and once on PostgreSQL, with the same expected texts and counts.
INSTANTIATE_TEST_SUITE_P(Db, SettlementTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
