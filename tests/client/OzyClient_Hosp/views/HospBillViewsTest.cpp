// Fee reversal, the fee list's queries, the on-account dialog and the two hand-ins against the
// reference server on both databases: 2 of 5 units and all 5 reversed with the audit told what
// it must hear, a refused reversal that marks nothing, the quantity mask; a settlement's lines by
// command 521; the on-account amounts following the chosen invoice and ticks; the hand-in action
// enabled only with rows, a hand-in printed and logged, and the list queried again after a
// refused one.

#include "tests/client/OzyClient_Hosp/views/HospMoneyViewFixture.h"

#include "client/OzyClient_Hosp/core/HospMoneyData.h"
#include "client/OzyClient_Hosp/views/HospBillViews.h"
#include "client/OzyClient_Hosp/views/HospPaymentViews.h"

#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/Action.h"

#include "platform/rtl/Currency.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/Editors.h"

#include <QDate>
#include <QTest>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Exercises the fee-list view, the hand-in view and the on-account dialog against a database
// chosen per test instance. Each test seeds rows with raw SQL and checks results both in the
// views' data and in the tables. Each test logs in as a role, seeds, opens a view through the
// fixture and answers modal dialogs ahead of time with WhenShown or AnswerQuestion, so an answer
// must be armed before the call that shows its dialog. The fixture's logged, prints and errors
// collections are cleared before a checked step so counts reflect that step alone. kLine is the
// first fee-detail ID booked, with kLine + 1 and kLine + 2 as neighbours.
constexpr int kLine = 900001;

// Adds to the money-view fixture three helpers: one books a fee line, one opens the fee list from
// today's midnight, and one answers the next quantity prompt while recording what it offered into
// prompts. m_audit is a fake that the reversal tests hang on the hospital service so that its
// calls can be compared per case.
class HospBillViewsTest : public HospMoneyViewFixture
{
protected:
    // A line of five units of an order (SeqID 3, AdviceID 77) booked today on ward 2001.
    void BookLine(int id, const QString& hospID)
    {
        // The booking time is today at 10:00 and fills both FeeDate and BookTime. FeeList starts
        // its list at midnight today, so the new line falls inside it.
        const QString now =
            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00");
        // Price 10 × Quan 5 gives Amount 50. CancelSign 0 and OrigFeeDetailID 0 leave the line
        // uncancelled and original. The quantity 5 is what the reversal prompt is later expected
        // to offer.
        Exec(QStringLiteral(
                 "INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, OfficeID, ExecOfficeID, AdviceID, "
                 "ApplyID, SeqID, FeeID, FeeName, Specs, Unit, StatTypeID, Price, Quan, Amount, FeeDate, "
                 "OpID, CancelSign, OrigFeeDetailID, CancelReason, HospFeeID, MedApplyID, BookTime) VALUES "
                 "(%1, '%2', '2001', '2001', 77, 0, 3, 10001, '静脉输液', '', '次', '0202', 10, 5, 50, "
                 "'%3', 'hs01', 0, 0, '', '', '', '%3')")
                 .arg(id)
                 .arg(hospID, now));
    }
    // Returns null when the view does not open, which every caller asserts against before use.
    TcvHospFeeDetail* FeeList()
    {
        auto* view = OpenView<TcvHospFeeDetail>(QStringLiteral("hosp_feedetail_query"));
        if (view)
            view->SetBeginDate(QDateTime(QDate::currentDate(), QTime(0, 0)));
        return view;
    }
    // The next quantity prompt is answered with the text (or cancelled).
    void AnswerQuantity(const QString& text, bool ok = true)
    {
        // The handler first records "title|caption|current text" so a test can check what the
        // prompt offered, then types the answer. With ok false it leaves without pressing OK,
        // which the reversal tests expect to end quietly with nothing marked.
        WhenShown<TTextDialog>([this, text, ok](TTextDialog* dialog) {
            prompts << dialog->windowTitle() + QLatin1Char('|') + dialog->EditItem()->Caption() +
                           QLatin1Char('|') + dialog->Text();
            dialog->SetText(text);
            if (ok)
                dialog->DialogOKClick();
        });
    }
    // One entry per quantity prompt shown, in the form title|caption|text. It is cleared at the
    // start of each case.
    QStringList prompts;
    FakeAudit m_audit;
};

TEST_P(HospBillViewsTest, AReversalMarksTheLineTellsTheAuditAndLogs)
{
    ASSERT_TRUE(LogIn(WardNurse));
    // The hospital service calls its audit through this pointer, so the fake sees every call the
    // reversal makes; calls is cleared per case.
    OzyHospService->ZNSHHospAdviceAudit = &m_audit;
    struct Case
    {
        const char* name;
        int line;
        QString quan;
        QStringList audit;
    };
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The cases run in order against one list. A partial reversal (2 of 5, or "1." read as 1) must
    // tell the audit both ItemsCancelled for the line and AdviceExecuted for the stay, order 77
    // and today. A full reversal of all 5 only gets ItemsCancelled.
    const Case cases[] = {
        {"2 of 5: cancelled and the order executed again",
         kLine,
         QStringLiteral("2"),
         {QStringLiteral("ItemsCancelled:%1").arg(kLine),
          QStringLiteral("AdviceExecuted:%1,77,%2").arg(OpenStay, day)}},
        {"\"1.\" of 5: read as 1, a partial reversal",
         kLine + 2,
         QStringLiteral("1."),
         {QStringLiteral("ItemsCancelled:%1").arg(kLine + 2),
          QStringLiteral("AdviceExecuted:%1,77,%2").arg(OpenStay, day)}},
        {"5 of 5: cancelled only",
         kLine + 1,
         QStringLiteral("5"),
         {QStringLiteral("ItemsCancelled:%1").arg(kLine + 1)}},
    };
    // All three lines are booked before the list opens, so one query shows them all; each case
    // then locates its own line.
    for (const Case& c : cases)
        BookLine(c.line, OpenStay);
    TcvHospFeeDetail* view = FeeList();
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_audit.calls.clear();
        logged.clear();
        prompts.clear();
        // Reopening by stay on every case rereads the rows, including the CancelSign written by
        // the previous case. QueryID 2 is the by-stay query, as the list test below also checks.
        view->DoExecute(hospcmd::ExecOpenByHospID, {OpenStay});
        EXPECT_EQ(view->QueryID(), 2);
        TCustomData* data = view->ViewData();
        // Locate makes the case's line the current row, and ReverseFee and CanReverse act on that
        // row.
        ASSERT_TRUE(data->Locate(QStringLiteral("FeeDetailID"), c.line));
        EXPECT_TRUE(view->CanReverse());
        AnswerQuantity(c.quan);
        view->ReverseFee();
        // Exactly one prompt is expected, and it offers the line's full quantity 5 rather than its
        // amount 50.
        EXPECT_EQ(prompts, QStringList{QStringLiteral("冲减住院费用|冲减数量|5")})
            << "the line's quantity offered";
        // The view's row and the stored row must both carry CancelSign 1 after the reversal.
        EXPECT_EQ(data->AsInteger(QStringLiteral("CancelSign")), 1);
        EXPECT_FALSE(view->CanReverse()) << "a cancelled line is not reversed twice";
        EXPECT_EQ(
            Int(QStringLiteral("SELECT CancelSign FROM Hosp_FeeDetail WHERE FeeDetailID = %1").arg(c.line)),
            1);
        EXPECT_EQ(m_audit.calls, c.audit);
        // Exactly one success line naming the stay is logged per reversal.
        EXPECT_EQ(Logged(OpenStay + QStringLiteral("费用冲减成功.")), 1);
    }
}

TEST_P(HospBillViewsTest, ARefusedOrCancelledReversalMarksNothing)
{
    ASSERT_TRUE(LogIn(WardNurse));
    OzyHospService->ZNSHHospAdviceAudit = &m_audit;
    BookLine(kLine, OpenStay);
    TcvHospFeeDetail* view = FeeList();
    ASSERT_NE(view, nullptr);
    view->DoExecute(hospcmd::ExecOpenByHospID, {OpenStay});
    TCustomData* data = view->ViewData();
    ASSERT_TRUE(data->Locate(QStringLiteral("FeeDetailID"), kLine));
    struct Case
    {
        const char* name;
        QString quan;
        bool ok;
        bool raises;
    };
    // "6" exceeds the 5 units and "0" reverses nothing, so both must raise. The cancelled prompt
    // returns without raising. In all three cases the row and the table keep CancelSign 0, the
    // audit hears nothing and nothing is logged.
    for (const Case& c : {Case{"more than is left", QStringLiteral("6"), true, true},
                          Case{"nothing", QStringLiteral("0"), true, true},
                          Case{"the prompt cancelled", QStringLiteral("2"), false, false}}) {
        SCOPED_TRACE(c.name);
        logged.clear();
        AnswerQuantity(c.quan, c.ok);
        bool raised = false;
        // Any std::exception counts as refused; its message is not checked.
        try {
            view->ReverseFee();
        } catch (const std::exception&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises);
        EXPECT_EQ(data->AsInteger(QStringLiteral("CancelSign")), 0);
        EXPECT_EQ(
            Int(QStringLiteral("SELECT CancelSign FROM Hosp_FeeDetail WHERE FeeDetailID = %1").arg(kLine)),
            0);
        EXPECT_TRUE(m_audit.calls.isEmpty());
        EXPECT_TRUE(logged.empty());
    }
}

TEST_P(HospBillViewsTest, TheQuantityPromptTakesDigitsWithOnePointOnly)
{
    ASSERT_TRUE(LogIn(WardNurse));
    BookLine(kLine, OpenStay);
    TcvHospFeeDetail* view = FeeList();
    ASSERT_NE(view, nullptr);
    view->DoExecute(hospcmd::ExecOpenByHospID, {OpenStay});
    ASSERT_TRUE(view->ViewData()->Locate(QStringLiteral("FeeDetailID"), kLine));
    struct Case
    {
        QString typed;
        bool taken;
    };
    QStringList seen;
    // One handler types all five inputs into the mask edit and never presses OK. An input counts
    // as refused when the edit's text afterwards differs from what was typed, so only "2.5" and
    // "3" must come through whole.
    WhenShown<TTextDialog>([&seen](TTextDialog* dialog) {
        for (const Case& c : {Case{QStringLiteral("-1"), false}, Case{QStringLiteral("1.2.3"), false},
                              Case{QStringLiteral("a"), false}, Case{QStringLiteral("2.5"), true},
                              Case{QStringLiteral("3"), true}}) {
            // Clearing first keeps each input independent of the text left by the previous one.
            dialog->MaskEdit()->clear();
            QTest::keyClicks(dialog->MaskEdit(), c.typed);
            seen << c.typed + QLatin1Char('=') +
                        (dialog->MaskEdit()->text() == c.typed ? QStringLiteral("taken")
                                                               : QStringLiteral("refused"));
            EXPECT_EQ(dialog->MaskEdit()->text() == c.typed, c.taken) << c.typed.toStdString();
        }
    });
    // The handler leaves without OK, so the reversal is cancelled. Five entries in seen prove the
    // handler ran, and CancelSign stays 0.
    view->ReverseFee(); // cancelled after the typing
    EXPECT_EQ(seen.size(), 5);
    EXPECT_EQ(Int(QStringLiteral("SELECT CancelSign FROM Hosp_FeeDetail WHERE FeeDetailID = %1").arg(kLine)),
              0);
}

TEST_P(HospBillViewsTest, TheFeeListOpensBySettlementByStayOrByOwnOffice)
{
    ASSERT_TRUE(LogIn(WardNurse));
    BookLine(kLine, OpenStay);
    BookLine(kLine + 1, QStringLiteral("2026000004"));
    // Only kLine belongs to settlement TESTFEE1, and kLine + 1 is on another stay. Which of the
    // two lines a query finds therefore shows its filter.
    Exec(
        QStringLiteral("UPDATE Hosp_FeeDetail SET HospFeeID = 'TESTFEE1' WHERE FeeDetailID = %1").arg(kLine));
    TcvHospFeeDetail* view = FeeList();
    ASSERT_NE(view, nullptr);
    TCustomData* data = view->ViewData();
    struct Case
    {
        const char* name;
        std::function<void()> run;
        int queryID;
        QString value;
        QString number;
        bool first, second;
    };
    // In order: by settlement (QueryID 3, the fee ID as value, the number edit showing the stay,
    // only kLine), then by stay (QueryID 2, only kLine + 1). Last, with the number edit cleared,
    // comes the own-office query (QueryID 1) with an empty value. It finds both lines, which were
    // both booked on office 2001.
    const Case cases[] = {
        {"521: one settlement",
         [&] {
             view->DoExecute(hospcmd::ExecOpenByHospFeeID, {OpenStay, QStringLiteral("TESTFEE1")});
         },
         3, QStringLiteral("TESTFEE1"), OpenStay, true, false},
        {"520: one stay", [&] { view->DoExecute(hospcmd::ExecOpenByHospID, {QStringLiteral("2026000004")}); },
         2, QStringLiteral("2026000004"), QStringLiteral("2026000004"), false, true},
        {"no number: the own office",
         [&] {
             view->NumberEdit()->clear();
             view->DataQuery();
         },
         1, QString(), QString(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        EXPECT_EQ(view->QueryID(), c.queryID);
        EXPECT_EQ(view->QueryValue(), c.value);
        EXPECT_EQ(view->NumberEdit()->Text(), c.number);
        EXPECT_EQ(data->Locate(QStringLiteral("FeeDetailID"), kLine), c.first);
        EXPECT_EQ(data->Locate(QStringLiteral("FeeDetailID"), kLine + 1), c.second);
    }
}

TEST_P(HospBillViewsTest, TheHandInIsEnabledWithRowsPrintsLogsAndListsAgainAfterARefusal)
{
    ASSERT_TRUE(LogIn(Cashier));
    // Nothing of the cashier's is open at first in this test's own database.
    Exec(QStringLiteral("UPDATE Hosp_Payment SET BalanceID = 999999 WHERE OpID = '%1' AND BalanceID = 0")
             .arg(Cashier));
    auto* view = OpenView<TcvHospPaymentBalance>(QStringLiteral("hosp_payment_balance"));
    ASSERT_NE(view, nullptr);
    view->DataQuery();
    // With no rows both the view's flag and the action must be off. The action is read after
    // Update, so its state reflects the rows just queried.
    EXPECT_FALSE(view->BalanceEnabled()) << "no empty hand-in bill";
    view->BalanceAction()->Update();
    EXPECT_FALSE(view->BalanceAction()->isEnabled());

    // One prepayment: the hand-in has a row.
    auto* list = ListOn(OpenStay);
    ASSERT_NE(list, nullptr);
    // A 40 prepayment on the open stay gives the cashier exactly one row to hand in.
    ASSERT_FALSE(TakePrepayment(list, rtl::Currency(40)).isEmpty());
    view->DataQuery();
    ASSERT_EQ(view->PaymentData()->RecordCount(), 1);
    EXPECT_TRUE(view->BalanceEnabled());
    view->BalanceAction()->Update();
    EXPECT_TRUE(view->BalanceAction()->isEnabled());

    // A refusal: the row went into a bill behind the list's back; the list is queried again.
    Exec(QStringLiteral("UPDATE Hosp_Payment SET BalanceID = 999999 WHERE OpID = '%1' AND BalanceID = 0")
             .arg(Cashier));
    AnswerQuestion(true);
    logged.clear();
    EXPECT_THROW(view->DoBalance(), std::exception);
    EXPECT_EQ(view->PaymentData()->RecordCount(), 0);
    EXPECT_TRUE(logged.empty());

    // A hand-in: the bill is printed with preview, logged, and the list emptied.
    Exec(QStringLiteral("UPDATE Hosp_Payment SET BalanceID = 0 WHERE OpID = '%1' AND BalanceID = 999999")
             .arg(Cashier));
    view->DataQuery();
    const int rows = view->PaymentData()->RecordCount();
    ASSERT_GT(rows, 0);
    prints.clear();
    AnswerQuestion(true);
    view->DoBalance();
    // The new bill is taken as the cashier's largest BalanceID other than 999999. The log line,
    // the report parameter and the row count are all checked against it.
    const int balanceID = Int(
        QStringLiteral("SELECT MAX(BalanceID) FROM Hosp_Payment WHERE OpID = '%1' AND BalanceID <> 999999")
            .arg(Cashier));
    ASSERT_GT(balanceID, 0);
    EXPECT_EQ(Logged(QStringLiteral("住院预收缴款成功|单号=%1").arg(balanceID)), 1);
    EXPECT_EQ(Reports(QStringLiteral("住院预收缴款单.fr3")),
              QStringList{QStringLiteral("BalanceID=%1").arg(balanceID)});
    // Every row listed before the hand-in went into the new bill, and the view is left empty.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Hosp_Payment WHERE BalanceID = %1").arg(balanceID)),
              rows);
    EXPECT_EQ(view->PaymentData()->RecordCount(), 0);
    // Declining the question hands in nothing.
    logged.clear();
    prints.clear();
    AnswerQuestion(false);
    view->DoBalance();
    EXPECT_TRUE(logged.empty());
    EXPECT_TRUE(prints.empty());
}

TEST_P(HospBillViewsTest, TheOnAccountDialogFollowsTheInvoiceAndTicksSignsLogsAndPrints)
{
    ASSERT_TRUE(LogIn(Cashier));
    const QString stay = QStringLiteral("2026000009");
    // Removing the stay's invoices leaves TESTBILL1, inserted below, as the only one.
    Exec(QStringLiteral("DELETE FROM Hosp_FeeMaster WHERE HospID = '%1'").arg(stay));
    SetSysSwitch(QStringLiteral("Hosp.FeePrint"), false); // the on-account invoice prints regardless
    auto* list = ListOn(stay);
    ASSERT_NE(list, nullptr);
    // A 200 prepayment whose PayID is later expected to point at the on-account invoice.
    const QString payID = TakePrepayment(list, rtl::Currency(200));
    ASSERT_FALSE(payID.isEmpty());
    // The invoice on account comes after the prepayment: a stay with a valid settlement takes none.
    Exec(QStringLiteral(
             "INSERT INTO Hosp_FeeMaster (HospFeeID, HospID, FeeSign, SumPrice, PayMoney, FeeTime, OpID) "
             "VALUES ('TESTBILL1', '%1', 3, 500, 500, '%2 09:00:00', 'zs01')")
             .arg(stay, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    // Created without a parent and owned by the unique_ptr; the same dialog is executed twice
    // below.
    std::unique_ptr<TcvHospSignBill> dialog(CreateView<TcvHospSignBill>(nullptr));
    // Reads a currency field of the dialog's bill record as text, so each snapshot reads
    // BillMoney/PrepayMoney/PayMoney.
    const auto money = [&dialog](const char* field) {
        return dialog->BillData()->AsCurrency(QString::fromLatin1(field)).ToString();
    };
    // Changing SelectFlag and posting the row is what makes the dialog recompute its amounts.
    const auto tick = [&dialog](int flag) {
        TcdHospPayment* rows = dialog->Prepayments();
        rows->Edit();
        rows->SetAsInteger(QStringLiteral("SelectFlag"), flag);
        rows->Table()->Post(); // as the tick's click posts
    };
    QStringList seen;
    // Expected trace: the dialog opens at 500/0/500, and unticking keeps it. Ticking the 200
    // prepayment gives 500/200/300, PayMoney being BillMoney − PrepayMoney. Moving to an 800
    // invoice gives 800/200/600. Deleting that row and going back to the first gives 500/200/300
    // again.
    WhenShown<TcvHospSignBill>([&](TcvHospSignBill* shown) {
        seen << money("BillMoney") + QLatin1Char('/') + money("PrepayMoney") + QLatin1Char('/') +
                    money("PayMoney");
        ASSERT_EQ(shown->Prepayments()->RecordCount(), 1);
        tick(0);
        seen << money("BillMoney") + QLatin1Char('/') + money("PrepayMoney") + QLatin1Char('/') +
                    money("PayMoney");
        tick(1);
        seen << money("BillMoney") + QLatin1Char('/') + money("PrepayMoney") + QLatin1Char('/') +
                    money("PayMoney");
        // Another invoice chosen (a local row standing in for a second one) replaces BillMoney.
        TcdHospFeeMaster* invoices = shown->Invoices();
        // The appended row is local to the dialog's table, with only HospFeeID and PayMoney set.
        invoices->Table()->Append();
        invoices->SetAsString(QStringLiteral("HospFeeID"), QStringLiteral("LOCAL"));
        invoices->SetAsCurrency(QStringLiteral("PayMoney"), rtl::Currency(800));
        invoices->Table()->Post();
        // Moving the current invoice to the new row is what replaces BillMoney.
        invoices->Last();
        seen << money("BillMoney") + QLatin1Char('/') + money("PrepayMoney") + QLatin1Char('/') +
                    money("PayMoney");
        // Delete removes the current row, the local one, before First returns to TESTBILL1.
        invoices->Table()->Delete();
        invoices->First();
        seen << money("BillMoney") + QLatin1Char('/') + money("PrepayMoney") + QLatin1Char('/') +
                    money("PayMoney");
        AnswerQuestion(true);
        shown->DialogOKClick();
    });
    // The patient list is the operation's parameter; the dialog takes the stay from it, as HospID
    // checks.
    dialog->DoExecute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    EXPECT_EQ(seen, (QStringList{QStringLiteral("500/0/500"), QStringLiteral("500/0/500"),
                                 QStringLiteral("500/200/300"), QStringLiteral("800/200/600"),
                                 QStringLiteral("500/200/300")}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialog->HospID(), stay);
    // After OK the invoice's FeeSign went from 3 to 1, and the prepayment now names the invoice.
    EXPECT_EQ(Int(QStringLiteral("SELECT FeeSign FROM Hosp_FeeMaster WHERE HospFeeID = 'TESTBILL1'")), 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT HospFeeID FROM Hosp_Payment WHERE PayID = '%1'").arg(payID)),
              QStringLiteral("TESTBILL1"));
    EXPECT_EQ(Logged(QStringLiteral("挂账处理成功|发票号码:TESTBILL1 ")), 1);
    EXPECT_EQ(Reports(QStringLiteral("住院普通发票.fr3")),
              QStringList{QStringLiteral("HospFeeID=TESTBILL1")});

    // No on-account invoice left: the server refuses and the dialog stays open.
    logged.clear();
    prints.clear();
    bool stayedOpen = false;
    // TESTBILL1 no longer has FeeSign 3, so no invoice is listed. OK must raise and leave
    // ModalResult at mrNone.
    WhenShown<TcvHospSignBill>([&](TcvHospSignBill* shown) {
        EXPECT_EQ(shown->Invoices()->RecordCount(), 0);
        AnswerQuestion(true);
        EXPECT_THROW(shown->DialogOKClick(), std::exception);
        stayedOpen = shown->ModalResult() == mrNone;
    });
    dialog->DoExecute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(logged.empty());
    EXPECT_TRUE(prints.empty());
}

// Every test runs once on SQLite and once on PostgreSQL; BackendName gives each instance its name.
INSTANTIATE_TEST_SUITE_P(Db, HospBillViewsTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

} // namespace
