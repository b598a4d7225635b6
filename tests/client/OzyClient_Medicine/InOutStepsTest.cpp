// The three steps of a bill through the list's actions against the reference server in process,
// on both databases, their questions answered through the modal seam: "No" changes nothing,
// "Yes" saves the lines, runs the procedure, mirrors the state without a pending change and logs;
// a failing procedure raises and leaves the bill as it was. Also the line rules that run on the
// way: PlanQuan into Quan, the line's money, the hint after a posted line, and the period's end day.

#include "tests/client/OzyClient_Medicine/InOutFixture.h"
#include "tests/server/support/TimeText.h"

#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/dataaccess/DAField.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridTableView.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Adds helpers that read the server's tables directly, plus helpers that read the modal seam's
// history of questions asked.
class InOutSteps : public InOutServer
{
protected:
    // Returns the lowest FeeID stocked at the office with at least atLeast on hand and a StopSign
    // other than '7'. Callers treat 0 as no such item.
    int StockedItem(const QString& office, double atLeast)
    {
        return Scalar(QStringLiteral(
                          "SELECT s.FeeID FROM Med_Stock s JOIN Base_ItemInfo i ON i.FeeID = s.FeeID "
                          "WHERE s.OfficeID = ? AND s.Quan >= ? AND i.StopSign <> '7' ORDER BY s.FeeID"),
                      {office, atLeast})
            .toInt();
    }
    // Sums every stock row of the item at the office. COALESCE turns "no rows" into 0 instead of
    // NULL.
    double StockOf(const QString& office, int item)
    {
        return Scalar(QStringLiteral(
                          "SELECT COALESCE(SUM(Quan), 0) FROM Med_Stock WHERE OfficeID = ? AND FeeID = ?"),
                      {office, item})
            .toDouble();
    }
    // The next question is answered; its text is checked.
    void Answer(QMessageBox::StandardButton button) { rtl::ModalSeam::PushResult(button); }
    // Returns the text of the most recent modal request, or an empty string when none was shown.
    QString LastQuestion()
    {
        const auto& history = rtl::ModalSeam::History();
        return history.isEmpty() ? QString() : history.last().text;
    }
    // What the list's state column shows for the current bill.
    static QString StateShown(TcvInOutMaster* list)
    {
        // A missing column returns a marker string, so the comparison fails with a readable value
        // instead of dereferencing null.
        TcxGridColumn* column = list->TableView()->GetColumnByFieldName(QStringLiteral("InOutState"));
        if (!column)
            return QStringLiteral("(no column)");
        // Builds caption, colon, then the column's display text for the raw state value. That way
        // the state shows as its name, not as a number such as 1.
        da::TDAField* field = list->HeaderData()->Table()->FieldByName(QStringLiteral("InOutState"));
        return column->Caption() + QLatin1Char(':') +
               EditDisplayText(column->Properties(), field,
                               list->HeaderData()->AsVariant(QStringLiteral("InOutState")));
    }
    // A time of the bill to the second: as the server holds it, and as the list shows it.
    QString ServerTime(const QString& field, const QString& id)
    {
        // A column name cannot be bound as a parameter, so it is spliced in with arg; the bill id
        // is bound.
        QSqlQuery q =
            Exec(QStringLiteral("SELECT %1 FROM Med_InOutMaster WHERE InOutID = ?").arg(field), {id});
        // The time is cut to the second so that it matches ShownTime's format; a missing bill
        // gives a marker instead.
        return q.next() ? TimeToSecond(q.value(0)) : QStringLiteral("(no bill)");
    }
    static QString ShownTime(TCustomData* data, const QString& field)
    {
        // Uses the same "yyyy-MM-dd hh:mm:ss" format as ServerTime, so the list's value and the
        // server's value compare as text.
        return data->FieldByName(field)->IsNull()
                   ? QStringLiteral("(null)")
                   : data->AsDateTime(field).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    // The answer Enter gives to the last question.
    QMessageBox::StandardButton LastDefault()
    {
        // Returns the default button of the last question, or NoButton when none was shown.
        const auto& history = rtl::ModalSeam::History();
        return history.isEmpty() ? QMessageBox::NoButton : history.last().defaultButton;
    }
    // Builds the tail of an info log line. For example, code 1 and text "T|42" give " <info type
    // name> 1 T|42".
    static QString Logged(const QString& text, int code)
    {
        return QStringLiteral(" %1 %2 %3").arg(LogTypeName(mtInfo)).arg(code).arg(text);
    }
    // Matching only the end of each line skips whatever the logger writes before the type name.
    bool HasLog(const QStringList& lines, const QString& tail)
    {
        for (const QString& line : lines)
            if (line.endsWith(tail))
                return true;
        return false;
    }
};

} // namespace

TEST_P(InOutSteps, TheApplicantSubmitsARequisition)
{
    // The drug store must hold at least 100 of the item, so a requisition of 3 or 4 stays well
    // within stock.
    const int item = StockedItem(QStringLiteral("4101"), 100);
    ASSERT_GT(item, 0);
    InOutBills applicant(*m_server, QStringLiteral("yf01"), QStringLiteral("Med"));
    // The bill is created on the server by the applicant before the client logs in, so it opens in
    // state 0.
    const QString id = applicant.NewBill(QStringLiteral("Apply"), QStringLiteral("0201"), {{item, 3.0}});
    Start(QStringLiteral("yf01"));
    TcvInOutView* view = OpenBill(QStringLiteral("MedInOut_0201"), id);
    ASSERT_NE(view, nullptr);
    TcvInOutMaster* list = view->MasterView();
    TcdInOutMaster* header = list->HeaderData();
    TcdInOutDetail* lines = view->DetailView()->LinesData();
    EXPECT_EQ(list->ViewGroup()->Caption(), QStringLiteral("申请单列表"));
    EXPECT_EQ(list->SubmitAction()->text(), QStringLiteral("提交申请"));
    EXPECT_TRUE(list->AcceptAction()->isVisible());
    EXPECT_TRUE(list->ReceiveAction()->isVisible());
    // Ctrl+Del and F2 are the lines'; new lines come with F9.
    EXPECT_TRUE(list->DeleteAction()->shortcut().isEmpty());
    EXPECT_TRUE(list->EditAction()->shortcut().isEmpty());
    EXPECT_EQ(view->DetailView()->InsertAction()->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(view->DetailView()->ViewGroup()->Caption(), QStringLiteral("明细信息"));
    EXPECT_TRUE(view->MasterView()->IsEmbedded());
    EXPECT_TRUE(view->DetailView()->IsEmbedded());
    // The expected question embeds the bill id. It is checked after both the "No" and the "Yes"
    // answer.
    const QString question = QStringLiteral("确定提交") + id +
                             QStringLiteral("申请单吗？\r\n\r\n提交后将不能修改数据，请仔细核对.");
    int from = LogCount();
    // The answer is queued before DoSubmit, because the seam answers the next question asked.
    Answer(QMessageBox::No);
    list->DoSubmit();
    EXPECT_EQ(LastQuestion(), question);
    EXPECT_EQ(LastDefault(), QMessageBox::Yes);
    // "No" must leave the server's state, the mirrored state and the log all untouched.
    EXPECT_EQ(ServerState(QStringLiteral("Med"), id), 0);
    EXPECT_EQ(header->AsInteger(QStringLiteral("InOutState")), 0);
    EXPECT_TRUE(LogSince(from).isEmpty()) << LogSince(from).join('\n').toStdString();

    // A pending line edit is saved before the procedure runs.
    lines->Edit();
    // On this apply type, setting PlanQuan copies it into Quan at once. The edit is left pending
    // for DoSubmit to save.
    lines->SetAsFloat(QStringLiteral("PlanQuan"), 4.0);
    EXPECT_DOUBLE_EQ(lines->AsFloat(QStringLiteral("Quan")), 4.0) << "PlanQuan goes into Quan at once";
    from = LogCount();
    Answer(QMessageBox::Yes);
    // No explicit Save is called, so the stored PlanQuan of 4.0 checked below proves that DoSubmit
    // saved the pending line first.
    list->DoSubmit();
    EXPECT_EQ(LastQuestion(), question);
    EXPECT_EQ(ServerState(QStringLiteral("Med"), id), 1);
    EXPECT_EQ(header->AsInteger(QStringLiteral("InOutState")), 1);
    EXPECT_EQ(StateShown(list), QStringLiteral("状态:已提交")) << "the state shows its name";
    // The procedure must have written a submit time before that time can be compared with the
    // list's value.
    EXPECT_NE(ServerTime(QStringLiteral("SubmitTime"), id), QStringLiteral("(null)"));
    EXPECT_EQ(ShownTime(header, QStringLiteral("SubmitTime")), ServerTime(QStringLiteral("SubmitTime"), id))
        << "the row is read again for what the procedure wrote";
    EXPECT_FALSE(header->Table()->HasChanges()) << "the mirrored state is no pending change";
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT PlanQuan FROM Med_InOutDetail WHERE InOutID = ?"), {id}).toDouble(),
        4.0);
    // Success is logged at info level with code 1, and the text ends in "|" followed by the bill
    // id.
    EXPECT_TRUE(HasLog(LogSince(from), Logged(QStringLiteral("出入库申请单提交成功|") + id, 1)));
}

TEST_P(InOutSteps, TheAcceptOfficeAcceptsWhatItGives)
{
    // Taken from the drug store, which is the office that accepts this requisition and whose stock
    // will move.
    const int item = StockedItem(QStringLiteral("4101"), 100);
    ASSERT_GT(item, 0);
    InOutBills applicant(*m_server, QStringLiteral("yf01"), QStringLiteral("Med"));
    const QString id = applicant.NewBill(QStringLiteral("Apply"), QStringLiteral("0201"), {{item, 4.0}});
    applicant.Run(QStringLiteral("Submit"), id);
    // The stock before accepting is kept, so that the amount moved can be measured.
    const double storeBefore = StockOf(QStringLiteral("4101"), item);
    Start(QStringLiteral("yk01"));
    TcvInOutView* view = OpenBill(QStringLiteral("MedInOut_0201"), id);
    ASSERT_NE(view, nullptr);
    TcvInOutMaster* list = view->MasterView();
    TcdInOutMaster* header = list->HeaderData();
    TcdInOutDetail* lines = view->DetailView()->LinesData();
    ASSERT_TRUE(lines->CanEdit());
    lines->Edit();
    // The actual quantity 3 differs from the requested 4. A fall in stock of exactly 3 shows it is
    // the saved actual quantity that moves, not the planned one.
    lines->SetAsFloat(QStringLiteral("Quan"), 3.0);
    const QString accept =
        QStringLiteral("确定接收执行") + id +
        QStringLiteral("申请单吗？\r\n\r\n系统将执行出入库操作，并且无法撤销，请仔细核对。");
    int from = LogCount();
    Answer(QMessageBox::No);
    list->DoAccept();
    EXPECT_EQ(LastQuestion(), accept);
    EXPECT_EQ(LastDefault(), QMessageBox::Yes);
    // After "No" the bill stays submitted, in state 1, on the server.
    EXPECT_EQ(ServerState(QStringLiteral("Med"), id), 1);
    EXPECT_TRUE(LogSince(from).isEmpty());
    from = LogCount();
    Answer(QMessageBox::Yes);
    list->DoAccept();
    EXPECT_EQ(ServerState(QStringLiteral("Med"), id), 10);
    EXPECT_EQ(header->AsInteger(QStringLiteral("InOutState")), 10);
    EXPECT_EQ(StateShown(list), QStringLiteral("状态:已执行"));
    // The accepting user is mirrored into the header.
    EXPECT_EQ(header->AsString(QStringLiteral("AcceptOpID")), QStringLiteral("yk01"));
    EXPECT_NE(ServerTime(QStringLiteral("ExecuteTime"), id), QStringLiteral("(null)"));
    EXPECT_EQ(ShownTime(header, QStringLiteral("ExecuteTime")),
              ServerTime(QStringLiteral("ExecuteTime"), id));
    EXPECT_FALSE(header->Table()->HasChanges());
    EXPECT_DOUBLE_EQ(StockOf(QStringLiteral("4101"), item), storeBefore - 3.0)
        << "the saved actual quantity moved";
    EXPECT_TRUE(HasLog(LogSince(from), Logged(QStringLiteral("出入库申请单执行成功|") + id, 1)));
    // A second accept is refused by the server and changes nothing here.
    header->EditWithNoLogChanges({QStringLiteral("InOutState")}, {1});
    Answer(QMessageBox::Yes);
    from = LogCount();
    // The state was set back to 1 only on the client, without a logged change, so accept is
    // offered again. The server still holds state 10 and refuses, so DoAccept throws and nothing
    // is logged or moved.
    EXPECT_ANY_THROW(list->DoAccept());
    EXPECT_EQ(header->AsInteger(QStringLiteral("InOutState")), 1);
    EXPECT_FALSE(HasLog(LogSince(from), QStringLiteral("出入库申请单执行成功|") + id));
    EXPECT_DOUBLE_EQ(StockOf(QStringLiteral("4101"), item), storeBefore - 3.0);
}

TEST_P(InOutSteps, AColleagueOfTheApplyingOfficeSignsForIt)
{
    const int item = StockedItem(QStringLiteral("4101"), 100);
    ASSERT_GT(item, 0);
    InOutBills applicant(*m_server, QStringLiteral("yf01"), QStringLiteral("Med"));
    InOutBills store(*m_server, QStringLiteral("yk01"), QStringLiteral("Med"));
    const QString id = applicant.NewBill(QStringLiteral("Apply"), QStringLiteral("0201"), {{item, 2.0}});
    applicant.Run(QStringLiteral("Submit"), id);
    // The applicant submits and the drug store accepts on the server, leaving the bill in state 10
    // before yf03 of the applying office opens it.
    store.Run(QStringLiteral("Accept"), id);
    Start(QStringLiteral("yf03"));
    TcvInOutView* view = OpenBill(QStringLiteral("MedInOut_0201"), id);
    ASSERT_NE(view, nullptr);
    TcvInOutMaster* list = view->MasterView();
    TcdInOutMaster* header = list->HeaderData();
    int from = LogCount();
    Answer(QMessageBox::No);
    list->DoReceive();
    // The receive question carries no bill id.
    EXPECT_EQ(LastQuestion(), QStringLiteral("确定签收吗？"));
    EXPECT_EQ(LastDefault(), QMessageBox::Yes);
    EXPECT_EQ(ServerState(QStringLiteral("Med"), id), 10);
    EXPECT_TRUE(LogSince(from).isEmpty());
    Answer(QMessageBox::Yes);
    list->DoReceive();
    // The received state is not fixed here. It only has to leave 10 and agree between the server
    // and the header.
    const int received = ServerState(QStringLiteral("Med"), id);
    EXPECT_NE(received, 10);
    EXPECT_EQ(header->AsInteger(QStringLiteral("InOutState")), received) << "the procedure's NewState";
    EXPECT_EQ(StateShown(list), QStringLiteral("状态:已完成"));
    // The signer is recorded as yf03, who is not the applicant yf01.
    EXPECT_EQ(header->AsString(QStringLiteral("ReceiveOpID")), QStringLiteral("yf03"));
    // Mirrored as today's date, then read again: the time the procedure wrote.
    EXPECT_NE(ServerTime(QStringLiteral("ReceiveTime"), id), QStringLiteral("(null)"));
    EXPECT_EQ(ShownTime(header, QStringLiteral("ReceiveTime")),
              ServerTime(QStringLiteral("ReceiveTime"), id));
    EXPECT_FALSE(header->Table()->HasChanges());
    EXPECT_TRUE(HasLog(LogSince(from), Logged(QStringLiteral("出入库申请单签收成功|") + id, 1)));
}

TEST_P(InOutSteps, ADirectBillOffersOneCaptionedStepAndAFailingOneChangesNothing)
{
    // A loss of more than the pharmacy holds: the server refuses it at submit.
    const int item = StockedItem(QStringLiteral("4001"), 1);
    ASSERT_GT(item, 0);
    // Everything the pharmacy holds of the item. Quantities above it are refused, quantities
    // within it are booked.
    const double held = StockOf(QStringLiteral("4001"), item);
    InOutBills pharmacist(*m_server, QStringLiteral("yf01"), QStringLiteral("Med"));
    // A direct bill of type 0102 starts with one line of quantity 1.0.
    const QString id = pharmacist.NewBill(QStringLiteral("Bill"), QStringLiteral("0102"), {{item, 1.0}});
    Start(QStringLiteral("yf01"));
    TcvInOutView* view = OpenBill(QStringLiteral("MedInOut_0102"), id);
    ASSERT_NE(view, nullptr);
    TcvInOutMaster* list = view->MasterView();
    TcdInOutMaster* header = list->HeaderData();
    TcdInOutDetail* lines = view->DetailView()->LinesData();
    // A direct type has its own submit caption and hides accept and receive, since it has only one
    // step.
    EXPECT_EQ(list->SubmitAction()->text(), QStringLiteral("提交业务"));
    EXPECT_TRUE(list->SubmitAction()->isVisible());
    EXPECT_FALSE(list->AcceptAction()->isVisible());
    EXPECT_FALSE(list->ReceiveAction()->isVisible());
    EXPECT_EQ(list->ViewGroup()->Caption(), QStringLiteral("报损出库列表"));

    lines->Edit();
    lines->SetAsFloat(QStringLiteral("PlanQuan"), 7.0);
    EXPECT_NE(lines->AsFloat(QStringLiteral("Quan")), 7.0) << "a direct type copies nothing";
    // Five more than held, so the server's procedure refuses the submit.
    lines->SetAsFloat(QStringLiteral("Quan"), held + 5.0);
    const int from = LogCount();
    Answer(QMessageBox::Yes);
    // The history is cleared after the answer is queued, so that it holds only what this submit
    // shows.
    rtl::ModalSeam::ClearHistory();
    EXPECT_ANY_THROW(list->DoSubmit());
    // The question, then the hint on the saved line (more than the pharmacy holds).
    ASSERT_EQ(rtl::ModalSeam::History().size(), 2);
    EXPECT_EQ(rtl::ModalSeam::History().first().text,
              QStringLiteral("确定提交") + id +
                  QStringLiteral("出入库业务吗？\r\n\r\n系统将执行出入库操作，并且无法撤销，请仔细核对."));
    EXPECT_EQ(rtl::ModalSeam::History().first().defaultButton, QMessageBox::Yes);
    // The last request is the hint shown after the oversized line was saved.
    EXPECT_EQ(rtl::ModalSeam::History().last().caption, QStringLiteral("警告"));
    EXPECT_EQ(ServerState(QStringLiteral("Med"), id), 0);
    EXPECT_EQ(header->AsInteger(QStringLiteral("InOutState")), 0);
    // The failed procedure leaves no success log line.
    EXPECT_FALSE(HasLog(LogSince(from), QStringLiteral("出入库申请单提交成功|") + id));
    EXPECT_DOUBLE_EQ(
        Scalar(QStringLiteral("SELECT Quan FROM Med_InOutDetail WHERE InOutID = ?"), {id}).toDouble(),
        held + 5.0)
        << "the lines saved before the procedure stay saved";
    // The refused submit moved no stock.
    EXPECT_DOUBLE_EQ(StockOf(QStringLiteral("4001"), item), held);

    // Within the stock it books at once.
    lines->Edit();
    lines->SetAsFloat(QStringLiteral("Quan"), 1.0);
    Answer(QMessageBox::Yes);
    // A quantity of 1 is within the stock held, so the procedure succeeds. The state becomes
    // nonzero on both sides.
    list->DoSubmit();
    EXPECT_EQ(header->AsInteger(QStringLiteral("InOutState")), ServerState(QStringLiteral("Med"), id));
    EXPECT_NE(ServerState(QStringLiteral("Med"), id), 0);
    // A direct type gets both its submit time and its execute time from the single step.
    for (const QString& time : {QStringLiteral("SubmitTime"), QStringLiteral("ExecuteTime")}) {
        EXPECT_NE(ServerTime(time, id), QStringLiteral("(null)")) << time.toStdString();
        EXPECT_EQ(ShownTime(header, time), ServerTime(time, id)) << time.toStdString();
    }
    // Exactly the booked quantity of 1 left the pharmacy.
    EXPECT_DOUBLE_EQ(StockOf(QStringLiteral("4001"), item), held - 1.0);
}

TEST_P(InOutSteps, TheLineMoneyIsPriceTimesQuantity)
{
    // Money is kept to four decimals. 12.3456×3 = 37.0368 exactly; 1.0001×2.5 = 2.50025 → 2.5003;
    // 0.3333×0.5 = 0.16665 → 0.1667; −2.5×0.00005 = −0.000125 → −0.0001; any price × 0 gives 0.
    const struct
    {
        const char* price;
        double quan;
        const char* money;
    } table[] = {
        {"12.3456", 3, "37.0368"},    {"1.0001", 2.5, "2.5003"}, // half away from zero, not to even
        {"0.3333", 0.5, "0.1667"},    {"8", 0, "0"},
        {"-2.5", 0.00005, "-0.0001"},
    };
    // Both sides are Currency values parsed from text, so the comparison is exact and not a
    // floating-point one.
    for (const auto& row : table)
        EXPECT_EQ(InOutLineMoney(rtl::Currency::Parse(QString::fromLatin1(row.price)), row.quan),
                  rtl::Currency::Parse(QString::fromLatin1(row.money)))
            << row.price << " x " << row.quan;

    // A purchase line: the client's SumPrice and InMoney before the server's refresh.
    const int item = StockedItem(QStringLiteral("4101"), 1);
    InOutBills store(*m_server, QStringLiteral("yk01"), QStringLiteral("Med"));
    // A purchase bill of type 0101 owned by the drug store, opened by yk01.
    const QString id = store.NewBill(QStringLiteral("Bill"), QStringLiteral("0101"), {{item, 1.0}});
    Start(QStringLiteral("yk01"));
    TcvInOutView* view = OpenBill(QStringLiteral("MedInOut_0101"), id);
    ASSERT_NE(view, nullptr);
    TcdInOutDetail* lines = view->DetailView()->LinesData();
    rtl::Currency sum, in;
    lines->Edit();
    lines->SetAsFloat(QStringLiteral("Quan"), 2.5);
    // An InPrice of 1.0001 at quantity 2.5 must give an InMoney of 2.5003, the second row of the
    // table above.
    lines->SetAsCurrency(QStringLiteral("InPrice"), rtl::Currency::Parse(QStringLiteral("1.0001")));
    // The line's Price is read back as the line holds it, and SumPrice must equal that price times
    // 2.5.
    const rtl::Currency price = lines->AsCurrency(QStringLiteral("Price"));
    // TableBeforePost is called directly, so the line's money rule runs and is read before Save
    // sends the row and the server refreshes it.
    lines->TableBeforePost(lines->Table());
    sum = lines->AsCurrency(QStringLiteral("SumPrice"));
    in = lines->AsCurrency(QStringLiteral("InMoney"));
    EXPECT_EQ(sum, InOutLineMoney(price, 2.5));
    EXPECT_EQ(in, rtl::Currency::Parse(QStringLiteral("2.5003")));
    // Save stores the row on the server, where the quantity must read back as 2.5.
    lines->Save();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Quan FROM Med_InOutDetail WHERE InOutID = ?"), {id}).toDouble(),
              2.5);
}

TEST_P(InOutSteps, AHintIsShownThenLoggedWithItsFlag)
{
    // The drug store holds little of one item; a requisition asks for more; another item stops.
    const int item = StockedItem(QStringLiteral("4101"), 1);
    // Enough stock is held for the first row; the second row asks for 10 more than this.
    const double held = StockOf(QStringLiteral("4101"), item);
    InOutBills applicant(*m_server, QStringLiteral("yf01"), QStringLiteral("Med"));
    const QString id = applicant.NewBill(QStringLiteral("Apply"), QStringLiteral("0201"), {{item, 1.0}});
    Start(QStringLiteral("yf01"));
    TcvInOutView* view = OpenBill(QStringLiteral("MedInOut_0201"), id);
    ASSERT_NE(view, nullptr);
    TcdInOutDetail* lines = view->DetailView()->LinesData();

    // "enough" shows and logs nothing. "short" asks for held + 10 and must be logged with flag 1.
    // "stopped" marks the item with StopSign '7' and must be logged with flag 0.
    const struct
    {
        const char* what;
        double quan;
        bool stop;
        int flag; // -1: nothing to say
    } table[] = {{"enough", 1.0, false, -1}, {"short", held + 10, false, 1}, {"stopped", 1.0, true, 0}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        // The stop sign written here persists, which is why "stopped" is the last row.
        if (row.stop)
            Exec(QStringLiteral("UPDATE Base_ItemInfo SET StopSign = '7' WHERE FeeID = ?"), {item});
        // Each row starts with an empty history and a fresh log position.
        rtl::ModalSeam::ClearHistory();
        const int from = LogCount();
        lines->Edit();
        lines->SetAsFloat(QStringLiteral("PlanQuan"), row.quan);
        // Saving the line is what triggers the hint. No submit is involved.
        lines->Save();
        const QStringList logged = LogSince(from);
        if (row.flag < 0) {
            EXPECT_TRUE(rtl::ModalSeam::History().isEmpty());
            EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
        const rtl::ModalRequest& shown = rtl::ModalSeam::History().first();
        EXPECT_EQ(shown.caption, QStringLiteral("警告"));
        EXPECT_FALSE(shown.text.isEmpty());
        // The log line carries the hint's own text at info level, with the row's flag as its code.
        EXPECT_TRUE(HasLog(logged, Logged(shown.text, row.flag))) << logged.join('\n').toStdString();
        EXPECT_TRUE(shown.text.contains(row.stop ? QStringLiteral("已停用") : QStringLiteral("库存不足")))
            << shown.text.toStdString();
    }
}

TEST_P(InOutSteps, ThePeriodTakesTheWholeEndDay)
{
    InOutBills store(*m_server, QStringLiteral("yk01"), QStringLiteral("Med"));
    const int item = StockedItem(QStringLiteral("4101"), 1);
    // The period's end day lies three days back. Bills are placed at the seconds around its two
    // edges.
    const QDate end = QDate::currentDate().addDays(-3);
    // With end day D: 23:59:59 on the day before D is out, 00:00:00 on D is in, 23:59:59 on D is
    // in, and 00:00:00 on the day after D is out.
    const struct
    {
        QString time;
        bool listed;
    } table[] = {
        {end.addDays(-1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59"), false},
        {end.addDays(-1).addDays(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"),
         true},
        {end.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59"), true},
        {end.addDays(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"), false},
    };
    QStringList ids;
    for (const auto& row : table) {
        const QString id = store.NewBill(QStringLiteral("Bill"), QStringLiteral("0101"), {{item, 1.0}});
        // The AcceptTime is written straight into the table, placing each bill at the row's exact
        // second.
        Exec(QStringLiteral("UPDATE Med_InOutMaster SET AcceptTime = '%1' WHERE InOutID = ?").arg(row.time),
             {id});
        ids << id;
    }
    Start(QStringLiteral("yk01"));
    TInOutOperation* op = Operation(QStringLiteral("MedInOut_0101"));
    ASSERT_NE(op, nullptr);
    // qobject_cast gives null if the operation's view is not an in/out view; the ASSERT stops the
    // test then.
    auto* view = qobject_cast<TcvInOutView*>(op->View());
    ASSERT_NE(view, nullptr);
    TcvInOutMaster* list = view->MasterView();
    // One day: the end day alone; the end's time of day does not matter.
    list->SetBeginDate(QDateTime(end, QTime(0, 0)));
    list->SetEndDate(QDateTime(end, QTime(0, 0)));
    // DataQuery reloads the list with the new dates. Locate then finds only the bills inside the
    // period.
    list->DataQuery();
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(list->HeaderData()->Locate(QStringLiteral("InOutID"), ids[i]), table[i].listed)
            << table[i].time.toStdString();
}

// Runs these tests once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, InOutSteps, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
