// A cashier's day closed and checked in the client against the reference server, on both
// databases: the cashier hands in the day's invoices through "门诊收费缴款" (the sheet of the
// hand-in, nothing of the next day), the finance office checks it in "结算审核" and opens its
// invoices with "查看明细"; a hand-in cancelled by its cashier frees its invoices again.

#include "tests/client/OzyClient_Clinic/views/ClinRegFixture.h"

#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinBalanceViews.h"
#include "client/OzyClient_Clinic/views/ClinFeeQueryView.h"
#include "client/OzyClient_Clinic/views/ClinicOperations.h"
#include "client/OzyClient_Clinic/views/FeeBalanceCheckView.h"

#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/ViewOperation.h"

#include "platform/rtl/Exceptions.h"

#include <QMessageBox>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// The cashier's ID is also written as the OpID in AddInvoice's SQL, so the two must stay the same.
const QString kCashier = QStringLiteral("sf01");
const QString kFinance = QStringLiteral("cw01");

class ClinBalanceServerTest : public ClinRegFixture
{
protected:
    // When the backend is unavailable the base fixture skips or fails, and returning here inserts
    // nothing.
    void SetUp() override
    {
        ClinRegFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterClinicOperations();
        // Read once per test. Invoice IDs begin with the date as yyyyMMdd, and AddInvoice takes
        // the fee time from those eight characters.
        today = QDate::currentDate();
        // The cashier's day: three invoices and a refund of today, one of tomorrow (not in).
        const QString day = today.toString(QStringLiteral("yyyyMMdd"));
        const QString next = today.addDays(1).toString(QStringLiteral("yyyyMMdd"));
        for (const QString& id : QStringList{day + QStringLiteral("9001"), day + QStringLiteral("9002"),
                                             day + QStringLiteral("9003"), next + QStringLiteral("9004")})
            AddInvoice(id, 0, 25);
        // A refund, ReturnSign 1 with -10, which belongs in the same hand-in as today's three
        // invoices.
        AddInvoice(day + QStringLiteral("9005"), 1, -10);
        ours = {day + QStringLiteral("9001"), day + QStringLiteral("9002"), day + QStringLiteral("9003"),
                day + QStringLiteral("9005")};
    }
    // Runs while AppCore still exists, before the base TearDown, and re-applies each view
    // operation's view class.
    void TearDown() override
    {
        if (AppCore)
            AppCore->Operations()->ForEach([](TBaseOperation* op) {
                if (auto* view = qobject_cast<TViewOperation*>(op))
                    view->SetViewClass(view->GetViewClass());
            });
        ClinRegFixture::TearDown();
    }
    // For example, ID "202605069001", 0 and 25 give ClinID "202605069001" (the first 12
    // characters, here the whole ID). The later arg(AMoney) fills every %4, so SumPrice, CashMoney
    // and GetMoney are all 25, and FeeTime is 2026-05-06 09:00:00.
    void AddInvoice(const QString& AClinFeeID, int AReturnSign, int AMoney)
    {
        Exec(
            QStringLiteral(
                "INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, SumPrice, CashMoney, GetMoney, "
                "OpID, OfficeID, FeeTime) VALUES ('%1', '%2', %3, %4, %4, %4, 'sf01', '0302', '%5')")
                .arg(AClinFeeID, AClinFeeID.left(12))
                .arg(AReturnSign)
                .arg(AMoney)
                .arg(QDateTime(QDate::fromString(AClinFeeID.left(8), QStringLiteral("yyyyMMdd")), QTime(9, 0))
                         .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    }
    // Walks from First to Eof, so the cursor ends past the last record.
    static QStringList Keys(TCustomData* AData, const QString& AField)
    {
        QStringList keys;
        for (AData->First(); !AData->Eof(); AData->Next())
            keys << AData->AsString(AField);
        return keys;
    }
    // Null when no operation has that ID, when it is not a view operation, or when its view is not
    // a T.
    template <class T> T* ViewOf(const char* AOperationID)
    {
        auto* op = qobject_cast<TViewOperation*>(
            AppCore->Operations()->SearchOperation(QString::fromLatin1(AOperationID)));
        return op ? qobject_cast<T*>(op->View()) : nullptr;
    }
    // The cashier hands in up to today through the view; the new BalanceID.
    int HandInToday()
    {
        auto* view = ViewOf<TClinFeeBalanceView>("clin_fee_balance");
        EXPECT_NE(view, nullptr);
        // The end time is midnight, yet the checks below require today's 09:00 invoices to be
        // listed and tomorrow's not to be.
        view->SetEndDate(QDateTime(today, QTime(0, 0)));
        view->DataQuery();
        const QStringList listed = Keys(view->FeeData(), QStringLiteral("ClinFeeID"));
        for (const QString& id : ours)
            EXPECT_TRUE(listed.contains(id)) << id.toStdString();
        EXPECT_FALSE(
            listed.contains(today.addDays(1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("9004")));
        // COALESCE makes an empty Fee_Balance give 0, so the first hand-in still compares greater.
        const int before = Int(QStringLiteral("SELECT COALESCE(MAX(BalanceID), 0) FROM Fee_Balance"));
        prints.clear();
        // Queues Yes as the answer to the next modal prompt, which DoBalance meets.
        rtl::ModalSeam::PushResult(QMessageBox::Yes);
        view->DoBalance();
        const int balanceID = Int(QStringLiteral("SELECT MAX(BalanceID) FROM Fee_Balance"));
        EXPECT_GT(balanceID, before);
        // Exactly one print, the fee sheet for the new hand-in.
        EXPECT_EQ(PrintedReports(),
                  QStringList{QStringLiteral("门诊收费缴款单.fr3|BalanceID=%1").arg(balanceID)});
        EXPECT_EQ(view->FeeData()->RecordCount(), 0) << "nothing left up to today";
        return balanceID;
    }

    QDate today;
    QStringList ours;
};

} // namespace

TEST_P(ClinBalanceServerTest, TheCashiersDayIsHandedInCheckedAndItsInvoicesOpened)
{
    ASSERT_TRUE(LogIn(kCashier));
    OzyUser->SetName(QStringLiteral("收费员"));
    const int balanceID = HandInToday();
    // One success entry, logged under the cashier's name.
    EXPECT_EQ(Logged(QStringLiteral("门诊收费结算成功|") + OzyUser->Name()), 1);
    for (const QString& id : ours)
        EXPECT_EQ(Int(QStringLiteral("SELECT BalanceID FROM Clin_FeeMaster WHERE ClinFeeID = '%1'").arg(id)),
                  balanceID);
    // Tomorrow's invoice stays out of the hand-in, so its BalanceID is still 0.
    EXPECT_EQ(Int(QStringLiteral("SELECT BalanceID FROM Clin_FeeMaster WHERE ClinFeeID = '%1'")
                      .arg(today.addDays(1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("9004"))),
              0);
    // The sheet's counts are those of the records it took.
    EXPECT_EQ(Int(QStringLiteral("SELECT BillCount + ReturnCount FROM Fee_Balance WHERE BalanceID = %1")
                      .arg(balanceID)),
              Int(QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster WHERE BalanceID = %1").arg(balanceID)));

    ASSERT_TRUE(LogIn(kFinance));
    auto* check = ViewOf<TFeeBalanceCheckView>("fee_balance_check");
    ASSERT_NE(check, nullptr);
    check->DataQuery();
    // Moves the cursor to the hand-in, and Update then refreshes both actions' enabled state for
    // that record.
    ASSERT_TRUE(check->BalanceData()->Locate(QStringLiteral("BalanceID"), balanceID));
    check->CheckAction()->Update();
    check->CancelBalanceAction()->Update();
    EXPECT_TRUE(check->CheckAction()->isEnabled());
    EXPECT_FALSE(check->CancelBalanceAction()->isEnabled()) << "not finance's own hand-in";
    rtl::ModalSeam::PushResult(QMessageBox::Yes);
    check->DoCheck();
    EXPECT_EQ(Int(QStringLiteral("SELECT CheckSign FROM Fee_Balance WHERE BalanceID = %1").arg(balanceID)),
              1);
    EXPECT_EQ(Text(QStringLiteral("SELECT CheckOpID FROM Fee_Balance WHERE BalanceID = %1").arg(balanceID)),
              kFinance);
    EXPECT_EQ(check->BalanceData()->AsInteger(QStringLiteral("CheckSign")), 1);
    EXPECT_EQ(check->BalanceData()->AsString(QStringLiteral("CheckOpName")),
              Text(QStringLiteral("SELECT OpName FROM Sys_Op WHERE OpID = 'cw01'")));
    EXPECT_EQ(Logged(QStringLiteral("缴款审核成功|%1").arg(balanceID)), 1);
    // A second check is the server's to refuse.
    rtl::ModalSeam::PushResult(QMessageBox::Yes);
    // Sets CheckSign back to 0 on the client only, without logging a change, so the client lets
    // DoCheck go ahead and the refusal has to come from the server.
    check->BalanceData()->EditWithNoLogChanges({QStringLiteral("CheckSign")}, {0});
    EXPECT_THROW(check->DoCheck(), rtl::Exception);

    ASSERT_TRUE(check->BalanceData()->Locate(QStringLiteral("BalanceID"), balanceID));
    // Opens the fee query view for the selected hand-in and makes it the main window's active
    // view.
    check->DetailAction()->Execute();
    auto* invoices = ViewOf<TClinFeeQueryView>("clin_fee_query");
    ASSERT_NE(invoices, nullptr);
    EXPECT_EQ(m_main->ActiveView(), invoices);
    const QStringList opened = Keys(invoices->FeeData(), QStringLiteral("ClinFeeID"));
    EXPECT_EQ(opened.size(),
              Int(QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster WHERE BalanceID = %1").arg(balanceID)));
    for (const QString& id : ours)
        EXPECT_TRUE(opened.contains(id)) << id.toStdString();
}

TEST_P(ClinBalanceServerTest, ACancelledHandInFreesItsInvoicesForTheNextOne)
{
    // Cancelling is the finance check's code, which the demo gives the counter's cashiers.
    ASSERT_TRUE(LogIn(kCashier));
    const int first = HandInToday();
    auto* check = ViewOf<TFeeBalanceCheckView>("fee_balance_check");
    ASSERT_NE(check, nullptr);
    check->DataQuery();
    ASSERT_TRUE(check->BalanceData()->Locate(QStringLiteral("BalanceID"), first));
    check->CancelBalanceAction()->Update();
    ASSERT_TRUE(check->CancelBalanceAction()->isEnabled()) << "the cashier's own, unchecked";
    rtl::ModalSeam::PushResult(QMessageBox::Yes);
    // Two queued answers: Yes for the cancel confirmation, then Ok for the message that follows.
    rtl::ModalSeam::PushResult(QMessageBox::Ok);
    check->DoCancelBalance();
    // The check view's list is reloaded after the cancel and no longer holds the hand-in.
    EXPECT_FALSE(check->BalanceData()->Locate(QStringLiteral("BalanceID"), first))
        << "listed again without it";
    for (const QString& id : ours)
        EXPECT_EQ(Int(QStringLiteral("SELECT BalanceID FROM Clin_FeeMaster WHERE ClinFeeID = '%1'").arg(id)),
                  0);
    // The freed invoices go into a new hand-in with a higher ID.
    const int second = HandInToday();
    EXPECT_GT(second, first);
    for (const QString& id : ours)
        EXPECT_EQ(Int(QStringLiteral("SELECT BalanceID FROM Clin_FeeMaster WHERE ClinFeeID = '%1'").arg(id)),
                  second);
}

// Runs each test once per database kind, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, ClinBalanceServerTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
