// The agreed-prescription data classes over a data service that answers from memory: which
// prescriptions a move in the recipe types opens for each use mode and user, the office a
// clinic or ward user's prescription gets and keeps, and the lines' number, herbal amount,
// sum and use-mode parameter.

#include "tests/framework/App_DAModel/DataFixture.h"

#include "client/OzyClient_Base/core/BaseRecipeGroup.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"

using da::TDADataType;
using da::TDatasetState;
using fake::Field;

namespace {

// Drives the recipe-group master and detail data classes against the fixture's in-memory adapter,
// with the global connection and user replaced by a test user whose office ID, name and office use
// each case sets; kFakeService is the service name every data object here is built with. Each test
// builds fresh objects through Master(), Detail() or Types(), binds a detail to its master or a
// master to the recipe types, and then checks one of three things: the where text the adapter last
// received, the keys a cursor walk collects, or field values after Insert and Save. The seeded
// rows fix the numbers the tests rely on.
const QString kFakeService = QStringLiteral("S");

class RecipeGroupData : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        // Declared as an integer and attached to the detail table below, so the adapter records
        // the value each fill sends; the last test reads it back.
        da::TDASchemaParam useMode;
        useMode.Name = QStringLiteral("UseMode");
        useMode.DataType = TDADataType::datInteger;
        schema.Tables = {
            fake::Table(QStringLiteral("Base_RecipeType"),
                        {Field(QStringLiteral("RecTypeID"), TDADataType::datString, 20, true),
                         Field(QStringLiteral("RecType"), TDADataType::datString, 40)}),
            fake::Table(QStringLiteral("Base_RecipeGroupMaster"),
                        {Field(QStringLiteral("GroupID"), TDADataType::datInteger, 0, true),
                         Field(QStringLiteral("RecTypeID"), TDADataType::datString, 20),
                         Field(QStringLiteral("GroupName"), TDADataType::datString, 40),
                         Field(QStringLiteral("OfficeID"), TDADataType::datString, 8),
                         Field(QStringLiteral("OfficeName"), TDADataType::datString, 40),
                         Field(QStringLiteral("Quan"), TDADataType::datFloat)}),
            fake::Table(QStringLiteral("Base_RecipeGroupDetail"),
                        {Field(QStringLiteral("DetailID"), TDADataType::datInteger, 0, true),
                         Field(QStringLiteral("GroupID"), TDADataType::datInteger),
                         Field(QStringLiteral("SeqID"), TDADataType::datInteger),
                         Field(QStringLiteral("Quan"), TDADataType::datFloat),
                         Field(QStringLiteral("ZYQuan"), TDADataType::datFloat),
                         Field(QStringLiteral("Price"), TDADataType::datCurrency)}),
        };
        // Index 2 is Base_RecipeGroupDetail only because of the order of the list above, so
        // reordering the tables would attach UseMode to another table.
        schema.Tables[2].Params = {useMode};
        // The keys are text, so "1101" sorts before "13" when compared; one outpatient case
        // depends on that.
        rows[QStringLiteral("Base_RecipeType")] = {{QStringLiteral("10"), QStringLiteral("西药")},
                                                   {QStringLiteral("12"), QStringLiteral("西药二")},
                                                   {QStringLiteral("13"), QStringLiteral("其他")},
                                                   {QStringLiteral("1101"), QStringLiteral("中草药")}};
        // Builds a row in schema column order: GroupID, RecTypeID, a fixed GroupName, OfficeID, an
        // empty OfficeName, and the dose count stored in Quan.
        auto master = [](int id, const char* type, const char* office, double doses) {
            return QVector<rtl::Variant>{id,
                                         QString::fromLatin1(type),
                                         QStringLiteral("处方"),
                                         QString::fromLatin1(office),
                                         QString(),
                                         doses};
        };
        // Groups 1–3 are type 12, with office 1001, shared (empty) and 1002; groups 4–6 are type
        // 13, with 1001, shared and 2001; group 7 is the herbal type with 7 doses. An inherited
        // type-13 query therefore lists 4, 5 and 6 whatever their office.
        rows[QStringLiteral("Base_RecipeGroupMaster")] = {
            master(1, "12", "1001", 1), master(2, "12", "", 1), master(3, "12", "1002", 1),
            master(4, "13", "1001", 1), master(5, "13", "", 1), master(6, "13", "2001", 1),
            master(7, "1101", "", 7),
        };
        // Group 1 lost its second line: the numbers are 1 and 3.
        rows[QStringLiteral("Base_RecipeGroupDetail")] = {
            {1, 1, 1, 2.0, 0.0, rtl::VarFromCurrency(rtl::Currency::Parse(QStringLiteral("1.5")))},
            {3, 1, 3, 1.0, 0.0, rtl::VarFromCurrency(rtl::Currency::Parse(QStringLiteral("2")))},
        };
        // Both globals are saved before being replaced so that TearDown can put them back; the
        // data classes and the user object read these globals.
        savedConnection = OzyConnection;
        OzyConnection = &connection;
        savedUser = OzyUser;
        user = std::make_unique<TOzyUser>(&connection);
        OzyUser = user.get();
        // Default user: office 1001 with office use "100", which the cases label clinic.
        SetUser(QStringLiteral("1001"), QStringLiteral("内科门诊"), QStringLiteral("100"));
    }
    void TearDown() override
    {
        // The global is restored before the user is destroyed, so it never points at a freed
        // object.
        OzyUser = savedUser;
        user.reset();
        OzyConnection = savedConnection;
        DataFixture::TearDown();
    }

    // Sets all three fields on every call, so a case never carries over the previous case's office
    // use.
    void SetUser(const QString& AOfficeID, const QString& AOfficeName, const QString& AOfficeUse)
    {
        user->SetOfficeID(AOfficeID);
        user->SetOfficeName(AOfficeName);
        user->SetOfficeUse(AOfficeUse);
    }
    // Returns the types already open with the cursor on the first row; callers move the cursor or
    // close the dataset.
    std::unique_ptr<TCustomData> Types()
    {
        auto types = Data(QStringLiteral("Base_RecipeType"));
        types->Open();
        return types;
    }
    // A new object on each call, so no binding or use mode carries over from an earlier case.
    std::unique_ptr<TcdBaseRecipeGroupMaster> Master()
    {
        return std::make_unique<TcdBaseRecipeGroupMaster>(nullptr, &connection, kFakeService,
                                                          QStringLiteral("Base_RecipeGroupMaster"));
    }
    std::unique_ptr<TcdBaseRecipeGroupDetail> Detail()
    {
        return std::make_unique<TcdBaseRecipeGroupDetail>(nullptr, &connection, kFakeService,
                                                          QStringLiteral("Base_RecipeGroupDetail"));
    }
    // Walks from First to Eof and leaves the cursor at Eof, so callers must Locate again before
    // reading a current row.
    static QList<int> Keys(TCustomData* data)
    {
        QList<int> keys;
        for (data->First(); !data->Eof(); data->Next())
            keys << data->AsInteger(QStringLiteral("GroupID"));
        return keys;
    }

    std::unique_ptr<TOzyUser> user;
    TOzyUser* savedUser = nullptr;
    TDataConnection* savedConnection = nullptr;
};

} // namespace

TEST_F(RecipeGroupData, AMoveInTheTypesOpensTheOfficesPrescriptionsByUseModeAndUser)
{
    // groups is compared only when ownOffice is false; own-office cases are checked through the
    // where text alone.
    struct Case
    {
        const char* name;
        int mode;
        const char* type; // nullptr: no current recipe type
        const char* officeUse;
        bool ownOffice;
        QList<int> groups; // what the inherited query lists
    } cases[] = {
        {"outpatient, type below 13", 1, "12", "100", true, {}},
        {"outpatient, type 10", 1, "10", "", true, {}},
        {"outpatient, type 13 lists every office", 1, "13", "100", false, {4, 5, 6}},
        {"outpatient, herbal 1101 is below 13 as text", 1, "1101", "100", true, {}},
        {"inpatient, any type", 2, "13", "", true, {}},
        {"upkeep by a clinic user", 0, "13", "100", true, {}},
        {"upkeep by a ward user", 0, "13", "200", true, {}},
        {"upkeep by another user", 0, "13", "", false, {4, 5, 6}},
        {"no recipe type: key 0", 1, nullptr, "100", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The office ID is always 1001, which is why every own-office where text names '1001'.
        SetUser(QStringLiteral("1001"), QStringLiteral("内科门诊"), QString::fromLatin1(c.officeUse));
        auto types = Types();
        if (c.type)
            ASSERT_TRUE(types->Locate(QStringLiteral("RecTypeID"), QString::fromLatin1(c.type)));
        else
            types->Close();
        auto master = Master();
        master->SetUseMode(c.mode);
        // The use mode is set before binding because binding runs the query whose where text is
        // checked next.
        master->BindMaster(types.get(), QStringLiteral("RecTypeID"));
        // With the types closed there is no current RecTypeID, so the condition uses '0'. Example:
        // type "12" gives "(OfficeID='1001' or OfficeID='') and RecTypeID='12'".
        const QString key = c.type ? QString::fromLatin1(c.type) : QStringLiteral("0");
        // The office's query is a where text the server evaluates; the inherited one a field
        // condition this service evaluates itself.
        if (c.ownOffice) {
            EXPECT_EQ(Adapter()->lastWhere.Text(),
                      QStringLiteral("(OfficeID='1001' or OfficeID='') and RecTypeID='%1'").arg(key));
        } else {
            // On the inherited path there is no office condition, so Keys returns every type-13
            // group: 4 with 1001, 5 shared and 6 with 2001.
            EXPECT_FALSE(Adapter()->lastWhere.Text().contains(QStringLiteral("OfficeID")));
            EXPECT_EQ(Keys(master.get()), c.groups);
        }
    }
}

TEST_F(RecipeGroupData, AClinicOrWardUsersPrescriptionKeepsTheUsersOffice)
{
    struct Case
    {
        const char* name;
        const char* office;
        const char* officeUse;
        // An empty string means nothing is stamped, so both OfficeID and OfficeName stay empty.
        const char* stamped; // the office a new prescription gets
    } cases[] = {
        {"clinic", "1001", "100", "1001"},
        {"ward", "2001", "200", "2001"},
        {"pricing office", "0702", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The office name is fixed across cases, so the name check compares against that one
        // value.
        SetUser(QString::fromLatin1(c.office), QStringLiteral("科室"), QString::fromLatin1(c.officeUse));
        auto master = Master();
        master->Open();
        // The office is stamped from the current user at insert time, which is why SetUser comes
        // before Master().
        master->Insert();
        EXPECT_EQ(master->AsString(QStringLiteral("OfficeID")), QString::fromLatin1(c.stamped));
        // A non-empty stamped ID also brings the user's office name; the pricing office gets
        // neither.
        EXPECT_EQ(master->AsString(QStringLiteral("OfficeName")),
                  *c.stamped ? QStringLiteral("科室") : QString());
        // Key and type are filled so that only the office decides whether Save goes through.
        master->SetAsInteger(QStringLiteral("GroupID"), 100);
        master->SetAsString(QStringLiteral("RecTypeID"), QStringLiteral("12"));
        // Another office's, or a shared one, is refused to a clinic or ward user.
        master->SetAsString(QStringLiteral("OfficeID"), QStringLiteral("1002"));
        // Only users with an office use are refused; the pricing office's save with 1002 succeeds
        // at the unconditional Save below.
        if (*c.officeUse) {
            try {
                master->Save();
                ADD_FAILURE() << "posted";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("科室不允许修改"));
            }
            // A refused save keeps the row in insert state with its values, so the retry below
            // posts the same row.
            EXPECT_EQ(master->Table()->State(), TDatasetState::dsInsert) << "the row stays in edit";
            // Putting back the user's own office is what lets the following Save post.
            master->SetAsString(QStringLiteral("OfficeID"), QString::fromLatin1(c.office));
        }
        EXPECT_NO_THROW(master->Save());
        EXPECT_EQ(master->Table()->State(), TDatasetState::dsBrowse);
    }
}

TEST_F(RecipeGroupData, ANewLineFollowsTheLargestNumberNotTheCount)
{
    auto master = Master();
    // Mode 0 with a user who has no office use is the inherited path, so Locate can reach group 1
    // (office 1001) and group 2 (shared) although the user's office is 0702.
    master->SetUseMode(0);
    SetUser(QStringLiteral("0702"), QStringLiteral("物价科"), QString());
    master->Open();
    ASSERT_TRUE(master->Locate(QStringLiteral("GroupID"), 1));
    auto detail = Detail();
    // The detail follows the master's current row: RecordCount is 2 on group 1 and 0 after moving
    // to group 2.
    detail->BindMaster(master.get(), QStringLiteral("GroupID"));
    master->EnableScroll();
    ASSERT_EQ(detail->RecordCount(), 2);
    // Group 1's lines are numbered 1 and 3, so count+1 would give 3 and duplicate a number; max+1
    // gives 4.
    EXPECT_EQ(detail->MaxSeqID(), 3);
    detail->Insert();
    EXPECT_EQ(detail->AsInteger(QStringLiteral("SeqID")), 4);
    // GroupID is copied from the master's current row.
    EXPECT_EQ(detail->AsInteger(QStringLiteral("GroupID")), 1);
    // Cancel drops the new line so that group 1 still has its two lines.
    detail->Cancel();
    // An empty prescription starts at 1.
    ASSERT_TRUE(master->Locate(QStringLiteral("GroupID"), 2));
    ASSERT_EQ(detail->RecordCount(), 0);
    detail->Insert();
    // A group with no lines starts numbering at 1.
    EXPECT_EQ(detail->AsInteger(QStringLiteral("SeqID")), 1);
}

TEST_F(RecipeGroupData, AHerbalLineIsPostedWithItsDoseTimesTheDoses)
{
    struct Case
    {
        int group;
        double expected;
    } cases[] = {{7, 70.0}, {1, 5.0}}; // 1101 with 7 doses; a western line keeps its amount
    // A user with no office use, so the group-1 check below is not limited to the user's office
    // 0702.
    SetUser(QStringLiteral("0702"), QStringLiteral("物价科"), QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        auto master = Master();
        master->Open();
        ASSERT_TRUE(master->Locate(QStringLiteral("GroupID"), c.group));
        auto detail = Detail();
        detail->BindMaster(master.get(), QStringLiteral("GroupID"));
        detail->Insert();
        // 57 and 51 stay clear of the seeded detail keys 1 and 3.
        detail->SetAsInteger(QStringLiteral("DetailID"), 50 + c.group);
        detail->SetAsFloat(QStringLiteral("Quan"), 5);
        // For herbal group 7, Save replaces Quan with ZYQuan × doses = 10 × 7 = 70; group 1 is
        // type 12, so Quan stays at 5 and ZYQuan is not used.
        detail->SetAsFloat(QStringLiteral("ZYQuan"), 10);
        detail->Save();
        EXPECT_DOUBLE_EQ(detail->AsFloat(QStringLiteral("Quan")), c.expected);
    }
}

TEST_F(RecipeGroupData, TheSumIsThePriceTimesTheAmountRoundedOnce)
{
    struct Case
    {
        const char* price;
        double quan;
        const char* sum;
    } cases[] = {
        {"1.5", 2, "3"},
        {"2.5", 0.33333, "0.8333"}, // 0.833325: rounding the amount first would give 0.8332
        {"0.138", 63, "8.694"},
        {"3", 0, "0"},
    };
    auto detail = Detail();
    detail->Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        detail->First();
        detail->Edit();
        detail->SetAsCurrency(QStringLiteral("Price"), rtl::Currency::Parse(QString::fromLatin1(c.price)));
        detail->SetAsFloat(QStringLiteral("Quan"), c.quan);
        detail->Save();
        // SumPrice is not among the schema fields set up here, so the detail class provides it and
        // computes it on Save. Example: 0.138 × 63 = 8.694, already exact at four places.
        EXPECT_EQ(detail->AsCurrency(QStringLiteral("SumPrice")),
                  rtl::Currency::Parse(QString::fromLatin1(c.sum)));
    }
    // Read only, so the calculation is the only thing that sets the sum.
    EXPECT_TRUE(detail->FieldByName(QStringLiteral("SumPrice"))->ReadOnly());
}

TEST_F(RecipeGroupData, TheUseModeIsSentAsTheLinesParameter)
{
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        auto detail = Detail();
        // Set before Open because Open is the call that sends the parameter.
        detail->SetUseMode(mode);
        detail->Open();
        EXPECT_EQ(detail->UseMode(), mode);
        // paramsOf holds, per table, the parameters of that table's last fill; FindParam gives
        // null when UseMode was not sent, hence the assertion before dereferencing.
        const da::TDAParam* p = Adapter()->paramsOf[QStringLiteral("Base_RecipeGroupDetail")].FindParam(
            QStringLiteral("UseMode"));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(rtl::VarToInt(p->Value), mode);
    }
}
