// Copying lines of an old prescription and saving a prescription as an agreed prescription on
// SQLite and PostgreSQL: what each refuses, in Chinese and writing nothing, what a copy and a
// template hold, that the copy belongs to its maker alone, that the pick dialog's query
// (shared or the office's own groups of the type) lists the new template, and doctors saving
// templates at the same moment.

#include "tests/server/services/Clinic/ClinicRecipeFixture.h"
#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/TestHashers.h"

#include "platform/rtl/Currency.h"

#include <QMutex>
#include <QSet>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Fixture for copying and save-as, run once per backend by the instantiation at the end; it
// replaces the hasher and adds a price lookup for building expected amounts.
class RecipeCopyTest : public ClinicRecipeHarness
{
protected:
    // The assignment comes before the base SetUp call, so the harness set-up that follows runs
    // with the CountingHasher already in place.
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>(); // the doctors of the race log in one by one
        ClinicRecipeHarness::SetUp();
    }
    // The item's outpatient price as the server keeps it.
    rtl::Currency Price(int feeID)
    {
        // FeeID is bound as a parameter and the first cell is parsed into a Currency, so expected
        // amounts such as Price(1) * 2 are worked out in Currency and printed with its ToString,
        // not as doubles.
        return rtl::Currency::Parse(
            Rows(QStringLiteral("SELECT CPrice FROM Base_ItemInfo WHERE FeeID = ?"), {feeID}).value(0));
    }
};

// Builds one call of Pro_Clin_RecMaster_Copy, taking the office and operator inputs from the
// caller; lines is the comma-separated DetailIDList such as "2,1". An empty refusal means the call
// must pass, and RecipeID goes in as 0 with the copy's number, e.g. 11, expected among the
// outputs.
HarnessCase Copy(std::string name, const HarnessCaller& caller, int oldRecipe, const QString& clinID,
                 const QString& lines, QString refusal = {}, HarnessValues outputs = {},
                 std::vector<HarnessRows> after = {})
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = caller;
    c.Target = QStringLiteral("Pro_Clin_RecMaster_Copy");
    c.Inputs = {{QStringLiteral("OldRecipeID"), oldRecipe},    {QStringLiteral("ClinID"), clinID},
                {QStringLiteral("OfficeID"), caller.OfficeID}, {QStringLiteral("OpID"), caller.OpID},
                {QStringLiteral("DetailIDList"), lines},       {QStringLiteral("RecipeID"), 0}};
    c.Refusal = std::move(refusal);
    c.Outputs = std::move(outputs);
    c.After = std::move(after);
    return c;
}

// Same pattern for Pro_Clin_RecMaster_SaveAs, but it sends only the prescription number and the
// caller's OpID; GroupID goes in as 0 and the new group's number is expected among the outputs.
HarnessCase SaveAs(std::string name, const HarnessCaller& caller, int recipe, QString refusal = {},
                   HarnessValues outputs = {}, std::vector<HarnessRows> after = {})
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = caller;
    c.Target = QStringLiteral("Pro_Clin_RecMaster_SaveAs");
    c.Inputs = {{QStringLiteral("RecipeID"), recipe},
                {QStringLiteral("OpID"), caller.OpID},
                {QStringLiteral("GroupID"), 0}};
    c.Refusal = std::move(refusal);
    c.Outputs = std::move(outputs);
    c.After = std::move(after);
    return c;
}

// Pairs a header query with its expected rows, each row holding the six columns joined by '|'. R1
// + "|10|1002|mz02|mz02|0" reads as ClinID R1, RecTypeID 10, OfficeID 1002, DoctorID and CountOpID
// mz02, ChargeSign 0.
HarnessRows Header(int recipe, QStringList expected)
{
    return {QStringLiteral(
                "SELECT ClinID, RecTypeID, OfficeID, DoctorID, CountOpID, ChargeSign FROM Clin_RecMaster "
                "WHERE RecipeID = %1")
                .arg(recipe),
            std::move(expected)};
}

} // namespace

TEST_P(RecipeCopyTest, CopiesTheTickedLinesIntoANewPrescriptionOfItsMaker)
{
    // Recipe 1 (mz02's, R1) has line 1 (item 1, 2, SeqID 1) and line 2 (item 2, 1, SeqID 3);
    // recipe 2 is charged with line 3 (item 1, 1).
    const QString line1 = QStringLiteral("1|1|2|%1|%2").arg(Price(1).ToString(), (Price(1) * 2).ToString());
    const QString line2 = QStringLiteral("2|2|1|%1|%1").arg(Price(2).ToString());
    // After both copies there are 8 headers and 12 is the highest number, so any header written by
    // a refused call would raise the count or the maximum.
    const HarnessRows nothingMore{QStringLiteral("SELECT COUNT(*), MAX(RecipeID) FROM Clin_RecMaster"),
                                  {QStringLiteral("8|12")}};
    const auto lines = [](int recipe) {
        return QStringLiteral(
                   "SELECT SeqID, FeeID, Quan, CPrice, SumPrice FROM Clin_RecDetail WHERE RecipeID = %1 "
                   "ORDER BY SeqID")
            .arg(recipe);
    };
    // Cases run in list order on one database, so the refusals see numbers 11 and 12 already
    // taken. The ClinID with a quote must draw the ordinary not-found-or-returned refusal and
    // write nothing. The cashier's refusal must also leave the Clin_RecMaster counter at 12, so a
    // refused call uses up no number.
    RunCases({
        Copy("the ticked lines in their old order", Doctor, 1, R1, QStringLiteral("2,1"), {},
             {{QStringLiteral("RecipeID"), 11}},
             {Header(11, {R1 + QStringLiteral("|10|1002|mz02|mz02|0")}), {lines(11), {line1, line2}}}),
        Copy("a colleague copies a charged one into his visit", Colleague, 2, R3, QStringLiteral("3"), {},
             {{QStringLiteral("RecipeID"), 12}},
             {Header(12, {R3 + QStringLiteral("|10|1003|mz03|mz03|0")}),
              {lines(12), {QStringLiteral("1|1|1|%1|%1").arg(Price(1).ToString())}}}),
        Copy("a line of another prescription", Doctor, 1, R1, QStringLiteral("1,3"),
             QStringLiteral("处方明细 3 不属于处方 1"), {}, {nothingMore}),
        Copy("into a returned visit", Doctor, 1, R2, QStringLiteral("1"),
             QStringLiteral("挂号记录 202612130001 不存在或已退号")),
        Copy("a number holding a quote", Doctor, 1, QStringLiteral("2026'0001"), QStringLiteral("1"),
             QStringLiteral("不存在或已退号"), {}, {nothingMore}),
        Copy("from a withdrawn one", Doctor, 5, R1, QStringLiteral("1"), QStringLiteral("处方 5 已作废")),
        Copy("from none", Doctor, 99, R1, QStringLiteral("1"), QStringLiteral("处方 99 不存在")),
        Copy("nothing ticked", Doctor, 1, R1, QString(), QStringLiteral("请选择要复制的处方明细")),
        Copy("a list that is no list", Doctor, 1, R1, QStringLiteral("1,x"),
             QStringLiteral("处方明细号 x 无效")),
        Copy("without a prescription right", NoRecipeRight, 1, R3, QStringLiteral("1"),
             QStringLiteral("没有处方权，不能复制处方")),
        Copy("a cashier runs none", Cashier, 1, R1, QStringLiteral("1"), QStringLiteral("4021,4025"), {},
             {nothingMore,
              {QStringLiteral("SELECT LastValue FROM Sys_Counter WHERE CounterName = 'Clin_RecMaster'"),
               {QStringLiteral("12")}}}),
        // The copy is its maker's: another doctor changes none of its lines.
        ChangeCase("a second doctor's edit of the copy", Colleague, HarnessAction::Update,
                   QStringLiteral("Pro_Clin_RecDetail_Query"), {{QStringLiteral("Quan"), 5}},
                   {{QStringLiteral("RecDetailID"), 11}, {QStringLiteral("Quan"), 2}},
                   QStringLiteral("此处方不允许当前用户修改"),
                   {{QStringLiteral("SELECT Quan FROM Clin_RecDetail WHERE RecDetailID = 11"),
                     {QStringLiteral("2")}}}),
        ChangeCase("its maker's edit", Doctor, HarnessAction::Update,
                   QStringLiteral("Pro_Clin_RecDetail_Query"), {{QStringLiteral("Quan"), 5}},
                   {{QStringLiteral("RecDetailID"), 11}, {QStringLiteral("Quan"), 2}}, {},
                   {{QStringLiteral("SELECT Quan FROM Clin_RecDetail WHERE RecDetailID = 11"),
                     {QStringLiteral("5")}}}),
    });
}

TEST_P(RecipeCopyTest, SaveAsMakesAnAgreedPrescriptionOfTheOffice)
{
    // The first number save-as should hand out is one past the greatest GroupID, or 1 on an empty
    // table through COALESCE. For example, a greatest of 7 gives "8".
    const QString next = QString::number(
        Rows(QStringLiteral("SELECT COALESCE(MAX(GroupID), 0) + 1 FROM Base_RecipeGroupMaster"))
            .value(0)
            .toInt());
    // Checked after refusals: no group numbered next or higher may exist, so a refused save that
    // still wrote a group fails here.
    const HarnessRows noGroup{
        QStringLiteral("SELECT COUNT(*) FROM Base_RecipeGroupMaster WHERE GroupID >= %1").arg(next),
        {QStringLiteral("0")}};
    LoadFixture(
        {{QStringLiteral("UPDATE Clin_RecMaster SET GroupName = '感冒方', Quan = 3, ExtendSign = 5, "
                         "RecMemo = '饭后' WHERE RecipeID = 1"),
          QStringLiteral("UPDATE Clin_RecDetail SET DrugUse = '口服', Frequency = '每日三次', ZYQuan = 0.5 "
                         "WHERE RecDetailID = 1")},
         {}});
    RunCases({
        SaveAs("an application form", Doctor, 4, QStringLiteral("申请单不能存为协定处方模板"), {}, {noGroup}),
        SaveAs("a withdrawn one", Doctor, 5, QStringLiteral("处方 5 已作废")),
        SaveAs("one without lines", Doctor, 6, QStringLiteral("处方 6 没有明细"), {}, {noGroup}),
        SaveAs("none", Doctor, 99, QStringLiteral("处方 99 不存在")),
        SaveAs("a cashier runs none", Cashier, 1, QStringLiteral("4021,4025"), {}, {noGroup}),
        SaveAs("the doctor's prescription", Doctor, 1, {}, {{QStringLiteral("GroupID"), next.toInt()}},
               {{QStringLiteral(
                     "SELECT RecTypeID, GroupName, OfficeID, OfficeName, Quan, ExtendSign, Memo, OpID FROM "
                     "Base_RecipeGroupMaster WHERE GroupID = %1")
                     .arg(next),
                 {QStringLiteral("10|感冒方|1002|") +
                  Rows(QStringLiteral("SELECT OfficeName FROM Sys_Office WHERE OfficeID = '1002'")).value(0) +
                  QStringLiteral("|3|101|饭后|mz02")}},
                {QStringLiteral(
                     "SELECT SeqID, FeeID, Quan, ZYQuan, Usage, Frequency FROM Base_RecipeGroupDetail "
                     "WHERE GroupID = %1 ORDER BY SeqID")
                     .arg(next),
                 {QStringLiteral("1|1|2|0.5|口服|每日三次"), QStringLiteral("2|2|1|0||")}}}),
    });

    // The doctor's pick dialog reads the office's own and the shared groups of the type.
    Service = QStringLiteral("OzyService_Base");
    // Reads GroupName through the Base service in the doctor's session, so the new template must
    // pass the filter that service applies to this caller; if it is missing, the list is printed.
    const QStringList listed =
        ReadColumn(QStringLiteral("Base_RecipeGroupMaster"), {}, Doctor, QStringLiteral("GroupName"));
    EXPECT_TRUE(listed.contains(QStringLiteral("感冒方"))) << listed.join(u'|').toStdString();
    // Confirms from the table that the group meets the dialog's condition: office 1002 or the
    // shared empty office, and type 10.
    EXPECT_EQ(Rows(QStringLiteral(
                       "SELECT COUNT(*) FROM Base_RecipeGroupMaster WHERE (OfficeID = '1002' OR OfficeID "
                       "= '') AND RecTypeID = '10' AND GroupID = %1")
                       .arg(next)),
              QStringList{QStringLiteral("1")});
}

TEST_P(RecipeCopyTest, DoctorsSavingTemplatesAtOnceEachGetTheirOwnNumbers)
{
    // A group the editor numbered past the greatest: the templates number on after it.
    LoadFixture({{QStringLiteral("INSERT INTO Base_RecipeGroupMaster (GroupID, RecTypeID, GroupName, IME_PY, "
                                 "OfficeID, OfficeName, Quan, ExtendSign, Memo, OpID) VALUES (900, '10', "
                                 "'编辑器的', '', '1002', '', 1, '', '', 'mz02')")},
                 {}});
    // Eight doctors over three rounds give 24 saves, all of recipe 1, so each template should hold
    // the same two lines.
    constexpr int doctors = 8;
    constexpr int rounds = 3;
    // One client per doctor, all of office 1002 with the single code 4021; each Run below hands
    // the lambda to every client.
    ConcurrentClients station(*m_server, doctors, Service, QStringLiteral("1002"), {QStringLiteral("4021")});
    QStringList groups;
    // Guards groups, because the lambda runs for several clients and each appends the GroupID it
    // got back.
    QMutex lock;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        station.Run([&](ConcurrentClient& c) {
            da::TDADataParameterArray out;
            // GroupID goes in as 0; the number the server chose comes back in out and is appended
            // as a string under the lock.
            c.Execute(QStringLiteral("Pro_Clin_RecMaster_SaveAs"),
                      {{QStringLiteral("RecipeID"), 1}, {QStringLiteral("GroupID"), 0}}, out);
            const QMutexLocker locked(&lock);
            groups << rtl::VarToStr(ConcurrentClient::Output(out, QStringLiteral("GroupID")));
        });
        EXPECT_TRUE(station.Errors().isEmpty()) << station.Errors().join(u'\n').toStdString();
    }
    const int saved = doctors * rounds;
    EXPECT_EQ(groups.size(), saved);
    // There are 24 returned numbers and all must be distinct, so two doctors given the same number
    // would shrink the set.
    EXPECT_EQ(QSet<QString>(groups.begin(), groups.end()).size(), saved) << groups.join(u',').toStdString();
    // A count of 24 with a least of 901 and a greatest of 924 means the numbers run on from the
    // fixture's 900 with no gap and no repeat.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), MIN(GroupID), MAX(GroupID) FROM Base_RecipeGroupMaster "
                                  "WHERE GroupID > 900")),
              QStringList{QStringLiteral("%1|901|%2").arg(saved).arg(900 + saved)});
    // Recipe 1 has two lines: every template holds both, each line under a number of its own.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT DetailID), COUNT(DISTINCT GroupID) FROM "
                                  "Base_RecipeGroupDetail WHERE GroupID > 900")),
              QStringList{QStringLiteral("%1|%1|%2").arg(2 * saved).arg(saved)});
}

// Each TEST_P above runs twice, on SQLite and on PostgreSQL, with instances named through
// BackendName.
INSTANTIATE_TEST_SUITE_P(Db, RecipeCopyTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
