// "Misc_PrintParam" of the system service as harness cases: everybody reads it, only holders
// of the report settings' code (101030) write it, its key is report and parameter; and the
// demo order slip's start date, a month before the day of the first print.

#include "tests/server/support/ProcedureHarness.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Office 0301 is fixed; only the operator and the access codes vary.
HarnessCaller Caller(const char* opID, QStringList accesses)
{
    HarnessCaller c;
    c.OpID = QString::fromLatin1(opID);
    c.OfficeID = QStringLiteral("0301");
    c.Accesses = std::move(accesses);
    return c;
}

// Only the 'slip' rows are checked, ordered by parameter name, so demo rows for other reports stay
// out of the change cases.
const QString kRows =
    QStringLiteral("SELECT ReportName, ParamName, ParamValue, ParamEditor, DefaultValue FROM Misc_PrintParam "
                   "WHERE ReportName = 'slip' ORDER BY ParamName");

// Every case targets Misc_PrintParam and checks kRows afterwards. The refusal is the expected
// message text, left empty where the write should go through.
HarnessCase ParamChange(std::string name, HarnessCaller caller, HarnessAction action, HarnessValues values,
                        HarnessValues old, QString refusal, QStringList after)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Action = action;
    c.Target = QStringLiteral("Misc_PrintParam");
    c.Inputs = std::move(values);
    c.Old = std::move(old);
    c.Refusal = std::move(refusal);
    c.After = {{kRows, std::move(after)}};
    return c;
}

} // namespace

class PrintParamTableTest : public ProcedureHarness
{
};

TEST_P(PrintParamTableTest, EverybodyReadsOnlyTheReportSettingsCodeWrites)
{
    const HarnessCaller nurse = Caller("hs02", {});
    const HarnessCaller keeper = Caller("gh01", {QStringLiteral("101030")});
    const HarnessValues row{{"ReportName", "slip"},
                            {"ParamName", "Since"},
                            {"ParamValue", ""},
                            {"ParamEditor", "Properties=DateEdit"},
                            {"DefaultValue", "Date - 7"}};
    // A refused insert leaves no slip rows at all. A refused update leaves the default at "Date -
    // 7", which is what the keeper's update then changes to "Date".
    RunCases({
        ParamChange("a nurse adds a parameter", nurse, HarnessAction::Insert, row, {}, "Misc_PrintParam", {}),
        ParamChange("the keeper adds it", keeper, HarnessAction::Insert, row, {}, "",
                    {"slip|Since||Properties=DateEdit|Date - 7"}),
        ParamChange("a nurse changes the default", nurse, HarnessAction::Update, {{"DefaultValue", "Date"}},
                    {{"ReportName", "slip"}, {"ParamName", "Since"}, {"DefaultValue", "Date - 7"}},
                    "Misc_PrintParam", {"slip|Since||Properties=DateEdit|Date - 7"}),
        ParamChange("the keeper changes it", keeper, HarnessAction::Update, {{"DefaultValue", "Date"}},
                    {{"ReportName", "slip"}, {"ParamName", "Since"}, {"DefaultValue", "Date - 7"}}, "",
                    {"slip|Since||Properties=DateEdit|Date"}),
    });
    HarnessCase read;
    read.Name = "a nurse reads the demo slip's row";
    read.Caller = nurse;
    read.Action = HarnessAction::Read;
    read.Target = QStringLiteral("Misc_PrintParam");
    // The whole table comes back, six columns per row. The demo order_slip row's default,
    // IncMonth(Date, -1), is the month-earlier start date, and the slip row ends with an empty
    // remark.
    read.ReadRows =
        QStringList{"order_slip|BeginDate||Properties=DateEdit|IncMonth(Date, -1)|近期医嘱起始日期",
                    "slip|Since||Properties=DateEdit|Date|"};
    RunCase(read);
}

TEST_P(PrintParamTableTest, TheClientSeesOnlyNameValueAndRemark)
{
    const da::TDASchema schema = Services().Schema(Service);
    const da::TDASchemaTable* table = schema.FindTable(QStringLiteral("Misc_PrintParam"));
    ASSERT_NE(table, nullptr);
    // The two-part key is both declared as KeyFieldNames and flagged on the fields, and the test
    // checks both.
    EXPECT_EQ(table->CustomAttributes.Values(QStringLiteral("KeyFieldNames")),
              QStringLiteral("ReportName;ParamName"));
    QStringList keys, shown;
    for (const da::TDASchemaField& f : table->Fields) {
        if (f.InPrimaryKey)
            keys << f.Name;
        if (f.Visible)
            shown << f.Name;
    }
    EXPECT_EQ(keys, QStringList({"ReportName", "ParamName"}));
    // ReportName is part of the key but stays hidden from the client; only these three fields are
    // visible.
    EXPECT_EQ(shown, QStringList({"ParamName", "ParamValue", "Remark"}));
}

INSTANTIATE_TEST_SUITE_P(Db, PrintParamTableTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
