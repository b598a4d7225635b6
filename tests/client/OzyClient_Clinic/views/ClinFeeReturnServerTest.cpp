// The refund station against the reference server, on both databases: a demo patient of today
// charged through the outpatient procedures with cash and a WeChat payment made on the payment
// terminal's simulator, then one prescription of the invoice refunded through the view and its
// dialog with the WeChat payment ticked; the refund invoice, the payment and the totals are
// read back from the database, and the same lines cannot be refunded twice.

#include "tests/client/OzyClient_Clinic/views/ClinRegFixture.h"

#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinFeeReturnView.h"
#include "client/OzyClient_Clinic/views/ClinPayDialog.h"

#include "framework/App_DAView/views/GridDataViews.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace clinreturnservertest {

// Runs the refund station end to end against the reference server, once for each database backend.
// The fixture logs in the refund cashier and builds today's visit number from the latest
// registration. `PayWeChat` drives the payment dialog to record a WeChat payment and keeps its
// amount in `wechat`. `Charge` then books that amount into the fee master it sends with the
// prescriptions, so `PayWeChat` has to run first. The test refunds prescription 8 through the view
// and a scripted refund dialog, then checks the refund invoice, the payment's refund link and the
// summed columns of both invoices with SQL.
const QString kRefundCashier = QStringLiteral("sf01");

// Shares the visit number, the paid and charged amounts and the view between the helpers and the
// test body; the helpers fill `wechat` and `charged` as side effects.
class ClinFeeReturnServerTest : public ClinRegFixture
{
protected:
    void SetUp() override
    {
        ClinRegFixture::SetUp();
        // A skipped backend or a failed base set-up leaves no session to log in with, so nothing
        // below may run.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(LogIn(kRefundCashier));
        // The view tests show the refund view offering no preparation action without this code;
        // the test body asserts that action exists.
        ASSERT_TRUE(OzyUser->HaveAccess(QStringLiteral("9258"))) << "the demo cashier may refund";
        // The greatest registration number containing today's yyyyMMdd is cut to its first eight
        // characters, which gives the date prefix of today's numbers.
        today = Text(QStringLiteral("SELECT MAX(ClinID) FROM Clin_Reg WHERE ClinID LIKE '%1%'")
                         .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))))
                    .left(8);
        // The visit numbered 0001 under today's prefix is the one paid, charged and refunded.
        clinID = today + QStringLiteral("0001");
    }
    void TearDown() override
    {
        // The view is destroyed before the base fixture tears down the session and connection it
        // was created against.
        view.reset();
        ClinRegFixture::TearDown();
    }

    // A WeChat payment of AMoney for the registration, through the payment dialog and the
    // terminal's simulator; its PayID.
    QString PayWeChat(const char* AMoney)
    {
        // `ExecutePay` takes the registration as an open record, so the visit is loaded by its
        // number first.
        std::unique_ptr<TcdClinReg> reg = std::make_unique<TcdClinReg>(nullptr);
        reg->OpenValidByClinID(clinID);
        std::unique_ptr<TClinPayDialog> pay(CreateView<TClinPayDialog>(nullptr));
        // The handler answers the next modal window. For the payment dialog it sets PayMoney from
        // `AMoney` and presses OK inside the dialog; the seam's own answer is Rejected in every
        // case.
        rtl::ModalSeam::Push([AMoney](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            if (auto* d = qobject_cast<TClinPayDialog*>(request.window)) {
                d->PayData()->SetAsCurrency(QStringLiteral("PayMoney"),
                                            rtl::Currency::Parse(QString::fromLatin1(AMoney)));
                d->DialogOKClick();
            }
            return {QDialog::Rejected, {}};
        });
        // The payment dialog opens modally here and is answered by the handler pushed above.
        pay->ExecutePay(reg.get(), QStringLiteral("11"));
        // Kept for `Charge`, which books it as the second electronic payment, and for the refund
        // checks.
        wechat = pay->PayWXMoney();
        return pay->PayID();
    }
    // Charges the prescriptions as the charging dialog does, through the outpatient routines.
    QString Charge(const QString& ARecipes)
    {
        TOzyClinService* service = OzyClinService;
        // The pre-check and the lock on these prescriptions come before any money is computed.
        service->FeeTakeCheckBefore(clinID, ARecipes);
        service->RecMasterLock(clinID, ARecipes);
        TcdClinFeeMaster fee(nullptr);
        // An empty, unlogged fee master is opened just to hold the one header row that the
        // charging routines receive.
        fee.SetMaxRecords(0);
        fee.SetLogChanges(false);
        fee.Open();
        fee.Insert();
        fee.SetSumPrice(service->CalcRecipePrice(clinID, ARecipes));
        fee.SetDiscountMoney(service->CalcDiscount(clinID, ARecipes, QString(), 0));
        // The WeChat payment recorded earlier becomes part of this invoice's electronic money, so
        // the refund dialog later finds it.
        fee.SetETCMoney2(wechat);
        fee.SetETCType2(QStringLiteral("11"));
        // GetMoney follows CashMoney only when that is positive: a cash share of 20 gives 20, and
        // a cash share of 0 or below gives 0.
        fee.SetGetMoney(fee.CashMoney() > rtl::Currency() ? fee.CashMoney() : rtl::Currency());
        service->FeeTakeCheck(clinID, ARecipes, &fee);
        // Kept so the test can check that the original and the refund invoice together hold
        // charged minus returned.
        charged = fee.SumPrice();
        return service->FeeTake(clinID, ARecipes, &fee);
    }
    // A sum or amount read back, rounded in the database to the currency's four decimals.
    rtl::Currency Money(const QString& AExpression, const QString& AFrom)
    {
        // Rounding in SQL to four places lets both backends' results compare exactly with
        // `rtl::Currency`; an empty result reads as zero.
        const QString text = Text(QStringLiteral("SELECT ROUND(%1, 4) FROM %2").arg(AExpression, AFrom));
        return text.isEmpty() ? rtl::Currency() : rtl::Currency::Parse(text);
    }

    QString today, clinID;
    rtl::Currency wechat, charged;
    std::unique_ptr<TClinFeeReturnView> view;
};

} // namespace clinreturnservertest

using namespace clinreturnservertest;

TEST_P(ClinFeeReturnServerTest, APrescriptionIsRefundedWithItsWeChatPaymentAndTheMoneyAddsUp)
{
    const QString payID = PayWeChat("50");
    ASSERT_EQ(wechat, rtl::Currency(50));
    // Recipes 7 and 8 are charged on one invoice, so refunding 8 leaves the invoice only partly
    // refunded.
    const QString feeID = Charge(QStringLiteral("7,8"));
    ASSERT_FALSE(feeID.isEmpty());

    view.reset(CreateView<TClinFeeReturnView>(nullptr));
    ASSERT_NE(view->PrepareAction(), nullptr);
    view->OpenInvoice(feeID);
    TCustomData* lines = view->Lines();
    // The invoice holds three lines across the two prescriptions.
    ASSERT_EQ(lines->RecordCount(), 3);
    ASSERT_TRUE(lines->Locate(QStringLiteral("RecipeID"), 8));
    // A double-click on any line of recipe 8 marks the whole prescription for refund.
    view->OnDoubleClickView(view.get());
    // The expected refund is recipe 8's full price as stored on its prescription lines.
    const rtl::Currency returned =
        Money(QStringLiteral("SUM(SumPrice)"), QStringLiteral("Clin_RecDetail WHERE RecipeID = 8"));
    ASSERT_GT(returned, rtl::Currency());

    prints.clear();
    QStringList raised;
    rtl::Currency cashBack;
    // The handler works like `DriveDialog` in the view tests: it resets the modal result, runs the
    // steps in the shown dialog, keeps any exception, and turns ModalResult into the seam's
    // answer.
    rtl::ModalSeam::Push([&](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        auto* d = qobject_cast<TClinFeeReturnDialog*>(request.window);
        if (!d)
            return {QDialog::Rejected, {}};
        d->SetModalResult(mrNone);
        d->show();
        try {
            EXPECT_EQ(d->ReturnMaster()->SumPrice(), returned);
            EXPECT_EQ(d->PayData()->RecordCount(), 1) << "the invoice's WeChat payment";
            EXPECT_TRUE(d->PayData()->Locate(QStringLiteral("PayID"), payID));
            // Ticking the one WeChat payment moves its whole amount into the refund's WeChat
            // column.
            d->PayView()->ToggleMultiSelectField();
            EXPECT_EQ(d->ReturnMaster()->ETCMoney2(), wechat);
            cashBack = d->ReturnMaster()->CashMoney();
            d->DialogOKClick();
        } catch (const std::exception& e) {
            raised << rtl::ExceptionMessage(e);
        }
        const bool ok = d->ModalResult() == mrOk;
        d->hide();
        return {ok ? QDialog::Accepted : QDialog::Rejected, {}};
    });
    view->PrepareReturn();
    ASSERT_TRUE(raised.isEmpty()) << raised.join(QLatin1Char('|')).toStdString();
    // The cash handed back is the refund less the WeChat money returned to the card. For example,
    // a refund of 80 would give 30 in cash back.
    EXPECT_EQ(cashBack, returned - wechat);

    const QString refundID = view->NewFeeID();
    ASSERT_FALSE(refundID.isEmpty());
    // The refund number shares the date prefix of the visit numbers made today.
    EXPECT_EQ(refundID.left(8), today);
    EXPECT_EQ(
        Text(QStringLiteral("SELECT OldFeeID FROM Clin_FeeMaster WHERE ClinFeeID = '%1' AND ReturnSign = 1")
                 .arg(refundID)),
        feeID);
    const QString refundRow = QStringLiteral("Clin_FeeMaster WHERE ClinFeeID = '%1'").arg(refundID);
    // Refund rows are stored with negative amounts, so adding them to the original nets out.
    EXPECT_EQ(Money(QStringLiteral("SumPrice"), refundRow), rtl::Currency() - returned)
        << "money handed back is negative";
    EXPECT_EQ(Money(QStringLiteral("ETCMoney2"), refundRow), rtl::Currency() - wechat);
    // The original invoice is marked refunded in part because recipe 7 stays charged.
    EXPECT_EQ(Int(QStringLiteral("SELECT ReturnState FROM Clin_FeeMaster WHERE ClinFeeID = '%1'").arg(feeID)),
              1)
        << "refunded in part";
    EXPECT_NE(Text(QStringLiteral("SELECT RefundPayID FROM Clin_Payment WHERE PayID = '%1'").arg(payID)),
              QString())
        << "the ticked payment is refunded";
    // Both invoices together hold what was charged less what came back, in every column.
    const QString both =
        QStringLiteral("Clin_FeeMaster WHERE ClinFeeID IN ('%1', '%2')").arg(feeID, refundID);
    // Across both invoices every payment column balances the price, and the WeChat column sums to
    // zero: +50 on the original and -50 on the refund.
    EXPECT_EQ(Money(QStringLiteral("SUM(SumPrice)"), both), charged - returned);
    EXPECT_EQ(
        Money(QStringLiteral("SUM(SumPrice - DiscountMoney - YBMoney - PosMoney - ETCMoney1 - ETCMoney2 - "
                             "ETCMoney3 - CashMoney)"),
              both),
        rtl::Currency());
    EXPECT_EQ(Money(QStringLiteral("SUM(ETCMoney2)"), both), rtl::Currency()) << "the WeChat money went back";
    EXPECT_EQ(Logged(QStringLiteral("门诊退费成功")), 1);
    EXPECT_FALSE(view->Lines()->Table()->Active()) << "cleared for the next invoice";

    // The same lines a second time: nothing is left to refund.
    view->OpenInvoice(feeID);
    ASSERT_TRUE(view->Lines()->Locate(QStringLiteral("RecipeID"), 8));
    view->OnDoubleClickView(view.get());
    try {
        view->PrepareReturn();
        ADD_FAILURE() << "a second refund of the same lines";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("请输入退费数量"));
    }
    // The failed second attempt made no second refund invoice.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster WHERE OldFeeID = '%1'").arg(feeID)), 1);
}

// Each test runs once per backend, named by `BackendName`.
INSTANTIATE_TEST_SUITE_P(Db, ClinFeeReturnServerTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
