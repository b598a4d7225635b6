// The payment sub-dialog against the reference server with the payment terminal's simulator, on
// both databases: payments of one type summed exactly without cancelled rows or other types, a
// declined terminal, a failing store given back on the terminal, a payment the terminal does not
// confirm cancelled and given back, and the booked refund of an earlier day's payment under a
// number of its own.

#include "tests/client/OzyClient_Clinic/views/ClinRegFixture.h"

#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinPayDialog.h"
#include "client/OzyClient_Clinic/views/ClinRegView2.h"

#include "framework/App_DAView/views/GridDataViews.h"

#include <functional>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class ClinPayDialogTest : public ClinRegFixture
{
protected:
    void SetUp() override
    {
        ClinRegFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(LogIn());
        // A cash registration of today to pay for.
        std::unique_ptr<TClinRegView2> counter(CreateView<TClinRegView2>(nullptr));
        counter->RegData()->SetAsString(QStringLiteral("PatientName"), QStringLiteral("付款患者"));
        counter->RegData()->SetAsString(QStringLiteral("RegType"), QStringLiteral("01"));
        counter->RegData()->SetAsString(QStringLiteral("PayTypeID"), QStringLiteral("1"));
        counter->DialogOKClick();
        clinID = counter->ClinID();
        ASSERT_FALSE(clinID.isEmpty());
        reg = std::make_unique<TcdClinReg>(nullptr);
        reg->OpenValidByClinID(clinID);
        ASSERT_EQ(reg->RecordCount(), 1);
        dialog.reset(CreateView<TClinPayDialog>(nullptr));
        prints.clear();
        pos.ClearCalls();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        dialog.reset();
        reg.reset();
        ClinRegFixture::TearDown();
    }
    // Runs ExecutePay; while the dialog is up, each step runs in turn (then it is closed).
    void Execute(const QString& payTypeID, const std::vector<std::function<void(TClinPayDialog*)>>& steps)
    {
        rtl::ModalSeam::Push([steps](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            auto* shown = qobject_cast<TClinPayDialog*>(request.window);
            if (!shown)
                return {QDialog::Rejected, {}};
            for (const auto& step : steps)
                step(shown);
            return {QDialog::Rejected, {}};
        });
        dialog->ExecutePay(reg.get(), payTypeID);
    }
    static std::function<void(TClinPayDialog*)> Pay(const char* money)
    {
        return [money](TClinPayDialog* d) {
            d->PayData()->SetAsCurrency(QStringLiteral("PayMoney"),
                                        rtl::Currency::Parse(QString::fromLatin1(money)));
            d->DialogOKClick();
        };
    }
    int Payments(const QString& more = {})
    {
        return Int(
            QStringLiteral("SELECT COUNT(*) FROM Clin_Payment WHERE ClinID = '%1'%2").arg(clinID, more));
    }

    QString clinID;
    std::unique_ptr<TcdClinReg> reg;
    std::unique_ptr<TClinPayDialog> dialog;
};

} // namespace

TEST_P(ClinPayDialogTest, SumsThePaymentsOfItsTypeExactlyWithoutCancelledRows)
{
    Execute(QStringLiteral("11"), {Pay("0.1"), Pay("0.2"), Pay("12.3456")});
    EXPECT_EQ(Payments(), 3);
    EXPECT_EQ(dialog->PayWXMoney(), rtl::Currency::Parse(QStringLiteral("12.6456")))
        << "summed in fixed point: 0.1 + 0.2 is 0.3";
    EXPECT_EQ(dialog->PayPOSMoney(), rtl::Currency());
    EXPECT_EQ(PrintedReports().size(), 3) << "a voucher for each WeChat payment";

    // A card payment and a cancelled WeChat row do not count for WeChat.
    Execute(QStringLiteral("4"), {Pay("5")});
    EXPECT_EQ(dialog->PayPOSMoney(), rtl::Currency(5));
    EXPECT_EQ(PrintedReports().size(), 3) << "no voucher for a card";
    Exec(QStringLiteral("UPDATE Clin_Payment SET CancelSign = 1 WHERE ClinID = '%1' AND PayMoney = 0.1")
             .arg(clinID));
    Execute(QStringLiteral("11"), {});
    EXPECT_EQ(dialog->PaidData()->RecordCount(), 2);
    EXPECT_EQ(dialog->PayWXMoney(), rtl::Currency::Parse(QStringLiteral("12.5456")));
    EXPECT_EQ(dialog->PayPOSMoney(), rtl::Currency(5)) << "the other type's result stays";
}

TEST_P(ClinPayDialogTest, ADeclinedTerminalStoresNothing)
{
    pos.SetOutcome(QStringLiteral("ClinFeePay"), TMisPosOutcome::Decline);
    Execute(QStringLiteral("10"), {Pay("8")});
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("帮助:本次收款出错！")});
    EXPECT_EQ(Payments(), 0);
    EXPECT_EQ(pos.CallNames(), QStringList{QStringLiteral("ClinFeePay")});
    EXPECT_TRUE(prints.empty());
    EXPECT_EQ(dialog->PayZFBMoney(), rtl::Currency());
}

TEST_P(ClinPayDialogTest, AFailingStoreGivesTheMoneyBackOnTheTerminal)
{
    FailInserts(QStringLiteral("Clin_Payment"), QStringLiteral("测试: 收款存储失败"));
    Execute(QStringLiteral("11"), {Pay("8")});
    EXPECT_EQ(Payments(), 0);
    EXPECT_EQ(pos.CallNames(),
              (QStringList{QStringLiteral("ClinFeePay"), QStringLiteral("ClinFeePayRollback")}));
    EXPECT_EQ(pos.Calls().last().Number, pos.Calls().first().Number) << "the transaction just made";
    const QStringList shown = Messages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("错误:")) &&
                shown[0].contains(QStringLiteral("数据库未能完成操作")) &&
                !shown[0].contains(QStringLiteral("测试: 收款存储失败")))
        << "the server's sentence first, without the database's text";
    EXPECT_EQ(shown[1], QStringLiteral("帮助:本次收款发生未知错误，收款金额已退款，请仔细核查！"));
    EXPECT_TRUE(prints.empty());
}

TEST_P(ClinPayDialogTest, APaymentTheTerminalDoesNotConfirmIsCancelledAndGivenBack)
{
    pos.SetOutcome(QStringLiteral("ClinFeePayCommit"), TMisPosOutcome::Fail);
    Execute(QStringLiteral("11"), {Pay("8")});
    EXPECT_EQ(Payments(QStringLiteral(" AND CancelSign = 0")), 0) << "no payment stands";
    EXPECT_EQ(Payments(QStringLiteral(" AND PayMoney = -8 AND Memo = '支付终端未确认'")), 1)
        << "the stored one is cancelled by a record of its own";
    EXPECT_EQ(pos.CallNames(), (QStringList{QStringLiteral("ClinFeePay"), QStringLiteral("ClinFeePayCommit"),
                                            QStringLiteral("ClinFeePayRollback")}));
    EXPECT_EQ(pos.Calls().last().Number, pos.Calls().first().Number) << "the transaction just made";
    const QStringList shown = Messages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("错误:")) &&
                shown[0].contains(QStringLiteral("支付终端通讯失败")))
        << shown[0].toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("帮助:本次收款发生未知错误，收款金额已退款，请仔细核查！"));
    EXPECT_TRUE(prints.empty()) << "no voucher for money given back";
    EXPECT_EQ(dialog->PaidData()->RecordCount(), 0);
    EXPECT_EQ(dialog->PayWXMoney(), rtl::Currency());
}

TEST_P(ClinPayDialogTest, ADoubleClickBooksTheRefundOfAnEarlierPaymentUnderANewNumber)
{
    Execute(QStringLiteral("11"), {Pay("20")});
    const QString paidID = dialog->PayID();
    pos.ClearCalls();
    rtl::ModalSeam::ClearHistory();
    Execute(QStringLiteral("11"), {[](TClinPayDialog* d) {
                ASSERT_EQ(d->PaidData()->RecordCount(), 1);
                d->RefundPaid();
            }});
    EXPECT_TRUE(pos.Calls().isEmpty()) << "no terminal call";
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("帮助:该笔退款费为隔日退款，需财务进行后台退费确认操作，请注意！")});
    const QString refundID = Text(
        QStringLiteral("SELECT PayID FROM Clin_Payment WHERE ClinID = '%1' AND PayMoney < 0").arg(clinID));
    ASSERT_FALSE(refundID.isEmpty());
    EXPECT_NE(refundID, paidID) << "the payment itself is not overwritten";
    EXPECT_EQ(
        Text(QStringLiteral("SELECT PayMoney FROM Clin_Payment WHERE PayID = '%1'").arg(refundID)).toDouble(),
        -20.0);
    EXPECT_EQ(Int(QStringLiteral("SELECT CancelSign FROM Clin_Payment WHERE PayID = '%1'").arg(refundID)), 0);
    EXPECT_EQ(
        Text(QStringLiteral("SELECT PayMoney FROM Clin_Payment WHERE PayID = '%1'").arg(paidID)).toDouble(),
        20.0);
}

INSTANTIATE_TEST_SUITE_P(Db, ClinPayDialogTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
