// The administration tables of the system service as harness cases: the rights tables only
// administrators write (and every change logged), offices, doctor lists and the report list
// for holders of 101030, the read-only office lists, an operator read without the password
// hash, the script text written through "Script", and the demo rights of the pricing and
// insurance offices.

#include "tests/server/support/ProcedureHarness.h"
#include "tests/server/support/TestHashers.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Every caller built here sits in office 0301, so cases differ only in the operator ID and the
// access codes passed in.
HarnessCaller AdminCaller(const char* opID, QStringList accesses)
{
    HarnessCaller c;
    c.OpID = QString::fromLatin1(opID);
    c.OfficeID = QStringLiteral("0301");
    c.Accesses = std::move(accesses);
    return c;
}

// Holds the whole system branch ("10" and every code below it) but is no administrator.
HarnessCaller SystemKeeper()
{
    return AdminCaller("gh01", {QStringLiteral("10")});
}

// Expected rows are column values joined by '|', as in "1001|内科门诊|100". The caller reads the whole
// table and the reply must equal this list.
HarnessCase AdminRead(std::string name, HarnessCaller caller, QString table, QStringList rows)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Action = HarnessAction::Read;
    c.Target = std::move(table);
    c.ReadRows = std::move(rows);
    return c;
}

// The where text is pasted in unescaped, so only fixed literals go in. For example,
// Count("Sys_Op", "OpID = 'gh01'") gives "SELECT COUNT(*) FROM Sys_Op WHERE OpID = 'gh01'", which
// answers a single row such as "1".
QString Count(const char* table, const char* where)
{
    return QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
        .arg(QLatin1String(table), QString::fromUtf8(where));
}

// Each log row reads as key, kind and operator, as in "11;1010|insert|admin", where a two-column
// key is joined by ';'. Ordering by key and kind keeps the expected list stable when a table
// collects several entries.
QString LogOf(const char* table)
{
    return QStringLiteral("SELECT KeyValue, ChangeKind, OpID FROM Sys_ChangeLog WHERE TableName = '%1' "
                          "ORDER BY KeyValue, ChangeKind")
        .arg(QLatin1String(table));
}

} // namespace

class AdminTablesTest : public ProcedureHarness
{
protected:
    // The counting hasher is put in place first so that it is already set when the base setup
    // runs.
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>();
        ProcedureHarness::SetUp();
    }
};

TEST_P(AdminTablesTest, RightsTablesAreTheAdministratorsAndEveryChangeIsLogged)
{
    // A holder of every system code still is no administrator: each of these writes grants
    // rights, so each is refused, naming the table, and leaves nothing behind.
    const HarnessCaller keeper = SystemKeeper();
    const HarnessCaller admin = Administrator();
    // The refused cases name the table as the expected refusal, and their after-checks show no
    // trace. gh01 already belongs to group 11, so "keeper joins a group" must still count 1, not
    // 2. The administrator cases pass an empty refusal and check both the row and its log entry.
    // The last case removes that same membership of group 11 and leaves the count at 0.
    RunCases({
        ChangeCase("keeper gives a group a code", keeper, HarnessAction::Insert, "Sys_WorkGroupPower",
                   {{"WorkGroupID", "11"}, {"PowerID", "10"}}, {}, "Sys_WorkGroupPower",
                   {{Count("Sys_WorkGroupPower", "WorkGroupID = '11' AND PowerID = '10'"), {"0"}}}),
        ChangeCase("keeper joins a group", keeper, HarnessAction::Insert, "Sys_WorkGroupOp",
                   {{"WorkGroupID", "01"}, {"OpID", "gh01"}}, {}, "Sys_WorkGroupOp",
                   {{Count("Sys_WorkGroupOp", "OpID = 'gh01'"), {"1"}}}),
        ChangeCase("keeper makes himself administrator", keeper, HarnessAction::Update, "Sys_Op",
                   {{"IsAdmin", true}}, {{"OpID", "gh01"}, {"IsAdmin", false}}, "Sys_Op",
                   {{Count("Sys_Op", "OpID = 'gh01' AND IsAdmin = 1"), {"0"}}}),
        ChangeCase("keeper adds a code", keeper, HarnessAction::Insert, "Sys_Power",
                   {{"PowerID", "1090"}, {"PowerName", "x"}, {"ParentID", "10"}}, {}, "Sys_Power",
                   {{Count("Sys_Power", "PowerID = '1090'"), {"0"}}}),
        ChangeCase("keeper renames a group", keeper, HarnessAction::Update, "Sys_WorkGroup",
                   {{"WorkGroupName", "x"}}, {{"WorkGroupID", "11"}, {"WorkGroupName", "挂号员"}},
                   "Sys_WorkGroup",
                   {{"SELECT WorkGroupName FROM Sys_WorkGroup WHERE WorkGroupID = '11'", {"挂号员"}}}),
        ChangeCase("administrator gives a group a code", admin, HarnessAction::Insert, "Sys_WorkGroupPower",
                   {{"WorkGroupID", "11"}, {"PowerID", "1010"}}, {}, "",
                   {{Count("Sys_WorkGroupPower", "WorkGroupID = '11' AND PowerID = '1010'"), {"1"}},
                    {LogOf("Sys_WorkGroupPower"), {"11;1010|insert|admin"}}}),
        ChangeCase("administrator adds a code", admin, HarnessAction::Insert, "Sys_Power",
                   {{"PowerID", "1090"}, {"PowerName", "测试"}, {"ParentID", "10"}}, {}, "",
                   {{LogOf("Sys_Power"), {"1090|insert|admin"}}}),
        ChangeCase("administrator removes a member", admin, HarnessAction::Delete, "Sys_WorkGroupOp", {},
                   {{"WorkGroupID", "11"}, {"OpID", "gh01"}}, "",
                   {{Count("Sys_WorkGroupOp", "OpID = 'gh01'"), {"0"}},
                    {LogOf("Sys_WorkGroupOp"), {"11;gh01|delete|admin"}}}),
    });
}

TEST_P(AdminTablesTest, OperatorsAreReadWithoutTheirPasswordHashAndANewOneCannotLogIn)
{
    // Every demo operator has a real hash, so a reply carrying one would differ from these rows.
    ASSERT_EQ(Rows(Count("Sys_Op", "PassHash = ''")), QStringList{QStringLiteral("0")});
    // The expected reply is built from the database itself. It has the columns of the operator
    // read, with an empty literal standing where the hash would be. The LEFT JOIN keeps operators
    // whose office has no Sys_Office row, with an empty office name.
    QStringList rows = Rows(QStringLiteral(
        "SELECT o.OpID, o.OpName, o.OfficeID, f.OfficeName, o.IsAdmin, o.RecSign, '' FROM Sys_Op o "
        "LEFT JOIN Sys_Office f ON f.OfficeID = o.OfficeID ORDER BY o.OpID"));
    // This guards against an empty or partial demo load, which would make the comparison prove
    // little.
    ASSERT_GT(rows.size(), 20);
    // SystemKeeper is no administrator, so reading operators needs only the system branch, not
    // administrator rights.
    RunCase(AdminRead("operators", SystemKeeper(), "Sys_Op", rows));

    const HarnessCaller admin = Administrator();
    // The new operator's row carries no PassHash, and the check expects an empty hash stored for
    // it. The rename then must leave sf02's hash non-empty, so the count of empty hashes stays 0.
    RunCases({
        ChangeCase(
            "new operator", admin, HarnessAction::Insert, "Sys_Op",
            {{"OpID", "xx01"}, {"OpName", "新人"}, {"OfficeID", "0301"}, {"IsAdmin", false}, {"RecSign", 0}},
            {}, "",
            {{"SELECT PassHash FROM Sys_Op WHERE OpID = 'xx01'", {""}},
             {LogOf("Sys_Op"), {"xx01|insert|admin"}}}),
        ChangeCase("renamed operator keeps the hash", admin, HarnessAction::Update, "Sys_Op",
                   {{"OpName", "收费员丙"}}, {{"OpID", "sf02"}, {"OpName", "收费员乙"}}, "",
                   {{Count("Sys_Op", "OpID = 'sf02' AND PassHash = ''"), {"0"}},
                    {"SELECT OpName FROM Sys_Op WHERE OpID = 'sf02'", {"收费员丙"}}}),
    });
    // An empty stored hash matches neither the demo password nor an empty password. This means an
    // operator created without a password cannot log in.
    EXPECT_FALSE(HasOkLine(m_client->Login(QStringLiteral("xx01"), DemoPassword)));
    EXPECT_FALSE(HasOkLine(m_client->Login(QStringLiteral("xx01"), QString())));
    // sf02 still logs in with the demo password after the rename, which shows the update kept the
    // hash.
    EXPECT_TRUE(HasOkLine(m_client->Login(QStringLiteral("sf02"), DemoPassword)));
}

TEST_P(AdminTablesTest, OfficesDoctorsAndReportsBelongToTheDictionaryCode)
{
    // Holder of 101030 only: it may rename offices and write doctor lists, reports and report
    // parameters, but it may not add, delete, renumber or give a use to an office.
    const HarnessCaller keeper = AdminCaller("gh01", {QStringLiteral("101030")});
    // Two other codes that do not include 101030, so each write it tries is refused with the
    // table's name as the refusal.
    const HarnessCaller settings = AdminCaller("gh01", {QStringLiteral("101010"), QStringLiteral("101021")});
    // The cases share one database in order. The keeper's rename and refusals act on office 0801,
    // which the administrator added earlier. A column-level refusal names the column in full-width
    // parentheses. "Other code adds a clinic doctor" expects a count of 1 because mz03 is already
    // listed for office 1003. The last case expects a refusal even for the administrator, and its
    // after-check looks in Sys_Office for the new ID.
    RunCases({
        ChangeCase("other code adds an office", settings, HarnessAction::Insert, "Sys_Office",
                   {{"OfficeID", "0801"}, {"OfficeName", "后勤科"}, {"UnitID", "0001"}}, {}, "Sys_Office",
                   {{Count("Sys_Office", "OfficeID = '0801'"), {"0"}}}),
        // Procedures steer by an office's code and use: only administrators add, delete,
        // renumber an office or change its use; the dictionary code renames one.
        ChangeCase("dictionary code adds an office", keeper, HarnessAction::Insert, "Sys_Office",
                   {{"OfficeID", "0801"}, {"OfficeName", "后勤科"}, {"OfficeUse", ""}, {"UnitID", "0001"}},
                   {}, "没有新增表 Sys_Office 的权限", {{Count("Sys_Office", "OfficeID = '0801'"), {"0"}}}),
        ChangeCase("administrator adds an office", Administrator(), HarnessAction::Insert, "Sys_Office",
                   {{"OfficeID", "0801"}, {"OfficeName", "后勤科"}, {"OfficeUse", ""}, {"UnitID", "0001"}},
                   {}, "",
                   {{"SELECT OfficeName FROM Sys_Office WHERE OfficeID = '0801'", {"后勤科"}},
                    {LogOf("Sys_Office"), {"0801|insert|admin"}}}),
        ChangeCase("dictionary code renames an office", keeper, HarnessAction::Update, "Sys_Office",
                   {{"OfficeName", "总务科"}}, {{"OfficeID", "0801"}, {"OfficeName", "后勤科"}}, "",
                   {{"SELECT OfficeName, OfficeUse FROM Sys_Office WHERE OfficeID = '0801'", {"总务科|"}}}),
        ChangeCase("dictionary code gives an office a use", keeper, HarnessAction::Update, "Sys_Office",
                   {{"OfficeUse", "402"}}, {{"OfficeID", "0801"}, {"OfficeUse", ""}}, "（OfficeUse）",
                   {{"SELECT OfficeUse FROM Sys_Office WHERE OfficeID = '0801'", {""}}}),
        ChangeCase("dictionary code renumbers an office", keeper, HarnessAction::Update, "Sys_Office",
                   {{"OfficeID", "0802"}}, {{"OfficeID", "0801"}}, "（OfficeID）",
                   {{Count("Sys_Office", "OfficeID = '0801'"), {"1"}}}),
        ChangeCase("dictionary code deletes an office", keeper, HarnessAction::Delete, "Sys_Office", {},
                   {{"OfficeID", "0801"}}, "没有删除表 Sys_Office 的权限",
                   {{Count("Sys_Office", "OfficeID = '0801'"), {"1"}}}),
        ChangeCase("administrator gives an office a use", Administrator(), HarnessAction::Update,
                   "Sys_Office", {{"OfficeUse", "600"}}, {{"OfficeID", "0801"}, {"OfficeUse", ""}}, "",
                   {{"SELECT OfficeUse FROM Sys_Office WHERE OfficeID = '0801'", {"600"}}}),
        ChangeCase("other code adds a clinic doctor", settings, HarnessAction::Insert, "Sys_ClinicDoctor",
                   {{"OfficeID", "1003"}, {"DoctorID", "mz02"}}, {}, "Sys_ClinicDoctor",
                   {{Count("Sys_ClinicDoctor", "OfficeID = '1003'"), {"1"}}}),
        ChangeCase("dictionary code adds a ward doctor", keeper, HarnessAction::Insert, "Sys_HospDoctor",
                   {{"OfficeID", "2002"}, {"DoctorID", "ys01"}}, {}, "",
                   {{"SELECT OfficeID, DoctorID FROM Sys_HospDoctor ORDER BY OfficeID, DoctorID",
                     {"2001|ys01", "2002|ys01", "2002|ys02"}}}),
        ChangeCase("other code adds a report", settings, HarnessAction::Insert, "Misc_Report",
                   {{"ReportName", "r1"}, {"Caption", "报表"}}, {}, "Misc_Report",
                   {{Count("Misc_Report", "ReportName = 'r1'"), {"0"}}}),
        ChangeCase("dictionary code adds a report", keeper, HarnessAction::Insert, "Misc_Report",
                   {{"ReportName", "r1"}, {"Caption", "报表"}}, {}, "",
                   {{Count("Misc_Report", "ReportName = 'r1'"), {"1"}}}),
        ChangeCase("dictionary code adds a report parameter", keeper, HarnessAction::Insert,
                   "Misc_ReportParam", {{"ReportName", "r1"}, {"ParamName", "p"}, {"ParamValue", "1"}}, {},
                   "", {{Count("Misc_ReportParam", "ReportName = 'r1'"), {"1"}}}),
        ChangeCase("an office list is read only", Administrator(), HarnessAction::Insert, "Sys_ClinicOffice",
                   {{"OfficeID", "1009"}, {"OfficeName", "x"}, {"OfficeUse", "100"}}, {}, "Sys_ClinicOffice",
                   {{Count("Sys_Office", "OfficeID = '1009'"), {"0"}}}),
    });
}

TEST_P(AdminTablesTest, OfficeListsAndDoctorListsShowTheDemoHospital)
{
    // No access codes at all: these lists are readable without any right.
    const HarnessCaller nurse = AdminCaller("hs02", {});
    // In the medicine offices, the leading column reads as NULL, written "<null>". Office 1003
    // appears among the clinic doctors although the clinic office list shows only 1001 and 1002.
    RunCases({
        AdminRead("clinics", nurse, "Sys_ClinicOffice", {"1001|内科门诊|100", "1002|外科门诊|100"}),
        AdminRead("wards", nurse, "Sys_HospOffice", {"2001|内科病区|200", "2002|外科病区|200"}),
        AdminRead("pharmacies and the store, ticks empty", nurse, "Sys_MedicineOffice",
                  {"<null>|4001|门诊药房|401", "<null>|4002|住院药房|402", "<null>|4101|药库|410"}),
        AdminRead("clinic doctors", nurse, "Sys_ClinicDoctor",
                  {"1001|内科门诊|mz01|门诊医生甲", "1002|外科门诊|mz01|门诊医生甲",
                   "1002|外科门诊|mz02|门诊医生乙", "1003|特需门诊|mz03|门诊医生丙"}),
        AdminRead("ward doctors", nurse, "Sys_HospDoctor",
                  {"2001|内科病区|ys01|内科医生", "2002|外科病区|ys02|外科医生"}),
    });
}

TEST_P(AdminTablesTest, TheScriptTextIsWrittenThroughScriptByAdministratorsOnly)
{
    // The last column is 1 once the server has stamped a modify time. Content is where the
    // "Script" input ends up.
    const QString stored = QStringLiteral(
        "SELECT Content, ModifyOpID, ModifyTime IS NOT NULL FROM Sys_Script WHERE ScriptID = 'T1'");
    const HarnessCaller admin = Administrator();
    // In order: the administrator's insert stamps admin. The keeper's save is refused by table
    // name. The administrator's attempt to set ModifyOpID is refused by column name. In both
    // refused cases the stored text and stamps stay "begin end.|admin|1".
    RunCases({
        ChangeCase("administrator writes a script", admin, HarnessAction::Insert, "Sys_Script",
                   {{"ScriptID", "T1"}, {"ScriptName", "测试"}, {"Script", "begin end."}}, {}, "",
                   {{stored, {"begin end.|admin|1"}}}),
        ChangeCase("keeper of every system code saves it", SystemKeeper(), HarnessAction::Update,
                   "Sys_Script", {{"Script", "begin Println(1) end."}},
                   {{"ScriptID", "T1"}, {"Script", "begin end."}}, "Sys_Script",
                   {{stored, {"begin end.|admin|1"}}}),
        ChangeCase("stamps are the server's", admin, HarnessAction::Update, "Sys_Script",
                   {{"Script", "begin Println(2) end."}, {"ModifyOpID", "gh01"}},
                   {{"ScriptID", "T1"}, {"Script", "begin end."}, {"ModifyOpID", "admin"}}, "ModifyOpID",
                   {{stored, {"begin end.|admin|1"}}}),
    });
    const da::TDASchema schema = Services().Schema(Service);
    const da::TDASchemaTable* table = schema.FindTable(QStringLiteral("Sys_Script"));
    ASSERT_NE(table, nullptr);
    // The client schema exposes the script only under "Script"; the Content column itself stays
    // hidden.
    EXPECT_EQ(table->FindField(QStringLiteral("Content")), nullptr);
}

TEST_P(AdminTablesTest, DemoRightsCoverTheBaseDataCodes)
{
    // ParentID makes the tree: "10" is the root with an empty parent, 1010 and 1020 hang under it,
    // and the six-digit codes hang under those.
    EXPECT_EQ(
        Rows(QStringLiteral(
            "SELECT PowerID, ParentID FROM Sys_Power WHERE PowerID LIKE '10%' ORDER BY PowerID")),
        (QStringList{"10|", "1010|10", "101021|1010", "101030|1010", "1020|10", "102010|1020", "102020|1020",
                     "102030|1020", "102040|1020", "102050|1020", "102060|1020", "102070|1020"}));
    // For each user, one code the login must grant and one it must not. For example, yb01 holds
    // 102060 but not its parent 1020, so holding a child does not imply holding the parent.
    struct Row
    {
        const char* User;
        const char* Holds;
        const char* Lacks;
    };
    // The insurance office holds the insurance screens' prefixes, not the log's "10".
    for (const Row& r : {Row{"wj01", "1020", "102060"}, Row{"yb01", "102060", "1020"},
                         Row{"yb01", "6010", "10"}, Row{"yb01", "6050", "60"}}) {
        SCOPED_TRACE(r.User);
        const QStringList lines = m_client->Login(QString::fromLatin1(r.User), DemoPassword);
        ASSERT_TRUE(HasOkLine(lines));
        // With no Accesses line, the list becomes a single empty string, so every Holds check
        // fails rather than passing by accident.
        const QStringList accesses = LineValue(lines, "Accesses").value_or(QString()).split(u',');
        EXPECT_TRUE(accesses.contains(QLatin1String(r.Holds))) << accesses.join(u',').toStdString();
        EXPECT_FALSE(accesses.contains(QLatin1String(r.Lacks))) << accesses.join(u',').toStdString();
    }
}

// Every test here runs once against SQLite and once against PostgreSQL, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, AdminTablesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
