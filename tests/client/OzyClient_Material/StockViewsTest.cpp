// The materials store's stock operations and views in the running client against the
// reference server, on both databases, beside the pharmacy's: both modules' operation tables,
// the shared "med_stock" ID, the materials' carry-over texts, the list without batches and
// stocktaking lines keyed by MatID.

#include "tests/client/OzyClient_Medicine/StockViewFixture.h"

#include "client/OzyClient_Material/views/StockViews.h"

#include "framework/App_Common/OperationConsts.h"

#include <QMessageBox>

#include <iterator>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Category of every materials operation; lookups pass it because "med_stock" is registered under
// both modules.
const QString kMat = QStringLiteral("物资管理");

// Logs in as ck01, whose office must be 5101, before every test.
class MatStockViews : public StockViewFixture
{
protected:
    void SetUp() override
    {
        StockViewFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(LogIn(QStringLiteral("ck01")));
        ASSERT_EQ(OzyUser->OfficeID(), QStringLiteral("5101"));
        // Entries written during login are dropped so each test sees only the ones it causes.
        logged.clear(); // what the login wrote
    }
};

} // namespace

TEST_P(MatStockViews, BothModulesRegisterTheirStockOperations)
{
    // One expected registration: ID, category, caption, image, order key, view class, flag and
    // access.
    struct Row
    {
        const char* ID;
        const char* Category;
        const char* Caption;
        const char* Image;
        const char* Order;
        const char* ViewClass;
        int Flag;
        const char* Access;
    };
    // Eleven rows, with "med_stock" twice, once per module, so each lookup below goes by ID and
    // category together.
    const Row rows[] = {
        {"med_stock", "药品管理", "库存信息", "med_stock", "Q031", "TcvMedStock", 0, "2020"},
        {"med_check_master", "药品管理", "库存结转信息", "med_check", "Q032", "TcvMedCheckMaster", 0, "2020"},
        {"med_check_detail", "药品管理", "库存结转明细", "med_check_detail", "Q033", "TcvMedCheckDetail", 3,
         "2020"},
        {"med_check_batch", "药品管理", "库存结转批次", "med_check_batch", "Q034", "TcvMedCheckBatch", 3,
         "2020"},
        {"med_invenMaster", "药品管理", "药品盘点", "med_stock", "Q035", "TcvMedInvenMaster", 0, "2020"},
        {"med_invenDetail", "药品管理", "盘点单明细", "med_stock", "Q036", "TcvMedInvenDetail", 3, "2020"},
        {"med_stock", "物资管理", "物资库存信息", "base_Material", "O051", "TcvMatStock", 0, "2220"},
        {"mat_check_master", "物资管理", "库存结转信息", "med_check", "O052", "TcvMatCheckMaster", 0, "2220"},
        {"mat_check_detail", "物资管理", "库存结转明细", "med_check_detail", "O053", "TcvMatCheckDetail", 3,
         "2220"},
        {"mat_invenMaster", "物资管理", "物资盘点", "mat_stock", "O055", "TcvMatInvenMaster", 0, "2220"},
        {"mat_invenDetail", "物资管理", "盘点单明细", "mat_stock", "O056", "TcvMatInvenDetail", 3, "2220"},
    };
    // Counts operations in either category; it must equal the row count, so neither module may
    // register a stock operation the table lacks.
    int stockOperations = 0;
    for (int i = 0; i < AppCore->Operations()->Count(); ++i) {
        const QString category = AppCore->Operations()->Items(i)->Category();
        stockOperations += category == QStringLiteral("药品管理") || category == kMat ? 1 : 0;
    }
    EXPECT_EQ(stockOperations, int(std::size(rows)));
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.ID) + " " + r.Category);
        TViewOperation* op = Operation(QString::fromLatin1(r.ID), QString::fromUtf8(r.Category));
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->Caption(), QString::fromUtf8(r.Caption));
        EXPECT_EQ(op->ImageName(), QString::fromLatin1(r.Image));
        EXPECT_EQ(op->Order(), QString::fromLatin1(r.Order));
        EXPECT_EQ(op->GetViewClass().ClassName(), QString::fromLatin1(r.ViewClass));
        EXPECT_EQ(op->Flag(), r.Flag);
        EXPECT_EQ(op->Access(), QString::fromLatin1(r.Access));
    }
    // The materials module has no batch carry-over operation, unlike the pharmacy's
    // "med_check_batch".
    EXPECT_EQ(Operation(QStringLiteral("mat_check_batch"), kMat), nullptr);
    // The pharmacy's "med_stock" came first; sorted by order, the materials' "O051" leads.
    EXPECT_EQ(AppCore->Operations()->SearchOperation(QStringLiteral("med_stock"))->Category(),
              QStringLiteral("药品管理"));
    // After sorting by order key, "O051" comes before "Q031", so a search by ID alone now finds
    // the materials' "med_stock"; the test relies on SearchOperation returning the first match in
    // registry order.
    AppCore->Operations()->SortByOrder();
    EXPECT_EQ(AppCore->Operations()->SearchOperation(QStringLiteral("med_stock"))->Category(), kMat);
}

TEST_P(MatStockViews, TheMaterialsCarryOverHasItsOwnTextsAndItsOfficesStock)
{
    auto* view = ViewOf<TcvMatStock>(QStringLiteral("med_stock"), kMat);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetPluginFlag(), 0x100000);
    view->DataQuery();
    const int stockRows = Int(QStringLiteral("SELECT COUNT(*) FROM Mat_Stock WHERE OfficeID = '5101'"));
    ASSERT_GT(stockRows, 0);
    // The query must return exactly the stock rows of office 5101, and the loop checks that no row
    // of another office slipped in.
    EXPECT_EQ(view->ViewData()->RecordCount(), stockRows);
    for (view->ViewData()->First(); !view->ViewData()->Eof(); view->ViewData()->Next())
        ASSERT_EQ(view->ViewData()->AsString(QStringLiteral("OfficeID")), QStringLiteral("5101"));

    // Answering No must leave the count of carry-overs unchanged and write nothing to the log.
    const int before = Int(QStringLiteral("SELECT COUNT(*) FROM Mat_CheckMaster"));
    rtl::ModalSeam::PushResult(QMessageBox::No);
    view->SnapAction()->Execute();
    EXPECT_EQ(rtl::ModalSeam::History().last().text,
              QStringLiteral("物资库存结转之后将无法撤销，确定结转库存吗？"));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Mat_CheckMaster")), before);
    EXPECT_TRUE(logged.empty());

    // Answering Yes adds one Mat_CheckMaster row for 5101 and two log entries: a start with code
    // 0, then a success with code 1 carrying the new CheckID after "|".
    rtl::ModalSeam::PushResult(QMessageBox::Yes);
    view->SnapAction()->Execute();
    ASSERT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Mat_CheckMaster")), before + 1);
    // The newest carry-over is taken as the one with the largest CheckID.
    const int checkID = Int(QStringLiteral("SELECT MAX(CheckID) FROM Mat_CheckMaster"));
    EXPECT_EQ(Text(QStringLiteral("SELECT OfficeID FROM Mat_CheckMaster WHERE CheckID = %1").arg(checkID)),
              "5101");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].Text, QStringLiteral("开始结转物资库存"));
    EXPECT_EQ(logged[0].Code, 0);
    EXPECT_EQ(logged[1].Text, QStringLiteral("物资结转成功|%1").arg(checkID));
    EXPECT_EQ(logged[1].Code, 1);

    // Its list offers the lines only; the double click opens them too.
    auto* list = ViewOf<TcvMatCheckMaster>(QStringLiteral("mat_check_master"), kMat);
    ASSERT_NE(list, nullptr);
    // The materials list has no batches action, so the lines are its only drill-down.
    EXPECT_EQ(list->BatchesAction(), nullptr);
    // Both ends of the date range are set to now; Locate must still find the carry-over made
    // moments ago.
    list->SetBeginDate(QDateTime::currentDateTime());
    list->SetEndDate(QDateTime::currentDateTime());
    list->DataQuery();
    ASSERT_TRUE(list->ViewData()->Locate(QStringLiteral("CheckID"), checkID));
    // The double click opens the "mat_check_detail" view on the focused carry-over, which is then
    // fetched as that operation's existing view.
    list->OnDoubleClickView(list);
    auto* lines =
        qobject_cast<TcvMatCheckDetail*>(Operation(QStringLiteral("mat_check_detail"), kMat)->ExistingView());
    ASSERT_NE(lines, nullptr);
    // The opened lines belong to the new carry-over, and their count matches the server's detail
    // rows for it.
    EXPECT_EQ(lines->CheckID(), checkID);
    EXPECT_EQ(lines->ViewData()->RecordCount(),
              Int(QStringLiteral("SELECT COUNT(*) FROM Mat_CheckDetail WHERE CheckID = %1").arg(checkID)));
}

TEST_P(MatStockViews, StocktakingLinesFetchTheBookQuantityByMatID)
{
    // An open stocktaking 9301 for office 5101 is written straight into the database, begun today
    // at 08:00.
    Exec(
        QStringLiteral("INSERT INTO Mat_InvenMaster (InventoryID, InventoryState, OpID, OfficeID, BeginDate) "
                       "VALUES (9301, 0, 'ck01', '5101', '%1 08:00:00')")
            .arg(QDate::currentDate().toString(Qt::ISODate)));
    // The first item of 5101 with positive stock; its Quan is the book quantity a line for it must
    // fetch.
    QSqlQuery q = m_server->GetDatabase().Exec(QStringLiteral(
        "SELECT MatID, Quan FROM Mat_Stock WHERE OfficeID = '5101' AND Quan > 0 ORDER BY MatID"));
    ASSERT_TRUE(q.next());
    const int item = q.value(0).toInt();
    const double book = q.value(1).toDouble();

    // Notifying the operation with 9301 opens the stocktaking lines of that inventory.
    Operation(QStringLiteral("mat_invenDetail"), kMat)->Execute(iOperationCommand_Notify, {9301});
    auto* lines =
        qobject_cast<TcvMatInvenDetail*>(Operation(QStringLiteral("mat_invenDetail"), kMat)->ExistingView());
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->InventoryID(), 9301);
    EXPECT_EQ(lines->ImportAction()->text(), QStringLiteral("自动导入物资项目"));
    TCustomData* data = lines->ViewData();
    // Nothing fetched leaves what the line held.
    const double untouched = -7;
    // MatIDs 0 and -3 match no stock row, so StockQuan must keep the preset -7; the stocked item
    // must get its book quantity instead.
    const struct
    {
        int MatID;
        double StockQuan;
    } cases[] = {{0, untouched}, {-3, untouched}, {item, book}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.MatID);
        // Each inserted line takes InventoryID 9301 by default and is cancelled afterwards, so no
        // line is saved.
        data->Insert();
        EXPECT_EQ(data->AsInteger(QStringLiteral("InventoryID")), 9301);
        // StockQuan is preset before MatID is set, so only a fetch triggered by the MatID change
        // can alter it.
        data->SetAsFloat(QStringLiteral("StockQuan"), untouched);
        data->SetAsInteger(QStringLiteral("MatID"), c.MatID);
        EXPECT_DOUBLE_EQ(data->AsFloat(QStringLiteral("StockQuan")), c.StockQuan);
        data->Cancel();
    }
}

// The suite runs once per database, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, MatStockViews, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
