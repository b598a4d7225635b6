// The inpatient demo as a new demo database gets it, on SQLite and PostgreSQL: 40 beds on each
// ward, stays in every state and of several patient types, no bed held twice, fee lines whose
// amounts are Price x Quan, the module's codes on the inpatient work groups, and an admission
// numbered after the demo's.

#include "tests/server/support/ProcedureHarness.h"

#include "services/Hosp/Fees/FeeLines.h"

#include "core/procedures/Money.h"

#include <QDate>
#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;

class HospDemoTest : public ProcedureHarness
{
};

TEST_P(HospDemoTest, DemoStays)
{
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT OfficeID, COUNT(*) FROM Hosp_Bed GROUP BY OfficeID ORDER BY OfficeID")),
        QStringList({QStringLiteral("2001|40"), QStringLiteral("2002|40")}));
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT HospSign, COUNT(*) FROM Hosp_Patient GROUP BY HospSign ORDER BY HospSign")),
              QStringList({QStringLiteral("0|6"), QStringLiteral("1|34"), QStringLiteral("2|4"),
                           QStringLiteral("3|6"), QStringLiteral("9|2"), QStringLiteral("10|9")}));
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT PatientTypeID, COUNT(*) FROM Hosp_Patient GROUP BY PatientTypeID ORDER BY "
                  "PatientTypeID")),
              QStringList({QStringLiteral("1|53"), QStringLiteral("2|4"), QStringLiteral("6|2"),
                           QStringLiteral("10|2")}));
    // Beds: every stay that holds one holds its own, on a bed of its ward.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*) FROM Hosp_Patient p WHERE p.BedID <> '' AND NOT EXISTS (SELECT 1 "
                  "FROM Hosp_Bed b WHERE b.OfficeID = p.OfficeID AND b.BedID = p.BedID)")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*) FROM Hosp_Patient WHERE HospSign IN (1, 2, 3, 9) AND BedID = ''")),
              QStringList{QStringLiteral("0")});
    // Thirty days of lines for sixteen stays on the ward (the cashier's demo adds lines to stays
    // leaving the ward; the pharmacy's demo, numbered from 600001, a pending day and forms).
    EXPECT_EQ(
        Rows(QStringLiteral(
            "SELECT COUNT(DISTINCT d.HospID), COUNT(DISTINCT CAST(d.FeeDate AS TEXT)), MIN(p.HospSign), "
            "MAX(p.HospSign) FROM Hosp_FeeDetail d JOIN Hosp_Patient p ON p.HospID = d.HospID WHERE "
            "p.HospSign "
            "IN (0, 1, 2, 9) AND d.FeeDetailID < 600000")),
        QStringList{QStringLiteral("16|30|1|1")});
    QSqlQuery lines = m_server->GetDatabase().Exec(
        QStringLiteral("SELECT FeeDetailID, Price, Quan, Amount FROM Hosp_FeeDetail ORDER BY FeeDetailID"));
    int checked = 0;
    while (lines.next()) {
        ++checked;
        EXPECT_EQ(ozyserver::hosp::LineAmount(ozyserver::CurrencyFromSql(lines.value(1)),
                                              ozyserver::CurrencyFromSql(lines.value(2))),
                  ozyserver::CurrencyFromSql(lines.value(3)))
            << "line " << lines.value(0).toLongLong();
    }
    EXPECT_GT(checked, 16 * 30);
    // The codes of the admission, ward, cashier and pharmacy groups.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT o.OpID, COUNT(*) FROM Sys_WorkGroupOp o JOIN Sys_WorkGroupPower w ON "
                  "w.WorkGroupID = o.WorkGroupID WHERE o.OpID IN ('ry01', 'hs01', 'ys02', 'zs01', "
                  "'yf02') AND (w.PowerID LIKE '50%' OR w.PowerID = '2012') GROUP BY o.OpID ORDER BY "
                  "o.OpID")),
              QStringList({QStringLiteral("hs01|5"), QStringLiteral("ry01|3"), QStringLiteral("yf02|2"),
                           QStringLiteral("ys02|4"), QStringLiteral("zs01|4")}));

    // A new admission continues after the demo's numbers of 2026.
    Service = QStringLiteral("OzyService_Hosp");
    const int year = QDate::currentDate().year();
    const QString expected =
        year == 2026 ? QStringLiteral("2026000062") : QString::number(year) + QStringLiteral("000001");
    HarnessCaller clerk;
    clerk.OpID = QStringLiteral("ry01");
    clerk.OfficeID = QStringLiteral("0401");
    clerk.Accesses = {QStringLiteral("5010")};
    RunCase({"an admission on the demo",
             clerk,
             HarnessAction::Execute,
             QStringLiteral("Pro_Hosp_Patient_Reg"),
             {{QStringLiteral("HospID"), QString()},
              {QStringLiteral("Xml"),
               QStringLiteral("<XMLData><Row><PatientName>新病人</PatientName><OfficeID>2001</"
                              "OfficeID></Row>\n</XMLData>")}},
             {},
             {{QStringLiteral("HospID"), expected}}});
}

INSTANTIATE_TEST_SUITE_P(Db, HospDemoTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
