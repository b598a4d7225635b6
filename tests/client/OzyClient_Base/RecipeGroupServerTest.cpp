// The agreed-prescription data classes against the reference server in process, on both
// databases, as the clinic doctor mz01 (office 1001): the office query the server answers, a
// move that swaps two numbers in one batch and finds its line again, a move the server refuses
// that leaves both numbers as they were, and a line added after a deletion.

#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Base/core/BaseRecipeGroup.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class RecipeGroupServer : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InitializeOzyLibrary_Intf();
        connection = LoggedInConnection(*m_server, QStringLiteral("mz01"));
        ASSERT_NE(connection, nullptr);
        connection->RegisterDataService(QStringLiteral("OzyService_Base"),
                                        TCustomDataService::ClassOf<TOzyBaseService>());
        savedConnection = OzyConnection;
        OzyConnection = connection.get();
        savedUser = OzyUser;
        user = std::make_unique<TOzyUser>(connection.get());
        user->SetOfficeID(QStringLiteral("1001"));
        user->SetOfficeName(QStringLiteral("内科门诊"));
        user->SetOfficeUse(QStringLiteral("100"));
        OzyUser = user.get();
    }
    void TearDown() override
    {
        OzyUser = savedUser;
        user.reset();
        OzyConnection = savedConnection;
        connection.reset();
        FinalizeOzyLibrary_Intf();
        ServerFixture::TearDown();
    }

    QStringList Stored(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = m_server->GetDatabase().Exec(sql);
        while (q.next())
            out << q.value(0).toString() + u'|' + q.value(1).toString();
        return out;
    }
    QStringList Lines(int groupID)
    {
        return Stored(QStringLiteral("SELECT DetailID, SeqID FROM Base_RecipeGroupDetail WHERE GroupID = %1 "
                                     "ORDER BY DetailID")
                          .arg(groupID));
    }
    static QStringList Loaded(TCustomData* data)
    {
        QStringList out;
        for (data->First(); !data->Eof(); data->Next())
            out << data->AsString(QStringLiteral("DetailID")) + u'|' +
                       data->AsString(QStringLiteral("SeqID"));
        return out;
    }
    // The lines of a group, opened as the views do: bound to a master on that group.
    void OpenGroup(int groupID)
    {
        master = std::make_unique<TcdBaseRecipeGroupMaster>(nullptr);
        master->Open();
        ASSERT_TRUE(master->Locate(QStringLiteral("GroupID"), groupID));
        detail = std::make_unique<TcdBaseRecipeGroupDetail>(nullptr);
        detail->BindMaster(master.get(), QStringLiteral("GroupID"));
    }

    std::unique_ptr<TDataConnection> connection;
    std::unique_ptr<TOzyUser> user;
    std::unique_ptr<TcdBaseRecipeGroupMaster> master;
    std::unique_ptr<TcdBaseRecipeGroupDetail> detail;
    TDataConnection* savedConnection = nullptr;
    TOzyUser* savedUser = nullptr;
};

} // namespace

TEST_P(RecipeGroupServer, TheServerAnswersTheOfficesQuery)
{
    // The where text passes the server's grammar and means what it says.
    auto m = std::make_unique<TcdBaseRecipeGroupMaster>(nullptr);
    m->SetUseMode(1);
    m->OpenByWhereText(
        TcdBaseRecipeGroupMaster::OwnOfficeWhereText(QStringLiteral("1001"), QStringLiteral("1001")));
    QStringList groups;
    for (m->First(); !m->Eof(); m->Next())
        groups << m->AsString(QStringLiteral("GroupID"));
    // Shared 1 and 2, the internal clinic's 3; not the surgical clinic's 4 nor the wards' 6, 7.
    EXPECT_EQ(groups, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

TEST_P(RecipeGroupServer, AMoveSwapsTwoNumbersInOneBatchAndKeepsItsLine)
{
    OpenGroup(3);
    ASSERT_EQ(Loaded(detail.get()), (QStringList{QStringLiteral("6|1"), QStringLiteral("7|2")}));
    ASSERT_TRUE(detail->Locate(QStringLiteral("DetailID"), 7));
    detail->MoveLine(-1);
    EXPECT_EQ(detail->AsInteger(QStringLiteral("DetailID")), 7) << "the moved line is current again";
    EXPECT_EQ(detail->Table()->RecNo(), 1);
    EXPECT_EQ(Lines(3), (QStringList{QStringLiteral("6|2"), QStringLiteral("7|1")}));
    detail->MoveLine(1);
    EXPECT_EQ(detail->AsInteger(QStringLiteral("DetailID")), 7);
    EXPECT_EQ(Lines(3), (QStringList{QStringLiteral("6|1"), QStringLiteral("7|2")}));
    EXPECT_FALSE(detail->Table()->HasChanges());
}

TEST_P(RecipeGroupServer, ARefusedMoveLeavesBothNumbers)
{
    // The surgical clinic's prescription: the client lets a holder of 102040 try, the server
    // refuses the office.
    OpenGroup(4);
    ASSERT_TRUE(detail->Locate(QStringLiteral("DetailID"), 9));
    try {
        detail->MoveLine(-1);
        ADD_FAILURE() << "moved";
    } catch (const rtl::Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("科室不允许修改"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Lines(4), (QStringList{QStringLiteral("8|1"), QStringLiteral("9|2")}));
    EXPECT_EQ(Loaded(detail.get()), (QStringList{QStringLiteral("8|1"), QStringLiteral("9|2")}));
    EXPECT_FALSE(detail->Table()->HasChanges());
}

TEST_P(RecipeGroupServer, ALineAfterADeletionTakesTheNextNumber)
{
    OpenGroup(3);
    ASSERT_TRUE(detail->Locate(QStringLiteral("DetailID"), 6));
    detail->Delete();
    detail->Insert();
    detail->SetAsInteger(QStringLiteral("FeeID"), 1);
    detail->SetAsFloat(QStringLiteral("Quan"), 1);
    EXPECT_EQ(detail->AsInteger(QStringLiteral("SeqID")), 3);
    detail->Save();
    const QStringList lines = Lines(3);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("7|2"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("|3"))) << lines[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, RecipeGroupServer,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
