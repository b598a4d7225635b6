// The admission office's audit and recall against the stay's settlements, on SQLite and
// PostgreSQL: a stay whose settlement record is valid (settled or on account) is not recalled,
// one whose settlement was cancelled is, and so is one never settled. The settlement records
// are the money module's; where it is not installed a minimal table stands in for them.

#include "tests/server/services/Hosp/WardFixture.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

// Drives the discharge audit and recall procedure through a ward harness. Six stays and three
// settlement records are loaded. A clerk and a ward nurse then ask for sign changes whose outcome
// depends on the stay's current sign and on its settlement. Each case states its expected refusal
// text, or none, and also reads back HospSign, so a refused call is shown to leave the stay
// unchanged. The cases run in order on shared rows, so stay 4 must be recalled before the ward
// takes it back.
class DischargeRecallTest : public WardHarness
{
};

TEST_P(DischargeRecallTest, RecallNeedsNoValidSettlement)
{
    // Builds a stay whose id is the common prefix followed by n padded to two digits. For n = 1
    // this gives the same id ending in 01 that the settlement, input and read-back lambdas
    // produce. The sign argument is the stay's starting state.
    auto stay = [](int n, int sign) {
        return StayRow(QStringLiteral("20260000%1").arg(n, 2, 10, QLatin1Char('0')),
                       QStringLiteral("病人%1").arg(n), QStringLiteral("2001"), sign, {},
                       QStringLiteral("2026-12-01 09:00:00"), QStringLiteral("2026-12-10 10:00:00"));
    };
    // Builds one settlement row per stay, each with its own id. Going by the case names, FeeSign 1
    // is settled, 2 is cancelled and 3 is on account. Stays 4 to 6 get no settlement row at all.
    auto settlement = [](const QString& id, int n, int feeSign) {
        return QStringLiteral(
                   "INSERT INTO Hosp_FeeMaster (HospFeeID, HospID, FeeSign, FeeTime, OpID) VALUES ('%1', "
                   "'20260000%2', %3, '2026-12-10 11:00:00', 'zs01')")
            .arg(id)
            .arg(n, 2, 10, QLatin1Char('0'))
            .arg(feeSign);
    };
    // CREATE TABLE IF NOT EXISTS keeps the money module's table where it already exists. The
    // DELETE then clears its rows, so on either database only these three settlements are seen.
    LoadFixture(
        {{QStringLiteral("CREATE TABLE IF NOT EXISTS Hosp_FeeMaster (HospFeeID VARCHAR(20) NOT NULL PRIMARY "
                         "KEY, HospID VARCHAR(10) NOT NULL, FeeSign INTEGER NOT NULL, FeeTime TIMESTAMP NOT "
                         "NULL, OpID VARCHAR(20) NOT NULL)"),
          QStringLiteral("DELETE FROM Hosp_FeeMaster"), stay(1, 10), stay(2, 10), stay(3, 3), stay(4, 10),
          stay(5, 3), stay(6, 1), settlement(QStringLiteral("ZY01"), 1, 1),
          settlement(QStringLiteral("ZY02"), 2, 2), settlement(QStringLiteral("ZY03"), 3, 3)},
         {}});
    const QString change = QStringLiteral("Pro_Hosp_Patient_ChangeSign");
    // Builds the input for the change procedure: the stay's id and the sign asked for. The cases
    // ask for 9 for a recall and 10 for an audit.
    auto to = [](int n, int sign) {
        return HarnessValues{
            {QStringLiteral("HospID"), QStringLiteral("20260000%1").arg(n, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("NewSign"), sign}};
    };
    // Builds the expected read-back after a case: the stay's HospSign as text, checked whether or
    // not the call was refused.
    auto signIs = [](int n, int sign) {
        return HarnessRows{QStringLiteral("SELECT HospSign FROM Hosp_Patient WHERE HospID = '20260000%1'")
                               .arg(n, 2, 10, QLatin1Char('0')),
                           {QString::number(sign)}};
    };
    const HarnessCaller clerk = Clerk();
    // Stay 3 starts at sign 3 yet cannot be recalled, because its settlement is on account. Stay
    // 5, also at sign 3, is audited to 10 because it has no settlement. The ward nurse's audit and
    // recall are refused with texts that name a right code, while taking stay 4 back to 1
    // succeeds.
    RunCases({
        WardCall("a settled stay is not recalled", clerk, change, to(1, 9),
                 QStringLiteral("已结算，不能出院召回"), {signIs(1, 10)}),
        WardCall("a cancelled settlement does not hold the stay", clerk, change, to(2, 9), {},
                 {signIs(2, 9)}),
        WardCall("an on-account settlement holds it", clerk, change, to(3, 9),
                 QStringLiteral("已结算，不能出院召回"), {signIs(3, 3)}),
        WardCall("never settled: recalled after the audit", clerk, change, to(4, 9), {}, {signIs(4, 9)}),
        WardCall("never settled: audited from the application", clerk, change, to(5, 10), {},
                 {signIs(5, 10)}),
        WardCall("no audit of a stay on the ward", clerk, change, to(6, 10), QStringLiteral("不能审核出院"),
                 {signIs(6, 1)}),
        WardCall("no recall of a stay on the ward", clerk, change, to(6, 9), QStringLiteral("不能出院召回"),
                 {signIs(6, 1)}),
        WardCall("the ward neither audits", WardNurse1(), change, to(5, 10), QStringLiteral("5010"),
                 {signIs(5, 10)}),
        WardCall("nor recalls", WardNurse1(), change, to(1, 9), QStringLiteral("（5010）才能出院召回"),
                 {signIs(1, 10)}),
        WardCall("the ward takes a recalled patient back", WardNurse1(), change, to(4, 1), {},
                 {signIs(4, 1)}),
    });
}

// Every case list above runs once against SQLite and once against PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, DischargeRecallTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
