// The demo service's procedure, handler table and writable tables as harness cases: the
// same table of callers, inputs and expectations on SQLite and on PostgreSQL.

#include "tests/server/support/ProcedureHarness.h"
#include "tests/server/support/TestHashers.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Runs the demo service through ProcedureHarness as tables of cases, on SQLite and again on
// PostgreSQL. Each case names a caller, a target and inputs, and expects either outputs and rows
// or a refusal text. Calc and Query are the two targets most cases use. SetUp loads four visit
// records, three for office 01 and one for office 02, so the office and name filters have
// something to tell apart. The tests cover the fee calculation and the checks on its inputs, the
// query modes of the read handler, and inserts, updates and deletes on writable tables under
// different rights, together with the change log those leave.
const QString Calc = QStringLiteral("Pro_Demo_Calc");
const QString Query = QStringLiteral("Pro_Demo_RecMaster_Query");

// A second caller besides the administrator, with its own operator id and office 02; that office
// matches only the fourth visit record.
HarnessCaller Nurse()
{
    HarnessCaller c;
    c.OpID = QStringLiteral("N001");
    c.OfficeID = QStringLiteral("02");
    c.Accesses = {QStringLiteral("20"), QStringLiteral("70"), QStringLiteral("7110")};
    return c;
}

// Price is parsed into Currency from text, so a value such as 0.333 keeps its digits exactly
// rather than passing through a double.
HarnessValues CalcInputs(const char* price, int quantity)
{
    return {{QStringLiteral("Price"), QVariant::fromValue(rtl::Currency::Parse(QString::fromUtf8(price)))},
            {QStringLiteral("Quantity"), quantity}};
}

// Runs as the administrator against Calc unless target says otherwise; refusal is the text the
// error is expected to show, often just the offending name.
HarnessCase CalcRefusal(std::string name, HarnessValues inputs, const char* refusal, QString target = Calc)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = Administrator();
    c.Target = std::move(target);
    c.Inputs = std::move(inputs);
    c.Refusal = QString::fromUtf8(refusal);
    return c;
}

HarnessCase QueryCase(std::string name, HarnessCaller caller, int flag, const char* value, const char* filter,
                      QStringList rows, const char* refusal = "")
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Action = HarnessAction::Read;
    c.Target = Query;
    // The cases show the modes of QueryFlag: 0 by card, 1 by name prefix, 2 by date and 3 by the
    // caller's office. FilterText narrows any of them further.
    c.Inputs = {{QStringLiteral("QueryFlag"), flag},
                {QStringLiteral("QueryValue"), QString::fromUtf8(value)},
                {QStringLiteral("FilterText"), QString::fromUtf8(filter)}};
    // The default refusal is empty, so *refusal is false and rows are expected; a refused query is
    // judged by its message alone. An empty rows list means the query must return nothing.
    if (!*refusal)
        c.ReadRows = std::move(rows);
    c.Refusal = QString::fromUtf8(refusal);
    return c;
}

} // namespace

class DemoProcedureTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>();
        ProcedureHarness::SetUp();
        // When the base SetUp skipped or failed there is no usable database, and loading rows
        // would only add errors.
        if (IsSkipped() || HasFatalFailure())
            return;
        HarnessFixture f;
        for (const char* row :
             {"(1, 'C100', '张三', '2026-12-01', '01')", "(2, 'C200', '张三丰', '2026-12-02', '01')",
              "(3, 'C300', '李四', '2026-12-02', '01')", "(4, 'C400', '王五', '2026-12-02', '02')"})
            f.Sql << QStringLiteral(
                         "INSERT INTO Demo_RecMaster (RecID, CardNo, PatientName, VisitDate, OfficeID) "
                         "VALUES ") +
                         QString::fromUtf8(row);
        LoadFixture(f);
    }
};

TEST_P(DemoProcedureTest, FeeCalculation)
{
    HarnessCase priced;
    priced.Name = "price, quantity and discount";
    priced.Caller = Administrator();
    priced.Target = Calc;
    priced.Inputs = CalcInputs("12.50", 3);
    priced.Inputs.push_back({QStringLiteral("Discount"), 0.8});
    // Amount 30 is 12.50 × 3 × 0.8. The message takes the operator and office 01 from the session,
    // and CalcTime only has to be present.
    priced.Outputs = {{QStringLiteral("Amount"), QVariant::fromValue(rtl::Currency(30))},
                      {QStringLiteral("Message"), QStringLiteral("%1 为科室 01 计算 3 件").arg(DemoUser)},
                      {QStringLiteral("CalcTime"), AnyValue}};
    priced.RowsAffected = 1;

    // The copies keep the caller, target and RowsAffected, and replace Outputs with Amount alone.
    HarnessCase undiscounted = priced;
    undiscounted.Name = "discount left out: 1";
    undiscounted.Inputs = CalcInputs("2", 2);
    // With no Discount, 2 × 2 gives 4, so a missing discount counts as 1.
    undiscounted.Outputs = {{QStringLiteral("Amount"), QStringLiteral("4")}};

    HarnessCase cents = priced;
    cents.Name = "rounded to the cent";
    cents.Inputs = CalcInputs("0.333", 3);
    // 0.333 × 3 = 0.999, which rounds to 1 at the cent.
    cents.Outputs = {{QStringLiteral("Amount"), QStringLiteral("1")}};

    // The operator and office come from the caller's session, whoever calls.
    HarnessCase nurse;
    nurse.Name = "another operator's own session";
    nurse.Caller = Nurse();
    nurse.Target = Calc;
    nurse.Inputs = CalcInputs("1", 1);
    // Passing OpID equal to the caller's own id is accepted, while the administrator passing N001
    // below is refused.
    nurse.Inputs.push_back({QStringLiteral("OpID"), QStringLiteral("N001")});
    nurse.Outputs = {{QStringLiteral("Message"), QStringLiteral("N001 为科室 02 计算 1 件")}};

    // The refusals show that unknown procedures, mistyped or unknown inputs, outputs sent as
    // inputs, and ids not matching the session all fail before any arithmetic. Zero quantity,
    // negative price and a discount outside (0, 1] each have their own message.
    RunCases({
        priced,
        undiscounted,
        cents,
        nurse,
        CalcRefusal("unknown procedure", {}, "Pro_Drop_All", QStringLiteral("Pro_Drop_All")),
        CalcRefusal("wrong type", {{QStringLiteral("Quantity"), QStringLiteral("三")}}, "Quantity"),
        CalcRefusal("unknown input", {{QStringLiteral("Bogus"), 1}}, "Bogus"),
        CalcRefusal("output sent as input", {{QStringLiteral("Amount"), 1}}, "Amount"),
        CalcRefusal("someone else's operator", {{QStringLiteral("OpID"), QStringLiteral("N001")}}, "OpID"),
        CalcRefusal("someone else's office", {{QStringLiteral("OfficeID"), QStringLiteral("02")}},
                    "OfficeID"),
        CalcRefusal("no quantity", CalcInputs("1", 0), "数量必须大于零"),
        CalcRefusal("negative price", CalcInputs("-1", 1), "单价不能为负数"),
        CalcRefusal("discount above 1",
                    {{QStringLiteral("Price"), 1},
                     {QStringLiteral("Quantity"), 1},
                     {QStringLiteral("Discount"), 1.5}},
                    "折扣必须大于 0 且不超过 1"),
    });
}

TEST_P(DemoProcedureTest, VisitRecordQuery)
{
    const QString r1 = QStringLiteral("1|C100|张三|2026-12-01|01");
    const QString r2 = QStringLiteral("2|C200|张三丰|2026-12-02|01");
    const QString r3 = QStringLiteral("3|C300|李四|2026-12-02|01");
    const QString r4 = QStringLiteral("4|C400|王五|2026-12-02|02");
    // Name prefix 张三 matches rows 1 and 2, and FilterText 丰 keeps only row 2. Flag 3 returns
    // office 01's three rows for the administrator and office 02's single row for the nurse. The
    // quoted card value would widen a WHERE clause built by pasting text, so an empty result shows
    // it is treated as a value. Flag 9 is refused.
    RunCases({
        QueryCase("by card", Administrator(), 0, "C200", "", {r2}),
        QueryCase("by name prefix", Administrator(), 1, "张三", "", {r1, r2}),
        QueryCase("name prefix narrowed", Administrator(), 1, "张三", "丰", {r2}),
        QueryCase("by date narrowed by card", Administrator(), 2, "2026-12-02", "C3", {r3}),
        QueryCase("the caller's office", Administrator(), 3, "", "", {r1, r2, r3}),
        QueryCase("another caller's office", Nurse(), 3, "", "", {r4}),
        QueryCase("quoted text is a value", Administrator(), 0, "' OR 1=1 --", "", {}),
        QueryCase("unknown flag", Administrator(), 9, "", "", {}, "查询方式 9 无效"),
    });
}

TEST_P(DemoProcedureTest, TableChangesByRightAndWithTheirLog)
{
    const QString script = QStringLiteral("SELECT ScriptName FROM Sys_Script WHERE ScriptID = 'SYS_LOGIN'");
    const QString log = QStringLiteral("SELECT TableName, KeyValue, ChangeKind, OpID FROM Sys_ChangeLog");
    // The T% filter limits the check to rows these cases add, leaving any other drugs out.
    const QString drugs =
        QStringLiteral("SELECT DrugID, DrugName, Price FROM Dict_Drug WHERE DrugID LIKE 'T%'");
    // Old gives the key and the current name, and Inputs the new one. The nurse lacks the right to
    // change this table, so After requires the name unchanged and no log row.
    HarnessCase rename;
    rename.Name = "script renamed by a nurse";
    rename.Caller = Nurse();
    rename.Action = HarnessAction::Update;
    rename.Target = QStringLiteral("Sys_Script");
    rename.Old = {{QStringLiteral("ScriptID"), QStringLiteral("SYS_LOGIN")},
                  {QStringLiteral("ScriptName"), QStringLiteral("登录后脚本")}};
    rename.Inputs = {{QStringLiteral("ScriptName"), QStringLiteral("登录脚本")}};
    rename.Refusal = QStringLiteral("没有修改表 Sys_Script 的权限");
    rename.After = {{script, {QStringLiteral("登录后脚本")}}, {log, {}}};

    // The same change by the administrator goes through and leaves one log row keyed SYS_LOGIN,
    // with the demo user as OpID.
    HarnessCase byAdmin = rename;
    byAdmin.Name = "script renamed by the administrator";
    byAdmin.Caller = Administrator();
    byAdmin.Refusal.clear();
    byAdmin.After = {{script, {QStringLiteral("登录脚本")}},
                     {log, {QStringLiteral("Sys_Script|SYS_LOGIN|update|%1").arg(DemoUser)}}};

    // The nurse may insert into Dict_Drug although refused on Sys_Script, so the right is judged
    // per table.
    HarnessCase drug;
    drug.Name = "drug added";
    drug.Caller = Nurse();
    drug.Action = HarnessAction::Insert;
    drug.Target = QStringLiteral("Dict_Drug");
    drug.Inputs = {
        {QStringLiteral("DrugID"), QStringLiteral("T01")},
        {QStringLiteral("DrugName"), QStringLiteral("测试片")},
        {QStringLiteral("Price"), QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("3.25")))}};
    drug.After = {{drugs, {QStringLiteral("T01|测试片|3.25")}}};

    HarnessCase dropDrug;
    dropDrug.Name = "drug removed";
    dropDrug.Caller = Nurse();
    dropDrug.Action = HarnessAction::Delete;
    dropDrug.Target = QStringLiteral("Dict_Drug");
    dropDrug.Old = {{QStringLiteral("DrugID"), QStringLiteral("T01")}};
    dropDrug.After = {{drugs, {}}};

    // The second delete depends on the cases running in order on one database: T01 is already
    // gone, so it is refused.
    HarnessCase dropAgain = dropDrug;
    dropAgain.Name = "drug removed again";
    dropAgain.Refusal = QStringLiteral("已被删除");

    RunCases({rename, byAdmin, drug, dropDrug, dropAgain});
}

INSTANTIATE_TEST_SUITE_P(Db, DemoProcedureTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
