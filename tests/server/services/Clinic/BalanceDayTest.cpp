// A day at the counters handed in, on SQLite and PostgreSQL: the clerk registers through
// "Pro_Clin_Reg" (cash, WeChat with its payment, bank card) and returns one, the cashier's
// invoices and a refund are fixture rows; each hand-in's totals equal the table worked out by
// hand, a cancel gives every record back, the records are handed in again with a later one,
// the finance office checks the hand-in, and a checked hand-in stays as it is.

#include "tests/server/services/Clinic/BalanceFixture.h"

#include <QDateTime>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Today's prefix plus a four-digit counter, so Number(2) is Today() followed by 0002.
// Registrations made through Pro_Clin_Reg are expected to receive these numbers in the order they
// are made.
QString Number(int n)
{
    return Today() + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// Packs one step for RunCases. refusal is the text the call is expected to be refused with, and
// after lists the rows to compare once it has run.
HarnessCase Step(std::string name, HarnessCaller who, const QString& procedure, HarnessValues inputs,
                 std::vector<HarnessRows> after = {}, QString refusal = {}, HarnessValues outputs = {})
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(who);
    c.Target = procedure;
    c.Inputs = std::move(inputs);
    c.After = std::move(after);
    c.Refusal = std::move(refusal);
    c.Outputs = std::move(outputs);
    return c;
}

// ClinID goes in empty, so the server assigns the number. The registration type and pay type are
// passed as their codes.
HarnessCase Register(std::string name, const char* type, const char* payType)
{
    return Step(
        std::move(name), RegClerk(), QStringLiteral("Pro_Clin_Reg"),
        {{QStringLiteral("ClinID"), QString()},
         {QStringLiteral("Xml"), RecordXml({{QStringLiteral("PatientName"), QStringLiteral("病人")},
                                            {QStringLiteral("RegType"), QString::fromLatin1(type)},
                                            {QStringLiteral("PayTypeID"), QString::fromLatin1(payType)}})}});
}

// The hand-in of today's records (the client sends tomorrow at 00:00) under the number the
// counter gives next.
HarnessCase HandIn(std::string name, HarnessCaller who, const QString& procedure, int expectedID,
                   std::vector<HarnessRows> after, QString refusal = {})
{
    // Only a hand-in that goes through is checked for its new BalanceID. A refused one expects no
    // output.
    HarnessValues outputs;
    if (refusal.isEmpty())
        outputs = {{QStringLiteral("BalanceID"), expectedID}};
    return Step(std::move(name), std::move(who), procedure,
                {{QStringLiteral("EndDate"), QDateTime(QDate::currentDate().addDays(1), QTime(0, 0))},
                 {QStringLiteral("Memo"), QString()},
                 {QStringLiteral("BalanceID"), 0}},
                std::move(after), std::move(refusal), std::move(outputs));
}

// Builds steps for the check and the cancel, which take only the hand-in's number.
HarnessCase ById(std::string name, HarnessCaller who, const char* procedure, int balanceID,
                 std::vector<HarnessRows> after, QString refusal = {})
{
    return Step(std::move(name), std::move(who), QString::fromLatin1(procedure),
                {{QStringLiteral("BalanceID"), balanceID}}, std::move(after), std::move(refusal));
}

// Type, operator, counts, sums (gross, returns, cash, card, Alipay, WeChat, insurance,
// discount, other), CheckSign: worked out by hand from the records below.
struct Totals
{
    // Id is the BalanceID the hand-in should get. Row is the pipe-joined line TotalsOf is expected
    // to read back.
    int Id;
    const char* Row;
};

} // namespace

class BalanceDayTest : public BalanceHarness
{
};

TEST_P(BalanceDayTest, RegistrationsHandedInCancelledAndHandedInAgain)
{
    const QString reg = QStringLiteral("Pro_Clin_Reg_Balance");
    // BalanceID marks the hand-in that took a registration, and ReturnBalanceID the one that took
    // its return.
    const QString regBalances =
        QStringLiteral("SELECT ClinID, BalanceID, ReturnBalanceID FROM Clin_Reg ORDER BY ClinID");
    // A 6 cash, B 20 WeChat (paid on the terminal), C 55 bank card, D 12 cash returned; then E 6.
    const Totals first{1, "0|gh01|4|1|93|12|6|55|0|20|0|0|0|0"};
    // E adds one cash bill of 6, giving 5 bills, gross 99 and cash 12. The number is 2 because the
    // cancelled hand-in 1 is not given out again.
    const Totals second{2, "0|gh01|5|1|99|12|12|55|0|20|0|0|0|0"};
    // The steps build on each other. The refused hand-in leaves no row 2. The cancel sets every
    // BalanceID, ReturnBalanceID and the payment's BalanceID back to 0, so the next hand-in takes
    // all five registrations. The cancel after the check is refused, with the five still marked 2.
    RunCases({
        Register("A", "01", "1"),
        Register("B", "03", "11"),
        Step("B's payment number", RegClerk(), QStringLiteral("Pro_Clin_Payment_GetID"),
             {{QStringLiteral("PayID"), QString()}}, {}, {},
             {{QStringLiteral("PayID"), QString(Today() + QStringLiteral("000001"))}}),
        Step(
            "B's payment", RegClerk(), QStringLiteral("Pro_Clin_Payment_Add"),
            {{QStringLiteral("PayID"), QString(Today() + QStringLiteral("000001"))},
             {QStringLiteral("Xml"), RecordXml({{QStringLiteral("PayID"), Today() + QStringLiteral("000001")},
                                                {QStringLiteral("ClinID"), Number(2)},
                                                {QStringLiteral("PayTypeID"), QStringLiteral("11")},
                                                {QStringLiteral("PayMoney"), QStringLiteral("20")},
                                                {QStringLiteral("RegSign"), QStringLiteral("1")},
                                                {QStringLiteral("PowerTranID"), QStringLiteral("T1")}})}}),
        Register("C", "04", "4"),
        Register("D", "05", "1"),
        Step("D returned", RegClerk(), QStringLiteral("Pro_Clin_Reg_Return"),
             {{QStringLiteral("ClinID"), Number(4)}}),
        HandIn("the day handed in", RegClerk(), reg, first.Id,
               {{TotalsOf(first.Id), {QString::fromLatin1(first.Row)}},
                {regBalances,
                 {Number(1) + QStringLiteral("|1|0"), Number(2) + QStringLiteral("|1|0"),
                  Number(3) + QStringLiteral("|1|0"), Number(4) + QStringLiteral("|1|1")}},
                {QStringLiteral("SELECT BalanceID FROM Clin_Payment"), {QStringLiteral("1")}}}),
        HandIn("nothing left to hand in", RegClerk(), reg, 0, {{TotalsOf(2), {}}},
               QStringLiteral("没有需要缴款的挂号记录")),
        ById("the clerk cancels it", RegClerk(), "Pro_Fee_Balance_Cancel", first.Id,
             {{TotalsOf(first.Id), {}},
              {regBalances,
               {Number(1) + QStringLiteral("|0|0"), Number(2) + QStringLiteral("|0|0"),
                Number(3) + QStringLiteral("|0|0"), Number(4) + QStringLiteral("|0|0")}},
              {QStringLiteral("SELECT BalanceID FROM Clin_Payment"), {QStringLiteral("0")}}}),
        Register("E", "02", "1"),
        HandIn("handed in again with E", RegClerk(), reg, second.Id,
               {{TotalsOf(second.Id), {QString::fromLatin1(second.Row)}},
                {QStringLiteral("SELECT COUNT(*) FROM Clin_Reg WHERE BalanceID = 2"), {QStringLiteral("5")}},
                {QStringLiteral("SELECT BalanceID FROM Clin_Payment"), {QStringLiteral("2")}}}),
        ById("finance checks it", Finance(), "Pro_Fee_Balance_Check", second.Id,
             {{QStringLiteral("SELECT CheckSign, CheckOpID FROM Fee_Balance WHERE BalanceID = 2"),
               {QStringLiteral("1|cw01")}}}),
        ById("a checked hand-in is not cancelled", RegClerk(), "Pro_Fee_Balance_Cancel", second.Id,
             {{QStringLiteral("SELECT COUNT(*) FROM Clin_Reg WHERE BalanceID = 2"), {QStringLiteral("5")}}},
             QStringLiteral("已审核，不能取消")),
    });
}

TEST_P(BalanceDayTest, ChargesHandedInCancelledAndHandedInAgain)
{
    // F1 100 less 10 discount, 30 by card, 60 cash; F2 50.5 with 20.5 insurance, 10 WeChat, 20
    // cash, refunded whole by R; F3 35.25 by Alipay; sf02's invoice is not sf01's to hand in.
    LoadFixture(
        {{InvoiceRow(Number(1), QStringLiteral("sf01"), 0, {"100", "60", "30", "10"}),
          InvoiceRow(Number(2), QStringLiteral("sf01"), 0, {"50.5", "20", "0", "0", "20.5", "10"}),
          InvoiceRow(Number(3), QStringLiteral("sf02"), 0, {"12", "12"}),
          InvoiceRow(Number(4), QStringLiteral("sf01"), 0, {"35.25", "0", "0", "0", "0", "0", "35.25"}),
          InvoiceRow(Number(5), QStringLiteral("sf01"), 1, {"-50.5", "-20", "0", "0", "-20.5", "-10"})},
         {}});
    const QString fee = QStringLiteral("Pro_Clin_Fee_Balance");
    const QString feeBalances =
        QStringLiteral("SELECT ClinFeeID, BalanceID FROM Clin_FeeMaster ORDER BY ClinFeeID");
    // Worked: the bills are F1 + F2 + F4 = 100 + 50.5 + 35.25 = 185.75, and R is one return of
    // 50.5. Cash is 60 + 20 - 20 = 60, card 30 and Alipay 35.25. WeChat (10 - 10) and insurance
    // (20.5 - 20.5) are both 0, and the discount is 10. F3 is sf02's and stays out.
    const Totals first{1, "1|sf01|3|1|185.75|50.5|60|30|35.25|0|0|10|0|0"};
    // A card charge after the cancel: F6 8.8 by card.
    const Totals second{3, "1|sf01|4|1|194.55|50.5|60|38.8|35.25|0|0|10|0|0"};
    // sf02's hand-in takes only F3, with 12 in cash. sf01's cancel frees F1, F2, F4 and R but
    // leaves F3 marked 2.
    RunCases({
        HandIn("the cashier's day", FeeCashier(), fee, first.Id,
               {{TotalsOf(first.Id), {QString::fromLatin1(first.Row)}},
                {feeBalances,
                 {Number(1) + QStringLiteral("|1"), Number(2) + QStringLiteral("|1"),
                  Number(3) + QStringLiteral("|0"), Number(4) + QStringLiteral("|1"),
                  Number(5) + QStringLiteral("|1")}}}),
        HandIn("sf02 hands in the one invoice", FeeCashier(QStringLiteral("sf02")), fee, 2,
               {{TotalsOf(2), {QStringLiteral("1|sf02|1|0|12|0|12|0|0|0|0|0|0|0")}}}),
        ById("sf01 cancels", FeeCashier(), "Pro_Fee_Balance_Cancel", first.Id,
             {{TotalsOf(first.Id), {}},
              {feeBalances,
               {Number(1) + QStringLiteral("|0"), Number(2) + QStringLiteral("|0"),
                Number(3) + QStringLiteral("|2"), Number(4) + QStringLiteral("|0"),
                Number(5) + QStringLiteral("|0")}}}),
    });
    // Loaded between the two runs, so F6 exists only after the cancel, as a charge made later that
    // day.
    LoadFixture({{InvoiceRow(Number(6), QStringLiteral("sf01"), 0, {"8.8", "0", "8.8"})}, {}});
    // The second hand-in takes F1, F2, F4, R and F6, five rows. After the check, another hand-in
    // finds nothing left and is refused.
    RunCases({
        HandIn("handed in again with the card charge", FeeCashier(), fee, second.Id,
               {{TotalsOf(second.Id), {QString::fromLatin1(second.Row)}},
                {QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster WHERE BalanceID = 3"),
                 {QStringLiteral("5")}}}),
        ById("finance checks it", Finance(), "Pro_Fee_Balance_Check", second.Id,
             {{QStringLiteral("SELECT CheckSign FROM Fee_Balance WHERE BalanceID = 3"),
               {QStringLiteral("1")}}}),
        HandIn("nothing left", FeeCashier(), fee, 0, {}, QStringLiteral("没有需要缴款的发票")),
    });
}

INSTANTIATE_TEST_SUITE_P(Db, BalanceDayTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
