// The patient tables on SQLite and PostgreSQL: the four queries of "Hosp_Patient" and a fifth
// refused, the rule that lets only the patient's ward (before a transfer) or an administrator
// change a stay and keeps one patient a bed, the ward chooser, the caller's beds, and the
// outpatient registrations an admission may take over.

#include "tests/server/services/Hosp/HospFixture.h"

#include <QDateTime>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Parses the case tables' fixed "yyyy-MM-dd HH:mm:ss" text. Text in any other shape yields an
// invalid QDateTime rather than an error.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Begin and End go through At. HospIDs lists the expected stays in the order the query returns
// them. Refusal is a fragment the caught message must contain, and it is empty when no refusal is
// expected.
struct QueryCase
{
    const char* Name;
    int QueryID;
    QString Value;
    const char* Begin;
    const char* End;
    QStringList HospIDs;
    QString Refusal;
};

} // namespace

// Parameterised on the database kind. Every test loads its own rows before reading or changing
// anything.
class PatientTablesTest : public HospHarness
{
protected:
    // Bed holders: stay 01 holds bed 01 of ward 2001, 05 holds bed 02, 03 holds bed 01 of ward
    // 2002, and 02 and 04 hold none. Bed 04's extra 1 makes it the bed the later cases treat as
    // out of use: it is refused as a target and left out of the caller's beds.
    void LoadStays()
    {
        // 01 on 2001 since 1 March; 02 on 2001, discharged 10 March; 03 on 2002 since 20 March;
        // 04 on 2001, admitted 15 February, discharged 28 February; 05 transfer applied on 2001.
        LoadFixture(
            {{StayRow(QStringLiteral("2026000001"), QStringLiteral("张三"), QStringLiteral("2001"), 1,
                      QStringLiteral("01"), QStringLiteral("2026-03-01 09:00:00")),
              StayRow(QStringLiteral("2026000002"), QStringLiteral("张三丰"), QStringLiteral("2001"), 10, {},
                      QStringLiteral("2026-03-02 09:00:00"), QStringLiteral("2026-03-10 15:00:00")),
              StayRow(QStringLiteral("2026000003"), QStringLiteral("李四"), QStringLiteral("2002"), 1,
                      QStringLiteral("01"), QStringLiteral("2026-03-20 11:00:00")),
              StayRow(QStringLiteral("2026000004"), QStringLiteral("王五"), QStringLiteral("2001"), 10, {},
                      QStringLiteral("2026-02-15 09:00:00"), QStringLiteral("2026-02-28 10:00:00")),
              StayRow(QStringLiteral("2026000005"), QStringLiteral("赵六"), QStringLiteral("2001"), 2,
                      QStringLiteral("02"), QStringLiteral("2026-03-03 09:00:00")),
              BedRow(QStringLiteral("2001"), QStringLiteral("01")),
              BedRow(QStringLiteral("2001"), QStringLiteral("02")),
              BedRow(QStringLiteral("2001"), QStringLiteral("03")),
              BedRow(QStringLiteral("2001"), QStringLiteral("04"), 1),
              BedRow(QStringLiteral("2002"), QStringLiteral("01"))},
             {}});
    }

    // Reads Hosp_Patient as the first nurse, with office 2001 and operator hs01 fixed whatever
    // ward Value names. It returns the first column of each row, which the cases compare as stay
    // numbers.
    QStringList Query(int queryID, const QString& value, const char* begin, const char* end, QString* refusal)
    {
        try {
            const QStringList rows = ReadWhere(QStringLiteral("Hosp_Patient"), {}, Nurse1(),
                                               {{QStringLiteral("OfficeID"), QStringLiteral("2001")},
                                                {QStringLiteral("OpID"), QStringLiteral("hs01")},
                                                {QStringLiteral("QueryID"), queryID},
                                                {QStringLiteral("Value"), value},
                                                {QStringLiteral("BeginDate"), At(begin)},
                                                {QStringLiteral("EndDate"), At(end)}});
            QStringList ids;
            for (const QString& r : rows)
                ids << r.section(u'|', 0, 0);
            return ids;
        } catch (const rtl::Exception& e) {
            *refusal = e.Message();
            return {};
        }
    }
};

TEST_P(PatientTablesTest, QueryIDs)
{
    LoadStays();
    // Query 1 lists stays on the ward during the range. On 5 March that is 01 (since 1 March), 02
    // (2 to 10 March) and 05 (since 3 March), but not 04, gone on 28 February. An empty Value
    // means every ward, which adds 03 by 21 March. Query 2 ignores the dates and matches the full
    // number or the start of the name: 张三 finds 01 and 02, but 三, an empty value and a value
    // carrying quotes find nothing.
    const std::vector<QueryCase> cases{
        {"ward 2001 on 5 March",
         1,
         QStringLiteral("2001"),
         "2026-03-05 00:00:00",
         "2026-03-05 23:59:59",
         {QStringLiteral("2026000001"), QStringLiteral("2026000002"), QStringLiteral("2026000005")},
         {}},
        {"ward 2001 after the tenth: the discharged one is gone",
         1,
         QStringLiteral("2001"),
         "2026-03-11 00:00:00",
         "2026-03-11 00:00:00",
         {QStringLiteral("2026000001"), QStringLiteral("2026000005")},
         {}},
        {"ward 2001 in February",
         1,
         QStringLiteral("2001"),
         "2026-02-01 00:00:00",
         "2026-02-28 23:59:59",
         {QStringLiteral("2026000004")},
         {}},
        {"every ward on 21 March",
         1,
         {},
         "2026-03-21 00:00:00",
         "2026-03-21 23:59:59",
         {QStringLiteral("2026000001"), QStringLiteral("2026000003"), QStringLiteral("2026000005")},
         {}},
        {"by number, any date",
         2,
         QStringLiteral("2026000004"),
         "2030-01-01 00:00:00",
         "2030-01-02 00:00:00",
         {QStringLiteral("2026000004")},
         {}},
        {"by the start of a name",
         2,
         QStringLiteral("张三"),
         "2030-01-01 00:00:00",
         "2030-01-02 00:00:00",
         {QStringLiteral("2026000001"), QStringLiteral("2026000002")},
         {}},
        {"not by the middle of a name",
         2,
         QStringLiteral("三"),
         "2026-01-01 00:00:00",
         "2026-12-31 00:00:00",
         {},
         {}},
        {"nothing typed finds nobody", 2, {}, "2026-01-01 00:00:00", "2026-12-31 00:00:00", {}, {}},
        {"a quote stays a value",
         2,
         QStringLiteral("张' OR '1'='1"),
         "2026-01-01 00:00:00",
         "2026-12-31 00:00:00",
         {},
         {}},
        {"admitted in March",
         3,
         {},
         "2026-03-01 00:00:00",
         "2026-04-01 00:00:00",
         {QStringLiteral("2026000001"), QStringLiteral("2026000002"), QStringLiteral("2026000003"),
          QStringLiteral("2026000005")},
         {}},
        {"admitted on 1 and 2 March, end exclusive",
         3,
         {},
         "2026-03-01 00:00:00",
         "2026-03-03 00:00:00",
         {QStringLiteral("2026000001"), QStringLiteral("2026000002")},
         {}},
        {"admitted in March, by name",
         3,
         QStringLiteral("李"),
         "2026-03-01 00:00:00",
         "2026-04-01 00:00:00",
         {QStringLiteral("2026000003")},
         {}},
        {"discharged in March",
         4,
         {},
         "2026-03-01 00:00:00",
         "2026-04-01 00:00:00",
         {QStringLiteral("2026000002")},
         {}},
        {"discharged in February, by number",
         4,
         QStringLiteral("2026000004"),
         "2026-02-01 00:00:00",
         "2026-03-01 00:00:00",
         {QStringLiteral("2026000004")},
         {}},
        {"a fifth query",
         7,
         {},
         "2026-03-01 00:00:00",
         "2026-04-01 00:00:00",
         {},
         QStringLiteral("表 Hosp_Patient 的参数 QueryID 不能为 7")},
    };
    // Query 3 is by admission date with the end excluded: 1 to 3 March gives 01 and 02 but not 05,
    // admitted at 09:00 on the 3rd. Query 4 is by discharge date, and QueryID 7 is refused with an
    // empty list.
    for (const QueryCase& c : cases) {
        // Labels any failure reported below with the case's name.
        SCOPED_TRACE(c.Name);
        QString refusal;
        const QStringList got = Query(c.QueryID, c.Value, c.Begin, c.End, &refusal);
        // IDs are joined with commas, so both order and count must match.
        EXPECT_EQ(got.join(u',').toStdString(), c.HospIDs.join(u',').toStdString());
        // A refusal is matched by containment. An empty expectation demands no refusal at all and
        // prints the message if one came.
        if (c.Refusal.isEmpty())
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        else
            EXPECT_TRUE(refusal.contains(c.Refusal)) << refusal.toStdString();
    }
}

// Cases run in order and build on each other. After the first moves stay 01 from bed 01 to bed 03,
// later keys give 03 as its old bed, and the row query keeps expecting 03, 肺炎 and hs01.
TEST_P(PatientTablesTest, RuleOfTheWard)
{
    LoadStays();
    const QString one = QStringLiteral("2026000001");
    // key names stay 01 on ward 2001, keyOf3 a stay on ward 2002, and keyOf5 the stay in transfer
    // with HospSign 2.
    const HarnessValues key{{QStringLiteral("HospID"), one}};
    const HarnessValues keyOf3{{QStringLiteral("HospID"), QStringLiteral("2026000003")}};
    const HarnessValues keyOf5{{QStringLiteral("HospID"), QStringLiteral("2026000005")}};
    // Checked after the accepted move and again after the refusal that follows, so a refused
    // change is seen to leave the row untouched. The first case sends OpID hs01 against a key of
    // ry01, and hs01 is what gets stored.
    const QString row =
        QStringLiteral("SELECT BedID, SickName, HospSign, OfficeID, OpID FROM Hosp_Patient WHERE "
                       "HospID = '2026000001'");
    using A = HarnessAction;
    const QString t = QStringLiteral("Hosp_Patient");
    // A bed another stay holds is refused, naming that patient (bed 02 is 赵六's). Out-of-use bed 04
    // gets the same refusal as bed 99, which no ward has. The first nurse is refused a ward 2002
    // stay and the stay in transfer, yet the administrator edits that same stay and DemoUser is
    // stored as its operator. State, ward, credit and patient type are refused by column name even
    // to the administrator, inserts and deletes are refused, with the count staying 5, and the
    // clerk is refused by table name.
    RunCases({
        ChangeCase("the ward moves its patient to a free bed", Nurse1(), A::Update, t,
                   {{QStringLiteral("BedID"), QStringLiteral("03")},
                    {QStringLiteral("SickName"), QStringLiteral("肺炎")},
                    {QStringLiteral("OpID"), QStringLiteral("hs01")}},
                   {{QStringLiteral("HospID"), one},
                    {QStringLiteral("BedID"), QStringLiteral("01")},
                    {QStringLiteral("OpID"), QStringLiteral("ry01")}},
                   {}, {{row, {QStringLiteral("03|肺炎|1|2001|hs01")}}}),
        ChangeCase("a bed another patient holds", Nurse1(), A::Update, t,
                   {{QStringLiteral("BedID"), QStringLiteral("02")}},
                   {{QStringLiteral("HospID"), one}, {QStringLiteral("BedID"), QStringLiteral("03")}},
                   QStringLiteral("床位 02 已有病人 赵六"), {{row, {QStringLiteral("03|肺炎|1|2001|hs01")}}}),
        ChangeCase("a bed out of use", Nurse1(), A::Update, t,
                   {{QStringLiteral("BedID"), QStringLiteral("04")}},
                   {{QStringLiteral("HospID"), one}, {QStringLiteral("BedID"), QStringLiteral("03")}},
                   QStringLiteral("床位 04 不存在或已停用"), {}),
        ChangeCase("a bed of no ward", Nurse1(), A::Update, t,
                   {{QStringLiteral("BedID"), QStringLiteral("99")}},
                   {{QStringLiteral("HospID"), one}, {QStringLiteral("BedID"), QStringLiteral("03")}},
                   QStringLiteral("床位 99 不存在或已停用"), {}),
        ChangeCase("another ward's patient", Nurse1(), A::Update, t,
                   {{QStringLiteral("SickName"), QStringLiteral("x")}}, keyOf3,
                   QStringLiteral("不是本病区的病人"), {}),
        ChangeCase("a patient being transferred", Nurse1(), A::Update, t,
                   {{QStringLiteral("SickName"), QStringLiteral("x")}}, keyOf5,
                   QStringLiteral("“转科中”，不能修改"), {}),
        ChangeCase("an administrator, any ward and state", HospAdmin(), A::Update, t,
                   {{QStringLiteral("SickName"), QStringLiteral("骨折")}}, keyOf5, {},
                   {{QStringLiteral("SELECT SickName, OpID FROM Hosp_Patient WHERE HospID = '2026000005'"),
                     {QStringLiteral("骨折|") + DemoUser}}}),
        ChangeCase("the state is the procedures'", Nurse1(), A::Update, t, {{QStringLiteral("HospSign"), 3}},
                   key, QStringLiteral("HospSign"), {}),
        ChangeCase("the ward is the procedures'", HospAdmin(), A::Update, t,
                   {{QStringLiteral("OfficeID"), QStringLiteral("2002")}}, key, QStringLiteral("OfficeID"),
                   {}),
        ChangeCase("the credit is the procedures'", HospAdmin(), A::Update, t,
                   {{QStringLiteral("CreditMoney"), 500}}, key, QStringLiteral("CreditMoney"), {}),
        ChangeCase("the patient type is the procedures'", Nurse1(), A::Update, t,
                   {{QStringLiteral("PatientTypeID"), 10}}, key, QStringLiteral("PatientTypeID"), {}),
        ChangeCase("no inserts", HospAdmin(), A::Insert, t,
                   {{QStringLiteral("HospID"), QStringLiteral("2026000099")},
                    {QStringLiteral("PatientName"), QStringLiteral("新")}},
                   {}, QStringLiteral("只能通过入院登记产生"), {}),
        ChangeCase("no deletes", HospAdmin(), A::Delete, t, {}, key, QStringLiteral("不能删除"),
                   {{QStringLiteral("SELECT COUNT(*) FROM Hosp_Patient"), {QStringLiteral("5")}}}),
        ChangeCase("the admission office reads but does not edit", Clerk(), A::Update, t,
                   {{QStringLiteral("SickName"), QStringLiteral("x")}}, key, QStringLiteral("Hosp_Patient"),
                   {}),
    });
    // Every accepted change is in the change log with the server's operator.
    EXPECT_EQ(Rows(QStringLiteral(
                       "SELECT KeyValue, OpID FROM Sys_ChangeLog WHERE TableName = 'Hosp_Patient' ORDER BY "
                       "KeyValue"))
                  .join(u',')
                  .toStdString(),
              QString(QStringLiteral("2026000001|hs01,2026000005|") + DemoUser).toStdString());
}

// The ward chooser gives the first nurse only ward 2001, and the clerk one row with an empty ward,
// which the case name reads as every ward. Asking for 2002 still returns ward 2001's beds: 01 and
// 02 with stays 01 and 05, whose last field matches their HospSign 1 and 2, and free bed 03 with
// null patient columns. The second nurse sees ward 2002's one bed, and the first nurse's new bed
// is refused by table name.
TEST_P(PatientTablesTest, WardChooserAndBeds)
{
    LoadStays();
    RunCases({
        {"a ward's operator gets the ward",
         Nurse1(),
         HarnessAction::Read,
         QStringLiteral("Hosp_Office_Help"),
         {},
         {},
         {},
         {},
         QStringList{QStringLiteral("2001")}},
        {"the admission office gets every ward",
         Clerk(),
         HarnessAction::Read,
         QStringLiteral("Hosp_Office_Help"),
         {},
         {},
         {},
         {},
         QStringList{QString()}},
        // The session's ward, whatever the parameter names; beds out of use are left out.
        {"the caller's beds",
         Nurse1(),
         HarnessAction::Read,
         QStringLiteral("Hosp_OfficeBed_My"),
         {{QStringLiteral("OfficeID"), QStringLiteral("2002")}},
         {},
         {},
         {},
         QStringList{QStringLiteral("01|01床||30|2026000001|张三||1"),
                     QStringLiteral("02|02床||30|2026000005|赵六||2"),
                     QStringLiteral("03|03床||30|<null>|<null>|<null>|<null>")}},
        {"the other ward's beds",
         Nurse2(),
         HarnessAction::Read,
         QStringLiteral("Hosp_OfficeBed_My"),
         {},
         {},
         {},
         {},
         QStringList{QStringLiteral("01|01床||30|2026000003|李四||1")}},
        {"beds are kept by administrators",
         Nurse1(),
         HarnessAction::Insert,
         QStringLiteral("Hosp_OfficeBed"),
         {{QStringLiteral("OfficeID"), QStringLiteral("2001")},
          {QStringLiteral("BedID"), QStringLiteral("09")}},
         {},
         {},
         {},
         {},
         QStringLiteral("Hosp_OfficeBed")},
    });
}

TEST_P(PatientTablesTest, RegistrationsToAdmit)
{
    // The three-string arg fills %1 to %3 with number, name and card, then the next two calls fill
    // %4 with RegSign and %5 with the ward. Every other column is the same for all registrations.
    auto reg = [](const QString& clinID, const QString& name, int regSign, const QString& hospOffice,
                  const QString& card) {
        return QStringLiteral(
                   "INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, CardCode, RegTypeID, RegPrice, "
                   "DiagPrice, SumPrice, PayTypeID, OpID, OpOfficeID, RegSign, HospOfficeID) VALUES ('%1', "
                   "'2026-01-05 08:00:00', '%2', '%3', '03', 2, 18, 20, '1', 'gh01', '0301', %4, '%5')")
            .arg(clinID, name, card)
            .arg(regSign)
            .arg(hospOffice);
    };
    // Empties Clin_Reg first so the filter below sees only the four registrations loaded here.
    m_server->GetDatabase().Exec(QStringLiteral("DELETE FROM Clin_Reg"));
    // 0001 is open on ward 2001. 0002 is open with no ward but card K2. 0003 has RegSign 1. 0004
    // is already taken over by stay 2026000001, whose last StayRow argument names it.
    LoadFixture({{reg(QStringLiteral("202601050001"), QStringLiteral("孙一"), 0, QStringLiteral("2001"),
                      QStringLiteral("K1")),
                  reg(QStringLiteral("202601050002"), QStringLiteral("孙二"), 0, {}, QStringLiteral("K2")),
                  reg(QStringLiteral("202601050003"), QStringLiteral("周三"), 1, QStringLiteral("2001"), {}),
                  reg(QStringLiteral("202601050004"), QStringLiteral("孙四"), 0, QStringLiteral("2002"), {}),
                  StayRow(QStringLiteral("2026000001"), QStringLiteral("孙四"), QStringLiteral("2002"), 1, {},
                          QStringLiteral("2026-01-05 10:00:00"), {}, QStringLiteral("202601050004"))},
                 {}});
    // For the rest of this test, the filter procedure is read through the clinic service.
    Service = QStringLiteral("OzyService_Clinic");
    // Reads the filter as the clerk and joins the first field of each row with commas, so both
    // order and count are compared.
    auto read = [&](int flag, const QString& value) {
        QStringList ids;
        for (const QString& r :
             ReadWhere(QStringLiteral("Pro_Clin_Reg_Filter"), {}, Clerk(),
                       {{QStringLiteral("QueryFlag"), flag}, {QStringLiteral("QueryValue"), value}}))
            ids << r.section(u'|', 0, 0);
        return ids.join(u',');
    };
    // Flag 1 is by exact number and finds 0003 despite its RegSign 1, while an empty number finds
    // nothing.
    EXPECT_EQ(read(1, QStringLiteral("202601050003")).toStdString(), "202601050003");
    EXPECT_EQ(read(1, QStringLiteral("")).toStdString(), "");
    // Flag 2 with no value returns only 0001. With a name, card or number prefix it also returns
    // 0002, listed first. It never returns 0003 or 0004, even where the prefix or 孙 would match
    // them.
    EXPECT_EQ(read(2, QStringLiteral("")).toStdString(), "202601050001");
    EXPECT_EQ(read(2, QStringLiteral("孙")).toStdString(), "202601050002,202601050001");
    EXPECT_EQ(read(2, QStringLiteral("K2")).toStdString(), "202601050002");
    EXPECT_EQ(read(2, QStringLiteral("2026010500")).toStdString(), "202601050002,202601050001");
    // The quote-laden name matches nothing, and flag 3 is refused with an rtl::Exception.
    EXPECT_EQ(read(2, QStringLiteral("孙' OR ''='")).toStdString(), "");
    EXPECT_THROW(read(3, QString()), rtl::Exception);
}

INSTANTIATE_TEST_SUITE_P(Db, PatientTablesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
