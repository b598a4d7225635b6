// The agreed prescriptions on the server: clinic and ward sessions keep their own office's
// prescriptions only (the office stamped on insert, another office's master or line refused),
// other holders of 102040 keep every one, line numbers follow the largest, the price column
// follows the reader's use mode, and a batch of moves is written whole or not at all.

#include "tests/server/support/ProcedureHarness.h"

#include "platform/dataaccess/remote/DAWire.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Builds a caller with the given operator and office. The access list defaults to 102040 alone,
// the access these cases need to keep prescriptions; pass another list to test a caller without
// it.
HarnessCaller Caller(const char* op, const char* office, QStringList accesses = {QStringLiteral("102040")})
{
    HarnessCaller c;
    c.OpID = QString::fromLatin1(op);
    c.OfficeID = QString::fromLatin1(office);
    c.Accesses = std::move(accesses);
    return c;
}

const QString Master = QStringLiteral("Base_RecipeGroupMaster");
const QString Detail = QStringLiteral("Base_RecipeGroupDetail");

// Expected state of one master row, with fields joined by '|' as
// GroupName|OfficeID|OfficeName|OpID. For example, "共享处方|||wj01" is a row with empty office and
// office name, last written by wj01.
HarnessRows MasterRow(int groupID, QStringList rows)
{
    return {QStringLiteral(
                "SELECT GroupName, OfficeID, OfficeName, OpID FROM Base_RecipeGroupMaster WHERE GroupID = %1")
                .arg(groupID),
            std::move(rows)};
}

// Expected lines of one group as DetailID|SeqID, ordered by DetailID, so a case can check which
// number each line holds.
HarnessRows Lines(int groupID, QStringList rows)
{
    return {QStringLiteral(
                "SELECT DetailID, SeqID FROM Base_RecipeGroupDetail WHERE GroupID = %1 ORDER BY DetailID")
                .arg(groupID),
            std::move(rows)};
}

} // namespace

// Each test here runs once per backend, through the instantiation at the end of the file.
class RecipeGroupTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        ProcedureHarness::SetUp();
        // Set after the base SetUp, so every case here goes to OzyService_Base.
        Service = QStringLiteral("OzyService_Base");
    }

    // Two updates of "SeqID" in one delta, as the client's move sends them; the refusal text,
    // empty when the batch went through.
    QString SwapBatch(const HarnessCaller& caller, int firstID, int firstSeq, int secondID, int secondSeq)
    {
        // Both changes go into one delta and one UpdateData call, so the server receives them as a
        // single batch.
        da::TDADelta delta;
        delta.LogicalName = Detail;
        // OldValues and NewValues are positional to FieldNames, so each holds {DetailID, SeqID}.
        // DetailID is the key that picks the row.
        delta.KeyFieldNames = {QStringLiteral("DetailID")};
        delta.FieldNames = {QStringLiteral("DetailID"), QStringLiteral("SeqID")};
        // One update that moves a line's number from before to after, with only SeqID marked as
        // changed.
        auto change = [](int id, int before, int after) {
            da::TDADeltaChange c;
            c.ChangeType = da::TDAChangeType::ctUpdate;
            c.OldValues = {id, before};
            c.NewValues = {id, after};
            c.ChangedFields = {QStringLiteral("SeqID")};
            return c;
        };
        delta.Changes.push_back(change(firstID, firstSeq, secondSeq));
        delta.Changes.push_back(change(secondID, secondSeq, firstSeq));
        try {
            // The first failed result decides the answer. A failure with an empty message still
            // returns "(failed)", because an empty string here means success.
            const auto results = da::DecodeChangeResults(
                Services().UpdateData(Service, da::EncodeDelta(delta), caller.Info()));
            for (const auto& r : results)
                if (r.Failed)
                    return r.Message.isEmpty() ? QStringLiteral("(failed)") : r.Message;
        } catch (const rtl::Exception& e) {
            // A refusal raised as an exception is reported the same way, as its message.
            return e.Message();
        }
        return {};
    }
};

// Group 3 is the internal clinic's (1001), 4 the surgical clinic's (1002), 6 the internal
// ward's (2001), 1 a shared one.
TEST_P(RecipeGroupTest, ClinicAndWardSessionsKeepTheirOwnOfficeOnly)
{
    // Clinic 1001, ward 2001, and office 0702, which is neither, all hold 102040.
    const HarnessCaller clinic = Caller("mz01", "1001");
    const HarnessCaller ward = Caller("ys01", "2001");
    const HarnessCaller pricing = Caller("wj01", "0702");
    // Cases run in order on shared data. After "clinic edits its own" renames group 3 to 高血压,
    // later cases expect that name. The clinic's insert sent office 1002 but is stored as 1001
    // with the session's office name and operator. Office 0702 may insert with an empty office.
    // When it edits group 4, the office 1002 stays and OpID becomes wj01. The clinic's new line in
    // group 3, sent without a number, follows 6|1 and 7|2 as 3.
    RunCases({
        ChangeCase(
            "clinic insert takes the session's office, whatever was sent", clinic, HarnessAction::Insert,
            Master,
            {{"GroupID", 100}, {"RecTypeID", "1001"}, {"GroupName", "门诊新处方"}, {"OfficeID", "1002"}}, {},
            "", {MasterRow(100, {"门诊新处方|1001|内科门诊|mz01"})}),
        ChangeCase("ward insert with no office", ward, HarnessAction::Insert, Master,
                   {{"GroupID", 101}, {"RecTypeID", "1001"}, {"GroupName", "病区新处方"}}, {}, "",
                   {MasterRow(101, {"病区新处方|2001|内科病区|ys01"})}),
        ChangeCase("other office keeps what it sends", pricing, HarnessAction::Insert, Master,
                   {{"GroupID", 102}, {"RecTypeID", "1001"}, {"GroupName", "共享处方"}, {"OfficeID", ""}}, {},
                   "", {MasterRow(102, {"共享处方|||wj01"})}),
        ChangeCase("clinic edits its own", clinic, HarnessAction::Update, Master, {{"GroupName", "高血压"}},
                   {{"GroupID", 3}, {"GroupName", "高血压维持"}, {"OfficeID", "1001"}}, "",
                   {MasterRow(3, {"高血压|1001|内科门诊|mz01"})}),
        ChangeCase("clinic edits another clinic's", clinic, HarnessAction::Update, Master,
                   {{"GroupName", "x"}}, {{"GroupID", 4}, {"GroupName", "外伤抗感染"}, {"OfficeID", "1002"}},
                   "科室不允许修改", {MasterRow(4, {"外伤抗感染|1002|外科门诊|mz02"})}),
        ChangeCase("clinic edits a shared one", clinic, HarnessAction::Update, Master, {{"GroupName", "x"}},
                   {{"GroupID", 1}, {"GroupName", "上呼吸道感染"}, {"OfficeID", ""}}, "科室不允许修改",
                   {MasterRow(1, {"上呼吸道感染|||admin"})}),
        ChangeCase("clinic moves its own to another office", clinic, HarnessAction::Update, Master,
                   {{"OfficeID", "1002"}}, {{"GroupID", 3}, {"OfficeID", "1001"}}, "科室不允许修改",
                   {MasterRow(3, {"高血压|1001|内科门诊|mz01"})}),
        ChangeCase("ward deletes a clinic's", ward, HarnessAction::Delete, Master, {},
                   {{"GroupID", 3}, {"OfficeID", "1001"}}, "科室不允许修改",
                   {MasterRow(3, {"高血压|1001|内科门诊|mz01"})}),
        ChangeCase("other office edits a clinic's", pricing, HarnessAction::Update, Master,
                   {{"GroupName", "外伤"}}, {{"GroupID", 4}, {"GroupName", "外伤抗感染"}}, "",
                   {MasterRow(4, {"外伤|1002|外科门诊|wj01"})}),
        ChangeCase("without 102040", Caller("yf01", "4001", {QStringLiteral("2020")}), HarnessAction::Update,
                   Master, {{"GroupName", "x"}}, {{"GroupID", 1}, {"GroupName", "上呼吸道感染"}}, "权限",
                   {MasterRow(1, {"上呼吸道感染|||admin"})}),
        ChangeCase("a master that still has lines", pricing, HarnessAction::Delete, Master, {},
                   {{"GroupID", 2}, {"OfficeID", ""}}, "请先删除明细",
                   {MasterRow(2, {"急性支气管炎|||admin"})}),
        // Lines follow their group's office.
        ChangeCase("clinic adds a line to its own", clinic, HarnessAction::Insert, Detail,
                   {{"DetailID", 200}, {"GroupID", 3}, {"FeeID", 1}, {"Quan", 1}}, {}, "",
                   {Lines(3, {"6|1", "7|2", "200|3"})}),
        ChangeCase("clinic adds a line to another clinic's", clinic, HarnessAction::Insert, Detail,
                   {{"DetailID", 201}, {"GroupID", 4}, {"FeeID", 1}, {"Quan", 1}}, {}, "科室不允许修改",
                   {Lines(4, {"8|1", "9|2"})}),
        ChangeCase("ward deletes a line of a shared one", ward, HarnessAction::Delete, Detail, {},
                   {{"DetailID", 1}, {"GroupID", 1}}, "科室不允许修改", {Lines(1, {"1|1", "2|2", "3|3"})}),
        ChangeCase("a line of an unknown item", pricing, HarnessAction::Insert, Detail,
                   {{"DetailID", 202}, {"GroupID", 1}, {"FeeID", 999999}}, {}, "药品 999999 不存在",
                   {Lines(1, {"1|1", "2|2", "3|3"})}),
    });
}

// After a deletion the record count + 1 would repeat the last number.
TEST_P(RecipeGroupTest, NewLineTakesTheLargestNumberPlusOne)
{
    // Office 0702 keeps every office's groups, so only the numbering is exercised here.
    const HarnessCaller pricing = Caller("wj01", "0702");
    RunCases({
        ChangeCase("delete the middle line", pricing, HarnessAction::Delete, Detail, {},
                   {{"DetailID", 2}, {"GroupID", 1}}, "", {Lines(1, {"1|1", "3|3"})}),
        ChangeCase("a line without a number", pricing, HarnessAction::Insert, Detail,
                   {{"DetailID", 300}, {"GroupID", 1}, {"FeeID", 5}, {"Quan", 1}}, {}, "",
                   {Lines(1, {"1|1", "3|3", "300|4"})}),
        ChangeCase("a line with its number kept", pricing, HarnessAction::Insert, Detail,
                   {{"DetailID", 301}, {"GroupID", 1}, {"SeqID", 9}, {"FeeID", 5}, {"Quan", 1}}, {}, "",
                   {Lines(1, {"1|1", "3|3", "300|4", "301|9"})}),
        ChangeCase("the first line of an empty group", pricing, HarnessAction::Insert, Detail,
                   {{"DetailID", 302}, {"GroupID", 102}, {"FeeID", 5}, {"Quan", 1}}, {},
                   "协定处方 102 不存在", {}),
    });
}

TEST_P(RecipeGroupTest, PriceFollowsTheUseModeAndStoppedItemsAreNotTicked)
{
    // Only group 3's lines are left, and item 17 gets three distinct prices (10, 11 and 12), so
    // each use mode shows which column it read.
    LoadFixture(
        {{QStringLiteral("DELETE FROM Base_RecipeGroupDetail WHERE GroupID <> 3"),
          QStringLiteral("UPDATE Base_ItemInfo SET Price = 10, CPrice = 11, HPrice = 12 WHERE FeeID = 17")},
         {}});
    // DetailID|GroupID|SeqID|FeeID|FeeName|Spec|Unit|ZYQuan|Quan|Usage|Frequency|Price|SelectFlag|Memo
    auto read = [](std::string name, int mode, const char* price) {
        HarnessCase c;
        c.Name = std::move(name);
        c.Caller = Caller("mz01", "1001");
        c.Action = HarnessAction::Read;
        c.Target = Detail;
        // UseMode picks the price column read for item 17: 0 gives Price 10, 1 gives CPrice 11 and
        // 2 gives HPrice 12, as the three cases below expect.
        c.Inputs = {{QStringLiteral("UseMode"), mode}};
        // Item 194, whose memo marks it as stopped, has SelectFlag 0 and the same price 152.099 in
        // every mode. Item 17 has SelectFlag 1.
        c.ReadRows = QStringList{
            QStringLiteral("6|3|1|194|氨氯地平胶囊|0.25g|盒|0|1|口服|每日一次|152.099|0|已停用药品"),
            QStringLiteral("7|3|2|17|头孢拉定片|0.5g|盒|0|1|口服|每日一次|%1|1|").arg(QLatin1String(price))};
        return c;
    };
    RunCases({read("maintenance", 0, "10"), read("outpatient", 1, "11"), read("inpatient", 2, "12")});
}

TEST_P(RecipeGroupTest, AMoveIsWrittenWholeOrNotAtAll)
{
    const HarnessCaller clinic = Caller("mz01", "1001");
    EXPECT_EQ(SwapBatch(clinic, 6, 1, 7, 2), QString());
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT DetailID, SeqID FROM Base_RecipeGroupDetail WHERE GroupID = 3 ORDER BY DetailID")),
              (QStringList{QStringLiteral("6|2"), QStringLiteral("7|1")}));
    // The second change is another clinic's line: the first, accepted by itself, is undone too.
    EXPECT_NE(SwapBatch(clinic, 6, 2, 8, 1), QString());
    EXPECT_EQ(
        Rows(QStringLiteral(
            "SELECT DetailID, SeqID FROM Base_RecipeGroupDetail WHERE DetailID IN (6, 8) ORDER BY DetailID")),
        (QStringList{QStringLiteral("6|2"), QStringLiteral("8|1")}));
}

// Both backends run every test. BackendName gives each instance its name.
INSTANTIATE_TEST_SUITE_P(Db, RecipeGroupTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
