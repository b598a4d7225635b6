// Registering, correcting and returning outpatient registrations, the number look-ups and the
// registration form, on SQLite and PostgreSQL: prices come from the server's registration
// type whatever the form says, a correction touches the patient alone, a registration is
// returned once, and every refusal leaves the table as it was.

#include "tests/server/services/Clinic/ClinicFixture.h"

#include "services/Clinic/Registration/Registrations.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Drives the clinic registration procedures through the harness. Each test builds HarnessCase
// values: Reg for Pro_Clin_Reg, Call for any other procedure, or by hand for the form read. It
// hands the list to RunCases, and later cases expect what earlier ones left in the same database.
// The Registrations query is the shared after-check: it lists every Clin_Reg row in ClinID order,
// so an unchanged list after a refused case shows the refusal wrote nothing. CompleteClinID is
// tested directly, and INSTANTIATE_TEST_SUITE_P runs each TEST_P once per database kind.
const QString Registrations = QStringLiteral(
    "SELECT ClinID, PatientName, Sex, Age, RegTypeID, RegTypeName, OfficeID, RegPrice, DiagPrice, SumPrice, "
    "PayTypeID, StudentID, OpID, OpOfficeID, RegSign FROM Clin_Reg ORDER BY ClinID");

// The counter's form with a patient, type and payment type; the prices it carries are forged.
QString Form(const QString& name, const QString& type, const QString& payType = QStringLiteral("1"),
             const QString& student = QString())
{
    // Sex, age and YBSign are fixed. Each price is 0.0100, so a stored 2, 18 and 20 can only have
    // come from the server's type. StudentId stays empty unless a student is passed, as the
    // unknown-student and last registration cases do.
    return RecordXml({{QStringLiteral("PatientName"), name},
                      {QStringLiteral("Sex"), QStringLiteral("女")},
                      {QStringLiteral("Age"), QStringLiteral("30岁")},
                      {QStringLiteral("IDCode"), QString()},
                      {QStringLiteral("YBSign"), QStringLiteral("0")},
                      {QStringLiteral("RegType"), type},
                      {QStringLiteral("RegPrice"), QStringLiteral("0.0100")},
                      {QStringLiteral("DiagPrice"), QStringLiteral("0.0100")},
                      {QStringLiteral("SumPrice"), QStringLiteral("0.0200")},
                      {QStringLiteral("PayTypeID"), payType},
                      {QStringLiteral("StudentId"), student}});
}

// Builds a Pro_Clin_Reg case called by the clerk with an empty ClinID, so the number has to come
// back from the server. outputs holds the expected returned ClinID, refusal the expected error
// text, and after the queries whose rows are compared once the call ends.
HarnessCase Reg(std::string name, const QString& xml, const QString& refusal = {}, HarnessValues outputs = {},
                std::vector<HarnessRows> after = {})
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = Clerk();
    c.Target = QStringLiteral("Pro_Clin_Reg");
    c.Inputs = {{QStringLiteral("ClinID"), QString()}, {QStringLiteral("Xml"), xml}};
    c.Outputs = std::move(outputs);
    c.Refusal = refusal;
    c.After = std::move(after);
    return c;
}

// Same shape as Reg for any procedure with its own inputs. outputs comes last because most callers
// check only the refusal and the rows after.
HarnessCase Call(std::string name, const QString& procedure, HarnessValues inputs,
                 const QString& refusal = {}, std::vector<HarnessRows> after = {}, HarnessValues outputs = {})
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = Clerk();
    c.Target = procedure;
    c.Inputs = std::move(inputs);
    c.Outputs = std::move(outputs);
    c.Refusal = refusal;
    c.After = std::move(after);
    return c;
}

} // namespace

class RegistrationTest : public ClinicHarness
{
};

TEST_P(RegistrationTest, RegistersAtTheTypesPricesAndRefusesBadForms)
{
    // A number is the day followed by a four-digit count: the day's first registration takes 0001,
    // the next 0002.
    const QString first = Today() + QStringLiteral("0001");
    const QString second = Today() + QStringLiteral("0002");
    // Type 03 yields RegPrice 2 and DiagPrice 18, summed to 20, whatever the form's 0.01 prices
    // said. StudentID is empty, gh01 and 0301 fill the operator and operator-office columns, and
    // RegSign is 0.
    const QString firstRow =
        first + QStringLiteral("|王芳|女|30岁|03|专家门诊(内科)|1001|2|18|20|1||gh01|0301|0");
    // Type 01 prices 1 plus 5 make 6, and payment type 11 with student S2026001 is accepted
    // because both exist.
    const QString secondRow =
        second + QStringLiteral("|陈静|女|30岁|01|普通门诊(内科)|1001|1|5|6|11|S2026001|gh01|0301|0");
    // Every refused case expects exactly this one row, so a refusal that inserted or altered
    // anything fails its own case.
    const HarnessRows one{Registrations, {firstRow}};
    // A well-formed form from a caller holding only 403010; the expected refusal text is the
    // procedure's name.
    HarnessCase noRight =
        Reg("the cashier's code is not the clerk's", Form(QStringLiteral("王芳"), QStringLiteral("03")),
            QStringLiteral("Pro_Clin_Reg"), {}, {one});
    noRight.Caller.Accesses = {QStringLiteral("403010")};
    // Order matters: the successful case runs first and takes 0001. The fourteen refusals after it
    // must leave the count alone, so that the last case gets 0002 rather than a later count.
    RunCases({
        Reg("prices from the type, number of the day", Form(QStringLiteral("王芳"), QStringLiteral("03")), {},
            {{QStringLiteral("ClinID"), first}}, {one}),
        Reg("blank name", Form(QStringLiteral("  "), QStringLiteral("03")),
            QStringLiteral("病人姓名不能为空"), {}, {one}),
        Reg("no name element at all", RecordXml({{QStringLiteral("RegType"), QStringLiteral("03")}}),
            QStringLiteral("病人姓名不能为空"), {}, {one}),
        Reg("no type", Form(QStringLiteral("王芳"), QString()), QStringLiteral("请选择挂号类别"), {}, {one}),
        Reg("unknown type", Form(QStringLiteral("王芳"), QStringLiteral("77")),
            QStringLiteral("挂号类别 77 不存在"), {}, {one}),
        Reg("stopped type", Form(QStringLiteral("王芳"), QStringLiteral("09")),
            QStringLiteral("挂号类别 09 已停用"), {}, {one}),
        Reg("unknown payment type", Form(QStringLiteral("王芳"), QStringLiteral("03"), QStringLiteral("7")),
            QStringLiteral("支付方式 7 无效"), {}, {one}),
        Reg("unknown student",
            Form(QStringLiteral("王芳"), QStringLiteral("03"), QStringLiteral("1"), QStringLiteral("S404")),
            QStringLiteral("学号 S404 不存在"), {}, {one}),
        Reg("name longer than its column", Form(QString(41, QChar(u'名')), QStringLiteral("03")),
            QStringLiteral("PatientName 超过 40 个字符"), {}, {one}),
        Reg("unclosed element", QStringLiteral("<XMLData><Row><PatientName>王芳</Row></XMLData>"),
            QStringLiteral("挂号信息格式错误"), {}, {one}),
        Reg("not XML", QStringLiteral("王芳,03"), QStringLiteral("挂号信息格式错误"), {}, {one}),
        Reg("a value that is no number",
            Form(QStringLiteral("王芳"), QStringLiteral("03"))
                .replace(QStringLiteral("<YBSign>0</YBSign>"), QStringLiteral("<YBSign>是</YBSign>")),
            QStringLiteral("挂号信息格式错误"), {}, {one}),
        Reg("two patients in one form",
            QStringLiteral("<XMLData><Row><PatientName>甲</PatientName><RegType>01</RegType></Row><Row>"
                           "<PatientName>乙</PatientName><RegType>01</RegType></Row></XMLData>"),
            QStringLiteral("挂号信息应为一行"), {}, {one}),
        Reg("no patient in the form", QStringLiteral("<XMLData></XMLData>"),
            QStringLiteral("挂号信息应为一行"), {}, {one}),
        noRight,
        Reg("refusals took no number",
            Form(QStringLiteral("陈静"), QStringLiteral("01"), QStringLiteral("11"),
                 QStringLiteral("S2026001")),
            {}, {{QStringLiteral("ClinID"), second}}, {{Registrations, {firstRow, secondRow}}}),
    });
}

TEST_P(RegistrationTest, CorrectionChangesThePatientAloneAndReturnHappensOnce)
{
    const QString id = QStringLiteral("202601050001");
    // Two registrations stand in place: 202601050001 with card C1 and flag 0, which the look-up
    // test shows means not returned, and 202601050002, which no case here may touch.
    LoadFixture({{RegistrationRow(id, QStringLiteral("张三"), 0, QStringLiteral("C1")),
                  RegistrationRow(QStringLiteral("202601050002"), QStringLiteral("李四"))},
                 {}});
    // ReturnOpID comes last so the return case can append its value to the same corrected prefix.
    const QString state = QStringLiteral("SELECT PatientName, Sex, Age, CardCode, YBSign, RegTypeID, "
                                         "RegPrice, SumPrice, PayTypeID, OpID, RegSign, "
                                         "ReturnOpID FROM Clin_Reg WHERE ClinID = '202601050001'");
    // After the correction, name, sex, age and YBSign take the edit's values. Card C1, type 03,
    // prices 2 and 20, payment type 11 and operator gh01 keep the stored ones, though the edit
    // sent 04, 0.01, 1 and sf01.
    const QString corrected = QStringLiteral("张三丰|男|31岁|C1|1|03|2|20|11|gh01");
    // The correction also tries the type, prices, payment type, number and operator.
    const QString edit = RecordXml({{QStringLiteral("ClinID"), QStringLiteral("209912310001")},
                                    {QStringLiteral("PatientName"), QStringLiteral("张三丰")},
                                    {QStringLiteral("Sex"), QStringLiteral("男")},
                                    {QStringLiteral("Age"), QStringLiteral("31岁")},
                                    {QStringLiteral("YBSign"), QStringLiteral("1")},
                                    {QStringLiteral("RegType"), QStringLiteral("04")},
                                    {QStringLiteral("RegTypeID"), QStringLiteral("04")},
                                    {QStringLiteral("RegPrice"), QStringLiteral("0.0100")},
                                    {QStringLiteral("SumPrice"), QStringLiteral("0.0100")},
                                    {QStringLiteral("PayTypeID"), QStringLiteral("1")},
                                    {QStringLiteral("OpID"), QStringLiteral("sf01")}});
    // Carries nothing but an empty PatientName; its refusal must leave the corrected state from
    // the case before.
    const QString nameless = RecordXml({{QStringLiteral("PatientName"), QString()}});
    // The return needs only the number; the edit inputs add the form after it.
    const HarnessValues clin{{QStringLiteral("ClinID"), id}};
    HarnessValues editInputs = clin;
    editInputs.push_back({QStringLiteral("Xml"), edit});
    HarnessValues namelessInputs = clin;
    namelessInputs.push_back({QStringLiteral("Xml"), nameless});
    // The cases build on each other: the correction's result is what the nameless refusal must
    // keep. The return then sets RegSign 1 and ReturnOpID gh01 with exactly one ReturnTime set.
    // The second return and the late correction are refused only because that return came first.
    RunCases({
        Call("correction", QStringLiteral("Pro_Clin_Reg_Edit"), editInputs, {},
             {{state, {corrected + QStringLiteral("|0|")}}}),
        Call("nameless correction", QStringLiteral("Pro_Clin_Reg_Edit"), namelessInputs,
             QStringLiteral("病人姓名不能为空"), {{state, {corrected + QStringLiteral("|0|")}}}),
        Call("correction of an unknown number", QStringLiteral("Pro_Clin_Reg_Edit"),
             {{QStringLiteral("ClinID"), QStringLiteral("202601059999")}, {QStringLiteral("Xml"), edit}},
             QStringLiteral("门诊号 202601059999 不存在")),
        Call("return", QStringLiteral("Pro_Clin_Reg_Return"), clin, {},
             {{state, {corrected + QStringLiteral("|1|gh01")}},
              {QStringLiteral("SELECT COUNT(*) FROM Clin_Reg WHERE ReturnTime IS NOT NULL"),
               {QStringLiteral("1")}}}),
        Call("second return", QStringLiteral("Pro_Clin_Reg_Return"), clin,
             QStringLiteral("门诊号 202601050001 已退号")),
        Call("correction of a returned registration", QStringLiteral("Pro_Clin_Reg_Edit"), editInputs,
             QStringLiteral("已退号，不能修改")),
        Call("return of an unknown number", QStringLiteral("Pro_Clin_Reg_Return"),
             {{QStringLiteral("ClinID"), QStringLiteral("202601059999")}},
             QStringLiteral("门诊号 202601059999 不存在"),
             {{QStringLiteral("SELECT ClinID, RegSign FROM Clin_Reg ORDER BY ClinID"),
               {id + QStringLiteral("|1"), QStringLiteral("202601050002|0")}}}),
    });
}

TEST_P(RegistrationTest, NumberLookUps)
{
    // Count 0001 is valid and 0012 returned, so short numbers 1 and 12 land on today's two rows.
    const QString today1 = Today() + QStringLiteral("0001");
    const QString today12 = Today() + QStringLiteral("0012");
    // Card and identity codes sit on today's rows so the by-card look-up can be checked against
    // each kind of key.
    LoadFixture(
        {{RegistrationRow(today1, QStringLiteral("甲"), 0, QStringLiteral("CARD-1"), QStringLiteral("ID-1")),
          RegistrationRow(today12, QStringLiteral("乙"), 1, QStringLiteral("CARD-2")),
          // The same card registered again later: the valid one wins over the returned.
          RegistrationRow(QStringLiteral("202601050007"), QStringLiteral("甲"), 0, QStringLiteral("CARD-3")),
          RegistrationRow(QStringLiteral("202601060001"), QStringLiteral("甲"), 1, QStringLiteral("CARD-3"))},
         {}});
    // Builds a Pro_Clin_Hook_ClinID case; a null result checks no output, as every refusal case
    // needs. Going by the cases, flag 0 accepts a returned registration, 3 refuses one, and 2
    // refuses a number from another day.
    const auto hook = [](std::string name, const QString& typed, int flag, const QString& result,
                         const QString& refusal = {}) {
        return Call(std::move(name), QStringLiteral("Pro_Clin_Hook_ClinID"),
                    {{QStringLiteral("QueryFlag"), flag}, {QStringLiteral("ClinID"), typed}}, refusal, {},
                    result.isNull() ? HarnessValues{} : HarnessValues{{QStringLiteral("ClinID"), result}});
    };
    // Every by-card case checks the returned ClinID: a miss comes back as an empty ClinID, not a
    // refusal. Flag 1 skips returned registrations, flag 0 does not.
    const auto byCard = [](std::string name, const QString& typed, int flag, const QString& result) {
        return Call(std::move(name), QStringLiteral("Pro_Clin_Hook_ClinID_ByCard"),
                    {{QStringLiteral("ClinID"), QString()},
                     {QStringLiteral("QueryFlag"), flag},
                     {QStringLiteral("CardCode"), typed}},
                    {}, {}, {{QStringLiteral("ClinID"), result}});
    };
    // today1.mid(2) drops the number's first two digits, leaving ten, and the look-up must restore
    // them; "1" and "12" are completed with today's date.
    RunCases({
        hook("whole number", today1, 3, today1),
        hook("today's count", QStringLiteral("1"), 3, today1),
        hook("ten digits get their century", today1.mid(2), 3, today1),
        hook("returned, any registration", QStringLiteral("12"), 0, today12),
        hook("returned, valid ones only", QStringLiteral("12"), 3, QString(), QStringLiteral("已退号")),
        hook("an earlier day's number as today's", QStringLiteral("202601050007"), 2, QString(),
             QStringLiteral("不是今天的挂号")),
        hook("unknown", QStringLiteral("209901010001"), 0, QString(),
             QStringLiteral("门诊号 209901010001 不存在")),
        hook("nothing typed", QStringLiteral("  "), 0, QString(), QStringLiteral("请输入门诊号")),
        byCard("by outpatient number", today1, 0, today1),
        byCard("by short number", QStringLiteral("0001"), 0, today1),
        byCard("by card", QStringLiteral("CARD-1"), 0, today1),
        byCard("by identity card", QStringLiteral("ID-1"), 0, today1),
        byCard("valid registration before the later returned one", QStringLiteral("CARD-3"), 0,
               QStringLiteral("202601050007")),
        byCard("a returned one when it is all there is", QStringLiteral("CARD-2"), 0, today12),
        byCard("not when valid ones are asked for", QStringLiteral("CARD-2"), 1, QString()),
        byCard("unknown card", QStringLiteral("CARD-404"), 0, QString()),
        byCard("nothing typed", QString(), 0, QString()),
    });
}

TEST_P(RegistrationTest, TheFormIsOneRowOfDefaults)
{
    // Read like a table rather than called; ReadRows holds the one row it must yield.
    HarnessCase form;
    form.Name = "registration form";
    form.Caller = Clerk();
    form.Action = HarnessAction::Read;
    form.Target = QStringLiteral("Clin_Reg_Help");
    // PatientName Sex Age IDCode CardCode Phone Address YBSign RegType RegPrice DiagPrice PayTypeID
    // StudentId Memo
    form.ReadRows = QStringList{QStringLiteral("|||||||0||0|0|1||")};
    // Copied from the form case, then given only 403010 and no expected rows, so only the refusal
    // naming Clin_Reg_Help is checked.
    HarnessCase cashier = form;
    cashier.Name = "not for the cashier";
    cashier.Caller.Accesses = {QStringLiteral("403010")};
    cashier.ReadRows.reset();
    cashier.Refusal = QStringLiteral("Clin_Reg_Help");
    RunCases({form, cashier});
}

TEST(CompleteClinIDTest, TypedNumbers)
{
    // A fixed day keeps every expected number constant.
    const QDate day(2026, 3, 9);
    // A count of up to four digits, trimmed and zero-padded to four, follows the day as yyyyMMdd.
    // Ten digits gain a leading 20. Twelve digits stay as typed even for another day. Five digits,
    // letters and an empty string come back unchanged.
    const struct
    {
        const char* Typed;
        const char* Number;
    } cases[] = {
        {"1", "202603090001"},
        {"0042", "202603090042"},
        {" 42 ", "202603090042"},
        {"2603090042", "202603090042"},
        {"202601010001", "202601010001"},
        {"12345", "12345"},
        {"CARD-1", "CARD-1"},
        {"", ""},
    };
    // Streaming Typed into the message names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(ozyserver::clinic::CompleteClinID(QString::fromLatin1(c.Typed), day),
                  QLatin1String(c.Number))
            << c.Typed;
}

// Runs every RegistrationTest case once on SQLite and once on PostgreSQL, with BackendName naming
// each run.
INSTANTIATE_TEST_SUITE_P(Db, RegistrationTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
