// Charging and refunds from many logged-in desks at once, on SQLite and PostgreSQL: twenty
// cashiers charging twenty patients (numbers unique, each invoice its lines, the day's invoices
// the charged prescriptions), two cashiers locking one patient (one proceeds; the other once
// the first has logged out), and two refunds of one invoice (one refund invoice).

#include "tests/server/services/Clinic/ChargingFixture.h"
#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/TestHashers.h"

#include <QSet>
#include <QSqlQuery>

#include <mutex>

using namespace testsupport;
using ozyserver::CurrencyFromSql;
using ozyserver::DatabaseKind;

namespace {

// Number of desks, of patients and of expected invoices alike. Each patient ID pads the desk index
// to two digits, so the value must stay below 100 for every ID to keep 12 characters.
constexpr int Cashiers = 20;

// The code list every cashier desk logs in with, the same three codes the fixture gives Cashier1
// and Cashier2.
const QStringList CashierCodes{QStringLiteral("403010"), QStringLiteral("403020"), QStringLiteral("9258")};

// Wraps a Currency as a Variant so money can sit in HarnessValues beside strings and ints; M({})
// passes a default Currency, which the forms below use for every amount they leave at zero.
rtl::Variant M(const rtl::Currency& c)
{
    return rtl::VarFromCurrency(c);
}

// Copies each name/value pair, in order, into the array Execute takes; inputs and output slots
// travel in the same array.
da::TDADataParameterArray Params(const HarnessValues& values)
{
    da::TDADataParameterArray a;
    for (const auto& [name, value] : values)
        a.push_back({name, value});
    return a;
}

// Executes one procedure and returns the named output as Currency, or a default Currency when
// output is empty. A refusal from Execute comes out as an exception, which the lock test's
// EXPECT_THROW relies on.
rtl::Currency Call(ConcurrentClient& c, const QString& procedure, const HarnessValues& inputs,
                   const QString& output)
{
    da::TDADataParameterArray out;
    c.Execute(procedure, Params(inputs), out);
    return output.isEmpty() ? rtl::Currency() : rtl::VarToCurr(ConcurrentClient::Output(out, output));
}

// The charging counter's road for one patient paying cash: amounts, check, lock, check, take.
QString ChargeInCash(ConcurrentClient& c, const QString& clinID, const QString& recipes)
{
    // Every step names the charge by patient and prescription list; each request starts again from
    // this pair and adds its own values.
    const HarnessValues list{{QStringLiteral("ClinID"), clinID}, {QStringLiteral("RecipeIDList"), recipes}};
    HarnessValues in = list;
    // SumPrice goes in as 0 only to give the procedure an output slot to fill.
    in.push_back({QStringLiteral("SumPrice"), 0});
    const rtl::Currency sum =
        Call(c, QStringLiteral("Pro_Clin_Fee_CalcRecipePrice"), in, QStringLiteral("SumPrice"));
    in = list;
    // No card number and fee type 0; Discount is again an output slot, so the discount comes from
    // the rules for the patient's registration type.
    in.push_back({QStringLiteral("CardNum"), QString()});
    in.push_back({QStringLiteral("FeeTypeID"), 0});
    in.push_back({QStringLiteral("Discount"), 0});
    const rtl::Currency discount =
        Call(c, QStringLiteral("Pro_Clin_Fee_CalcDiscount"), in, QStringLiteral("Discount"));
    // The pre-check runs before the lock and the full check after it, so TakeCheck and Take work
    // on prescriptions this desk already holds.
    Call(c, QStringLiteral("Pro_Clin_Fee_TakeCheck_Before"), list, {});
    Call(c, QStringLiteral("Pro_Clin_RecMaster_Lock"), list, {});
    // Everything not discounted is paid in cash; every other payment kind is sent as zero.
    const rtl::Currency cash = sum - discount;
    // Takes the whole part of the cash down to a multiple of 50 and adds 50, so a non-negative
    // cash amount is always exceeded: 83.5 gives 83 / 50 = 1, (1 + 1) * 50 = 100 and change 16.5;
    // exactly 100 gives 150.
    const rtl::Currency received = rtl::Currency(((cash.Trunc() / 50) + 1) * 50);
    HarnessValues form = list;
    for (const auto& [name, value] :
         std::initializer_list<std::pair<const char*, rtl::Variant>>{{"FeeTypeID", 0},
                                                                     {"YBID", 0},
                                                                     {"SumPrice", M(sum)},
                                                                     {"CashMoney", M(cash)},
                                                                     {"DiscountMoney", M(discount)},
                                                                     {"YBMoney", M({})},
                                                                     {"PosMoney", M({})},
                                                                     {"ETCMoney1", M({})},
                                                                     {"ETCMoney2", M({})},
                                                                     {"ETCMoney3", M({})},
                                                                     {"GetMoney", M(received)},
                                                                     {"ChargeMoney", M(received - cash)}})
        form.push_back({QLatin1String(name), value});
    // The check gets the same form the take will get, minus ClinFeeID.
    Call(c, QStringLiteral("Pro_Clin_Fee_TakeCheck"), form, {});
    // ClinFeeID goes in front as the empty output slot for the invoice number; Call is not used
    // because the number is text, not money.
    form.insert(form.begin(), {QStringLiteral("ClinFeeID"), QString()});
    da::TDADataParameterArray out;
    c.Execute(QStringLiteral("Pro_Clin_Fee_Take"), Params(form), out);
    // Returns the new invoice number; a refusal at any earlier step throws out of this function
    // before the take.
    return rtl::VarToStr(ConcurrentClient::Output(out, QStringLiteral("ClinFeeID")));
}

} // namespace

// Concurrency fixture: the charging harness with a counting hasher, run once per database kind by
// the instantiation at the end.
class ChargingConcurrencyTest : public ChargingHarness
{
protected:
    // Installs the counting hasher before the base setup runs, so it is already in place for
    // everything that setup does.
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>(); // the desks log in one after another
        ChargingHarness::SetUp();
    }
};

TEST_P(ChargingConcurrencyTest, TwentyCashiersChargeTwentyPatients)
{
    // Patient i: two prescriptions of (i % 3) + 1 and 2 lines; expert registrations (a 5%
    // discount) for the even ones.
    QStringList sql;
    // Detail IDs begin at 1001 through the pre-increment and prescription IDs at 1000, clear of
    // the fixture's 1 to 6 and 101 to 105; the queries below filter RecipeID >= 1000 for the same
    // reason.
    int detail = 1000;
    for (int i = 0; i < Cashiers; ++i) {
        // Zero-pads the index to two digits, e.g. i = 7 ends in 07, giving a 12-character ID; the
        // desk with the same index rebuilds this exact ID below.
        const QString clinID = QStringLiteral("2026121402%1").arg(i, 2, 10, QLatin1Char('0'));
        sql << ChargingRegSql(clinID, i % 2 == 0 ? QStringLiteral("03") : QStringLiteral("01"));
        for (int r = 0; r < 2; ++r) {
            // Patient i owns prescriptions 1000 + 2i and 1001 + 2i, e.g. patient 3 owns 1006 and
            // 1007.
            const int recipe = 1000 + i * 2 + r;
            sql << ChargingRecipeSql(recipe, clinID);
            // The first prescription gets i % 3 + 1 lines (1, 2 or 3) and the second always 2, so
            // patient 4 has 2 + 2 lines.
            for (int l = 0; l < (r == 0 ? i % 3 + 1 : 2); ++l) {
                const QByteArray quan = QByteArray::number(l + 1);
                // Unit prices carry four decimals and differ per patient and line, e.g. i = 2, l =
                // 1 gives 5.5115. The line sum is worked out in Currency as price × quantity (here
                // 5.5115 × 2), so the stored SumPrice compares exactly with the server's own
                // arithmetic.
                const QByteArray price = QByteArray::number(3.1415 + i + l * 0.37, 'f', 4);
                const QByteArray sum =
                    (rtl::Currency::Parse(QString::fromLatin1(price)) * std::int64_t(l + 1))
                        .ToString()
                        .toLatin1();
                sql << ChargingLineSql(
                    {++detail, recipe, quan.constData(), price.constData(), sum.constData()});
            }
        }
    }
    LoadFixture({sql, {}});
    ConcurrentClients desks(*m_server, Cashiers, Service, QStringLiteral("0302"), CashierCodes);
    std::mutex lock;
    QStringList numbers;
    // Each desk charges only the patient at its own index, so desks never compete for the same
    // prescriptions; what they share is invoice numbering and the tables written.
    desks.Run([&](ConcurrentClient& c) {
        const QString clinID = QStringLiteral("2026121402%1").arg(c.Index, 2, 10, QLatin1Char('0'));
        const QString fee = ChargeInCash(
            c, clinID, QStringLiteral("%1,%2").arg(1000 + c.Index * 2).arg(1000 + c.Index * 2 + 1));
        // The callback may run for several desks at once; the mutex guards the shared list of
        // numbers.
        std::lock_guard<std::mutex> g(lock);
        numbers << fee;
    });
    // Stops before the counts if any desk failed, printing every desk's error.
    ASSERT_TRUE(desks.Errors().isEmpty()) << desks.Errors().join(u'\n').toStdString();
    ASSERT_EQ(numbers.size(), Cashiers);
    // Twenty numbers with fewer distinct values would mean two desks got the same invoice number.
    EXPECT_EQ(QSet<QString>(numbers.cbegin(), numbers.cend()).size(), Cashiers)
        << "a number handed out twice";
    // Every number is today's prefix followed by a sequence part, 12 characters in all, the shape
    // TodayFee builds.
    for (const QString& n : numbers)
        EXPECT_TRUE(n.startsWith(Today()) && n.size() == 12) << n.toStdString();
    // Each invoice equals its lines; together they are the charged prescriptions' lines.
    QSqlQuery q = m_server->GetDatabase().Exec(
        QStringLiteral("SELECT ClinFeeID, SumPrice, DiscountMoney, CashMoney FROM "
                       "Clin_FeeMaster"));
    // Adds up the pre-discount totals of all invoices. The harness emptied Clin_FeeMaster in
    // SetUp, so every row was written by these desks, and each must have CashMoney = SumPrice −
    // DiscountMoney because ChargeInCash pays the rest in cash.
    rtl::Currency invoices;
    int count = 0;
    while (q.next()) {
        ++count;
        const QString id = q.value(0).toString();
        const rtl::Currency sum = CurrencyFromSql(q.value(1));
        EXPECT_EQ(CurrencyFromSql(q.value(3)), sum - CurrencyFromSql(q.value(2))) << id.toStdString();
        rtl::Currency lines;
        // Sums the invoice's own fee lines, which must add up to its undiscounted SumPrice.
        for (const QString& v :
             Rows(QStringLiteral("SELECT SumPrice FROM Clin_FeeDetail WHERE ClinFeeID = ?"), {id}))
            lines += rtl::Currency::Parse(v);
        EXPECT_EQ(lines, sum) << id.toStdString();
        invoices += sum;
    }
    // Exactly one invoice per desk: no charge is left without an invoice and none is written
    // twice.
    EXPECT_EQ(count, Cashiers);
    rtl::Currency charged;
    // Totals the lines of every test prescription now marked charged, leaving out the fixture's
    // charged 105. Equality with the invoices' total means nothing was charged twice or lost.
    for (const QString& v :
         Rows(QStringLiteral("SELECT d.SumPrice FROM Clin_RecDetail d JOIN Clin_RecMaster m ON "
                             "m.RecipeID = d.RecipeID WHERE m.ChargeSign = 1 AND m.RecipeID >= 1000")))
        charged += rtl::Currency::Parse(v);
    EXPECT_EQ(invoices, charged);
    // No test prescription may stay uncharged or still locked after its charge.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*) FROM Clin_RecMaster WHERE RecipeID >= 1000 AND (ChargeSign <> 1 OR "
                  "LockSign <> 0)")),
              QStringList{QStringLiteral("0")});
}

TEST_P(ChargingConcurrencyTest, TwoCashiersLockingOnePatient)
{
    // Two desks contend for A's prescriptions 101 and 102.
    ConcurrentClients desks(*m_server, 2, Service, QStringLiteral("0302"), CashierCodes);
    const HarnessValues list{{QStringLiteral("ClinID"), RegA},
                             {QStringLiteral("RecipeIDList"), QStringLiteral("101,102")}};
    // Ten rounds give the race several chances to let both locks through; each round must end with
    // the lock released.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        std::mutex lock;
        QList<int> winners;
        // Only a desk whose Lock call returns is recorded; the other desk's exception ends its
        // callback and lands in Errors().
        desks.Run([&](ConcurrentClient& c) {
            Call(c, QStringLiteral("Pro_Clin_RecMaster_Lock"), list, {});
            std::lock_guard<std::mutex> g(lock);
            winners << c.Index;
        });
        // Exactly one winner and one error per round; the assertions take Errors() to reflect only
        // this round's Run.
        ASSERT_EQ(winners.size(), 1);
        ASSERT_EQ(desks.Errors().size(), 1);
        // The loser's message must carry the same refusal fragment that the ReturnApply check in
        // the last test looks for.
        EXPECT_TRUE(desks.Errors().first().contains(QStringLiteral("正由")))
            << desks.Errors().first().toStdString();
        // Both prescriptions must name the winner's operator and no other, so a lock split across
        // the two desks fails here.
        EXPECT_EQ(
            Rows(QStringLiteral("SELECT DISTINCT LockOpID FROM Clin_RecMaster WHERE RecipeID IN (101, 102)")),
            QStringList{desks.At(winners.first()).OpID});
        // Releasing before the next round lets both desks start again from unlocked prescriptions.
        Call(desks.At(winners.first()), QStringLiteral("Pro_Clin_RecMaster_UnLock"), list, {});
    }
    // The holder's session ends: its lock no longer stands in the way.
    Call(desks.At(0), QStringLiteral("Pro_Clin_RecMaster_Lock"), list, {});
    // While desk 0 is logged in, its lock still refuses desk 1.
    EXPECT_THROW(Call(desks.At(1), QStringLiteral("Pro_Clin_RecMaster_Lock"), list, {}), rtl::Exception);
    // Ending desk 0's session is the only change before desk 1 tries again; no unlock is called.
    desks.At(0).Remote.Logout();
    Call(desks.At(1), QStringLiteral("Pro_Clin_RecMaster_Lock"), list, {});
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT DISTINCT LockOpID FROM Clin_RecMaster WHERE RecipeID IN (101, 102)")),
        QStringList{desks.At(1).OpID});
}

TEST_P(ChargingConcurrencyTest, TwoRefundsOfOneInvoiceAtOnce)
{
    // Desk 0 first charges B's prescription 103 through the regular cash path, lock included,
    // giving the invoice both desks will refund.
    ConcurrentClients desks(*m_server, 2, Service, QStringLiteral("0302"), CashierCodes);
    // B's 103 (50.00) charged in cash, then both desks refund it whole at once.
    const QString fee = ChargeInCash(desks.At(0), RegB, QStringLiteral("103"));
    std::mutex lock;
    QStringList refunds;
    // Each desk runs the whole refund flow: mark the invoice for a whole return, price the return,
    // take the refund. Whichever step refuses, that desk adds nothing to refunds.
    desks.Run([&](ConcurrentClient& c) {
        Call(c, QStringLiteral("Pro_Clin_Fee_ReturnApply"),
             {{QStringLiteral("ClinFeeID"), fee}, {QStringLiteral("WholeReturn"), 1}}, {});
        const rtl::Currency sum = Call(c, QStringLiteral("Pro_Clin_Fee_CalcReturnPrice"),
                                       {{QStringLiteral("ClinFeeID"), fee}, {QStringLiteral("SumPrice"), 0}},
                                       QStringLiteral("SumPrice"));
        // The full return price goes out as both CashMoney and ChargeMoney with nothing received,
        // every other channel zero and no payments listed; NewFeeID is the output slot for the
        // refund number.
        const HarnessValues form{
            {QStringLiteral("NewFeeID"), QString()}, {QStringLiteral("OldFeeID"), fee},
            {QStringLiteral("SumPrice"), M(sum)},    {QStringLiteral("DiscountMoney"), M({})},
            {QStringLiteral("CashMoney"), M(sum)},   {QStringLiteral("YBMoney"), M({})},
            {QStringLiteral("PosMoney"), M({})},     {QStringLiteral("ETCMoney1"), M({})},
            {QStringLiteral("ETCMoney2"), M({})},    {QStringLiteral("ETCMoney3"), M({})},
            {QStringLiteral("ETCType1"), QString()}, {QStringLiteral("ETCCode1"), QString()},
            {QStringLiteral("ETCType2"), QString()}, {QStringLiteral("ETCCode2"), QString()},
            {QStringLiteral("GetMoney"), M({})},     {QStringLiteral("ChargeMoney"), M(sum)},
            {QStringLiteral("PayIDList"), QString()}};
        da::TDADataParameterArray out;
        c.Execute(QStringLiteral("Pro_Clin_Fee_Return"), Params(form), out);
        std::lock_guard<std::mutex> g(lock);
        refunds << rtl::VarToStr(ConcurrentClient::Output(out, QStringLiteral("NewFeeID")));
    });
    // One refund goes through and one desk is refused, so no second refund invoice appears.
    EXPECT_EQ(refunds.size(), 1);
    EXPECT_EQ(desks.Errors().size(), 1);
    // The database agrees: exactly one refund invoice points back at the original.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster WHERE ReturnSign = 1 AND OldFeeID = ?"),
             {fee}),
        QStringList{QStringLiteral("1")});
    // The original must be left in ReturnState 2, the value this whole return is expected to set.
    EXPECT_EQ(Rows(QStringLiteral("SELECT ReturnState FROM Clin_FeeMaster WHERE ClinFeeID = ?"), {fee}),
              QStringList{QStringLiteral("2")});
    // Every line of the original must be returned in full, no more and no less; a double refund
    // would show as ReturnedQuan differing from Quan.
    EXPECT_EQ(Rows(QStringLiteral(
                       "SELECT COUNT(*) FROM Clin_FeeDetail WHERE ClinFeeID = ? AND ReturnedQuan <> Quan"),
                   {fee}),
              QStringList{QStringLiteral("0")});
}

// One desk end to end: register a patient, take a WeChat payment, charge the doctor's two
// prescriptions in cash and WeChat, count a print, refund one prescription with the WeChat
// payment ticked; the invoices, the payments and the cash add up.
TEST_P(ChargingConcurrencyTest, RegisterChargePrintAndRefundPart)
{
    // The only desk here given 4010 besides the cashier codes, and the only one that registers a
    // patient.
    ConcurrentClients desks(
        *m_server, 1, Service, QStringLiteral("0302"),
        {QStringLiteral("4010"), QStringLiteral("403010"), QStringLiteral("403020"), QStringLiteral("9258")});
    ConcurrentClient& desk = desks.At(0);
    da::TDADataParameterArray out;
    // An empty ClinID is the output slot; the server assigns the 12-character registration number
    // checked below.
    desk.Execute(
        QStringLiteral("Pro_Clin_Reg"),
        Params({{QStringLiteral("ClinID"), QString()},
                {QStringLiteral("Xml"), RecordXml({{QStringLiteral("PatientName"), QStringLiteral("王五")},
                                                   {QStringLiteral("RegType"), QStringLiteral("01")},
                                                   {QStringLiteral("PayTypeID"), QStringLiteral("1")}})}}),
        out);
    const QString clinID = rtl::VarToStr(ConcurrentClient::Output(out, QStringLiteral("ClinID")));
    ASSERT_EQ(clinID.size(), 12);
    // Prescriptions 201 (2 × 15.5 = 31) and 202 (1 × 19 = 19) can only be loaded after
    // registration, since they need its ID: 50 due in all.
    LoadFixture({{ChargingRecipeSql(201, clinID), ChargingRecipeSql(202, clinID),
                  ChargingLineSql({21, 201, "2", "15.5", "31"}), ChargingLineSql({22, 202, "1", "19", "19"})},
                 {}});
    // The payment number comes from the server first, then serves both as PayID and inside the
    // record.
    desk.Execute(QStringLiteral("Pro_Clin_Payment_GetID"), Params({{QStringLiteral("PayID"), QString()}}),
                 out);
    const QString payID = rtl::VarToStr(ConcurrentClient::Output(out, QStringLiteral("PayID")));
    // Pay type 11 is the code the fixture uses for WeChat; RegSign 0 and CancelSign 0 leave the
    // payment open, like A's P1.
    desk.Execute(QStringLiteral("Pro_Clin_Payment_Add"),
                 Params({{QStringLiteral("PayID"), payID},
                         {QStringLiteral("Xml"),
                          RecordXml({{QStringLiteral("PayID"), payID},
                                     {QStringLiteral("ClinID"), clinID},
                                     {QStringLiteral("PayTypeID"), QStringLiteral("11")},
                                     {QStringLiteral("PayMoney"), QStringLiteral("20")},
                                     {QStringLiteral("RegSign"), QStringLiteral("0")},
                                     {QStringLiteral("CancelSign"), QStringLiteral("0")},
                                     {QStringLiteral("PowerTranID"), QStringLiteral("770001")}})}}),
                 out);
    // 50.00 due: 20.00 by WeChat, 30.00 in cash.
    const HarnessValues list{{QStringLiteral("ClinID"), clinID},
                             {QStringLiteral("RecipeIDList"), QStringLiteral("201,202")}};
    // The prescriptions are locked before the take, as in ChargeInCash; the pre-check and check
    // are left out here.
    Call(desk, QStringLiteral("Pro_Clin_RecMaster_Lock"), list, {});
    HarnessValues form = list;
    // 30 in cash plus 20 in ETCMoney2 cover the 50. With 50 handed over against 30 cash,
    // ChargeMoney is 20, the same received-minus-cash rule ChargeInCash follows.
    for (const auto& [name, value] :
         std::initializer_list<std::pair<const char*, const char*>>{{"SumPrice", "50"},
                                                                    {"CashMoney", "30"},
                                                                    {"DiscountMoney", "0"},
                                                                    {"YBMoney", "0"},
                                                                    {"PosMoney", "0"},
                                                                    {"ETCMoney1", "0"},
                                                                    {"ETCMoney2", "20"},
                                                                    {"ETCMoney3", "0"},
                                                                    {"GetMoney", "50"},
                                                                    {"ChargeMoney", "20"}})
        form.push_back({QLatin1String(name), M(rtl::Currency::Parse(QLatin1String(value)))});
    // Fee type, YBID and the empty ClinFeeID output slot come after the money, where ChargeInCash
    // puts ClinFeeID first.
    form.push_back({QStringLiteral("FeeTypeID"), 0});
    form.push_back({QStringLiteral("YBID"), 0});
    form.push_back({QStringLiteral("ClinFeeID"), QString()});
    desk.Execute(QStringLiteral("Pro_Clin_Fee_Take"), Params(form), out);
    const QString fee = rtl::VarToStr(ConcurrentClient::Output(out, QStringLiteral("ClinFeeID")));
    // Counting one print after the take raises PrintTimes from 0 to 1.
    Call(desk, QStringLiteral("Pro_Clin_Fee_Print_After"), {{QStringLiteral("ClinFeeID"), fee}}, {});
    EXPECT_EQ(Rows(QStringLiteral("SELECT PrintTimes FROM Clin_FeeMaster WHERE ClinFeeID = ?"), {fee}),
              QStringList{QStringLiteral("1")});
    // Prescription 202 comes back, the WeChat payment ticked: 19.00 back, 20.00 to WeChat, 1.00
    // taken in cash.
    Call(desk, QStringLiteral("Pro_Clin_Fee_ReturnApply"),
         {{QStringLiteral("ClinFeeID"), fee}, {QStringLiteral("WholeReturn"), 0}}, {});
    // Reads the prepared return lines to find 202's; value(0) yields an empty string if none
    // exists, and toLongLong turns that into 0.
    const QString line =
        Rows(QStringLiteral("SELECT FeeDetailID FROM Clin_FeeDetail_Return WHERE RecipeID = 202")).value(0);
    // Only the desk's session may mark or take over its preparation while it is logged in.
    const HarnessCaller sameOperator{
        desk.OpID, QStringLiteral("0302"), {QStringLiteral("403020"), QStringLiteral("9258")}};
    // Tries, as sameOperator through the harness, to set the line's ReturnQuan to 1, expecting the
    // given refusal text, or success when the text is empty.
    auto mark = [&](const QString& refusal) {
        RunCase(ChangeCase("mark 202", sameOperator, HarnessAction::Update,
                           QStringLiteral("Clin_FeeDetail_Return"), {{QStringLiteral("ReturnQuan"), 1.0}},
                           {{QStringLiteral("FeeDetailID"), line.toLongLong()}}, refusal, {}));
    };
    // Refused while the desk's session holds the preparation, even though the operator is the
    // same.
    mark(QStringLiteral("不是本次准备的"));
    const HarnessValues apply{{QStringLiteral("ClinFeeID"), fee}, {QStringLiteral("WholeReturn"), 0}};
    // ReturnApply from the harness is refused with the lock message too while the desk stays
    // logged in.
    EXPECT_TRUE(Refusal(sameOperator, QStringLiteral("Pro_Clin_Fee_ReturnApply"), apply)
                    .contains(QStringLiteral("正由")));
    // After logout the harness caller can take over: its ReturnApply succeeds and the mark then
    // goes through.
    desk.Remote.Logout();
    Run(sameOperator, QStringLiteral("Pro_Clin_Fee_ReturnApply"), apply);
    mark(QString());
    // Refund of 202: 19 comes back, but 20 goes back to WeChat through ETCMoney2, so the patient
    // pays 1 in cash. CashMoney −1 and GetMoney 1 record that, and PayIDList names the WeChat
    // payment being refunded.
    const HarnessValues refund{{QStringLiteral("NewFeeID"), QString()},
                               {QStringLiteral("OldFeeID"), fee},
                               {QStringLiteral("SumPrice"), M(rtl::Currency(19))},
                               {QStringLiteral("DiscountMoney"), M({})},
                               {QStringLiteral("CashMoney"), M(rtl::Currency(-1))},
                               {QStringLiteral("YBMoney"), M({})},
                               {QStringLiteral("PosMoney"), M({})},
                               {QStringLiteral("ETCMoney1"), M({})},
                               {QStringLiteral("ETCMoney2"), M(rtl::Currency(20))},
                               {QStringLiteral("ETCMoney3"), M({})},
                               {QStringLiteral("ETCType1"), QString()},
                               {QStringLiteral("ETCCode1"), QString()},
                               {QStringLiteral("ETCType2"), QString()},
                               {QStringLiteral("ETCCode2"), QString()},
                               {QStringLiteral("GetMoney"), M(rtl::Currency(1))},
                               {QStringLiteral("ChargeMoney"), M({})},
                               {QStringLiteral("PayIDList"), payID}};
    const QString back = rtl::VarToStr(
        Run(sameOperator, QStringLiteral("Pro_Clin_Fee_Return"), refund).value(QStringLiteral("NewFeeID")));
    // The refund gets a new number under today's eight-character prefix.
    EXPECT_EQ(back.left(8), Today());
    // Held now: 31.00 for prescription 201; in cash 30 + 1, nothing by WeChat.
    rtl::Currency sum, cash, wx;
    // Each row of a multi-column query comes back joined with '|'; both of the patient's invoices
    // are summed, original and refund.
    for (const QString& row :
         Rows(QStringLiteral("SELECT SumPrice, CashMoney, ETCMoney2 FROM Clin_FeeMaster WHERE "
                             "ClinID = ?"),
              {clinID})) {
        const QStringList v = row.split(u'|');
        sum += rtl::Currency::Parse(v[0]);
        cash += rtl::Currency::Parse(v[1]);
        wx += rtl::Currency::Parse(v[2]);
    }
    // 31 = 50 − 19, cash 31 = 30 + 1 and WeChat 0 = 20 − 20: the totals hold only if the refund
    // invoice carries amounts that cancel the original's.
    EXPECT_EQ(sum, rtl::Currency(31));
    EXPECT_EQ(cash, rtl::Currency(31));
    EXPECT_EQ(wx, rtl::Currency());
    rtl::Currency paid;
    // Once the WeChat payment is refunded, the patient's non-registration payments must net to
    // zero.
    for (const QString& v :
         Rows(QStringLiteral("SELECT PayMoney FROM Clin_Payment WHERE ClinID = ? AND RegSign = 0"), {clinID}))
        paid += rtl::Currency::Parse(v);
    EXPECT_EQ(paid, rtl::Currency());
}

// Every test runs once against SQLite and once against PostgreSQL, each with its own harness
// SetUp.
INSTANTIATE_TEST_SUITE_P(Db, ChargingConcurrencyTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
