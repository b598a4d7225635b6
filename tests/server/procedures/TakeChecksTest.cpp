// The take-check registry as the take procedures consult it: an insurance share is refused
// with no check, accepted by the check of its charge type, and the charge is taken once.

#include "tests/server/support/ProcedureHarness.h"
#include "tests/server/support/TestHashers.h"

#include "core/procedures/Money.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/TakeChecks.h"
#include "core/procedures/WriteProcedure.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Charge 1 and 2 are clinic charges of 30.10 (12.30 + 3 x 5.9333 rounded as stored), charge 3
// a ward charge; the client sends only the insurance share, never a total.
HarnessFixture ChargeFixture()
{
    HarnessFixture f;
    f.Sql << QStringLiteral(
                 "CREATE TABLE Test_Charge (ChargeID INTEGER NOT NULL PRIMARY KEY, ChargeType VARCHAR(10) "
                 "NOT NULL, State VARCHAR(10) NOT NULL, Paid NUMERIC(12,4), Insured NUMERIC(12,4))")
          << QStringLiteral(
                 "CREATE TABLE Test_ChargeItem (ChargeID INTEGER NOT NULL, Amount NUMERIC(12,4) NOT NULL)");
    for (const char* row : {"(1, 'clinic', 'unpaid')", "(2, 'clinic', 'unpaid')", "(3, 'ward', 'unpaid')"})
        f.Sql << QStringLiteral("INSERT INTO Test_Charge (ChargeID, ChargeType, State) VALUES ") +
                     QString::fromUtf8(row);
    for (const char* row :
         {"(1, 12.3)", "(1, 5.9333)", "(1, 5.9333)", "(1, 5.9334)", "(2, 12.3)", "(2, 17.8)", "(3, 100)"})
        f.Sql << QStringLiteral("INSERT INTO Test_ChargeItem (ChargeID, Amount) VALUES ") +
                     QString::fromUtf8(row);
    f.Definitions = QStringLiteral(R"(service OzyService_System

command Pro_Test_Take
  access = ""
  param OpID      type=datString size=20 in session=operator
  param ChargeID  type=datInteger in
  param Insurance type=datCurrency in default=0
  param Total     type=datCurrency out
)");
    return f;
}

} // namespace

class TakeChecksTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>();
        ProcedureHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        LoadFixture(ChargeFixture());
        // The lambda captures this so the procedure consults this fixture's checks registry, which
        // the test changes between its RunCases blocks.
        ozyserver::RegisterWriteProcedure(Services(), QStringLiteral("Pro_Test_Take"),
                                          [this](ozyserver::ProcedureCall& call) { Take(call); });
    }

    // A take as the outpatient and inpatient modules do it: the total from the server's rows,
    // the registry's say on the share, then the one change from unpaid to paid.
    void Take(ozyserver::ProcedureCall& call)
    {
        const QVariant id = call.Input(QStringLiteral("ChargeID"));
        QSqlQuery type = ozyserver::RunSql(
            call.Connection, QStringLiteral("SELECT ChargeType FROM Test_Charge WHERE ChargeID = ?"), {id},
            QStringLiteral("读收费单失败"));
        // An unknown ChargeID is refused before anything is summed.
        if (!type.next())
            throw ozyserver::EDataServiceError(QStringLiteral("收费单不存在"));
        ozyserver::TakeRequest take;
        take.ChargeType = type.value(0).toString();
        take.ChargeID = id.toString();
        // Total is summed from the server's item rows, and only the insurance share comes from the
        // client's inputs.
        take.Total = ozyserver::SumCurrency(
            call.Connection, QStringLiteral("SELECT Amount FROM Test_ChargeItem WHERE ChargeID = ?"), {id});
        take.InsuranceShare = rtl::VarToCurr(call.Input(QStringLiteral("Insurance")));
        take.OpID = call.Caller.OpID;
        take.OfficeID = call.Caller.OfficeID;
        take.Db = &call.Connection;
        // The registry runs before the state change. The refusal cases expect the row still unpaid
        // with null amounts, and a refused check keeps a second take from even reaching the state
        // refusal.
        checks.CheckTake(take);
        // The move from unpaid to paid writes Paid and Insured in the same change, so a second
        // take is refused and the amounts are left as they were.
        ozyserver::ChangeState(call.Connection,
                               {QStringLiteral("Test_Charge"),
                                QStringLiteral("State"),
                                {QStringLiteral("ChargeID")},
                                {id},
                                QStringLiteral("unpaid"),
                                QStringLiteral("paid"),
                                {{QStringLiteral("Paid"), ozyserver::CurrencyToSql(take.Total)},
                                 {QStringLiteral("Insured"), ozyserver::CurrencyToSql(take.InsuranceShare)}},
                                QStringLiteral("收费单已收费，不能再次收费")});
        call.SetOutput(QStringLiteral("Total"), QVariant::fromValue(take.Total));
    }

    // The insurance text is parsed to a Currency. An After check is added only when an expected
    // row, as State|Paid|Insured, is given.
    HarnessCase TakeCase(std::string name, int charge, const char* insurance, QString refusal = {},
                         QString after = {})
    {
        HarnessCase c;
        c.Name = std::move(name);
        c.Target = QStringLiteral("Pro_Test_Take");
        c.Inputs = {{QStringLiteral("ChargeID"), charge},
                    {QStringLiteral("Insurance"),
                     QVariant::fromValue(rtl::Currency::Parse(QString::fromUtf8(insurance)))}};
        c.Refusal = std::move(refusal);
        if (!after.isEmpty())
            c.After = {{QStringLiteral("SELECT State, Paid, Insured FROM Test_Charge WHERE ChargeID = %1")
                            .arg(charge),
                        {after}}};
        return c;
    }

    // The registry starts empty for each test.
    ozyserver::TakeCheckRegistry checks;
};

TEST_P(TakeChecksTest, ShareRefusedWithoutCheckAcceptedByItAndTakenOnce)
{
    const QString noCheck = QStringLiteral("没有医保结算校验");
    // With no check registered, a non-zero share on a clinic charge is refused, and a share above
    // 30.1 or below zero is refused too. A zero share pays charge 2 with Paid 30.1 and Insured 0.
    RunCases({
        TakeCase("share without a check", 1, "10", noCheck, QStringLiteral("unpaid|<null>|<null>")),
        TakeCase("share above the total", 1, "40", QStringLiteral("超过应收金额")),
        TakeCase("negative share", 1, "-1", QStringLiteral("不能为负数")),
        TakeCase("no share needs no check", 2, "0", {}, QStringLiteral("paid|30.1|0")),
    });
    // Lookup ignores case: the stored type is "clinic", and this and Unregister("CLINIC") both
    // reach it.
    EXPECT_FALSE(checks.HasCheck(QStringLiteral("Clinic")));

    // The test's insurer pays at most 80 % of a clinic charge; ward charges stay unchecked.
    std::vector<QString> seen;
    checks.Register(QStringLiteral("clinic"), [&](const ozyserver::TakeRequest& t) {
        seen.push_back(t.ChargeID + QLatin1Char('=') + t.Total.ToString() + QLatin1Char('/') +
                       t.InsuranceShare.ToString());
        // Refuses a share above 80 % of the total: 25 * 10 = 250 > 30.1 * 8 = 240.8 is refused,
        // while 24.08 gives 240.8, which is not greater, so exactly 80 % is accepted.
        return t.InsuranceShare * 10 > t.Total * 8 ? QStringLiteral("医保支付超过八成") : QString();
    });
    EXPECT_TRUE(checks.HasCheck(QStringLiteral("Clinic")));
    // Charge 3 is a ward charge, so it still has no check and never appears in seen. The second
    // take is refused by the state change only after the check has run, which is why seen records
    // 24.08 twice.
    RunCases({
        TakeCase("refused by the check", 1, "25", QStringLiteral("医保支付超过八成"),
                 QStringLiteral("unpaid|<null>|<null>")),
        TakeCase("ward share, still no check", 3, "50", noCheck),
        TakeCase("accepted by the check", 1, "24.08", {}, QStringLiteral("paid|30.1|24.08")),
        TakeCase("second take", 1, "24.08", QStringLiteral("收费单已收费"),
                 QStringLiteral("paid|30.1|24.08")),
    });
    // The check saw the server's own total, not a client's.
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("1=30.1/25"), QStringLiteral("1=30.1/24.08"),
                                          QStringLiteral("1=30.1/24.08")}));

    // Charge 2 was already paid above, yet the refusal expected is the missing check, because the
    // registry is consulted before the state change.
    checks.Unregister(QStringLiteral("CLINIC"));
    RunCases({TakeCase("check taken away", 2, "1", noCheck)});
}

INSTANTIATE_TEST_SUITE_P(Db, TakeChecksTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
