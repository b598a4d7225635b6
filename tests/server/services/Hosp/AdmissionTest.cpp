// Admission and its correction on SQLite and PostgreSQL: the inpatient number is the year and
// a count of the year, the server's time and operator go into the stay, the form is checked
// field by field (a refused form stores nothing and takes no number), and one outpatient
// registration makes one open stay.

#include "tests/server/services/Hosp/HospFixture.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Builds the INSERT for one outpatient registration. The two-argument arg fills %1 and %2 with the
// number and the name, and the second arg call fills the remaining %3 with RegSign. The tests pass
// 0 for a registration that can be admitted and 1 for the one the "returned registration" case
// expects to be refused.
QString RegistrationRow(const QString& clinID, const QString& name, int regSign)
{
    return QStringLiteral(
               "INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, RegTypeID, RegPrice, DiagPrice, "
               "SumPrice, PayTypeID, OpID, OpOfficeID, RegSign) VALUES ('%1', '2026-01-05 08:00:00', '%2', "
               "'女', '03', 2, 18, 20, '1', 'gh01', '0301', %3)")
        .arg(clinID, name)
        .arg(regSign);
}

// Packs one call of the admission procedure for RunCases. refusal holds the expected refusal text,
// empty when the call should succeed, and after holds row queries that are checked once the call
// is done.
HarnessCase AdmitCase(std::string name, HarnessCaller caller, const QString& xml, const QString& hospID,
                      const QString& refusal, std::vector<HarnessRows> after = {})
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Target = QStringLiteral("Pro_Hosp_Patient_Reg");
    // HospID goes in empty because the number is the server's to assign. The "number, time and
    // state" case shows that a HospID put in the form is not used either.
    c.Inputs = {{QStringLiteral("HospID"), QString()}, {QStringLiteral("Xml"), xml}};
    // Only a successful admission gives a number to compare. Refused cases pass an empty hospID,
    // so no output is expected from them.
    if (!hospID.isEmpty())
        c.Outputs = {{QStringLiteral("HospID"), hospID}};
    c.Refusal = refusal;
    c.After = std::move(after);
    return c;
}

HarnessCase CorrectCase(std::string name, HarnessCaller caller, const QString& hospID, const QString& xml,
                        const QString& refusal, std::vector<HarnessRows> after = {})
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Target = QStringLiteral("Pro_Hosp_Patient_Reg_Change");
    // Unlike admission, the correction names the existing stay in the HospID input. The cases
    // check no outputs, only refusals and the stored rows.
    c.Inputs = {{QStringLiteral("HospID"), hospID}, {QStringLiteral("Xml"), xml}};
    c.Refusal = refusal;
    c.After = std::move(after);
    return c;
}

} // namespace

// Each TEST_P below runs once for every database kind listed in INSTANTIATE_TEST_SUITE_P.
class AdmissionTest : public HospHarness
{
};

// The cases run in list order and build on each other. n(1) and n(2) are only right if the first
// two succeed. Every refusal then checks that the table still holds two stays ending at n(2). The
// last case must get n(3), which shows that a refused form used up no number.
TEST_P(AdmissionTest, AdmitsAndRefusesBadForms)
{
    // The first registration has RegSign 0 and is admitted. The second has RegSign 1 and is
    // refused as returned.
    LoadFixture({{RegistrationRow(QStringLiteral("202601050001"), QStringLiteral("门诊甲"), 0),
                  RegistrationRow(QStringLiteral("202601050002"), QStringLiteral("门诊乙"), 1)},
                 {}});
    const QString y = ThisYear();
    // Formats an inpatient number as the year from ThisYear followed by the count padded to six
    // digits. With year 2026, n(3) is "2026" + "000003" = "2026000003".
    const auto n = [&](int count) -> QString {
        return y + QString::number(count).rightJustified(6, QLatin1Char('0'));
    };
    // Each expected row is the selected columns joined by '|', with an empty field shown as
    // nothing between two bars. The first stay has no ClinID and the second no Address.
    // PatientTypeID is 1 where the form gave none. RegOpID, RegOfficeID and OpID are absent from
    // both forms, yet come out as ry01, 0401 and ry01 for the Clerk() caller.
    const HarnessRows stays{
        QStringLiteral("SELECT HospID, ClinID, PatientName, Address, OfficeID, HospSign, "
                       "PatientTypeID, RegOpID, RegOfficeID, OpID FROM Hosp_Patient ORDER BY HospID"),
        {n(1) + QStringLiteral("||张三|北京路1号|2001|0|1|ry01|0401|ry01"),
         n(2) + QStringLiteral("|202601050001|门诊甲||2002|0|2|ry01|0401|ry01")}};
    const HarnessRows twoStays{QStringLiteral("SELECT COUNT(*), MAX(HospID) FROM Hosp_Patient"),
                               {QStringLiteral("2|") + n(2)}};
    const QString ok = RecordXml({{QStringLiteral("PatientName"), QStringLiteral("张三")},
                                  {QStringLiteral("Address"), QStringLiteral("北京路1号")},
                                  {QStringLiteral("OfficeID"), QStringLiteral("2001")}});
    // Used twice. The first call admits the registration, and the second, with the same ClinID, is
    // refused, so one registration gives one stay.
    const QString fromClinic = RecordXml({{QStringLiteral("ClinID"), QStringLiteral("202601050001")},
                                          {QStringLiteral("PatientName"), QStringLiteral("门诊甲")},
                                          {QStringLiteral("OfficeID"), QStringLiteral("2002")},
                                          {QStringLiteral("PatientTypeID"), QStringLiteral("2")}});
    // Builds a valid form of name and ward 2001 plus the field under test, so each refusal below
    // comes from that one field.
    auto form = [](const QString& field, const QString& value) {
        return RecordXml({{QStringLiteral("PatientName"), QStringLiteral("李四")},
                          {QStringLiteral("OfficeID"), QStringLiteral("2001")},
                          {field, value}});
    };
    // In "two rows", ok.left cuts the form before its closing tag and ok.mid(9) drops the first
    // nine characters, the length of an opening <XMLData> tag, so the row appears twice in one
    // document. In the last case the form's HospID, InDate, HospSign and RegOpID are ignored. The
    // stay gets n(3), HospSign 0, RegOpID ry01 and an InDate later than 2001 by text comparison,
    // and Hosp_PatientSign holds one 0-to-0 row for each of the three admissions.
    RunCases({
        AdmitCase("a new patient", Clerk(), ok, n(1), {}),
        AdmitCase("from a registration, type given", Clerk(), fromClinic, n(2), {}, {stays}),
        AdmitCase("the registration again", Clerk(), fromClinic, {}, QStringLiteral("已办理住院"),
                  {twoStays}),
        AdmitCase("a returned registration", Clerk(),
                  form(QStringLiteral("ClinID"), QStringLiteral("202601050002")), {},
                  QStringLiteral("已退号"), {twoStays}),
        AdmitCase("an unknown registration", Clerk(),
                  form(QStringLiteral("ClinID"), QStringLiteral("202601059999")), {},
                  QStringLiteral("门诊号 202601059999 不存在"), {twoStays}),
        AdmitCase("no name", Clerk(), form(QStringLiteral("PatientName"), QStringLiteral("  ")), {},
                  QStringLiteral("病人姓名不能为空"), {twoStays}),
        AdmitCase("an unknown column", Clerk(), form(QStringLiteral("HospSignX"), QStringLiteral("1")), {},
                  QStringLiteral("入院登记不能包含字段 HospSignX"), {twoStays}),
        AdmitCase("text in a number field", Clerk(),
                  form(QStringLiteral("PatientTypeID"), QStringLiteral("abc")), {},
                  QStringLiteral("入院登记格式错误"), {twoStays}),
        AdmitCase("a 10,000-character field", Clerk(),
                  form(QStringLiteral("Address"), QString(10000, QChar(u'路'))), {},
                  QStringLiteral("Address 超过 100 个字符"), {twoStays}),
        AdmitCase("not a ward", Clerk(), form(QStringLiteral("OfficeID"), QStringLiteral("1001")), {},
                  QStringLiteral("科室 1001 不是病区"), {twoStays}),
        AdmitCase("no ward", Clerk(), RecordXml({{QStringLiteral("PatientName"), QStringLiteral("王五")}}),
                  {}, QStringLiteral("请选择入院病区"), {twoStays}),
        AdmitCase("not a document", Clerk(), QStringLiteral("<XMLData><Row><PatientName>"), {},
                  QStringLiteral("入院登记格式错误"), {twoStays}),
        AdmitCase("two rows", Clerk(), ok.left(ok.indexOf(QStringLiteral("</XMLData>"))) + ok.mid(9), {},
                  QStringLiteral("应为一行"), {twoStays}),
        AdmitCase("a ward nurse", Nurse1(), ok, {}, QStringLiteral("Pro_Hosp_Patient_Reg"), {twoStays}),
        // The refusals took no number: the next admission follows the last stored one.
        AdmitCase(
            "number, time and state are the server's", Clerk(),
            RecordXml({{QStringLiteral("HospID"), QStringLiteral("2099000001")},
                       {QStringLiteral("PatientName"), QStringLiteral("赵六")},
                       {QStringLiteral("OfficeID"), QStringLiteral("2002")},
                       {QStringLiteral("InDate"), QStringLiteral("2000-01-01T00:00:00.000")},
                       {QStringLiteral("HospSign"), QStringLiteral("10")},
                       {QStringLiteral("RegOpID"), QStringLiteral("admin")}}),
            n(3), {},
            {{QStringLiteral(
                  "SELECT HospSign, RegOpID, CAST(InDate AS TEXT) > '2001' FROM Hosp_Patient WHERE "
                  "HospID = '") +
                  n(3) + QStringLiteral("'"),
              {QStringLiteral("0|ry01|1")}},
             {QStringLiteral(
                  "SELECT HospID, FromSign, NewSign, OpID, OfficeID FROM Hosp_PatientSign ORDER BY SignID"),
              {n(1) + QStringLiteral("|0|0|ry01|0401"), n(2) + QStringLiteral("|0|0|ry01|0401"),
               n(3) + QStringLiteral("|0|0|ry01|0401")}}}),
    });
}

// The three stays have HospSign 0, 1 and 10. At 0 the ward and the patient type may still change.
// At 1 only fields such as name and phone may change, and a ward change is refused as a transfer's
// job. At 10, after the discharge audit, nothing may change.
TEST_P(AdmissionTest, ChangesOnlyDuringTheStay)
{
    LoadFixture({{StayRow(QStringLiteral("2026000001"), QStringLiteral("甲"), QStringLiteral("2001"), 0),
                  StayRow(QStringLiteral("2026000002"), QStringLiteral("乙"), QStringLiteral("2001"), 1),
                  StayRow(QStringLiteral("2026000003"), QStringLiteral("丙"), QStringLiteral("2001"), 10)},
                 {}});
    // Lists all three stays, so the first case also proves the other two rows are untouched.
    const QString q = QStringLiteral("SELECT HospID, PatientName, Phone, OfficeID, PatientTypeID, OpID FROM "
                                     "Hosp_Patient ORDER BY HospID");
    // Every form sets Phone to 13800000000, so a stored correction shows up as a filled Phone next
    // to the new name.
    auto form = [](const QString& name, const QString& ward, const QString& type) {
        return RecordXml({{QStringLiteral("PatientName"), name},
                          {QStringLiteral("Phone"), QStringLiteral("13800000000")},
                          {QStringLiteral("OfficeID"), ward},
                          {QStringLiteral("PatientTypeID"), type}});
    };
    // OpID records who made the correction. The second case shows it moving from ry01 to DemoUser
    // for the HospAdmin() caller.
    RunCases({
        CorrectCase(
            "before the ward took the patient: ward and type too", Clerk(), QStringLiteral("2026000001"),
            form(QStringLiteral("甲改"), QStringLiteral("2002"), QStringLiteral("6")), {},
            {{q,
              {QStringLiteral("2026000001|甲改|13800000000|2002|6|ry01"),
               QStringLiteral("2026000002|乙||2001|1|ry01"), QStringLiteral("2026000003|丙||2001|1|ry01")}}}),
        CorrectCase(
            "on the ward: the name", HospAdmin(), QStringLiteral("2026000002"),
            form(QStringLiteral("乙改"), QStringLiteral("2001"), QStringLiteral("1")), {},
            {{QStringLiteral("SELECT PatientName, Phone, OpID FROM Hosp_Patient WHERE HospID = '2026000002'"),
              {QStringLiteral("乙改|13800000000|") + DemoUser}}}),
        CorrectCase("on the ward: not the ward", Clerk(), QStringLiteral("2026000002"),
                    form(QStringLiteral("乙"), QStringLiteral("2002"), QStringLiteral("1")),
                    QStringLiteral("只能通过转科修改")),
        CorrectCase("on the ward: not the type", Clerk(), QStringLiteral("2026000002"),
                    form(QStringLiteral("乙"), QStringLiteral("2001"), QStringLiteral("10")),
                    QStringLiteral("不能修改病人类型")),
        CorrectCase("after the discharge audit", Clerk(), QStringLiteral("2026000003"),
                    form(QStringLiteral("丙改"), QStringLiteral("2001"), QStringLiteral("1")),
                    QStringLiteral("已审核出院"),
                    {{QStringLiteral("SELECT PatientName FROM Hosp_Patient WHERE HospID = '2026000003'"),
                      {QStringLiteral("丙")}}}),
        CorrectCase("an unknown stay", Clerk(), QStringLiteral("2026009999"),
                    form(QStringLiteral("丁"), QStringLiteral("2001"), QStringLiteral("1")),
                    QStringLiteral("住院号 2026009999 不存在")),
        CorrectCase("an unknown column", Clerk(), QStringLiteral("2026000002"),
                    RecordXml({{QStringLiteral("PatientName"), QStringLiteral("乙")},
                               {QStringLiteral("CreditMoney"), QStringLiteral("9")}}),
                    QStringLiteral("不能包含字段 CreditMoney")),
    });
}

// The admission dialog opens its record with a where text on a number typed by hand; a quote
// in it stays a value.
TEST_P(AdmissionTest, FormOpensByQuotedNumber)
{
    LoadFixture(
        {{StayRow(QStringLiteral("2026000001"), QStringLiteral("甲"), QStringLiteral("2001"), 1)}, {}});
    // Each where text is paired with the number of rows it must return. An empty literal matches
    // none, and the exact number matches one. In '2026''000001' the doubled quote becomes part of
    // the value, which matches no stay. In the last text the doubled quotes keep the whole thing
    // one literal, so it matches no row rather than every row.
    for (const auto& [where, rows] :
         std::vector<std::pair<QString, int>>{{QStringLiteral("HospID=''"), 0},
                                              {QStringLiteral("HospID='2026000001'"), 1},
                                              {QStringLiteral("HospID='2026''000001'"), 0},
                                              {QStringLiteral("HospID=''' or ''1''=''1'"), 0}}) {
        // Names the where text in any failure message, since the loop body is the same for all
        // four texts.
        SCOPED_TRACE(where.toStdString());
        EXPECT_EQ(ReadWhere(QStringLiteral("Hosp_Patient_Reg"), where, Clerk()).size(), rows);
    }
}

// Registers the suite with the Db prefix for SQLite and PostgreSQL, so every case above must hold
// on both.
INSTANTIATE_TEST_SUITE_P(Db, AdmissionTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
