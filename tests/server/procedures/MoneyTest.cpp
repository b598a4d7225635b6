// Money from the database into Currency: the forms each database gives it in, and sums made
// in fixed point from the server's rows.

#include "tests/server/support/ProcedureHarness.h"
#include "tests/server/support/TestHashers.h"

#include "core/procedures/Money.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

TEST(CurrencyFromSqlTest, EveryFormADatabaseGives)
{
    struct Case
    {
        QVariant value;
        std::int64_t raw;
    };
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
    EXPECT_THROW(ozyserver::CurrencyFromSql(QStringLiteral("abc")), ozyserver::EDataServiceError);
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
            ASSERT_TRUE(q.exec());
        }
        for (int i = 0; i < 3; ++i) {
            q.addBindValue(QStringLiteral("b"));
            q.addBindValue(ozyserver::CurrencyToSql(large));
            ASSERT_TRUE(q.exec());
        }
        q.addBindValue(QStringLiteral("b"));
        q.addBindValue(QVariant());
        ASSERT_TRUE(q.exec());
    });
    rtl::Currency a, b, none;
    db.InTransaction([&](QSqlDatabase& c) {
        a = ozyserver::SumCurrency(c, QStringLiteral("SELECT Amount FROM Test_Money WHERE Tag = ?"),
                                   {QStringLiteral("a")});
        b = ozyserver::SumCurrency(c, QStringLiteral("SELECT Amount FROM Test_Money WHERE Tag = ?"),
                                   {QStringLiteral("b")});
        none = ozyserver::SumCurrency(c, QStringLiteral("SELECT Amount FROM Test_Money WHERE Tag = 'x'"));
    });
    EXPECT_EQ(a.ToString(), QStringLiteral("100"));
    EXPECT_EQ(b.ToString(), QStringLiteral("3703703.6736"));
    EXPECT_EQ(none.Raw(), 0);
    // A query that fails raises, and the transaction goes with it. The caller reads one sentence;
    // the driver's words (which differ between the databases) go to the server log only.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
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
    qInstallMessageHandler(previous);
    EXPECT_EQ(refusal.toStdString(), "金额合计失败：数据库未能完成操作，详情见服务器日志");
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("金额合计失败"))) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("missing"), Qt::CaseInsensitive))
        << logged[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, MoneyTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
