// The ward's tables on SQLite and PostgreSQL: newborns written only by their mother's ward or
// an administrator with a key the server draws; a stay's fee chart summed by statistic type
// from its lines, reversals included; the transfer list the ward's dictionary dialogs open.

#include "tests/server/services/Hosp/WardFixture.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

// An empty subclass that gives these tests their own suite name; each TEST_P below runs once for
// every database kind in the instantiation at the end.
class WardTablesTest : public WardHarness
{
};

// The cases run in the listed order on one database and build on each other. The first insert
// makes BabyID 1 and the administrator's makes BabyID 2, and the later updates and deletes reach
// BabyID 1 through first, so dropping or reordering a case changes every expectation after it,
// including the change-log counts at the end.
TEST_P(WardTablesTest, NewbornsByTheMothersWard)
{
    // Three stays: mother on ward 2001 in bed 05, otherMother on ward 2002, and gone on ward 2001
    // in a state the refusal below calls the discharge audit, so the ward rule and the state rule
    // can each be hit on its own.
    const QString mother = QStringLiteral("2026000001"), otherMother = QStringLiteral("2026000002"),
                  gone = QStringLiteral("2026000003");
    LoadFixture({{StayRow(mother, QStringLiteral("刘芳"), QStringLiteral("2001"), 1, QStringLiteral("05")),
                  StayRow(otherMother, QStringLiteral("苏梅"), QStringLiteral("2002"), 1),
                  StayRow(gone, QStringLiteral("王丽"), QStringLiteral("2001"), 10)},
                 {}});
    using A = HarnessAction;
    // t is also the expected refusal of the case without the ward-business code, so that refusal
    // has to carry the table name.
    const QString t = QStringLiteral("Hosp_Baby");
    // RegTime is reduced to 0 or 1 so the check shows that the server stamped the row without
    // depending on the clock; the column order is the order of the pipe-joined expected strings.
    const QString rows =
        QStringLiteral("SELECT BabyID, HospID, BedID, BabyName, OpID, CASE WHEN RegTime IS NULL THEN "
                       "0 ELSE 1 END FROM Hosp_Baby ORDER BY BabyID");
    // Each baby is sent with a null BabyID and OpID someone. The expected rows show BabyID 1, and
    // OpID hs01 for the ward nurse or DemoUser for the administrator, so both the key and the
    // operator come from the server and not from what the client sent.
    auto baby = [](const QString& hospID, const QString& name) {
        return HarnessValues{{QStringLiteral("BabyID"), rtl::Null()},
                             {QStringLiteral("HospID"), hospID},
                             {QStringLiteral("BedID"), QStringLiteral("05")},
                             {QStringLiteral("BabyName"), name},
                             {QStringLiteral("Sex"), QStringLiteral("男")},
                             {QStringLiteral("OpID"), QStringLiteral("someone")}};
    };
    // The old-row key of the update and delete cases; it names the first baby, which survives
    // until the last case deletes it.
    const HarnessValues first{{QStringLiteral("BabyID"), 1}};
    // A refused case that lists an after-query shows the table unchanged, e.g. the other ward's
    // delete still leaves 2 babies. The accepted steps are the two inserts, one name change and
    // the final delete, which leaves 1 row whose smallest BabyID is 2; those four are what the
    // change-log check below counts.
    RunCases({
        ChangeCase("the mother's ward registers the baby; the key and stamps are the server's", WardNurse1(),
                   A::Insert, t, baby(mother, QStringLiteral("刘芳之子")), {}, {},
                   {{rows, {QStringLiteral("1|2026000001|05|刘芳之子|hs01|1")}}}),
        ChangeCase("another ward may not", WardNurse2(), A::Insert, t, baby(mother, QStringLiteral("x")), {},
                   QStringLiteral("只有母亲所在病区或管理员可以登记婴儿"),
                   {{rows, {QStringLiteral("1|2026000001|05|刘芳之子|hs01|1")}}}),
        ChangeCase("an administrator of another office may", HospAdmin(), A::Insert, t,
                   baby(otherMother, QStringLiteral("苏梅之子")), {}, {},
                   {{QStringLiteral("SELECT BabyID, HospID, OpID FROM Hosp_Baby WHERE HospID = '2026000002'"),
                     {QStringLiteral("2|2026000002|") + DemoUser}}}),
        ChangeCase("a mother that is not a stay", WardNurse1(), A::Insert, t,
                   baby(QStringLiteral("2026999999"), QStringLiteral("x")), {},
                   QStringLiteral("母亲住院号 2026999999 不存在"), {}),
        ChangeCase("not after the mother's discharge audit", WardNurse1(), A::Insert, t,
                   baby(gone, QStringLiteral("王丽之子")), {}, QStringLiteral("“审核出院”，不能登记婴儿"),
                   {}),
        ChangeCase("a name is needed", WardNurse1(), A::Insert, t, baby(mother, QString()), {},
                   QStringLiteral("婴儿姓名"), {}),
        ChangeCase("the ward corrects the name", WardNurse1(), A::Update, t,
                   {{QStringLiteral("BabyName"), QStringLiteral("刘小宝")}}, first, {},
                   {{rows,
                     {QStringLiteral("1|2026000001|05|刘小宝|hs01|1"),
                      QStringLiteral("2|2026000002|05|苏梅之子|") + DemoUser + QStringLiteral("|1")}}}),
        ChangeCase("a baby does not move to another mother", WardNurse1(), A::Update, t,
                   {{QStringLiteral("HospID"), otherMother}}, first, QStringLiteral("不能改到其他母亲"), {}),
        ChangeCase("another ward does not change it", WardNurse2(), A::Update, t,
                   {{QStringLiteral("BabyName"), QStringLiteral("x")}}, first,
                   QStringLiteral("只有母亲所在病区或管理员可以登记婴儿"), {}),
        ChangeCase("another ward does not delete it", WardNurse2(), A::Delete, t, {}, first,
                   QStringLiteral("只有母亲所在病区或管理员可以登记婴儿"),
                   {{QStringLiteral("SELECT COUNT(*) FROM Hosp_Baby"), {QStringLiteral("2")}}}),
        ChangeCase("without the ward-business code", Nurse1(), A::Insert, t,
                   baby(mother, QStringLiteral("x")), {}, t, {}),
        ChangeCase(
            "the mother's ward deletes it", WardNurse1(), A::Delete, t, {}, first, {},
            {{QStringLiteral("SELECT COUNT(*), MIN(BabyID) FROM Hosp_Baby"), {QStringLiteral("1|2")}}}),
    });
    // Every accepted change is in the change log.
    EXPECT_EQ(
        Rows(QStringLiteral(
            "SELECT ChangeKind, COUNT(*) FROM Sys_ChangeLog WHERE TableName = 'Hosp_Baby' GROUP "
            "BY ChangeKind ORDER BY ChangeKind")),
        QStringList({QStringLiteral("delete|1"), QStringLiteral("insert|2"), QStringLiteral("update|1")}));
}

// Only the lines of the asked stay are summed per statistic type, and cancelled lines are not
// dropped, so a charge and its reversal both count as lines while their amounts cancel.
TEST_P(WardTablesTest, FeeChartByStatisticType)
{
    const QString stay = QStringLiteral("2026000001");
    // One fee line with quantity 1 whose Price and Amount are both the given amount, so the amount
    // is exactly what the chart adds up; cancel fills CancelSign.
    auto line = [&](int id, const QString& hospID, const QString& stat, const QString& amount,
                    int cancel = 0) {
        return QStringLiteral(
                   "INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, FeeID, StatTypeID, Price, Quan, "
                   "Amount, FeeDate, OpID, CancelSign, BookTime) VALUES (%1, '%2', 1, '%3', %4, 1, %4, "
                   "'2026-12-01 10:00:00', 'hs01', %5, '2026-12-01 10:00:00')")
            .arg(id)
            .arg(hospID, stat, amount)
            .arg(cancel);
    };
    LoadFixture(
        {{StayRow(stay, QStringLiteral("甲"), QStringLiteral("2001"), 1),
          StayRow(QStringLiteral("2026000002"), QStringLiteral("乙"), QStringLiteral("2001"), 1),
          QStringLiteral("DELETE FROM Base_StatType WHERE StatTypeID IN ('T1', 'T2')"),
          QStringLiteral("INSERT INTO Base_StatType (StatTypeID, StatTypeName) VALUES ('T1', '西药费')"),
          QStringLiteral("INSERT INTO Base_StatType (StatTypeID, StatTypeName) VALUES ('T2', '治疗费')"),
          line(1, stay, QStringLiteral("T1"), QStringLiteral("10.1234")),
          line(2, stay, QStringLiteral("T1"), QStringLiteral("5.0001")),
          line(3, stay, QStringLiteral("T2"), QStringLiteral("30"), 1),
          line(4, stay, QStringLiteral("T2"), QStringLiteral("-30"), 1),
          line(5, stay, QStringLiteral("T2"), QStringLiteral("12.5")),
          line(6, stay, QStringLiteral("T9"), QStringLiteral("7")),
          line(7, QStringLiteral("2026000002"), QStringLiteral("T1"), QStringLiteral("99"))},
         {}});
    const QStringList chart =
        ReadWhere(QStringLiteral("Hosp_FeeStat"), QStringLiteral("HospID='2026000001'"), WardNurse1());
    // HospID|StatTypeID|StatTypeName|Amount|LineCount; a type the dictionary lacks shows its code.
    EXPECT_EQ(chart.join(u'\n').toStdString(), QStringList({QStringLiteral("2026000001|T1|西药费|15.1235|2"),
                                                            QStringLiteral("2026000001|T2|治疗费|12.5|3"),
                                                            QStringLiteral("2026000001|T9|T9|7|1")})
                                                   .join(u'\n')
                                                   .toStdString());
    // A stay with no fee lines, here one that does not exist, gives an empty chart rather than an
    // error.
    EXPECT_TRUE(ReadWhere(QStringLiteral("Hosp_FeeStat"), QStringLiteral("HospID='2026000099'"), WardNurse1())
                    .isEmpty());
    // The schema the service returns must make the table open as a chart by default, sum Amount in
    // the chart series and show StatTypeName as the chart's data group, all kept as custom
    // attributes.
    const da::TDASchema schema = Services().Schema(Service);
    const da::TDASchemaTable* table = schema.FindTable(QStringLiteral("Hosp_FeeStat"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->CustomAttributes.Values(QStringLiteral("DefaultViewType")).toStdString(), "dvChart");
    EXPECT_EQ(table->FindField(QStringLiteral("Amount"))
                  ->CustomAttributes.Values(QStringLiteral("ChartSeries.GroupSummaryKind"))
                  .toStdString(),
              "skSum");
    EXPECT_EQ(table->FindField(QStringLiteral("StatTypeName"))
                  ->CustomAttributes.Values(QStringLiteral("ChartDataGroup.Visible"))
                  .toStdString(),
              "True");
}

// Stays 1 and 2 have pending transfers in opposite directions, and stay 3 has one with ChangeSign
// 1 into ward 2002, so the filter below on InOfficeID 2002 and ChangeSign 0 must match only the
// transfer of stay 1.
TEST_P(WardTablesTest, TransferListsOfTheDictionaryDialogs)
{
    LoadFixture({{StayRow(QStringLiteral("2026000001"), QStringLiteral("甲"), QStringLiteral("2001"), 2),
                  StayRow(QStringLiteral("2026000002"), QStringLiteral("乙"), QStringLiteral("2002"), 2),
                  StayRow(QStringLiteral("2026000003"), QStringLiteral("丙"), QStringLiteral("2002"), 1),
                  QStringLiteral(
                      "INSERT INTO Hosp_OfficeChange (ChangeID, HospID, OutOfficeID, OutBedID, InOfficeID, "
                      "ChangeSign, ApplyOpID, ApplyTime) VALUES (1, '2026000001', '2001', '', '2002', 0, "
                      "'hs01', '2026-12-01 10:00:00'), (2, '2026000002', '2002', '', '2001', 0, 'hs02', "
                      "'2026-12-01 10:00:00'), (3, '2026000003', '2001', '', '2002', 1, 'hs01', "
                      "'2026-11-01 10:00:00')")},
                 {}});
    // What OpenPending asks for on ward 2002, and a stay's history for 转科记录.
    EXPECT_EQ(ReadWhere(QStringLiteral("Hosp_OfficeChange"),
                        QStringLiteral("InOfficeID='2002' and ChangeSign=0"), WardNurse2())
                  .size(),
              1);
    // A clerk reads all 3 transfers; InOfficeName is not among the inserted columns, so a
    // non-empty value in every row shows the name is filled in on read.
    const QStringList names =
        ReadColumn(QStringLiteral("Hosp_OfficeChange"), {}, Clerk(), QStringLiteral("InOfficeName"));
    EXPECT_EQ(names.size(), 3);
    EXPECT_FALSE(names.contains(QString())) << names.join(u',').toStdString();
    const da::TDASchema schema = Services().Schema(Service);
    const da::TDASchemaTable* table = schema.FindTable(QStringLiteral("Hosp_OfficeChange"));
    ASSERT_NE(table, nullptr);
    // The schema must name ChangeID as the key field of the transfer table.
    EXPECT_EQ(table->CustomAttributes.Values(QStringLiteral("KeyFieldNames")).toStdString(), "ChangeID");
}

INSTANTIATE_TEST_SUITE_P(Db, WardTablesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
