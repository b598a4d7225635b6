// The system service's own tables as harness cases: who may read and write them, the offices an
// operator may pick, the settings every installation starts with, the server's clock; and the
// demo hospital the modules build on.

#include "tests/server/support/ProcedureHarness.h"
#include "tests/server/support/TestHashers.h"

#include "platform/dataaccess/remote/DAWire.h"

#include <QDateTime>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// An ordinary workstation: dictionary upkeep, no administrator.
HarnessCaller Clerk()
{
    // A caller without administrator rights. The change cases below expect each of its writes to
    // leave the tables as they were.
    HarnessCaller c;
    c.OpID = QStringLiteral("gh01");
    c.OfficeID = QStringLiteral("0301");
    c.Accesses = {QStringLiteral("101030"), QStringLiteral("101021")};
    return c;
}

// Builds a read case. The harness reads the target table with the given inputs as parameters and
// compares the result with the expected rows, each written as its fields joined by '|'.
HarnessCase ReadCase(std::string name, HarnessCaller caller, QString table, HarnessValues params,
                     QStringList rows)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Action = HarnessAction::Read;
    c.Target = std::move(table);
    c.Inputs = std::move(params);
    c.ReadRows = std::move(rows);
    return c;
}

// The single input naming the operator whose offices Sys_MyOffice lists.
HarnessValues OpID(const char* id)
{
    return {{QStringLiteral("OpID"), QString::fromUtf8(id)}};
}

} // namespace

// Every test runs once for each database kind in the instantiation below.
class SystemTablesTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        // The counting hasher is assigned before the harness's own SetUp runs, so it is in place
        // for everything that set-up builds.
        m_hasher = std::make_shared<CountingHasher>();
        ProcedureHarness::SetUp();
    }

    // The login reply of a demo operator with the demo password.
    QStringList LoginLines(const QString& user) { return m_client->Login(user, DemoPassword); }
};

// The home office comes first and then the other assigned offices, each row giving office id, name
// and use.
TEST_P(SystemTablesTest, MyOfficeListsTheHomeOfficeThenTheOthersOnce)
{
    // The surgeon also lists the home office among the others: it must still come once.
    LoadFixture({{"INSERT INTO Sys_OpOffice (OpID, OfficeID) VALUES ('mz02', '1002')",
                  "INSERT INTO Sys_OpOffice (OpID, OfficeID) VALUES ('mz02', '1003')"},
                 {}});
    // For mz02 the fixture adds the home office 1002 to Sys_OpOffice as well. It still appears
    // once, followed by 1003. An operator with no rows gives an empty result, not an error.
    RunCases({
        ReadCase("two offices", Clerk(), "Sys_MyOffice", OpID("mz01"),
                 {"1001|内科门诊|100", "1002|外科门诊|100"}),
        ReadCase("one office", Clerk(), "Sys_MyOffice", OpID("mz03"), {"1003|特需门诊|888"}),
        ReadCase("home office listed again", Clerk(), "Sys_MyOffice", OpID("mz02"),
                 {"1002|外科门诊|100", "1003|特需门诊|888"}),
        ReadCase("unknown operator", Clerk(), "Sys_MyOffice", OpID("nobody"), {}),
        ReadCase("pharmacy", Clerk(), "Sys_MyOffice", OpID("yf02"), {"4002|住院药房|402"}),
    });
}

TEST_P(SystemTablesTest, OnlyAdministratorsWriteTheSystemTablesEveryoneReadsThem)
{
    // The change log of every Sys_ table, in a fixed order so it can be compared as a list. The
    // key of a two-column row is its values joined by ';', as in gh01;0302.
    const QString log = QStringLiteral("SELECT TableName, KeyValue, ChangeKind, OpID FROM Sys_ChangeLog "
                                       "WHERE TableName LIKE 'Sys_%' ORDER BY TableName, KeyValue");
    HarnessCaller admin = Administrator();
    // For the clerk's cases the eighth argument names the table, and the follow-up queries show
    // the row unchanged, absent or still there. For the administrator it is empty and the queries
    // show the change made. The final log check lists only the administrator's two changes, so the
    // clerk's refused writes leave no log entries.
    RunCases({
        ChangeCase("clerk sets a parameter", Clerk(), HarnessAction::Update, "Sys_Param",
                   {{"ParamValue", "True"}}, {{"ParamName", "Clin.PrintBill"}, {"ParamValue", "False"}},
                   "Sys_Param",
                   {{"SELECT ParamValue FROM Sys_Param WHERE ParamName = 'Clin.PrintBill'", {"False"}}}),
        ChangeCase("clerk adds a parameter", Clerk(), HarnessAction::Insert, "Sys_Param",
                   {{"ParamName", "X.Test"}, {"ParamValue", "1"}}, {}, "Sys_Param",
                   {{"SELECT COUNT(*) FROM Sys_Param WHERE ParamName = 'X.Test'", {"0"}}}),
        ChangeCase("clerk gives himself an office", Clerk(), HarnessAction::Insert, "Sys_OpOffice",
                   {{"OpID", "gh01"}, {"OfficeID", "0302"}}, {}, "Sys_OpOffice",
                   {{"SELECT COUNT(*) FROM Sys_OpOffice WHERE OpID = 'gh01'", {"0"}}}),
        ChangeCase("clerk removes a sign", Clerk(), HarnessAction::Delete, "Sys_OpSign", {},
                   {{"OpID", "mz02"}}, "Sys_OpSign",
                   {{"SELECT COUNT(*) FROM Sys_OpSign WHERE OpID = 'mz02'", {"1"}}}),
        ChangeCase("administrator sets a parameter", admin, HarnessAction::Update, "Sys_Param",
                   {{"ParamValue", "True"}}, {{"ParamName", "Clin.PrintBill"}, {"ParamValue", "False"}}, "",
                   {{"SELECT ParamValue FROM Sys_Param WHERE ParamName = 'Clin.PrintBill'", {"True"}}}),
        ChangeCase("administrator gives an office", admin, HarnessAction::Insert, "Sys_OpOffice",
                   {{"OpID", "gh01"}, {"OfficeID", "0302"}}, {}, "",
                   {{"SELECT OpID, OfficeID FROM Sys_OpOffice WHERE OpID = 'gh01'", {"gh01|0302"}},
                    {log, {"Sys_OpOffice|gh01;0302|insert|admin", "Sys_Param|Clin.PrintBill|update|admin"}}}),
    });
    // Reads stay open: a clerk sees every parameter and every office assignment as stored.
    RunCase(ReadCase("clerk reads the parameters", Clerk(), "Sys_Param", {},
                     Rows("SELECT ParamName, ParamValue FROM Sys_Param ORDER BY ParamName")));
    // This read includes gh01's assignment, which the administrator's case added above. It
    // therefore depends on the cases before it having run in this test.
    RunCase(ReadCase("clerk reads the office assignments", Clerk(), "Sys_OpOffice", {},
                     {"gh01|挂号员甲|0302|门诊收费处", "mz01|门诊医生甲|1002|外科门诊"}));
}

TEST_P(SystemTablesTest, TheWriteCodeIsTheAccessAttributeAndNoTableShowsPasswordHashes)
{
    // The three system tables must carry Access=Admin as a custom attribute. The dictionary table
    // carries the access code held by the offices that keep dictionaries.
    const da::TDASchema schema = Services().Schema(Service);
    for (const char* name : {"Sys_OpOffice", "Sys_Param", "Sys_OpSign"}) {
        const da::TDASchemaTable* table = schema.FindTable(QString::fromUtf8(name));
        ASSERT_NE(table, nullptr) << name;
        EXPECT_EQ(table->CustomAttributes.Values(QStringLiteral("Access")).toStdString(), "Admin") << name;
    }
    const da::TDASchemaTable* dict = schema.FindTable(QStringLiteral("Demo_Usage"));
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->CustomAttributes.Values(QStringLiteral("Access")).toStdString(), "101030");
    // Every field of every served table is checked: neither its name nor its SQL expression may
    // mention PassHash, whatever the case.
    for (const auto& service : Services().Definitions())
        for (const auto& table : service->Tables)
            for (const auto& field : table.Fields)
                EXPECT_FALSE(field.Schema.Name.contains(QStringLiteral("PassHash"), Qt::CaseInsensitive) ||
                             field.SqlExpression.contains(QStringLiteral("PassHash"), Qt::CaseInsensitive))
                    << table.Name.toStdString() << "." << field.Schema.Name.toStdString();
}

TEST_P(SystemTablesTest, EverySettingStartsWithItsDefault)
{
    // Flags are True or False, never empty; only the insurance texts start empty, and the demo
    // hospital fills them (its unit, name, area and platform key). It also turns the three
    // payment channels of the outpatient charging dialog on.
    const QStringList expected{"Clin.Fee.IsEditDiscountMoney|False",
                               "Clin.Fee.IsShowPatient|False",
                               "Clin.Fee.PayAsExtend|False",
                               "Clin.Fee.PayAsPos|True",
                               "Clin.Fee.PayAsWX|True",
                               "Clin.Fee.PayAsZFB|True",
                               "Clin.PrintBill|False",
                               "Clin.PrintFee|False",
                               "Clin.PrintReg|True",
                               "Clin.Reg.IsFilter|False",
                               "Clin.Reg.IsStudent|False",
                               "GYB.AreaCode|420100",
                               "GYB.BaseFee.PageNum|1",
                               "GYB.Hosp.FeePrint|True",
                               "GYB.IsDebug|False",
                               "GYB.Key|DEMO-CA-KEY-0001",
                               "GYB.Retries|3",
                               "GYB.UnitID|H42010000001",
                               "GYB.UnitName|演示医院",
                               "Hosp.FeePrint|True",
                               "Hosp.PaymentPrint|True",
                               "Hosp.PrintReg|True",
                               "SK.AutoRun|False"};
    // Rows come back in no set order, so they are sorted before comparing. The expected list is
    // written already sorted, and joining both with newlines makes a failure print the whole
    // difference.
    QStringList sorted = Rows(QStringLiteral("SELECT ParamName, ParamValue FROM Sys_Param"));
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

TEST_P(SystemTablesTest, ServerTimeIsTheServersClockNotTheClients)
{
    // A fixed client time far from the present, so an echoed input could not fall inside the
    // window checked below.
    const QDateTime client = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
    for (const HarnessCaller& caller : {Clerk(), Administrator()}) {
        da::TDADataParameterArray inputs{{QStringLiteral("ServerTime"), client}};
        da::TDADataParameterArray outputs;
        // The window is widened by a second each way, so a server value with coarser precision
        // than the test's clock still falls inside.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        Services().ExecuteCommand(Service, QStringLiteral("Pro_SYS_GetServerTime"), inputs, outputs,
                                  caller.Info());
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        // Exactly one parameter must come back. A copy of the input returned beside the server's
        // time would fail here.
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].Name.toStdString(), "ServerTime");
        const QDateTime server = outputs[0].Value.toDateTime();
        EXPECT_TRUE(server >= before && server <= after) << server.toString(Qt::ISODate).toStdString();
    }
}

TEST_P(SystemTablesTest, DemoOperatorsLogInWithTheDemoPasswordAndTheirRoles)
{
    struct Row
    {
        const char* User;
        const char* OfficeID;
        const char* OfficeUse;
        const char* RecSign;
        bool Dictionaries; // holds 101030: the offices that keep dictionaries
        bool Previews;     // holds 101021
    };
    // wj01 expects an empty office use. value_or("") also turns a missing line into empty text, so
    // that row passes whether the reply omits the line or sends it empty.
    const Row rows[] = {
        {"gh01", "0301", "300", "0", false, true},  {"mz01", "1001", "100", "0", false, true},
        {"mz02", "1002", "100", "1", false, true},  {"mz03", "1003", "888", "0", false, true},
        {"cy01", "1005", "110", "0", false, false}, {"yf01", "4001", "401", "0", false, true},
        {"yf02", "4002", "402", "0", false, true},  {"hs02", "2002", "200", "0", false, true},
        {"yk01", "4101", "410", "0", true, true},   {"wj01", "0702", "", "0", true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.User);
        const QStringList lines = LoginLines(QString::fromUtf8(r.User));
        ASSERT_TRUE(HasOkLine(lines)) << lines.join(u' ').toStdString();
        EXPECT_EQ(LineValue(lines, "OfficeID").value_or("").toStdString(), r.OfficeID);
        EXPECT_EQ(LineValue(lines, "OfficeUse").value_or("").toStdString(), r.OfficeUse);
        EXPECT_EQ(LineValue(lines, "RecSign").value_or("").toStdString(), r.RecSign);
        const QString accesses = LineValue(lines, "Accesses").value_or("");
        // The access codes are searched as substrings of the whole accesses text.
        EXPECT_EQ(accesses.contains(QStringLiteral("101030")), r.Dictionaries) << accesses.toStdString();
        EXPECT_EQ(accesses.contains(QStringLiteral("101021")), r.Previews) << accesses.toStdString();
    }
    // An existing operator with a wrong password gets no OK line.
    EXPECT_FALSE(HasOkLine(m_client->Login(QStringLiteral("mz01"), QStringLiteral("wrong"))));
    // The demo administrator still logs in.
    EXPECT_TRUE(HasOkLine(LoginLines(DemoUser)));
}

TEST_P(SystemTablesTest, TheDemoSignIsAJpegOnBothDatabases)
{
    // The blob is read straight from the database, not through the services, so the stored bytes
    // are checked as each backend returns them.
    QSqlQuery q =
        m_server->GetDatabase().Exec(QStringLiteral("SELECT Photo FROM Sys_OpSign WHERE OpID = 'mz02'"));
    ASSERT_TRUE(q.next());
    const QByteArray photo = q.value(0).toByteArray();
    // The photo must be more than 100 bytes, then begin with the JPEG start-of-image marker and
    // end with the end-of-image marker. On failure the first four or last two bytes print as hex.
    ASSERT_GT(photo.size(), 100);
    EXPECT_TRUE(photo.startsWith("\xFF\xD8\xFF")) << photo.left(4).toHex().toStdString();
    EXPECT_TRUE(photo.endsWith("\xFF\xD9")) << photo.right(2).toHex().toStdString();
}

// Each test runs on SQLite and on PostgreSQL, with the instance named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, SystemTablesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
