// A ward doctor's forms and surgery application against the reference server's demo data on both
// databases: two groups picked in one run become two forms with numbered lines and one print; the
// form list shows them and a cancel reaches the server; a surgery application is stored and, once
// submitted, can no longer be changed.

#include "tests/client/OzyClient_Hosp/views/HospViewFixture.h"

#include "client/OzyClient_Base/core/BaseFeeGroup.h"
#include "client/OzyClient_Base/core/BaseRecipeType.h"
#include "client/OzyClient_Base/views/BaseFeeGroupDialog.h"
#include "client/OzyClient_Hosp/views/HospApplyViews.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"

namespace hospapplyserver {

using namespace testsupport;
using ozyserver::DatabaseKind;

// Runs a ward doctor's application flows against the reference server's demo data, once on SQLite
// and once on PostgreSQL. Each test logs in as kDoctor and opens the ward list on kStay. That list
// is handed to an operation or view as the host of the notify command, which shows a window
// modally. The window is driven by a seam pushed beforehand, and errors thrown inside its modal
// loop are gathered in errors and checked after the call returns. Results are read from the
// operation's own state and by SQL on the server tables.
const QString kDoctor = QStringLiteral("ys01");
const QString kStay = QStringLiteral("2026000004"); // on ward 2001, accepted

class HospApplyServerTest : public HospViewFixture
{
protected:
    // Opens the ward list, queries it and moves its current record to AHospID. A failed locate is
    // only an EXPECT, so the view is still returned and later steps run on whatever row is
    // current; null comes back only when the view cannot be opened.
    TcvHospPatient* WardOn(const QString& AHospID)
    {
        auto* ward = OpenView<TcvHospPatient>(QStringLiteral("hosp_patient"));
        if (!ward)
            return nullptr;
        ward->DataQuery();
        EXPECT_TRUE(ward->ViewData()->Locate(QStringLiteral("HospID"), AHospID)) << AHospID.toStdString();
        return ward;
    }
    // The picker on the type's group with its default lines, then select and continue.
    static void PickAndContinue(TBaseFeeGroupDialog* APicker, const QString& ARecTypeID, int AGroupID)
    {
        // An ASSERT here returns only from this helper, so a failed first pick still lets the
        // caller go on to the second.
        ASSERT_TRUE(APicker->RecipeType()->Locate(QStringLiteral("RecTypeID"), ARecTypeID));
        ASSERT_TRUE(APicker->GroupMaster()->Locate(QStringLiteral("GroupID"), AGroupID));
        // Nothing is ticked here, so the test relies on the demo group's own default selection.
        ASSERT_FALSE(APicker->GroupDetail()->SelectedDetailIDs().isEmpty())
            << "the group's lines come ticked";
        ASSERT_TRUE(APicker->SelectAndContinue());
    }
    // The next view shown modally runs act in its modal loop and is then closed.
    void WhenViewShown(std::function<void(TcvHospOperation*)> act)
    {
        rtl::ModalSeam::Push([this, act](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            auto* view = qobject_cast<TcvHospOperation*>(request.window);
            if (!view)
                return {QDialog::Rejected, {}};
            // act is queued on a zero timer so that it runs inside the loop started by
            // request.run(). Exceptions are caught there because they must not leave a Qt slot,
            // and the view is closed with a cancel result whatever act did, so run() returns.
            QTimer::singleShot(0, view, [this, view, act] {
                try {
                    act(view);
                } catch (const std::exception& e) {
                    errors << rtl::ExceptionMessage(e);
                }
                view->SetModalResult(dvmrCancel);
            });
            return {request.run(), {}};
        });
    }
    // Counts the stay's forms on the server. Demo data may already hold forms for this stay, so
    // the tests compare a count taken before the run with one taken after.
    int Forms()
    {
        return Int(QStringLiteral("SELECT COUNT(*) FROM Hosp_ApplyMaster WHERE HospID = '%1'").arg(kStay));
    }
};

TEST_P(HospApplyServerTest, TwoPickedGroupsBecomeTwoNumberedFormsPrintedOnceThatTheListShowsAndCancels)
{
    ASSERT_TRUE(LogIn(kDoctor));
    TcvHospPatient* ward = WardOn(kStay);
    ASSERT_NE(ward, nullptr);
    auto* apply = qobject_cast<TOperationHospApply*>(
        AppCore->Operations()->SearchOperation(QStringLiteral("hosp_apply")));
    ASSERT_NE(apply, nullptr);
    const int before = Forms();
    // Both groups are picked in one picker session. Each add asks one question, which is why two
    // yes answers are queued below.
    WhenShown<TBaseFeeGroupDialog>([](TBaseFeeGroupDialog* picker) {
        PickAndContinue(picker, QStringLiteral("2001"), 1);
        PickAndContinue(picker, QStringLiteral("2001"), 2);
    });
    AnswerQuestion(true);
    AnswerQuestion(true);
    // Returns only once the picker has been closed; anything thrown inside it has landed in
    // errors.
    apply->Execute(iOperationCommand_Notify, {rtl::VarFromObject(ward)});
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(Forms(), before + 2);
    ASSERT_EQ(apply->ApplyIDs().size(), 2);
    // Every line of the two forms carries its own order number of the stay.
    const QString ids = apply->ApplyIDs().join(QLatin1Char(','));
    // A SeqID of 0 would be an unnumbered line. The next check adds that no two lines share a
    // number, because the count of distinct numbers equals the count of lines.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail WHERE ApplyID IN (%1) AND SeqID = 0")
                      .arg(ids)),
              0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(DISTINCT SeqID) FROM Hosp_FeeDetail WHERE ApplyID IN (%1)")
                      .arg(ids)),
              Int(QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail WHERE ApplyID IN (%1)").arg(ids)));
    // One print covers the whole run: ApplyID is 0 and ApplyList holds every form ID of the run,
    // joined by commas.
    EXPECT_EQ(PrintedReports(), QStringList{QStringLiteral("住院申请单.fr3|ApplyID=0,ApplyList=") + ids});

    auto* list = OpenView<TcvHospApplyView>(QStringLiteral("hosp_apply_query"));
    ASSERT_NE(list, nullptr);
    list->DoExecute(hospcmd::ExecOpenByHospID, {kStay});
    ASSERT_TRUE(list->ViewData()->Locate(QStringLiteral("ApplyID"), apply->ApplyIDs().at(1).toInt()));
    EXPECT_GT(list->LineData()->RecordCount(), 0);
    AnswerQuestion(true);
    // The question is answered yes just above. The server then marks the form with ExecSign 2, and
    // exactly one log entry names the form.
    list->CancelApply();
    EXPECT_EQ(Int(QStringLiteral("SELECT ExecSign FROM Hosp_ApplyMaster WHERE ApplyID = %1")
                      .arg(apply->ApplyIDs().at(1))),
              2);
    EXPECT_EQ(Logged(QStringLiteral("申请单取消成功|") + apply->ApplyIDs().at(1)), 1);
}

TEST_P(HospApplyServerTest, ASurgeryApplicationIsStoredForThePatientAndFrozenOnceSubmitted)
{
    ASSERT_TRUE(LogIn(kDoctor));
    TcvHospPatient* ward = WardOn(kStay);
    ASSERT_NE(ward, nullptr);
    // The surgery view is reached through its operation. The notify command below shows it
    // modally, with the ward list as host.
    auto* surgery = qobject_cast<TcvHospOperation*>(ViewOperation(QStringLiteral("hosp_operation"))->View());
    ASSERT_NE(surgery, nullptr);
    // Inside the modal loop the doctor inserts, names and saves an application, which gets a
    // server-assigned OperationID above zero. After a yes answer it is submitted, and from then on
    // it can be neither edited nor deleted.
    WhenViewShown([this](TcvHospOperation* view) {
        view->DataInsert();
        view->ViewData()->SetAsString(QStringLiteral("OperationName"), QStringLiteral("阑尾切除术"));
        view->DataSave();
        EXPECT_GT(view->ViewData()->AsInteger(QStringLiteral("OperationID")), 0);
        AnswerQuestion(true);
        view->SubmitOperation();
        EXPECT_FALSE(view->CanEdit());
        EXPECT_FALSE(view->CanDelete());
    });
    surgery->DoExecute(iOperationCommand_Notify, {rtl::VarFromObject(ward)});
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Joins sign, applicant and office in one string: sign 1 after the submit, kDoctor as
    // applicant, and the ward's office 2001.
    EXPECT_EQ(Text(QStringLiteral(
                       "SELECT OperationSign || '|' || ApplyOpID || '|' || ApplyOfficeID FROM Hosp_Operation "
                       "WHERE HospID = '%1' AND OperationName = '阑尾切除术'")
                       .arg(kStay)),
              QStringLiteral("1|ys01|2001"));
    EXPECT_EQ(Logged(QStringLiteral("手术申请提交成功")), 1);
}

// Each test runs once per backend; BackendName names the instance.
INSTANTIATE_TEST_SUITE_P(Db, HospApplyServerTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

} // namespace hospapplyserver
