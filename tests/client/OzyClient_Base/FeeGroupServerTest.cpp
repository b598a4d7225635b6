// Charge groups against the reference server in process, on both databases: who may write the
// groups and lines of a recipe type (administrator, its executing office, another office, a user
// without the right) as the client shows it and as the server enforces it, the lines' amount,
// and the ticked lines a doctor takes.

#include "tests/client/OzyClient_Base/FeeGroupFixture.h"

#include "client/OzyClient_Base/core/BaseFeeGroup.h"
#include "client/OzyClient_Base/core/BaseRecipeType.h"

#include "platform/rtl/Exceptions.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Adds operator yx01 in office 6002, copying IsAdmin, RecSign and PassHash from yj01, so yx01 logs
// in as yj01 does but is placed in another office, and puts it in work group 19.
class FeeGroupServer : public FeeGroupFixture
{
protected:
    void SetUp() override
    {
        FeeGroupFixture::SetUp();
        // When the base setup skipped or failed there is no server to write into, so the inserts
        // are not attempted.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A technician of the imaging office, in the medical technicians' group.
        Exec(QStringLiteral("INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) "
                            "SELECT 'yx01', '影像技师', '6002', IsAdmin, RecSign, PassHash FROM Sys_Op "
                            "WHERE OpID = 'yj01'"));
        // LogIn reads yx01's access codes from the powers of the work groups it is in, so this row
        // is what gives yx01 that group's codes.
        Exec(QStringLiteral("INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('19', 'yx01')"));
    }
    void TearDown() override
    {
        // Lines go first, then groups, then types: each one is bound to the next as its master, so
        // a dependent is destroyed while its master still exists, before the fixture logs out and
        // restores the globals.
        lines.reset();
        groups.reset();
        types.reset();
        FeeGroupFixture::TearDown();
    }

    // The types, groups and lines bound as the view binds them, on the type and group given.
    void Open(const QString& recTypeID, int groupID)
    {
        // Open is called once per case within a test, so the previous chain is dropped in
        // dependent-first order before a new one is built.
        lines.reset();
        groups.reset();
        types.reset();
        types = std::make_unique<TcdBaseRecipeType>(nullptr);
        groups = std::make_unique<TcdBaseFeeGroupMaster>(nullptr);
        lines = std::make_unique<TcdBaseFeeGroupDetail>(nullptr);
        // The chain is types → groups by RecTypeID → lines by GroupID; locating a row in one level
        // selects the rows of the next.
        groups->BindMaster(types.get(), QStringLiteral("RecTypeID"));
        lines->BindMaster(groups.get(), QStringLiteral("GroupID"));
        types->OpenApplyTypes();
        ASSERT_TRUE(types->Locate(QStringLiteral("RecTypeID"), recTypeID, {}));
        types->TriggerScroll();
        ASSERT_TRUE(groups->Locate(QStringLiteral("GroupID"), groupID, {}));
        groups->TriggerScroll();
        // Every test edits or reads the current line, so the chosen group must have at least one.
        ASSERT_FALSE(lines->Eof());
    }

    std::unique_ptr<TcdBaseRecipeType> types;
    std::unique_ptr<TcdBaseFeeGroupMaster> groups;
    std::unique_ptr<TcdBaseFeeGroupDetail> lines;
};

// Runs a post and returns the message of any exception it throws; an empty result means the post
// went through.
QString Refusal(const std::function<void()>& post)
{
    try {
        post();
    } catch (const std::exception& e) {
        return rtl::ExceptionMessage(e);
    }
    return QString();
}

} // namespace

// "3001" is carried out by the laboratory (6001), "2001" by the imaging office (6002).
TEST_P(FeeGroupServer, OnlyAdministratorsAndTheExecutingOfficeWriteGroupsAndLines)
{
    // `allowed` is the expected answer for all six Can* checks and for whether the server accepts
    // both posts.
    struct Case
    {
        const char* user;
        const char* recTypeID;
        int groupID;
        bool allowed;
    } cases[] = {
        {"admin", "3001", 6, true}, {"admin", "2001", 1, true}, {"yj01", "3001", 6, true},
        {"yj01", "2001", 1, false}, {"yx01", "3001", 6, false}, {"yx01", "2001", 1, true},
        {"mz01", "3001", 6, false}, // a clinic doctor without the right
    };
    // Each case logs in afresh; LogIn logs the previous user out first and Open rebuilds the chain
    // under the new user.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " on " + c.recTypeID);
        ASSERT_TRUE(LogIn(QString::fromLatin1(c.user)));
        Open(QString::fromLatin1(c.recTypeID), c.groupID);
        EXPECT_EQ(groups->CanEdit(), c.allowed);
        EXPECT_EQ(groups->CanInsert(), c.allowed);
        EXPECT_EQ(groups->CanDelete(), c.allowed);
        EXPECT_EQ(lines->CanEdit(), c.allowed);
        EXPECT_EQ(lines->CanInsert(), c.allowed);
        EXPECT_EQ(lines->CanDelete(), c.allowed);

        // The server decides alike when the client's test is passed by.
        const QString name = Text(
            QStringLiteral("SELECT GroupName FROM Base_FeeGroupMaster WHERE GroupID = %1").arg(c.groupID));
        // The edits are made even when the Can* checks said no, so the server's own refusal is
        // what is tested. Appending 甲 makes the new name differ from the stored one.
        groups->Table()->Edit();
        groups->SetAsString(QStringLiteral("GroupName"), name + QStringLiteral("甲"));
        const QString groupRefusal = Refusal([&] { groups->Table()->Post(); });
        lines->Table()->Edit();
        lines->SetAsFloat(QStringLiteral("Quan"), 4);
        const QString lineRefusal = Refusal([&] { lines->Table()->Post(); });
        if (c.allowed) {
            EXPECT_EQ(groupRefusal, QString());
            EXPECT_EQ(lineRefusal, QString());
            EXPECT_EQ(Text(QStringLiteral("SELECT GroupName FROM Base_FeeGroupMaster WHERE GroupID = %1")
                               .arg(c.groupID)),
                      name + QStringLiteral("甲"));
            // Puts back the name and sets every line of the group to Quan 1, so a later case on
            // the same group starts from the same rows.
            Exec(QStringLiteral("UPDATE Base_FeeGroupMaster SET GroupName = '%1' WHERE GroupID = %2")
                     .arg(name)
                     .arg(c.groupID));
            Exec(QStringLiteral("UPDATE Base_FeeGroupDetail SET Quan = 1 WHERE GroupID = %1").arg(c.groupID));
            continue;
        }
        EXPECT_FALSE(groupRefusal.isEmpty());
        EXPECT_FALSE(lineRefusal.isEmpty());
        // mz01 is refused for lacking the right, not for its office, so only the office refusals
        // are checked for the office message.
        if (QLatin1String(c.user) != QLatin1String("mz01")) {
            const QString office =
                QStringLiteral("只有执行科室才能修改处方类别 %1").arg(QString::fromLatin1(c.recTypeID));
            EXPECT_TRUE(groupRefusal.contains(office)) << groupRefusal.toStdString();
            EXPECT_TRUE(lineRefusal.contains(office)) << lineRefusal.toStdString();
        }
        // A refused post leaves the row in edit; the Cancel calls at the end of the case drop
        // those edits before the next login.
        EXPECT_TRUE(groups->CanSave()) << "the refused group stays in edit";
        EXPECT_TRUE(lines->CanSave()) << "the refused line stays in edit";
        EXPECT_EQ(Text(QStringLiteral("SELECT GroupName FROM Base_FeeGroupMaster WHERE GroupID = %1")
                           .arg(c.groupID)),
                  name);
        // Counted over the whole table, not just this group.
        EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM Base_FeeGroupDetail WHERE Quan = 4")),
                  QStringLiteral("0"));
        groups->Cancel();
        lines->Cancel();
    }
}

// yj01 is the laboratory operator allowed to write on 3001, group 6.
TEST_P(FeeGroupServer, ANewLineIsPricedAndNumberedByTheServerAndSummedByTheClient)
{
    ASSERT_TRUE(LogIn(QStringLiteral("yj01")));
    Open(QStringLiteral("3001"), 6);
    // Price comes from the server by FeeID; SumPrice is Quan × Price at four decimals, e.g. 2.5 ×
    // 142.9 = 357.25, 0.3333 × 142.9 = 47.62857 → 47.6286, and Quan 0 gives 0.
    struct Case
    {
        int feeID;
        const char* quan;
        const char* price;
        const char* sum;
    } cases[] = {
        {10010, "2.5", "142.9", "357.25"},
        {10010, "0.3333", "142.9", "47.6286"}, // 47.62857 rounded at the fourth decimal
        {10012, "0", "170.48", "0"},
    };
    QStringList ids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quan);
        lines->Table()->Append();
        lines->SetAsInteger(QStringLiteral("FeeID"), c.feeID);
        lines->SetAsFloat(QStringLiteral("Quan"), QString::fromLatin1(c.quan).toDouble());
        lines->Table()->Post();
        // GroupID is not set by the test; it is filled from the bound master's current group.
        EXPECT_EQ(lines->AsString(QStringLiteral("GroupID")), QStringLiteral("6"));
        EXPECT_EQ(lines->AsCurrency(QStringLiteral("Price")),
                  rtl::Currency::Parse(QString::fromLatin1(c.price)));
        EXPECT_EQ(lines->AsCurrency(QStringLiteral("SumPrice")),
                  rtl::Currency::Parse(QString::fromLatin1(c.sum)));
        ids << lines->AsString(QStringLiteral("DetailID"));
    }
    // The query takes group 6's lines with DetailID above 9; equality with ids means the three
    // posted rows carry the server's DetailIDs, in the same order.
    QStringList stored =
        Column(QStringLiteral("SELECT DetailID FROM Base_FeeGroupDetail WHERE GroupID = 6 AND "
                              "DetailID > 9 ORDER BY DetailID"));
    EXPECT_EQ(ids, stored) << "the server's numbers came back into the client's rows";
    EXPECT_EQ(ids.size(), 3);
}

TEST_P(FeeGroupServer, TheTickedLinesAreTakenWithoutWritingTheTicks)
{
    // mz01 may not write the groups, yet it can still tick lines to take them.
    ASSERT_TRUE(LogIn(QStringLiteral("mz01")));
    Open(QStringLiteral("3001"), 5); // lines 6 and 7 ticked, 8 not
    ASSERT_TRUE(lines->Locate(QStringLiteral("DetailID"), 7, {}));
    EXPECT_EQ(lines->SelectedDetailIDs(), QStringLiteral("6,7"));
    EXPECT_EQ(lines->AsInteger(QStringLiteral("DetailID")), 7) << "the cursor stays";

    lines->SetLogChanges(false); // as the pick dialogs keep them
    struct Case
    {
        int detailID;
        int flag;
        const char* selected;
    } cases[] = {{6, 0, "7"}, {8, 1, "7,8"}, {7, 0, "8"}, {6, 1, "6,8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detailID);
        ASSERT_TRUE(lines->Locate(QStringLiteral("DetailID"), c.detailID, {}));
        lines->Table()->Edit();
        lines->SetAsInteger(QStringLiteral("SelectFlag"), c.flag);
        lines->Table()->Post();
        EXPECT_EQ(lines->SelectedDetailIDs(), QString::fromLatin1(c.selected));
    }
    lines->Close(); // closing saves what is pending: nothing
    // The stored flags are still 1, 1, 0 as before the ticks, so none of the posts above reached
    // the server.
    EXPECT_EQ(Column(QStringLiteral(
                  "SELECT SelectFlag FROM Base_FeeGroupDetail WHERE GroupID = 5 ORDER BY DetailID")),
              (QStringList{"1", "1", "0"}));
}

// Each test runs once on SQLite and once on PostgreSQL; BackendName names the instances.
INSTANTIATE_TEST_SUITE_P(Db, FeeGroupServer,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
