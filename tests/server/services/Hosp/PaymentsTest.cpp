// Prepayments and payment lines on SQLite and PostgreSQL: numbers are issued once and used
// once, a prepayment needs money above 0 and a stay without a settlement, a payment line is
// refunded once by a negative line of exactly its amount, and every refusal changes nothing.

#include "tests/server/services/Hosp/HospMoneyFixture.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// A stay in state 10 that SetUp also gives settlement 202603050001. The refused prepayment quotes
// that number.
const QString Settled = QStringLiteral("2026000003");

// Builds the record the prepayment procedure takes. The record carries its own PayID, which must
// equal the number passed beside it, and the pay type defaults to "1".
QString Prepay(const QString& payID, const QString& hospID, const QString& money,
               const QString& payType = QStringLiteral("1"))
{
    return RecordXml({{QStringLiteral("PayID"), payID},
                      {QStringLiteral("HospID"), hospID},
                      {QStringLiteral("PatientName"), QStringLiteral("某人")},
                      {QStringLiteral("PayTypeID"), payType},
                      {QStringLiteral("PayMoney"), money},
                      {QStringLiteral("TrID"), QStringLiteral("0")},
                      {QStringLiteral("PowerTranID"), QStringLiteral("0")}});
}

// Builds a payment line, with PowerTranID set to "T-" plus the record's PayID. For a refund, the
// record's PayID names the line being refunded, while the procedure's PayID is the caller's
// number.
QString PayLine(const QString& payID, const QString& hospID, const QString& payType, const QString& money)
{
    return RecordXml({{QStringLiteral("PayID"), payID},
                      {QStringLiteral("HospID"), hospID},
                      {QStringLiteral("PayTypeID"), payType},
                      {QStringLiteral("PayMoney"), money},
                      {QStringLiteral("PowerTranID"), QStringLiteral("T-") + payID},
                      {QStringLiteral("CancelSign"), QStringLiteral("0")},
                      {QStringLiteral("RefundOrderID"), QStringLiteral("0")},
                      {QStringLiteral("IsTranCancel"), QStringLiteral("0")}});
}

} // namespace

class PaymentsTest : public HospMoneyHarness
{
protected:
    // Loads the three shared stays only when the base setup neither skipped the test nor failed
    // fatally: OnWard in state 1, Leaving in 3, and Settled in 10 on ward 2002 with its settlement
    // row. The expected rows show OnWard as 2026000001 and Leaving as 2026000002.
    void SetUp() override
    {
        HospMoneyHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        LoadFixture(
            {{StayRow(OnWard, QStringLiteral("张三"), QStringLiteral("2001"), 1),
              StayRow(Leaving, QStringLiteral("李四"), QStringLiteral("2001"), 3),
              StayRow(Settled, QStringLiteral("王五"), QStringLiteral("2002"), 10),
              QStringLiteral("INSERT INTO Hosp_FeeMaster (HospFeeID, HospID, FeeSign, FeeTime, OpID) VALUES "
                             "('202603050001', '2026000003', 1, '2026-03-05 10:00:00', 'zs01')")},
             {}});
    }

    // Asks Pro_Hosp_Payment_GetID for a number as the money cashier and returns its PayID output.
    // Consecutive calls give today's date followed by 0001, 0002 and so on, and each number starts
    // unused in Hosp_PayIssue.
    QString Issue()
    {
        return Output(MoneyCashier(), QStringLiteral("Pro_Hosp_Payment_GetID"),
                      {{QStringLiteral("PayID"), QString()}}, QStringLiteral("PayID"));
    }

    // Builds a case calling Pro_Hosp_Payment_Add with the number and the record. An empty refusal
    // expects acceptance, and the caller defaults to the money cashier.
    HarnessCase Add(std::string name, const QString& payID, const QString& xml, QString refusal,
                    HarnessCaller caller = MoneyCashier())
    {
        return Exec(std::move(name), std::move(caller), QStringLiteral("Pro_Hosp_Payment_Add"),
                    {{QStringLiteral("PayID"), payID}, {QStringLiteral("Xml"), xml}}, std::move(refusal));
    }

    // The same for Pro_Hosp_PayDetail_Add, always as the money cashier.
    HarnessCase Line(std::string name, const QString& payID, const QString& xml, QString refusal)
    {
        return Exec(std::move(name), MoneyCashier(), QStringLiteral("Pro_Hosp_PayDetail_Add"),
                    {{QStringLiteral("PayID"), payID}, {QStringLiteral("Xml"), xml}}, std::move(refusal));
    }
};

TEST_P(PaymentsTest, NumbersAreIssuedOnceAndUsedOnce)
{
    const QString first = Issue();
    const QString second = Issue();
    EXPECT_EQ(first.toStdString(), QString(Today() + QStringLiteral("0001")).toStdString());
    EXPECT_EQ(second.toStdString(), QString(Today() + QStringLiteral("0002")).toStdString());
    // Only two numbers are asked for, so 0099 is never issued.
    const QString unissued = Today() + QStringLiteral("0099");
    const HarnessRows nothing{QStringLiteral("SELECT COUNT(*) FROM Hosp_Payment"), {QStringLiteral("0")}};
    const HarnessRows unused{QStringLiteral("SELECT PayID, UsedSign FROM Hosp_PayIssue ORDER BY PayID"),
                             {first + QStringLiteral("|0"), second + QStringLiteral("|0")}};
    // Every refusal uses the first number, so each must leave it unused for the next. The amount
    // check quotes the amount, and the clerk is refused naming the procedure.
    std::vector<HarnessCase> refused{
        Add("nothing", first, Prepay(first, OnWard, QStringLiteral("0")), QStringLiteral("预收金额应大于 0")),
        Add("minus fifty", first, Prepay(first, OnWard, QStringLiteral("-50")),
            QStringLiteral("预收金额应大于 0（-50）")),
        Add("a number never issued", unissued, Prepay(unissued, OnWard, QStringLiteral("100")),
            QStringLiteral("未发放或已使用")),
        Add("the record names another number", first, Prepay(second, OnWard, QStringLiteral("100")),
            QStringLiteral("不一致")),
        Add("a settled stay", first, Prepay(first, Settled, QStringLiteral("100")),
            QStringLiteral("已结算（202603050001）")),
        Add("an unknown stay", first, Prepay(first, QStringLiteral("2026009999"), QStringLiteral("100")),
            QStringLiteral("住院号 2026009999 不存在")),
        Add("an unknown channel", first, Prepay(first, OnWard, QStringLiteral("100"), QStringLiteral("7")),
            QStringLiteral("支付方式 7 无效")),
        Add("without the cashier's code", first, Prepay(first, OnWard, QStringLiteral("100")),
            QStringLiteral("Pro_Hosp_Payment_Add"), Clerk()),
    };
    // After each refusal, Hosp_Payment must still be empty and both numbers unused.
    for (auto& c : refused)
        c.After = {nothing, unused};
    RunCases(refused);

    // The accepted prepayment is stored with the caller's operator and office, an empty HospFeeID,
    // BalanceID 0, and pay type 4 as sent.
    HarnessCase taken =
        Add("taken", first, Prepay(first, OnWard, QStringLiteral("500.5"), QStringLiteral("4")), {});
    taken.After = {
        {QStringLiteral(
             "SELECT PayID, HospID, PayTypeID, PayMoney, OpID, OfficeID, HospFeeID, BalanceID FROM "
             "Hosp_Payment"),
         {first + QStringLiteral("|2026000001|4|500.5|zs01|0303||0")}}};
    RunCase(taken);
    // Reusing the first number is refused even for another stay. The one stored row and its sum
    // stay as they were, and only the first number is marked used.
    HarnessCase reused = Add("the number again", first, Prepay(first, Leaving, QStringLiteral("100")),
                             QStringLiteral("单号 %1 未发放或已使用").arg(first));
    reused.After = {
        {QStringLiteral("SELECT COUNT(*), SUM(PayMoney) FROM Hosp_Payment"), {QStringLiteral("1|500.5")}},
        {QStringLiteral("SELECT PayID, UsedSign FROM Hosp_PayIssue ORDER BY PayID"),
         {first + QStringLiteral("|1"), second + QStringLiteral("|0")}}};
    RunCase(reused);
}

// A prepayment of 900,000,000,000,000 was stored on SQLite and refused by PostgreSQL in its
// driver's words. The column's largest amount is kept to the ten-thousandth on both; past it the
// record is refused naming the field, the number stays unused and nothing is stored.
TEST_P(PaymentsTest, AmountsAtAndPastTheColumn)
{
    // The second number goes through every refusal below, which works only because each refusal
    // leaves it unused.
    const QString first = Issue();
    const QString second = Issue();
    const QString range = QStringLiteral("的值超出范围：绝对值须小于 10000000000，最多 4 位小数");
    const HarnessRows stored{QStringLiteral("SELECT PayID, PayMoney FROM Hosp_Payment ORDER BY PayID"),
                             {first + QStringLiteral("|9999999999.9999")}};
    const HarnessRows secondUnused{
        QStringLiteral("SELECT UsedSign FROM Hosp_PayIssue WHERE PayID = '%1'").arg(second),
        {QStringLiteral("0")}};
    // The largest amount the column holds, ten digits and four decimals, is stored unchanged.
    RunCase(Add("the column's largest amount", first,
                Prepay(first, OnWard, QStringLiteral("9999999999.9999")), {}));
    // An amount far too large, exactly 10000000000, and one with a fifth decimal are each refused
    // with the same range message. The payment line's message names its own record in place of the
    // prepayment's.
    std::vector<HarnessCase> refused{
        Add("nine hundred trillion", second, Prepay(second, OnWard, QStringLiteral("900000000000000")),
            QStringLiteral("预收信息的字段 PayMoney ") + range),
        Add("one past the column", second, Prepay(second, OnWard, QStringLiteral("10000000000")),
            QStringLiteral("预收信息的字段 PayMoney ") + range),
        Add("a fifth decimal", second, Prepay(second, OnWard, QStringLiteral("100.00001")),
            QStringLiteral("预收信息的字段 PayMoney ") + range),
        Line("a payment line past the column", second,
             PayLine(second, OnWard, QStringLiteral("4"), QStringLiteral("-922337203685477.5807")),
             QStringLiteral("支付信息的字段 PayMoney ") + range),
    };
    // Each refusal must leave the one stored amount, the second number unused and no payment
    // lines.
    for (auto& c : refused)
        c.After = {stored,
                   secondUnused,
                   {QStringLiteral("SELECT COUNT(*) FROM Hosp_PayDetail"), {QStringLiteral("0")}}};
    RunCases(refused);
}

// Three numbers: card and wechat are used by the two payments on Leaving, and spare only by
// attempts that are refused.
TEST_P(PaymentsTest, PayLinesAreRefundedOnce)
{
    const QString card = Issue();
    const QString wechat = Issue();
    const QString spare = Issue();
    // A refund names the original line inside its record and must be exactly its negation on the
    // same stay. It is accepted here with the wechat number as its parameter, a number that
    // payment already used. After it, a second refund is refused, and so is a positive line naming
    // the card.
    RunCases({
        Line("a card payment", card, PayLine(card, Leaving, QStringLiteral("4"), QStringLiteral("200")), {}),
        Line("a WeChat payment", wechat,
             PayLine(wechat, Leaving, QStringLiteral("11"), QStringLiteral("300.25")), {}),
        Line("nothing", spare, PayLine(spare, Leaving, QStringLiteral("4"), QStringLiteral("0")),
             QStringLiteral("不能为 0")),
        Line("a used number", card, PayLine(card, Leaving, QStringLiteral("4"), QStringLiteral("10")),
             QStringLiteral("未发放或已使用")),
        // The dialog copies the line, negates it and sends its own last number.
        Line("half a refund", wechat, PayLine(card, Leaving, QStringLiteral("4"), QStringLiteral("-100")),
             QStringLiteral("退费金额 -100 应为原支付金额 200 的负数")),
        Line("another stay's line", wechat,
             PayLine(card, OnWard, QStringLiteral("4"), QStringLiteral("-200")),
             QStringLiteral("不是住院号 2026000001 的支付")),
        Line("an unknown line", wechat,
             PayLine(QStringLiteral("19990101"), Leaving, QStringLiteral("4"), QStringLiteral("-200")),
             QStringLiteral("支付记录 19990101 不存在")),
        Line("the refund", wechat, PayLine(card, Leaving, QStringLiteral("4"), QStringLiteral("-200")), {}),
        Line("a second refund", wechat, PayLine(card, Leaving, QStringLiteral("4"), QStringLiteral("-200")),
             QStringLiteral("已退费")),
        Line("a refund of the refund", spare,
             PayLine(card, Leaving, QStringLiteral("4"), QStringLiteral("200")),
             QStringLiteral("是退费记录，不能再退费")),
    });
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT PayID, PayTypeID, PayMoney, CancelSign, HospFeeID, OpID FROM "
                            "Hosp_PayDetail ORDER BY PayDetailID"))
            .join(u'\n')
            .toStdString(),
        QStringList({card + QStringLiteral("|4|200|1||zs01"), wechat + QStringLiteral("|11|300.25|0||zs01"),
                     card + QStringLiteral("|4|-200|1||zs01")})
            .join(u'\n')
            .toStdString());
    // spare stays unused, since both attempts with it were refused.
    EXPECT_EQ(Rows(QStringLiteral("SELECT UsedSign FROM Hosp_PayIssue WHERE PayID = ?"), {spare}),
              QStringList{QStringLiteral("0")});

    // The payment dialog's list and its empty record.
    EXPECT_EQ(ReadWhere(QStringLiteral("Hosp_PayDetail"),
                        QStringLiteral(
                            "hpd.HospID = '2026000002' and hpd.HospFeeID = '' and hpd.CancelSign = 0 and "
                            "hpd.PayTypeID = '11'"),
                        MoneyCashier())
                  .size(),
              1);
    // For Leaving and pay type 4, the help procedure returns a single row, with pay type 4 and
    // operator zs01.
    EXPECT_EQ(
        ReadColumn(QStringLiteral("Pro_Hosp_PayDetail_Help"),
                   {{QStringLiteral("HospID"), Leaving}, {QStringLiteral("PayTypeID"), QStringLiteral("4")}},
                   MoneyCashier(), QStringLiteral("PayTypeID")),
        QStringList{QStringLiteral("4")});
    EXPECT_EQ(
        ReadColumn(QStringLiteral("Pro_Hosp_PayDetail_Help"),
                   {{QStringLiteral("HospID"), Leaving}, {QStringLiteral("PayTypeID"), QStringLiteral("4")}},
                   MoneyCashier(), QStringLiteral("OpID")),
        QStringList{QStringLiteral("zs01")});
}

// The second prepayment's extra X keeps it out of the settlement's filter for an empty HospFeeID,
// so that filter returns one row.
TEST_P(PaymentsTest, PrepaymentListIsTickedAtFirst)
{
    LoadFixture(
        {{PrepaymentRow(QStringLiteral("202603010001"), Leaving, QStringLiteral("1"), QStringLiteral("100")),
          PrepaymentRow(QStringLiteral("202603010002"), Leaving, QStringLiteral("11"), QStringLiteral("50"),
                        QStringLiteral("X"))},
         {}});
    // The settlement's list: "HospID='...' and HospFeeID=''".
    EXPECT_EQ(ReadWhere(QStringLiteral("Hosp_Payment"),
                        QStringLiteral("HospID='2026000002' and HospFeeID=''"), MoneyCashier())
                  .size(),
              1);
    // Read without a filter, both prepayments come back ticked with SelectFlag 1.
    EXPECT_EQ(ReadColumn(QStringLiteral("Hosp_Payment"), {}, MoneyCashier(), QStringLiteral("SelectFlag")),
              QStringList({QStringLiteral("1"), QStringLiteral("1")}));
    // Both rows carry 李四, the patient name of stay Leaving.
    EXPECT_EQ(ReadColumn(QStringLiteral("Hosp_Payment"), {}, MoneyCashier(), QStringLiteral("PatientName")),
              QStringList({QStringLiteral("李四"), QStringLiteral("李四")}));
}

// Runs every test of the suite against both SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, PaymentsTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
