// The data views over tables of the reference server in process: the filter edit's server
// search, bulk selection with a category when the server refuses one record, printing after
// saving a pending edit, and a data-view operation over a table of the data container.

#include "tests/framework/App_DAView/DataViewFixture.h"
#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"

#include "framework/App_Common/Operations.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"

#include "core/DataQuery.h"
#include "core/DataService.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Service name passed to every data object here and to the container registration; it must match
// the service declared at the top of the definitions.
const QString System = QStringLiteral("OzyService_System");

// DV_Patient is editable, ticks through its Selected field and asks for a form view; DV_Search
// reads the same table but sends filter text on PatName to the server instead of filtering the
// loaded rows.
const char* const kDefinitions = R"(service OzyService_System

table DV_Patient
  from   = DV_Patient p
  order  = p.PatID
  update = DV_Patient
  attr MultiSelectField = Selected
  attr ReporterNames = 病历
  attr DefaultViewType = dvForm
  field PatID    type=datInteger key required
  field PatName  type=datWideString size=20
  field Category type=datString size=8
  field Selected type=datBoolean default=False

table DV_Search
  from   = DV_Patient p
  order  = p.PatID
  attr FilterFromServer = True
  attr FilterFields = PatName
  field PatID    type=datInteger key required
  field PatName  type=datWideString size=20
)";

class DataViewServer : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // When the backend is skipped or setup already failed, nothing below runs, so m_core stays
        // null and TearDown leaves the global container and the view builder's module alone.
        if (IsSkipped() || HasFatalFailure())
            return;
        auto& db = m_server->GetDatabase();
        // The server refuses to tick the patient named "拒绝" (flags are integers, as in the
        // server's own tables).
        db.Exec(QStringLiteral(
            "CREATE TABLE DV_Patient (PatID INTEGER NOT NULL PRIMARY KEY, PatName VARCHAR(20), "
            "Category VARCHAR(8), Selected INTEGER NOT NULL DEFAULT 0, "
            "CHECK (Selected = 0 OR PatName <> '拒绝'))"));
        // Rows 1, 2 and 4 share category A and row 3 is B, so a category-limited selection started
        // on row 4 reaches the refused row 2 but never row 3.
        const char* rows[] = {"(1, '张三', 'A', 0)", "(2, '拒绝', 'A', 0)", "(3, '李四', 'B', 0)",
                              "(4, '王五', 'A', 0)"};
        for (const char* row : rows)
            db.Exec(QStringLiteral("INSERT INTO DV_Patient VALUES ") + QString::fromUtf8(row));
        // Definitions are added only after the table and its rows exist.
        AddTestDefinitions(*m_server, QStringLiteral("dv.def"), kDefinitions);

        connection = testsupport::LoggedInConnection(*m_server);
        ASSERT_TRUE(connection);

        ASSERT_TRUE(m_coreDir.isValid());
        m_core = std::make_unique<TAppCore>(MakeAppTree(m_coreDir) + QStringLiteral("bin/x"));
        InitializeApp_DevExpress();
        TActionUpdater::Instance().SetIdleUpdates(false);
        // The global DataContainer is swapped for a fresh one so registrations made by a test do
        // not outlive it; TearDown puts the saved pointer back.
        m_savedContainer = DataContainer;
        m_container = std::make_unique<TDataContainer>();
        DataContainer = m_container.get();
        CustomDataPrintProc = nullptr;
    }
    void TearDown() override
    {
        CustomDataPrintProc = nullptr;
        if (m_core) {
            // The container is destroyed before the global pointer is restored, so DataContainer
            // never points at a freed object.
            m_container.reset();
            DataContainer = m_savedContainer;
            TActionUpdater::Instance().SetIdleUpdates(true);
            FinalizeApp_DevExpress();
            m_core.reset();
        }
        // The client connection is dropped before the base fixture's teardown runs.
        connection.reset();
        ServerFixture::TearDown();
    }

    std::unique_ptr<TCustomData> Data(const QString& name)
    {
        // Returned closed; binding it to a view is what opens it, which the first test asserts.
        return std::make_unique<TCustomData>(nullptr, connection.get(), System, name);
    }
    std::unique_ptr<TTestDataView> View()
    {
        return std::unique_ptr<TTestDataView>(CreateView<TTestDataView>(nullptr));
    }
    // "name=ticked" per patient, in key order, as the server holds them.
    QStringList ServerTicks()
    {
        QStringList out;
        // Reads the database directly, bypassing the client, so only what the server actually
        // stored is seen.
        QSqlQuery q = m_server->GetDatabase().Exec(
            QStringLiteral("SELECT PatName, Selected FROM DV_Patient ORDER BY PatID"));
        // Selected is normalised to 0 or 1, giving entries such as "张三=1".
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('=') +
                       QString::number(q.value(1).toInt() != 0 ? 1 : 0);
        return out;
    }

    std::unique_ptr<TDataConnection> connection;

private:
    QTemporaryDir m_coreDir;
    std::unique_ptr<TAppCore> m_core;
    std::unique_ptr<TDataContainer> m_container;
    TDataContainer* m_savedContainer = nullptr;
};

TEST_P(DataViewServer, FilterEditSearchesOnTheServer)
{
    auto data = Data(QStringLiteral("DV_Search"));
    auto view = View();
    view->SetViewData(data.get());
    ASSERT_TRUE(data->Table()->Active()) << "binding queried the closed table";
    EXPECT_EQ(data->RecordCount(), 4);
    // "李" matches only 李四, so the server returns one row, and the table's local filter stays off.
    view->SetFilterText(QStringLiteral("李"));
    EXPECT_EQ(data->RecordCount(), 1);
    EXPECT_EQ(data->AsString(QStringLiteral("PatName")), QStringLiteral("李四"));
    EXPECT_FALSE(data->Table()->Filtered()) << "the server searched, not a local filter";
    int entered = 0;
    view->OnFilterPressEnter = [&](QObject*) { ++entered; };
    PressKey(view->FilterEdit()->LineEdit(), Qt::Key_Return);
    EXPECT_EQ(entered, 1);
    // Delete clears the filter text, which sends an empty search and brings back all 4 rows.
    PressKey(view->FilterEdit()->LineEdit(), Qt::Key_Delete);
    EXPECT_EQ(data->RecordCount(), 4);
}

TEST_P(DataViewServer, BulkSelectionWithACategoryStopsAtARefusedSave)
{
    auto data = Data(QStringLiteral("DV_Patient"));
    auto view = View();
    view->SetViewData(data.get());
    EXPECT_TRUE(view->SelectAllAction()->isVisible());
    view->SetMultiSelectCategoryField(QStringLiteral("Category"));
    // Starting on row 4 (category A) makes SelectAll tick rows 1, 2 and 4 in key order; row 1 is
    // saved, row 2 is refused and the walk stops, so row 4 stays unticked.
    ASSERT_TRUE(data->Locate(QStringLiteral("PatID"), 4));
    QString message;
    try {
        view->SelectAll();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    EXPECT_FALSE(message.isEmpty()) << "the refusal reaches the caller";
    EXPECT_EQ(data->Table()->State(), da::TDatasetState::dsBrowse) << "the refused record is put back";
    EXPECT_EQ(data->AsInteger(QStringLiteral("PatID")), 4) << "the position is restored";
    EXPECT_EQ(ServerTicks(), QStringList({"张三=1", "拒绝=0", "李四=0", "王五=0"}));
    ASSERT_TRUE(data->Locate(QStringLiteral("PatID"), 2));
    EXPECT_FALSE(data->AsBoolean(QStringLiteral("Selected")));
    // Only row 1 is ticked, so the count is 1 and CheckSelected passes.
    EXPECT_EQ(view->GetMultiSelectCount(), 1);
    EXPECT_NO_THROW(view->CheckSelected());

    // Select-none touches only category A, and succeeds since it only clears.
    view->SelectNone();
    // Clearing touches rows 1, 2 and 4; row 3 (category B) was already 0.
    EXPECT_EQ(ServerTicks(), QStringList({"张三=0", "拒绝=0", "李四=0", "王五=0"}));
    try {
        view->CheckSelected();
        FAIL() << "nothing ticked";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("请进行选择"));
    }
}

TEST_P(DataViewServer, PrintSendsOnlySavedRecords)
{
    auto data = Data(QStringLiteral("DV_Patient"));
    auto view = View();
    view->SetViewData(data.get());
    EXPECT_TRUE(view->Printing());
    QStringList printed;
    CustomDataPrintProc = [&](TCustomData* d, bool) { printed << rtl::VarToStr(d->KeyValue()); };

    // A pending edit is saved on the server before its key is printed.
    ASSERT_TRUE(data->Locate(QStringLiteral("PatID"), 1));
    // The edit is left pending; DataPrint has to post it before the print callback receives key 1.
    data->Edit();
    data->SetAsBoolean(QStringLiteral("Selected"), true);
    view->DataPrint();
    EXPECT_EQ(printed, QStringList({"1"}));
    EXPECT_EQ(ServerTicks().value(0), QStringLiteral("张三=1"));

    // A refused save stops the print.
    ASSERT_TRUE(data->Locate(QStringLiteral("PatID"), 2));
    data->Edit();
    data->SetAsBoolean(QStringLiteral("Selected"), true);
    // The save of row 2 hits the CHECK, so the print callback is never reached; Cancel then drops
    // the refused edit so the dataset returns to browse before the insert.
    EXPECT_ANY_THROW(view->DataPrint());
    EXPECT_EQ(printed, QStringList({"1"}));
    data->Cancel();

    // A record inserted in a batch is not on the server yet: refused, nothing printed.
    data->EnableBatchUpdate();
    data->Insert();
    data->SetAsInteger(QStringLiteral("PatID"), 9);
    data->Save();
    try {
        view->DataPrint();
        FAIL() << "an unsent record was printed";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("数据尚未提交到服务器, 不能打印"));
    }
    EXPECT_EQ(printed, QStringList({"1"}));
}

TEST_P(DataViewServer, OperationOverAContainerTableOpensItsViewKind)
{
    // Registers in the per-test container the fixture installed as DataContainer.
    DataContainer->RegisterData(connection.get(), System, QStringLiteral("DV_Patient"), 0, QString());
    TOperations operations;
    auto* op = new TDataViewOperation(QStringLiteral("dv_patient"), &operations);
    QPointer<TCustomData> data = DataContainer->CreateData(nullptr, QStringLiteral("DV_Patient"));
    op->SetViewData(data);
    // With ownership passed to the operation, deleting it destroys the data object too, which the
    // QPointer check at the end confirms.
    op->SetOwnsData(true);
    auto* view = qobject_cast<TFormDataView*>(op->View());
    ASSERT_NE(view, nullptr) << "DefaultViewType dvForm";
    EXPECT_TRUE(data->Table()->Active());
    EXPECT_TRUE(view->InsertAction()->isVisible());
    // Actions are updated by hand because SetUp switched idle updates off.
    view->ViewActions()->UpdateActions();
    EXPECT_TRUE(view->EditAction()->isEnabled());
    delete op;
    EXPECT_TRUE(data.isNull());
}

// Every test runs once against SQLite and once against PostgreSQL, with BackendName naming each
// instance.
INSTANTIATE_TEST_SUITE_P(Db, DataViewServer,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

} // namespace
