// The base-data module's data classes against the reference server in process, on both
// databases, as the administrator: active items, a new drug's sign and prices, the bound
// search text, a pending price change carried out and then refused, stopping an uploaded
// insurance mapping, and assignment ticks that never reach the server.

#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Base/core/BaseGYB.h"
#include "client/OzyClient_Base/core/BaseItems.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Each test gets a server on one backend and a logged-in connection. The base service is
// registered as TOzyBaseService so commands can run on it, and the GYB service as a plain data
// service. The global OzyConnection points at this connection for the test's run.
class BaseItemsServer : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // When the base setup skipped this backend or failed fatally, there is no server to log
        // into, so the rest is left out.
        if (IsSkipped() || HasFatalFailure())
            return;
        // New business keys come from the system service's GetFieldMaxValue.
        InitializeOzyLibrary_Intf();
        connection = LoggedInConnection(*m_server);
        ASSERT_NE(connection, nullptr);
        service = static_cast<TOzyBaseService*>(connection->RegisterDataService(
            QStringLiteral("OzyService_Base"), TCustomDataService::ClassOf<TOzyBaseService>()));
        connection->RegisterDataService(QStringLiteral("OzyService_GYB"),
                                        TCustomDataService::ClassOf<TCustomDataService>());
        // The previous global is kept and put back in TearDown, so a test leaves OzyConnection as
        // it found it.
        saved = OzyConnection;
        OzyConnection = connection.get();
    }
    void TearDown() override
    {
        OzyConnection = saved;
        // The connection goes first, then the library interface, then the server fixture, the
        // reverse of the order SetUp built them in.
        connection.reset();
        FinalizeOzyLibrary_Intf();
        ServerFixture::TearDown();
    }

    QStringList Column(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = m_server->GetDatabase().Exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // The keys are sorted so that a comparison with a database column ignores the order the data
    // class listed them in.
    static QStringList Keys(TCustomData* data, const QString& field = QStringLiteral("FeeID"))
    {
        QStringList keys;
        for (data->First(); !data->Eof(); data->Next())
            keys << data->AsString(field);
        keys.sort();
        return keys;
    }
    // Builds a data class of type T on the fixture's connection from the service and logical
    // names.
    template <class T> std::unique_ptr<T> Make(const char* service, const char* name)
    {
        return std::make_unique<T>(nullptr, connection.get(), QString::fromLatin1(service),
                                   QString::fromLatin1(name));
    }

    std::unique_ptr<TDataConnection> connection;
    TOzyBaseService* service = nullptr;
    TDataConnection* saved = nullptr;
};

} // namespace

// The stop code depends on the sign: drugs (sign 1) are stopped by '7' and treatments (sign 2) by
// '3'. FeeID 5 gets the treatments' code and 10001 the drugs' code. Each therefore carries the
// other sign's stop code and must stay listed when only active items are asked for.
TEST_P(BaseItemsServer, ActiveItemsLeaveOutTheStopCodeOfTheirSign)
{
    m_server->GetDatabase().Exec(QStringLiteral("UPDATE Base_ItemInfo SET StopSign = '3' WHERE FeeID = 5"));
    m_server->GetDatabase().Exec(
        QStringLiteral("UPDATE Base_ItemInfo SET StopSign = '7' WHERE FeeID = 10001"));
    struct Case
    {
        const char* table;
        int sign;
        bool activeOnly;
        const char* where;
    } cases[] = {
        {"Base_ItemMedicine", 1, true, "FeeSign = 1 AND StopSign <> '7'"},
        {"Base_ItemMedicine", 1, false, "FeeSign = 1"},
        {"Base_ItemTreatment", 2, true, "FeeSign = 2 AND StopSign <> '3'"},
        {"Base_ItemTreatment", 2, false, "FeeSign = 2"},
    };
    // Each case compares the data class's rows with the same filter run directly on the database.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        auto data = Make<TcdBaseItemInfo>("OzyService_Base", c.table);
        data->OpenItems(c.sign, c.activeOnly);
        QStringList expected = Column(
            QStringLiteral("SELECT FeeID FROM Base_ItemInfo WHERE %1").arg(QString::fromLatin1(c.where)));
        expected.sort();
        EXPECT_EQ(Keys(data.get()), expected);
    }
    auto drugs = Make<TcdBaseItemInfo>("OzyService_Base", "Base_ItemMedicine");
    drugs->OpenItems(1, true);
    EXPECT_TRUE(drugs->Locate(QStringLiteral("FeeID"), 5)) << "a drug stopped with 3 is listed";
    EXPECT_FALSE(drugs->Locate(QStringLiteral("FeeID"), 97)) << "a stopped demo drug";
}

// The test expects the sale price to be the purchase price times the ratio: 10 × 1.25 = 12.5. It
// expects sign 1 from OpenItems, and StatTypeID "0101" split into "01", "0101" and an empty third
// level.
TEST_P(BaseItemsServer, ANewDrugGetsItsSignAndPrices)
{
    auto drugs = Make<TcdBaseItemInfo>("OzyService_Base", "Base_ItemMedicine");
    drugs->OpenItems(1, true);
    drugs->Table()->Append();
    drugs->SetAsString(QStringLiteral("FeeName"), QStringLiteral("测试新药"));
    drugs->SetAsString(QStringLiteral("StatTypeID"), QStringLiteral("0101"));
    drugs->SetAsCurrency(QStringLiteral("InPrice"), rtl::Currency(10));
    drugs->SetAsCurrency(QStringLiteral("AddRatio"), rtl::Currency::Parse(QStringLiteral("1.25")));
    drugs->SetAsCurrency(QStringLiteral("CRatio"), rtl::Currency(0));
    drugs->Table()->Post();
    const QString id = drugs->AsString(QStringLiteral("FeeID"));
    const QStringList stored = Column(QStringLiteral(
        "SELECT FeeSign || '/' || CAST(Price AS VARCHAR(20)) || '/' || CAST(CRatio AS VARCHAR(20)) "
        "FROM Base_ItemInfo WHERE FeeName = '测试新药'"));
    ASSERT_EQ(stored.size(), 1);
    // Only the start of the text is checked, so the decimal's trailing digits in each backend's
    // text form don't matter.
    EXPECT_TRUE(stored[0].startsWith(QStringLiteral("1/12.5"))) << stored[0].toStdString();
    EXPECT_EQ(drugs->AsCurrency(QStringLiteral("CPrice")), rtl::Currency::Parse(QStringLiteral("12.5")));
    EXPECT_EQ(drugs->AsString(QStringLiteral("StTypeID1")), QStringLiteral("01"));
    EXPECT_EQ(drugs->AsString(QStringLiteral("StTypeID2")), QStringLiteral("0101"));
    EXPECT_EQ(drugs->AsString(QStringLiteral("StTypeID3")), QString());
    drugs->OpenItems(1, true);
    EXPECT_TRUE(drugs->Locate(QStringLiteral("FeeID"), id.toInt())) << "listed after reopening";
}

// A quote, a quoted OR clause and a bare % all come back with no rows and no error, which shows
// the typed text is matched as text. An empty text lists rows, and no search returns more than
// 200.
TEST_P(BaseItemsServer, TheSearchTextGoesOutAsText)
{
    auto search = Make<TcdBaseClinFeeItem>("OzyService_Base", "Pro_Clin_FeeItem");
    search->Open();
    struct Case
    {
        QString typed;
        bool rows;
    } cases[] = {
        {QStringLiteral("a'b"), false},
        {QStringLiteral("' OR '1'='1"), false},
        {QStringLiteral("%"), false},
        {QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_NO_THROW(search->DoServerFilter(c.typed));
        EXPECT_EQ(search->RecordCount() > 0, c.rows);
        EXPECT_LE(search->RecordCount(), 200);
    }
    const QString name = Column(QStringLiteral("SELECT FeeName FROM Base_ItemInfo WHERE FeeID = 1")).value(0);
    search->DoServerFilter(name);
    EXPECT_TRUE(search->Locate(QStringLiteral("FeeID"), 1));
    // Record type 21 limits the search to treatments, which have FeeSign 2.
    SetFeeItemRecTypeID(search.get(), QStringLiteral("21"));
    search->Open();
    for (search->First(); !search->Eof(); search->Next())
        EXPECT_EQ(search->AsInteger(QStringLiteral("FeeSign")), 2) << "treatments only for type 21";
}

// A pending change is stored with ChangeResult 0. The server command carries it out and marks it
// 1. A later edit of the same row must be refused with the server's message.
TEST_P(BaseItemsServer, APriceChangeIsCarriedOutOnceThenRefused)
{
    auto changes = Make<TCustomData>("OzyService_Base", "Base_Med_ChangePrice");
    changes->Open();
    changes->Table()->Append();
    changes->SetAsInteger(QStringLiteral("FeeID"), 7);
    changes->SetAsCurrency(QStringLiteral("NewInPrice"), rtl::Currency(10));
    changes->SetAsCurrency(QStringLiteral("NewAddRatio"), rtl::Currency(3));
    changes->Table()->Post();
    EXPECT_EQ(Column(QStringLiteral("SELECT ChangeResult FROM Base_Med_ChangePrice WHERE FeeID = 7")),
              QStringList{QStringLiteral("0")});

    service->BeginCommand(QStringLiteral("Pro_Base_Med_ChangePrice"));
    service->EndCommand();
    // A RETURN_VALUE of 0 is what this test takes as the command having succeeded.
    EXPECT_EQ(rtl::VarToInt(service->GetCommandOutputParam(QStringLiteral("RETURN_VALUE"))), 0);
    EXPECT_EQ(Column(QStringLiteral("SELECT ChangeResult FROM Base_Med_ChangePrice WHERE FeeID = 7")),
              QStringList{QStringLiteral("1")});
    // Only the first two characters of the stored price are compared, so how each backend writes
    // the decimal doesn't matter.
    EXPECT_EQ(Column(QStringLiteral("SELECT CAST(Price AS VARCHAR(20)) FROM Base_ItemInfo WHERE FeeID = 7"))
                  .value(0)
                  .left(2),
              QStringLiteral("13"));

    // The refresh reloads the row so it carries the server's ChangeResult 1 before the edit. The
    // try/catch is used instead of EXPECT_ANY_THROW so the refusal's text can be checked.
    changes->Refresh();
    ASSERT_TRUE(changes->Locate(QStringLiteral("FeeID"), 7));
    changes->Table()->Edit();
    changes->SetAsCurrency(QStringLiteral("NewInPrice"), rtl::Currency(11));
    try {
        changes->Table()->Post();
        ADD_FAILURE() << "a done change was changed";
    } catch (const std::exception& e) {
        EXPECT_TRUE(rtl::ExceptionMessage(e).contains(QStringLiteral("该调价记录已执行")))
            << rtl::ExceptionMessage(e).toStdString();
    }
}

TEST_P(BaseItemsServer, AssignmentTicksStayOnTheClient)
{
    // The pharmacy list is read-only on the server: a tick that went out would be refused.
    auto offices = Make<TCustomData>("OzyService_System", "Sys_MedicineOffice");
    offices->Open();
    ASSERT_FALSE(offices->Eof());
    const QString office = offices->AsString(QStringLiteral("OfficeID"));
    offices->Table()->Edit();
    offices->SetAsBoolean(QStringLiteral("AssignFlag"), true);
    EXPECT_NO_THROW(offices->Table()->Post());
    EXPECT_TRUE(offices->AsBoolean(QStringLiteral("AssignFlag")));

    // After the refresh the tick is gone, which shows the earlier Post never sent it to the
    // server.
    offices->Refresh();
    ASSERT_TRUE(offices->Locate(QStringLiteral("OfficeID"), office));
    EXPECT_FALSE(offices->AsBoolean(QStringLiteral("AssignFlag")));
}

// The mapping list follows the item located as its master. An uploaded mapping has MapSign not 0
// and StopSign 0. It can't be edited, but it can be stopped once, which sets StopSign to 1.
TEST_P(BaseItemsServer, AnUploadedMappingOnlyStops)
{
    auto items = Make<TcdBaseItemInfo>("OzyService_Base", "Base_ItemMedicine");
    items->OpenItems(1, false);
    auto maps = Make<TcdBaseItemYB>("OzyService_GYB", "GYB_Base_FeeMapping");
    maps->BindMaster(items.get(), QStringLiteral("FeeID"));
    ASSERT_TRUE(items->Locate(QStringLiteral("FeeID"), 1));
    // Locate alone doesn't move the bound detail in this test, so the scroll is triggered to load
    // the mappings of FeeID 1.
    items->TriggerScroll();
    const QStringList expected =
        Column(QStringLiteral("SELECT MapID FROM GYB_Base_FeeMapping WHERE FeeID = 1 ORDER BY MapID"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(Keys(maps.get(), QStringLiteral("MapID")).size(), expected.size());
    const QString uploaded =
        Column(QStringLiteral("SELECT MapID FROM GYB_Base_FeeMapping WHERE FeeID = 1 AND "
                              "MapSign <> 0 AND StopSign = 0"))
            .value(0);
    ASSERT_FALSE(uploaded.isEmpty());
    ASSERT_TRUE(maps->Locate(QStringLiteral("MapID"), uploaded.toInt()));
    EXPECT_FALSE(maps->CanEdit());
    EXPECT_TRUE(maps->CanStop());
    maps->StopMapping();
    EXPECT_EQ(
        Column(QStringLiteral("SELECT StopSign FROM GYB_Base_FeeMapping WHERE MapID = %1").arg(uploaded)),
        QStringList{QStringLiteral("1")});
    EXPECT_FALSE(maps->CanStop());
}

TEST_P(BaseItemsServer, TheCatalogueCodeIsPickedFromTheCatalogue)
{
    // The item view filters this shared catalogue to the current item's kind; the mapping's
    // code field must open it, or the filter has nothing to serve.
    auto maps = Make<TcdBaseItemYB>("OzyService_GYB", "GYB_Base_FeeMapping");
    da::TDAField* code = maps->Table()->FieldByName(QStringLiteral("YBFeeID"));
    ASSERT_NE(code, nullptr);
    // The code field's IME.DictName attribute names the catalogue the picker opens.
    EXPECT_EQ(code->CustomAttributes().Values(QStringLiteral("IME.DictName")),
              QStringLiteral("Pro_Base_FeeGYB"));
}

// Every test runs once on SQLite and once on PostgreSQL, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, BaseItemsServer,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
