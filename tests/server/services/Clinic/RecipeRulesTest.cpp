// Who may write prescriptions, their lines and the centre's diagnosis in which state, through
// UpdateData on SQLite and PostgreSQL, and which values the server writes whatever a
// (modified) client sent.

#include "tests/server/services/Clinic/ClinicRecipeFixture.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Fixture for the UpdateData rules. Its Price returns the stored CPrice text unparsed, so expected
// rows can hold it character for character.
class RecipeRulesTest : public ClinicRecipeHarness
{
protected:
    QString Price(int feeID)
    {
        return Rows(QStringLiteral("SELECT CPrice FROM Base_ItemInfo WHERE FeeID = %1").arg(feeID)).value(0);
    }
};

// The three targets the cases write through: headers, lines and the centre's patients.
const QString Headers = QStringLiteral("Pro_Clin_RecMaster_Query");
const QString Lines = QStringLiteral("Pro_Clin_RecDetail_Query");
const QString Centre = QStringLiteral("Pro_Clin_Center");

// Key values naming one header or one line for updates and deletes.
HarnessValues Recipe(int id)
{
    return {{QStringLiteral("RecipeID"), id}};
}

HarnessValues Line(int id)
{
    return {{QStringLiteral("RecDetailID"), id}};
}

// A null RecipeID leaves the number to the server, and the client gives only the visit and the
// type.
HarnessValues NewRecipe(const QString& clinID, const char* type)
{
    return {{QStringLiteral("RecipeID"), rtl::Null()},
            {QStringLiteral("ClinID"), clinID},
            {QStringLiteral("RecTypeID"), QLatin1String(type)}};
}

// Header columns checked after a change; the expected rows start empty and are filled in by After.
HarnessRows RecipeRow(int id)
{
    return {
        QStringLiteral("SELECT ClinID, CountOpID, OfficeID, RecMemo FROM Clin_RecMaster WHERE RecipeID = %1")
            .arg(id),
        {}};
}

// Returns a copy with the given expected rows, so one RecipeRow query serves several cases.
HarnessRows After(HarnessRows rows, QStringList expected)
{
    rows.Rows = std::move(expected);
    return rows;
}

} // namespace

TEST_P(RecipeRulesTest, HeadersChangeByTheirMakerWhileOpen)
{
    // The memo the update cases send; it shows up in RecipeRow only where the update is allowed.
    const HarnessValues memo{{QStringLiteral("RecMemo"), QStringLiteral("饭后服")}};
    // Cases run in order on one database: the first insert takes 11 and the administrator's takes
    // 12, hence its count of 2 headers above 10. The first insert's client-sent CountOpID,
    // OfficeID, ChargeSign and LockSign are all replaced, giving 11|mz02|1002|0|0|0. The CheckSign
    // update is refused with the column's name in the refusal.
    RunCases({
        ChangeCase(
            "a prescriber opens one; maker, office and state are the server's", Doctor, HarnessAction::Insert,
            Headers,
            {{QStringLiteral("RecipeID"), rtl::Null()},
             {QStringLiteral("ClinID"), R1},
             {QStringLiteral("RecTypeID"), QStringLiteral("10")},
             {QStringLiteral("CountOpID"), QStringLiteral("mz03")},
             {QStringLiteral("OfficeID"), QStringLiteral("9999")},
             {QStringLiteral("ChargeSign"), 1},
             {QStringLiteral("LockSign"), 1}},
            {}, {},
            {{QStringLiteral("SELECT RecipeID, CountOpID, OfficeID, ChargeSign, LockSign, RecSign FROM "
                             "Clin_RecMaster WHERE RecipeID > 10"),
              {QStringLiteral("11|mz02|1002|0|0|0")}}}),
        ChangeCase("the station's code without a prescription right", NoRecipeRight, HarnessAction::Insert,
                   Headers, NewRecipe(R1, "10"), {}, QStringLiteral("没有处方权，不能开处方"), {}),
        ChangeCase("an administrator may", Administrator(), HarnessAction::Insert, Headers,
                   NewRecipe(R1, "21"), {}, {},
                   {{QStringLiteral("SELECT COUNT(*) FROM Clin_RecMaster WHERE RecipeID > 10"),
                     {QStringLiteral("2")}}}),
        ChangeCase("on a returned registration", Doctor, HarnessAction::Insert, Headers, NewRecipe(R2, "10"),
                   {}, QStringLiteral("挂号记录 202612130001 不存在或已退号"), {}),
        ChangeCase("a cashier writes no prescription", Cashier, HarnessAction::Insert, Headers,
                   NewRecipe(R1, "10"), {}, QStringLiteral("4021,4025"), {}),
        ChangeCase("the maker changes the memo", Doctor, HarnessAction::Update, Headers, memo, Recipe(1), {},
                   {After(RecipeRow(1), {R1 + QStringLiteral("|mz02|1002|饭后服")})}),
        ChangeCase("a colleague does not", Colleague, HarnessAction::Update, Headers, memo, Recipe(1),
                   QStringLiteral("此处方不允许当前用户修改"), {}),
        ChangeCase("an administrator does; the maker stays though the client wrote its user", Administrator(),
                   HarnessAction::Update, Headers,
                   {{QStringLiteral("RecMemo"), QStringLiteral("复诊")},
                    {QStringLiteral("CountOpID"), QStringLiteral("admin")}},
                   {{QStringLiteral("RecipeID"), 1}, {QStringLiteral("CountOpID"), QStringLiteral("mz02")}},
                   {}, {After(RecipeRow(1), {R1 + QStringLiteral("|mz02|1002|复诊")})}),
        ChangeCase("charged", Doctor, HarnessAction::Update, Headers, memo, Recipe(2),
                   QStringLiteral("处方 2 已收费，不能修改"), {}),
        ChangeCase("locked for a charge", Doctor, HarnessAction::Update, Headers, memo, Recipe(3),
                   QStringLiteral("处方 3 正在收费，不能修改"), {}),
        ChangeCase("withdrawn", Doctor, HarnessAction::Update, Headers, memo, Recipe(5),
                   QStringLiteral("处方 5 已作废，不能修改"), {}),
        ChangeCase("moved to another registration", Doctor, HarnessAction::Update, Headers,
                   {{QStringLiteral("ClinID"), R3}},
                   {{QStringLiteral("RecipeID"), 1}, {QStringLiteral("ClinID"), R1}},
                   QStringLiteral("不能修改处方的门诊号"), {}),
        ChangeCase("a forged review result", Doctor, HarnessAction::Update, Headers,
                   {{QStringLiteral("CheckSign"), 1}}, Recipe(1), QStringLiteral("CheckSign"), {}),
        ChangeCase("a colleague deletes none", Colleague, HarnessAction::Delete, Headers, {}, Recipe(1),
                   QStringLiteral("此处方不允许当前用户修改"), {}),
        ChangeCase("a charged one stays with its lines", Doctor, HarnessAction::Delete, Headers, {},
                   Recipe(2), QStringLiteral("处方 2 已收费"),
                   {{QStringLiteral("SELECT COUNT(*) FROM Clin_RecDetail WHERE RecipeID = 2"),
                     {QStringLiteral("1")}}}),
        ChangeCase("the maker deletes an open one with its lines", Doctor, HarnessAction::Delete, Headers, {},
                   Recipe(4), {},
                   {{QStringLiteral("SELECT COUNT(*) FROM Clin_RecMaster WHERE RecipeID = 4"),
                     {QStringLiteral("0")}},
                    {QStringLiteral("SELECT COUNT(*) FROM Clin_RecDetail WHERE RecipeID = 4"),
                     {QStringLiteral("0")}}}),
    });
}

TEST_P(RecipeRulesTest, LinesArePricedAndNumberedByTheServer)
{
    // The item's CPrice as stored, used as expected text and, parsed, to work out amounts.
    const QString drug = Price(1);
    const rtl::Currency drugPrice = rtl::Currency::Parse(drug);
    // The amount for a quantity in Currency arithmetic; for example, sum(2.5) is 2.5 times the
    // stored price.
    const auto sum = [&](double quan) { return (drugPrice * rtl::Currency::FromDouble(quan)).ToString(); };
    // A null RecDetailID lets the server number the line, so only recipe, item and quantity come
    // from the client.
    const auto newLine = [](int recipe, int feeID, double quan) {
        return HarnessValues{{QStringLiteral("RecDetailID"), rtl::Null()},
                             {QStringLiteral("RecipeID"), recipe},
                             {QStringLiteral("FeeID"), feeID},
                             {QStringLiteral("Quan"), quan}};
    };
    // Columns of one line looked up by RecDetailID, formatted into the SQL with arg.
    const QString line = QStringLiteral("SELECT RecipeID, SeqID, FeeID, FeeName, CUnit, CPrice, SumPrice "
                                        "FROM Clin_RecDetail WHERE RecDetailID = %1");
    // Client-sent name, price and amount that the stored row must not keep: it expects 阿莫西林片, 盒,
    // the item's price and sum(2.5) instead.
    HarnessValues forged = newLine(1, 1, 2.5);
    forged.emplace_back(QStringLiteral("FeeName"), QStringLiteral("自费药"));
    forged.emplace_back(QStringLiteral("CPrice"), 0.01);
    forged.emplace_back(QStringLiteral("SumPrice"), 0.01);
    // A line with SeqID 7 given by the client, which the second case expects kept as it is.
    HarnessValues numbered = newLine(1, 1, 1);
    numbered.emplace_back(QStringLiteral("SeqID"), 7);
    RunCases({
        // Recipe 1 holds SeqIDs 1 and 3: a count would give 3 twice.
        ChangeCase("a new line follows the highest SeqID; name, price and amount are the item's", Doctor,
                   HarnessAction::Insert, Lines, forged, {}, {},
                   {{line.arg(11), {QStringLiteral("1|4|1|阿莫西林片|盒|%1|%2").arg(drug, sum(2.5))}}}),
        ChangeCase("a SeqID the client gave stays", Doctor, HarnessAction::Insert, Lines, numbered, {}, {},
                   {{QStringLiteral("SELECT SeqID FROM Clin_RecDetail WHERE RecDetailID = 12"),
                     {QStringLiteral("7")}}}),
        ChangeCase("a quantity change is priced again", Doctor, HarnessAction::Update, Lines,
                   {{QStringLiteral("Quan"), 3}},
                   {{QStringLiteral("RecDetailID"), 1}, {QStringLiteral("Quan"), 2}}, {},
                   {{QStringLiteral("SELECT SumPrice FROM Clin_RecDetail WHERE RecDetailID = 1"), {sum(3)}}}),
        ChangeCase("a forged price is not taken", Doctor, HarnessAction::Update, Lines,
                   {{QStringLiteral("CPrice"), 0.01}, {QStringLiteral("RecMemo"), QStringLiteral("皮试")}},
                   {{QStringLiteral("RecDetailID"), 1}, {QStringLiteral("CPrice"), 1}}, {},
                   {{QStringLiteral("SELECT CPrice, RecMemo FROM Clin_RecDetail WHERE RecDetailID = 1"),
                     {drug + QStringLiteral("|皮试")}}}),
        ChangeCase("an administrator adds one", Administrator(), HarnessAction::Insert, Lines,
                   newLine(1, 2, 1), {}, {}, {}),
        ChangeCase("a colleague adds none", Colleague, HarnessAction::Insert, Lines, newLine(1, 1, 1), {},
                   QStringLiteral("此处方不允许当前用户修改"), {}),
        ChangeCase("nor changes one", Colleague, HarnessAction::Update, Lines, {{QStringLiteral("Quan"), 9}},
                   {{QStringLiteral("RecDetailID"), 1}, {QStringLiteral("Quan"), 3}},
                   QStringLiteral("此处方不允许当前用户修改"), {}),
        ChangeCase("no line on a charged prescription", Doctor, HarnessAction::Insert, Lines,
                   newLine(2, 1, 1), {}, QStringLiteral("处方 2 已收费"), {}),
        ChangeCase("none of its lines deleted", Doctor, HarnessAction::Delete, Lines, {}, Line(3),
                   QStringLiteral("处方 2 已收费"), {}),
        ChangeCase("no line on a locked one", Doctor, HarnessAction::Update, Lines,
                   {{QStringLiteral("Quan"), 2}},
                   {{QStringLiteral("RecDetailID"), 5}, {QStringLiteral("Quan"), 1}},
                   QStringLiteral("处方 3 正在收费"), {}),
        ChangeCase("no line on a prescription that is not there", Doctor, HarnessAction::Insert, Lines,
                   newLine(99, 1, 1), {}, QStringLiteral("处方 99 不存在"), {}),
        ChangeCase("a treatment on a prescription", Doctor, HarnessAction::Insert, Lines,
                   newLine(1, 10001, 1), {}, QStringLiteral("项目 10001 不是药品，不能开在处方中"), {}),
        ChangeCase("a drug on an application form", Doctor, HarnessAction::Insert, Lines, newLine(4, 1, 1),
                   {}, QStringLiteral("项目 1 是药品，不能开在申请单中"), {}),
        ChangeCase("a treatment on the form", Doctor, HarnessAction::Insert, Lines, newLine(4, 10001, 2), {},
                   {}, {}),
        ChangeCase("a stopped drug", Doctor, HarnessAction::Insert, Lines, newLine(1, 97, 1), {},
                   QStringLiteral("项目 97 不存在或已停用"), {}),
        ChangeCase("no quantity", Doctor, HarnessAction::Insert, Lines, newLine(1, 1, 0), {},
                   QStringLiteral("请输入数量"), {}),
        ChangeCase("moved to another prescription", Doctor, HarnessAction::Update, Lines,
                   {{QStringLiteral("RecipeID"), 3}},
                   {{QStringLiteral("RecDetailID"), 2}, {QStringLiteral("RecipeID"), 1}},
                   QStringLiteral("处方明细不能移到其他处方"), {}),
        ChangeCase("the maker deletes a line", Doctor, HarnessAction::Delete, Lines, {}, Line(2), {},
                   {{QStringLiteral("SELECT SeqID FROM Clin_RecDetail WHERE RecipeID = 1 ORDER BY SeqID"),
                     {QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("8")}}}),
    });
}

TEST_P(RecipeRulesTest, TheCentreWritesTheDiagnosisOfAValidRegistration)
{
    // mz02 passes with 4020 alone, while mz01 needs 4021 as well; with 4020 alone mz01 is refused,
    // so the code by itself does not decide.
    const HarnessCaller prescriber{QStringLiteral("mz02"), QStringLiteral("1002"), {QStringLiteral("4020")}};
    const HarnessCaller stationDoctor{
        QStringLiteral("mz01"), QStringLiteral("1001"), {QStringLiteral("4020"), QStringLiteral("4021")}};
    const HarnessCaller centreOnly{QStringLiteral("mz01"), QStringLiteral("1001"), {QStringLiteral("4020")}};
    const auto key = [](const QString& clinID) { return HarnessValues{{QStringLiteral("ClinID"), clinID}}; };
    const HarnessValues diagnosis{{QStringLiteral("ICD10"), QStringLiteral("J06.9")},
                                  {QStringLiteral("SickName"), QStringLiteral("上呼吸道感染")}};
    // ClinID is quoted into the SQL. The columns are the diagnosis, its ClinDoctorID, and
    // HospOfficeID with its HospDoctorID.
    const QString row = QStringLiteral(
        "SELECT ICD10, SickName, ClinDoctorID, HospOfficeID, HospDoctorID FROM Clin_Reg WHERE ClinID = '%1'");
    // Cases run in order. R1 first gets mz02 as ClinDoctorID. The administrator then sets office
    // 2001, which records admin as HospDoctorID while ClinDoctorID stays mz02, and the later
    // forged-doctor refusal must leave that same row. A column outside the diagnosis, such as
    // PatientName, is refused by name, and inserts are refused outright.
    RunCases({
        ChangeCase("a prescriber writes it and is its doctor", prescriber, HarnessAction::Update, Centre,
                   diagnosis, key(R1), {}, {{row.arg(R1), {QStringLiteral("J06.9|上呼吸道感染|mz02||")}}}),
        ChangeCase("the station's code is enough", stationDoctor, HarnessAction::Update, Centre, diagnosis,
                   key(R3), {}, {{row.arg(R3), {QStringLiteral("J06.9|上呼吸道感染|mz01||")}}}),
        ChangeCase("the centre's code alone is not", centreOnly, HarnessAction::Update, Centre,
                   {{QStringLiteral("SickName"), QStringLiteral("咳嗽")}}, key(R3),
                   QStringLiteral("没有处方权，不能修改诊断"), {}),
        ChangeCase("a returned registration cannot be edited", Administrator(), HarnessAction::Update, Centre,
                   diagnosis, key(R2), QStringLiteral("已退号，不能修改诊断"), {}),
        ChangeCase("the main diagnosis is required", prescriber, HarnessAction::Update, Centre,
                   {{QStringLiteral("ICD10"), QStringLiteral(" ")}}, key(R1),
                   QStringLiteral("主要诊断不能为空."), {}),
        ChangeCase("an admission office is signed by its chooser; the diagnosis keeps its doctor",
                   Administrator(), HarnessAction::Update, Centre,
                   {{QStringLiteral("HospOfficeID"), QStringLiteral("2001")}}, key(R1), {},
                   {{row.arg(R1), {QStringLiteral("J06.9|上呼吸道感染|mz02|2001|admin")}}}),
        ChangeCase("an office that is not there", prescriber, HarnessAction::Update, Centre,
                   {{QStringLiteral("HospOfficeID"), QStringLiteral("9999")}}, key(R1),
                   QStringLiteral("入院科室 9999 不存在"), {}),
        ChangeCase("a forged doctor", prescriber, HarnessAction::Update, Centre,
                   {{QStringLiteral("ClinDoctorID"), QStringLiteral("mz03")}}, key(R1),
                   QStringLiteral("ClinDoctorID"),
                   {{row.arg(R1), {QStringLiteral("J06.9|上呼吸道感染|mz02|2001|admin")}}}),
        ChangeCase("nothing of the registration itself", prescriber, HarnessAction::Update, Centre,
                   {{QStringLiteral("PatientName"), QStringLiteral("王五")}}, key(R1),
                   QStringLiteral("PatientName"), {}),
        ChangeCase("no new patients from the centre", Administrator(), HarnessAction::Insert, Centre, key(R1),
                   {}, QStringLiteral("门诊患者只能修改诊断"), {}),
    });
}

// Runs each test once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, RecipeRulesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
