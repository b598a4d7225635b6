// Insurance mappings on SQLite and PostgreSQL: a mapping uploaded by the insurance procedures
// (MapSign 1) only takes being stopped, no client writes MapSign, only the insurance office
// writes; the catalogue search filters by sign and statistic type and matches text as text.

#include "tests/server/support/ProcedureHarness.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Tests the GYB service's mapping table and its catalogue search through the harness. SetUp loads
// three mappings (100 local, 101 uploaded and active, 102 uploaded and stopped) and sets the
// mapping counter to 102. It also loads four catalogue items. Edit builds a write on
// GYB_Base_FeeMapping whose after-check lists mapping 100 onwards, and each case expects the list
// the earlier ones left. Search reads Pro_Base_FeeGYB by sign, statistic type and text.
const QString Mapping = QStringLiteral("GYB_Base_FeeMapping");
const QString Catalogue = QStringLiteral("Pro_Base_FeeGYB");

// Defaults to holding 102060; Search passes an empty list, so reading the catalogue is checked
// without any code.
HarnessCaller Insurance(QStringList accesses = {QStringLiteral("102060")})
{
    HarnessCaller c;
    c.OpID = QStringLiteral("yb01");
    c.OfficeID = QStringLiteral("0703");
    c.Accesses = std::move(accesses);
    return c;
}

// old gives the row as the client last saw it, with MapID picking the mapping; refusal is the
// expected error, empty for success.
HarnessCase Edit(std::string name, HarnessAction action, HarnessValues values, HarnessValues old,
                 QString refusal, QStringList after, HarnessCaller caller = Insurance())
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Action = action;
    c.Target = Mapping;
    c.Inputs = std::move(values);
    c.Old = std::move(old);
    c.Refusal = std::move(refusal);
    // MapID >= 100 confines the check to the loaded rows and any numbered after them.
    c.After = {
        {QStringLiteral("SELECT MapID, FeeID, YBFeeID, MapSign, StopSign, OpID FROM GYB_Base_FeeMapping "
                        "WHERE MapID >= 100 ORDER BY MapID"),
         std::move(after)}};
    return c;
}

HarnessCase Search(std::string name, int sign, const char* statType, const char* text, QStringList rows)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = Insurance({});
    c.Action = HarnessAction::Read;
    c.Target = Catalogue;
    // Going by the cases, FilterSign 0 takes both FeeSign values, 1 only FeeSign 1, and 2 only
    // FeeSign 2.
    c.Inputs = {{"FilterSign", sign}, {"StatTypeID", statType}, {"FilterText", text}};
    c.ReadRows = std::move(rows);
    return c;
}

} // namespace

class FeeMappingTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        ProcedureHarness::SetUp();
        Service = QStringLiteral("OzyService_GYB");
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString map =
            QStringLiteral("INSERT INTO GYB_Base_FeeMapping (MapID, FeeID, YBFeeID, MapSign, StopSign, "
                           "OpID) VALUES ");
        const QString fee =
            QStringLiteral("INSERT INTO GYB_Base_Fee (YBFeeID, YBFeeName, PyCode, FeeSign, StatTypeID, "
                           "Unit, Price, YBLevel) VALUES ");
        // With the counter at 102, the next mapping inserted is numbered 103. T904's name is
        // written with a doubled quote and stored as 测试'%_药.
        LoadFixture({{map + QStringLiteral("(100, 7, 'X000007', 0, 0, 'yb01')"),
                      map + QStringLiteral("(101, 8, 'X000008', 1, 0, 'yb01')"),
                      map + QStringLiteral("(102, 8, 'X000009', 1, 1, 'yb01')"),
                      QStringLiteral(
                          "UPDATE Sys_Counter SET LastValue = 102 WHERE CounterName = 'GYB_Base_FeeMapping'"),
                      fee + QStringLiteral("('T901', '测试甲药', 'CSJY', 1, '0901', '盒', 1.5, '甲')"),
                      fee + QStringLiteral("('T902', '测试乙药', 'CSYY', 1, '090101', '盒', 2, '乙')"),
                      fee + QStringLiteral("('T903', '测试治疗', 'CSZL', 2, '0901', '次', 30, '甲')"),
                      fee + QStringLiteral("('T904', '测试''%_药', 'CSTS', 1, '0902', '瓶', 4, '丙')")},
                     {}});
    }
};

TEST_P(FeeMappingTest, UploadedMappingsOnlyStop)
{
    // Columns: MapID, FeeID, YBFeeID, MapSign, StopSign, OpID.
    const QStringList start = {"100|7|X000007|0|0|yb01", "101|8|X000008|1|0|yb01", "102|8|X000009|1|1|yb01"};
    // Each list is the one before with one change: 103 added, then 100 remapped to X000011, then
    // 101 stopped.
    QStringList added = start;
    added << "103|9|X000010|0|0|yb01";
    QStringList remapped = added;
    remapped[0] = "100|7|X000011|0|0|yb01";
    QStringList stopped = remapped;
    stopped[1] = "101|8|X000008|1|1|yb01";
    // The insert sends MapSign 1, yet row 103 holds 0. The refusal for a MapSign update is the
    // field's name, and every refused case repeats the list before it.
    RunCases({
        Edit("a new mapping is local and numbered, whatever MapSign the client sent", HarnessAction::Insert,
             {{"MapID", rtl::Null()}, {"FeeID", 9}, {"YBFeeID", "X000010"}, {"MapSign", 1}, {"StopSign", 0}},
             {}, "", added),
        Edit("an unknown catalogue item", HarnessAction::Insert,
             {{"MapID", rtl::Null()}, {"FeeID", 9}, {"YBFeeID", "X999999"}}, {}, "医保项目 X999999 不存在",
             added),
        Edit("an unknown hospital item", HarnessAction::Insert,
             {{"MapID", rtl::Null()}, {"FeeID", 99999}, {"YBFeeID", "X000010"}}, {}, "收费项目 99999 不存在",
             added),
        Edit("without 102060", HarnessAction::Insert,
             {{"MapID", rtl::Null()}, {"FeeID", 9}, {"YBFeeID", "X000012"}}, {}, Mapping, added,
             Insurance({QStringLiteral("102010")})),
        Edit("a local mapping is edited", HarnessAction::Update, {{"YBFeeID", "X000011"}},
             {{"MapID", 100}, {"YBFeeID", "X000007"}}, "", remapped),
        Edit("no client uploads one", HarnessAction::Update, {{"MapSign", 1}},
             {{"MapID", 100}, {"MapSign", 0}}, "MapSign", remapped),
        Edit("an uploaded mapping is not edited", HarnessAction::Update, {{"YBFeeID", "X000011"}},
             {{"MapID", 101}, {"YBFeeID", "X000008"}}, "已上传的医保对应只能停用", remapped),
        Edit("nor stopped along with an edit", HarnessAction::Update,
             {{"YBFeeID", "X000011"}, {"StopSign", 1}},
             {{"MapID", 101}, {"YBFeeID", "X000008"}, {"StopSign", 0}}, "已上传的医保对应只能停用", remapped),
        Edit("nor deleted", HarnessAction::Delete, {}, {{"MapID", 101}}, "已上传的医保对应只能停用",
             remapped),
        Edit("but stopped", HarnessAction::Update, {{"StopSign", 1}}, {{"MapID", 101}, {"StopSign", 0}}, "",
             stopped),
        Edit("and never started again", HarnessAction::Update, {{"StopSign", 0}},
             {{"MapID", 102}, {"StopSign", 1}}, "已上传的医保对应只能停用", stopped),
        Edit("a local mapping is deleted", HarnessAction::Delete, {}, {{"MapID", 103}}, "",
             {stopped[0], stopped[1], stopped[2]}),
    });
}

TEST_P(FeeMappingTest, CatalogueBySignTypeAndText)
{
    // Rows read back as YBFeeID, name, pinyin, FeeSign, StatTypeID, an empty column, unit, price
    // and level.
    const QString t901 = QStringLiteral("T901|测试甲药|CSJY|1|0901||盒|1.5|甲");
    const QString t902 = QStringLiteral("T902|测试乙药|CSYY|1|090101||盒|2|乙");
    const QString t903 = QStringLiteral("T903|测试治疗|CSZL|2|0901||次|30|甲");
    const QString t904 = QStringLiteral("T904|测试'%_药|CSTS|1|0902||瓶|4|丙");
    // A type matches itself, the types below it and those above it: 0901 finds 0901 and 090101,
    // 090101 also finds 0901, and 09 finds every item.
    RunCases({
        Search("code prefix, any case, both signs", 0, "", "t9", {t901, t902, t903, t904}),
        Search("drugs", 1, "", "T9", {t901, t902, t904}),
        Search("treatments", 2, "", "T9", {t903}),
        Search("drugs of a type and below it", 1, "0901", "T9", {t901, t902}),
        Search("a third level finds the types above it", 1, "090101", "T9", {t901, t902}),
        Search("a first level finds all below", 0, "09", "", {t901, t902, t903, t904}),
        Search("a type with nothing", 0, "0903", "T9", {}),
        Search("pinyin prefix", 0, "", "cst", {t904}),
        Search("part of the name", 0, "", "乙药", {t902}),
        Search("a quote is a quote", 0, "", "测试'", {t904}),
        Search("a percent sign is no wildcard", 0, "", "%", {t904}),
        Search("SQL is text", 0, "", "' OR '1'='1", {}),
    });
}

// Runs every FeeMappingTest case on both database kinds.
INSTANTIATE_TEST_SUITE_P(Db, FeeMappingTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
