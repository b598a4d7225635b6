// The stay's state transitions as one table, on SQLite and PostgreSQL: who may make each move,
// from which states, what the move writes (discharge date, history, a bed given away) and the
// refusals that leave the stay as it was.

#include "tests/server/services/Hosp/HospFixture.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// One row of the transition table. After is matched against the SELECT built below as "HospSign|0
// or 1|BedID". An empty Refusal means the move must be accepted.
struct SignCase
{
    const char* Name;
    HarnessCaller Caller;
    QString HospID;
    // The state asked for. The case names read 1 as accept or take back, 3 as apply for discharge,
    // 10 as audit, 9 as recall, 4 and 5 as the settlement side's marks, 2 as a transfer and 7 as
    // invalid.
    int NewSign;
    QString Refusal;
    QString After; // HospSign|discharge date given|BedID afterwards
};

// Pads n to two digits after the fixed prefix, so Stay(7) gives "2026000007" and Stay(18) gives
// "2026000018". An n above 99 widens the number rather than being cut.
QString Stay(int n)
{
    return QStringLiteral("20260000%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// Each TEST_P body runs once for every database kind listed in the instantiation at the end.
class PatientSignTest : public HospHarness
{
};

TEST_P(PatientSignTest, Transitions)
{
    const QString out = QStringLiteral("2026-03-05 10:00:00");
    const QString in = QStringLiteral("2026-03-01 09:00:00");
    const QString ward = QStringLiteral("2001");
    // Builds stay n on ward 2001, admitted at in. The bed is empty unless one is given, and only
    // discharged stays get the out date, which the After column reports as 1.
    auto stay = [&](int n, int sign, const QString& bed = QString(), bool discharged = false) {
        return StayRow(Stay(n), QStringLiteral("病人%1").arg(n), ward, sign, bed, in,
                       discharged ? out : QString());
    };
    // Stay n is meant for case n, with two exceptions. Stay 4 serves two cases. Stay 19 is no case
    // but holds bed 03, the bed discharged stay 18 had. The fee detail row on stay 13 is what
    // makes it settled, while stay 12, also in state 10, can still be recalled.
    LoadFixture({{stay(1, 0),
                  stay(2, 0),
                  stay(3, 9),
                  stay(4, 1),
                  stay(5, 0),
                  stay(6, 1, QStringLiteral("06")),
                  stay(7, 0),
                  stay(8, 3, {}, true),
                  stay(9, 3, {}, true),
                  stay(10, 1),
                  stay(11, 3, {}, true),
                  stay(12, 10, {}, true),
                  stay(13, 10, {}, true),
                  stay(14, 3, {}, true),
                  stay(15, 1),
                  stay(16, 1),
                  stay(17, 1),
                  stay(18, 10, QStringLiteral("03"), true),
                  stay(19, 1, QStringLiteral("03")),
                  stay(20, 2),
                  QStringLiteral(
                      "INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, FeeID, Price, Quan, Amount, FeeDate, "
                      "OpID, HospFeeID, BookTime) VALUES (1, '2026000013', 10001, 10, 1, 10, "
                      "'2026-03-02 10:00:00', 'hs01', 'ZY0001', '2026-03-02 10:00:00')")},
                 {}});
    // The history rows expected at the end show each caller's operator and office: hs01/2001 for
    // the nurse, ry01/0401 for the clerk, zs01/0303 for the cashier and DemoUser/01 for the
    // administrator.
    const HarnessCaller nurse = Nurse1(), otherWard = Nurse2(), clerk = Clerk(), cashier = Cashier(),
                        admin = HospAdmin();
    // Cases run in this order, so the accepted ones give the history rows in SignID order. A
    // refused case must leave After exactly as loaded. The cashier's 4 on stay 14 is accepted and
    // logged as 3 to 4, while HospSign stays 3.
    const std::vector<SignCase> cases{
        {"the ward accepts an admission", nurse, Stay(1), 1, {}, QStringLiteral("1|0|")},
        {"another ward may not", otherWard, Stay(2), 1,
         QStringLiteral("只有病人所在病区或管理员可以接收入院"), QStringLiteral("0|0|")},
        {"the ward takes back a recalled patient", nurse, Stay(3), 1, {}, QStringLiteral("1|0|")},
        {"a patient on the ward is not accepted twice", nurse, Stay(4), 1,
         QStringLiteral("的状态是“在院”，不能接收入院"), QStringLiteral("1|0|")},
        {"an administrator accepts for any ward", admin, Stay(5), 1, {}, QStringLiteral("1|0|")},
        {"the ward applies for discharge", nurse, Stay(6), 3, {}, QStringLiteral("3|1|06")},
        {"no discharge before the ward took the patient", nurse, Stay(7), 3,
         QStringLiteral("的状态是“入院登记”，不能申请出院"), QStringLiteral("0|0|")},
        {"the admission office audits the discharge", clerk, Stay(8), 10, {}, QStringLiteral("10|1|")},
        {"the ward may not audit", nurse, Stay(9), 10,
         QStringLiteral("需要入出院管理权限（5010）才能审核出院"), QStringLiteral("3|1|")},
        {"no audit without an application", clerk, Stay(10), 10, QStringLiteral("不能审核出院"),
         QStringLiteral("1|0|")},
        {"recalled after the application", clerk, Stay(11), 9, {}, QStringLiteral("9|0|")},
        {"recalled after the audit", clerk, Stay(12), 9, {}, QStringLiteral("9|0|")},
        {"no recall of a settled stay", clerk, Stay(13), 9, QStringLiteral("已结算，不能出院召回"),
         QStringLiteral("10|1|")},
        {"the settlement dialog's mark is recorded only", cashier, Stay(14), 4, {}, QStringLiteral("3|1|")},
        {"no settlement mark on the ward", cashier, Stay(15), 5,
         QStringLiteral("住院号 2026000015 的状态是“在院”：请病区先申请结算，再出院结算"),
         QStringLiteral("1|0|")},
        {"no settlement opened before the ward applied", cashier, Stay(4), 4,
         QStringLiteral("住院号 2026000004 的状态是“在院”：请病区先申请结算，再出院结算"),
         QStringLiteral("1|0|")},
        {"transfers have their own procedures", nurse, Stay(16), 2, QStringLiteral("转科请使用申请转科"),
         QStringLiteral("1|0|")},
        {"an unknown state", nurse, Stay(17), 7, QStringLiteral("病人状态 7 无效"), QStringLiteral("1|0|")},
        {"a recalled patient whose bed was given away loses it",
         clerk,
         Stay(18),
         9,
         {},
         QStringLiteral("9|0|")},
        {"a patient being transferred is not accepted", nurse, Stay(20), 1, QStringLiteral("转科中"),
         QStringLiteral("2|0|")},
    };
    std::vector<HarnessCase> run;
    for (const SignCase& s : cases) {
        HarnessCase c;
        c.Name = s.Name;
        c.Caller = s.Caller;
        c.Target = QStringLiteral("Pro_Hosp_Patient_ChangeSign");
        c.Inputs = {{QStringLiteral("HospID"), s.HospID}, {QStringLiteral("NewSign"), s.NewSign}};
        c.Refusal = s.Refusal;
        // OutDate is reduced to 0 or 1, so the expectation checks only whether a discharge date
        // exists, not its value or how either database prints it.
        c.After = {{QStringLiteral("SELECT HospSign, CASE WHEN OutDate IS NULL THEN 0 ELSE 1 END, BedID FROM "
                                   "Hosp_Patient WHERE HospID = '%1'")
                        .arg(s.HospID),
                    {s.After}}};
        run.push_back(c);
    }
    // The missing stay has no row to check afterwards, so only its refusal is set.
    HarnessCase unknown;
    unknown.Name = "an unknown stay";
    unknown.Caller = nurse;
    unknown.Target = QStringLiteral("Pro_Hosp_Patient_ChangeSign");
    unknown.Inputs = {{QStringLiteral("HospID"), QStringLiteral("2026999999")},
                      {QStringLiteral("NewSign"), 1}};
    unknown.Refusal = QStringLiteral("住院号 2026999999 不存在");
    run.push_back(unknown);
    RunCases(run);

    // Every accepted move, and only those, left a history row with its operator and office.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT HospID, FromSign, NewSign, OpID, OfficeID FROM Hosp_PatientSign ORDER BY "
                            "SignID"))
            .join(u'\n')
            .toStdString(),
        QStringList(
            {Stay(1) + QStringLiteral("|0|1|hs01|2001"), Stay(3) + QStringLiteral("|9|1|hs01|2001"),
             Stay(5) + QStringLiteral("|0|1|") + DemoUser + QStringLiteral("|01"),
             Stay(6) + QStringLiteral("|1|3|hs01|2001"), Stay(8) + QStringLiteral("|3|10|ry01|0401"),
             Stay(11) + QStringLiteral("|3|9|ry01|0401"), Stay(12) + QStringLiteral("|10|9|ry01|0401"),
             Stay(14) + QStringLiteral("|3|4|zs01|0303"), Stay(18) + QStringLiteral("|10|9|ry01|0401")})
            .join(u'\n')
            .toStdString());
}

// Runs every test of the suite against both SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, PatientSignTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
