// Money from the database into Currency: the forms each database gives it in, and sums made
// in fixed point from the server's rows.

#include "tests/server/support/ProcedureHarness.h"
#include "tests/server/support/TestHashers.h"

#include "core/DataValues.h"
#include "core/procedures/Money.h"

#include "platform/rtl/Decimal.h"
#include "platform/rtl/Exceptions.h"

#include <functional>

using namespace testsupport;
using ozyserver::DatabaseKind;

// Checks how money crosses between the database and rtl::Currency, a fixed-point type whose raw
// value counts ten-thousandths. CurrencyFromSql and the range helpers RangeOf, CheckRange and
// RangeRefusal are tested directly, on values in every form a driver or client may send. The
// harness-based tests then run on SQLite and PostgreSQL. They write amounts and sum them back,
// where sums must be exact or raise, and a failed query must give the caller one fixed sentence
// while the driver's words go to the log. Finally, amounts past the column range are sent to every
// money procedure of the two services, and each refusal must leave stored money untouched.
TEST(CurrencyFromSqlTest, EveryFormADatabaseGives)
{
    struct Case
    {
        QVariant value;
        std::int64_t raw;
    };
    // Raw is the amount times 10000: 12.3 gives 123000 and 7 gives 70000. The double 0.1 + 0.2 is
    // 0.30000000000000004 and still lands on 3000, and 1.23456 rounds to 12346. NULL of any type
    // gives zero.
    const Case cases[] = {
        {QVariant(), 0},
        {QVariant(QMetaType::fromType<double>()), 0}, // a NULL double
        {12.3, 123000},                               // SQLite's REAL
        {0.1 + 0.2, 3000},                            // its binary noise rounds away
        {QStringLiteral("12.3400"), 123400},          // PostgreSQL's exact NUMERIC text
        {QStringLiteral("-0.0001"), -1},
        {QStringLiteral("1.23456"), 12346}, // beyond four decimals: rounded
        {qlonglong(7), 70000},              // an INTEGER column
    };
    for (const Case& c : cases)
        EXPECT_EQ(ozyserver::CurrencyFromSql(c.value).Raw(), c.raw) << c.value.toString().toStdString();
    // Text that is not a number raises the service error rather than reading as zero.
    EXPECT_THROW(ozyserver::CurrencyFromSql(QStringLiteral("abc")), ozyserver::EDataServiceError);
}

// What a client may send for a number, against the column it goes into.
TEST(CheckRangeTest, ANumberFitsItsColumnOrIsRefusedNamingIt)
{
    using ozyserver::NumericRange;
    // With no size or scale, a Currency column gets Currency's range: an absolute value under
    // 10000000000 with 4 decimals, as the refusal below spells out. A float column of 8 digits
    // with scale 3 leaves 5 integer digits, so under 100000 with 3 decimals.
    const NumericRange money = ozyserver::RangeOf(da::TDADataType::datCurrency, 0, 0);
    const NumericRange weight = ozyserver::RangeOf(da::TDADataType::datFloat, 8, 3);
    EXPECT_FALSE(ozyserver::RangeOf(da::TDADataType::datFloat, 0, 0).IsSet()); // a quantity without a column
    // When fits is false, CheckRange must throw, and its message must equal RangeRefusal for that
    // range, word for word.
    struct Case
    {
        const char* name;
        QVariant value;
        NumericRange range;
        bool fits;
    };
    // Text may carry spaces, a sign, leading zeros, group commas and zeros past the fourth
    // decimal. An exponent is applied: 1.5e3 is 1500 and fits, while 1e10 is 10000000000 and does
    // not. Text that is not a number passes, left for the conversion. A Currency inside its 64-bit
    // range but far above the column is still refused, and a Currency with a fourth decimal is
    // refused by the scale-3 range.
    const Case cases[] = {
        {"text at the top", QStringLiteral("9999999999.9999"), money, true},
        {"text past the top", QStringLiteral("10000000000"), money, false},
        {"text at the bottom", QStringLiteral("-9999999999.9999"), money, true},
        {"text past the bottom", QStringLiteral("-10000000000.0000"), money, false},
        {"leading and trailing zeros", QStringLiteral(" +0009999999999.99990000 "), money, true},
        {"grouped", QStringLiteral("1,234,567,890.5"), money, true},
        {"a fifth decimal", QStringLiteral("0.00001"), money, false},
        {"a fifth decimal that is 0", QStringLiteral("12.00010"), money, true},
        {"an exponent", QStringLiteral("1e10"), money, false},
        {"an exponent that fits", QStringLiteral("1.5e3"), money, true},
        {"not a number: left to the conversion", QStringLiteral("abc"), money, true},
        {"Currency at the top", QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("9999999999.9999"))),
         money, true},
        {"Currency wrapping a 64-bit sum",
         QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("922337203685471.75"))), money, false},
        {"Currency, one decimal too many for scale 3",
         QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("1.0005"))), weight, false},
        {"Decimal past the top", QVariant::fromValue(rtl::Decimal::Parse(QStringLiteral("10000000000.0"))),
         money, false},
        {"integer", QVariant(qlonglong(9999999999)), money, true},
        {"integer past the top", QVariant(qlonglong(10000000000)), money, false},
        {"double with binary noise", QVariant(0.1 + 0.2), money, true},
        {"double near the top", QVariant(9999999999.9999), money, true},
        {"double that rounds up to the limit", QVariant(9999999999.99999), money, false},
        {"double past the top", QVariant(1e10), money, false},
        {"double with a fifth decimal", QVariant(1.23456), money, false},
        {"double of nine hundred trillion", QVariant(900000000000000.0), money, false},
        {"infinity", QVariant(std::numeric_limits<double>::infinity()), money, false},
        {"weight at the top", QVariant(99999.999), weight, true},
        {"weight past the top", QVariant(100000.0), weight, false},
        {"weight with a fourth decimal", QStringLiteral("70.1234"), weight, false},
        {"Null", QVariant(), money, true},
    };
    // A double's binary noise is rounded away, so 0.1 + 0.2 passes while a real fifth decimal such
    // as 1.23456 is refused. 9999999999.99999 rounds up to the limit itself and is refused, as are
    // 1e10, nine hundred trillion and infinity. Null passes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty refusal means nothing was thrown; an exception of another type escapes and
        // fails the test.
        QString refusal;
        try {
            ozyserver::CheckRange(c.value, c.range, QStringLiteral("表 Test_Money "),
                                  QStringLiteral("Amount"));
        } catch (const ozyserver::EDataServiceError& e) {
            refusal = e.Message();
        }
        if (c.fits)
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        else
            EXPECT_EQ(
                refusal.toStdString(),
                ozyserver::RangeRefusal(c.range, QStringLiteral("表 Test_Money "), QStringLiteral("Amount"))
                    .toStdString());
    }
    // The message names the table prefix and field, then the bound and number of decimals of the
    // range it broke.
    EXPECT_EQ(
        ozyserver::RangeRefusal(money, QStringLiteral("表 Test_Money "), QStringLiteral("Amount")),
        QStringLiteral("表 Test_Money 的字段 Amount 的值超出范围：绝对值须小于 10000000000，最多 4 位小数"));
    EXPECT_EQ(ozyserver::RangeRefusal(weight, QStringLiteral("表 T "), QStringLiteral("Weight")),
              QStringLiteral("表 T 的字段 Weight 的值超出范围：绝对值须小于 100000，最多 3 位小数"));
}

class MoneyTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>();
        ProcedureHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // NUMERIC(14,4) has the same shape as Currency's range: 14 − 4 = 10 integer digits and 4
        // decimals.
        LoadFixture(
            {{QStringLiteral("CREATE TABLE Test_Money (Tag VARCHAR(10), Amount NUMERIC(14,4))")}, {}});
    }
};

TEST_P(MoneyTest, SumsInFixedPointWhatCurrencyWrote)
{
    auto& db = m_server->GetDatabase();
    // Amounts that binary floating point cannot hold, many times over.
    const rtl::Currency small = rtl::Currency::Parse(QStringLiteral("0.1"));
    const rtl::Currency large = rtl::Currency::Parse(QStringLiteral("1234567.8912"));
    db.InTransaction([&](QSqlDatabase& c) {
        QSqlQuery q(c);
        q.prepare(QStringLiteral("INSERT INTO Test_Money (Tag, Amount) VALUES (?, ?)"));
        for (int i = 0; i < 1000; ++i) {
            q.addBindValue(QStringLiteral("a"));
            q.addBindValue(ozyserver::CurrencyToSql(small));
            // ASSERT inside the lambda returns only from the lambda, so a failed insert ends the
            // loop, not the test.
            ASSERT_TRUE(q.exec());
        }
        for (int i = 0; i < 3; ++i) {
            q.addBindValue(QStringLiteral("b"));
            q.addBindValue(ozyserver::CurrencyToSql(large));
            ASSERT_TRUE(q.exec());
        }
        q.addBindValue(QStringLiteral("b"));
        // A NULL amount under tag b must add nothing to b's sum.
        q.addBindValue(QVariant());
        ASSERT_TRUE(q.exec());
    });
    rtl::Currency a, b, none;
    db.InTransaction([&](QSqlDatabase& c) {
        a = ozyserver::SumCurrency(c, QStringLiteral("SELECT Amount FROM Test_Money WHERE Tag = ?"),
                                   {QStringLiteral("a")});
        b = ozyserver::SumCurrency(c, QStringLiteral("SELECT Amount FROM Test_Money WHERE Tag = ?"),
                                   {QStringLiteral("b")});
        // A query with no rows must sum to zero rather than fail.
        none = ozyserver::SumCurrency(c, QStringLiteral("SELECT Amount FROM Test_Money WHERE Tag = 'x'"));
    });
    EXPECT_EQ(a.ToString(), QStringLiteral("100"));
    EXPECT_EQ(b.ToString(), QStringLiteral("3703703.6736"));
    EXPECT_EQ(none.Raw(), 0);
    // Rows of a wider column whose sum leaves Currency's range: raised, never wrapped or rounded.
    db.Exec(QStringLiteral("CREATE TABLE Test_WideMoney (Amount NUMERIC(20,4))"));
    db.Exec(
        QStringLiteral("INSERT INTO Test_WideMoney (Amount) VALUES (600000000000000), (400000000000000)"));
    // EOverflow is caught outside InTransaction, so the test requires it to pass through unchanged
    // rather than as a service error.
    bool overflow = false;
    try {
        db.InTransaction([&](QSqlDatabase& c) {
            ozyserver::SumCurrency(c, QStringLiteral("SELECT Amount FROM Test_WideMoney"));
        });
    } catch (const rtl::EOverflow&) {
        overflow = true;
    }
    EXPECT_TRUE(overflow);
    // A query that fails raises, and the transaction goes with it. The caller reads one sentence;
    // the driver's words (which differ between the databases) go to the server log only.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            // Only the database category is kept, so unrelated Qt messages cannot change the count
            // of one.
            if (QLatin1String(context.category) == QLatin1String("ozy.server.database"))
                logged << message;
        });
    QString refusal;
    try {
        db.InTransaction([&](QSqlDatabase& c) {
            ozyserver::SumCurrency(c, QStringLiteral("SELECT Missing FROM Test_Money"));
        });
    } catch (const ozyserver::EDataServiceError& e) {
        refusal = e.Message();
    }
    // The previous handler is restored before the ASSERT below, which could return early and would
    // otherwise leave the capture installed.
    qInstallMessageHandler(previous);
    EXPECT_EQ(refusal.toStdString(), "金额合计失败：数据库未能完成操作，详情见服务器日志");
    ASSERT_EQ(logged.size(), 1);
    // The logged line starts like the refusal and also carries the driver's text, which names the
    // missing column in whatever case it uses.
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("金额合计失败"))) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("missing"), Qt::CaseInsensitive))
        << logged[0].toStdString();
}

namespace {

// One record as a client's XML record text.
QString Record(const std::vector<std::pair<QString, QString>>& fields)
{
    // Each value is HTML-escaped, so text such as a<b stays a single element value; field names go
    // in as element names unchanged.
    QString xml = QStringLiteral("<XMLData><Row>");
    for (const auto& [name, value] : fields)
        xml += QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
    return xml + QStringLiteral("</Row>\n</XMLData>");
}

// The tail that every money refusal below shares; it matches RangeRefusal for Currency's range in
// the earlier test.
const QString OutOfRange = QStringLiteral("的值超出范围：绝对值须小于 10000000000，最多 4 位小数");

} // namespace

// Every procedure that takes money refuses an amount its column cannot hold before it computes
// anything: SQLite would store it and PostgreSQL answer in its driver's words, and a sum of two
// could wrap around. The refusal names the field and is the same text on both databases.
TEST_P(MoneyTest, EveryMoneyProcedureRefusesAmountsPastItsColumn)
{
    // Inputs builds a procedure's parameters around the one value under test. An empty Refusal
    // means the message starts with the procedure's own name instead.
    struct Procedure
    {
        QString Service;
        QString Command;
        QString Field;   // what the refusal names
        QString Refusal; // its beginning, up to the field
        std::function<HarnessValues(const QString&)> Inputs;
    };
    const QString clinic = QStringLiteral("OzyService_Clinic");
    const QString hosp = QStringLiteral("OzyService_Hosp");
    // Builder for procedures that take the amount as a single parameter of the same name as the
    // field.
    auto param = [](const QString& name) {
        return [name](const QString& v) { return HarnessValues{{name, v}}; };
    };
    // Builder that places the amount in a settlement record beside fixed HospID, SumPrice and
    // CashMoney fields, sent as Xml with an empty HospFeeID.
    auto settlement = [](const QString& field) {
        return [field](const QString& v) {
            return HarnessValues{
                {QStringLiteral("HospFeeID"), QString()},
                {QStringLiteral("Xml"), Record({{QStringLiteral("HospID"), QStringLiteral("2026000001")},
                                                {QStringLiteral("SumPrice"), QStringLiteral("389.07")},
                                                {QStringLiteral("CashMoney"), QStringLiteral("100.23")},
                                                {field, v}})}};
        };
    };
    // One entry per procedure that takes money, with the field pushed past its range.
    // Pro_Hosp_FeeMaster_Check reuses the settlement builder but keeps only its last parameter,
    // the Xml record.
    const std::vector<Procedure> procedures{
        {clinic,
         QStringLiteral("Pro_Clin_Fee_TakeCheck"),
         QStringLiteral("CashMoney"),
         {},
         param(QStringLiteral("CashMoney"))},
        {clinic,
         QStringLiteral("Pro_Clin_Fee_Take"),
         QStringLiteral("GetMoney"),
         {},
         param(QStringLiteral("GetMoney"))},
        {clinic,
         QStringLiteral("Pro_Clin_Fee_ReturnCheck"),
         QStringLiteral("SumPrice"),
         {},
         param(QStringLiteral("SumPrice"))},
        {clinic,
         QStringLiteral("Pro_Clin_Fee_Return"),
         QStringLiteral("CashMoney"),
         {},
         param(QStringLiteral("CashMoney"))},
        {clinic,
         QStringLiteral("Pro_Clin_Fee_CalcDiscount"),
         QStringLiteral("Discount"),
         {},
         param(QStringLiteral("Discount"))},
        {clinic, QStringLiteral("Pro_Clin_Payment_Add"), QStringLiteral("PayMoney"),
         QStringLiteral("支付信息"),
         [](const QString& v) {
             // The payment record holds only the amount, beside a fixed PayID.
             return HarnessValues{{QStringLiteral("PayID"), QStringLiteral("1")},
                                  {QStringLiteral("Xml"), Record({{QStringLiteral("PayMoney"), v}})}};
         }},
        {hosp, QStringLiteral("Pro_Hosp_Payment_Add"), QStringLiteral("PayMoney"), QStringLiteral("预收信息"),
         [](const QString& v) {
             return HarnessValues{
                 {QStringLiteral("PayID"), QStringLiteral("202603010001")},
                 {QStringLiteral("Xml"), Record({{QStringLiteral("PayID"), QStringLiteral("202603010001")},
                                                 {QStringLiteral("HospID"), QStringLiteral("2026000001")},
                                                 {QStringLiteral("PayTypeID"), QStringLiteral("1")},
                                                 {QStringLiteral("PayMoney"), v}})}};
         }},
        {hosp, QStringLiteral("Pro_Hosp_PayDetail_Add"), QStringLiteral("PayMoney"),
         QStringLiteral("支付信息"),
         [](const QString& v) {
             return HarnessValues{{QStringLiteral("PayID"), QStringLiteral("202603010001")},
                                  {QStringLiteral("Xml"), Record({{QStringLiteral("PayMoney"), v}})}};
         }},
        {hosp, QStringLiteral("Pro_Hosp_FeeMaster_Check"), QStringLiteral("PosMoney"),
         QStringLiteral("结算信息"),
         [&](const QString& v) { return HarnessValues{settlement(QStringLiteral("PosMoney"))(v).back()}; }},
        {hosp, QStringLiteral("Pro_Hosp_FeeMaster_TakeXml"), QStringLiteral("ZFBMoney"),
         QStringLiteral("结算信息"), settlement(QStringLiteral("ZFBMoney"))},
        {hosp, QStringLiteral("Pro_Hosp_FeeMaster_SignBill"), QStringLiteral("BillMoney"),
         QStringLiteral("挂账信息"),
         [](const QString& v) {
             // Signing a bill names a fee and a payment by id, beside a record holding only
             // BillMoney.
             return HarnessValues{{QStringLiteral("HospFeeID"), QStringLiteral("202603050001")},
                                  {QStringLiteral("PayID"), QStringLiteral("202603010001")},
                                  {QStringLiteral("Xml"), Record({{QStringLiteral("BillMoney"), v}})}};
         }},
        {hosp,
         QStringLiteral("Pro_Hosp_FeeMaster_RtnCalc"),
         QStringLiteral("RtnAmount"),
         {},
         param(QStringLiteral("RtnAmount"))},
        {hosp,
         QStringLiteral("Pro_Hosp_CreditAdjust_Add"),
         QStringLiteral("AdjustMoney"),
         {},
         param(QStringLiteral("AdjustMoney"))},
        {hosp,
         QStringLiteral("Pro_Hosp_FeeDetail_Cancel"),
         QStringLiteral("CancelQuan"),
         {},
         param(QStringLiteral("CancelQuan"))},
    };
    // The money the procedures keep, counted and summed before and after each refusal.
    const QStringList stored{
        QStringLiteral("SELECT COUNT(*), SUM(PayMoney) FROM Hosp_Payment"),
        QStringLiteral("SELECT COUNT(*), SUM(PayMoney) FROM Hosp_PayDetail"),
        QStringLiteral("SELECT COUNT(*), SUM(SumPrice), SUM(PosMoney), SUM(ZFBMoney) FROM Hosp_FeeMaster"),
        QStringLiteral("SELECT COUNT(*), SUM(AdjustMoney) FROM Hosp_CreditAdjust"),
        QStringLiteral("SELECT COUNT(*), SUM(CreditMoney) FROM Hosp_Patient"),
        QStringLiteral("SELECT COUNT(*), SUM(Amount) FROM Hosp_FeeDetail"),
        QStringLiteral("SELECT COUNT(*), SUM(PayMoney) FROM Clin_Payment"),
        QStringLiteral("SELECT COUNT(*), SUM(CashMoney), SUM(GetMoney) FROM Clin_FeeMaster"),
    };
    // Counts and sums every table these procedures write, so a refused call that still added a row
    // or changed an amount shows up.
    auto snapshot = [&] {
        QStringList rows;
        for (const QString& sql : stored)
            rows << Rows(sql);
        return rows;
    };
    // Every call, even one at the range, is compared against this single snapshot, so no call in
    // the loop may leave stored money changed.
    const QStringList before = snapshot();
    // At the range an amount passes the gate (the procedure may still refuse it for its own
    // reasons); past it, in either direction or by a fifth decimal, it is refused.
    const QStringList atTheRange{QStringLiteral("9999999999.9999"), QStringLiteral("-9999999999.9999")};
    // Past the range are both signs of 10000000000 and 900000000000000, which a double still
    // holds. Also past it is 922337203685471.75, whose raw value fits 64 bits but not the column,
    // and a fifth decimal.
    const QStringList pastTheRange{QStringLiteral("10000000000"), QStringLiteral("-10000000000"),
                                   QStringLiteral("900000000000000"), QStringLiteral("922337203685471.75"),
                                   QStringLiteral("0.00001")};
    for (const Procedure& p : procedures) {
        // A procedure with no record is named in the refusal by its command; one that takes a
        // record uses that record's label.
        const QString what = p.Refusal.isEmpty() ? QStringLiteral("存储过程 %1 ").arg(p.Command) : p.Refusal;
        for (const QString& value : atTheRange + pastTheRange) {
            SCOPED_TRACE(QString(p.Command + u' ' + value).toStdString());
            da::TDADataParameterArray in, out;
            for (const auto& [name, v] : p.Inputs(value))
                in.push_back({name, v});
            QString refusal;
            try {
                // Any rtl::Exception is caught, because at the range a procedure may still refuse
                // for reasons of its own.
                Services().ExecuteCommand(p.Service, p.Command, in, out, Administrator().Info());
            } catch (const rtl::Exception& e) {
                refusal = e.Message();
            }
            // At the range only the out-of-range wording is ruled out. Past it the whole message
            // must match: the label, the field, then OutOfRange.
            if (atTheRange.contains(value))
                EXPECT_FALSE(refusal.contains(QStringLiteral("超出范围"))) << refusal.toStdString();
            else
                EXPECT_EQ(
                    refusal.toStdString(),
                    QString(what + QStringLiteral("的字段 ") + p.Field + u' ' + OutOfRange).toStdString());
            EXPECT_EQ(snapshot(), before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Db, MoneyTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
