// Recipe types and charge groups on SQLite and PostgreSQL: recipe-type IDs two characters a
// level under an existing parent, with the first level kept by the server; charge groups and
// their lines written only by administrators or the office that carries out the group's recipe
// type, checked in the write's transaction; server-numbered lines priced from their item.

#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/ProcedureHarness.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Builds a caller. admin sets IsAdmin, and the administrator cases rely on that flag with an empty
// access list.
HarnessCaller Caller(const char* op, const char* office, QStringList accesses, bool admin = false)
{
    HarnessCaller c;
    c.OpID = QString::fromLatin1(op);
    c.OfficeID = QString::fromLatin1(office);
    c.Accesses = std::move(accesses);
    c.IsAdmin = admin;
    return c;
}

const QString GroupsTable = QStringLiteral("Base_FeeGroupMaster");
const QString LinesTable = QStringLiteral("Base_FeeGroupDetail");

} // namespace

class FeeGroupRulesTest : public ProcedureHarness
{
protected:
    // The harness is set up first and the service under test is chosen after it.
    void SetUp() override
    {
        ProcedureHarness::SetUp();
        Service = QStringLiteral("OzyService_Base");
    }
};

TEST_P(FeeGroupRulesTest, RecipeTypesTwoCharactersALevel)
{
    // This caller holds access 1020, which is enough to write recipe types here.
    const HarnessCaller pricing = Caller("wj01", "0702", {QStringLiteral("1020")});
    const QString types = QStringLiteral(
        "SELECT RecTypeID, RootRecTypeID FROM Base_RecipeType WHERE RecTypeID LIKE '4%' ORDER BY RecTypeID");
    const QString table = QStringLiteral("Base_RecipeType");
    // Each insert sends its own RootRecTypeID. The checked rows show what the server stored
    // instead.
    auto add = [&](std::string name, const char* id, const char* root, QString refusal, QStringList after) {
        return ChangeCase(std::move(name), pricing, HarnessAction::Insert, table,
                          {{"RecTypeID", id}, {"RecType", "测试类别"}, {"RootRecTypeID", root}}, {},
                          std::move(refusal), {{types, std::move(after)}});
    };
    const QString coding = QStringLiteral("处方类别ID必须按2位一级进行编码");
    RunCases({
        add("first level", "40", "", "", {"40|40"}),
        add("second level, its root whatever the client sent", "4001", "99", "", {"40|40", "4001|40"}),
        add("odd length", "401", "40", coding, {"40|40", "4001|40"}),
        add("empty", "", "", coding, {"40|40", "4001|40"}),
        add("parent missing", "4101", "41", "上级处方类别 41 不存在", {"40|40", "4001|40"}),
        ChangeCase("a parent with children keeps its ID", pricing, HarnessAction::Update, table,
                   {{"RecTypeID", "42"}}, {{"RecTypeID", "40"}}, "下级类别", {{types, {"40|40", "4001|40"}}}),
        ChangeCase("a parent with children stays", pricing, HarnessAction::Delete, table, {},
                   {{"RecTypeID", "40"}}, "下级类别", {{types, {"40|40", "4001|40"}}}),
        ChangeCase(
            "a type with groups stays", pricing, HarnessAction::Delete, table, {}, {{"RecTypeID", "3001"}},
            "收费组合",
            {{QStringLiteral("SELECT RecTypeID FROM Base_RecipeType WHERE RecTypeID = '3001'"), {"3001"}}}),
        ChangeCase("a leaf goes", pricing, HarnessAction::Delete, table, {}, {{"RecTypeID", "4001"}}, "",
                   {{types, {"40|40"}}}),
        ChangeCase("without the base-data right", Caller("yj01", "6001", {QStringLiteral("102030")}),
                   HarnessAction::Insert, table, {{"RecTypeID", "43"}, {"RecType", "测试"}}, {}, table,
                   {{types, {"40|40"}}}),
    });
}

// Who may write the groups of "3001" (carried out by the laboratory 6001) and their lines.
TEST_P(FeeGroupRulesTest, OnlyAdministratorsAndTheExecutingOfficeWriteGroupsAndLines)
{
    // 102030 is the access held by the laboratory's keepers in these cases.
    const QStringList keeper = {QStringLiteral("102030")};
    const struct
    {
        const char* name;
        HarnessCaller caller;
        QString refusal;
    } callers[] = {
        {"administrator", Caller("admin", "01", {}, true), {}},
        {"executing office", Caller("yj01", "6001", keeper), {}},
        {"other office", Caller("yx01", "6002", keeper), QStringLiteral("只有执行科室才能修改处方类别 3001")},
        {"executing office without the right", Caller("yj02", "6001", {}), GroupsTable},
    };
    // Each caller inserts a new group number (101 to 104), so an earlier caller's group cannot
    // clash with the next one.
    int next = 100;
    for (const auto& who : callers) {
        SCOPED_TRACE(who.name);
        const bool allowed = who.refusal.isEmpty();
        const int group = ++next;
        const QString groupRows =
            QStringLiteral("SELECT GroupName FROM Base_FeeGroupMaster WHERE GroupID = %1").arg(group);
        const QString lineRows = QStringLiteral(
            "SELECT FeeID, Price, Quan FROM Base_FeeGroupDetail WHERE GroupID = 4 ORDER BY DetailID");
        // The two demo lines of group 4. The expected refusal for these lines names 3001 too.
        const QStringList demoLines = {"10010|142.9|1", "10011|156.69|1"};
        // A caller lacking the right is refused with the name of the table it writes. The line
        // cases therefore expect the lines table where the group cases expect the groups table.
        QString lineRefusal = who.refusal;
        if (lineRefusal == GroupsTable)
            lineRefusal = LinesTable;
        RunCases({
            ChangeCase(std::string(who.name) + ": new group", who.caller, HarnessAction::Insert, GroupsTable,
                       {{"GroupID", group}, {"RecTypeID", "3001"}, {"GroupName", "新组合"}}, {}, who.refusal,
                       {{groupRows, allowed ? QStringList{"新组合"} : QStringList{}}}),
            ChangeCase(std::string(who.name) + ": renamed group", who.caller, HarnessAction::Update,
                       GroupsTable, {{"GroupName", "改名"}}, {{"GroupID", 6}, {"GroupName", "血糖测定"}},
                       who.refusal,
                       {{QStringLiteral("SELECT GroupName FROM Base_FeeGroupMaster WHERE GroupID = 6"),
                         {allowed ? "改名" : "血糖测定"}}}),
            ChangeCase(std::string(who.name) + ": new line, priced by the server", who.caller,
                       HarnessAction::Insert, LinesTable,
                       {{"DetailID", rtl::Null()},
                        {"GroupID", 4},
                        {"FeeID", 10012},
                        {"Price", rtl::VarFromCurrency(rtl::Currency(1))},
                        {"Quan", 2}},
                       {}, lineRefusal,
                       {{lineRows,
                         allowed ? QStringList{demoLines[0], demoLines[1], "10012|170.48|2"} : demoLines}}),
            ChangeCase(std::string(who.name) + ": changed line", who.caller, HarnessAction::Update,
                       LinesTable, {{"Quan", 3}}, {{"DetailID", 9}, {"Quan", 1}}, lineRefusal,
                       {{QStringLiteral("SELECT Quan FROM Base_FeeGroupDetail WHERE DetailID = 9"),
                         {allowed ? "3" : "1"}}}),
        });
        if (allowed) {
            // Put the demo rows back for the next caller.
            LoadFixture(
                {{QStringLiteral("UPDATE Base_FeeGroupMaster SET GroupName = '血糖测定' WHERE GroupID = 6"),
                  QStringLiteral("UPDATE Base_FeeGroupDetail SET Quan = 1 WHERE DetailID = 9"),
                  QStringLiteral("DELETE FROM Base_FeeGroupDetail WHERE GroupID = 4 AND FeeID = 10012")},
                 {}});
        }
    }
}

TEST_P(FeeGroupRulesTest, GroupsAndLinesCannotLeaveTheExecutingOffice)
{
    const HarnessCaller lab = Caller("yj01", "6001", {QStringLiteral("102030")});
    const HarnessCaller admin = Caller("admin", "01", {}, true);
    // The refusal ends with the recipe type the write would land in. Each case appends "2001".
    const QString foreign = QStringLiteral("只有执行科室才能修改处方类别 ");
    RunCases({
        ChangeCase(
            "a lab group moved to an imaging type", lab, HarnessAction::Update, GroupsTable,
            {{"RecTypeID", "2001"}}, {{"GroupID", 6}, {"RecTypeID", "3001"}}, foreign + "2001",
            {{QStringLiteral("SELECT RecTypeID FROM Base_FeeGroupMaster WHERE GroupID = 6"), {"3001"}}}),
        ChangeCase("a lab line moved into an imaging group", lab, HarnessAction::Update, LinesTable,
                   {{"GroupID", 1}}, {{"DetailID", 9}, {"GroupID", 6}}, foreign + "2001",
                   {{QStringLiteral("SELECT GroupID FROM Base_FeeGroupDetail WHERE DetailID = 9"), {"6"}}}),
        ChangeCase("an imaging line deleted by the lab", lab, HarnessAction::Delete, LinesTable, {},
                   {{"DetailID", 1}}, foreign + "2001",
                   {{QStringLiteral("SELECT COUNT(*) FROM Base_FeeGroupDetail WHERE DetailID = 1"), {"1"}}}),
        ChangeCase("a line of a group that is gone", admin, HarnessAction::Insert, LinesTable,
                   {{"DetailID", rtl::Null()}, {"GroupID", 99}, {"FeeID", 10012}}, {}, "收费组合 99 不存在",
                   {}),
        ChangeCase("a line of an item that is gone", admin, HarnessAction::Insert, LinesTable,
                   {{"DetailID", rtl::Null()}, {"GroupID", 6}, {"FeeID", 99999}}, {}, "收费项目 99999 不存在",
                   {}),
        ChangeCase("a group with lines stays", admin, HarnessAction::Delete, GroupsTable, {},
                   {{"GroupID", 6}}, "还有明细",
                   {{QStringLiteral("SELECT COUNT(*) FROM Base_FeeGroupMaster WHERE GroupID = 6"), {"1"}}}),
        ChangeCase("its line goes", lab, HarnessAction::Delete, LinesTable, {}, {{"DetailID", 9}}, "",
                   {{QStringLiteral("SELECT COUNT(*) FROM Base_FeeGroupDetail WHERE GroupID = 6"), {"0"}}}),
        ChangeCase("then the group", lab, HarnessAction::Delete, GroupsTable, {}, {{"GroupID", 6}}, "",
                   {{QStringLiteral("SELECT COUNT(*) FROM Base_FeeGroupMaster WHERE GroupID = 6"), {"0"}}}),
    });
}

TEST_P(FeeGroupRulesTest, NewLinesAreNumberedPastEveryStoredNumber)
{
    const HarnessCaller admin = Caller("admin", "01", {}, true);
    const QString ids =
        QStringLiteral("SELECT DetailID FROM Base_FeeGroupDetail WHERE GroupID = 6 ORDER BY DetailID");
    RunCases({
        ChangeCase("the first new line follows the demo lines", admin, HarnessAction::Insert, LinesTable,
                   {{"DetailID", rtl::Null()}, {"GroupID", 6}, {"FeeID", 10010}}, {}, "",
                   {{ids, {"9", "10"}}}),
        ChangeCase("the next one", admin, HarnessAction::Insert, LinesTable,
                   {{"DetailID", rtl::Null()}, {"GroupID", 6}, {"FeeID", 10011}}, {}, "",
                   {{ids, {"9", "10", "11"}}}),
    });
    // This line is stored without the server numbering it, at 50.
    LoadFixture(
        {{QStringLiteral("INSERT INTO Base_FeeGroupDetail (DetailID, GroupID, FeeID) VALUES (50, 6, 10012)")},
         {}});
    // The next server number is 51, not 12, so numbering goes past the highest stored DetailID.
    RunCases({
        ChangeCase("a number stored by other means is passed", admin, HarnessAction::Insert, LinesTable,
                   {{"DetailID", rtl::Null()}, {"GroupID", 6}, {"FeeID", 10013}}, {}, "",
                   {{ids, {"9", "10", "11", "50", "51"}}}),
    });
}

// Technicians of the executing office add lines to one group at the same moment: each line
// gets a number of its own and none is refused.
TEST_P(FeeGroupRulesTest, LinesAddedAtOnceTakeDistinctNumbers)
{
    constexpr int Keepers = 6;
    // Six clients of the executing office 6001 with right 102030 add to group 6 together.
    ConcurrentClients keepers(*m_server, Keepers, Service, QStringLiteral("6001"),
                              {QStringLiteral("102030")});
    keepers.Run([&](ConcurrentClient& c) {
        da::TDADataTable t;
        t.SetLogicalName(LinesTable);
        t.SetDataAdapter(&c.Adapter);
        // With ruoOnPost, each Post sends its row to the server immediately. The schema and rows
        // are loaded first so the appended row matches the table's fields.
        t.SetRemoteUpdateOptions(da::TDARemoteUpdateOption::ruoOnPost);
        c.Adapter.FillSchema(t);
        c.Adapter.Fill(t);
        t.Append();
        t.FieldByName(QStringLiteral("GroupID"))->SetAsInteger(6);
        t.FieldByName(QStringLiteral("FeeID"))->SetAsInteger(10010 + c.Index);
        t.Post();
    });
    EXPECT_TRUE(keepers.Errors().isEmpty()) << keepers.Errors().join(u'\n').toStdString();
    // Expects 7 rows with 7 distinct numbers: the six new lines plus group 6's demo line, whose
    // FeeID falls in 10010–10020. Any shared DetailID would make the two counts differ.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT DetailID) FROM Base_FeeGroupDetail "
                                  "WHERE GroupID = 6 AND FeeID BETWEEN 10010 AND 10020")),
              QStringList{QStringLiteral("%1|%1").arg(Keepers + 1)});
}

INSTANTIATE_TEST_SUITE_P(Db, FeeGroupRulesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
