// The data classes against the reference server in process: opening, filtering, editing with
// apply on post and in a batch, master and detail, the shared dictionary, and a record read again.

#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"

#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"

#include "core/DataQuery.h"
#include "core/DataService.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Matches the service name declared in kDefinitions and used for every data object and adapter
// lookup below.
const QString System = QStringLiteral("OzyService_System");

// E2E_Visit's FilterFields = Item makes the filter text match Item values. E2E_OfficeVisit reads
// the same visit rows limited by its OfficeID parameter, keyed on VisitID.
const char* const kDefinitions = R"(service OzyService_System

table E2E_Patient
  from   = E2E_Patient p
  order  = p.PatID
  update = E2E_Patient
  field PatID   type=datInteger key required
  field PatName type=datWideString size=20

table E2E_Visit
  from   = E2E_Visit v
  order  = v.VisitID
  update = E2E_Visit
  attr FilterFields = Item
  field VisitID type=datInteger key required
  field PatID   type=datInteger
  field Item    type=datWideString size=20
  field OfficeID type=datString size=8

table E2E_OfficeVisit
  from   = E2E_Visit v
  where  = "v.OfficeID = :OfficeID"
  order  = v.VisitID
  attr KeyFieldNames = VisitID
  param OfficeID type=datString size=8 default=""
  field VisitID  type=datInteger key
  field Item     type=datWideString size=20
  field OfficeID type=datString size=8
)";

class DataModelEndToEnd : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // A backend that is unavailable or failed to start skips the whole setup.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Two patients and three visits, two of them in office 0301; the counts in the tests rest
        // on these rows.
        auto& db = m_server->GetDatabase();
        db.Exec(QStringLiteral(
            "CREATE TABLE E2E_Patient (PatID INTEGER NOT NULL PRIMARY KEY, PatName VARCHAR(20))"));
        db.Exec(QStringLiteral("CREATE TABLE E2E_Visit (VisitID INTEGER NOT NULL PRIMARY KEY, PatID INTEGER, "
                               "Item VARCHAR(20), OfficeID VARCHAR(8))"));
        db.Exec(QStringLiteral("INSERT INTO E2E_Patient (PatID, PatName) VALUES (1, '张三')"));
        db.Exec(QStringLiteral("INSERT INTO E2E_Patient (PatID, PatName) VALUES (2, '李四')"));
        db.Exec(QStringLiteral("INSERT INTO E2E_Visit VALUES (10, 1, '挂号', '0301')"));
        db.Exec(QStringLiteral("INSERT INTO E2E_Visit VALUES (11, 2, '挂号', '0302')"));
        db.Exec(QStringLiteral("INSERT INTO E2E_Visit VALUES (12, 2, '化验', '0301')"));
        AddTestDefinitions(*m_server, QStringLiteral("e2e.def"), kDefinitions);

        // Each test gets its own logged-in connection, and setup stops here if the login failed.
        connection = testsupport::LoggedInConnection(*m_server);
        ASSERT_TRUE(connection);
        // Swapping in a fresh container keeps the dictionary registered by one test from reaching
        // the others.
        m_savedContainer = DataContainer;
        m_container = std::make_unique<TDataContainer>();
        DataContainer = m_container.get();
    }
    void TearDown() override
    {
        // The container, whose entries hold the connection pointer, is released and the global
        // restored before the connection is reset.
        m_container.reset();
        DataContainer = m_savedContainer;
        connection.reset();
        ServerFixture::TearDown();
    }

    std::unique_ptr<TCustomData> Data(const QString& name)
    {
        return std::make_unique<TCustomData>(nullptr, connection.get(), System, name);
    }
    // Reads the database directly, bypassing the client, as "first column=second column" strings,
    // so the tests see only what was really applied.
    QStringList ServerRows(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = m_server->GetDatabase().Exec(sql);
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return out;
    }
    // The service's adapter, used to count schema fetches; it is null if the adapter is not a
    // remote one.
    da::TDARemoteDataAdapter* Adapter()
    {
        return dynamic_cast<da::TDARemoteDataAdapter*>(connection->GetDataService(System)->DAAdapter());
    }

    std::unique_ptr<TDataConnection> connection;

private:
    std::unique_ptr<TDataContainer> m_container;
    TDataContainer* m_savedContainer = nullptr;
};

} // namespace

TEST_P(DataModelEndToEnd, OpenFilterAndEditWithApplyOnPostAndInABatch)
{
    auto visits = Data(QStringLiteral("E2E_Visit"));
    visits->Open();
    EXPECT_EQ(visits->RecordCount(), 3);

    // SetFixFilter alone does not refetch: clearing the local text brings back all 3 rows. The
    // 0301 condition only joins on the next DoServerFilter. Locally, the text narrows the 0301
    // rows (10 and 12) to visit 10.
    visits->SetFixFilter(QStringLiteral("OfficeID"), QStringLiteral("0301"), TDABinaryOperator::dboEqual);
    visits->DoLocalFilter(QStringLiteral("挂"));
    EXPECT_EQ(visits->RecordCount(), 1);
    visits->DoLocalFilter(QString());
    EXPECT_EQ(visits->RecordCount(), 3);
    visits->DoServerFilter(QStringLiteral("化'验"));
    EXPECT_EQ(visits->RecordCount(), 0) << "the quote is a character of the text";
    // With 0301 fixed, the text leaves only visit 10. A blank text then keeps 10 and 12.
    visits->DoServerFilter(QStringLiteral("挂"));
    ASSERT_EQ(visits->RecordCount(), 1);
    EXPECT_EQ(visits->AsInteger(QStringLiteral("VisitID")), 10);
    visits->DoServerFilter(QStringLiteral(" "));
    EXPECT_EQ(visits->RecordCount(), 2) << "only the fixed filter stays";

    const QString visitRows = QStringLiteral("SELECT VisitID, Item FROM E2E_Visit ORDER BY VisitID");
    // Without batch mode, each Save and the Delete reach the server at once.
    visits->Insert();
    visits->SetAsInteger(QStringLiteral("VisitID"), 13);
    visits->SetAsString(QStringLiteral("Item"), QStringLiteral("取药"));
    visits->Save();
    EXPECT_TRUE(ServerRows(visitRows).contains(QStringLiteral("13=取药")));
    visits->Edit();
    visits->SetAsString(QStringLiteral("Item"), QStringLiteral("复诊"));
    visits->Save();
    EXPECT_TRUE(ServerRows(visitRows).contains(QStringLiteral("13=复诊")));
    visits->Delete();
    EXPECT_FALSE(ServerRows(visitRows).contains(QStringLiteral("13=复诊")));

    // In batch mode, visits 14 and 15 stay local until ApplyUpdates, so the server holds 10, 11
    // and 12, then 5 rows.
    visits->EnableBatchUpdate();
    for (int id : {14, 15}) {
        visits->Insert();
        visits->SetAsInteger(QStringLiteral("VisitID"), id);
        visits->SetAsString(QStringLiteral("Item"), QStringLiteral("批量"));
        visits->Save();
    }
    EXPECT_EQ(ServerRows(visitRows).size(), 3) << "nothing sent before ApplyUpdates";
    visits->ApplyUpdates();
    EXPECT_EQ(ServerRows(visitRows).size(), 5);
}

TEST_P(DataModelEndToEnd, DetailsFollowTheMasterAndTheDictionaryIsFetchedOnce)
{
    auto patients = Data(QStringLiteral("E2E_Patient"));
    auto visits = Data(QStringLiteral("E2E_Visit"));
    patients->Open();
    // The field name is matched ignoring case. Patient 1 has visit 10, and patient 2 has visits 11
    // and 12.
    visits->BindMaster(patients.get(), QStringLiteral("patid"));
    EXPECT_EQ(visits->RecordCount(), 1);
    patients->EnableScroll();
    patients->Next();
    EXPECT_EQ(visits->RecordCount(), 2);
    // The new visit takes PatID 2 from the current master, as the server row "20=2" shows.
    visits->Insert();
    visits->SetAsInteger(QStringLiteral("VisitID"), 20);
    visits->Save();
    EXPECT_TRUE(
        ServerRows(QStringLiteral("SELECT VisitID, PatID FROM E2E_Visit")).contains(QStringLiteral("20=2")));

    // Registered at runtime on the same service. Its shared source is fetched once and returned
    // again for the name in other case.
    DataContainer->RegisterData(connection.get(), System, QStringLiteral("Dict_Drug"), 0, QString());
    da::TDADataSource* source = DataContainer->GetSource(QStringLiteral("Dict_Drug"));
    const int drugs = DataContainer->Items(QStringLiteral("dict_drug"))->RecordCount();
    EXPECT_GT(drugs, 0);
    EXPECT_EQ(DataContainer->GetSource(QStringLiteral("DICT_DRUG")), source);
    EXPECT_EQ(Adapter()->SchemaFetchCount(), 1) << "one schema for every table of the service";
}

// A step on the server changed a record: the current one shows the server's values again, with
// the table's parameters; a record the server no longer lists, or one being edited, stays.
TEST_P(DataModelEndToEnd, TheCurrentRecordIsReadAgainUnderTheTablesConditions)
{
    auto visits = Data(QStringLiteral("E2E_OfficeVisit"));
    // Office 0301 lists visits 10 and 12.
    visits->OpenByParam({QStringLiteral("OfficeID")}, {QStringLiteral("0301")});
    ASSERT_EQ(visits->RecordCount(), 2);
    ASSERT_TRUE(visits->Locate(QStringLiteral("VisitID"), 12));
    auto& db = m_server->GetDatabase();
    db.Exec(QStringLiteral("UPDATE E2E_Visit SET Item = '复查' WHERE VisitID IN (10, 12)"));
    // Reads Item from every row in view order, so both rows can be compared, not just the current
    // one.
    auto items = [&] {
        QStringList out;
        for (int p = 0; p < visits->Table()->ViewCount(); ++p)
            out << visits->Table()
                       ->ViewValue(p, visits->FieldByName(QStringLiteral("Item"))->Index())
                       .toString();
        return out;
    };

    // Only the current visit 12 shows the new value; visit 10 keeps its old value, although the
    // server changed both.
    EXPECT_TRUE(visits->RefreshRecord());
    EXPECT_EQ(items(), (QStringList{QStringLiteral("挂号"), QStringLiteral("复查")}))
        << "the current record only";
    EXPECT_EQ(visits->AsInteger(QStringLiteral("VisitID")), 12) << "still the current record";
    EXPECT_FALSE(visits->Table()->HasChanges()) << "the server's values are no change to send";

    visits->Edit();
    visits->SetAsString(QStringLiteral("Item"), QStringLiteral("未存"));
    EXPECT_FALSE(visits->RefreshRecord()) << "an edit is not overwritten";
    EXPECT_EQ(visits->AsString(QStringLiteral("Item")), QStringLiteral("未存"));
    visits->Cancel();

    // Moved to another office: the parameter's office no longer lists it.
    db.Exec(QStringLiteral("UPDATE E2E_Visit SET Item = '转科', OfficeID = '0302' WHERE VisitID = 12"));
    // Visit 12 is no longer listed for 0301, so the refresh fails, and the row keeps its last
    // values and stays in the view.
    EXPECT_FALSE(visits->RefreshRecord());
    EXPECT_EQ(visits->AsString(QStringLiteral("Item")), QStringLiteral("复查"));
    EXPECT_EQ(visits->RecordCount(), 2);
}

// Every test runs once per database kind, and BackendName names each instance.
INSTANTIATE_TEST_SUITE_P(Db, DataModelEndToEnd,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
