// The base-data module's shared definitions against the reference server in process, on both
// databases: the stock bills' item look-ups open on their server tables, list the active items
// only, and the materials look-up keeps its create parameter without sending it.

#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include "framework/App_DAModel/DataContainer.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class BaseDataServer : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        connection = LoggedInConnection(*m_server, QStringLiteral("yk01"));
        ASSERT_NE(connection, nullptr);
        connection->RegisterDataService(QStringLiteral("OzyService_Base"),
                                        TCustomDataService::ClassOf<TCustomDataService>());
        saved = OzyConnection;
        OzyConnection = connection.get();
        RegisterBaseData(&container);
    }
    void TearDown() override
    {
        OzyConnection = saved;
        ServerFixture::TearDown();
    }

    // The key column's values the look-up lists, in its order.
    QStringList Keys(const QString& logicalName, const QString& keyField)
    {
        TCustomData* data = container.CreateData(nullptr, logicalName);
        std::unique_ptr<TCustomData> owned(data);
        data->Open();
        QStringList keys;
        for (data->First(); !data->Eof(); data->Next())
            keys << rtl::VarToStr(data->FieldByName(keyField)->Value());
        return keys;
    }

    QStringList Column(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = m_server->GetDatabase().Exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    TDataContainer container;
    std::unique_ptr<TDataConnection> connection;
    TDataConnection* saved = nullptr;
};

} // namespace

TEST_P(BaseDataServer, LookupsAreRegisteredInOrderWithTheirCreateParameters)
{
    ASSERT_EQ(container.Count(), 62);
    EXPECT_EQ(container.ItemsByIndex(52)->LogicanName(), QStringLiteral("Base_MatStockInOutItem"));
    EXPECT_EQ(container.ItemsByIndex(57)->LogicanName(), QStringLiteral("Base_StockInOutItem"));
    for (int i : {52, 57}) {
        EXPECT_EQ(container.ItemsByIndex(i)->ServiceName(), QStringLiteral("OzyService_Base"));
        EXPECT_EQ(container.ItemsByIndex(i)->Flag(), 0);
        EXPECT_EQ(container.ItemsByIndex(i)->DAClient(), connection.get());
    }
    std::unique_ptr<TCustomData> mat(container.CreateData(nullptr, QStringLiteral("Base_MatStockInOutItem")));
    EXPECT_EQ(rtl::VarToStr(mat->CreateParam()), QStringLiteral("bmi.MaterialID = 1"));
    std::unique_ptr<TCustomData> med(container.CreateData(nullptr, QStringLiteral("Base_StockInOutItem")));
    EXPECT_TRUE(rtl::VarToStr(med->CreateParam()).isEmpty());
    // A second registration is the container's duplicate error.
    EXPECT_ANY_THROW(RegisterBaseData(&container));
}

// The server refuses a parameter or a where text it does not know, so a look-up that opens
// has sent neither; its rows are the active items, stopped ones and treatments left out.
TEST_P(BaseDataServer, LookupsListTheActiveItemsOnly)
{
    m_server->GetDatabase().Exec(QStringLiteral("INSERT INTO Base_ItemInfo (FeeID, FeeSign, FeeName, PyCode, "
                                                "StopSign) VALUES (901, 1, '测试停用药', 'CSTYY', '7')"));
    m_server->GetDatabase().Exec(QStringLiteral("INSERT INTO Base_ItemInfo (FeeID, FeeSign, FeeName, PyCode, "
                                                "StopSign) VALUES (902, 1, '测试在用药', 'CSZYY', '3')"));
    m_server->GetDatabase().Exec(QStringLiteral("INSERT INTO Base_MaterialInfo (MatID, MatName, PyCode, "
                                                "StopSign) VALUES (901, '测试停用物资', 'CSTYWZ', '7')"));

    const QStringList drugs = Keys(QStringLiteral("Base_StockInOutItem"), QStringLiteral("FeeID"));
    EXPECT_TRUE(drugs.contains(QStringLiteral("902")));
    EXPECT_FALSE(drugs.contains(QStringLiteral("901")));
    EXPECT_FALSE(drugs.contains(QStringLiteral("97"))) << "a stopped demo drug";
    EXPECT_FALSE(drugs.contains(QStringLiteral("10001"))) << "a treatment";
    QStringList expected =
        Column(QStringLiteral("SELECT FeeID FROM Base_ItemInfo WHERE FeeSign = 1 AND StopSign <> '7'"));
    EXPECT_EQ(drugs.size(), expected.size());

    const QStringList materials = Keys(QStringLiteral("Base_MatStockInOutItem"), QStringLiteral("MatID"));
    EXPECT_FALSE(materials.contains(QStringLiteral("901")));
    EXPECT_FALSE(materials.contains(QStringLiteral("41"))) << "a stopped demo material";
    EXPECT_TRUE(materials.contains(QStringLiteral("1")));
    EXPECT_EQ(materials.size(), 98);
}

INSTANTIATE_TEST_SUITE_P(Db, BaseDataServer,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
