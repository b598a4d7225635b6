// The grid data views over tables of the reference server in process: the posted multi-select
// toggle when the server refuses a record, printing grouped by "ReporterGroupField" after a
// pending edit went to the server, and the loop over selected records after a refresh.

#include "tests/framework/App_DAView/DataViewFixture.h"
#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include "core/DataQuery.h"
#include "core/DataService.h"

#include "platform/dataaccess/DATableModel.h"
#include "platform/widgets/tableview/GridDataController.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Service name that every Data() call binds to; it must match the "service" line that opens
// kDefinitions, or the logical tables would not be found.
const QString System = QStringLiteral("OzyService_System");

// DV_Patient is the updatable table: Selected is its multi-select field and Category groups the
// printing. DV_Search reads the same database table with no update target and filters on the
// server by PatName.
const char* const kDefinitions = R"(service OzyService_System

table DV_Patient
  from   = DV_Patient p
  order  = p.PatID
  update = DV_Patient
  attr MultiSelectField = Selected
  attr ReporterNames = 病历
  attr ReporterGroupField = Category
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

class GridDataViewServer : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // Stops here when the base fixture skipped this backend or already failed, so nothing
        // below runs without a server and TearDown finds m_core empty.
        if (IsSkipped() || HasFatalFailure())
            return;
        auto& db = m_server->GetDatabase();
        // The server refuses to tick the patient named "拒绝" (flags are integers, as in the
        // server's own tables).
        db.Exec(QStringLiteral(
            "CREATE TABLE DV_Patient (PatID INTEGER NOT NULL PRIMARY KEY, PatName VARCHAR(20), "
            "Category VARCHAR(8), Selected INTEGER NOT NULL DEFAULT 0, "
            "CHECK (Selected = 0 OR PatName <> '拒绝'))"));
        // The table is ordered by PatID, so grid record indexes 0 to 3 are PatIDs 1 to 4, and
        // record 1 is the patient the CHECK refuses to tick.
        const char* rows[] = {"(1, '张三', 'A', 0)", "(2, '拒绝', 'A', 0)", "(3, '李四', 'B', 0)",
                              "(4, '王五', 'A', 0)"};
        for (const char* row : rows)
            db.Exec(QStringLiteral("INSERT INTO DV_Patient VALUES ") + QString::fromUtf8(row));
        // Definitions are added after the table and its rows exist and before the login, so the
        // client sees both logical tables from its first request.
        AddTestDefinitions(*m_server, QStringLiteral("dv.def"), kDefinitions);

        connection = testsupport::LoggedInConnection(*m_server);
        ASSERT_TRUE(connection);

        ASSERT_TRUE(m_coreDir.isValid());
        m_core = std::make_unique<TAppCore>(MakeAppTree(m_coreDir) + QStringLiteral("bin/x"));
        InitializeApp_DevExpress();
        // Idle action updates are switched off so actions change only when a test updates them,
        // not between its steps; TearDown switches them back on.
        TActionUpdater::Instance().SetIdleUpdates(false);
        // The global container is saved here and restored in TearDown, so tests outside this
        // fixture see it unchanged.
        m_savedContainer = DataContainer;
        m_container = std::make_unique<TDataContainer>();
        DataContainer = m_container.get();
        // No print handler by default; a test that prints installs its own, and TearDown clears it
        // again before anything else.
        CustomDataPrintProc = nullptr;
        // Tests count the messages shown to the user, so the history starts empty for each test.
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        CustomDataPrintProc = nullptr;
        // Only undone when SetUp got as far as the core; the container goes before the global is
        // restored and the core goes last, the reverse of SetUp.
        if (m_core) {
            m_container.reset();
            DataContainer = m_savedContainer;
            TActionUpdater::Instance().SetIdleUpdates(true);
            FinalizeApp_DevExpress();
            m_core.reset();
        }
        // The connection is dropped before the base TearDown takes the server down.
        connection.reset();
        ServerFixture::TearDown();
    }

    // A new TCustomData on each call, owned by the caller and bound to the logged-in connection
    // and the System service.
    std::unique_ptr<TCustomData> Data(const QString& name)
    {
        return std::make_unique<TCustomData>(nullptr, connection.get(), System, name);
    }
    std::unique_ptr<TTableGridDataView> View()
    {
        return std::unique_ptr<TTableGridDataView>(CreateView<TTableGridDataView>(nullptr));
    }
    // "name=ticked" per patient, in key order, as the server holds them.
    QStringList ServerTicks()
    {
        // Reads the database directly, not through the client, so it shows only what actually
        // reached the server; for example "张三=1" after the first patient was ticked.
        QStringList out;
        QSqlQuery q = m_server->GetDatabase().Exec(
            QStringLiteral("SELECT PatName, Selected FROM DV_Patient ORDER BY PatID"));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('=') +
                       QString::number(q.value(1).toInt() != 0 ? 1 : 0);
        return out;
    }

    static void Settle() { testsupport::Settle(); }

    std::unique_ptr<TDataConnection> connection;

private:
    QTemporaryDir m_coreDir;
    std::unique_ptr<TAppCore> m_core;
    std::unique_ptr<TDataContainer> m_container;
    TDataContainer* m_savedContainer = nullptr;
};

TEST_P(GridDataViewServer, TheToggleKeepsTheValueTheServerRefuses)
{
    auto data = Data(QStringLiteral("DV_Patient"));
    auto view = View();
    view->SetViewData(data.get());
    ASSERT_EQ(view->MultiSelectField(), QStringLiteral("Selected"));
    TcxGridDBDataController* controller = view->DataController();

    // Record 0 is PatID 1, which the CHECK lets through, so its tick reaches the server.
    controller->SetFocusedRecordIndex(0);
    view->SelectFieldChanged(QStringLiteral("Selected"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(ServerTicks().value(0), QStringLiteral("张三=1"));

    // Record 1 is the refused patient: the server rejects the update, and the client is expected
    // to cancel back to browse, keep the old value, re-enable its controls and show exactly one
    // message.
    controller->SetFocusedRecordIndex(1);
    ASSERT_EQ(data->AsString(QStringLiteral("PatName")), QStringLiteral("拒绝"));
    view->SelectFieldChanged(QStringLiteral("Selected"), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(data->AsBoolean(QStringLiteral("Selected"))) << "the record keeps its value";
    EXPECT_EQ(data->Table()->State(), da::TDatasetState::dsBrowse);
    EXPECT_FALSE(data->Table()->ControlsDisabled());
    EXPECT_EQ(ServerTicks(), QStringList({"张三=1", "拒绝=0", "李四=0", "王五=0"}));
    ASSERT_EQ(rtl::ModalSeam::History().size(), 1) << "the error reached the user";
    EXPECT_EQ(rtl::ModalSeam::History()[0].kind, rtl::ModalKind::Message);
}

TEST_P(GridDataViewServer, PrintingSavesFirstAndGroupsBySelectionOrder)
{
    auto data = Data(QStringLiteral("DV_Patient"));
    auto view = View();
    view->SetViewData(data.get());
    QStringList printed;
    CustomDataPrintProc = [&](TCustomData* d, bool showDialog) {
        printed << d->AsString(QStringLiteral("PatName")) + (showDialog ? QStringLiteral("+") : QString());
    };
    TcxGridDBDataController* controller = view->DataController();
    controller->SetFocusedRecordIndex(0);
    // The edit stays pending on PatID 1 while the selection is built; DataPrint must post it
    // before printing.
    data->Edit();
    data->SetAsString(QStringLiteral("Category"), QStringLiteral("B"));
    // Categories now B, A, B, A; in the order 1, 3, 0, 2: A, A, B, B.
    controller->ClearSelection();
    for (int record : {1, 3, 0, 2})
        controller->SelectRecord(record);
    view->DataPrint();
    // Selection order 1, 3, 0, 2 gives categories A, A, B, B: record 1 prints with the dialog,
    // record 3 repeats group A and is skipped, record 0 starts group B without the dialog, and
    // record 2 repeats it.
    EXPECT_EQ(printed, QStringList({"拒绝+", "张三"}));
    QSqlQuery q =
        m_server->GetDatabase().Exec(QStringLiteral("SELECT Category FROM DV_Patient WHERE PatID = 1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("B")) << "the pending edit went to the server first";
}

TEST_P(GridDataViewServer, ForEachSelectedSkipsRecordsGoneAfterARefresh)
{
    auto data = Data(QStringLiteral("DV_Patient"));
    auto view = View();
    view->SetViewData(data.get());
    TcxGridDBDataController* controller = view->DataController();
    controller->ClearSelection();
    // The selection order is records 3, 2, 0, which are PatIDs 4, 3 and 1.
    for (int record : {3, 2, 0})
        controller->SelectRecord(record);
    // The row goes on the server only; the client keeps it until the refresh inside the loop.
    m_server->GetDatabase().Exec(QStringLiteral("DELETE FROM DV_Patient WHERE PatID = 3"));
    QStringList seen;
    view->ForEachSelected([&](QObject*) {
        seen << data->AsString(QStringLiteral("PatName"));
        // The refresh after the first visit drops PatID 3 from the client, so the loop has to skip
        // that selected record: 王五, then 张三, with three rows left.
        if (seen.size() == 1)
            data->Refresh();
    });
    EXPECT_EQ(seen, QStringList({"王五", "张三"}));
    EXPECT_EQ(data->RecordCount(), 3);
}

// Every test runs once on SQLite and once on PostgreSQL, and BackendName names each instance.
INSTANTIATE_TEST_SUITE_P(Db, GridDataViewServer,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

} // namespace
