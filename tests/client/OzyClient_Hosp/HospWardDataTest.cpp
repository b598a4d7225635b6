// The ward's data classes over the recording data service: the pending transfers of the user's
// ward and one patient's transfers, and the two order-count tables by their names.

#include "tests/client/OzyClient_Hosp/HospServiceFixture.h"

#include "client/OzyClient_Hosp/core/HospWardData.h"

using namespace hospfix;

namespace {

// Checks the ward's transfer data class and the two order-count classes against the fake schema of
// HospServiceFixture. SetUp adds a Hosp_OfficeChange table with five transfers that mix wards and
// ChangeSign values. Each test opens a data object and compares the ChangeIDs that Keys collects
// from it. One transfer object is reused across cases, so every OpenPending or OpenByHospID call
// must replace the previous result rather than add to it. The order-count tables are left out of
// the schema on purpose, so only Open, and not construction, can reach them.
class HospWardDataTest : public HospServiceFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, and the transfer table is added on top of what it prepares.
        HospServiceFixture::SetUp();
        using da::TDADataType;
        using fake::Field;
        schema.Tables.push_back(
            fake::Table(QStringLiteral("Hosp_OfficeChange"),
                        {Field(QStringLiteral("ChangeID"), TDADataType::datInteger, 0, true),
                         Field(QStringLiteral("HospID"), TDADataType::datString, 10),
                         Field(QStringLiteral("InOfficeID"), TDADataType::datString, 8),
                         Field(QStringLiteral("ChangeSign"), TDADataType::datInteger)}));
        // The values follow the field order ChangeID, HospID, InOfficeID, ChangeSign. Each ward
        // has rows with a non-zero sign, so a filter that ignored the sign would show up.
        rows[QStringLiteral("Hosp_OfficeChange")] = {
            {1, QStringLiteral("2026000001"), QStringLiteral("2001"), 0},
            {2, QStringLiteral("2026000001"), QStringLiteral("2002"), 2},
            {3, QStringLiteral("2026000002"), QStringLiteral("2001"), 1},
            {4, QStringLiteral("2026000003"), QStringLiteral("2002"), 0},
            {5, QStringLiteral("2026000004"), QStringLiteral("2001"), 0},
        };
    }
    static QList<int> Keys(TCustomData& AData)
    {
        QList<int> keys;
        // The walk runs from First to Eof, so the list keeps the order the data object returns,
        // and the tests compare that order exactly.
        for (AData.First(); !AData.Eof(); AData.Next())
            keys << AData.AsInteger(QStringLiteral("ChangeID"));
        return keys;
    }
};

} // namespace

TEST_F(HospWardDataTest, PendingTransfersAreThoseWaitingForTheUsersWard)
{
    struct Case
    {
        const char* Office;
        QList<int> Keys;
    };
    // Ward 2001 has rows 1, 3 and 5, but row 3 has sign 1, which leaves {1, 5}. Ward 2002 has rows
    // 2 and 4, and row 2 has sign 2, which leaves {4}. Ward 3001 has no rows.
    const Case cases[] = {{"2001", {1, 5}}, {"2002", {4}}, {"3001", {}}};
    TcdHospOfficeChange changes(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Office);
        // OpenPending takes the ward from the logged-in user, so the user's office is the only
        // input that changes between cases.
        User()->SetOfficeID(QString::fromLatin1(c.Office));
        changes.OpenPending();
        EXPECT_EQ(Keys(changes), c.Keys);
    }
}

TEST_F(HospWardDataTest, APatientsTransfersAreAllOfThatPatientInAnyState)
{
    struct Case
    {
        const char* HospID;
        QList<int> Keys;
    };
    // The first patient yields rows 1 and 2 even though their signs differ (0 and 2). An empty
    // number matches no row.
    const Case cases[] = {{"2026000001", {1, 2}}, {"2026000002", {3}}, {"", {}}};
    TcdHospOfficeChange changes(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.HospID);
        changes.OpenByHospID(QString::fromLatin1(c.HospID));
        EXPECT_EQ(Keys(changes), c.Keys);
    }
}

TEST_F(HospWardDataTest, EachClassIsOnItsOwnTableAndTheCountsNeedNoTableUntilOpened)
{
    // The schema has no order-count tables: making the objects must not read it.
    std::unique_ptr<TcdHospAdviceCount> count;
    std::unique_ptr<TcdHospAdviceCountTemp> temp;
    EXPECT_NO_THROW(count = std::make_unique<TcdHospAdviceCount>(nullptr));
    EXPECT_NO_THROW(temp = std::make_unique<TcdHospAdviceCountTemp>(nullptr));
    TcdHospOfficeChange changes(nullptr);
    const std::pair<TCustomData*, const char*> cases[] = {{&changes, "Hosp_OfficeChange"},
                                                          {count.get(), "Hosp_AdviceCount"},
                                                          {temp.get(), "Hosp_AdviceCountTemp"}};
    for (const auto& [data, name] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(data->LogicalName(), QString::fromLatin1(name));
        EXPECT_EQ(data->ServiceName(), QStringLiteral("OzyService_Hosp"));
    }
    // Open is where the absent Hosp_AdviceCount table is first read, so it throws there and not at
    // construction.
    EXPECT_THROW(count->Open(), rtl::Exception) << "the table is read only when opened";
}
