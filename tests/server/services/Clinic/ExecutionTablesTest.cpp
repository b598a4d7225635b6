// The execution views' and the doctor's tables on SQLite and PostgreSQL: which patients the
// doctor's list and which prescriptions the executing office's list hold per query flag, who
// writes a diagnosis and a treatment result and what the server stamps, the read-only results,
// and the visit records: every visit of the same patient, by card or ID number, never by an
// empty one.

#include "tests/server/services/Clinic/ClinicExecutionFixture.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Execution harness for the doctor's list, the work lists, the visit records and the result
// tables.
class ExecutionTablesTest : public ClinicExecutionHarness
{
};

// Operator yj01 of office 6001, holding 4022: an executing office other than the nurse's, used to
// show that only a result's recorder may change or delete it.
const HarnessCaller Laboratory{QStringLiteral("yj01"), QStringLiteral("6001"), {QStringLiteral("4022")}};

} // namespace

TEST_P(ExecutionTablesTest, ListsByQueryFlag)
{
    const QString doctorList = QStringLiteral("Pro_Clin_Doctor");
    const QString workList = QStringLiteral("Pro_Clin_RecMaster_ToExecute");
    const QString records = QStringLiteral("Pro_Clin_RecMaster_Query");
    // Each case reads one column of a list as a caller with given parameters. On the doctor's
    // list, QueryFlag 0 gives the office's patients of today, 8 gives those with a prescription to
    // charge, and 5 gives none. On the work list, flag 0 takes the visit in QueryValue and 1 gives
    // today's. On the visit records, flag 4 gathers the patient's visits and 2 gives the asked
    // visit alone.
    const struct
    {
        const char* Name;
        QString Table;
        HarnessValues Params;
        HarnessCaller Caller;
        QString Column;
        // The whole column in read order. A first entry of "refused: " means the read itself must
        // be refused.
        QStringList Expected;
    } cases[] = {
        // R2 is R1's returned registration; R4 was another day.
        {"the office's patients of today",
         doctorList,
         {{QStringLiteral("OfficeID"), QStringLiteral("1002")},
          {QStringLiteral("Num"), QString()},
          {QStringLiteral("QueryFlag"), 0}},
         Doctor,
         QStringLiteral("ClinID"),
         {R1}},
        {"another office's",
         doctorList,
         {{QStringLiteral("OfficeID"), QStringLiteral("1001")},
          {QStringLiteral("Num"), QString()},
          {QStringLiteral("QueryFlag"), 0}},
         Doctor,
         QStringLiteral("ClinID"),
         {R3, R6}},
        {"the cashier's: those with a prescription to charge",
         doctorList,
         {{QStringLiteral("OfficeID"), QStringLiteral("1001")},
          {QStringLiteral("Num"), QString()},
          {QStringLiteral("QueryFlag"), 8}},
         Cashier,
         QStringLiteral("ClinID"),
         {R3}},
        {"one patient by card",
         doctorList,
         {{QStringLiteral("OfficeID"), QStringLiteral("1001")},
          {QStringLiteral("Num"), QStringLiteral("C006")},
          {QStringLiteral("QueryFlag"), 0}},
         Doctor,
         QStringLiteral("ClinID"),
         {R6}},
        {"an unknown flag lists none",
         doctorList,
         {{QStringLiteral("OfficeID"), QStringLiteral("1001")},
          {QStringLiteral("Num"), QString()},
          {QStringLiteral("QueryFlag"), 5}},
         Doctor,
         QStringLiteral("ClinID"),
         {}},
        {"the pharmacy's charged prescriptions of a visit",
         workList,
         {{QStringLiteral("OfficeID"), QStringLiteral("4001")},
          {QStringLiteral("QueryFlag"), 0},
          {QStringLiteral("QueryValue"), R1}},
         Pharmacist,
         QStringLiteral("RecipeID"),
         {QStringLiteral("20"), QStringLiteral("24"), QStringLiteral("27")}},
        {"with the patient's name",
         workList,
         {{QStringLiteral("OfficeID"), QStringLiteral("4001")},
          {QStringLiteral("QueryFlag"), 0},
          {QStringLiteral("QueryValue"), R1}},
         Pharmacist,
         QStringLiteral("PatientName"),
         {QStringLiteral("张三"), QStringLiteral("张三"), QStringLiteral("张三")}},
        {"the treatment room's",
         workList,
         {{QStringLiteral("OfficeID"), QStringLiteral("1004")},
          {QStringLiteral("QueryFlag"), 0},
          {QStringLiteral("QueryValue"), R1}},
         Nurse,
         QStringLiteral("RecipeID"),
         {QStringLiteral("22")}},
        {"a number that maps to no visit",
         workList,
         {{QStringLiteral("OfficeID"), QStringLiteral("4001")},
          {QStringLiteral("QueryFlag"), 0},
          {QStringLiteral("QueryValue"), QString()}},
         Pharmacist,
         QStringLiteral("RecipeID"),
         {}},
        // 30 is on R2, returned today.
        {"today's still to execute",
         workList,
         {{QStringLiteral("OfficeID"), QStringLiteral("4001")},
          {QStringLiteral("QueryFlag"), 1},
          {QStringLiteral("QueryValue"), QString()}},
         Pharmacist,
         QStringLiteral("RecipeID"),
         {QStringLiteral("20"), QStringLiteral("24"), QStringLiteral("27")}},
        {"a doctor reads no work list",
         workList,
         {{QStringLiteral("OfficeID"), QStringLiteral("4001")},
          {QStringLiteral("QueryFlag"), 0},
          {QStringLiteral("QueryValue"), R1}},
         Doctor,
         QStringLiteral("RecipeID"),
         {QStringLiteral("refused: ")}},
        // R1's patient: R2 by card, R4 by ID number; withdrawn 5 left out.
        {"visit records of R1's patient",
         records,
         {{QStringLiteral("QueryFlag"), 4}, {QStringLiteral("ClinID"), R1}},
         Doctor,
         QStringLiteral("RecipeID"),
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
          QStringLiteral("20"), QStringLiteral("21"), QStringLiteral("22"), QStringLiteral("24"),
          QStringLiteral("25"), QStringLiteral("27"), QStringLiteral("30"), QStringLiteral("31")}},
        // Matched with the visit asked for, not through a third one: R2 shares R1's card only.
        {"from the other visit by ID number",
         records,
         {{QStringLiteral("QueryFlag"), 4}, {QStringLiteral("ClinID"), R4}},
         Doctor,
         QStringLiteral("ClinID"),
         {R1, R1, R1, R1, R1, R1, R1, R1, R1, R1, R4}},
        {"no card and no ID number: that visit alone",
         records,
         {{QStringLiteral("QueryFlag"), 4}, {QStringLiteral("ClinID"), R5}},
         Doctor,
         QStringLiteral("RecipeID"),
         {QStringLiteral("32")}},
        {"the station still sees its visit only",
         records,
         {{QStringLiteral("QueryFlag"), 2}, {QStringLiteral("ClinID"), R4}},
         Doctor,
         QStringLiteral("RecipeID"),
         {QStringLiteral("31")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList got = ReadColumn(c.Table, c.Params, c.Caller, c.Column);
        // A refused read comes back as a single row starting "refused: ", and that row must also
        // name 4022.
        if (c.Expected.value(0) == QStringLiteral("refused: ")) {
            ASSERT_EQ(got.size(), 1);
            EXPECT_TRUE(got[0].startsWith(c.Expected[0]) && got[0].contains(QStringLiteral("4022")))
                << got[0].toStdString();
            continue;
        }
        // Lists are compared whole and in order. For R4, the result is R1's ten prescriptions
        // (R1's twelve less 30 on R2 and 31 on R4) plus R4's own 31, so eleven ClinIDs; R2's 30
        // stays out because R2 reaches R4 only through R1.
        EXPECT_EQ(got, c.Expected);
    }
}

TEST_P(ExecutionTablesTest, DiagnosisAndTreatmentResultsByTheirWriters)
{
    const QString patients = QStringLiteral("Pro_Clin_Doctor");
    const QString results = QStringLiteral("Clin_RecCheck");
    // Diagnosis values as a client sends them, including a ClinDoctorID of its own choosing.
    // r1Diagnosis expects mz02 after mz99 was sent, so the stored writer is the session's doctor.
    const auto diagnosis = [](const char* icd, const char* sick, const char* forgedDoctor) {
        return HarnessValues{{QStringLiteral("ICD10"), QString::fromUtf8(icd)},
                             {QStringLiteral("SickName"), QString::fromUtf8(sick)},
                             {QStringLiteral("ClinDoctorID"), QString::fromUtf8(forgedDoctor)}};
    };
    // The key row an update of the doctor's list targets: the visit, with empty diagnosis columns
    // as its old values.
    const auto patient = [](const QString& clinID) {
        return HarnessValues{{QStringLiteral("ClinID"), clinID},
                             {QStringLiteral("ICD10"), QString()},
                             {QStringLiteral("SickName"), QString()},
                             {QStringLiteral("ClinDoctorID"), QString()}};
    };
    const HarnessRows r1Diagnosis{
        QStringLiteral("SELECT ICD10, SickName, ClinDoctorID FROM Clin_Reg WHERE ClinID = '%1'").arg(R1),
        {QStringLiteral("J06.9|上呼吸道感染|mz02")}};
    // The key of result CheckID together with its old text, for a change or a delete.
    const auto result = [](int checkID, const char* text) {
        return HarnessValues{{QStringLiteral("CheckID"), checkID},
                             {QStringLiteral("CheckResult"), QString::fromUtf8(text)}};
    };
    // Every result row in CheckID order, as RecipeID|CheckResult|CheckOpID. nullptr expects no
    // rows at all.
    const auto resultRow = [](const char* expected) {
        return HarnessRows{
            QStringLiteral("SELECT RecipeID, CheckResult, CheckOpID FROM Clin_RecCheck ORDER BY CheckID"),
            expected ? QStringList{QString::fromUtf8(expected)} : QStringList{}};
    };
    // For a change, the new values come before the key values, then the expected refusal and the
    // checks. Cases run in order: the nurse's insert makes result 1 with zl01 as recorder even
    // though yf01 was sent, and it gets a non-null CheckTime. The laboratory's change and delete
    // of it are refused, moving it to another prescription is refused, and the nurse then corrects
    // it and deletes it, leaving no rows.
    RunCases({
        ChangeCase("the doctor writes a diagnosis; the writer is the session's", Doctor,
                   HarnessAction::Update, patients, diagnosis("J06.9", "上呼吸道感染", "mz99"), patient(R1),
                   {}, {r1Diagnosis}),
        ChangeCase("without a main diagnosis", Doctor, HarnessAction::Update, patients,
                   diagnosis(" ", "感冒", "mz02"), patient(R3), QStringLiteral("主要诊断不能为空."), {}),
        ChangeCase("on a returned registration", Doctor, HarnessAction::Update, patients,
                   diagnosis("J06.9", "感冒", "mz02"), patient(R2), QStringLiteral("已退号"), {}),
        ChangeCase("the name is not the list's to write", Doctor, HarnessAction::Update, patients,
                   {{QStringLiteral("PatientName"), QStringLiteral("李四")}},
                   {{QStringLiteral("ClinID"), R1}, {QStringLiteral("PatientName"), QStringLiteral("张三")}},
                   QStringLiteral("PatientName"), {r1Diagnosis}),
        ChangeCase("no new patients", Doctor, HarnessAction::Insert, patients,
                   {{QStringLiteral("ClinID"), QStringLiteral("202612149999")}}, {},
                   QStringLiteral("Pro_Clin_Doctor"), {}),
        ChangeCase("a cashier writes none", Cashier, HarnessAction::Update, patients,
                   diagnosis("J06.9", "感冒", "sf01"), patient(R1), QStringLiteral("4021,4025"),
                   {r1Diagnosis}),
        // Treatment results: recorder and time are the server's, whatever the client sent.
        ChangeCase("the nurse records a result", Nurse, HarnessAction::Insert, results,
                   {{QStringLiteral("CheckID"), rtl::Null()},
                    {QStringLiteral("RecipeID"), 22},
                    {QStringLiteral("CheckResult"), QStringLiteral("雾化吸入20分钟，无不适")},
                    {QStringLiteral("CheckOpID"), QStringLiteral("yf01")}},
                   {}, {},
                   {resultRow("22|雾化吸入20分钟，无不适|zl01"),
                    {QStringLiteral("SELECT COUNT(*) FROM Clin_RecCheck WHERE CheckTime IS NULL"),
                     {QStringLiteral("0")}}}),
        ChangeCase("on no prescription", Nurse, HarnessAction::Insert, results,
                   {{QStringLiteral("CheckID"), rtl::Null()},
                    {QStringLiteral("RecipeID"), 99},
                    {QStringLiteral("CheckResult"), QStringLiteral("无")}},
                   {}, QStringLiteral("处方 99 不存在"), {resultRow("22|雾化吸入20分钟，无不适|zl01")}),
        ChangeCase("a doctor records none", Doctor, HarnessAction::Insert, results,
                   {{QStringLiteral("CheckID"), rtl::Null()},
                    {QStringLiteral("RecipeID"), 22},
                    {QStringLiteral("CheckResult"), QStringLiteral("无")}},
                   {}, QStringLiteral("4022"), {}),
        ChangeCase("another executing office changes none", Laboratory, HarnessAction::Update, results,
                   {{QStringLiteral("CheckResult"), QStringLiteral("改")}},
                   result(1, "雾化吸入20分钟，无不适"), QStringLiteral("只有记录人才能修改或删除处治结果"),
                   {resultRow("22|雾化吸入20分钟，无不适|zl01")}),
        ChangeCase("nor deletes it", Laboratory, HarnessAction::Delete, results, {},
                   result(1, "雾化吸入20分钟，无不适"), QStringLiteral("只有记录人才能修改或删除处治结果"),
                   {resultRow("22|雾化吸入20分钟，无不适|zl01")}),
        ChangeCase("the recorder moves it to another prescription", Nurse, HarnessAction::Update, results,
                   {{QStringLiteral("RecipeID"), 20}},
                   {{QStringLiteral("CheckID"), 1}, {QStringLiteral("RecipeID"), 22}},
                   QStringLiteral("RecipeID"), {resultRow("22|雾化吸入20分钟，无不适|zl01")}),
        ChangeCase("the recorder corrects it", Nurse, HarnessAction::Update, results,
                   {{QStringLiteral("CheckResult"), QStringLiteral("雾化吸入15分钟")}},
                   result(1, "雾化吸入20分钟，无不适"), {}, {resultRow("22|雾化吸入15分钟|zl01")}),
        ChangeCase("and deletes it", Nurse, HarnessAction::Delete, results, {}, result(1, "雾化吸入15分钟"),
                   {}, {resultRow(nullptr)}),
    });
}

TEST_P(ExecutionTablesTest, LaboratoryAndImagingResultsAreReadOnly)
{
    // The laboratory results are replaced by two rows, one for R1 and one for R3, each keyed to
    // its visit through PatientID.
    LoadFixture(
        {{QStringLiteral("DELETE FROM Clin_RecCheck_LIS"),
          QStringLiteral("INSERT INTO Clin_RecCheck_LIS (LisID, PatientID, ItemName, ResultValue) VALUES (1, "
                         "'%1', '白细胞计数', '11.2'), (2, '%2', '白细胞计数', '5.0')")
              .arg(R1, R3)},
         {}});
    // The doctor reads both laboratory rows, R1 before R3, while the cashier's read of the imaging
    // reports is refused.
    EXPECT_EQ(ReadColumn(QStringLiteral("Clin_RecCheck_LIS"), {}, Doctor, QStringLiteral("PatientID")),
              (QStringList{R1, R3}));
    EXPECT_TRUE(ReadColumn(QStringLiteral("Clin_RecCheck_PACS"), {}, Cashier, QStringLiteral("PacsID"))
                    .value(0)
                    .startsWith(QStringLiteral("refused: ")));
    // Even the administrator can neither update a laboratory result nor insert an imaging report.
    // Each refusal names its table, and the checks show the value 11.2 unchanged and no PacsID 9
    // row.
    RunCases({
        ChangeCase("no one writes a laboratory result", Administrator(), HarnessAction::Update,
                   QStringLiteral("Clin_RecCheck_LIS"),
                   {{QStringLiteral("ResultValue"), QStringLiteral("5.0")}},
                   {{QStringLiteral("LisID"), 1}, {QStringLiteral("ResultValue"), QStringLiteral("11.2")}},
                   QStringLiteral("Clin_RecCheck_LIS"),
                   {{QStringLiteral("SELECT ResultValue FROM Clin_RecCheck_LIS WHERE LisID = 1"),
                     {QStringLiteral("11.2")}}}),
        ChangeCase("nor an imaging report", Administrator(), HarnessAction::Insert,
                   QStringLiteral("Clin_RecCheck_PACS"),
                   {{QStringLiteral("PacsID"), 9}, {QStringLiteral("PatientID"), R1}}, {},
                   QStringLiteral("Clin_RecCheck_PACS"),
                   {{QStringLiteral("SELECT COUNT(*) FROM Clin_RecCheck_PACS WHERE PacsID = 9"),
                     {QStringLiteral("0")}}}),
    });
}

// All three table tests run once on each backend.
INSTANTIATE_TEST_SUITE_P(Db, ExecutionTablesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
