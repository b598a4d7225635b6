// The ward demo as a new demo database gets it, on SQLite and PostgreSQL: every stay being
// transferred has its one pending transfer and no other stay has one, the newborns belong to
// mothers on their wards, the credit history chains up to each credit, and the ward's steps
// run on the demo's stays with numbers that continue after the demo's.

#include "tests/server/services/Hosp/WardFixture.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

class WardDemoTest : public ProcedureHarness
{
};

TEST_P(WardDemoTest, DemoRows)
{
    // HospSign 2 exactly when a transfer is pending, from the stay's ward and bed to another ward.
    EXPECT_EQ(
        Rows(QStringLiteral(
            "SELECT p.HospID, p.HospSign, c.OutOfficeID, c.OutBedID, c.InOfficeID FROM Hosp_Patient p JOIN "
            "Hosp_OfficeChange c ON c.HospID = p.HospID AND c.ChangeSign = 0 WHERE c.OutOfficeID = "
            "p.OfficeID AND c.OutBedID = p.BedID AND c.InOfficeID <> p.OfficeID ORDER BY p.HospID")),
        QStringList({QStringLiteral("2026000021|2|2001|18|2002"), QStringLiteral("2026000022|2|2001|19|2002"),
                     QStringLiteral("2026000051|2|2002|18|2001"),
                     QStringLiteral("2026000052|2|2002|19|2001")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_Patient WHERE HospSign = 2")),
              QStringList{QStringLiteral("4")});
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT ChangeSign, COUNT(*) FROM Hosp_OfficeChange GROUP BY ChangeSign ORDER BY "
                            "ChangeSign")),
        QStringList({QStringLiteral("0|4"), QStringLiteral("2|1")}));
    // Mothers: women holding a bed on the ward, whose babies carry their bed.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT b.HospID, p.Sex, p.HospSign, COUNT(*) FROM Hosp_Baby b JOIN Hosp_Patient "
                            "p ON p.HospID = b.HospID AND p.BedID = b.BedID GROUP BY b.HospID, p.Sex, "
                            "p.HospSign ORDER BY b.HospID")),
        QStringList({QStringLiteral("2026000014|女|1|1"), QStringLiteral("2026000038|女|1|2")}));
    EXPECT_EQ(
        CreditChain(m_server->GetDatabase()).toStdString(),
        QStringList({QStringLiteral("2026000004 0+2000-500=1500"), QStringLiteral("2026000006 0+1500=1500"),
                     QStringLiteral("2026000034 0+3000-1000.25=1999.75"),
                     QStringLiteral("2026000039 0+800.5=800.5")})
            .join(u'\n')
            .toStdString());

    // The ward's steps on the demo: 2002 takes a patient 2001 asked it to, 2001 adjusts a
    // credit and registers a baby, each numbered after the demo's rows.
    Service = QStringLiteral("OzyService_Hosp");
    RunCases({
        WardCall("the receiving ward accepts a demo transfer", WardNurse2(),
                 QStringLiteral("Pro_Hosp_OfficeChange_Accept"),
                 {{QStringLiteral("HospID"), QStringLiteral("2026000021")}}, {},
                 {{QStringLiteral(
                       "SELECT HospSign, OfficeID, BedID FROM Hosp_Patient WHERE HospID = '2026000021'"),
                   {QStringLiteral("1|2002|")}}}),
        WardCall("the ward applies for another", WardNurse1(), QStringLiteral("Pro_Hosp_OfficeChange_Apply"),
                 {{QStringLiteral("HospID"), QStringLiteral("2026000005")},
                  {QStringLiteral("InOfficeID"), QStringLiteral("2002")}},
                 {},
                 {{QStringLiteral("SELECT ChangeID FROM Hosp_OfficeChange WHERE HospID = '2026000005'"),
                   {QStringLiteral("6")}}}),
        WardCall("the ward adjusts a demo credit", WardNurse1(), QStringLiteral("Pro_Hosp_CreditAdjust_Add"),
                 {{QStringLiteral("HospID"), QStringLiteral("2026000004")},
                  {QStringLiteral("AdjustType"), QStringLiteral("01")},
                  {QStringLiteral("AdjustMemo"), QString()},
                  {QStringLiteral("AdjustMoney"),
                   rtl::VarFromCurrency(rtl::Currency::Parse(QStringLiteral("-1500")))},
                  {QStringLiteral("AfterAdjust"), 0}},
                 {}, {{QStringLiteral("SELECT MAX(AdjustID) FROM Hosp_CreditAdjust"), {QStringLiteral("7")}}},
                 {{QStringLiteral("AfterAdjust"), QStringLiteral("0")}}),
        ChangeCase("the ward registers a baby", WardNurse1(), HarnessAction::Insert,
                   QStringLiteral("Hosp_Baby"),
                   {{QStringLiteral("BabyID"), rtl::Null()},
                    {QStringLiteral("HospID"), QStringLiteral("2026000014")},
                    {QStringLiteral("BabyName"), QStringLiteral("孙娜之女")}},
                   {}, {},
                   {{QStringLiteral("SELECT BabyID FROM Hosp_Baby WHERE BabyName = '孙娜之女'"),
                     {QStringLiteral("4")}}}),
    });
}

INSTANTIATE_TEST_SUITE_P(Db, WardDemoTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
