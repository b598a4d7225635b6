// The registration counter against the reference server with the payment terminal's simulator,
// on both databases: registering with cash and through the terminal (voucher only for Alipay and
// WeChat), every way the terminal payment can fail (the registration returned, the terminal's
// money given back, an unconfirmed payment cancelled), returning with none, one (same day,
// earlier day) and two payments, the correction of a registration, the log texts, the voice
// terminal's order, the slip switch.

#include "tests/client/OzyClient_Clinic/views/ClinRegFixture.h"

#include "client/OzyClient_Clinic/views/ClinRegView2.h"

#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/PopupEdit.h"
#include "platform/widgets/dbeditors/DBPopupEdits.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QKeyEvent>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// The message box that ends every failed terminal payment, in the "caption:text" form that
// Messages() builds.
const QString kPayFailed = QStringLiteral("帮助:其他支付付款失败，此次挂号无效！");
// Shown when a later step fails after the terminal has taken the money and the money has been
// given back.
const QString kRefundedUnknown = QStringLiteral("帮助:本次收款发生未知错误，收款金额已退款，请仔细核查！");

// Each test logs in as the registration clerk and opens its own counter through Open(), so nothing
// on the form carries over between tests.
class ClinRegView2Test : public ClinRegFixture
{
protected:
    void SetUp() override
    {
        ClinRegFixture::SetUp();
        // A skipped backend or a failed fixture leaves no server or client units, so logging in
        // would have nothing to talk to.
        if (IsSkipped() || HasFatalFailure())
            return;
        // LogIn also clears what the login wrote to the log, so Logged() counts only lines written
        // by the test.
        ASSERT_TRUE(LogIn());
    }
    void TearDown() override
    {
        // The view is destroyed first, while the units and the app core that the base TearDown
        // finalizes still exist.
        view.reset();
        ClinRegFixture::TearDown();
    }
    void Open()
    {
        // The counter has no parent widget; the unique_ptr owns it.
        view.reset(CreateView<TClinRegView2>(nullptr));
        // Messages shown while the counter opens are dropped, so Messages() reports only what the
        // test itself causes.
        rtl::ModalSeam::ClearHistory();
    }
    // Types the patient into the form as the clerk would (the form edits itself).
    void Fill(const QString& name, const QString& payTypeID)
    {
        TCustomData* data = view->RegData();
        // Edit() must succeed for the field writes below to reach the form's record.
        ASSERT_TRUE(data->Source()->Edit()) << "the form edits itself";
        data->SetAsString(QStringLiteral("PatientName"), name);
        // Type "01" gives the 6.00 total checked in the first test.
        data->SetAsString(QStringLiteral("RegType"), QStringLiteral("01")); // 1 + 5 yuan
        data->SetAsString(QStringLiteral("Sex"), QStringLiteral("男"));
        data->SetAsString(QStringLiteral("Age"), QStringLiteral("30"));
        data->SetAsString(QStringLiteral("PayTypeID"), payTypeID);
    }
    // Fills the form and presses OK; the outpatient number made (empty when none was).
    QString RegisterOne(const QString& name, const QString& payTypeID)
    {
        Fill(name, payTypeID);
        view->DialogOKClick();
        // Read straight after OK, before anything else can change the number the view holds.
        return view->ClinID();
    }
    int RegSign(const QString& clinID)
    {
        // 0 means the registration stands and non-zero means it was returned; a number with no row
        // also reads 0, because an empty Text() converts to 0.
        return Int(QStringLiteral("SELECT RegSign FROM Clin_Reg WHERE ClinID = '%1'").arg(clinID));
    }
    int Payments(const QString& clinID, const QString& more = {})
    {
        // `more` is pasted right after the closing quote, so it must start with a space, as in "
        // AND CancelSign = 0".
        return Int(
            QStringLiteral("SELECT COUNT(*) FROM Clin_Payment WHERE ClinID = '%1'%2").arg(clinID, more));
    }
    // Two fixed decimals make the comparisons exact text, for example "6.00" and never "6".
    QString SumPrice() { return view->RegData()->AsCurrency(QStringLiteral("SumPrice")).ToFixed(2); }

    std::unique_ptr<TClinRegView2> view;
};

} // namespace

TEST_P(ClinRegView2Test, RegistersAndPaysByEachTypeWithTheVoucherOnlyForMobilePayments)
{
    struct Case
    {
        const char* payType;
        int payments;
        bool voucher;
    };
    // Pay type "1" is cash and writes no payment row. Types "4", "10" and "11" go through the
    // terminal and write one row, and only "10" and "11" print a voucher.
    const Case cases[] = {{"1", 0, false}, {"4", 1, false}, {"10", 1, true}, {"11", 1, true}};
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payType);
        const QString payType = QString::fromLatin1(c.payType);
        // The records are cleared for each case, so every check below sees only this case's
        // prints, terminal calls and log lines.
        prints.clear();
        pos.ClearCalls();
        logged.clear();
        Fill(QStringLiteral("患者") + payType, payType);
        // The total is read before OK because a successful registration resets the form (checked
        // at the end of the case).
        const QString sum = SumPrice();
        EXPECT_EQ(sum, QStringLiteral("6.00")) << "the type's registration and examination fees";
        view->DialogOKClick();
        const QString clinID = view->ClinID();
        // 12 characters: an 8-digit date followed by a 4-digit sequence.
        ASSERT_EQ(clinID.size(), 12) << "the server's number: YYYYMMDD and four digits";
        EXPECT_EQ(RegSign(clinID), 0);
        EXPECT_EQ(Payments(clinID), c.payments);
        QStringList expectedPrints;
        if (c.payments) {
            // A terminal payment runs pay, commit and finish, in that order.
            EXPECT_EQ(pos.CallNames(),
                      (QStringList{QStringLiteral("ClinRegPay"), QStringLiteral("ClinRegPayCommit"),
                                   QStringLiteral("ClinRegPayFinish")}));
            EXPECT_EQ(pos.Calls().first().Money.ToFixed(2), sum) << "the form's total is paid";
            // The stored payment keeps the terminal's transaction number under the PayID the view
            // reports.
            EXPECT_EQ(Text(QStringLiteral("SELECT PowerTranID FROM Clin_Payment WHERE PayID = '%1'")
                               .arg(view->PayID())),
                      view->TranID());
            // The voucher, with PaySign=1 for a payment, is printed before the registration slip.
            if (c.voucher)
                expectedPrints
                    << QStringLiteral("门诊其他支付收款凭证.fr3|PayID=%1,PaySign=1").arg(view->PayID());
        } else {
            EXPECT_TRUE(pos.Calls().isEmpty()) << "cash never reaches the terminal";
        }
        expectedPrints << QStringLiteral("门诊挂号单.fr3|ClinID=%1").arg(clinID);
        EXPECT_EQ(PrintedReports(), expectedPrints);
        // Logged() counts only info lines with code 1 whose text matches exactly, so a second or
        // differently worded line fails here.
        EXPECT_EQ(Logged(QStringLiteral("挂号成功. 门诊号: %1 姓名: 患者%2").arg(clinID, payType)), 1);
        EXPECT_TRUE(view->RegData()->AsString(QStringLiteral("PatientName")).isEmpty())
            << "the form is reset";
    }
    // No case may raise any message box.
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(QLatin1Char('\n')).toStdString();
}

// A schema fetched while the pharmacist was logged in lacks the registration helper table. Logging
// back in as the clerk must bring it back before the counter can register.
TEST_P(ClinRegView2Test, ASchemaFetchedForAnotherUserHidesNothingFromTheClerk)
{
    // The server shows each session what it may use: a pharmacist sees no registration form.
    ASSERT_TRUE(LogIn(QStringLiteral("yf01")));
    // ASSERT, because the rest of the test means something only if the two logins really see
    // different schemas.
    ASSERT_EQ(OzyClinService->DAAdapter()->Schema().FindTable(QStringLiteral("Clin_Reg_Help")), nullptr);
    ASSERT_TRUE(LogIn());
    EXPECT_NE(OzyClinService->DAAdapter()->Schema().FindTable(QStringLiteral("Clin_Reg_Help")), nullptr);
    Open();
    Fill(QStringLiteral("换班后患者"), QStringLiteral("1"));
    view->DialogOKClick();
    EXPECT_EQ(view->ClinID().size(), 12);
}

TEST_P(ClinRegView2Test, TheTotalFollowsTheTypeAndTheStudentFieldItsParameter)
{
    Open();
    struct Case
    {
        const char* type;
        const char* total;
    };
    // Going from the empty type ("0.00") back to "01" shows the total is worked out again on every
    // change, not only on the first.
    for (const Case& c : {Case{"03", "20.00"}, Case{"06", "2.50"}, Case{"", "0.00"}, Case{"01", "6.00"}}) {
        SCOPED_TRACE(c.type);
        view->RegData()->SetAsString(QStringLiteral("RegType"), QString::fromLatin1(c.type));
        EXPECT_EQ(SumPrice(), QString::fromLatin1(c.total));
    }
    // The student field is hidden when its parameter is off.
    EXPECT_FALSE(view->RegData()->Table()->FieldByName(QStringLiteral("StudentId"))->Visible())
        << "\"Clin.Reg.IsStudent\" is off in the demo";
}

TEST_P(ClinRegView2Test, TheTypeListOffersNoStoppedTypeWhileTheTypesDictionaryKeepsThem)
{
    // The demo's 义诊 ("09") is stopped; a second type stopped since shows the list is read
    // from the server as it stands.
    Exec(QStringLiteral("UPDATE Clin_RegType SET StopSign = 1 WHERE RegTypeID = '06'"));
    Open();
    view->show(); // as the clerk sees it
    // Dropping the list down needs a shown widget, which is why the view is shown first.
    auto* editor =
        qobject_cast<TcxDBLookupComboBox*>(DevExpress->FindDBControl(view.get(), QStringLiteral("RegType")));
    ASSERT_NE(editor, nullptr);
    editor->PopupEdit()->DropDown();
    QStringList offered;
    const QAbstractItemModel* rows = editor->ListView()->model();
    for (int r = 0; r < rows->rowCount(); ++r)
        offered << rows->index(r, 0).data(Qt::UserRole).toString() + QLatin1Char(':') +
                       rows->index(r, 0).data().toString();
    // The list is closed again before the shared dictionary is checked.
    editor->PopupEdit()->CloseUp();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("01:普通门诊(内科)"), QStringLiteral("02:普通门诊(外科)"),
                                    QStringLiteral("03:专家门诊(内科)"), QStringLiteral("04:特需门诊"),
                                    QStringLiteral("05:急诊")}));

    // The dictionary of the types (the shared data its editor shows) still lists both.
    TCustomData* dictionary = DataContainer->Items(QStringLiteral("Clin_RegType"));
    // The dictionary table is shared through DataContainer, so a stopped type still present there
    // shows that only the editor's list filters it out.
    dictionary->Open();
    for (const char* stopped : {"06", "09"}) {
        SCOPED_TRACE(stopped);
        ASSERT_TRUE(dictionary->Locate(QStringLiteral("RegTypeID"), QString::fromLatin1(stopped)));
        EXPECT_EQ(dictionary->AsInteger(QStringLiteral("StopSign")), 1);
    }

    // Choosing from the list fills the type and its prices.
    editor->PopupEdit()->DropDown();
    // Row 2 is the third offered type, "03", whose total is 20.00.
    editor->ChooseRow(2);
    EXPECT_EQ(view->RegData()->AsString(QStringLiteral("RegType")), QStringLiteral("03"));
    EXPECT_EQ(SumPrice(), QStringLiteral("20.00"));
}

TEST_P(ClinRegView2Test, TheTypeTypedByItsPinyinInABurstNarrowsTheListAtEveryKey)
{
    Open();
    view->show();
    // The keys go to the window's handle, so the window must be active for them to reach the
    // focused editor.
    QApplication::setActiveWindow(view.get());
    auto* editor =
        qobject_cast<TcxDBLookupComboBox*>(DevExpress->FindDBControl(view.get(), QStringLiteral("RegType")));
    ASSERT_NE(editor, nullptr);
    struct Case
    {
        const char* typed;
        QStringList offered; // the rows left, in order
        const char* chosen;  // Enter's type
        const char* total;
    } cases[] = {
        {"pt", {QStringLiteral("普通门诊(内科)"), QStringLiteral("普通门诊(外科)")}, "01", "6.00"},
        {"zj", {QStringLiteral("专家门诊(内科)")}, "03", "20.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        editor->setFocus();
        // Selecting all makes the first key replace what the previous case left in the editor; 471
        // checks that the text is exactly the typed letters.
        editor->PopupEdit()->LineEdit()->selectAll();
        // At the counter's window, with no turn of the event loop between the keys: the first
        // drops the list down, which then has the keyboard.
        for (const char* k = c.typed; *k; ++k)
            QTest::sendKeyEvent(QTest::Click, view->windowHandle(), QTest::asciiToKey(*k),
                                QString(QLatin1Char(*k)), Qt::NoModifier);
        // The first key has already opened the list, which then took the following keys.
        ASSERT_TRUE(editor->PopupEdit()->DroppedDown());
        EXPECT_EQ(editor->PopupEdit()->Text(), QString::fromLatin1(c.typed)) << "no key lost";
        QStringList offered;
        const QAbstractItemModel* rows = editor->ListView()->model();
        // Rows filtered out by the typed text stay in the model but are hidden, so only visible
        // rows are counted.
        for (int r = 0; r < rows->rowCount(); ++r)
            if (!editor->ListView()->isRowHidden(r))
                offered << rows->index(r, 0).data().toString();
        EXPECT_EQ(offered, c.offered);
        // For "pt" Enter picks "01", the first of the two visible rows, and closes the list.
        QTest::sendKeyEvent(QTest::Click, view->windowHandle(), Qt::Key_Return, QStringLiteral("\r"),
                            Qt::NoModifier);
        EXPECT_FALSE(editor->PopupEdit()->DroppedDown());
        EXPECT_EQ(view->RegData()->AsString(QStringLiteral("RegType")), QString::fromLatin1(c.chosen));
        EXPECT_EQ(SumPrice(), QString::fromLatin1(c.total));
    }
}

TEST_P(ClinRegView2Test, AFailedTerminalPaymentReturnsTheRegistrationAndGivesTakenMoneyBack)
{
    struct Case
    {
        const char* name;
        std::function<void(TMisPosSimulator&)> arrange;
        bool storeFails;
        QStringList calls;
        QStringList messages;
    };
    const QString failedStore = QStringLiteral("测试: 收款存储失败");
    // Each case arranges the simulator (and, for storing fails, the database), then registers with
    // pay type 11. It expects the terminal calls and message boxes listed. A non-numeric
    // transaction number is rolled back without the three-message sequence.
    const Case cases[] = {
        {"declined",
         [](TMisPosSimulator& p) { p.SetOutcome(QStringLiteral("ClinRegPay"), TMisPosOutcome::Decline); },
         false,
         {QStringLiteral("ClinRegPay")},
         {kPayFailed}},
        {"terminal fails",
         [](TMisPosSimulator& p) { p.SetOutcome(QStringLiteral("ClinRegPay"), TMisPosOutcome::Fail); },
         false,
         {QStringLiteral("ClinRegPay")},
         {kPayFailed}},
        {"transaction number no number",
         [](TMisPosSimulator& p) { p.SetNextTranID(QStringLiteral("TX-88")); },
         false,
         {QStringLiteral("ClinRegPay"), QStringLiteral("ClinRegPayRollback")},
         {}},
        {"storing fails",
         [](TMisPosSimulator&) {},
         true,
         {QStringLiteral("ClinRegPay"), QStringLiteral("ClinRegPayRollback")},
         {QStringLiteral("错误:"), kRefundedUnknown, kPayFailed}},
        // Stored, but not confirmed: the record is cancelled by a counter-record of its own.
        {"the terminal does not confirm",
         [](TMisPosSimulator& p) { p.SetOutcome(QStringLiteral("ClinRegPayCommit"), TMisPosOutcome::Fail); },
         false,
         {QStringLiteral("ClinRegPay"), QStringLiteral("ClinRegPayCommit"),
          QStringLiteral("ClinRegPayRollback")},
         {QStringLiteral("错误:"), kRefundedUnknown, kPayFailed}},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pos.ClearCalls();
        // Outcomes set by a previous case stay on the simulator, so both steps are reset to
        // approve before this case arranges its own.
        pos.SetOutcome(QStringLiteral("ClinRegPay"), TMisPosOutcome::Approve);
        pos.SetOutcome(QStringLiteral("ClinRegPayCommit"), TMisPosOutcome::Approve);
        c.arrange(pos);
        if (c.storeFails)
            FailInserts(QStringLiteral("Clin_Payment"), failedStore);
        rtl::ModalSeam::ClearHistory();
        prints.clear();
        logged.clear();
        const QString clinID = RegisterOne(QStringLiteral("王五"), QStringLiteral("11"));
        // The registration is made before the payment, so a number exists even when the payment
        // fails.
        ASSERT_FALSE(clinID.isEmpty()) << "registered before it was paid";
        EXPECT_NE(RegSign(clinID), 0) << "returned at once";
        EXPECT_EQ(Payments(clinID, QStringLiteral(" AND CancelSign = 0")), 0) << "no payment stands";
        const bool committed = c.calls.contains(QStringLiteral("ClinRegPayCommit"));
        // After a commit, the payment and its counter-record both remain. Without a commit, no
        // payment row is left at all.
        EXPECT_EQ(Payments(clinID), committed ? 2 : 0) << "no money record half-written";
        if (committed) {
            // Summed in cents, the payment and its cancelling record must come to zero.
            EXPECT_EQ(Text(QStringLiteral("SELECT SUM(PayMoney) * 100 FROM Clin_Payment WHERE ClinID = '%1'")
                               .arg(clinID))
                          .toDouble(),
                      0.0)
                << "the payment and its cancelling record";
        }
        EXPECT_EQ(pos.CallNames(), c.calls);
        if (c.calls.contains(QStringLiteral("ClinRegPayRollback"))) {
            // The rollback refers to the transaction number returned by the first call.
            EXPECT_EQ(pos.Calls().last().Number, pos.Calls().first().Number)
                << "the same transaction given back";
        }
        const QStringList shown = Messages();
        if (!c.messages.isEmpty()) {
            // ASSERT, so that shown[0] and the comparison of the rest are never made against a
            // list of a different size.
            ASSERT_EQ(shown.size(), c.messages.size()) << shown.join(QLatin1Char('\n')).toStdString();
            // Only the caption is compared for the first message, because its text comes from the
            // server.
            EXPECT_TRUE(shown[0].startsWith(c.messages[0]));
            // A store the database refuses reaches the user as the server's sentence, without
            // the database's own text.
            EXPECT_TRUE(!c.storeFails || (shown[0].contains(QStringLiteral("数据库未能完成操作")) &&
                                          !shown[0].contains(failedStore)))
                << shown[0].toStdString();
            EXPECT_EQ(shown.mid(1), c.messages.mid(1));
        } else {
            // For the transaction-number case only the final message is fixed.
            EXPECT_EQ(shown.last(), kPayFailed);
        }
        EXPECT_TRUE(prints.empty()) << "nothing printed";
        EXPECT_TRUE(logged.empty());
        EXPECT_EQ(view->RegData()->AsString(QStringLiteral("PatientName")), QStringLiteral("王五"))
            << "the form keeps its entries";
        // PostgreSQL names a trigger per table, so DROP needs "ON Clin_Payment"; SQLite's syntax
        // has no table there.
        if (c.storeFails)
            Exec(QStringLiteral("DROP TRIGGER test_refuse") +
                 (IsPostgres() ? QStringLiteral(" ON Clin_Payment") : QString()));
    }
}

TEST_P(ClinRegView2Test, WithoutAPaymentPluginATerminalPaymentTypeIsAlwaysReturned)
{
    // With no terminal plugin, every terminal pay type must fail the payment.
    OzyClinService->MisPosClinFee = nullptr;
    Open();
    for (const char* payType : {"4", "10", "11"}) {
        SCOPED_TRACE(payType);
        rtl::ModalSeam::ClearHistory();
        const QString clinID = RegisterOne(QStringLiteral("赵六"), QString::fromLatin1(payType));
        EXPECT_NE(RegSign(clinID), 0);
        // Each type shows only the payment-failed message, because the registration is returned
        // without reaching a terminal.
        EXPECT_EQ(Messages(), QStringList{kPayFailed});
    }
    EXPECT_TRUE(prints.empty());
}

TEST_P(ClinRegView2Test, AServerRefusalOfTheRegistrationKeepsTheFormAndPrintsNothing)
{
    Open();
    Fill(QString(), QStringLiteral("1")); // a nameless registration
    // The server's refusal propagates out of the OK click as an exception. Neither the terminal
    // nor the printer is reached, and the form keeps its entries.
    EXPECT_THROW(view->DialogOKClick(), rtl::Exception);
    EXPECT_TRUE(prints.empty());
    EXPECT_TRUE(pos.Calls().isEmpty());
    EXPECT_EQ(view->RegData()->AsString(QStringLiteral("PayTypeID")), QStringLiteral("1"));
}

TEST_P(ClinRegView2Test, ReturnsWithNoneOneOrTwoPaymentsRefundingOnTheTerminalOnlyTheSameDay)
{
    struct Case
    {
        const char* name;
        const char* payType;
        bool earlierDay;
        bool twoPayments;
        QStringList calls;
        QStringList messages;
        bool voucher;
    };
    const QString lateRefund =
        QStringLiteral("帮助:该挂号费为隔日退款，需财务进行后台退费确认操作，请注意！");
    // Cash and an earlier day's payment make no terminal calls. A same-day terminal payment is
    // refunded through refund, cancel-check and commit. Two payments stop the refund with a
    // message.
    const Case cases[] = {
        {"cash", "1", false, false, {}, {}, false},
        {"WeChat today",
         "11",
         false,
         false,
         {QStringLiteral("ClinRegRefund"), QStringLiteral("GetIsTranCancel"),
          QStringLiteral("ClinRegRefundCommit")},
         {},
         true},
        {"card today",
         "4",
         false,
         false,
         {QStringLiteral("ClinRegRefund"), QStringLiteral("GetIsTranCancel"),
          QStringLiteral("ClinRegRefundCommit")},
         {},
         false},
        {"Alipay of an earlier day", "10", true, false, {}, {lateRefund}, false},
        {"two payments", "11", false, true, {}, {QStringLiteral("帮助:门诊退号退其他支付异常！")}, false},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString clinID = RegisterOne(QStringLiteral("退号患者"), QString::fromLatin1(c.payType));
        ASSERT_EQ(RegSign(clinID), 0);
        const QString paidID = view->PayID();
        // The payment is moved two days back, so it counts as one from an earlier day.
        if (c.earlierDay)
            Exec(QStringLiteral("UPDATE Clin_Payment SET PayTime = '%1' WHERE ClinID = '%2'")
                     .arg(QDateTime::currentDateTime().addDays(-2).toString(
                              QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                          clinID));
        // Copying the payment under its PayID with '9' appended leaves the registration with two
        // payments.
        if (c.twoPayments)
            Exec(QStringLiteral(
                     "INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, CancelSign, "
                     "RegSign, TrID, OpID, PayTime) SELECT PayID || '9', ClinID, ClinFeeID, PayTypeID, "
                     "PayMoney, CancelSign, RegSign, TrID, OpID, PayTime FROM Clin_Payment WHERE ClinID = "
                     "'%1'")
                     .arg(clinID));
        // The records are cleared after registering, so the checks below see only what the return
        // did.
        pos.ClearCalls();
        prints.clear();
        logged.clear();
        rtl::ModalSeam::ClearHistory();
        // The answer is queued for the number dialog that the return opens. TearDown expects no
        // answer left pending, so the dialog must be shown.
        AnswerNumber(clinID);
        view->ReturnRegistration();
        EXPECT_NE(RegSign(clinID), 0) << "returned in every case";
        EXPECT_EQ(pos.CallNames(), c.calls);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Logged(QStringLiteral("门诊退号成功|门诊号=") + clinID), 1);
        // Every non-cash single payment gets a negative refund row, including the earlier day's,
        // which makes no terminal calls.
        const bool refunded = QString::fromLatin1(c.payType) != QLatin1String("1") && !c.twoPayments;
        EXPECT_EQ(Payments(clinID, QStringLiteral(" AND PayMoney < 0")), refunded ? 1 : 0);
        if (refunded) {
            const QString refundPayID =
                Text(QStringLiteral("SELECT PayID FROM Clin_Payment WHERE ClinID = '%1' AND PayMoney < 0")
                         .arg(clinID));
            EXPECT_NE(refundPayID, paidID) << "the refund has a number of its own";
            // A refund the terminal confirmed is marked cancelled (1). The earlier day's refund,
            // left for finance to confirm, stays 0.
            EXPECT_EQ(Int(QStringLiteral("SELECT CancelSign FROM Clin_Payment WHERE PayID = '%1'")
                              .arg(refundPayID)),
                      c.calls.isEmpty() ? 0 : 1);
            if (!c.calls.isEmpty()) {
                // The last terminal call, the commit, carries the refund's own PayID.
                EXPECT_EQ(pos.Calls().last().PayID, refundPayID)
                    << "the terminal confirms under the new number";
            }
        }
        // Only the same-day pay type 11 return prints a voucher: PaySign=2, under the original
        // payment's PayID.
        EXPECT_EQ(PrintedReports(),
                  c.voucher
                      ? QStringList{QStringLiteral("门诊其他支付收款凭证.fr3|PayID=%1,PaySign=2").arg(paidID)}
                      : QStringList{});
    }
}

TEST_P(ClinRegView2Test, ATerminalThatCannotConfirmTheRefundIsReported)
{
    Open();
    const QString clinID = RegisterOne(QStringLiteral("钱七"), QStringLiteral("11"));
    // A declined refund commit shows two messages and writes no refund row, yet the return itself
    // is still logged.
    pos.SetOutcome(QStringLiteral("ClinRegRefundCommit"), TMisPosOutcome::Decline);
    rtl::ModalSeam::ClearHistory();
    AnswerNumber(clinID);
    view->ReturnRegistration();
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("帮助:退费确认执行异常，请联系管理员！"),
                                       QStringLiteral("帮助:门诊退号退其他支付异常！")}));
    EXPECT_EQ(Payments(clinID, QStringLiteral(" AND PayMoney < 0")), 0);
    EXPECT_EQ(Logged(QStringLiteral("门诊退号成功|门诊号=") + clinID), 1);
}

TEST_P(ClinRegView2Test, EditsARegistrationWithTheFormsValuesAndLogsIt)
{
    Open();
    const QString clinID = RegisterOne(QStringLiteral("孙八"), QStringLiteral("1"));
    // The form is refilled after the registration resets it; the edit then writes these values to
    // the registration whose number the dialog is given.
    Fill(QStringLiteral("孙八改"), QStringLiteral("1"));
    AnswerNumber(clinID);
    view->EditRegistration();
    EXPECT_EQ(Text(QStringLiteral("SELECT PatientName FROM Clin_Reg WHERE ClinID = '%1'").arg(clinID)),
              QStringLiteral("孙八改"));
    EXPECT_EQ(Logged(QStringLiteral("挂号信息修改成功|门诊号=") + clinID), 1);
    EXPECT_TRUE(view->RegData()->AsString(QStringLiteral("PatientName")).isEmpty()) << "reset after the edit";

    // A cancelled number dialog changes nothing.
    Fill(QStringLiteral("不改"), QStringLiteral("1"));
    // The queued answer cancels the number dialog, and it is used up, so TearDown finds nothing
    // pending.
    rtl::ModalSeam::PushResult(QDialog::Rejected);
    view->EditRegistration();
    EXPECT_EQ(Text(QStringLiteral("SELECT PatientName FROM Clin_Reg WHERE ClinID = '%1'").arg(clinID)),
              QStringLiteral("孙八改"));
}

TEST_P(ClinRegView2Test, TheVoiceTerminalFollowsTheCounterInOrder)
{
    Open();
    // Opening greets the operator and begins service without a name change, because filling the
    // first form with defaults is not a patient's entry.
    EXPECT_EQ(voice.calls, (QStringList{QStringLiteral("ShowOperator"), QStringLiteral("BeginService")}))
        << "the reset that fills the first form is no patient's entry";
    const QString defaultType = view->RegData()->AsString(QStringLiteral("RegType"));
    const QString otherType = QStringLiteral("03");
    voice.calls.clear();
    view->RegData()->SetAsString(QStringLiteral("PatientName"), QStringLiteral("李四"));
    view->RegData()->SetAsString(QStringLiteral("RegType"), otherType);
    view->RegData()->SetAsString(QStringLiteral("PayTypeID"), QStringLiteral("1"));
    // Setting the pay type reaches the voice terminal with no call, so only the name and type
    // changes appear.
    EXPECT_EQ(voice.calls, (QStringList{QStringLiteral("PatientNameChanged:李四"),
                                        QStringLiteral("RegTypeChanged:") + otherType}));
    voice.calls.clear();
    view->DialogOKClick();
    ASSERT_FALSE(view->ClinID().isEmpty());
    // RegFinished is sent while the form still holds the patient's name; BeginService follows the
    // reset.
    EXPECT_EQ(voice.calls, (QStringList{QStringLiteral("RegFinished:李四"), QStringLiteral("BeginService")}))
        << "told before the form is reset, then the next patient is greeted";
    voice.calls.clear();
    view->RegData()->SetAsString(QStringLiteral("PatientName"), QStringLiteral("下一位"));
    view->DialogCancelClick();
    EXPECT_EQ(voice.calls,
              (QStringList{QStringLiteral("PatientNameChanged:下一位"), QStringLiteral("BeginService")}));
    EXPECT_TRUE(view->RegData()->AsString(QStringLiteral("PatientName")).isEmpty())
        << "cancel empties the form";
    // Cancel puts back the default type read when the counter opened.
    EXPECT_EQ(view->RegData()->AsString(QStringLiteral("RegType")), defaultType) << "the default type again";

    // Without a voice terminal the counter works the same.
    OzyClinService->VoiceClinReg = nullptr;
    // A null voice terminal must not stop a registration.
    EXPECT_FALSE(RegisterOne(QStringLiteral("无语音"), QStringLiteral("1")).isEmpty());
}

TEST_P(ClinRegView2Test, EscapeLeavesTheCounterAsItIs)
{
    Open();
    // The view is shown so that the key event reaches it.
    view->show();
    Fill(QStringLiteral("周九"), QStringLiteral("1"));
    voice.calls.clear();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(view->RegData()->AsString(QStringLiteral("PatientName")), QStringLiteral("周九"));
    EXPECT_TRUE(voice.calls.isEmpty());
}

TEST_P(ClinRegView2Test, TheSlipIsNotPrintedWhenTheParameterIsOff)
{
    // With the slip parameter off, only the pay type 11 voucher is printed.
    Exec(QStringLiteral("UPDATE Sys_Param SET ParamValue = 'False' WHERE ParamName = 'Clin.PrintReg'"));
    Open();
    RegisterOne(QStringLiteral("吴十"), QStringLiteral("11"));
    EXPECT_EQ(PrintedReports(),
              QStringList{QStringLiteral("门诊其他支付收款凭证.fr3|PayID=%1,PaySign=1").arg(view->PayID())});
}

// Every test runs once on each backend, and BackendName gives each run its name.
INSTANTIATE_TEST_SUITE_P(Db, ClinRegView2Test,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
