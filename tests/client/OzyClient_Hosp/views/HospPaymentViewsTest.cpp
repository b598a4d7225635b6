// Prepayments and payment lines against the reference server on both databases: a prepayment
// numbered by the server, stored, printed as the switch says and logged; a refused one that
// keeps the dialog and its record; the card terminal confirmed and told, or reversed; the
// payment-line dialog with a stand-in terminal (no reference, a refused line, the receipt by
// channel, the query, a refund by double click); and the prepayment list's selections.

#include "tests/client/OzyClient_Hosp/views/HospMoneyViewFixture.h"

#include "client/OzyClient_Hosp/core/HospMoneyData.h"
#include "client/OzyClient_Hosp/views/HospPaymentViews.h"

#include "platform/rtl/Currency.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/Editors.h"

#include <QDate>
#include <QRegularExpression>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class HospPaymentViewsTest : public HospMoneyViewFixture
{
protected:
    void SetUp() override
    {
        HospMoneyViewFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(LogIn(Cashier));
    }

    TcvHospPaymentAdd* PrepayDialog()
    {
        TViewOperation* operation = ViewOperation(QStringLiteral("hosp_payment_add"));
        return operation ? qobject_cast<TcvHospPaymentAdd*>(operation->View()) : nullptr;
    }

    struct Outcome
    {
        bool closedOK = false;
        bool openAfterOK = false;
        QString payID;
        QString typedMoney;
    };
    // Runs the prepayment command for the list's stay: the dialog is filled with the amount and
    // OK pressed; the question is answered Yes after posTranNo was set (as a terminal step
    // would). What the dialog showed afterwards goes into the outcome.
    Outcome Prepay(TcvHospPatientInOut* list, const QString& money, int posTranNo = 0)
    {
        Outcome out;
        WhenShown<TcvHospPaymentAdd>([&out, money, posTranNo](TcvHospPaymentAdd* dialog) {
            TCustomData* data = dialog->PrepayData();
            data->SetAsString(QStringLiteral("PayTypeID"), QStringLiteral("1"));
            data->SetAsCurrency(QStringLiteral("PayMoney"), rtl::Currency::Parse(money));
            // The pushed answer runs when the dialog asks its question. It sets posTranNo before
            // answering Yes, so whatever follows the question sees a terminal transaction number.
            // With the default of 0 there is no terminal payment.
            rtl::ModalSeam::Push([dialog, posTranNo](rtl::ModalRequest&) -> rtl::ModalAnswer {
                dialog->SetPosTranNo(posTranNo);
                return {QMessageBox::Yes, {}};
            });
            dialog->DialogOKClick();
            // OK leaves ModalResult at mrOk when the dialog closed, or at mrNone when it stayed
            // open after a refusal.
            out.closedOK = dialog->ModalResult() == mrOk;
            out.openAfterOK = dialog->ModalResult() == mrNone;
            out.payID = dialog->PayID();
            // The amount is read back after OK and formatted, so it can be compared with the typed
            // text after the same parse and format, for example "-50".
            out.typedMoney = data->AsCurrency(QStringLiteral("PayMoney")).ToString();
        });
        TViewOperation* operation = ViewOperation(QStringLiteral("hosp_payment_add"));
        // The list goes in as a variant object argument of the notify command.
        operation->Execute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
        return out;
    }
    int StoredPrepayments(const QString& hospID)
    {
        // The stay ID is spliced straight into the SQL text.
        return Int(QStringLiteral("SELECT COUNT(*) FROM Hosp_Payment WHERE HospID = '%1'").arg(hospID));
    }

    // A payment-line dialog for the stay and channel, its lines loaded.
    TcvHospPayDialog* PayDialog(const QString& payTypeID)
    {
        // reset destroys the previous dialog, so any pointer from an earlier PayDialog call is
        // invalid after this one.
        m_payDialog.reset(CreateView<TcvHospPayDialog>(nullptr));
        m_payDialog->SetHospID(OpenStay);
        m_payDialog->SetPayTypeID(payTypeID);
        // Loaded only after the stay and channel are set.
        m_payDialog->LoadLines();
        return m_payDialog.get();
    }
    void Pay(TcvHospPayDialog* dialog, const QString& money)
    {
        dialog->PayData()->SetAsCurrency(QStringLiteral("PayMoney"), rtl::Currency::Parse(money));
        dialog->DialogOKClick();
    }
    int StoredLines(const QString& where)
    {
        // The condition is inserted as raw SQL, so callers pass "1 = 1" to count every line of the
        // open stay.
        return Int(QStringLiteral("SELECT COUNT(*) FROM Hosp_PayDetail WHERE HospID = '%1' AND %2")
                       .arg(OpenStay, where));
    }

    std::unique_ptr<TcvHospPayDialog> m_payDialog;
    FakeFeePos m_feePos;
    FakePrepayPos m_prepayPos;
};

TEST_P(HospPaymentViewsTest, APrepaymentIsNumberedStoredPrintedAsTheSwitchSaysAndLogged)
{
    auto* list = ListOn(OpenStay);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetPatient()->RecordCount(), 1);
    // A valid number is exactly Today() followed by four digits, nothing before or after.
    const QRegularExpression number(QStringLiteral("^%1\\d{4}$").arg(Today()));
    QStringList numbers;
    for (const bool print : {true, false}) {
        SCOPED_TRACE(print ? "printing on" : "printing off");
        SetSysSwitch(QStringLiteral("Hosp.PaymentPrint"), print);
        // Cleared each round so Reports sees only this round's print requests.
        prints.clear();
        const int before = StoredPrepayments(OpenStay);
        const Outcome out = Prepay(list, QStringLiteral("300.5"));
        // On failure the collected errors and messages are printed, one per line.
        EXPECT_TRUE(out.closedOK) << (errors + Messages()).join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(number.match(out.payID).hasMatch()) << out.payID.toStdString();
        EXPECT_EQ(StoredPrepayments(OpenStay), before + 1);
        EXPECT_EQ(Text(QStringLiteral("SELECT OpID FROM Hosp_Payment WHERE PayID = '%1'").arg(out.payID)),
                  Cashier);
        EXPECT_EQ(rtl::Currency::Parse(Text(
                      QStringLiteral("SELECT PayMoney FROM Hosp_Payment WHERE PayID = '%1'").arg(out.payID))),
                  rtl::Currency::Parse(QStringLiteral("300.5")));
        EXPECT_EQ(Logged(QStringLiteral("预收成功. 预收单号:%1 住院号:%2").arg(out.payID, OpenStay)), 1);
        // With printing on, exactly one report is requested, with the new PayID as its parameter;
        // with printing off, none.
        EXPECT_EQ(Reports(QStringLiteral("住院预收单.fr3")),
                  print ? QStringList{QStringLiteral("PayID=") + out.payID} : QStringList{});
        numbers << out.payID;
    }
    EXPECT_NE(numbers.value(0), numbers.value(1)) << "each prepayment gets a number of its own";
}

TEST_P(HospPaymentViewsTest, ARefusedPrepaymentKeepsTheDialogAndItsRecordAndReversesTheTerminal)
{
    auto* list = ListOn(OpenStay);
    ASSERT_NE(list, nullptr);
    OzyHospService->MisPosHospPrepay = &m_prepayPos;
    struct Case
    {
        const char* name;
        QString money;
        int posTranNo;
        QStringList posCalls;
    };
    // Zero and negative amounts are both refused. The third case also had a terminal payment
    // (number 41), so the refusal must reverse it. The first two must not touch the terminal at
    // all.
    const Case cases[] = {
        {"zero, no terminal payment", QStringLiteral("0"), 0, {}},
        {"negative, no terminal payment", QStringLiteral("-50"), 0, {}},
        {"zero, paid at the terminal", QStringLiteral("0"), 41, {QStringLiteral("PosReverse")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the recorded calls, prints, log and modal history, so its checks see
        // only its own effects.
        m_prepayPos.calls.clear();
        prints.clear();
        logged.clear();
        rtl::ModalSeam::ClearHistory();
        const int before = StoredPrepayments(OpenStay);
        const Outcome out = Prepay(list, c.money, c.posTranNo);
        EXPECT_TRUE(out.openAfterOK) << "the dialog stays open after the refusal";
        EXPECT_EQ(out.typedMoney, rtl::Currency::Parse(c.money).ToString()) << "the record as typed";
        EXPECT_EQ(StoredPrepayments(OpenStay), before);
        EXPECT_EQ(m_prepayPos.calls, c.posCalls);
        EXPECT_TRUE(prints.empty());
        EXPECT_TRUE(logged.empty());
        bool error = false;
        // At least one shown message must start with the error prefix.
        for (const QString& message : Messages())
            error = error || message.startsWith(QStringLiteral("错误:"));
        EXPECT_TRUE(error) << Messages().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_P(HospPaymentViewsTest, AStoredTerminalPrepaymentIsConfirmedThenReportedPaid)
{
    auto* list = ListOn(OpenStay);
    ASSERT_NE(list, nullptr);
    OzyHospService->MisPosHospPrepay = &m_prepayPos;
    // Without a transaction number the terminal is not involved.
    const Outcome cash = Prepay(list, QStringLiteral("20"));
    ASSERT_TRUE(cash.closedOK);
    EXPECT_TRUE(m_prepayPos.calls.isEmpty());
    EXPECT_EQ(Text(QStringLiteral("SELECT TrID FROM Hosp_Payment WHERE PayID = '%1'").arg(cash.payID)),
              QStringLiteral("0"));

    // Transaction number 9071 is stored in both TrID and PowerTranID. The terminal is told to
    // confirm, then told the stay and PayID were paid, in that order.
    const Outcome card = Prepay(list, QStringLiteral("80"), 9071);
    ASSERT_TRUE(card.closedOK);
    EXPECT_EQ(m_prepayPos.calls, (QStringList{QStringLiteral("PosConfirm"),
                                              QStringLiteral("PosPaid:%1,%2,1").arg(OpenStay, card.payID)}));
    EXPECT_EQ(Text(QStringLiteral("SELECT TrID FROM Hosp_Payment WHERE PayID = '%1'").arg(card.payID)),
              QStringLiteral("9071"));
    EXPECT_EQ(Text(QStringLiteral("SELECT PowerTranID FROM Hosp_Payment WHERE PayID = '%1'").arg(card.payID)),
              QStringLiteral("9071"));
    // Every OK starts without a terminal payment.
    TcvHospPaymentAdd* dialog = PrepayDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->PosRef(), QString());
}

TEST_P(HospPaymentViewsTest, APaymentNeedsTheTerminalsReference)
{
    TcvHospPayDialog* dialog = PayDialog(QStringLiteral("10"));
    // No terminal reference exists before any payment.
    EXPECT_EQ(dialog->TranID(), QString());
    struct Case
    {
        const char* name;
        bool plugged;
    };
    for (const Case& c : {Case{"no terminal", false}, Case{"terminal without a reference", true}}) {
        SCOPED_TRACE(c.name);
        OzyHospService->MisPosHospFee = c.plugged ? &m_feePos : nullptr;
        m_feePos.calls.clear();
        m_feePos.TranID.clear();
        rtl::ModalSeam::ClearHistory();
        const int before = StoredLines(QStringLiteral("1 = 1"));
        Pay(dialog, QStringLiteral("50"));
        EXPECT_TRUE(ShownMessage(QStringLiteral("本次收款出错！")))
            << Messages().join(QLatin1Char('\n')).toStdString();
        // The refused payment must add no line anywhere on the stay.
        EXPECT_EQ(StoredLines(QStringLiteral("1 = 1")), before);
        EXPECT_EQ(m_feePos.calls.size(), c.plugged ? 1 : 0);
        if (c.plugged) {
            // The only call is the pay request, starting with "PosPay:3" and today's text.
            EXPECT_TRUE(m_feePos.calls.value(0).startsWith(QStringLiteral("PosPay:3") + Today()));
        }
        EXPECT_TRUE(prints.empty());
    }
}

TEST_P(HospPaymentViewsTest, APaymentLineIsStoredConfirmedAndItsReceiptPrintedByChannel)
{
    OzyHospService->MisPosHospFee = &m_feePos;
    struct Case
    {
        QString payTypeID;
        bool receipt;
    };
    // Channel "4" prints no receipt; channels "10" and "11" each print one.
    for (const Case& c : {Case{QStringLiteral("4"), false}, Case{QStringLiteral("10"), true},
                          Case{QStringLiteral("11"), true}}) {
        SCOPED_TRACE(c.payTypeID.toStdString());
        // Each case builds a fresh dialog, which also destroys the previous case's dialog.
        TcvHospPayDialog* dialog = PayDialog(c.payTypeID);
        const int listed = dialog->PayLines()->RecordCount();
        m_feePos.calls.clear();
        m_feePos.TranID = QStringLiteral("T-") + c.payTypeID;
        prints.clear();
        Pay(dialog, QStringLiteral("50.25"));
        const QString payID = dialog->PayID();
        // The expected order is pay (with the new PayID), confirm, then paid with the stay, PayID
        // and 1.
        EXPECT_EQ(m_feePos.calls,
                  (QStringList{QStringLiteral("PosPay:3") + payID, QStringLiteral("PosConfirm"),
                               QStringLiteral("PosPaid:%1,%2,1").arg(OpenStay, payID)}));
        EXPECT_EQ(dialog->TranID(), m_feePos.TranID);
        EXPECT_EQ(StoredLines(QStringLiteral("PayID = '%1' AND PowerTranID = '%2' AND PayTypeID = '%3'")
                                  .arg(payID, m_feePos.TranID, c.payTypeID)),
                  1);
        // After OK the lines are read again, so the open list grows by exactly one.
        EXPECT_EQ(dialog->PayLines()->RecordCount(), listed + 1) << "the lines are loaded again";
        EXPECT_EQ(Reports(QStringLiteral("住院其他支付收款凭证.fr3")),
                  c.receipt ? QStringList{QStringLiteral("PayID=%1,PaySign=1").arg(payID)} : QStringList{});
        // OpID set back to the cashier shows the record was reset for another entry.
        EXPECT_EQ(dialog->PayData()->AsString(QStringLiteral("OpID")), Cashier)
            << "ready for the next payment";
    }
}

TEST_P(HospPaymentViewsTest, ARefusedPaymentLineIsReversedAtTheTerminalAndTheCashierWarned)
{
    OzyHospService->MisPosHospFee = &m_feePos;
    m_feePos.TranID = QStringLiteral("T-9");
    TcvHospPayDialog* dialog = PayDialog(QStringLiteral("4"));
    const int before = StoredLines(QStringLiteral("1 = 1"));
    // The terminal is paid first, then the server refuses the line. The fake should see exactly
    // two calls, pay then reverse.
    Pay(dialog, QStringLiteral("-5")); // a refund of a line that does not exist
    EXPECT_EQ(StoredLines(QStringLiteral("1 = 1")), before);
    ASSERT_EQ(m_feePos.calls.size(), 2);
    EXPECT_EQ(m_feePos.calls.value(1), QStringLiteral("PosReverse"));
    bool error = false;
    for (const QString& message : Messages())
        error = error || message.startsWith(QStringLiteral("错误:"));
    EXPECT_TRUE(error);
    EXPECT_TRUE(ShownMessage(QStringLiteral("本次收款发生未知错误，收款金额已退款，请仔细核查！")));
    EXPECT_TRUE(prints.empty());
}

TEST_P(HospPaymentViewsTest, ADoubleClickBooksTheRefundOfTheLineAndTheQueryAsksTheTerminal)
{
    OzyHospService->MisPosHospFee = &m_feePos;
    TcvHospPayDialog* dialog = PayDialog(QStringLiteral("11"));
    // An empty list: neither a refund nor a query.
    const int before = StoredLines(QStringLiteral("1 = 1"));
    // With no line loaded, neither call reaches the terminal or stores anything.
    dialog->RefundLine();
    dialog->QueryPos();
    EXPECT_EQ(StoredLines(QStringLiteral("1 = 1")), before);
    EXPECT_TRUE(m_feePos.calls.isEmpty());

    m_feePos.TranID = QStringLiteral("T-R");
    Pay(dialog, QStringLiteral("66.6"));
    const QString paid = dialog->PayID();
    ASSERT_EQ(dialog->PayLines()->RecordCount(), 1);
    m_feePos.calls.clear();
    dialog->QueryPos();
    // The query asks the terminal once, with 1 as its argument, after the one stored line.
    EXPECT_EQ(m_feePos.calls, QStringList{QStringLiteral("PosQuery:1")});

    rtl::ModalSeam::ClearHistory();
    m_feePos.calls.clear();
    dialog->RefundLine();
    // The refund is stored as a second, negative line with the same PayID: -66.6 for 66.6 paid.
    EXPECT_EQ(StoredLines(QStringLiteral("PayID = '%1' AND PayMoney < 0").arg(paid)), 1);
    EXPECT_EQ(rtl::Currency::Parse(Text(
                  QStringLiteral("SELECT PayMoney FROM Hosp_PayDetail WHERE PayID = '%1' AND PayMoney < 0")
                      .arg(paid))),
              rtl::Currency::Parse(QStringLiteral("-66.6")));
    EXPECT_TRUE(ShownMessage(QStringLiteral("该退费为隔日退款，需财务进行后台退费确认操作，请注意！")));
    // This refund raises only a warning and no terminal call; the refunded line then drops out of
    // the open list.
    EXPECT_TRUE(m_feePos.calls.isEmpty()) << "no terminal refund";
    EXPECT_EQ(dialog->PayLines()->RecordCount(), 0) << "a refunded line leaves the open list";
}

TEST_P(HospPaymentViewsTest, ThePrepaymentListSelectsByNumberElseByThePeriodOfItsNumbers)
{
    auto* list = ListOn(OpenStay);
    ASSERT_NE(list, nullptr);
    const Outcome out = Prepay(list, QStringLiteral("12"));
    ASSERT_TRUE(out.closedOK);
    auto* view = OpenView<TcvHospPayment>(QStringLiteral("hosp_payment"));
    ASSERT_NE(view, nullptr);
    TcdHospPayment* data = view->PaymentData();
    ASSERT_NE(data, nullptr);
    // Locate finds the new prepayment in whatever the last DataQuery loaded.
    const auto has = [data](const QString& payID) { return data->Locate(QStringLiteral("PayID"), payID); };
    const QDate today = QDate::currentDate();
    struct Case
    {
        const char* name;
        QString typed;
        QDate begin, end;
        bool listed;
    };
    // A typed number wins over the period: the typed stay lists the prepayment even with a period
    // 40 to 30 days ago. Another stay hides it even for today. With no number, the period decides:
    // yesterday to today includes today's prepayment, three days ago to yesterday does not.
    const Case cases[] = {
        {"the typed stay", OpenStay, today.addDays(-40), today.addDays(-30), true},
        {"another stay", QStringLiteral("2026000004"), today, today, false},
        {"the period ending today", QString(), today.addDays(-1), today, true},
        {"a period before today", QString(), today.addDays(-3), today.addDays(-1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->NumberEdit()->SetText(c.typed);
        view->SetBeginDate(QDateTime(c.begin, QTime(0, 0)));
        view->SetEndDate(QDateTime(c.end, QTime(0, 0)));
        view->DataQuery();
        EXPECT_EQ(has(out.payID), c.listed);
    }
    // Commands: 520 puts the number in; an operator prints only his own prepayments.
    view->DoExecute(hospcmd::ExecOpenByHospID, {OpenStay});
    EXPECT_EQ(view->NumberEdit()->Text(), OpenStay);
    ASSERT_TRUE(has(out.payID));
    EXPECT_TRUE(view->CanPrint());
    // OpID is changed to another operator and posted. CanPrint compares it with the logged-in user
    // and must now be false.
    data->Edit();
    data->SetAsString(QStringLiteral("OpID"), QStringLiteral("ZS01"));
    data->Table()->Post();
    EXPECT_FALSE(view->CanPrint()) << "the comparison is exact";
}

// Every test runs once on SQLite and once on PostgreSQL, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, HospPaymentViewsTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

} // namespace
