// Ward workstations at once on SQLite and PostgreSQL: two nurses of the receiving ward accept
// one transfer and exactly one succeeds; an apply races a cancel and the stay and its transfers
// stay consistent whichever comes first; twenty nurses adjust one credit at once and the credit
// is exactly the sum, with an unbroken history.

#include "tests/server/services/Hosp/WardFixture.h"
#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/TestHashers.h"

#include "core/procedures/Money.h"

#include <QSqlQuery>

#include <algorithm>
#include <mutex>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

constexpr int Rounds = 8;
constexpr int Nurses = 20;

QString Stay(int n)
{
    return QStringLiteral("2026%1").arg(n, 6, 10, QLatin1Char('0'));
}

da::TDADataParameterArray Params(std::initializer_list<std::pair<QString, rtl::Variant>> values)
{
    da::TDADataParameterArray params;
    for (const auto& [name, value] : values)
        params.push_back({name, value});
    return params;
}

} // namespace

class WardConcurrencyTest : public WardHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>(); // the nurses log in one after another
        WardHarness::SetUp();
    }
};

TEST_P(WardConcurrencyTest, OneNurseAcceptsATransfer)
{
    QStringList rows;
    for (int i = 1; i <= Rounds; ++i)
        rows << StayRow(Stay(i), QStringLiteral("病人%1").arg(i), QStringLiteral("2001"), 1);
    LoadFixture({rows, {}});
    RunCase(WardCall(
        "the first", WardNurse1(), QStringLiteral("Pro_Hosp_OfficeChange_Apply"),
        {{QStringLiteral("HospID"), Stay(1)}, {QStringLiteral("InOfficeID"), QStringLiteral("2002")}}, {},
        {}));
    for (int i = 2; i <= Rounds; ++i)
        RunCase(WardCall(
            "apply", WardNurse1(), QStringLiteral("Pro_Hosp_OfficeChange_Apply"),
            {{QStringLiteral("HospID"), Stay(i)}, {QStringLiteral("InOfficeID"), QStringLiteral("2002")}}, {},
            {}));
    ConcurrentClients ward(*m_server, 2, Service, QStringLiteral("2002"), {QStringLiteral("5022")});
    for (int i = 1; i <= Rounds; ++i) {
        SCOPED_TRACE(i);
        ward.Run([&](ConcurrentClient& c) {
            da::TDADataParameterArray out;
            c.Execute(QStringLiteral("Pro_Hosp_OfficeChange_Accept"),
                      Params({{QStringLiteral("HospID"), Stay(i)}}), out);
        });
        ASSERT_EQ(ward.Errors().size(), 1) << ward.Errors().join(u'\n').toStdString();
        EXPECT_TRUE(ward.Errors().front().contains(QStringLiteral("没有待接收的转科申请")))
            << ward.Errors().front().toStdString();
    }
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*), MIN(HospSign), MAX(HospSign), MIN(OfficeID), MAX(OfficeID) FROM "
                  "Hosp_Patient")),
              QStringList{QStringLiteral("%1|1|1|2002|2002").arg(Rounds)});
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT HospID), MIN(ChangeSign), MAX(ChangeSign) FROM "
                            "Hosp_OfficeChange")),
        QStringList{QStringLiteral("%1|%1|1|1").arg(Rounds)});
    // One history row per accepted transfer.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*), COUNT(DISTINCT HospID) FROM Hosp_PatientSign WHERE FromSign = 2")),
              QStringList{QStringLiteral("%1|%1").arg(Rounds)});
}

// Half the rounds start with a pending transfer (the cancel may win or be refused after the
// apply's refusal), half without one (the apply may win and the cancel find it or not). Either
// way the stay is in HospSign 2 exactly when it has one pending transfer, never two.
TEST_P(WardConcurrencyTest, ApplyRacesCancel)
{
    QStringList rows;
    for (int i = 1; i <= 2 * Rounds; ++i)
        rows << StayRow(Stay(i), QStringLiteral("病人%1").arg(i), QStringLiteral("2001"), 1);
    LoadFixture({rows, {}});
    for (int i = 1; i <= 2 * Rounds; i += 2)
        RunCase(WardCall(
            "pending at the start", WardNurse1(), QStringLiteral("Pro_Hosp_OfficeChange_Apply"),
            {{QStringLiteral("HospID"), Stay(i)}, {QStringLiteral("InOfficeID"), QStringLiteral("2002")}}, {},
            {}));
    ConcurrentClients ward(*m_server, 2, Service, QStringLiteral("2001"), {QStringLiteral("5022")});
    int applyRefusals = 0, cancelRefusals = 0;
    for (int i = 1; i <= 2 * Rounds; ++i) {
        SCOPED_TRACE(i);
        ward.Run([&](ConcurrentClient& c) {
            da::TDADataParameterArray out;
            if (c.Index == 0)
                c.Execute(QStringLiteral("Pro_Hosp_OfficeChange_Apply"),
                          Params({{QStringLiteral("HospID"), Stay(i)},
                                  {QStringLiteral("InOfficeID"), QStringLiteral("2002")}}),
                          out);
            else
                c.Execute(QStringLiteral("Pro_Hosp_OfficeChange_Cancel"),
                          Params({{QStringLiteral("HospID"), Stay(i)}}), out);
        });
        for (const QString& e : ward.Errors())
            EXPECT_TRUE(e.contains(QStringLiteral("已有一个待接收的转科申请")) ||
                        e.contains(QStringLiteral("没有待接收的转科申请")))
                << e.toStdString();
        EXPECT_LE(ward.Errors().size(), 1) << ward.Errors().join(u'\n').toStdString();
        for (const QString& e : ward.Errors())
            ++(e.contains(QStringLiteral("已有一个待接收的转科申请")) ? applyRefusals : cancelRefusals);
    }
    // Each round ends with 2 and one pending transfer, or 1 and none.
    EXPECT_EQ(
        Rows(QStringLiteral(
            "SELECT COUNT(*) FROM Hosp_Patient p WHERE NOT ((p.HospSign = 2 AND (SELECT COUNT(*) FROM "
            "Hosp_OfficeChange c WHERE c.HospID = p.HospID AND c.ChangeSign = 0) = 1) OR (p.HospSign = 1 AND "
            "NOT EXISTS (SELECT 1 FROM Hosp_OfficeChange c WHERE c.HospID = p.HospID AND c.ChangeSign = "
            "0)))")),
        QStringList{QStringLiteral("0")});
    // The history of each stay replays its transfers: as many moves to 2 as applications, as
    // many back to 1 as cancels.
    EXPECT_EQ(
        Rows(QStringLiteral(
            "SELECT COUNT(*) FROM Hosp_Patient p WHERE (SELECT COUNT(*) FROM Hosp_PatientSign s WHERE "
            "s.HospID "
            "= p.HospID AND s.NewSign = 2) <> (SELECT COUNT(*) FROM Hosp_OfficeChange c WHERE c.HospID = "
            "p.HospID) OR (SELECT COUNT(*) FROM Hosp_PatientSign s WHERE s.HospID = p.HospID AND s.FromSign "
            "= "
            "2) <> (SELECT COUNT(*) FROM Hosp_OfficeChange c WHERE c.HospID = p.HospID AND c.ChangeSign = "
            "2)")),
        QStringList{QStringLiteral("0")});
    // Every application that went through is a transfer row, every cancel that went through a
    // cancelled one.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*), COUNT(CASE WHEN ChangeSign = 2 THEN 1 END) FROM Hosp_OfficeChange")),
              QStringList{QStringLiteral("%1|%2")
                              .arg(Rounds + 2 * Rounds - applyRefusals)
                              .arg(2 * Rounds - cancelRefusals)});
}

TEST_P(WardConcurrencyTest, CreditSumsExact)
{
    LoadFixture({StayWithCredit(Stay(1), QStringLiteral("2001"), 1, QStringLiteral("0.0001")), {}});
    ConcurrentClients ward(*m_server, Nurses, Service, QStringLiteral("2001"), {QStringLiteral("5022")});
    std::mutex lock;
    QList<rtl::Currency> returned;
    QStringList types;
    // Nurse i adds 10.0001 * (i + 1) and then takes back 0.0001 * (i + 1), twice over.
    rtl::Currency expected = rtl::Currency::Parse(QStringLiteral("0.0001"));
    for (int i = 0; i < Nurses; ++i)
        expected += (rtl::Currency::Parse(QStringLiteral("10.0001")) -
                     rtl::Currency::Parse(QStringLiteral("0.0001"))) *
                    std::int64_t(2 * (i + 1));
    ward.Run([&](ConcurrentClient& c) {
        for (int round = 0; round < 2; ++round)
            for (const QString& unit : {QStringLiteral("10.0001"), QStringLiteral("-0.0001")}) {
                da::TDADataParameterArray out;
                c.Execute(
                    QStringLiteral("Pro_Hosp_CreditAdjust_Add"),
                    Params({{QStringLiteral("HospID"), Stay(1)},
                            {QStringLiteral("AdjustType"), QStringLiteral("01")},
                            {QStringLiteral("AdjustMemo"), QString()},
                            {QStringLiteral("AdjustMoney"),
                             rtl::VarFromCurrency(rtl::Currency::Parse(unit) * std::int64_t(c.Index + 1))},
                            {QStringLiteral("AfterAdjust"), 0}}),
                    out);
                const rtl::Variant after = ConcurrentClient::Output(out, QStringLiteral("AfterAdjust"));
                const std::lock_guard<std::mutex> guard(lock);
                types << QString::fromLatin1(rtl::VarIsCurrency(after) ? "currency" : after.typeName());
                returned << rtl::VarToCurr(after);
            }
    });
    ASSERT_TRUE(ward.Errors().isEmpty()) << ward.Errors().join(u'\n').toStdString();
    ASSERT_EQ(returned.size(), 4 * Nurses);
    EXPECT_EQ(types.count(QStringLiteral("currency")), 4 * Nurses) << types.join(u',').toStdString();
    // The credit, read back in fixed point, is the exact sum; every returned credit was a step of
    // the one history, and the largest is the last.
    QSqlQuery credit = m_server->GetDatabase().Exec(
        QStringLiteral("SELECT CreditMoney FROM Hosp_Patient WHERE HospID = '%1'").arg(Stay(1)));
    ASSERT_TRUE(credit.next());
    EXPECT_EQ(ozyserver::CurrencyFromSql(credit.value(0)), expected);
    QSqlQuery history = m_server->GetDatabase().Exec(QStringLiteral(
        "SELECT AdjustMoney, BeforeMoney, AfterMoney FROM Hosp_CreditAdjust ORDER BY AdjustID"));
    rtl::Currency running = rtl::Currency::Parse(QStringLiteral("0.0001"));
    QList<rtl::Currency> steps;
    while (history.next()) {
        EXPECT_EQ(ozyserver::CurrencyFromSql(history.value(1)), running) << "row " << steps.size() + 1;
        running += ozyserver::CurrencyFromSql(history.value(0));
        EXPECT_EQ(ozyserver::CurrencyFromSql(history.value(2)), running) << "row " << steps.size() + 1;
        steps << running;
    }
    EXPECT_EQ(steps.size(), 4 * Nurses);
    EXPECT_EQ(running, expected);
    std::sort(returned.begin(), returned.end());
    std::sort(steps.begin(), steps.end());
    EXPECT_EQ(returned, steps);
}

INSTANTIATE_TEST_SUITE_P(Db, WardConcurrencyTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
