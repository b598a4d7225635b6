// Credit adjustments as a table of cases on SQLite and PostgreSQL: the signed amount is added
// to the stay's credit in four-decimal fixed point and the new credit comes back as currency;
// 0, a result below 0, another ward (administrators included), an unknown or stopped reason and
// a finished stay are refused and change nothing; the history chains up to the credit.

#include "tests/server/services/Hosp/WardFixture.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// The procedure under test. Its name is also the expected refusal for a caller without the
// ward-business code, as the last case of the first table shows.
const QString Adjust = QStringLiteral("Pro_Hosp_CreditAdjust_Add");

// Builds the procedure's inputs. The amount text goes through rtl::Currency::Parse into a currency
// value. AfterAdjust goes in as 0, and the cases compare its returned value through after(). A
// memo left out gives an empty Memo column, as in the p3 history row
// "02|-49.99|50|0.01||2002|hs02".
HarnessValues Adjustment(const QString& hospID, const QString& type, const QString& money,
                         const QString& memo = QString())
{
    return {{QStringLiteral("HospID"), hospID},
            {QStringLiteral("AdjustType"), type},
            {QStringLiteral("AdjustMemo"), memo},
            {QStringLiteral("AdjustMoney"), rtl::VarFromCurrency(rtl::Currency::Parse(money))},
            {QStringLiteral("AfterAdjust"), 0}};
}

// Reads one stay's CreditMoney after a call. Refused cases use it to show that the credit kept its
// old value.
HarnessRows CreditIs(const QString& hospID, const QString& credit)
{
    return {QStringLiteral("SELECT CreditMoney FROM Hosp_Patient WHERE HospID = '%1'").arg(hospID), {credit}};
}

// Lists the history rows in AdjustID order, with the columns joined by '|': reason, amount, credit
// before, credit after, memo, office and operator. The office and operator come from the caller's
// ward and code.
HarnessRows AdjustmentsAre(const QString& hospID, const QStringList& rows)
{
    return {
        QStringLiteral("SELECT AdjustType, AdjustMoney, BeforeMoney, AfterMoney, Memo, OfficeID, OpID FROM "
                       "Hosp_CreditAdjust WHERE HospID = '%1' ORDER BY AdjustID")
            .arg(hospID),
        rows};
}

} // namespace

class CreditAdjustTest : public WardHarness
{
};

// The cases share state and run in order. p1 goes 0 + 2000 = 2000, then 2000 - 500.2575 =
// 1499.7425, then -1499.7425 brings it to exactly 0. The next step of -0.0001 would give -0.0001,
// so it is refused and the credit stays at 0.
TEST_P(CreditAdjustTest, Cases)
{
    // p1 and p2 are on ward 2001 and p3 on 2002. audited has HospSign 10 and admitted has HospSign
    // 0, the two ends of the stay that the refusal and the allowed case test.
    const QString p1 = QStringLiteral("2026000001"), p2 = QStringLiteral("2026000002"),
                  p3 = QStringLiteral("2026000003"), audited = QStringLiteral("2026000004"),
                  admitted = QStringLiteral("2026000005");
    QStringList sql;
    // StayWithCredit takes stay, ward, HospSign and opening credit. The UPDATE stops reason 04, so
    // a stopped reason is refused with the same words as a reason not in the dictionary.
    sql << StayWithCredit(p1, QStringLiteral("2001"), 1, QStringLiteral("0"))
        << StayWithCredit(p2, QStringLiteral("2001"), 1, QStringLiteral("100.5"))
        << StayWithCredit(p3, QStringLiteral("2002"), 1, QStringLiteral("50"))
        << StayWithCredit(audited, QStringLiteral("2001"), 10, QStringLiteral("300"))
        << StayWithCredit(admitted, QStringLiteral("2001"), 0, QStringLiteral("0"))
        << QStringLiteral("UPDATE Hosp_CreditAdjustType SET StopSign = 1 WHERE AdjustType = '04'");
    LoadFixture({sql, {}});
    // WardNurse1 works on ward 2001 and WardNurse2 on 2002, as the OfficeID and OpID of the
    // history rows show.
    const HarnessCaller nurse1 = WardNurse1(), nurse2 = WardNurse2();
    // AfterAdjust returns the new credit, which must equal what CreditIs reads back.
    auto after = [](const QString& money) { return HarnessValues{{QStringLiteral("AfterAdjust"), money}}; };
    // For p2, 100.5 + 0.0001 = 100.5001, and every later refusal on p2 checks that it stays
    // 100.5001. p3 goes 50 - 49.99 = 0.01. admitted, still at HospSign 0, takes 0 + 10 = 10. The
    // last case uses Nurse1() instead of WardNurse1() and is refused with the procedure's name,
    // leaving p2 unchanged.
    RunCases({
        WardCall("a guarantee raises the credit", nurse1, Adjust,
                 Adjustment(p1, QStringLiteral("01"), QStringLiteral("2000"), QStringLiteral("家属担保")), {},
                 {CreditIs(p1, QStringLiteral("2000")),
                  AdjustmentsAre(p1, {QStringLiteral("01|2000|0|2000|家属担保|2001|hs01")})},
                 after(QStringLiteral("2000"))),
        WardCall("a withdrawal lowers it, to the ten-thousandth", nurse1, Adjust,
                 Adjustment(p1, QStringLiteral("05"), QStringLiteral("-500.2575")), {},
                 {CreditIs(p1, QStringLiteral("1499.7425"))}, after(QStringLiteral("1499.7425"))),
        WardCall("down to exactly 0", nurse1, Adjust,
                 Adjustment(p1, QStringLiteral("99"), QStringLiteral("-1499.7425")), {},
                 {CreditIs(p1, QStringLiteral("0"))}, after(QStringLiteral("0"))),
        WardCall("never below 0", nurse1, Adjust,
                 Adjustment(p1, QStringLiteral("05"), QStringLiteral("-0.0001")),
                 QStringLiteral("不能小于 0"), {CreditIs(p1, QStringLiteral("0"))}),
        WardCall("an adjustment of 0", nurse1, Adjust,
                 Adjustment(p2, QStringLiteral("01"), QStringLiteral("0")),
                 QStringLiteral("调整金额不能为 0"), {CreditIs(p2, QStringLiteral("100.5"))}),
        WardCall("a ten-thousandth is kept", nurse1, Adjust,
                 Adjustment(p2, QStringLiteral("01"), QStringLiteral("0.0001")), {},
                 {CreditIs(p2, QStringLiteral("100.5001"))}, after(QStringLiteral("100.5001"))),
        WardCall("another ward's patient", nurse2, Adjust,
                 Adjustment(p2, QStringLiteral("01"), QStringLiteral("10")),
                 QStringLiteral("不是本病区的病人，不能调整额度"),
                 {CreditIs(p2, QStringLiteral("100.5001"))}),
        WardCall("an administrator of another office neither", HospAdmin(), Adjust,
                 Adjustment(p2, QStringLiteral("01"), QStringLiteral("10")),
                 QStringLiteral("不是本病区的病人，不能调整额度"),
                 {CreditIs(p2, QStringLiteral("100.5001"))}),
        WardCall("the other ward adjusts its own", nurse2, Adjust,
                 Adjustment(p3, QStringLiteral("02"), QStringLiteral("-49.99")), {},
                 {CreditIs(p3, QStringLiteral("0.01")),
                  AdjustmentsAre(p3, {QStringLiteral("02|-49.99|50|0.01||2002|hs02")})},
                 after(QStringLiteral("0.01"))),
        WardCall("a reason not in the dictionary", nurse1, Adjust,
                 Adjustment(p2, QStringLiteral("XX"), QStringLiteral("10")),
                 QStringLiteral("额度调整原因 XX 不存在或已停用"),
                 {CreditIs(p2, QStringLiteral("100.5001"))}),
        WardCall("a stopped reason", nurse1, Adjust,
                 Adjustment(p2, QStringLiteral("04"), QStringLiteral("10")),
                 QStringLiteral("额度调整原因 04 不存在或已停用"), {}),
        WardCall("no reason", nurse1, Adjust, Adjustment(p2, QString(), QStringLiteral("10")),
                 QStringLiteral("请选择调整原因"), {}),
        WardCall("not after the discharge audit", nurse1, Adjust,
                 Adjustment(audited, QStringLiteral("01"), QStringLiteral("10")),
                 QStringLiteral("“审核出院”，不能调整额度"), {CreditIs(audited, QStringLiteral("300"))}),
        WardCall("before the ward took the patient", nurse1, Adjust,
                 Adjustment(admitted, QStringLiteral("01"), QStringLiteral("10")), {},
                 {CreditIs(admitted, QStringLiteral("10"))}, after(QStringLiteral("10"))),
        WardCall("an unknown stay", nurse1, Adjust,
                 Adjustment(QStringLiteral("2026999999"), QStringLiteral("01"), QStringLiteral("10")),
                 QStringLiteral("住院号 2026999999 不存在"), {}),
        WardCall("without the ward-business code", Nurse1(), Adjust,
                 Adjustment(p2, QStringLiteral("01"), QStringLiteral("10")), Adjust,
                 {CreditIs(p2, QStringLiteral("100.5001"))}),
    });

    // The credit column is NUMERIC(14,4): an amount past it, or a credit that would leave it, is
    // refused naming the field before anything is written, with the same words on both databases.
    const QString range = QStringLiteral("的值超出范围：绝对值须小于 10000000000，最多 4 位小数");
    // p2 has one history row, the 0.0001 adjustment. The count staying at 1 shows that the range
    // refusals wrote no history.
    const HarnessRows p2History{
        QStringLiteral("SELECT COUNT(*) FROM Hosp_CreditAdjust WHERE HospID = '%1'").arg(p2),
        {QStringLiteral("1")}};
    // p1 is at 0, so adding 9999999999.9999 reaches the largest value NUMERIC(14,4) holds: ten
    // integer digits and four decimals. One more ten-thousandth would make 10000000000.0000, so it
    // is refused naming AfterAdjust. Amounts that are themselves past the column are refused
    // naming AdjustMoney.
    RunCases({
        WardCall("up to the column's last ten-thousandth", nurse1, Adjust,
                 Adjustment(p1, QStringLiteral("01"), QStringLiteral("9999999999.9999")), {},
                 {CreditIs(p1, QStringLiteral("9999999999.9999"))}, after(QStringLiteral("9999999999.9999"))),
        WardCall("a credit one ten-thousandth past the column", nurse1, Adjust,
                 Adjustment(p1, QStringLiteral("01"), QStringLiteral("0.0001")),
                 Adjust + QStringLiteral(" 的字段 AfterAdjust ") + range,
                 {CreditIs(p1, QStringLiteral("9999999999.9999"))}),
        WardCall("an amount past the column", nurse1, Adjust,
                 Adjustment(p2, QStringLiteral("01"), QStringLiteral("10000000000")),
                 Adjust + QStringLiteral(" 的字段 AdjustMoney ") + range,
                 {CreditIs(p2, QStringLiteral("100.5001")), p2History}),
        WardCall("a sum that wrapped around 64 bits", nurse1, Adjust,
                 Adjustment(p2, QStringLiteral("01"), QStringLiteral("922337203685471.75")),
                 Adjust + QStringLiteral(" 的字段 AdjustMoney ") + range,
                 {CreditIs(p2, QStringLiteral("100.5001")), p2History}),
    });
    // Back to where the chain below expects it.
    RunCase(WardCall("the large credit withdrawn", nurse1, Adjust,
                     Adjustment(p1, QStringLiteral("05"), QStringLiteral("-9999999999.9999")), {},
                     {CreditIs(p1, QStringLiteral("0"))}, after(QStringLiteral("0"))));

    // The history of every stay chains: each row starts where the one before ended and the last
    // ends at the credit, so the credit is the first credit plus the adjustments, to the
    // ten-thousandth (summed here in fixed point, not by the database).
    const QString chained = CreditChain(m_server->GetDatabase());
    // Each expected line shows a stay's first credit, each adjustment with its sign, and the
    // credit after the '='. The lines follow HospID order. audited has no adjustment and so no
    // line, and refused calls add no terms.
    EXPECT_EQ(
        chained.toStdString(),
        QStringList({p1 + QStringLiteral(" 0+2000-500.2575-1499.7425+9999999999.9999-9999999999.9999=0"),
                     p2 + QStringLiteral(" 100.5+0.0001=100.5001"), p3 + QStringLiteral(" 50-49.99=0.01"),
                     admitted + QStringLiteral(" 0+10=10")})
            .join(u'\n')
            .toStdString());
}

// The credit form's table: the three fields it edits, a reason dictionary the form's choices
// match, and each stay's history for the roles that read it.
TEST_P(CreditAdjustTest, FormTableAndReasons)
{
    // Reads the service schema to check the credit form's table against what the procedure and the
    // dictionary use.
    const da::TDASchema schema = Services().Schema(Service);
    const da::TDASchemaTable* form = schema.FindTable(QStringLiteral("Hosp_CreditAdjust"));
    ASSERT_NE(form, nullptr);
    // FormEditFields is a semicolon list. It must name exactly these three fields, in this order.
    EXPECT_EQ(form->CustomAttributes.Values(QStringLiteral("FormEditFields")).toStdString(),
              "AdjustType;AdjustMoney;Memo");
    const da::TDASchemaField* type = nullptr;
    const da::TDASchemaField* money = nullptr;
    for (const auto& f : form->Fields) {
        if (f.Name == u"AdjustType")
            type = &f;
        if (f.Name == u"AdjustMoney")
            money = &f;
    }
    ASSERT_NE(type, nullptr);
    ASSERT_NE(money, nullptr);
    // The amount field is currency, matching the currency value that Adjustment sends.
    EXPECT_EQ(money->DataType, da::TDADataType::datCurrency);
    // Every choice of the form is a reason of the dictionary, and every reason a choice.
    QStringList choices;
    // Splits ImageItems on ';' and takes the second and third comma fields of each item (sections
    // 1 and 2, counting from 0) as "name|code". These are compared with the dictionary's
    // TypeName|AdjustType.
    for (const QString& item :
         type->CustomAttributes.Values(QStringLiteral("Properties.ImageItems")).split(u';'))
        choices << item.section(u',', 1, 1) + QLatin1Char('|') + item.section(u',', 2, 2);
    // Reads names and codes in two calls and pairs them by index. This holds only if both reads
    // return rows in the same order, and the size assert guards the pairing.
    QStringList reasons =
        ReadColumn(QStringLiteral("Hosp_CreditAdjustType"), {}, WardNurse1(), QStringLiteral("TypeName"));
    const QStringList codes =
        ReadColumn(QStringLiteral("Hosp_CreditAdjustType"), {}, WardNurse1(), QStringLiteral("AdjustType"));
    ASSERT_EQ(reasons.size(), codes.size());
    for (int i = 0; i < reasons.size(); ++i)
        reasons[i] += QLatin1Char('|') + codes[i];
    // The lists are compared as joined text, so the form's choices must match the dictionary in
    // order as well as in content.
    EXPECT_EQ(choices.join(u',').toStdString(), reasons.join(u',').toStdString());
    // Requires at least three reasons, so an empty dictionary and an empty form cannot pass the
    // comparison.
    EXPECT_GE(reasons.size(), 3);

    // Loads one stay on ward 2001 with credit 0 for the reading checks below.
    LoadFixture(
        {StayWithCredit(QStringLiteral("2026000001"), QStringLiteral("2001"), 1, QStringLiteral("0")), {}});
    // Makes one adjustment with reason 02 and a memo, so the history has exactly one row to read.
    RunCase(WardCall("one adjustment", WardNurse1(), Adjust,
                     Adjustment(QStringLiteral("2026000001"), QStringLiteral("02"), QStringLiteral("12.34"),
                                QStringLiteral("单位")),
                     {}, {}));
    // The clerk's read of the history comes back with the patient's name from the stay.
    EXPECT_EQ(ReadColumn(QStringLiteral("Hosp_CreditAdjust"), {}, Clerk(), QStringLiteral("PatientName")),
              QStringList{QStringLiteral("病人01")});
    // WardNurse2, on ward 2002, still reads the history of this ward-2001 stay and sees reason 02
    // by its name.
    EXPECT_EQ(ReadColumn(QStringLiteral("Hosp_CreditAdjust"), {}, WardNurse2(), QStringLiteral("TypeName")),
              QStringList{QStringLiteral("单位担保")});
}

// Registers the suite for SQLite and PostgreSQL, so every case, the range refusals' words
// included, must hold on both.
INSTANTIATE_TEST_SUITE_P(Db, CreditAdjustTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
