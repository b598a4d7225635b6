// The visit records and the patient list of the doctor station against the reference server on
// both databases: ticks that stay in the client, the copy of ticked lines into the current
// visit, the read-only results; the patient list's query by mode, its actions and the doctor
// stamped on a written diagnosis.

#include "tests/client/OzyClient_Clinic/views/ClinDoctorFixture.h"

#include "client/OzyClient_Clinic/views/ClinRecordView.h"
#include "client/OzyClient_Clinic/views/ClinRegPatientView.h"

#include "framework/App_DAView/views/DictIMEDialog.h"

#include "platform/dataaccess/DADataTable.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class ClinRecordViewTest : public ClinDoctorFixture
{
protected:
    void SetUp() override
    {
        ClinDoctorFixture::SetUp();
        // When the base fixture skipped or failed, for example with the database not available,
        // logging in is not tried.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(LogIn(DoctorID));
        // Today's visit number 0003 as a full ClinID, which must be 12 characters.
        today3 = TodayClinID(QStringLiteral("0003"));
        ASSERT_EQ(today3.size(), 12);
    }
    void TearDown() override
    {
        view.reset();
        ClinDoctorFixture::TearDown();
    }
    // Queues a rejected answer so the next modal dialog closes at once.
    static void Cancel()
    {
        rtl::ModalSeam::Push([](rtl::ModalRequest&) -> rtl::ModalAnswer { return {QDialog::Rejected, {}}; });
    }

    QString today3;
    std::unique_ptr<TClinRecordView> view;
};

} // namespace

TEST_P(ClinRecordViewTest, TicksStayInTheClientAndEnableTheCopy)
{
    const int old = AddRecipe(today3, QStringLiteral("1001"), DoctorID);
    const int a = AddLine(old, 1, 1, 2);
    const int b = AddLine(old, 2, 209, 1);
    // A tick that reached the server would fail here.
    FailLineUpdates(a, QStringLiteral("不应写入"));
    view.reset(TClinRecordView::Create(nullptr));
    // A fresh record view queries with flag 4, and its line grid is in mode 0, ticking through
    // SelectFlag.
    EXPECT_EQ(view->RecMaster()->QueryFlag(), 4);
    EXPECT_EQ(view->DetailView()->Mode(), 0);
    EXPECT_EQ(view->DetailView()->MultiSelectField(), QStringLiteral("SelectFlag"));
    EXPECT_TRUE(view->DetailView()->ToolBarGroup()->Visible());
    view->OpenFor(today3);
    ASSERT_TRUE(view->RecMaster()->Locate(QStringLiteral("RecipeID"), old));
    TcdRecDetail* lines = view->RecDetail();
    ASSERT_EQ(lines->RecordCount(), 2);

    // The steps run in order on the same lines: tick a gives 1, select all gives 2, invert gives
    // 0, and tick b gives 1.
    struct Step
    {
        const char* name;
        std::function<void()> run;
        int ticked;
    } steps[] = {
        {"nothing yet", [] {}, 0},
        {"tick the first",
         [&] {
             ASSERT_TRUE(lines->Locate(QStringLiteral("RecDetailID"), a));
             view->DetailView()->ToggleMultiSelectField();
         },
         1},
        {"select all", [&] { view->DetailView()->SelectAll(); }, 2},
        {"invert", [&] { view->DetailView()->SelectInverse(); }, 0},
        {"tick the second",
         [&] {
             ASSERT_TRUE(lines->Locate(QStringLiteral("RecDetailID"), b));
             view->DetailView()->ToggleMultiSelectField();
         },
         1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.run();
        EXPECT_EQ(view->TickedCount(), s.ticked);
        view->CopyAction()->Update();
        EXPECT_EQ(view->CopyAction()->isEnabled(), s.ticked > 0);
        EXPECT_FALSE(lines->Table()->HasChanges()) << "nothing waits to be sent";
    }
    // After the last step only b is ticked, so the id list is just b's number.
    EXPECT_EQ(view->TickedDetailIDs(), QString::number(b));
    // The lines keep their order, 1 for a and 2 for b.
    EXPECT_EQ(Order(old), (QStringList{QStringLiteral("1:%1").arg(a), QStringLiteral("2:%1").arg(b)}));
}

TEST_P(ClinRecordViewTest, CopyingTakesTheTickedLinesIntoTheCurrentVisit)
{
    const int old = AddRecipe(today3, QStringLiteral("1001"), DoctorID);
    AddLine(old, 1, 1, 2);
    const int b = AddLine(old, 2, 209, 3);
    view.reset(TClinRecordView::Create(nullptr));
    view->OpenFor(today3);
    ASSERT_TRUE(view->RecMaster()->Locate(QStringLiteral("RecipeID"), old));
    ASSERT_TRUE(view->RecDetail()->Locate(QStringLiteral("RecDetailID"), b));
    view->DetailView()->ToggleMultiSelectField();
    // Returns the new prescription's RecipeID. It must be positive and must differ from the
    // source.
    const int copied = view->CopyRecipe();
    EXPECT_GT(copied, 0);
    EXPECT_NE(copied, old);
    // The copy belongs to the current visit (today3) and records mz02 as its recorder.
    EXPECT_EQ(Text(QStringLiteral("SELECT ClinID || '|' || CountOpID FROM Clin_RecMaster WHERE RecipeID = %1")
                       .arg(copied)),
              today3 + QStringLiteral("|mz02"));
    EXPECT_EQ(Text(QStringLiteral(
                       "SELECT FeeID || '|' || CAST(Quan AS INTEGER) FROM Clin_RecDetail WHERE RecipeID = %1")
                       .arg(copied)),
              QStringLiteral("209|3"));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Clin_RecDetail WHERE RecipeID = %1").arg(copied)), 1);
    EXPECT_EQ(LoggedTexts(1).last(), QStringLiteral("处方复制成功|%1").arg(copied));
}

TEST_P(ClinRecordViewTest, ResultsOpenForTheCurrentPrescriptionAndShowReadOnly)
{
    view.reset(TClinRecordView::Create(nullptr));
    // The demo visit 202611300004 holds prescription 4, which has results of all three kinds.
    view->OpenFor(QStringLiteral("202611300004"));
    ASSERT_TRUE(view->RecMaster()->Locate(QStringLiteral("RecipeID"), 4));
    const QString form = Text(QStringLiteral("SELECT ItemApplyID FROM Clin_RecMaster WHERE RecipeID = 4"));
    struct Case
    {
        const char* name;
        std::function<void()> show;
        TCustomData* data;
        QString count; // how many rows the server holds for the prescription
    } cases[] = {
        {"LIS", [&] { view->ShowLIS(); }, view->LISData(),
         QStringLiteral("SELECT COUNT(*) FROM Clin_RecCheck_LIS WHERE PatientID = '202611300004'")},
        {"PACS", [&] { view->ShowPACS(); }, view->PACSData(),
         QStringLiteral("SELECT COUNT(*) FROM Clin_RecCheck_PACS WHERE ItemApplyID = '%1'").arg(form)},
        {"treatment", [&] { view->ShowChecks(); }, view->CheckData(),
         QStringLiteral("SELECT COUNT(*) FROM Clin_RecCheck WHERE RecipeID = 4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cancel();
        c.show();
        // The queued rejection is used up, which shows each result list opened in a modal dialog.
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0) << "shown in the dictionary dialog";
        // Each list holds every row the server has for the current prescription, by its own key
        // (patient, application form or recipe).
        EXPECT_EQ(c.data->RecordCount(), Int(c.count));
        EXPECT_FALSE(DictIME()->Busy());
    }
    EXPECT_GT(view->PACSData()->RecordCount(), 0) << "the demo has an image for this form";
}

TEST_P(ClinRecordViewTest, ThePatientListAsksByModeAndStampsTheDoctorOnADiagnosis)
{
    struct Case
    {
        int mode;
        int queryFlag;
        bool editing;
        bool refresh;
    } cases[] = {{1, 0, true, false}, {0, 8, false, true}};
    int doctorRows = -1, cashierRows = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::unique_ptr<TClinRegPatientView> list(TClinRegPatientView::Create(nullptr, c.mode));
        EXPECT_EQ(list->ViewGroup()->Caption(), QStringLiteral("患者列表"));
        EXPECT_EQ(list->Editing(), c.editing);
        EXPECT_EQ(list->QueryAction()->isVisible(), c.refresh);
        EXPECT_FALSE(list->ExportAction()->isVisible());
        EXPECT_FALSE(list->PrintAction()->isVisible());
        EXPECT_TRUE(list->UseFormForEditing());
        if (c.editing) {
            EXPECT_EQ(list->EditAction()->text(), QStringLiteral("写诊断"));
        }
        list->DataQuery();
        TCustomData* data = list->PatientData();
        EXPECT_EQ(data->ParamValue(QStringLiteral("QueryFlag")).toInt(), c.queryFlag);
        EXPECT_EQ(data->ParamValue(QStringLiteral("OfficeID")).toString(), QStringLiteral("1002"));
        (c.mode == 1 ? doctorRows : cashierRows) = data->RecordCount();
        if (c.mode == 1) {
            ASSERT_TRUE(data->Locate(QStringLiteral("ClinID"), today3));
            data->Edit();
            // mz01 is written here, yet after Save the row carries the logged-in doctor, so the
            // save stamps the doctor itself.
            data->SetAsString(QStringLiteral("ClinDoctorID"), QStringLiteral("mz01"));
            data->SetAsString(QStringLiteral("ICD10"), QStringLiteral("J06.9"));
            data->SetAsString(QStringLiteral("SickName"), QStringLiteral("上呼吸道感染"));
            data->Save();
            EXPECT_EQ(data->AsString(QStringLiteral("ClinDoctorID")), DoctorID);
        }
    }
    EXPECT_GT(doctorRows, 0);
    // Both lists are filtered by office 1002, and the cashier's flag may only narrow it.
    EXPECT_LE(cashierRows, doctorRows) << "the cashier's patients are some of the office's";
}

INSTANTIATE_TEST_SUITE_P(Db, ClinRecordViewTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
