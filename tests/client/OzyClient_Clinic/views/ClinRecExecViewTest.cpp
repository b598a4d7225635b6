// Prescription execution and treatment results against the reference server on both databases:
// what the execution view offers before and after a query and by the prescription's state and
// office, its captions in a pharmacy and a treatment room, a take-back the pharmacist declines,
// and who may write, change and delete a treatment result.

#include "tests/client/OzyClient_Clinic/views/ClinCenterFixture.h"

#include "client/OzyClient_Clinic/views/ClinCenterView.h"
#include "client/OzyClient_Clinic/views/ClinRecCheckView.h"
#include "client/OzyClient_Clinic/views/ClinRecExecView.h"

#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/widgets/controls/Editors.h"

#include <QMessageBox>

#include <algorithm>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Today's patient whose charged prescriptions wait: 11 (drugs, the pharmacy 4001) and 12 (a
// treatment, the treatment room 1004).

class ClinRecExecViewTest : public ClinCenterFixture
{
protected:
    void TearDown() override
    {
        view.reset();
        ClinCenterFixture::TearDown();
    }
    // Clearing the modal history after the view is built leaves only the questions that follow in
    // Messages.
    void Open(const QString& AUser)
    {
        ASSERT_TRUE(LogIn(AUser));
        view.reset(CreateView<TClinRecExecView>(nullptr));
        rtl::ModalSeam::ClearHistory();
    }
    void Query(const QString& ANumber)
    {
        view->NumberEdit()->SetText(ANumber);
        view->DataQuery();
    }
    // The current row's signs and executing office, in the client only.
    void SetRow(bool AExecuted, bool AReturned, const QString& AExecOfficeID)
    {
        TCustomData* data = view->Recipes();
        data->Table()->Edit();
        data->SetAsInteger(QStringLiteral("ExecSign"), AExecuted ? 1 : 0);
        data->SetAsInteger(QStringLiteral("ReturnSign"), AReturned ? 1 : 0);
        data->SetAsString(QStringLiteral("ExecOfficeID"), AExecOfficeID);
        data->Table()->Post();
    }
    // The enabled state is recomputed only by Update, so isEnabled alone could be stale.
    static bool Enabled(TAction* AAction)
    {
        AAction->Update();
        return AAction->isEnabled();
    }

    std::unique_ptr<TClinRecExecView> view;
};

} // namespace

TEST_P(ClinRecExecViewTest, ExecutingWaitsForAQueryAndAnOpenPrescriptionOfTheOffice)
{
    Open(QStringLiteral("yf01"));
    EXPECT_FALSE(view->Queried());
    EXPECT_EQ(view->Recipes()->RecordCount(), 0) << "an empty list until a number is given";
    for (TAction* action : {view->ExecuteAction(), view->ReturnAction(), view->CheckAction()})
        EXPECT_FALSE(Enabled(action)) << action->text().toStdString();

    // A row that would qualify, before any query: not executable.
    TCustomData* data = view->Recipes();
    // This row matches the real prescription 11 of office 4001, yet Execute stays off because the
    // view has not queried. Check does not wait for a query.
    data->Table()->Append();
    data->SetAsInteger(QStringLiteral("RecipeID"), 11);
    data->Table()->Post();
    SetRow(false, false, QStringLiteral("4001"));
    EXPECT_FALSE(Enabled(view->ExecuteAction()));
    EXPECT_TRUE(Enabled(view->CheckAction()));

    // Only 11 comes back because yf01 executes for the pharmacy 4001, and 12 belongs to the
    // treatment room.
    Query(ClinIDOf(kExecutionPatient));
    EXPECT_TRUE(view->Queried());
    ASSERT_EQ(Column(data, QStringLiteral("RecipeID")), QStringList{QStringLiteral("11")})
        << "only the pharmacy's prescription of the patient";

    struct Case
    {
        bool Executed;
        bool Returned;
        const char* ExecOfficeID;
        bool Execute;
        bool Return;
    };
    // Execute needs a row not yet executed whose office is the user's own (4001). Return needs an
    // executed row not yet returned, whatever its office, so 6001 may still be taken back. Check
    // is on in every state.
    const Case cases[] = {
        {false, false, "4001", true, false}, {false, false, "6001", false, false},
        {true, false, "4001", false, true},  {true, true, "4001", false, false},
        {true, false, "6001", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Executed) + std::to_string(c.Returned) + c.ExecOfficeID);
        SetRow(c.Executed, c.Returned, QString::fromLatin1(c.ExecOfficeID));
        EXPECT_EQ(Enabled(view->ExecuteAction()), c.Execute);
        EXPECT_EQ(Enabled(view->ReturnAction()), c.Return);
        EXPECT_TRUE(Enabled(view->CheckAction()));
    }

    // A number that stands for nobody empties the list; the view stays queried.
    Query(QStringLiteral("C9999"));
    // The list is empty after the query with C9999, so there is no current row to execute.
    EXPECT_EQ(data->RecordCount(), 0);
    EXPECT_FALSE(Enabled(view->ExecuteAction()));
}

TEST_P(ClinRecExecViewTest, APharmacyDispensesATreatmentRoomExecutes)
{
    struct Case
    {
        const char* User;
        const char* Caption;
        bool ReturnShown;
        const char* RecipeID; // the prescription of the patient this office executes
    };
    // Both the caption and whether Return shows depend on the logged-in user's office. Each office
    // sees only its own prescription of the same patient.
    const Case cases[] = {
        {"yf01", "执行发药", true, "11"},
        {"zl01", "执行处方", false, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.User);
        Open(QString::fromLatin1(c.User));
        EXPECT_EQ(view->ExecuteAction()->text(), QString::fromUtf8(c.Caption));
        EXPECT_TRUE(view->ExecuteAction()->Tag() & BTN_SHOWCAPTION) << "the caption is on the button";
        EXPECT_EQ(view->ReturnAction()->isVisible(), c.ReturnShown);
        Query(ClinIDOf(kExecutionPatient));
        EXPECT_EQ(Column(view->Recipes(), QStringLiteral("RecipeID")),
                  QStringList{QString::fromLatin1(c.RecipeID)});
        // The detail grid holds as many lines as the database has for that prescription.
        EXPECT_EQ(
            view->DetailView()->RecDetail()->RecordCount(),
            Int(QStringLiteral("SELECT COUNT(*) FROM Clin_RecDetail WHERE RecipeID = %1").arg(c.RecipeID)))
            << "the prescription's lines below it";
        view.reset();
    }
}

TEST_P(ClinRecExecViewTest, NoToTheTakeBackQuestionSendsNothing)
{
    // Marking 11 as executed by yf01 in the database makes the queried row eligible for a
    // take-back.
    Exec(QStringLiteral("UPDATE Clin_RecMaster SET ExecSign = 1, ExecOpID = 'yf01' WHERE RecipeID = 11"));
    Open(QStringLiteral("yf01"));
    Query(ClinIDOf(kExecutionPatient));
    ASSERT_TRUE(Enabled(view->ReturnAction()));
    // Taken before the question, so any stock movement caused by the answer would show.
    const QString stock =
        Text(QStringLiteral("SELECT Quan FROM Med_Stock WHERE OfficeID = '4001' AND FeeID = 1"));
    rtl::ModalSeam::PushResult(QMessageBox::No);
    view->ReturnRecipe();
    const QStringList asked = Messages();
    ASSERT_EQ(asked.size(), 1);
    // Only the ending, with the prescription number and the patient's name, is checked.
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral("【处方号：11】【患者姓名：马超】确认要退药吗?")))
        << asked[0].toStdString();
    EXPECT_EQ(view->Recipes()->AsInteger(QStringLiteral("ReturnSign")), 0);
    // Neither the client row nor the server row may carry the return sign, and the stock and log
    // must stay as they were.
    EXPECT_EQ(Int(QStringLiteral("SELECT ReturnSign FROM Clin_RecMaster WHERE RecipeID = 11")), 0);
    EXPECT_EQ(Text(QStringLiteral("SELECT Quan FROM Med_Stock WHERE OfficeID = '4001' AND FeeID = 1")),
              stock);
    EXPECT_EQ(Logged(QStringLiteral("门诊退药成功.")), 0);
}

TEST_P(ClinRecExecViewTest, OnlyTheRecorderChangesATreatmentResult)
{
    Open(QStringLiteral("zl01"));
    Query(ClinIDOf(kExecutionPatient));
    ASSERT_EQ(view->Recipes()->RecordCount(), 1);
    // The queued rejection closes the result dialog at once, while the check view stays reachable
    // through CheckView.
    rtl::ModalSeam::Push([](rtl::ModalRequest&) -> rtl::ModalAnswer { return {QDialog::Rejected, {}}; });
    view->ShowChecks();
    TClinRecCheckView* checks = view->CheckView();
    ASSERT_NE(checks, nullptr);
    EXPECT_EQ(checks->Caption(), QStringLiteral("处治结果"));
    EXPECT_EQ(checks->CloseAction()->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(checks->Recipes(), view->Recipes());
    const int before = checks->CheckData()->RecordCount();

    // A new result is the user's, for the current prescription, now; the form saves it.
    AnswerFormOK([](TCustomData* AData) {
        AData->SetAsString(QStringLiteral("CheckResult"), QStringLiteral("雾化顺利，无不适"));
    });
    checks->InsertAction()->Update();
    ASSERT_TRUE(checks->InsertAction()->isEnabled());
    checks->DataInsert();
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM Clin_RecCheck WHERE RecipeID = 12 AND CheckOpID = 'zl01' "
                           "AND CheckResult = '雾化顺利，无不适'")),
        1);
    // The results are reopened, so the new row becomes visible in the client list.
    checks->OpenForRecipes(view->Recipes());
    ASSERT_EQ(checks->CheckData()->RecordCount(), before + 1);

    struct Case
    {
        const char* Recorder;
        bool Changes;
    };
    // The recorder is compared without regard to case, so "ZL01" counts as zl01. Another user or
    // an empty recorder may neither change nor delete.
    const Case cases[] = {{"zl01", true}, {"ZL01", true}, {"yf01", false}, {"", false}};
    TCustomData* data = checks->CheckData();
    ASSERT_TRUE(data->Locate(QStringLiteral("CheckResult"), QStringLiteral("雾化顺利，无不适")));
    EXPECT_FALSE(data->FieldByName(QStringLiteral("CheckTime"))->IsNull());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Recorder);
        // This changes CheckOpID in the client only, so each case tests the rule without a round
        // trip.
        data->EditWithNoLogChanges({QStringLiteral("CheckOpID")}, {QString::fromLatin1(c.Recorder)});
        EXPECT_EQ(checks->CanEdit(), c.Changes);
        EXPECT_EQ(checks->CanDelete(), c.Changes);
    }

    // Without a current prescription nothing can be written.
    view->NumberEdit()->SetText(QStringLiteral("C9999"));
    view->DataQuery();
    EXPECT_FALSE(checks->CanInsert());
    // The view's own query is an empty list.
    checks->DataQuery();
    EXPECT_EQ(checks->CheckData()->RecordCount(), 0);
}

TEST_P(ClinRecExecViewTest, AClinIDHoldingAQuoteOpensNoResultsAndNoError)
{
    Open(QStringLiteral("zl01"));
    Query(ClinIDOf(kExecutionPatient));
    rtl::ModalSeam::Push([](rtl::ModalRequest&) -> rtl::ModalAnswer { return {QDialog::Rejected, {}}; });
    view->ShowChecks();
    TCustomData* recipes = view->Recipes();
    // The ClinID is set to text holding quotes. Reopening must find no rows, and must raise no
    // error.
    recipes->EditWithNoLogChanges({QStringLiteral("ClinID")}, {QStringLiteral("x' or '1'='1")});
    view->CheckView()->OpenForRecipes(recipes);
    EXPECT_EQ(view->CheckView()->CheckData()->RecordCount(), 0) << "the quote stays inside the text";
}

// googletest instantiates every TEST_P of the suite, including the one defined below this line, on
// both databases.
INSTANTIATE_TEST_SUITE_P(Db, ClinRecExecViewTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

TEST_P(ClinRecExecViewTest, AUserTheServerDoesNotLetReadGetsOneErrorAndAWholeEmptyView)
{
    struct Case
    {
        const char* User;
        bool Centre; // else the execution view
    };
    // The server refuses to let mz02 read the execution view and yf01 read the centre view.
    const Case cases[] = {{"mz02", false}, {"yf01", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.User) + (c.Centre ? " centre" : " execution"));
        ASSERT_TRUE(LogIn(QString::fromLatin1(c.User)));
        std::unique_ptr<TTableGridDataView> built;
        if (c.Centre)
            ASSERT_NO_THROW(built.reset(CreateView<TClinCenterView>(nullptr)));
        else
            ASSERT_NO_THROW(built.reset(CreateView<TClinRecExecView>(nullptr)));
        EXPECT_EQ(built->ViewData(), nullptr) << "no list is kept";
        // Counts the error lines logged so far; building the view must have produced exactly one.
        const auto errors = [this] {
            return std::count_if(logged.begin(), logged.end(),
                                 [](const ClinLogLine& line) { return line.Type == mtError; });
        };
        EXPECT_EQ(errors(), 1);
        // The actions' updates do not ask the server again.
        for (QAction* action : built->ViewActions()->ToList()) {
            if (auto* update = qobject_cast<TAction*>(action))
                update->Update();
        }
        built->DataQuery();
        EXPECT_EQ(errors(), 1);
    }
}
