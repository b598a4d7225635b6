// Refunds through the procedures, on SQLite and PostgreSQL: the lines a charge offers back,
// the marks a cashier may write, the money of the marks and the ticked payments, the forged
// refund forms, and the refund invoice with its signs, quantities and refunded payments; a
// second refund of the same marks gives nothing back.

#include "tests/server/services/Clinic/ChargingFixture.h"

#include "core/procedures/TakeChecks.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// The refund form's 14 values as "Pro_Clin_Fee_ReturnCheck" takes them.
struct ReturnForm
{
    const char* SumPrice = "0";
    const char* DiscountMoney = "0";
    const char* CashMoney = "0";
    const char* YBMoney = "0";
    const char* PosMoney = "0";
    const char* ETCMoney2 = "0";
    const char* ETCMoney3 = "0";
    const char* GetMoney = "0";
    const char* ChargeMoney = "0";

    HarnessValues Check(const QString& oldFeeID) const
    {
        return {{QStringLiteral("OldFeeID"), oldFeeID},
                {QStringLiteral("SumPrice"), M(SumPrice)},
                {QStringLiteral("DiscountMoney"), M(DiscountMoney)},
                {QStringLiteral("CashMoney"), M(CashMoney)},
                {QStringLiteral("YBMoney"), M(YBMoney)},
                {QStringLiteral("PosMoney"), M(PosMoney)},
                {QStringLiteral("ETCMoney1"), M("0")},
                {QStringLiteral("ETCMoney2"), M(ETCMoney2)},
                {QStringLiteral("ETCMoney3"), M(ETCMoney3)},
                {QStringLiteral("ETCType1"), QString()},
                {QStringLiteral("ETCCode1"), QString()},
                {QStringLiteral("ETCType2"), QString()},
                {QStringLiteral("ETCCode2"), QString()},
                {QStringLiteral("Memo"), QString()}};
    }
    HarnessValues Return(const QString& oldFeeID, const QString& payIDs) const
    {
        HarnessValues v = Check(oldFeeID);
        v.pop_back(); // Memo
        v.insert(v.begin(), {QStringLiteral("NewFeeID"), QString()});
        v.push_back({QStringLiteral("GetMoney"), M(GetMoney)});
        v.push_back({QStringLiteral("ChargeMoney"), M(ChargeMoney)});
        v.push_back({QStringLiteral("PayIDList"), payIDs});
        return v;
    }
    static rtl::Variant M(const char* v)
    {
        return rtl::VarFromCurrency(rtl::Currency::Parse(QLatin1String(v)));
    }
};

class RefundTest : public ChargingHarness
{
protected:
    // A's 101 and 102 charged as the form says (130.00, 6.50 off, 40.00 by WeChat, 83.50 cash):
    // invoice TodayFee(1).
    QString ChargeA()
    {
        TakeForm form;
        HarnessValues take = form.Values();
        take.insert(take.begin(), {QStringLiteral("ClinFeeID"), QString()});
        return rtl::VarToStr(
            Run(Cashier1, QStringLiteral("Pro_Clin_Fee_Take"), take).value(QStringLiteral("ClinFeeID")));
    }

    void Apply(const QString& feeID, int whole = 0, const HarnessCaller& who = Cashier1)
    {
        Run(who, QStringLiteral("Pro_Clin_Fee_ReturnApply"),
            {{QStringLiteral("ClinFeeID"), feeID}, {QStringLiteral("WholeReturn"), whole}});
    }

    // Writes ReturnQuan of the prepared line of a charge line as the refund view does; the
    // harness checks the refusal (empty: the write must go through).
    void Mark(qint64 feeDetailID, double quan, const HarnessCaller& who = Cashier1,
              const QString& refusal = {})
    {
        RunCase(ChangeCase("mark", who, HarnessAction::Update, QStringLiteral("Clin_FeeDetail_Return"),
                           {{QStringLiteral("ReturnQuan"), quan}},
                           {{QStringLiteral("FeeDetailID"), feeDetailID}}, refusal, {}));
    }

    // A column's sum over the invoices, as a number.
    double Total(const QString& table, const char* column)
    {
        return Rows(QStringLiteral("SELECT ROUND(SUM(%1), 4) FROM %2").arg(QLatin1String(column), table))
            .value(0)
            .toDouble();
    }

    qint64 LineOf(int recDetailID)
    {
        return Rows(QStringLiteral(
                        "SELECT FeeDetailID FROM Clin_FeeDetail WHERE RecDetailID = ? AND ReturnedQuan "
                        "= 0 AND Quan > 0"),
                    {recDetailID})
            .value(0)
            .toLongLong();
    }

    QString Amount(const QString& procedure, const QString& output, const QString& feeID)
    {
        return rtl::VarToCurr(Run(Cashier1, procedure, {{QStringLiteral("ClinFeeID"), feeID}, {output, 0}})
                                  .value(output))
            .ToString();
    }
};

} // namespace

TEST_P(RefundTest, PreparedLinesAndTheirMarks)
{
    const QString fee = ChargeA();
    // Prescription 102 was dispensed and not taken back: its line cannot come back.
    m_server->GetDatabase().Exec(
        QStringLiteral("UPDATE Clin_RecMaster SET ExecSign = 1 WHERE RecipeID = 102"));
    Apply(fee);
    EXPECT_EQ(Rows(QStringLiteral("SELECT RecipeID, RemainQuan, ReturnQuan, SumPrice, ReturnSign FROM "
                                  "Clin_FeeDetail_Return ORDER BY FeeDetailID")),
              (QStringList{QStringLiteral("101|2|0|0|0"), QStringLiteral("101|1|0|0|0"),
                           QStringLiteral("102|3|0|0|1")}));
    const struct
    {
        const char* Name;
        int RecDetailID;
        double Quan;
        const char* Refusal; // empty: written
        const char* Stored;  // ReturnQuan|SumPrice|ExecOpID afterwards
    } cases[] = {
        {"one of two", 1, 1, "", "1|12.3456|sf01"},
        {"above the remainder is clamped", 1, 5, "", "2|24.6912|sf01"},
        {"below zero is clamped", 2, -1, "", "0|0|sf01"},
        {"a fraction rounds half to even", 1, 0.5, "", "0.5|6.1728|sf01"},
        {"a line that cannot come back", 3, 1, "不能退费", "0|0|sf01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const qint64 id = LineOf(c.RecDetailID);
        Mark(id, c.Quan, Cashier1, QString::fromUtf8(c.Refusal));
        EXPECT_EQ(
            Rows(QStringLiteral("SELECT ReturnQuan, SumPrice, ExecOpID FROM Clin_FeeDetail_Return WHERE "
                                "FeeDetailID = ?"),
                 {id}),
            QStringList{QString::fromUtf8(c.Stored)});
    }
    // Another session's lines are not the caller's to mark.
    Mark(LineOf(1), 1, Cashier2, QStringLiteral("不是本次准备的"));
    // Half of 12.3456 is 6.1728 exactly; the invoice's discount share is proportional.
    EXPECT_EQ(Amount(QStringLiteral("Pro_Clin_Fee_CalcReturnPrice"), QStringLiteral("SumPrice"), fee),
              QStringLiteral("6.1728"));
    EXPECT_EQ(Amount(QStringLiteral("Pro_Clin_Fee_CalcReturnDiscount"), QStringLiteral("DiscountMoney"), fee),
              QStringLiteral("0.3086"));
    // Another cashier may not take over a refund being prepared by a live session.
    EXPECT_TRUE(Refusal(Cashier2, QStringLiteral("Pro_Clin_Fee_ReturnApply"),
                        {{QStringLiteral("ClinFeeID"), fee}, {QStringLiteral("WholeReturn"), 0}})
                    .contains(QStringLiteral("正由 sf01 退费")));
}

TEST_P(RefundTest, ForgedRefundFormsAreRefused)
{
    const QString fee = ChargeA();
    Apply(fee);
    Mark(LineOf(3), 3); // prescription 102: 30.00
    // 30.00 of 130.00 takes 1.50 of the 6.50 discount; 28.50 comes back.
    const QString payments = QStringLiteral("P1");
    const struct
    {
        const char* Name;
        ReturnForm Form;
        QString PayIDs;
        const char* Refusal; // empty: accepted by the check
    } cases[] = {
        {"cash back", {"30", "1.5", "28.5", "0", "0", "0", "0", "0", "28.5"}, QString(), ""},
        {"WeChat ticked, cash taken in",
         {"30", "1.5", "-11.5", "0", "0", "40", "0", "0", "-11.5"},
         payments,
         ""},
        {"more than the marks",
         {"40", "1.5", "38.5", "0", "0", "0", "0", "0", "38.5"},
         QString(),
         "退费金额"},
        {"more discount kept back",
         {"30", "0", "30", "0", "0", "0", "0", "0", "30"},
         QString(),
         "退优惠金额"},
        {"insurance from a cash invoice",
         {"30", "1.5", "18.5", "10", "0", "0", "0", "0", "18.5"},
         QString(),
         "退医保"},
        {"card never paid", {"30", "1.5", "18.5", "0", "10", "0", "0", "0", "18.5"}, QString(), "退POS"},
        {"cash not the formula's", {"30", "1.5", "30", "0", "0", "0", "0", "0", "30"}, QString(), "退现金"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString check =
            Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_ReturnCheck"), c.Form.Check(fee));
        if (*c.Refusal)
            EXPECT_TRUE(check.contains(QString::fromUtf8(c.Refusal))) << check.toStdString();
        else
            EXPECT_TRUE(check.isEmpty()) << check.toStdString();
    }
    // The refund itself holds the non-cash parts to the ticked payments exactly.
    const struct
    {
        const char* Name;
        ReturnForm Form;
        QString PayIDs;
        const char* Refusal;
    } refunds[] = {
        {"WeChat sent, not ticked",
         {"30", "1.5", "-11.5", "0", "0", "40", "0", "0", "-11.5"},
         QString(),
         "退微信"},
        {"ticked, not sent", {"30", "1.5", "28.5", "0", "0", "0", "0", "0", "28.5"}, payments, "退微信"},
        {"another invoice's payment",
         {"30", "1.5", "28.5", "0", "0", "0", "0", "0", "28.5"},
         QStringLiteral("P3"),
         "不是发票"},
        {"change not cash plus taken",
         {"30", "1.5", "28.5", "0", "0", "0", "0", "0", "20"},
         QString(),
         "应退现金"},
        {"nobody marked anything else",
         {"30", "1.5", "28.5", "0", "0", "0", "0", "0", "28.5"},
         QStringLiteral("nope"),
         "不是发票"},
    };
    for (const auto& c : refunds) {
        SCOPED_TRACE(c.Name);
        const QString refused =
            Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_Return"), c.Form.Return(fee, c.PayIDs));
        EXPECT_TRUE(refused.contains(QString::fromUtf8(c.Refusal))) << refused.toStdString();
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster WHERE ReturnSign = 1")),
              QStringList{QStringLiteral("0")});
    // Refunding needs 9258 besides the refund station's code.
    const HarnessCaller station{QStringLiteral("sf02"), QStringLiteral("0302"), {QStringLiteral("403020")}};
    EXPECT_TRUE(Refusal(station, QStringLiteral("Pro_Clin_Fee_Return"), cases[0].Form.Return(fee, QString()))
                    .contains(QStringLiteral("Pro_Clin_Fee_Return")));
}

TEST_P(RefundTest, PartThenTheRestAddUpToTheCharge)
{
    const QString fee = ChargeA();
    Apply(fee);
    Mark(LineOf(3), 3);
    // Part: prescription 102 with the WeChat payment ticked.
    const auto money = Run(Cashier1, QStringLiteral("Pro_Clin_PayDetail_CalcReturnMoney"),
                           {{QStringLiteral("PayIDList"), QStringLiteral("P1")},
                            {QStringLiteral("CashMoney"), 0},
                            {QStringLiteral("PosMoney"), 0},
                            {QStringLiteral("ZFBMoney"), 0},
                            {QStringLiteral("WXMoney"), 0}});
    EXPECT_EQ(rtl::VarToCurr(money.value(QStringLiteral("WXMoney"))), rtl::Currency(40));
    EXPECT_EQ(rtl::VarToCurr(money.value(QStringLiteral("PosMoney"))), rtl::Currency());
    const ReturnForm part{"30", "1.5", "-11.5", "0", "0", "40", "0", "0", "-11.5"};
    ASSERT_TRUE(Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_ReturnCheck"), part.Check(fee)).isEmpty());
    const auto out =
        Run(Cashier1, QStringLiteral("Pro_Clin_Fee_Return"), part.Return(fee, QStringLiteral("P1")));
    const QString first = rtl::VarToStr(out.value(QStringLiteral("NewFeeID")));
    EXPECT_EQ(first, TodayFee(2));
    // A second OK of the same marks refunds nothing.
    EXPECT_TRUE(
        Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_Return"), part.Return(fee, QStringLiteral("P1")))
            .contains(QStringLiteral("没有准备退费的明细")));
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT ReturnSign, OldFeeID, ReturnState, RecipeIDList, SumPrice, DiscountMoney, "
                  "ETCMoney2, ETCType2, CashMoney, ChargeMoney FROM Clin_FeeMaster ORDER BY ClinFeeID")),
              (QStringList{QStringLiteral("0||1|101,102|130|6.5|40|11|83.5|16.5"),
                           QStringLiteral("1|") + fee + QStringLiteral("|0|102|-30|-1.5|-40|11|11.5|11.5")}));
    EXPECT_EQ(Rows(QStringLiteral(
                       "SELECT d.Quan, d.SumPrice, o.RecDetailID FROM Clin_FeeDetail d JOIN Clin_FeeDetail o "
                       "ON o.FeeDetailID = d.OldFeeDetailID WHERE d.ClinFeeID = ?"),
                   {first}),
              QStringList{QStringLiteral("-3|-30|3")});
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT RecipeID, ChargeSign FROM Clin_RecMaster WHERE RecipeID IN (101, 102) "
                            "ORDER BY RecipeID")),
        (QStringList{QStringLiteral("101|1"), QStringLiteral("102|2")}));
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT ClinFeeID, PayMoney, OrigPayID FROM Clin_Payment WHERE OrigPayID = 'P1'")),
              QStringList{first + QStringLiteral("|-40|P1")});
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_Payment WHERE PayID = 'P1' AND RefundPayID <> ''")),
        QStringList{QStringLiteral("1")});

    // The rest, whole: the remaining discount, cash back.
    Apply(fee, 1);
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT RemainQuan, ReturnQuan, ReturnSign FROM Clin_FeeDetail_Return ORDER BY "
                            "FeeDetailID")),
        (QStringList{QStringLiteral("2|2|0"), QStringLiteral("1|1|0"), QStringLiteral("0|0|1")}));
    EXPECT_EQ(Amount(QStringLiteral("Pro_Clin_Fee_CalcReturnPrice"), QStringLiteral("SumPrice"), fee),
              QStringLiteral("100"));
    EXPECT_EQ(Amount(QStringLiteral("Pro_Clin_Fee_CalcReturnDiscount"), QStringLiteral("DiscountMoney"), fee),
              QStringLiteral("5"));
    const ReturnForm rest{"100", "5", "95", "0", "0", "0", "0", "0", "95"};
    Run(Cashier1, QStringLiteral("Pro_Clin_Fee_Return"), rest.Return(fee, QString()));
    EXPECT_EQ(Rows(QStringLiteral("SELECT ReturnState FROM Clin_FeeMaster WHERE ClinFeeID = ?"), {fee}),
              QStringList{QStringLiteral("2")});
    // Every amount of the charge and its refunds adds up to nothing held.
    for (const char* column : {"SumPrice", "DiscountMoney", "ETCMoney2", "CashMoney"})
        EXPECT_EQ(Total(QStringLiteral("Clin_FeeMaster"), column), 0.0) << column;
    EXPECT_EQ(Total(QStringLiteral("Clin_FeeDetail"), "Quan"), 0.0);
    EXPECT_EQ(Total(QStringLiteral("Clin_FeeDetail"), "SumPrice"), 0.0);
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_FeeDetail WHERE Quan > 0 AND ReturnedQuan <> Quan")),
        QStringList{QStringLiteral("0")});
    EXPECT_TRUE(Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_ReturnApply"),
                        {{QStringLiteral("ClinFeeID"), fee}, {QStringLiteral("WholeReturn"), 0}})
                    .contains(QStringLiteral("已全部退费")));
}

TEST_P(RefundTest, InsuranceInvoicesComeBackWhole)
{
    ozyserver::TakeChecks().Register(QStringLiteral("10"),
                                     [](const ozyserver::TakeRequest&) { return QString(); });
    TakeForm form;
    form.FeeTypeID = 10;
    form.DiscountMoney = "0";
    form.YBMoney = "60";
    form.CashMoney = "30";
    form.GetMoney = "30";
    form.ChargeMoney = "0";
    HarnessValues take = form.Values();
    take.insert(take.begin(), {QStringLiteral("ClinFeeID"), QString()});
    const QString fee = rtl::VarToStr(
        Run(Cashier1, QStringLiteral("Pro_Clin_Fee_Take"), take).value(QStringLiteral("ClinFeeID")));
    ozyserver::TakeChecks().Unregister(QStringLiteral("10"));
    Apply(fee);
    Mark(LineOf(3), 3);
    EXPECT_TRUE(Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_ReturnCheck"),
                        ReturnForm{"30", "0", "30", "0"}.Check(fee))
                    .contains(QStringLiteral("只能全部退费")));
    Apply(fee, 1);
    EXPECT_TRUE(Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_ReturnCheck"),
                        ReturnForm{"130", "0", "130", "0", "0", "0", "0", "0", "130"}.Check(fee))
                    .contains(QStringLiteral("退医保")));
    const ReturnForm whole{"130", "0", "30", "60", "0", "40", "0", "0", "30"};
    EXPECT_TRUE(Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_ReturnCheck"), whole.Check(fee)).isEmpty());
    Run(Cashier1, QStringLiteral("Pro_Clin_Fee_Return"), whole.Return(fee, QStringLiteral("P1")));
    for (const char* column : {"SumPrice", "YBMoney", "CashMoney", "ETCMoney2"})
        EXPECT_EQ(Total(QStringLiteral("Clin_FeeMaster"), column), 0.0) << column;
}

TEST_P(RefundTest, RefundTablesAsTheStationReadsThem)
{
    const QString fee = ChargeA();
    Apply(fee);
    EXPECT_EQ(ReadColumn(QStringLiteral("Clin_FeeDetail_Return"), {}, Cashier1, QStringLiteral("RemainQuan")),
              (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")}));
    // Charge payments only (not the registration's own), refunds never.
    EXPECT_EQ(ReadColumn(QStringLiteral("Clin_PayDetail_Return"), {}, Cashier1, QStringLiteral("PayID")),
              (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
    EXPECT_EQ(ReadColumn(QStringLiteral("Clin_PayDetail_Return"), {}, Cashier1, QStringLiteral("SelectFlag")),
              (QStringList{QStringLiteral("<null>"), QStringLiteral("<null>")}));
    for (const char* table : {"Clin_FeeDetail_Return", "Clin_PayDetail_Return"})
        EXPECT_TRUE(ReadColumn(QString::fromLatin1(table), {}, VillageDoctor, QStringLiteral("ClinFeeID"))
                        .value(0)
                        .startsWith(QStringLiteral("refused")))
            << table;
}

INSTANTIATE_TEST_SUITE_P(Db, RefundTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
