// Charging through the procedures, on SQLite and PostgreSQL: the amounts the form starts from,
// the checks of a forged form (each refused at the check and at the take, with nothing
// written), the take and what it writes, a second take, the insurance share through the take
// checks, an editable discount, and the locks of sessions.

#include "tests/server/services/Clinic/ChargingFixture.h"

#include "core/procedures/TakeChecks.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Test fixture run once per database kind by the instantiation at the end of the file; each case
// uses the harness's patients (RegA, RegB, RegReturned), cashiers and the default TakeForm.
class ChargingTest : public ChargingHarness
{
};

// Turns a returned variant into currency and then text, so amounts can be compared to literals
// such as "130" or "6.5" no matter what type the database returns.
QString Money(const rtl::Variant& v)
{
    return rtl::VarToCurr(v).ToString();
}

} // namespace

TEST_P(ChargingTest, StartingAmounts)
{
    // Each row is one registration plus a prescription list. An empty Discount marks a case that
    // must be refused, and then Sum holds a piece of the expected refusal text instead of an
    // amount.
    const struct
    {
        const char* Name;
        QString ClinID, Recipes;
        int FeeTypeID;
        const char* Sum;      // CalcRecipePrice, or the refusal's part
        const char* Discount; // CalcDiscount
    } cases[] = {
        {"both of A's", RegA, QStringLiteral("101,102"), 0, "130", "6.5"},
        {"one of A's, blanks and a repeat", RegA, QStringLiteral(" 101 ,101"), 0, "100", "5"},
        {"insurance charge: no rule", RegA, QStringLiteral("101"), 10, "100", "0"},
        {"B's rule is stopped", RegB, QStringLiteral("103"), 0, "50", "0"},
        {"another patient's prescription", RegA, QStringLiteral("101,103"), 0,
         "不是门诊号 202612140101 的处方", ""},
        {"withdrawn", RegA, QStringLiteral("104"), 0, "处方 104 已作废", ""},
        {"charged", RegA, QStringLiteral("105"), 0, "处方 105 已收费", ""},
        {"unknown prescription", RegA, QStringLiteral("999"), 0, "处方 999 不存在", ""},
        {"not a number", RegA, QStringLiteral("10x"), 0, "处方号 10x 无效", ""},
        {"nothing listed", RegA, QStringLiteral(""), 0, "请选择要收费的处方", ""},
        {"unknown registration", QStringLiteral("202612149999"), QStringLiteral("101"), 0,
         "门诊号 202612149999 不存在", ""},
        {"returned registration", RegReturned, QStringLiteral("101"), 0, "已退号", ""},
    };
    // For accepted rows the discount is 5% of the total on A's rule: 130 gives 6.5 and 100 gives
    // 5. A repeated or padded id counts once, so " 101 ,101" prices like "101". An insurance fee
    // type or B's stopped rule gives 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The price procedure's parameters, with SumPrice passed as 0 as a slot for the output it
        // fills.
        const HarnessValues price{{QStringLiteral("ClinID"), c.ClinID},
                                  {QStringLiteral("RecipeIDList"), c.Recipes},
                                  {QStringLiteral("SumPrice"), 0}};
        // The discount procedure takes the same pair plus an empty card number and the fee type,
        // and fills Discount as its output.
        const HarnessValues discount{{QStringLiteral("ClinID"), c.ClinID},
                                     {QStringLiteral("RecipeIDList"), c.Recipes},
                                     {QStringLiteral("CardNum"), QString()},
                                     {QStringLiteral("FeeTypeID"), c.FeeTypeID},
                                     {QStringLiteral("Discount"), 0}};
        QString refused;
        // Run is given a pointer to collect the refusal, so the loop can go either way without
        // failing the test here.
        const auto out = Run(Cashier1, QStringLiteral("Pro_Clin_Fee_CalcRecipePrice"), price, &refused);
        // A refused list must be refused the same way by all three entry points. The pre-take
        // check gets only the first two parameters, ClinID and RecipeIDList.
        if (*c.Discount == '\0') {
            EXPECT_TRUE(refused.contains(QString::fromUtf8(c.Sum))) << refused.toStdString();
            EXPECT_TRUE(Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_CalcDiscount"), discount)
                            .contains(QString::fromUtf8(c.Sum)));
            EXPECT_TRUE(
                Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_TakeCheck_Before"), {price[0], price[1]})
                    .contains(QString::fromUtf8(c.Sum)));
            continue;
        }
        // An accepted list must not have been refused, or the amount checks below would read an
        // empty output.
        ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
        EXPECT_EQ(Money(out.value(QStringLiteral("SumPrice"))), QLatin1String(c.Sum));
        // Called outside the refusal branch with no collector, so a refusal here fails the test.
        const auto d = Run(Cashier1, QStringLiteral("Pro_Clin_Fee_CalcDiscount"), discount);
        EXPECT_EQ(Money(d.value(QStringLiteral("Discount"))), QLatin1String(c.Discount));
    }
}

// Each forged form changes a few fields of the default TakeForm (total 130, discount 6.5, WeChat
// 40, cash due 83.5, received 100, change 16.5) and is checked twice: once by the take check and
// once by the take itself.
TEST_P(ChargingTest, ForgedFormsAreRefusedAtTheCheckAndTheTake)
{
    const struct
    {
        const char* Name;
        TakeForm Form;
        const char* Refusal;
    } cases[] = {
        {"total below the lines'",
         [] {
             // The lines still balance (120 - 6.5 - 40 = 73.5, and 100 - 73.5 = 26.5), so the only
             // fault is the total. The server must recompute it from the prescriptions rather than
             // trust the form.
             TakeForm f;
             f.SumPrice = "120";
             f.CashMoney = "73.5";
             f.GetMoney = "100";
             f.ChargeMoney = "26.5";
             return f;
         }(),
         "应收金额"},
        {"discount not the rule's",
         [] {
             // A discount of 10 in place of the rule's 6.5; cash 130 - 10 - 40 = 80 and change 20
             // are kept consistent with it.
             TakeForm f;
             f.DiscountMoney = "10";
             f.CashMoney = "80";
             f.ChargeMoney = "20";
             return f;
         }(),
         "优惠金额"},
        {"WeChat below the stored",
         [] {
             // WeChat 30 is less than the 40 already stored as paid; cash 130 - 6.5 - 30 = 93.5
             // follows from it.
             TakeForm f;
             f.ETCMoney2 = "30";
             f.CashMoney = "93.5";
             f.ChargeMoney = "6.5";
             return f;
         }(),
         "微信支付"},
        {"cancelled card payment counted",
         [] {
             // A POS amount of 10 is taken off the cash (83.5 - 10 = 73.5), but no live card
             // payment backs it.
             TakeForm f;
             f.PosMoney = "10";
             f.CashMoney = "73.5";
             f.ChargeMoney = "26.5";
             return f;
         }(),
         "POS支付"},
        {"Alipay without a payment",
         [] {
             // Alipay 5 has no matching payment record, so the check refuses it even though the
             // cash due of 78.5 is consistent.
             TakeForm f;
             f.ETCMoney3 = "5";
             f.CashMoney = "78.5";
             f.ChargeMoney = "21.5";
             return f;
         }(),
         "支付宝支付"},
        {"other payment 1",
         [] {
             // Same shape as the Alipay case but in the first other-payment slot.
             TakeForm f;
             f.ETCMoney1 = "5";
             f.CashMoney = "78.5";
             f.ChargeMoney = "21.5";
             return f;
         }(),
         "其他支付1"},
        {"cash not the formula's",
         [] {
             // Only the cash due is wrong (80 instead of 83.5); the change is 100 - 80 = 20 to
             // match it.
             TakeForm f;
             f.CashMoney = "80";
             f.ChargeMoney = "20";
             return f;
         }(),
         "现金应收"},
        {"cash received below cash due",
         [] {
             // Received 80 is below the 83.5 due, which makes the change -3.5; refused on the
             // received cash.
             TakeForm f;
             f.GetMoney = "80";
             f.ChargeMoney = "-3.5";
             return f;
         }(),
         "实收现金"},
        {"change not received minus due",
         [] {
             // Every amount is the default except the change: 20 instead of 100 - 83.5 = 16.5.
             TakeForm f;
             f.ChargeMoney = "20";
             return f;
         }(),
         "找零"},
        {"insurance above the total",
         [] {
             // An insurance share of 131 is above the 130 total and drives cash due to 130 - 6.5 -
             // 40 - 131 = -47.5.
             TakeForm f;
             f.YBMoney = "131";
             f.CashMoney = "-47.5";
             f.GetMoney = "0";
             f.ChargeMoney = "47.5";
             return f;
         }(),
         "医保支付金额"},
        {"cash received with nothing due",
         [] {
             // Insurance 83.5 covers exactly what is left after discount and WeChat, so cash due
             // is 0 and any cash received (here 5) is refused.
             TakeForm f;
             f.YBMoney = "83.5";
             f.CashMoney = "0";
             f.GetMoney = "5";
             f.ChargeMoney = "5";
             return f;
         }(),
         "实收现金应为 0"},
        {"another patient's prescription",
         [] {
             // Adds B's prescription 103 to A's list; refused on ownership before any amount is
             // checked.
             TakeForm f;
             f.RecipeIDList = QStringLiteral("101,102,103");
             return f;
         }(),
         "不是门诊号"},
    };
    // Both entry points must give the same refusal. The take is given an empty ClinFeeID in front
    // of the form's values, the same shape the accepted takes below use.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_TakeCheck"), c.Form.Values())
                        .contains(QString::fromUtf8(c.Refusal)));
        HarnessValues take = c.Form.Values();
        take.insert(take.begin(), {QStringLiteral("ClinFeeID"), QString()});
        const QString refused = Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_Take"), take);
        EXPECT_TRUE(refused.contains(QString::fromUtf8(c.Refusal))) << refused.toStdString();
    }
    // Nothing written, no number used: the next take gets the day's first.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster")), QStringList{QStringLiteral("0")});
    // No fee lines, and both prescriptions are still uncharged and unlocked, so a refused take
    // leaves no partial write.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_FeeDetail")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT RecipeID, ChargeSign, LockSign FROM Clin_RecMaster WHERE RecipeID IN "
                            "(101, 102) ORDER BY RecipeID")),
        (QStringList{QStringLiteral("101|0|0"), QStringLiteral("102|0|0")}));
}

// An accepted take writes one invoice whose lines are read from the stored prescriptions. It links
// the prescriptions and the WeChat payment to it, and a repeat of the same take is then refused.
TEST_P(ChargingTest, TakeWritesTheInvoiceOnceFromTheServersLines)
{
    TakeForm form;
    // Running the check and the lock first follows the order the cashier station uses before the
    // take.
    ASSERT_TRUE(Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_TakeCheck"), form.Values()).isEmpty());
    ASSERT_TRUE(
        Refusal(Cashier1, QStringLiteral("Pro_Clin_RecMaster_Lock"),
                {{QStringLiteral("ClinID"), RegA}, {QStringLiteral("RecipeIDList"), form.RecipeIDList}})
            .isEmpty());
    HarnessValues take = form.Values();
    take.insert(take.begin(), {QStringLiteral("ClinFeeID"), QString()});
    // The first take of the day is expected to get the day's number 1 from TodayFee.
    const auto out = Run(Cashier1, QStringLiteral("Pro_Clin_Fee_Take"), take);
    EXPECT_EQ(rtl::VarToStr(out.value(QStringLiteral("ClinFeeID"))), TodayFee(1));
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT ClinFeeID, ClinID, ReturnSign, RecipeIDList, SumPrice, DiscountMoney, "
                  "ETCMoney2, ETCType2, CashMoney, GetMoney, ChargeMoney, OpID FROM Clin_FeeMaster")),
              QStringList{TodayFee(1) + QStringLiteral("|") + RegA +
                          QStringLiteral("|0|101,102|130|6.5|40|11|83.5|100|16.5|sf01")});
    // The lines are the prescriptions' and add up to the invoice.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT RecipeID, RecDetailID, Quan, CPrice, SumPrice FROM Clin_FeeDetail ORDER "
                            "BY RecDetailID")),
        (QStringList{QStringLiteral("101|1|2|12.3456|24.6912"), QStringLiteral("101|2|1|75.3088|75.3088"),
                     QStringLiteral("102|3|3|10|30")}));
    // 101 and 102 now carry the invoice number and are unlocked by the take. 104 stays uncharged
    // and 105 keeps its earlier charge with no number from this take.
    EXPECT_EQ(Rows(QStringLiteral("SELECT RecipeID, ChargeSign, ClinFeeID, LockSign, LockSession FROM "
                                  "Clin_RecMaster WHERE ClinID = ? ORDER BY RecipeID"),
                   {RegA}),
              (QStringList{QStringLiteral("101|1|") + TodayFee(1) + QStringLiteral("|0|"),
                           QStringLiteral("102|1|") + TodayFee(1) + QStringLiteral("|0|"),
                           QStringLiteral("104|0||0|"), QStringLiteral("105|1||0|")}));
    // Only P1, the payment that covers the 40 of WeChat, is tied to the invoice; P2 and P3 stay
    // free.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT PayID, ClinFeeID FROM Clin_Payment WHERE ClinID = ? ORDER BY PayID"),
             {RegA}),
        (QStringList{QStringLiteral("P1|") + TodayFee(1), QStringLiteral("P2|"), QStringLiteral("P3|")}));
    // A second OK charges nothing; unlocking leaves the charged prescriptions alone.
    EXPECT_TRUE(
        Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_Take"), take).contains(QStringLiteral("已收费")));
    // Unlocking after the take must not undo ChargeSign, which the counts below confirm.
    Run(Cashier1, QStringLiteral("Pro_Clin_RecMaster_UnLock"),
        {{QStringLiteral("ClinID"), RegA}, {QStringLiteral("RecipeIDList"), form.RecipeIDList}});
    // Still one invoice: the refused second take wrote nothing.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_RecMaster WHERE RecipeID IN (101, 102) AND "
                                  "ChargeSign = 1")),
              QStringList{QStringLiteral("2")});
}

// The day's last number is handed out with its lines numbered after it; past it the take is
// refused, writes nothing and leaves the count where it was, so no number goes missing.
TEST_P(ChargingTest, TheDaysNumbersEndWithoutAGapOrAStrayRow)
{
    // The default form with the empty ClinFeeID slot, reused for both takes below.
    HarnessValues take = TakeForm().Values();
    take.insert(take.begin(), {QStringLiteral("ClinFeeID"), QString()});
    const QString counter = QStringLiteral("SELECT LastValue FROM Sys_Counter WHERE CounterName = 'ClinFee'");
    // Seeds today's counter at 9999, the highest value a 4-digit sequence can hold, so the next
    // number would overflow.
    LoadFixture(
        {{QStringLiteral(
              "INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('ClinFee', '%1', 9999)")
              .arg(Today())},
         {}});
    // The refusal names today's period and the 4-digit width.
    EXPECT_TRUE(Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_Take"), take)
                    .contains(QStringLiteral("编号 %1 已用完（4 位）").arg(Today())));
    for (const char* table : {"Clin_FeeMaster", "Clin_FeeDetail"})
        EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))),
                  QStringList{QStringLiteral("0")})
            << table;
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT RecipeID, ChargeSign, ClinFeeID FROM Clin_RecMaster WHERE RecipeID IN "
                            "(101, 102) ORDER BY RecipeID")),
        (QStringList{QStringLiteral("101|0|"), QStringLiteral("102|0|")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT ClinFeeID FROM Clin_Payment WHERE PayID = 'P1'")),
              QStringList{QString()});
    // The counter is not advanced by the refused take.
    EXPECT_EQ(Rows(counter), QStringList{QStringLiteral("9999")});

    // One below the limit, so the next take gets exactly 9999.
    LoadFixture(
        {{QStringLiteral("UPDATE Sys_Counter SET LastValue = 9998 WHERE CounterName = 'ClinFee'")}, {}});
    const auto out = Run(Cashier1, QStringLiteral("Pro_Clin_Fee_Take"), take);
    const QString last = TodayFee(9999);
    EXPECT_EQ(rtl::VarToStr(out.value(QStringLiteral("ClinFeeID"))), last);
    // Each line id is the invoice number followed by a 4-digit line sequence starting at 0001, in
    // RecDetailID order.
    EXPECT_EQ(Rows(QStringLiteral("SELECT FeeDetailID, ClinFeeID, RecDetailID FROM Clin_FeeDetail ORDER BY "
                                  "FeeDetailID")),
              (QStringList{last + QStringLiteral("0001|") + last + QStringLiteral("|1"),
                           last + QStringLiteral("0002|") + last + QStringLiteral("|2"),
                           last + QStringLiteral("0003|") + last + QStringLiteral("|3")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT ClinFeeID FROM Clin_Payment WHERE PayID = 'P1'")),
              QStringList{last});
    // The counter now sits at the last number it handed out.
    EXPECT_EQ(Rows(counter), QStringList{QStringLiteral("9999")});
}

// A caller other than the cashiers can take the charge for registration B when it holds the right
// power. A caller whose only power is 4021 is refused with a message that names the procedure.
TEST_P(ChargingTest, VillageDoctorChargesWithTheStationCode)
{
    // B's prescription 103 totals 50 with no discount, because B's rule is stopped, and no WeChat;
    // so cash due and received are both 50 and the change is 0.
    TakeForm form;
    form.ClinID = RegB;
    form.RecipeIDList = QStringLiteral("103");
    form.SumPrice = "50";
    form.DiscountMoney = "0";
    form.ETCMoney2 = "0";
    form.CashMoney = "50";
    form.GetMoney = "50";
    form.ChargeMoney = "0";
    HarnessValues take = form.Values();
    take.insert(take.begin(), {QStringLiteral("ClinFeeID"), QString()});
    EXPECT_EQ(
        rtl::VarToStr(
            Run(VillageDoctor, QStringLiteral("Pro_Clin_Fee_Take"), take).value(QStringLiteral("ClinFeeID"))),
        TodayFee(1));
    // Has an operator id and station code but only power 4021, which is expected not to grant the
    // take.
    const HarnessCaller nobody{QStringLiteral("mz01"), QStringLiteral("1001"), {QStringLiteral("4021")}};
    EXPECT_TRUE(Refusal(nobody, QStringLiteral("Pro_Clin_Fee_Take"), take)
                    .contains(QStringLiteral("Pro_Clin_Fee_Take")));
}

// For fee type 10, the take consults the check registered under "10" in the TakeChecks registry.
// With none registered the take is refused; with one registered, the check's refusal blocks the
// write and its acceptance lets it through.
TEST_P(ChargingTest, InsuranceShareOnlyThroughATakeCheck)
{
    // 130 - 0 discount - 40 WeChat - 60 insurance leaves 30 of cash due, received exactly, with no
    // change.
    TakeForm form;
    form.FeeTypeID = 10;
    form.DiscountMoney = "0"; // no rule for insurance charges
    form.YBMoney = "60";
    form.CashMoney = "30";
    form.GetMoney = "30";
    form.ChargeMoney = "0";
    HarnessValues take = form.Values();
    take.insert(take.begin(), {QStringLiteral("ClinFeeID"), QString()});
    // Before the platform settles, the check only bounds the share.
    EXPECT_TRUE(Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_TakeCheck"), form.Values()).isEmpty());
    // The registry is shared across the whole run, so any check registered here is unregistered
    // again before the test ends.
    ozyserver::TakeCheckRegistry& checks = ozyserver::TakeChecks();
    // Removes any check for type 10 so that the next take meets the "no check" path.
    checks.Unregister(QStringLiteral("10"));
    EXPECT_TRUE(Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_Take"), take)
                    .contains(QStringLiteral("没有医保结算校验")));
    int asked = 0;
    ozyserver::TakeRequest seen;
    // The check counts its calls and keeps the last request. It refuses the first call and accepts
    // every later one.
    checks.Register(QStringLiteral("10"), [&](const ozyserver::TakeRequest& r) {
        ++asked;
        seen = r;
        return asked == 1 ? QStringLiteral("医保结算未完成") : QString();
    });
    // The first call refuses, and nothing may be written.
    EXPECT_TRUE(Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_Take"), take)
                    .contains(QStringLiteral("医保结算未完成")));
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster")), QStringList{QStringLiteral("0")});
    // The second take calls the check again, which now accepts, and the invoice is written.
    const auto out = Run(Cashier1, QStringLiteral("Pro_Clin_Fee_Take"), take);
    checks.Unregister(QStringLiteral("10"));
    // Exactly two calls, one per take. The request carries the registration as PatientID, the
    // server's total of 130, the form's insurance share of 60, and the prescription list as
    // ChargeID.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(seen.PatientID, RegA);
    EXPECT_EQ(seen.Total, rtl::Currency(130));
    EXPECT_EQ(seen.InsuranceShare, rtl::Currency(60));
    EXPECT_EQ(seen.ChargeID, QStringLiteral("101,102"));
    EXPECT_EQ(rtl::VarToStr(out.value(QStringLiteral("ClinFeeID"))), TodayFee(1));
    EXPECT_EQ(Rows(QStringLiteral("SELECT FeeTypeID, YBMoney, CashMoney FROM Clin_FeeMaster")),
              QStringList{QStringLiteral("10|60|30")});
}

// With the editable-discount parameter set, the take check accepts any discount from 0 up to what
// is left after WeChat (130 - 40 = 90). Below 0 or above the total it is refused on the discount.
TEST_P(ChargingTest, EditableDiscountIsBoundedByTheTotal)
{
    // Set directly in Sys_Param so that the check reads the parameter as True for this test only.
    m_server->GetDatabase().Exec(QStringLiteral(
        "UPDATE Sys_Param SET ParamValue = 'True' WHERE ParamName = 'Clin.Fee.IsEditDiscountMoney'"));
    // Cash is 130 - discount - 40: a discount of 20 leaves 70 and 90 leaves 0. With -1 the cash is
    // 91, and with 131 it is -41 with the change set to 41.
    const struct
    {
        const char* Discount;
        const char* Cash;
        const char* Get;
        const char* Change;
        bool Accepted;
    } cases[] = {
        {"20", "70", "70", "0", true},  {"0", "90", "100", "10", true},   {"90", "0", "0", "0", true},
        {"-1", "91", "91", "0", false}, {"131", "-41", "0", "41", false},
    };
    // Only the take check is run, so no case writes an invoice.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Discount);
        TakeForm f;
        f.DiscountMoney = c.Discount;
        f.CashMoney = c.Cash;
        f.GetMoney = c.Get;
        f.ChargeMoney = c.Change;
        // The trace shows the refusal text when acceptance does not match the expected result.
        const QString refused = Refusal(Cashier1, QStringLiteral("Pro_Clin_Fee_TakeCheck"), f.Values());
        EXPECT_EQ(refused.isEmpty(), c.Accepted) << refused.toStdString();
        if (!c.Accepted) {
            EXPECT_TRUE(refused.contains(QStringLiteral("优惠金额")));
        }
    }
}

// A lock records the cashier and that cashier's session ("op:" plus the operator id here). Other
// cashiers are refused while that session is live. The owner can lock again and unlock, and a lock
// held by a session that no longer exists can be taken over.
TEST_P(ChargingTest, LocksBelongToTheirSession)
{
    const HarnessValues list{{QStringLiteral("ClinID"), RegA},
                             {QStringLiteral("RecipeIDList"), QStringLiteral("101")}};
    // The lock holder's operator id appears in the refusal text that other cashiers get.
    ASSERT_TRUE(Refusal(Cashier1, QStringLiteral("Pro_Clin_RecMaster_Lock"), list).isEmpty());
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT LockSign, LockOpID, LockSession FROM Clin_RecMaster WHERE RecipeID = 101")),
              QStringList{QStringLiteral("1|sf01|op:sf01")});
    // Another cashier is refused everywhere; its unlock touches nothing.
    for (const char* procedure : {"Pro_Clin_Fee_TakeCheck_Before", "Pro_Clin_RecMaster_Lock"})
        EXPECT_TRUE(Refusal(Cashier2, QString::fromLatin1(procedure), list)
                        .contains(QStringLiteral("正由 sf01 收费")))
            << procedure;
    // Prescription 101 alone: 100 - 5 discount - 40 WeChat = 55 cash due, received exactly.
    TakeForm form;
    form.RecipeIDList = QStringLiteral("101");
    form.SumPrice = "100";
    form.DiscountMoney = "5";
    form.CashMoney = "55";
    form.GetMoney = "55";
    form.ChargeMoney = "0";
    // Cashier2's take check fails on the lock before any amount is looked at.
    EXPECT_TRUE(Refusal(Cashier2, QStringLiteral("Pro_Clin_Fee_TakeCheck"), form.Values())
                    .contains(QStringLiteral("正由")));
    // An unlock by someone who is not the owner is silently a no-op: LockSign stays 1.
    Run(Cashier2, QStringLiteral("Pro_Clin_RecMaster_UnLock"), list);
    EXPECT_EQ(Rows(QStringLiteral("SELECT LockSign FROM Clin_RecMaster WHERE RecipeID = 101")),
              QStringList{QStringLiteral("1")});
    // The owner locks again and unlocks.
    EXPECT_TRUE(Refusal(Cashier1, QStringLiteral("Pro_Clin_RecMaster_Lock"), list).isEmpty());
    // Unlocking by the owner clears the flag, the operator and the session together.
    Run(Cashier1, QStringLiteral("Pro_Clin_RecMaster_UnLock"), list);
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT LockSign, LockOpID, LockSession FROM Clin_RecMaster WHERE RecipeID = 101")),
              QStringList{QStringLiteral("0||")});
    // A lock whose session has ended is free.
    m_server->GetDatabase().Exec(
        QStringLiteral("UPDATE Clin_RecMaster SET LockSign = 1, LockOpID = 'sf01', LockSession = "
                       "'00112233445566778899aabbccddeeff' WHERE RecipeID = 101"));
    // Cashier2 may take over because the stored session matches no open session. The lock then
    // records sf02 and its own session.
    EXPECT_TRUE(Refusal(Cashier2, QStringLiteral("Pro_Clin_RecMaster_Lock"), list).isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("SELECT LockOpID, LockSession FROM Clin_RecMaster WHERE RecipeID = 101")),
              QStringList{QStringLiteral("sf02|op:sf02")});
}

// Every ChargingTest case runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, ChargingTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));

// The demo as the cashier station meets it: today's patient 0002 owes prescription 9 with the
// expert registration's 5% off and has paid 50.00 by WeChat; the charge goes through as sf01.
class ChargingDemoTest : public ProcedureHarness
{
};

// Runs against the demo data through the Clinic service. It first checks the parameters and powers
// the demo is expected to ship with, then the amounts, then the take.
TEST_P(ChargingDemoTest, TodaysWeChatPatientIsCharged)
{
    // The procedures below are looked up in this service.
    Service = QStringLiteral("OzyService_Clinic");
    // Caller sf01 at station 0302 holding power 403010.
    const HarnessCaller sf01{QStringLiteral("sf01"), QStringLiteral("0302"), {QStringLiteral("403010")}};
    // Registration numbers are today's date followed by a 4-digit sequence; 0002 is the demo
    // patient.
    const QString clinID = Today() + QStringLiteral("0002");
    // The pay-as flags for POS, WeChat and Alipay must be on in the demo data.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT ParamName FROM Sys_Param WHERE ParamName LIKE 'Clin.Fee.PayAs%' AND "
                            "ParamValue = 'True' ORDER BY ParamName")),
        (QStringList{QStringLiteral("Clin.Fee.PayAsPos"), QStringLiteral("Clin.Fee.PayAsWX"),
                     QStringLiteral("Clin.Fee.PayAsZFB")}));
    // sf01's work groups must grant all three of these powers.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT w.PowerID FROM Sys_WorkGroupPower w JOIN Sys_WorkGroupOp o ON "
                            "o.WorkGroupID = w.WorkGroupID WHERE o.OpID = 'sf01' AND w.PowerID IN ('403010', "
                            "'403020', '9258') ORDER BY w.PowerID")),
        (QStringList{QStringLiteral("403010"), QStringLiteral("403020"), QStringLiteral("9258")}));
    // Total 113.9765 and 5% off, which is 5.698825, returned as 5.7.
    RunCases({
        {"the prescription's total",
         sf01,
         HarnessAction::Execute,
         QStringLiteral("Pro_Clin_Fee_CalcRecipePrice"),
         {{QStringLiteral("ClinID"), clinID},
          {QStringLiteral("RecipeIDList"), QStringLiteral("9")},
          {QStringLiteral("SumPrice"), 0}},
         {},
         {{QStringLiteral("SumPrice"), QStringLiteral("113.9765")}}},
        {"the expert registration's discount",
         sf01,
         HarnessAction::Execute,
         QStringLiteral("Pro_Clin_Fee_CalcDiscount"),
         {{QStringLiteral("ClinID"), clinID},
          {QStringLiteral("RecipeIDList"), QStringLiteral("9")},
          {QStringLiteral("CardNum"), QString()},
          {QStringLiteral("FeeTypeID"), 0},
          {QStringLiteral("Discount"), 0}},
         {},
         {{QStringLiteral("Discount"), QStringLiteral("5.7")}}},
    });
    // 113.9765 - 5.7 - 50 WeChat = 58.2765 cash due; 60 received gives 1.7235 change.
    TakeForm form;
    form.ClinID = clinID;
    form.RecipeIDList = QStringLiteral("9");
    form.SumPrice = "113.9765";
    form.DiscountMoney = "5.7";
    form.ETCMoney2 = "50";
    form.CashMoney = "58.2765";
    form.GetMoney = "60";
    form.ChargeMoney = "1.7235";
    HarnessValues take = form.Values();
    take.insert(take.begin(), {QStringLiteral("ClinFeeID"), QString()});
    // The invoice number depends on the day's counter, so only its presence is checked.
    HarnessCase c{"charged with WeChat and cash", sf01, HarnessAction::Execute,
                  QStringLiteral("Pro_Clin_Fee_Take"), take};
    c.Outputs = {{QStringLiteral("ClinFeeID"), AnyValue}};
    // After the take, prescription 9 is charged and no unbilled payment (RegSign 0, empty
    // ClinFeeID) is left for this registration. The clinID is spliced into the SQL text because
    // these After queries take no parameters.
    c.After = {
        {QStringLiteral("SELECT ChargeSign FROM Clin_RecMaster WHERE RecipeID = 9"), {QStringLiteral("1")}},
        {QStringLiteral(
             "SELECT COUNT(*) FROM Clin_Payment WHERE ClinID = ? AND RegSign = 0 AND ClinFeeID = ''")
             .replace(QStringLiteral("?"), QStringLiteral("'") + clinID + QStringLiteral("'")),
         {QStringLiteral("0")}}};
    RunCase(c);
}

// The demo case also runs on both database kinds.
INSTANTIATE_TEST_SUITE_P(Db, ChargingDemoTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
