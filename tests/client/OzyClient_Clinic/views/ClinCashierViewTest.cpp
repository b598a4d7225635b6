// The cashier station and the charging dialog in the running client, on both databases: the
// charge action's procedures in order against the recorder (OK, Cancel, a failing price, a
// failing print after the take), the charging dialog's starting amounts, a take handler in place
// of the take, the number edit's two look-ups, the terminal payments, the log lines, which
// prints count for the invoice, the selection with its total, and the views with a patient list.

#include "tests/client/OzyClient_Clinic/views/ClinCashierFixture.h"

#include "client/OzyClient_Clinic/views/ClinPayDialog.h"
#include "client/OzyClient_Clinic/views/ClinRegPatientView.h"

#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Report/PrintScope.h"

#include "platform/rtl/IniFile.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QAbstractButton>
#include <QCoreApplication>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// The invoice number the scripted Pro_Clin_Fee_Take hands back as its ClinFeeID output. Tests
// compare the dialog's ClinFeeID and the ClinFeeID sent to Pro_Clin_Fee_Print_After against it.
const QString kNewFeeID = QStringLiteral("202612169001");

// Each test starts logged in as the cashier, with today's patient ending in "0001" known and that
// patient's uncharged prescriptions listed. SetUp stops the test when either is empty, because
// every expected procedure input below is built from them.
class ClinCashierViewTest : public ClinCashierFixture
{
protected:
    // Returns before logging in when the base fixture skipped the test or failed fatally, so no
    // assertion runs without a server.
    void SetUp() override
    {
        ClinCashierFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(LogIn(CashierID));
        clinID = TodayClinID(QStringLiteral("0001"));
        ASSERT_FALSE(clinID.isEmpty());
        // Kept as one comma-joined string in RecipeID order. Lock, unlock, discount and the view's
        // RecipeIDList are compared to it exactly, so that order matters.
        openRecipes = OpenRecipes(clinID);
        ASSERT_FALSE(openRecipes.isEmpty()) << "the demo's patient of today has prescriptions to pay";
    }
    // The uncharged prescriptions of AClinID, "7,8".
    QString OpenRecipes(const QString& AClinID)
    {
        // Only prescriptions with ChargeSign = 0 and RecSign = 0 count. A patient with none gives
        // an empty string, not an error.
        QSqlQuery q = m_server->GetDatabase().Exec(
            QStringLiteral("SELECT RecipeID FROM Clin_RecMaster WHERE ClinID = '%1' AND ChargeSign = 0 AND "
                           "RecSign = 0 ORDER BY RecipeID")
                .arg(AClinID));
        QStringList ids;
        while (q.next())
            ids << q.value(0).toString();
        return ids.join(QLatin1Char(','));
    }
    // The view belongs to the returned pointer and is destroyed when the test's variable goes out
    // of scope. Commands sent while the patient opens are recorded like any others.
    std::unique_ptr<TClinCashierView> OpenedCashier()
    {
        auto view = NewView<TClinCashierView>();
        view->OpenPatient(clinID);
        return view;
    }
    // Counts every recorded command with exactly this name, whether the recorder answered it,
    // failed it or passed it to the server. The recorder writes each one down before deciding.
    int SentCount(const QString& AName) const
    {
        int n = 0;
        for (const ClinSentCommand& c : script.Sent)
            n += c.Name == AName ? 1 : 0;
        return n;
    }
    // Keeps only info lines whose text starts with "门诊收费" and writes each as "Code:Text", for
    // example "1:门诊收费成功|…". It reads the whole log, so lines from earlier in the test stay in.
    QStringList InfoLines() const
    {
        QStringList lines;
        for (const ClinLogLine& line : logged)
            if (line.Type == mtInfo && line.Text.startsWith(QStringLiteral("门诊收费")))
                lines << QString::number(line.Code) + QLatin1Char(':') + line.Text;
        return lines;
    }

    QString clinID, openRecipes;
};

// The procedure names that make up the expected sequences below. kPrice appears twice on most
// roads: first when the selection prices the ticked prescriptions, then when the charging dialog
// prices them again.
const QString kPrice = QStringLiteral("Pro_Clin_Fee_CalcRecipePrice");
const QString kDiscount = QStringLiteral("Pro_Clin_Fee_CalcDiscount");
const QString kBefore = QStringLiteral("Pro_Clin_Fee_TakeCheck_Before");
const QString kLock = QStringLiteral("Pro_Clin_RecMaster_Lock");
const QString kUnLock = QStringLiteral("Pro_Clin_RecMaster_UnLock");
const QString kCheck = QStringLiteral("Pro_Clin_Fee_TakeCheck");
const QString kTake = QStringLiteral("Pro_Clin_Fee_Take");
const QString kPrintAfter = QStringLiteral("Pro_Clin_Fee_Print_After");

} // namespace

TEST_P(ClinCashierViewTest, TheChargeActionLocksChargesAndUnlocksOnlyWhatWasNotCharged)
{
    // The four ways a charge can end. They differ in the modal answers pushed and in whether the
    // throwing printer is reached.
    enum class Road { OK, Cancel, PriceFails, PrintFailsAfterTake };
    struct Case
    {
        const char* Name;
        Road How;
        QStringList Sent;
        QString Error;   // what the action raised
        bool Cleared;    // the patient cleared afterwards
        bool ErrorShown; // a message box after the take
    };
    // Every road begins with price, before-check, lock, price. OK then sends discount, check,
    // take. Cancel sends discount and unlocks. A failing price unlocks at once. A print failing
    // after the take still ends at the take, with no unlock, because those prescriptions are now
    // charged.
    const Case cases[] = {
        {"OK", Road::OK, {kPrice, kBefore, kLock, kPrice, kDiscount, kCheck, kTake}, {}, true, false},
        {"Cancel", Road::Cancel, {kPrice, kBefore, kLock, kPrice, kDiscount, kUnLock}, {}, false, false},
        {"price fails",
         Road::PriceFails,
         {kPrice, kBefore, kLock, kPrice, kUnLock},
         QStringLiteral("测试: 计价失败"),
         false,
         false},
        {"print fails after the take",
         Road::PrintFailsAfterTake,
         {kPrice, kBefore, kLock, kPrice, kDiscount, kCheck, kTake},
         {},
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Resets sent commands, answers and failures. Without this, the price failure put in place
        // by the PriceFails road would remain for the road after it.
        script = {};
        ScriptCharge(QStringLiteral("116.2765"), QStringLiteral("0"), kNewFeeID);
        // Only the print-fails road turns invoice printing on. The other roads never reach the
        // printer, which always throws.
        SetSysParam(QStringLiteral("Clin.PrintFee"),
                    c.How == Road::PrintFailsAfterTake ? QStringLiteral("True") : QStringLiteral("False"));
        SetClinReportPrinter(
            [](const QString&, const rtl::VariantArray&, const rtl::VariantArray&, bool, const QString&) {
                throw rtl::Exception(QStringLiteral("测试: 打印机故障"));
            });
        rtl::ModalSeam::ClearHistory();
        auto view = OpenedCashier();
        // Clears what opening the patient sent, so SentNames holds only what Charge sends.
        script.Sent.clear();
        // The failure is added only after the selection's OK, so the selection's own price call is
        // still answered. The recorder checks failures before answers, so the later price in the
        // charging dialog raises the message even though an answer is scripted.
        if (c.How == Road::PriceFails) {
            // The selection prices the ticks; the charging dialog's price is the one that fails.
            rtl::ModalSeam::Push([this](rtl::ModalRequest& request) -> rtl::ModalAnswer {
                auto* dialog = qobject_cast<TClinRecSelectDialog*>(request.window);
                if (!dialog)
                    return {QDialog::Rejected, {}};
                dialog->DialogOKClick();
                script.Failures[kPrice] = QStringLiteral("测试: 计价失败");
                return {QDialog::Accepted, {}};
            });
        } else {
            AcceptSelection();
            // Every road except Cancel presses OK in the charging dialog.
            AnswerCharging(c.How != Road::Cancel);
        }
        // ErrorOf gives the message the action raised, or an empty string when nothing was raised.
        // Only the PriceFails road expects a message.
        const QString error = ErrorOf([&view] { view->Charge(); });
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(SentNames(), c.Sent);
        // All prescriptions start ticked, so on every road the view's list stays the full
        // uncharged list.
        EXPECT_EQ(view->RecipeIDList(), openRecipes);
        // LastSent returns null when the command was never sent, so this check only runs when
        // there was a lock.
        if (const ClinSentCommand* lock = LastSent(kLock)) {
            EXPECT_EQ(lock->Value(QStringLiteral("ClinID")), clinID);
            EXPECT_EQ(lock->Value(QStringLiteral("RecipeIDList")), openRecipes);
        }
        if (const ClinSentCommand* unlock = LastSent(kUnLock)) {
            EXPECT_EQ(unlock->Value(QStringLiteral("RecipeIDList")), openRecipes) << "the same prescriptions";
        }
        // The patient is cleared only on roads where the take succeeded.
        EXPECT_EQ(view->Reg()->RecordCount() == 0, c.Cleared);
        // Even when the print after the take fails, OK itself raises nothing. The printer error
        // appears once in a message box, as checked next.
        EXPECT_TRUE(okError.isEmpty()) << okError.toStdString();
        const bool errorShown = Messages().filter(QStringLiteral("测试: 打印机故障")).size() == 1;
        EXPECT_EQ(errorShown, c.ErrorShown);
        // After the take the dialog keeps the new invoice number. A second OK on the closed dialog
        // must not send Pro_Clin_Fee_Take again, so the count stays at one.
        if (c.How == Road::PrintFailsAfterTake) {
            EXPECT_EQ(view->GetFeeTakeDialog()->ClinFeeID(), kNewFeeID);
            // The closed dialog does not take again when OK comes once more.
            view->GetFeeTakeDialog()->DialogOKClick();
            EXPECT_EQ(SentCount(kTake), 1);
        }
        // okError is a fixture field that carries over between roads, so it is cleared here.
        okError.clear();
    }
}

TEST_P(ClinCashierViewTest, TheChargingDialogStartsFromTheServersPriceAndDiscount)
{
    struct Case
    {
        const char* Sum;
        const char* Discount;
        int FeeType;
        const char* YB;
        const char *Cash, *Get, *Change;
    };
    // Amounts traced as cash = sum − discount − YB. 100−10−0 = 90, all of it received. 100−40−60 =
    // 0. 100−10−120 = −30: nothing is received and the change is 0 − (−30) = 30. 0.3333−0.1111 =
    // 0.2222 keeps four decimal places.
    const Case cases[] = {
        {"100", "10", 0, "0", "90", "90", "0"},     // cash to pay: all of it received
        {"100", "40", 10, "60", "0", "0", "0"},     // nothing left to pay
        {"100", "10", 10, "120", "-30", "0", "30"}, // more paid than due: handed back
        {"0.3333", "0.1111", 0, "0", "0.2222", "0.2222", "0"},
    };
    // One view and one dialog serve all cases, which checks that each run starts from fresh
    // amounts.
    auto view = OpenedCashier();
    view->SetRecipeIDList(openRecipes);
    TClinFeeTakeDialog* dialog = view->GetFeeTakeDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Sum) + "/" + c.Discount + "/" + c.YB);
        // Reset for each case, so LastSent(kDiscount) is this case's discount call and
        // SentCount(kTake) counts only this case.
        script = {};
        ScriptCharge(QString::fromLatin1(c.Sum), QString::fromLatin1(c.Discount), kNewFeeID);
        feeVoice.calls.clear();
        QStringList seen;
        // The amounts are read while the dialog is shown, and then it is cancelled. That is why
        // ExecuteFee returns false below.
        AnswerCharging(false, [&seen](TClinFeeTakeDialog* d) {
            TcdClinFeeMaster* fee = d->FeeMaster();
            seen << rtl::CurrToStr(fee->SumPrice()) << rtl::CurrToStr(fee->DiscountMoney())
                 << rtl::CurrToStr(fee->YBMoney()) << QString::number(fee->FeeTypeID())
                 << rtl::CurrToStr(fee->CashMoney()) << rtl::CurrToStr(fee->GetMoney())
                 << rtl::CurrToStr(fee->ChargeMoney());
        });
        // The arguments are the owner view, the fee type, the YB amount, and no take handler.
        EXPECT_FALSE(
            dialog->ExecuteFee(view.get(), c.FeeType, rtl::Currency::Parse(QString::fromLatin1(c.YB)), {}));
        EXPECT_EQ(seen, (QStringList{c.Sum, c.Discount, c.YB, QString::number(c.FeeType), c.Cash, c.Get,
                                     c.Change}));
        const ClinSentCommand* discount = LastSent(kDiscount);
        ASSERT_NE(discount, nullptr);
        EXPECT_EQ(discount->Value(QStringLiteral("CardNum")), QString());
        EXPECT_EQ(discount->Value(QStringLiteral("FeeTypeID")), QString::number(c.FeeType));
        EXPECT_EQ(discount->Value(QStringLiteral("RecipeIDList")), openRecipes);
        EXPECT_EQ(dialog->FeeMaster()->RecordCount(), 0) << "the working row is cancelled";
        // The list must hold FeeStarted exactly once, carrying the cash amount, so the terminal is
        // told only after the amounts are filled.
        EXPECT_EQ(feeVoice.calls.filter(QStringLiteral("FeeStarted")),
                  QStringList{QStringLiteral("FeeStarted:") + QString::fromLatin1(c.Cash)})
            << "once, with the amounts filled";
        // FeeFinished comes last even when the dialog is cancelled.
        EXPECT_EQ(feeVoice.calls.last(), QStringLiteral("FeeFinished"));
        EXPECT_EQ(SentCount(kTake), 0);
    }
}

TEST_P(ClinCashierViewTest, OKLogsTheInvoiceWithTheCashReceivedAndTheChange)
{
    ScriptCharge(QStringLiteral("116.2765"), QStringLiteral("0"), kNewFeeID);
    auto view = OpenedCashier();
    AcceptSelection();
    // 120 is received against 116.2765 due, so the change is 120 − 116.2765 = 3.7235. The log line
    // and the take's ChargeMoney both show that number.
    AnswerCharging(true, [](TClinFeeTakeDialog* d) { d->FeeMaster()->SetGetMoney(rtl::Currency(120)); });
    view->Charge();
    EXPECT_EQ(InfoLines(),
              (QStringList{QStringLiteral("0:门诊收费开始..."),
                           QStringLiteral("1:门诊收费成功|202612169001\r\n收款：120\r\n找零：3.7235"),
                           QStringLiteral("0:门诊收费完成.")}));
    const ClinSentCommand* take = LastSent(kTake);
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->Value(QStringLiteral("GetMoney")), QStringLiteral("120"));
    EXPECT_EQ(take->Value(QStringLiteral("ChargeMoney")), QStringLiteral("3.7235"));
    EXPECT_EQ(take->Value(QStringLiteral("SumPrice")), QStringLiteral("116.2765"));
    EXPECT_EQ(take->Value(QStringLiteral("FeeTypeID")), QStringLiteral("0"));
    // The take is sent with an empty ClinFeeID. The invoice number comes back only as the take's
    // output.
    EXPECT_EQ(take->Value(QStringLiteral("ClinFeeID")), QString());
    // Clearing the station after the charge announces a patient with an empty number, because
    // ShowPatient sends an empty string when there are no records.
    EXPECT_EQ(feeVoice.calls.filter(QStringLiteral("ShowPatient:")).last(), QStringLiteral("ShowPatient:"))
        << "the cleared station is announced too";
}

TEST_P(ClinCashierViewTest, ATakeHandlerTakesTheInvoiceInsteadOfTheDialog)
{
    ScriptCharge(QStringLiteral("50"), QStringLiteral("0"), kNewFeeID);
    auto view = OpenedCashier();
    view->SetRecipeIDList(openRecipes);
    int handled = 0;
    AnswerCharging(true);
    // With a handler given, OK calls the handler instead of Pro_Clin_Fee_Take. The handler sees
    // the YB amount passed in (20) and sets the invoice number the dialog then reports and logs.
    const bool charged = view->GetFeeTakeDialog()->ExecuteFee(
        view.get(), 10, rtl::Currency(20), [&handled](TClinFeeTakeDialog* d) {
            ++handled;
            EXPECT_EQ(d->FeeMaster()->YBMoney(), rtl::Currency(20));
            d->SetClinFeeID(QStringLiteral("YB-77"));
        });
    EXPECT_TRUE(charged);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(SentCount(kTake), 0);
    EXPECT_EQ(SentCount(kCheck), 1) << "the server still checks the amounts first";
    EXPECT_EQ(view->GetFeeTakeDialog()->ClinFeeID(), QStringLiteral("YB-77"));
    EXPECT_EQ(InfoLines().filter(QStringLiteral("YB-77")).size(), 1);
}

TEST_P(ClinCashierViewTest, ATenCharacterNumberIsAnOutpatientNumberAnyOtherACard)
{
    const QString byNumber = TodayClinID(QStringLiteral("0002"));
    const QString byCard = TodayClinID(QStringLiteral("0003"));
    // Each lookup always answers with its own patient, so the patient that gets opened shows which
    // of the two procedures ran.
    script.Answers[QStringLiteral("Pro_Clin_Hook_ClinID")] = Output(QStringLiteral("ClinID"), byNumber);
    script.Answers[QStringLiteral("Pro_Clin_Hook_ClinID_ByCard")] = Output(QStringLiteral("ClinID"), byCard);
    struct Case
    {
        QString Typed;
        QString Proc;
        QString Opened;
        QString Edit; // the number edit afterwards
    };
    // Only the first case, the number without its first two characters, goes to the
    // outpatient-number lookup, and the edit is then replaced by the full number. Nine- and
    // eleven-character text, and the full number itself, go by card, and the edit keeps what was
    // typed.
    const Case cases[] = {
        {byNumber.mid(2), QStringLiteral("Pro_Clin_Hook_ClinID"), byNumber, byNumber},
        {QStringLiteral("A12345678"), QStringLiteral("Pro_Clin_Hook_ClinID_ByCard"), byCard,
         QStringLiteral("A12345678")},
        {QStringLiteral("A1234567890"), QStringLiteral("Pro_Clin_Hook_ClinID_ByCard"), byCard,
         QStringLiteral("A1234567890")},
        {byNumber, QStringLiteral("Pro_Clin_Hook_ClinID_ByCard"), byCard, byNumber},
    };
    auto view = NewView<TClinCashierView>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        script.Sent.clear();
        feeVoice.calls.clear();
        // The edit is filled before EnterNumber runs, as typing would fill it. The Edit column
        // then checks whether the lookup rewrote it.
        view->NumberEdit()->setText(c.Typed);
        view->EnterNumber(c.Typed);
        EXPECT_EQ(SentNames({QStringLiteral("Pro_Clin_Hook")}), QStringList{c.Proc});
        const ClinSentCommand* sent = LastSent(c.Proc);
        ASSERT_NE(sent, nullptr);
        if (c.Proc == QLatin1String("Pro_Clin_Hook_ClinID")) {
            // The number lookup sends the typed text with QueryFlag 3. The card lookup below sends
            // an empty ClinID, the text as CardCode, and QueryFlag 0.
            EXPECT_EQ(sent->Value(QStringLiteral("ClinID")), c.Typed);
            EXPECT_EQ(sent->Value(QStringLiteral("QueryFlag")), QStringLiteral("3"));
        } else {
            EXPECT_EQ(sent->Value(QStringLiteral("ClinID")), QString());
            EXPECT_EQ(sent->Value(QStringLiteral("CardCode")), c.Typed);
            EXPECT_EQ(sent->Value(QStringLiteral("QueryFlag")), QStringLiteral("0"));
        }
        EXPECT_EQ(view->Reg()->GetClinID(), c.Opened);
        EXPECT_EQ(view->NumberEdit()->text(), c.Edit);
        // Each successful lookup announces the opened patient exactly once.
        EXPECT_EQ(feeVoice.calls, QStringList{QStringLiteral("ShowPatient:") + c.Opened});
    }
    // A number nobody registered under is said so, and the patient on screen stays.
    script.Answers[QStringLiteral("Pro_Clin_Hook_ClinID_ByCard")] =
        Output(QStringLiteral("ClinID"), QString());
    // The card lookup now answers with an empty number. The eight-character text goes by card,
    // raises the "does not exist" message, and leaves the shown patient, the caption and the
    // terminal untouched.
    feeVoice.calls.clear();
    const QString shown = view->Reg()->GetClinID();
    const QString caption = view->RecMasterView()->ViewGroup()->Caption();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(ErrorOf([&view] { view->EnterNumber(QStringLiteral("X0000001")); }),
              QStringLiteral("门诊号/就诊卡 X0000001 不存在"));
    EXPECT_EQ(view->Reg()->GetClinID(), shown);
    EXPECT_EQ(view->RecMasterView()->ViewGroup()->Caption(), caption);
    EXPECT_TRUE(feeVoice.calls.isEmpty());
}

TEST_P(ClinCashierViewTest, PaymentsThroughTheTerminalReduceTheCashToPay)
{
    ScriptCharge(QStringLiteral("116.2765"), QStringLiteral("0"), kNewFeeID);
    auto view = OpenedCashier();
    view->SetRecipeIDList(openRecipes);
    // Queues one answer for the next pay dialog: it sets PayMoney and presses OK inside it. Any
    // other window is rejected untouched.
    const auto pay = [](const char* AMoney) {
        rtl::ModalSeam::Push([AMoney](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            if (auto* d = qobject_cast<TClinPayDialog*>(request.window)) {
                d->PayData()->SetAsCurrency(QStringLiteral("PayMoney"),
                                            rtl::Currency::Parse(QString::fromLatin1(AMoney)));
                d->DialogOKClick();
            }
            return {QDialog::Rejected, {}};
        });
    };
    QStringList seen;
    // Traced from 116.2765 due: type 11 takes 50, leaving 66.2765. Type 4 takes 30 as PosMoney,
    // leaving 36.2765. Type 10 takes 20 into ETCMoney3, leaving 16.2765, and GetMoney follows the
    // cash. Another 1.5 by type 11 brings ETCMoney2 to 51.5 and the cash to 14.7765.
    AnswerCharging(false, [&](TClinFeeTakeDialog* d) {
        TcdClinFeeMaster* fee = d->FeeMaster();
        pay("50");
        d->PayBy(QStringLiteral("11"));
        seen << rtl::CurrToStr(fee->ETCMoney2()) + QLatin1Char('/') + fee->ETCType2() + QLatin1Char('/') +
                    rtl::CurrToStr(fee->CashMoney());
        pay("30");
        d->PayBy(QStringLiteral("4"));
        seen << rtl::CurrToStr(fee->PosMoney()) + QLatin1Char('/') + rtl::CurrToStr(fee->CashMoney());
        pay("20");
        d->PayBy(QStringLiteral("10"));
        seen << rtl::CurrToStr(fee->ETCMoney3()) + QLatin1Char('/') + fee->ETCType3() + QLatin1Char('/') +
                    rtl::CurrToStr(fee->CashMoney()) + QLatin1Char('/') + rtl::CurrToStr(fee->GetMoney());
        // A second WeChat payment: the sum of both, not the last one.
        pay("1.5");
        d->PayBy(QStringLiteral("11"));
        seen << rtl::CurrToStr(fee->ETCMoney2()) + QLatin1Char('/') + rtl::CurrToStr(fee->CashMoney());
    });
    // The charging dialog is cancelled after the payments. The checks below show the four payments
    // stay recorded anyway.
    view->GetFeeTakeDialog()->ExecuteFee(view.get(), 0, rtl::Currency(), {});
    EXPECT_EQ(seen, (QStringList{QStringLiteral("50/11/66.2765"), QStringLiteral("30/36.2765"),
                                 QStringLiteral("20/10/16.2765/16.2765"), QStringLiteral("51.5/14.7765")}));
    // pos records one ClinFeePay call for each PayBy, which makes four.
    EXPECT_EQ(pos.CallNames().count(QStringLiteral("ClinFeePay")), 4)
        << pos.CallNames().join(QLatin1Char(',')).toStdString();
    // Four uncancelled payment rows remain for the patient even though the charge itself was
    // cancelled.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM Clin_Payment WHERE ClinID = '%1' AND CancelSign = 0 AND "
                           "RegSign = 0")
                .arg(clinID)),
        4);
    // Checked with at least, not an exact count, so repeated notices for one payment still pass.
    EXPECT_GE(feeVoice.calls.count(QStringLiteral("OtherMoneyChanged")), 3);
    EXPECT_GE(feeVoice.calls.count(QStringLiteral("PosMoneyChanged")), 1);
}

TEST_P(ClinCashierViewTest, ThePaymentActionsShowByTheirParameters)
{
    struct Case
    {
        const char* Pos;
        const char* Zfb;
        const char* Wx;
        bool Editable; // "Clin.Fee.IsEditDiscountMoney"
    };
    // The two cases flip every parameter, so each action's visibility must follow its own
    // parameter and not another's.
    const Case cases[] = {{"True", "False", "True", false}, {"False", "True", "False", true}};
    for (const Case& c : cases) {
        SetSysParam(QStringLiteral("Clin.Fee.PayAsPos"), QString::fromLatin1(c.Pos));
        SetSysParam(QStringLiteral("Clin.Fee.PayAsZFB"), QString::fromLatin1(c.Zfb));
        SetSysParam(QStringLiteral("Clin.Fee.PayAsWX"), QString::fromLatin1(c.Wx));
        SetSysParam(QStringLiteral("Clin.Fee.IsEditDiscountMoney"),
                    c.Editable ? QStringLiteral("True") : QStringLiteral("False"));
        auto view = NewView<TClinCashierView>();
        TClinFeeTakeDialog* d = view->GetFeeTakeDialog();
        EXPECT_EQ(d->PosAction()->isVisible(), QLatin1String(c.Pos) == QLatin1String("True"));
        EXPECT_EQ(d->ZfbAction()->isVisible(), QLatin1String(c.Zfb) == QLatin1String("True"));
        EXPECT_EQ(d->WxAction()->isVisible(), QLatin1String(c.Wx) == QLatin1String("True"));
        EXPECT_EQ(d->PosAction()->text(), QStringLiteral("POS支付"));
        EXPECT_EQ(d->ZfbAction()->text(), QStringLiteral("支付宝支付"));
        EXPECT_EQ(d->WxAction()->text(), QStringLiteral("微信支付"));
        EXPECT_EQ(d->ExtendAction(), nullptr) << "no extension operation registered";
        EXPECT_EQ(d->windowTitle(), QStringLiteral("门诊收费"));
        // The discount field can be edited only when Clin.Fee.IsEditDiscountMoney is True. That
        // shows as "-1", and "0" otherwise.
        EXPECT_EQ(d->FeeMaster()
                      ->Table()
                      ->FieldByName(QStringLiteral("DiscountMoney"))
                      ->CustomAttributes()
                      .Values(QStringLiteral("Options.Editing")),
                  c.Editable ? QStringLiteral("-1") : QStringLiteral("0"));
        // The working fee table is checked with no record cap.
        EXPECT_EQ(d->FeeMaster()->MaxRecords(), 0);
    }
}

namespace {

// "pas_clin_fee_extend" as a stored script would register it: it writes down what it gets.
class RecordingExtension : public TBaseOperation
{
public:
    RecordingExtension() : TBaseOperation(QStringLiteral("pas_clin_fee_extend"))
    {
        SetCaption(QStringLiteral("聚合支付"));
    }
    // Stays −1 until the operation is executed.
    int command = -1;
    rtl::VariantArray params;

protected:
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param) override
    {
        command = CommandID;
        params = Param;
        return {};
    }
};

} // namespace

TEST_P(ClinCashierViewTest, TheExtensionOperationGetsTheHeaderTheRegistrationAndTheList)
{
    SetSysParam(QStringLiteral("Clin.Fee.PayAsExtend"), QStringLiteral("True"));
    // Made before the view on the stack, so it is destroyed after the view when the test ends.
    RecordingExtension extension;
    auto view = OpenedCashier();
    view->SetRecipeIDList(openRecipes);
    TClinFeeTakeDialog* d = view->GetFeeTakeDialog();
    ASSERT_NE(d->ExtendAction(), nullptr);
    EXPECT_EQ(d->ExtendAction()->text(), QStringLiteral("聚合支付"));
    EXPECT_TRUE(d->ExtendAction()->isVisible());
    // The answers are scripted after the view is built, which is enough because the recorder reads
    // them only when a command is executed.
    ScriptCharge(QStringLiteral("10"), QStringLiteral("0"), kNewFeeID);
    AnswerCharging(false, [](TClinFeeTakeDialog* shown) { shown->PayByExtension(); });
    d->ExecuteFee(view.get(), 0, rtl::Currency(), {});
    // The extension is executed with command 3 and three parameters: the fee master, the
    // registration and the comma-joined prescription list.
    EXPECT_EQ(extension.command, 3);
    ASSERT_EQ(extension.params.size(), 3);
    EXPECT_EQ(rtl::VarToObject(extension.params[0]), d->FeeMaster());
    EXPECT_EQ(rtl::VarToObject(extension.params[1]), view->Reg());
    EXPECT_EQ(rtl::VarToStr(extension.params[2]), openRecipes);
}

TEST_P(ClinCashierViewTest, OnlyTheInvoicePrintsOfTheChargeCountForTheInvoice)
{
    SetSysParam(QStringLiteral("Clin.PrintBill"), QStringLiteral("True"));
    SetSysParam(QStringLiteral("Clin.PrintFee"), QStringLiteral("True"));
    QStringList printed;
    // Each print goes to the printer as the report module does: the owner of the scope is told.
    SetClinReportPrinter([&printed](const QString& AReport, const rtl::VariantArray&,
                                    const rtl::VariantArray&, bool, const QString&) {
        printed << AReport;
        NotifyReportPrinted(nullptr);
    });
    ScriptCharge(QStringLiteral("116.2765"), QStringLiteral("0"), kNewFeeID);
    auto view = OpenedCashier();
    AcceptSelection();
    AnswerCharging(true);
    view->Charge();
    // With both parameters True, the charge prints the receipt and then the invoice. Each of the
    // two prints sends Pro_Clin_Fee_Print_After with the new invoice number.
    EXPECT_EQ(printed, (QStringList{QStringLiteral("门诊普通收据.fr3"), QStringLiteral("门诊普通发票.fr3")}));
    EXPECT_EQ(SentCount(kPrintAfter), 2) << "both prints of the invoice count";
    const ClinSentCommand* after = LastSent(kPrintAfter);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Value(QStringLiteral("ClinFeeID")), kNewFeeID);

    // A payment voucher, a hand-in sheet and another view's print are no invoice of this charge.
    QObject otherView;
    int otherCounted = 0;
    SetPrintReportHandler(&otherView, [&otherCounted](QObject*) { ++otherCounted; });
    ClinService()->PrintPayment(QStringLiteral("P1"), 1);
    ClinService()->PrintFeeBalance(7);
    {
        TPrintScope scope(&otherView);
        ClinService()->PrintFee(QStringLiteral("202611300001"));
    }
    // Totals 2 from the charge, 1 payment voucher, 1 hand-in sheet and 2 invoice prints for the
    // other view. Print_After still stays at 2, because none of the later prints are this charge's
    // invoice.
    EXPECT_EQ(printed.size(), 2 + 1 + 1 + 2);
    EXPECT_EQ(SentCount(kPrintAfter), 2);
    EXPECT_EQ(otherCounted, 2) << "the other view counts its own prints";
}

TEST_P(ClinCashierViewTest, TheSelectionStartsAllTickedAndPricesEachChange)
{
    // Every price call answers 1234.5, which the total edit shows as "1,234.50".
    script.Answers[kPrice] = Output(QStringLiteral("SumPrice"),
                                    rtl::VarFromCurrency(rtl::Currency::Parse(QStringLiteral("1234.5"))));
    auto view = OpenedCashier();
    const QStringList ids = openRecipes.split(QLatin1Char(','));
    // At least two prescriptions are needed: unticking the first must leave a list, and item 1
    // must exist to tick back in.
    ASSERT_GE(ids.size(), 2);
    QStringList seen;
    // Inside the selection, each tick change sends a new price call. All ticked sends openRecipes,
    // unticking the first sends the rest, and unticking all sends an empty list. OK with nothing
    // ticked raises "请选择一个项目". Ticking item 1 alone and pressing OK leaves ids[1] as the chosen
    // list.
    rtl::ModalSeam::Push([&](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        auto* d = qobject_cast<TClinRecSelectDialog*>(request.window);
        if (!d)
            return {QDialog::Rejected, {}};
        seen << d->windowTitle() << d->TotalEdit()->text();
        for (int i = 0; i < d->CheckListBox()->Count(); ++i)
            seen << QString::number(d->CheckListBox()->Checked(i));
        // The selection has already priced the full list when it is shown, so this first read
        // finds a price call to look at.
        seen << LastSent(kPrice)->Value(QStringLiteral("RecipeIDList"));
        d->CheckListBox()->SetChecked(0, false);
        seen << LastSent(kPrice)->Value(QStringLiteral("RecipeIDList"));
        for (int i = 1; i < d->CheckListBox()->Count(); ++i)
            d->CheckListBox()->SetChecked(i, false);
        seen << LastSent(kPrice)->Value(QStringLiteral("RecipeIDList"));
        seen << ErrorOf([d] { d->DialogOKClick(); });
        d->CheckListBox()->SetChecked(1, true);
        d->DialogOKClick();
        return {d->ModalResult() == mrOk ? QDialog::Accepted : QDialog::Rejected, {}};
    });
    EXPECT_TRUE(view->SelectRecipes());
    QStringList expected{QStringLiteral("选择处方"), QStringLiteral("1,234.50")};
    for (int i = 0; i < ids.size(); ++i)
        expected << QStringLiteral("1");
    expected << openRecipes << ids.mid(1).join(QLatin1Char(',')) << QString()
             << QStringLiteral("请选择一个项目");
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(view->RecipeIDList(), ids[1]);
    const rtl::TStringList& lines = view->SelectDialog()->CheckStrings();
    ASSERT_EQ(lines.Count(), ids.size());
    // Each check line ends with " =" followed by its RecipeID, in the order of the list.
    EXPECT_TRUE(lines.Strings(0).endsWith(QStringLiteral(" =") + ids[0])) << lines.Strings(0).toStdString();
    EXPECT_EQ(view->SelectDialog()->ClinID(), clinID);
}

TEST_P(ClinCashierViewTest, TheStationsBitsToolBarAndQueryFlag)
{
    auto cashier = NewView<TClinCashierView>();
    auto feeTake = NewView<TClinFeeTakeView>();
    auto doctor = NewView<TClinDoctorView>();
    // The three views report three different plugin flags. All of them share the cashier's query
    // flag, charge action and number-edit placement.
    EXPECT_EQ(cashier->GetPluginFlag(), 0x200);
    EXPECT_EQ(feeTake->GetPluginFlag(), 0x40000000);
    EXPECT_EQ(doctor->GetPluginFlag(), 0x800);
    // The fee-take and doctor views are cashier views, so the same checks apply to all three.
    for (TClinCashierView* v : {cashier.get(), static_cast<TClinCashierView*>(feeTake.get()),
                                static_cast<TClinCashierView*>(doctor.get())}) {
        SCOPED_TRACE(v->ClassName().toStdString());
        EXPECT_EQ(v->RecMaster()->QueryFlag(), 3);
        EXPECT_EQ(v->ChargeAction()->text(), QStringLiteral("普通收费"));
        EXPECT_EQ(v->ChargeAction()->shortcut(), QKeySequence(Qt::Key_F11));
        TdxLayoutItem* numberItem = v->RecMasterView()->ViewLayout()->FindItem(v->NumberEdit());
        ASSERT_NE(numberItem, nullptr);
        EXPECT_EQ(numberItem->Caption(), QStringLiteral("门诊号/就诊卡"));
        EXPECT_EQ(numberItem->Parent(), v->RecMasterView()->ToolBarGroup());
        EXPECT_EQ(v->GetPluginGroup(nullptr), v->RecMasterView()->ToolBarGroup());
    }
    // The count is exact: building each of the three views greets the operator once, and nothing
    // else here does.
    EXPECT_EQ(feeVoice.calls.count(QStringLiteral("ShowOperator")), 3) << "each cashier view greets";
}

TEST_P(ClinCashierViewTest, TheNumberFieldAndEveryButtonStayWithinANarrowView)
{
    // The view of a default 800 x 600 main window (beside its operation tree), and of a
    // 1366 x 768 one: the tool bar wraps, nothing lies past the view's right edge.
    auto view = NewView<TClinFeeTakeView>();
    for (const QSize size : {QSize(600, 500), QSize(1160, 640)}) {
        SCOPED_TRACE(size.width());
        view->resize(size);
        view->show();
        // Six rounds let the nested groups' posted resize requests settle before anything is
        // measured.
        for (int i = 0; i < 6; ++i) // nested groups ask their parents for room in posted events
            QCoreApplication::processEvents();
        QWidget* frame = view->ViewLayout()->Items()->Widget();
        // If the frame's minimum size fit neither width, the view would need a scroll bar and the
        // tool bar would not wrap.
        EXPECT_LE(frame->minimumSizeHint().width(), size.width()) << "nothing forces a scroll bar";
        EXPECT_LE(frame->minimumSizeHint().height(), size.height());
        const QRect number(view->NumberEdit()->mapTo(view.get(), QPoint(0, 0)), view->NumberEdit()->size());
        EXPECT_TRUE(view->NumberEdit()->isVisible());
        EXPECT_GE(number.left(), 0);
        EXPECT_LE(number.right(), size.width() - 1) << "the number field is reachable";
        EXPECT_LE(number.bottom(), size.height() - 1);
        for (auto* button :
             view->RecMasterView()->ToolBarGroup()->Widget()->findChildren<QAbstractButton*>()) {
            // Hidden buttons take no room, so where they would sit is not checked.
            if (!button->isVisible())
                continue;
            const QRect r(button->mapTo(view.get(), QPoint(0, 0)), button->size());
            EXPECT_LE(r.right(), size.width() - 1) << button->text().toStdString();
        }
    }
}

TEST_P(ClinCashierViewTest, ThePatientListOpensTheFocusedPatientAndKeepsItsWidth)
{
    struct Case
    {
        bool DoctorView;
        const char* ShowPatient; // "Clin.Fee.IsShowPatient"
        bool Listed;
        int Mode;
    };
    // The doctor view always shows the list, in mode 1, whatever the parameter says. The fee-take
    // view shows it in mode 0 only when Clin.Fee.IsShowPatient is True. Otherwise there is no
    // list.
    const Case cases[] = {{true, "False", true, 1}, {false, "True", true, 0}, {false, "False", false, 0}};
    // A doctor of the office whose patients of today have prescriptions to pay.
    ASSERT_TRUE(LogIn(QStringLiteral("mz01")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.DoctorView ? "doctor view" : c.ShowPatient);
        SetSysParam(QStringLiteral("Clin.Fee.IsShowPatient"), QString::fromLatin1(c.ShowPatient));
        const QString section =
            c.DoctorView ? QStringLiteral("TClinDoctorView") : QStringLiteral("TClinFeeTakeView");
        // The stored width is kept per view class. The list starts at this width, and when the
        // view is destroyed the list's current width is written back.
        AppCore->IniFile()->WriteInteger(section, QStringLiteral("MasterWidth"), 260);
        std::unique_ptr<TClinCashierView> view;
        TClinRegPatientView* list = nullptr;
        if (c.DoctorView) {
            auto doctor = NewView<TClinDoctorView>();
            list = doctor->PatientView();
            // The view moves into a base-class pointer. The list pointer stays usable because the
            // view still owns the list.
            view = std::move(doctor);
        } else {
            auto feeTake = NewView<TClinFeeTakeView>();
            list = feeTake->PatientView();
            view = std::move(feeTake);
        }
        ASSERT_EQ(list != nullptr, c.Listed);
        // With no list, destroying the view must leave the stored width as it was.
        if (!list) {
            view.reset();
            EXPECT_EQ(AppCore->IniFile()->ReadInteger(section, QStringLiteral("MasterWidth"), 0), 260);
            continue;
        }
        EXPECT_EQ(list->Mode(), c.Mode);
        EXPECT_EQ(list->width(), 260);
        TdxLayoutGroup* root = view->ViewLayout()->Items();
        EXPECT_EQ(root->LayoutDirection(), ldHorizontal);
        EXPECT_EQ(root->IndexOf(view->ViewLayout()->FindItem(list)), 0) << "the list is at the left";
        list->DataQuery();
        TCustomData* patients = list->PatientData();
        ASSERT_GT(patients->RecordCount(), 1);
        // Moving through the list's records moves the view's registration to each patient in turn.
        for (patients->First(); !patients->Eof(); patients->Next()) {
            SCOPED_TRACE(list->ClinID().toStdString());
            EXPECT_EQ(view->Reg()->GetClinID(), list->ClinID());
        }
        // Widening to 310 before destroying the view checks that the new width is what gets
        // stored.
        list->resize(310, list->height());
        view.reset();
        EXPECT_EQ(AppCore->IniFile()->ReadInteger(section, QStringLiteral("MasterWidth"), 0), 310);
    }
}

TEST_P(ClinCashierViewTest, TheDoctorViewPutsInsuranceCommandsOnThePatientList)
{
    auto view = NewView<TClinDoctorView>();
    struct Case
    {
        const char* Category;
        bool OnPatientList;
    };
    // Only the category "YB" puts an operation on the patient list's tool bar. "GYB" and an empty
    // category go to the prescription tool bar, as does a null operation in the earlier test.
    const Case cases[] = {{"YB", true}, {"GYB", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Category);
        TBaseOperation op(QStringLiteral("test_plugin_") + QString::fromLatin1(c.Category));
        op.CustomAttributes().SetValues(QStringLiteral("PluginCategory"), QString::fromLatin1(c.Category));
        EXPECT_EQ(view->GetPluginGroup(&op), c.OnPatientList ? view->PatientView()->ToolBarGroup()
                                                             : view->RecMasterView()->ToolBarGroup());
    }
}

TEST_P(ClinCashierViewTest, AChargeWithCashAndWeChatEndsInAnInvoiceThatAddsUp)
{
    // Nothing scripted: every procedure is the server's.
    SetSysParam(QStringLiteral("Clin.PrintFee"), QStringLiteral("True"));
    const QString recipes = openRecipes;
    const QString lines =
        Text(QStringLiteral("SELECT SUM(SumPrice) FROM Clin_RecDetail WHERE RecipeID IN (%1)").arg(recipes));
    // The expected sum comes from the prescription lines in the database. An empty SUM would read
    // as 0 and stop the test at the next assertion.
    const rtl::Currency total = rtl::Currency::FromDouble(lines.toDouble());
    // More than 30 is required, so the 30 paid by type 11 still leaves cash to pay.
    ASSERT_GT(total, rtl::Currency(30));
    auto view = OpenedCashier();
    AcceptSelection();
    rtl::Currency cash, discount;
    AnswerCharging(true, [&](TClinFeeTakeDialog* d) {
        rtl::ModalSeam::Push([](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            if (auto* pay = qobject_cast<TClinPayDialog*>(request.window)) {
                pay->PayData()->SetAsCurrency(QStringLiteral("PayMoney"), rtl::Currency(30));
                pay->DialogOKClick();
            }
            return {QDialog::Rejected, {}};
        });
        d->PayBy(QStringLiteral("11"));
        cash = d->FeeMaster()->CashMoney();
        discount = d->FeeMaster()->DiscountMoney();
        // The cash is read before 500 is set as received, so the change checked below is 500 −
        // cash.
        d->FeeMaster()->SetGetMoney(rtl::Currency(500));
    });
    view->Charge();
    ASSERT_TRUE(okError.isEmpty()) << okError.toStdString();
    const QString invoice = view->GetFeeTakeDialog()->ClinFeeID();
    ASSERT_FALSE(invoice.isEmpty());
    // The cash to pay is the total minus the server's discount minus the 30 already paid.
    EXPECT_EQ(cash, total - discount - rtl::Currency(30));
    const auto money = [&](const char* AColumn) {
        return rtl::Currency::FromDouble(
            Text(QStringLiteral("SELECT %1 FROM Clin_FeeMaster WHERE ClinFeeID = '%2'")
                     .arg(QLatin1String(AColumn), invoice))
                .toDouble());
    };
    EXPECT_EQ(money("SumPrice"), total);
    EXPECT_EQ(money("ETCMoney2"), rtl::Currency(30));
    EXPECT_EQ(money("DiscountMoney"), discount) << "the server's own discount";
    EXPECT_EQ(money("CashMoney"), cash);
    EXPECT_EQ(money("GetMoney"), rtl::Currency(500));
    EXPECT_EQ(money("ChargeMoney"), rtl::Currency(500) - cash);
    // The sum of the invoice's detail lines must equal its SumPrice, which is the sum of the
    // prescription lines.
    EXPECT_EQ(rtl::Currency::FromDouble(
                  Text(QStringLiteral("SELECT SUM(SumPrice) FROM Clin_FeeDetail WHERE ClinFeeID = '%1'")
                           .arg(invoice))
                      .toDouble()),
              total)
        << "the invoice equals its lines";
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM Clin_RecMaster WHERE RecipeID IN (%1) AND ChargeSign = 1 "
                           "AND ClinFeeID = '%2'")
                .arg(recipes, invoice)),
        recipes.split(QLatin1Char(',')).size());
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Clin_Payment WHERE ClinID = '%1' AND ClinFeeID = '%2'")
                      .arg(clinID, invoice)),
              1)
        << "the WeChat payment belongs to the invoice";
    EXPECT_EQ(PrintedReports().filter(QStringLiteral("门诊普通发票.fr3|ClinFeeID=") + invoice).size(), 1);
    EXPECT_EQ(view->Reg()->RecordCount(), 0) << "the charged patient is cleared";
    // The same prescriptions again: the server refuses, nothing more is written.
    const int invoices = Int(QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster"));
    view->OpenPatient(clinID);
    view->SetRecipeIDList(recipes);
    // Passes when at least one of the two calls raises. Because of &&, the before-check runs only
    // when the lock succeeded.
    EXPECT_FALSE(ErrorOf([&] { ClinService()->RecMasterLock(clinID, recipes); }).isEmpty() &&
                 ErrorOf([&] { ClinService()->FeeTakeCheckBefore(clinID, recipes); }).isEmpty())
        << "charged prescriptions cannot be charged again";
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster")), invoices);
}

// Every test runs once per database, and BackendName names each instance.
INSTANTIATE_TEST_SUITE_P(Db, ClinCashierViewTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
