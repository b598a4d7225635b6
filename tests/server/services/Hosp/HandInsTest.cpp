// The inpatient cashier's hand-ins on SQLite and PostgreSQL: the operator's prepayments or
// settlements without a hand-in, up to the end day, go into one "Fee_Balance" row whose totals
// are those rows' (settlements: by channel, net of refunds, balancing to the charges); nothing
// to hand in is refused; cancelling the hand-in gives the rows back.

#include "tests/server/services/Hosp/HospMoneyFixture.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Hands in a cashier's inpatient prepayments and settlements through two balance procedures. It
// checks the single Fee_Balance row each success writes and the BalanceID stamped on the rows it
// took. Settlement builds a Hosp_FeeMaster row whose id doubles as its stay id, with thirteen
// amounts passed as one comma list. HandIn builds the call with an end day and expects a new
// BalanceID only on success. The cases run in order on shared rows, so repeating a hand-in finds
// nothing left and is refused.
QString Settlement(const QString& id, int sign, const QString& amounts, int onAccount = 0,
                   const QString& op = QStringLiteral("zs01"),
                   const QString& time = QStringLiteral("2026-03-03 10:00:00"))
{
    // amounts: SumPrice, DiscountMoney, YBMoney, PrepayMoney, PayMoney, PosMoney, CashMoney, GetMoney,
    // ChargeMoney, RtnCashMoney, RtnPosMoney, BillPrepayMoney, BillCashMoney
    return QStringLiteral(
               "INSERT INTO Hosp_FeeMaster (HospFeeID, HospID, FeeSign, SumPrice, DiscountMoney, YBMoney, "
               "PrepayMoney, PayMoney, PosMoney, CashMoney, GetMoney, ChargeMoney, RtnCashMoney, "
               "RtnPosMoney, BillPrepayMoney, BillCashMoney, OnAccount, FeeTime, OpID) VALUES ('%1', '%1', "
               "%2, %3, %4, '%5', '%6')")
        .arg(id)
        .arg(sign)
        .arg(amounts)
        .arg(onAccount)
        .arg(time, op);
}

// Returns midnight at the start of the given day. As an end day this excludes the day itself: the
// refusal for an end on the first of a month names the day before.
QDateTime Day(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

} // namespace

class HandInsTest : public HospMoneyHarness
{
protected:
    // Memo is sent empty and BalanceID as 0, with MoneyCashier as the default caller. On success
    // the output BalanceID may be any value, because the server numbers it.
    HarnessCase HandIn(std::string name, const QString& procedure, const QDateTime& end, QString refusal = {},
                       HarnessCaller caller = MoneyCashier())
    {
        HarnessValues outputs;
        if (refusal.isEmpty())
            outputs = {{QStringLiteral("BalanceID"), AnyValue}};
        return Exec(std::move(name), std::move(caller), procedure,
                    {{QStringLiteral("EndDate"), end},
                     {QStringLiteral("Memo"), QString()},
                     {QStringLiteral("BalanceID"), 0}},
                    std::move(refusal), std::move(outputs));
    }
};

TEST_P(HandInsTest, PrepaymentsHandedInOnce)
{
    // Today at 08:00 in the stored timestamp format. H3 and H4 therefore fall after any fixed past
    // end day, and only the hand-in up to tomorrow's midnight takes them.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 08:00:00"));
    // H5 belongs to another operator and H6 already sits in balance 99. The checks below show that
    // neither is taken.
    LoadFixture({{PrepaymentRow(QStringLiteral("H1"), QStringLiteral("2026000001"), QStringLiteral("1"),
                                QStringLiteral("100")),
                  PrepaymentRow(QStringLiteral("H2"), QStringLiteral("2026000001"), QStringLiteral("4"),
                                QStringLiteral("200.5"), QStringLiteral("ZY1")),
                  PrepaymentRow(QStringLiteral("H3"), QStringLiteral("2026000002"), QStringLiteral("11"),
                                QStringLiteral("50.25"), {}, QStringLiteral("zs01"), today),
                  PrepaymentRow(QStringLiteral("H4"), QStringLiteral("2026000002"), QStringLiteral("10"),
                                QStringLiteral("10"), {}, QStringLiteral("zs01"), today),
                  PrepaymentRow(QStringLiteral("H5"), QStringLiteral("2026000002"), QStringLiteral("1"),
                                QStringLiteral("999"), {}, QStringLiteral("sf02")),
                  PrepaymentRow(QStringLiteral("H6"), QStringLiteral("2026000002"), QStringLiteral("1"),
                                QStringLiteral("888"), {}, QStringLiteral("zs01"),
                                QStringLiteral("2026-02-01 09:00:00"), 99)},
                 {}});
    const QString proc = QStringLiteral("Pro_Hosp_Payment_Balance");
    const QDate tomorrow = QDate::currentDate().addDays(1);
    // Day(tomorrow) is the latest end accepted, and it covers all of today; one day later is
    // refused. The first hand-in takes the two older rows, the repeat with the same end finds
    // nothing, and the last one takes today's two rows.
    RunCases({
        HandIn("an end day after today", proc, Day(tomorrow.addDays(1)), QStringLiteral("晚于今天")),
        HandIn("nothing before the first day", proc, Day(QDate(2026, 3, 1)),
               QStringLiteral("截止 2026-02-28 没有需要缴款的住院预收")),
        HandIn("without the cashier's code", proc, Day(tomorrow), QStringLiteral("Pro_Hosp_Payment_Balance"),
               Clerk()),
        HandIn("up to the first of March", proc, Day(QDate(2026, 3, 2))),
        HandIn("the same again", proc, Day(QDate(2026, 3, 2)), QStringLiteral("没有需要缴款的住院预收")),
        HandIn("up to today", proc, Day(tomorrow)),
    });
    // The first bill holds two rows, 100 + 200.5 = 300.5, split between two channels. The second
    // holds 10 + 50.25 = 60.25. Each EndDate is the midnight that was sent.
    EXPECT_EQ(Rows(QStringLiteral(
                       "SELECT BalanceTypeID, BalanceOpID, BillCount, ReturnCount, SumMoney, CashMoney, "
                       "PosMoney, ZFBMoney, WXMoney, EndDate FROM Fee_Balance WHERE BalanceTypeID = 2 ORDER "
                       "BY BalanceID"))
                  .join(u'\n')
                  .toStdString(),
              QStringList({QStringLiteral("2|zs01|2|0|300.5|100|200.5|0|0|2026-03-02 00:00:00"),
                           QStringLiteral("2|zs01|2|0|60.25|0|0|10|50.25|") +
                               Day(tomorrow).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))})
                  .join(u'\n')
                  .toStdString());
    // Each row in one bill; another operator's and an earlier bill's rows untouched.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT p.PayID FROM Hosp_Payment p JOIN Fee_Balance b ON b.BalanceID = p.BalanceID "
                  "AND b.BalanceTypeID = 2 ORDER BY b.BalanceID, p.PayID")),
              QStringList(
                  {QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("H3"), QStringLiteral("H4")}));
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT PayID, BalanceID FROM Hosp_Payment WHERE PayID IN ('H5', 'H6') ORDER BY "
                            "PayID")),
        QStringList({QStringLiteral("H5|0"), QStringLiteral("H6|99")}));

    // Cancelling the first bill at the finance office gives its rows back through type 2.
    const QString first =
        Rows(QStringLiteral("SELECT MIN(BalanceID) FROM Fee_Balance WHERE BalanceTypeID = 2")).front();
    // From here on the calls go to the clinic service, made by a finance operator at another
    // office holding a different right code.
    Service = QStringLiteral("OzyService_Clinic");
    // Cancels the earliest type-2 bill by its id. Only H1 and H2 return to BalanceID 0, while the
    // second bill keeps H3 and H4.
    RunCase(Exec("the cancel",
                 HospCaller(QStringLiteral("zs01"), QStringLiteral("0303"), {QStringLiteral("3010")}),
                 QStringLiteral("Pro_Fee_Balance_Cancel"), {{QStringLiteral("BalanceID"), first.toInt()}}));
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT PayID, BalanceID FROM Hosp_Payment WHERE PayID IN ('H1', 'H2') ORDER BY "
                            "PayID")),
        QStringList({QStringLiteral("H1|0"), QStringLiteral("H2|0")}));
}

TEST_P(HandInsTest, SettlementsBalanceToTheCharges)
{
    // Each amount list follows the column order given in Settlement. S4 carries OnAccount 1 yet is
    // still handed in, unlike S5.
    LoadFixture(
        {{// 1000 - 10 discount - 600 prepaid = 390 due; 400 received, 10 back.
          Settlement(QStringLiteral("S1"), 1,
                     QStringLiteral("1000, 10, 0, 600, 0, 0, 390, 400, 10, 10, 0, 0, 0")),
          // Prepayments above the charges: 50 back, 30 of it to the card.
          Settlement(QStringLiteral("S2"), 1,
                     QStringLiteral("150, 0, 80.5, 100, 19.5, 0, -50, 0, 50, 20, 30, 0, 0")),
          Settlement(QStringLiteral("S3"), 2, QStringLiteral("77, 0, 0, 0, 0, 0, 77, 77, 0, 0, 0, 0, 0")),
          // An on-account invoice of 500 signed with 200 prepaid and 300 cash.
          Settlement(QStringLiteral("S4"), 1,
                     QStringLiteral("800, 0, 0, 300, 500, 0, 0, 0, 0, 0, 0, 200, 300"), 1),
          Settlement(QStringLiteral("S5"), 3, QStringLiteral("90, 0, 0, 0, 90, 0, 0, 0, 0, 0, 0, 0, 0"), 1),
          Settlement(QStringLiteral("S6"), 1, QStringLiteral("66, 0, 0, 0, 0, 0, 66, 66, 0, 0, 0, 0, 0"), 0,
                     QStringLiteral("sf02"))},
         {}});
    const QString proc = QStringLiteral("Pro_Hosp_FeeMaster_Balance");
    const QDate tomorrow = QDate::currentDate().addDays(1);
    // The second hand-in with the same end finds every eligible settlement already stamped with a
    // BalanceID, so it is refused.
    RunCases({
        HandIn("the settlements", proc, Day(tomorrow)),
        HandIn("again", proc, Day(tomorrow), QStringLiteral("没有需要缴款的住院结算")),
    });
    // By hand: SumMoney 1000 + 150 + 800 = 1950 = discount 10 + insurance 80.5 + prepaid and
    // other payments (600 + 100 + 19.5 + 300 + 200 = 1219.5) + cash received less returned
    // (400 - 10, 0 - 20, the signed 300: 670) + card returned (-30). S3 is cancelled (counted,
    // no money), S5 still on account and S6 another operator's.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT BillCount, ReturnCount, SumMoney, DiscountMoney, YBMoney, ETCMoney, "
                  "CashMoney, PosMoney, ZFBMoney, WXMoney FROM Fee_Balance WHERE BalanceTypeID = 3")),
              QStringList{QStringLiteral("3|1|1950|10|80.5|1219.5|670|-30|0|0")});
    // The four handed-in rows carry the new BalanceID, the cancelled S3 among them. S5 and S6 keep
    // 0.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT HospFeeID FROM Hosp_FeeMaster WHERE BalanceID > 0 ORDER BY HospFeeID")),
        QStringList(
            {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"), QStringLiteral("S4")}));
}

// Both tests run once per database kind.
INSTANTIATE_TEST_SUITE_P(Db, HandInsTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
