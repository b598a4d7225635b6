// Recipe types against the reference server in process, on both databases: the ID rule and
// "ParentID", the six filters as the where clauses the server receives and the rows it sends
// back at the boundary between prescription types ("19...") and application-form types
// ("20..."), and the current row's type members.

#include "tests/client/OzyClient_Base/FeeGroupFixture.h"

#include "client/OzyClient_Base/core/BaseRecipeType.h"

#include "platform/rtl/Exceptions.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Every test here starts logged in as DemoUser, through the shared fixture.
class RecipeTypeServer : public FeeGroupFixture
{
protected:
    void SetUp() override
    {
        FeeGroupFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // An ASSERT in SetUp ends the test before its body when the login is refused.
        ASSERT_TRUE(LogIn(DemoUser));
    }
};

} // namespace

// "" and "110" are refused because they are not whole two-character levels; "1102" is saved with
// parent "11", and "12", a first level, has no parent.
TEST_P(RecipeTypeServer, TheIDIsTwoCharactersALevelAndNamesItsParent)
{
    TcdBaseRecipeType types(nullptr);
    types.OpenRecipeTypes();
    struct Case
    {
        const char* id;
        bool saved;
        const char* parent;
    } cases[] = {
        {"", false, ""},
        {"110", false, ""},
        {"1102", true, "11"},
        {"12", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Each case inserts a new row in the same open data.
        types.Insert();
        types.SetAsString(QStringLiteral("RecTypeID"), QString::fromLatin1(c.id));
        types.SetAsString(QStringLiteral("RecType"), QStringLiteral("测试类别"));
        try {
            types.Save();
            EXPECT_TRUE(c.saved) << "posted";
        } catch (const std::exception& e) {
            EXPECT_FALSE(c.saved) << rtl::ExceptionMessage(e).toStdString();
            EXPECT_EQ(rtl::ExceptionMessage(e), QStringLiteral("处方类别ID必须按2位一级进行编码"));
            EXPECT_TRUE(types.CanSave()) << "the row stays in edit";
            // The refused row is cancelled so the next Insert does not start from the row still in
            // edit.
            types.Cancel();
            continue;
        }
        EXPECT_EQ(types.AsString(QStringLiteral("ParentID")), QString::fromLatin1(c.parent));
        // The server stores the first two characters as RootRecTypeID: "1102" → "11", "12" → "12".
        EXPECT_EQ(Text(QStringLiteral("SELECT RootRecTypeID FROM Base_RecipeType WHERE RecTypeID = '%1'")
                           .arg(QString::fromLatin1(c.id))),
                  QString::fromLatin1(c.id).left(2))
            << "the server keeps the first level";
    }
    // ParentID is derived for rows loaded from the server too, not only for rows just saved.
    ASSERT_TRUE(types.Locate(QStringLiteral("RecTypeID"), QStringLiteral("1101"), {}));
    EXPECT_EQ(types.AsString(QStringLiteral("ParentID")), QStringLiteral("11"));
    ASSERT_TRUE(types.Locate(QStringLiteral("RecTypeID"), QStringLiteral("11"), {}));
    EXPECT_EQ(types.AsString(QStringLiteral("ParentID")), QString());
    EXPECT_FALSE(types.Table()->FieldByName(QStringLiteral("ParentID"))->Visible());
    // ParentID is a hidden field placed first among the fields.
    EXPECT_EQ(types.Table()->Fields(0)->Name(), QStringLiteral("ParentID"));
}

TEST_P(RecipeTypeServer, TheSixFiltersSplitPrescriptionAndFormTypesAtTwenty)
{
    // Beside the demo's "20" (both areas): one type per area on each side of the boundary.
    Exec(QStringLiteral(
        "INSERT INTO Base_RecipeType (RecTypeID, RecType, RootRecTypeID, UseArea, ExecOfficeID) "
        "VALUES ('19', '边界处方', '19', 0, ''), ('1998', '门诊边界', '19', 1, ''), "
        "('1999', '住院边界', '19', 2, ''), ('2000', '门诊申请', '20', 1, ''), "
        "('2099', '住院申请', '20', 2, '')"));
    // Only these IDs are compared, so the demo's other types do not change the expected lists.
    const QStringList boundary = {"19", "1998", "1999", "20", "2000", "2099"};
    struct Case
    {
        const char* name;
        void (TcdBaseRecipeType::*open)();
        const char* where;
        QStringList ids;
    } cases[] = {
        {"all forms",
         &TcdBaseRecipeType::OpenApplyTypes,
         "Base_RecipeType.RecTypeID >= '20'",
         {"20", "2000", "2099"}},
        {"clinic forms",
         &TcdBaseRecipeType::OpenClinicApplyTypes,
         "(Base_RecipeType.UseArea = 0 or Base_RecipeType.UseArea = 1) and Base_RecipeType.RecTypeID >= '20'",
         {"20", "2000"}},
        {"ward forms",
         &TcdBaseRecipeType::OpenHospApplyTypes,
         "(Base_RecipeType.UseArea = 0 or Base_RecipeType.UseArea = 2) and Base_RecipeType.RecTypeID >= '20'",
         {"20", "2099"}},
        {"clinic prescriptions",
         &TcdBaseRecipeType::OpenClinicRecipeTypes,
         "(Base_RecipeType.UseArea = 0 or Base_RecipeType.UseArea = 1) and Base_RecipeType.RecTypeID < '20'",
         {"19", "1998"}},
        {"ward prescriptions",
         &TcdBaseRecipeType::OpenHospRecipeTypes,
         "(Base_RecipeType.UseArea = 0 or Base_RecipeType.UseArea = 2) and Base_RecipeType.RecTypeID < '20'",
         {"19", "1999"}},
        {"all prescriptions",
         &TcdBaseRecipeType::OpenRecipeTypes,
         "Base_RecipeType.RecTypeID < '20'",
         {"19", "1998", "1999"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TcdBaseRecipeType types(nullptr);
        // Recorded before the open, so the one fill it makes is captured; exactly one clause is
        // expected.
        WhereRecordingAdapter* sent = Record(&types);
        (types.*c.open)();
        EXPECT_EQ(sent->Sent, QStringList{QString::fromLatin1(c.where)});
        QStringList ids;
        for (const QString& id : Values(&types, QStringLiteral("RecTypeID")))
            if (boundary.contains(id))
                ids << id;
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_P(RecipeTypeServer, TheCurrentTypeTellsItsNameIDAndWhetherItIsHerbal)
{
    TcdBaseRecipeType types(nullptr);
    types.OpenRecipeTypes();
    struct Case
    {
        const char* id;
        const char* name;
        bool herbal;
    } cases[] = {
        {"11", "中草药", true},
        {"1120", "重症中草药处方", true},
        {"1001", "西药处方", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(types.Locate(QStringLiteral("RecTypeID"), QString::fromLatin1(c.id), {}));
        EXPECT_EQ(types.RecTypeID(), QString::fromLatin1(c.id));
        // The names are UTF-8 literals, so they are read with fromUtf8, not fromLatin1.
        EXPECT_EQ(types.RecType(), QString::fromUtf8(c.name));
        EXPECT_EQ(types.IsHerbalRecipe(), c.herbal);
    }
    // Reopening on the form types moves the data off the prescription rows checked above.
    types.OpenApplyTypes();
    types.Last();
    // Next from the last row leaves the data at Eof with no current row.
    types.Next();
    ASSERT_TRUE(types.Eof());
    EXPECT_EQ(types.RecTypeID(), QString()) << "no type past the end";
    EXPECT_FALSE(types.IsHerbalRecipe());
}

INSTANTIATE_TEST_SUITE_P(Db, RecipeTypeServer,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
