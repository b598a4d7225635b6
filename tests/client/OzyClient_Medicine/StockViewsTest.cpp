// The pharmacy's stock views in the running client against the reference server, on both
// databases: the carry-over asked, logged and shown again; the carry-over list by period with
// its lines and batches opened by command 3; the stocktaking list's rights, its confirmation
// and the lines that take their bill.

#include "tests/client/OzyClient_Medicine/StockViewFixture.h"

#include "client/OzyClient_Medicine/views/StockViews.h"

#include "framework/App_Common/OperationConsts.h"

#include "platform/rtl/Exceptions.h"

#include <QMessageBox>

#include <functional>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// The category of the pharmacy's operations, used together with the operation ID in every lookup.
const QString kMed = QStringLiteral("药品管理");

class MedStockViews : public StockViewFixture
{
protected:
    void SetUp() override
    {
        StockViewFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Logs in through the client's own login, so OzyUser and the office come from the server.
        ASSERT_TRUE(LogIn(QStringLiteral("yk01")));
        ASSERT_EQ(OzyUser->OfficeID(), QStringLiteral("4101"));
        logged.clear(); // what the login wrote
    }
    int CheckCount() { return Int(QStringLiteral("SELECT COUNT(*) FROM Med_CheckMaster")); }
    // Always in office 4101, dated today at 08:00, so a list covering today finds the bill.
    void AddBill(int id, const char* opID, int state)
    {
        Exec(QStringLiteral(
                 "INSERT INTO Med_InvenMaster (InventoryID, InventoryState, OpID, OfficeID, BeginDate) "
                 "VALUES (%1, %2, '%3', '4101', '%4')")
                 .arg(id)
                 .arg(state)
                 .arg(QString::fromLatin1(opID), QDate::currentDate().toString(Qt::ISODate) + " 08:00:00"));
    }
};

} // namespace

TEST_P(MedStockViews, ACarryOverIsAskedLoggedTwiceAndShownAgain)
{
    auto* view = ViewOf<TcvMedStock>(QStringLiteral("med_stock"), kMed);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetPluginFlag(), 0x100000);
    view->DataQuery();
    const int stockRows = Int(QStringLiteral("SELECT COUNT(*) FROM Med_Stock WHERE OfficeID = '4101'"));
    ASSERT_GT(stockRows, 0);
    // The view holds exactly the rows of the user's office, as many as the database has for 4101.
    EXPECT_EQ(view->ViewData()->RecordCount(), stockRows) << "the user's office only";
    const QString question = QStringLiteral("库存结转之后将无法撤销，确定结转库存吗？");

    // No: nothing runs and nothing is logged.
    const int before = CheckCount();
    // The answer is queued before Execute; the seam records each question it answers in History.
    rtl::ModalSeam::PushResult(QMessageBox::No);
    view->SnapAction()->Execute();
    // Exactly one question is asked, and its text is checked next.
    ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
    EXPECT_EQ(rtl::ModalSeam::History().last().text, question);
    EXPECT_EQ(CheckCount(), before);
    EXPECT_TRUE(logged.empty());

    // Yes: the start (code 0), the new number (code 1), the rows read again.
    view->ViewData()->Close();
    rtl::ModalSeam::PushResult(QMessageBox::Yes);
    view->SnapAction()->Execute();
    ASSERT_EQ(CheckCount(), before + 1);
    const int checkID = Int(QStringLiteral("SELECT MAX(CheckID) FROM Med_CheckMaster"));
    // Exactly two entries: the start with code 0, then the result with code 1, whose text carries
    // the new CheckID after a bar (for CheckID 12 it ends "|12").
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].Text, QStringLiteral("开始结转库存"));
    EXPECT_EQ(logged[0].Type, mtInfo);
    EXPECT_EQ(logged[0].Code, 0);
    EXPECT_EQ(logged[1].Text, QStringLiteral("结转成功|%1").arg(checkID));
    EXPECT_EQ(logged[1].Type, mtInfo);
    EXPECT_EQ(logged[1].Code, 1);
    EXPECT_TRUE(view->ViewData()->Table()->Active());
    EXPECT_EQ(view->ViewData()->RecordCount(), stockRows);
}

TEST_P(MedStockViews, ARefusedCarryOverEndsAfterTheStartEntry)
{
    // The materials keeper holds no pharmacy right: the server refuses the snapshot.
    ASSERT_TRUE(LogIn(QStringLiteral("ck01")));
    logged.clear();
    auto* view = ViewOf<TcvMedStock>(QStringLiteral("med_stock"), kMed);
    ASSERT_NE(view, nullptr);
    const int before = CheckCount();
    // Teardown expects no answer left queued, so this Yes must be used: the question is asked
    // before the server refuses.
    rtl::ModalSeam::PushResult(QMessageBox::Yes);
    // Called directly, the method lets the server's refusal reach the test as an exception.
    EXPECT_ANY_THROW(view->StockSnap());
    EXPECT_EQ(CheckCount(), before);
    EXPECT_EQ(Logged(QStringLiteral("开始结转库存")), 1);
    // Only the start entry appears, because the result entry is written only after a snapshot
    // succeeds.
    ASSERT_EQ(logged.size(), 1u) << "no result entry";
}

TEST_P(MedStockViews, TheCarryOverListHoldsTheWholeEndDayOfTheUsersOffice)
{
    struct Row
    {
        int ID;
        const char* Office;
        const char* Time;
        bool Listed;
    };
    // The period from the 9th at 15:00 to the 10th at 09:00 lists 9004 (the 9th at 00:00) and 9001
    // (the 10th at 23:59:59). So whole days count and the times are ignored. 9002 and 9005 fall
    // outside those days, and 9003 belongs to another office.
    const Row rows[] = {
        {9001, "4101", "2026-03-10 23:59:59", true},  {9002, "4101", "2026-03-11 00:00:00", false},
        {9003, "4001", "2026-03-10 12:00:00", false}, {9004, "4101", "2026-03-09 00:00:00", true},
        {9005, "4101", "2026-03-08 23:59:59", false},
    };
    for (const Row& r : rows)
        Exec(QStringLiteral("INSERT INTO Med_CheckMaster (CheckID, OfficeID, CheckTime, OpID, Param) "
                            "VALUES (%1, '%2', '%3', 'yk01', '')")
                 .arg(r.ID)
                 .arg(QString::fromLatin1(r.Office), QString::fromLatin1(r.Time)));
    auto* view = ViewOf<TcvMedCheckMaster>(QStringLiteral("med_check_master"), kMed);
    ASSERT_NE(view, nullptr);
    view->SetBeginDate(QDateTime(QDate(2026, 3, 9), QTime(15, 0)));
    view->SetEndDate(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    view->DataQuery();
    QList<int> listed;
    TCustomData* data = view->ViewData();
    for (data->First(); !data->Eof(); data->Next())
        listed << data->AsInteger(QStringLiteral("CheckID"));
    for (const Row& r : rows)
        EXPECT_EQ(listed.contains(r.ID), r.Listed) << r.ID;
    // Two rows exactly, so no demo carry-over of office 4101 falls on those two days.
    EXPECT_EQ(listed.size(), 2);
}

TEST_P(MedStockViews, TheCarryOversLinesAndBatchesOpenByCommandThree)
{
    auto* view = ViewOf<TcvMedCheckMaster>(QStringLiteral("med_check_master"), kMed);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->BatchesAction(), nullptr);
    // November covers the demo carry-over with CheckID 1, which is located next.
    view->SetBeginDate(QDateTime(QDate(2026, 11, 1), QTime(0, 0)));
    view->SetEndDate(QDateTime(QDate(2026, 11, 30), QTime(0, 0)));
    view->DataQuery();
    ASSERT_TRUE(view->ViewData()->Locate(QStringLiteral("CheckID"), 1)) << "the demo carry-over";
    const int lines = Int(QStringLiteral("SELECT COUNT(*) FROM Med_CheckDetail WHERE CheckID = 1"));
    const int batches = Int(QStringLiteral("SELECT COUNT(*) FROM Med_CheckBatch WHERE CheckID = 1"));
    ASSERT_GT(lines, 0);
    ASSERT_GT(batches, 0);

    struct Step
    {
        const char* Name;
        std::function<void()> Run;
        const char* Operation;
        int Rows;
    };
    // Three routes: the lines action and a double click both open med_check_detail, and the
    // batches action opens med_check_batch. Each route must show the current CheckID 1 with all
    // its rows and become the main view's active view.
    const Step steps[] = {
        {"lines action", [&] { view->LinesAction()->Execute(); }, "med_check_detail", lines},
        {"double click", [&] { view->OnDoubleClickView(view); }, "med_check_detail", lines},
        {"batches action", [&] { view->BatchesAction()->Execute(); }, "med_check_batch", batches},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        s.Run();
        TViewOperation* op = Operation(QString::fromLatin1(s.Operation), kMed);
        ASSERT_NE(op, nullptr);
        auto* detail = qobject_cast<TcvCheckDetail*>(op->ExistingView());
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->CheckID(), 1);
        EXPECT_EQ(detail->ViewData()->RecordCount(), s.Rows);
        EXPECT_EQ(m_main->ActiveView(), detail) << "shown by the main view";
    }
    // The lines view is shown with the edit action; the batch view without.
    auto* lineView =
        qobject_cast<TcvCheckDetail*>(Operation(QStringLiteral("med_check_detail"), kMed)->ExistingView());
    auto* batchView =
        qobject_cast<TcvCheckDetail*>(Operation(QStringLiteral("med_check_batch"), kMed)->ExistingView());
    // The lines view is opened for editing, and the batch view is not.
    EXPECT_TRUE(lineView->Editing());
    EXPECT_FALSE(batchView->Editing());
    // The edit the lines view keeps is refused by the server: a carry-over stays as taken.
    const QString stored = Text(QStringLiteral("SELECT SUM(EndQuan) FROM Med_CheckDetail WHERE CheckID = 1"));
    TCustomData* lineData = lineView->ViewData();
    lineData->First();
    lineData->Edit();
    lineData->SetAsFloat(QStringLiteral("EndQuan"), lineData->AsFloat(QStringLiteral("EndQuan")) + 5);
    // The refusal is expected from the server on ApplyUpdates, with the given phrase in its
    // message.
    try {
        lineData->Save();
        lineData->ApplyUpdates();
        ADD_FAILURE() << "a carry-over line was changed";
    } catch (const std::exception& e) {
        EXPECT_TRUE(rtl::ExceptionMessage(e).contains(QStringLiteral("只读")))
            << rtl::ExceptionMessage(e).toStdString();
    }
    lineData->Cancel();
    // Cancel and Refresh drop the local edit; the database sum, compared as text, must match the
    // value before.
    lineData->Refresh();
    EXPECT_EQ(Text(QStringLiteral("SELECT SUM(EndQuan) FROM Med_CheckDetail WHERE CheckID = 1")), stored);

    // Another key reloads the same view.
    Exec(QStringLiteral("INSERT INTO Med_CheckMaster (CheckID, OfficeID, CheckTime, OpID, Param) "
                        "VALUES (9010, '4101', '2026-11-20 10:00:00', 'yk01', '')"));
    // The notify command with key 9010 on the same operation reuses the same view object, changes
    // its CheckID and reloads its rows; 9010 has no lines, so the count is 0.
    Operation(QStringLiteral("med_check_detail"), kMed)->Execute(iOperationCommand_Notify, {9010});
    EXPECT_EQ(Operation(QStringLiteral("med_check_detail"), kMed)->ExistingView(), lineView);
    EXPECT_EQ(lineView->CheckID(), 9010);
    EXPECT_EQ(lineView->ViewData()->RecordCount(), 0);
}

TEST_P(MedStockViews, OnlyTheOperatorOfABillOpensItsLinesAndConfirmsItWhileOpen)
{
    struct Case
    {
        int ID;
        const char* OpID;
        int State;
        bool Lines;
        bool Confirm;
    };
    // 9102 is closed, so its lines open but confirm is off. 9103 has YK01, which the view does not
    // accept as yk01.
    const Case cases[] = {
        {9101, "yk01", 0, true, true},
        {9102, "yk01", 1, true, false},
        {9103, "YK01", 0, false, false}, // the ID compared exactly
        {9104, "yf01", 0, false, false},
    };
    for (const Case& c : cases)
        AddBill(c.ID, c.OpID, c.State);
    auto* view = ViewOf<TcvMedInvenMaster>(QStringLiteral("med_invenMaster"), kMed);
    ASSERT_NE(view, nullptr);
    // Both dates are today, the day AddBill gives the bills, so all four are listed.
    view->SetBeginDate(QDateTime::currentDateTime());
    view->SetEndDate(QDateTime::currentDateTime());
    view->DataQuery();
    ASSERT_EQ(view->ViewData()->RecordCount(), 4);
    TViewOperation* linesOp = Operation(QStringLiteral("med_invenDetail"), kMed);
    ASSERT_NE(linesOp, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ID);
        ASSERT_TRUE(view->ViewData()->Locate(QStringLiteral("InventoryID"), c.ID));
        // Update recomputes the enabled state for the current row before isEnabled is read.
        view->LinesAction()->Update();
        view->ConfirmAction()->Update();
        EXPECT_EQ(view->LinesAction()->isEnabled(), c.Lines);
        EXPECT_EQ(view->ConfirmAction()->isEnabled(), c.Confirm);
        if (!c.Lines) {
            // Double-clicking somebody else's bill opens nothing.
            view->OnDoubleClickView(view);
            auto* lines = qobject_cast<TcvInvenDetail*>(linesOp->ExistingView());
            // Either no lines view exists yet, or the one that exists is still on an earlier bill.
            EXPECT_TRUE(lines == nullptr || lines->InventoryID() != c.ID);
        }
    }
    ASSERT_TRUE(view->ViewData()->Locate(QStringLiteral("InventoryID"), 9101));
    view->OnDoubleClickView(view);
    auto* lines = qobject_cast<TcvInvenDetail*>(linesOp->ExistingView());
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->InventoryID(), 9101);
    EXPECT_EQ(m_main->ActiveView(), lines);
}

TEST_P(MedStockViews, ConfirmingABillCountsItOnceAndShowsItsNewState)
{
    AddBill(9201, "yk01", 0);
    QSqlQuery q = m_server->GetDatabase().Exec(QStringLiteral(
        "SELECT FeeID, Quan FROM Med_Stock WHERE OfficeID = '4101' AND Quan > 0 ORDER BY FeeID"));
    ASSERT_TRUE(q.next());
    const int item = q.value(0).toInt();
    const double book = q.value(1).toDouble();

    auto* view = ViewOf<TcvMedInvenMaster>(QStringLiteral("med_invenMaster"), kMed);
    ASSERT_NE(view, nullptr);
    view->SetBeginDate(QDateTime::currentDateTime());
    view->SetEndDate(QDateTime::currentDateTime());
    view->DataQuery();
    ASSERT_TRUE(view->ViewData()->Locate(QStringLiteral("InventoryID"), 9201));
    view->LinesAction()->Execute();
    auto* lines =
        qobject_cast<TcvInvenDetail*>(Operation(QStringLiteral("med_invenDetail"), kMed)->ExistingView());
    ASSERT_NE(lines, nullptr);
    // A new line takes the kept bill.
    lines->ViewData()->Insert();
    // A new line takes the ID of the bill the lines view was opened for, 9201.
    EXPECT_EQ(lines->ViewData()->AsInteger(QStringLiteral("InventoryID")), 9201);
    lines->ViewData()->SetAsInteger(QStringLiteral("FeeID"), item);
    // Setting FeeID fetches the book quantity for the user's office.
    EXPECT_DOUBLE_EQ(lines->ViewData()->AsFloat(QStringLiteral("StockQuan")), book);
    lines->ViewData()->Save();
    lines->ViewData()->ApplyUpdates();
    // Counted: two more than the book.
    lines->ViewData()->Edit();
    // If the book is 30, the count is 32, and after confirmation Med_Stock must read 32.
    lines->ViewData()->SetAsFloat(QStringLiteral("CheckQuan"), book + 2);
    lines->ViewData()->Save();
    lines->ViewData()->ApplyUpdates();

    // The import adds every other stocked item, without a question.
    lines->ImportAction()->Execute();
    const int onBill = Int(QStringLiteral("SELECT COUNT(*) FROM Med_InvenDetail WHERE InventoryID = 9201"));
    EXPECT_GT(onBill, 1);
    EXPECT_EQ(lines->ViewData()->RecordCount(), onBill);
    EXPECT_EQ(rtl::ModalSeam::History().size(), 0);

    // No changes nothing.
    ASSERT_TRUE(view->ViewData()->Locate(QStringLiteral("InventoryID"), 9201));
    // With No, the state stays 0 and nothing is logged.
    rtl::ModalSeam::PushResult(QMessageBox::No);
    view->ConfirmAction()->Execute();
    EXPECT_EQ(rtl::ModalSeam::History().last().text,
              QStringLiteral("本操作将完成盘点单，刷新库存数量，是否继续操作？"));
    EXPECT_EQ(Int(QStringLiteral("SELECT InventoryState FROM Med_InvenMaster WHERE InventoryID = 9201")), 0);
    EXPECT_EQ(Logged(QStringLiteral("盘点完成|9201")), 0);

    // Yes: confirmed, logged, the list shows the server's state.
    rtl::ModalSeam::PushResult(QMessageBox::Yes);
    // With Yes, the state becomes 1, an entry with code 1 is logged, and the item's stock becomes
    // the count.
    view->ConfirmAction()->Execute();
    EXPECT_EQ(Int(QStringLiteral("SELECT InventoryState FROM Med_InvenMaster WHERE InventoryID = 9201")), 1);
    ASSERT_EQ(Logged(QStringLiteral("盘点完成|9201")), 1);
    EXPECT_EQ(logged.back().Code, 1);
    EXPECT_EQ(logged.back().Type, mtInfo);
    EXPECT_DOUBLE_EQ(
        Text(QStringLiteral("SELECT Quan FROM Med_Stock WHERE OfficeID = '4101' AND FeeID = %1").arg(item))
            .toDouble(),
        book + 2);
    // The bill is located again because the list was reloaded with the server's state.
    ASSERT_TRUE(view->ViewData()->Locate(QStringLiteral("InventoryID"), 9201));
    EXPECT_EQ(view->ViewData()->AsInteger(QStringLiteral("InventoryState")), 1);
    view->ConfirmAction()->Update();
    EXPECT_FALSE(view->ConfirmAction()->isEnabled());

    // A second confirmation (another workstation) is refused: no second count, no log.
    rtl::ModalSeam::PushResult(QMessageBox::Yes);
    // Teardown requires the queued Yes to be used, so the question is asked again before the
    // server refuses the closed bill. The log count and the quantity stay as they were.
    EXPECT_ANY_THROW(view->ConfirmInventory());
    EXPECT_EQ(Logged(QStringLiteral("盘点完成|9201")), 1);
    EXPECT_DOUBLE_EQ(
        Text(QStringLiteral("SELECT Quan FROM Med_Stock WHERE OfficeID = '4101' AND FeeID = %1").arg(item))
            .toDouble(),
        book + 2);
}

// Runs every test once on SQLite and once on PostgreSQL, named through BackendName.
INSTANTIATE_TEST_SUITE_P(Db, MedStockViews, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
