// The outpatient centre against the reference server on both databases: what filter mode
// lists and offers, the roads of a double-click and of a saved diagnosis (the form view, the
// default plug-in operation, the inpatient admission) with and without those operations, and
// command 511 with an outpatient number and a card number.

#include "tests/client/OzyClient_Clinic/views/ClinCenterFixture.h"

#include "client/OzyClient_Clinic/views/ClinCenterView.h"

#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/widgets/controls/Editors.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class ClinCenterViewTest : public ClinCenterFixture
{
protected:
    void TearDown() override
    {
        // The view was handed centre.get() by SetOperation, so it is destroyed before the centre
        // it points at.
        view.reset();
        centre.reset();
        ClinCenterFixture::TearDown();
    }
    // Builds the centre and gives it its operation, which collects the plug-ins there are now.
    void Open()
    {
        // reset replaces any earlier view. Looping tests reset the view at the end of each case,
        // so every Open starts from a view built under that case's settings and operations.
        view.reset(CreateView<TClinCenterView>(nullptr));
        // A new centre per Open. The old one is destroyed only after this one exists, and by then
        // its view has already been reset.
        centre = std::make_unique<TBaseOperation>(QStringLiteral("clin_center"));
        view->SetOperation(centre.get());
        // Clears the modal record from building the view, so later checks see only what the test
        // itself triggers.
        rtl::ModalSeam::ClearHistory();
    }
    // The patient of that name current in the list (found by the number search).
    void Focus(const QString& APatientName)
    {
        // ClinIDOf orders by ClinID descending, so the number searched belongs to the newest
        // registration of that name.
        view->NumberEdit()->SetText(ClinIDOf(APatientName));
        view->NumberSearch();
        // The search must leave exactly one row. An ASSERT in a void helper only leaves Focus, so
        // the calling test runs on after the failure is recorded.
        ASSERT_EQ(view->Patients()->RecordCount(), 1) << APatientName.toStdString();
    }
    void Diagnose(const QString& APatientName)
    {
        // Diagnoses every registration of that name, which turns a double-click away from the form
        // and toward the default plug-in.
        Exec(QStringLiteral(
                 "UPDATE Clin_Reg SET ICD10 = 'J00', SickName = '急性鼻咽炎' WHERE PatientName = '%1'")
                 .arg(APatientName));
    }
    // Checks visibility, not enablement. Filter mode hides actions, while enablement is checked
    // separately after Update.
    static bool Shown(TAction* AAction) { return AAction->isVisible(); }

    std::unique_ptr<TBaseOperation> centre;
    std::unique_ptr<TClinCenterView> view;
};

} // namespace

// Each case rewrites the filter parameter, logs in and builds a new view. The same names must
// appear after OpenAll followed by DataQuery, so the query goes back to the mode's own list rather
// than keeping the list OpenAll opened.
TEST_P(ClinCenterViewTest, FilterModeDecidesTheListRefreshingAndAllPatients)
{
    struct Case
    {
        bool Filter;
        const char* User;
        bool AllShown;
        QStringList Names; // the list the view's query shows, by ClinID
    };
    // Today's demo patients: 郑洁 and 冯军 (内科, doctor mz01), 马超 (内科, no doctor), 何丽 (外科).
    const Case cases[] = {
        {false, "mz01", true, {QStringLiteral("郑洁"), QStringLiteral("冯军"), QStringLiteral("马超")}},
        {true, "mz01", false, {QStringLiteral("郑洁"), QStringLiteral("冯军")}},
        {false, "mz02", true, {QStringLiteral("何丽")}},
        {true, "mz02", false, {}}, // nobody of 外科 is mz02's yet
        {true, "mz03", true, {}},  // the special office sees everybody on request
        {false, "mz03", true, {}},
    };
    // All cases share one database, so the parameter is rewritten before each login. The view is
    // reset at the end so that the next Open reads the new mode.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.User) + (c.Filter ? " filter" : " office"));
        SetFilterMode(c.Filter);
        ASSERT_TRUE(LogIn(QString::fromLatin1(c.User)));
        Open();
        EXPECT_EQ(view->FilterMode(), c.Filter);
        // The query action is shown exactly when filter mode is on, for every user.
        EXPECT_EQ(Shown(view->QueryAction()), c.Filter) << "refreshing only in filter mode";
        EXPECT_EQ(Shown(view->AllAction()), c.AllShown);
        EXPECT_FALSE(Shown(view->ExportAction()));
        EXPECT_EQ(Column(view->Patients(), QStringLiteral("PatientName")), c.Names) << "the list as built";
        view->OpenAll();
        view->DataQuery();
        EXPECT_EQ(Column(view->Patients(), QStringLiteral("PatientName")), c.Names) << "the query again";
        view.reset();
    }
}

// OpenAll lists all four demo patients. After RegSign = 1 marks 马超's registration as returned,
// OpenOffice lists only mz01's two patients.
TEST_P(ClinCenterViewTest, TheListActionsOpenTheirLists)
{
    ASSERT_TRUE(LogIn(QStringLiteral("mz01")));
    Open();
    view->OpenAll();
    EXPECT_EQ(Column(view->Patients(), QStringLiteral("PatientName")),
              (QStringList{QStringLiteral("郑洁"), QStringLiteral("冯军"), QStringLiteral("何丽"),
                           QStringLiteral("马超")}))
        << "every office's valid patients of today";
    // A returned registration leaves the lists.
    Exec(QStringLiteral("UPDATE Clin_Reg SET RegSign = 1 WHERE PatientName = '马超'"));
    view->OpenOffice();
    EXPECT_EQ(Column(view->Patients(), QStringLiteral("PatientName")),
              (QStringList{QStringLiteral("郑洁"), QStringLiteral("冯军")}));

    // The history of a patient with an earlier visit under the same card.
    Exec(QStringLiteral("UPDATE Clin_Reg SET CardCode = 'C0012' WHERE ClinID = '202611300001'"));
    // The update gives registration 202611300001 the card C0012. The history of 郑洁 must therefore
    // list that earlier visit before her own ClinID.
    Focus(QStringLiteral("郑洁"));
    // Update refreshes the action's enabled state from the current row before it is read.
    view->HistoryAction()->Update();
    EXPECT_TRUE(view->HistoryAction()->isEnabled());
    view->OpenHistory();
    EXPECT_EQ(Column(view->Patients(), QStringLiteral("ClinID")),
              (QStringList{QStringLiteral("202611300001"), ClinIDOf(QStringLiteral("郑洁"))}));

    // The visit records of the current patient, in one view made on first use.
    Focus(QStringLiteral("冯军"));
    // The pushed Rejected answers the modal that ShowRecords opens, so the test never waits on a
    // window.
    rtl::ModalSeam::PushResult(QDialog::Rejected);
    view->ShowRecords();
    TClinRecordView* records = view->RecordView();
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->ClinID(), ClinIDOf(QStringLiteral("冯军")));
    Focus(QStringLiteral("郑洁"));
    rtl::ModalSeam::PushResult(QDialog::Rejected);
    view->ShowRecords();
    // The second ShowRecords reuses the first record view and only moves it to the newly focused
    // patient's ClinID.
    EXPECT_EQ(view->RecordView(), records);
    EXPECT_EQ(records->ClinID(), ClinIDOf(QStringLiteral("郑洁")));

    // Without a patient neither history nor visit records are offered.
    Exec(QStringLiteral("UPDATE Clin_Reg SET RegSign = 1"));
    view->OpenOffice();
    ASSERT_EQ(view->Patients()->RecordCount(), 0);
    // Every registration is now returned, so with zero rows both actions must be disabled.
    for (TAction* action : {view->HistoryAction(), view->RecordAction()}) {
        action->Update();
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
}

// Only the all-patients and history actions carry BTN_NOTOOLBAR. All four carry BTN_SHOWCAPTION
// and must come before QueryAction in the view's action list.
TEST_P(ClinCenterViewTest, ActionsAreThoseOfThePatientCentre)
{
    ASSERT_TRUE(LogIn(QStringLiteral("mz01")));
    Open();
    struct Case
    {
        TAction* Action;
        const char* Caption;
        const char* Hint;
        bool PopupOnly;
    };
    const Case cases[] = {
        {view->AllAction(), "全部在院", "所有在院患者", true},
        {view->OfficeAction(), "本科在院", "本科在院患者", false},
        {view->HistoryAction(), "挂号历史", "查询历史挂号信息", true},
        {view->RecordAction(), "就诊记录", "查询就诊信息", false},
    };
    const QList<QAction*> actions = view->ViewActions()->ToList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(c.Action->text(), QString::fromUtf8(c.Caption));
        EXPECT_EQ(c.Action->Hint(), QString::fromUtf8(c.Hint));
        EXPECT_EQ((c.Action->Tag() & BTN_NOTOOLBAR) != 0, c.PopupOnly);
        EXPECT_TRUE(c.Action->Tag() & BTN_SHOWCAPTION);
        EXPECT_LT(actions.indexOf(c.Action), actions.indexOf(view->QueryAction()))
            << "before the inherited ones";
    }
    EXPECT_EQ(view->EditAction()->text(), QStringLiteral("写病历"));
    EXPECT_TRUE(view->UseFormForEditing());
    EXPECT_EQ(view->GetPluginFlag(), 0x100);
}

// The expected road follows the cases. An undiagnosed, editable patient gets the form. Otherwise
// the first plug-in is notified if there is one, and with no plug-in nothing happens.
TEST_P(ClinCenterViewTest, DoubleClickWritesTheDiagnosisFirstThenOpensTheDefaultPlugin)
{
    enum Road { Form, Plugin, Nothing };
    struct Case
    {
        const char* Name;
        bool Diagnosed;
        bool Returned; // a returned registration cannot be edited
        int Plugins;
        Road Expected;
    };
    // For example, the case "no diagnosis, not editable" has RegSign = 1, which blocks the form.
    // With two plug-ins, only the first receives the notification.
    const Case cases[] = {
        {"no diagnosis, editable", false, false, 2, Form},
        {"no diagnosis, no plug-in", false, false, 0, Form},
        {"no diagnosis, not editable", false, true, 2, Plugin},
        {"diagnosed", true, false, 2, Plugin},
        {"diagnosed, no plug-in", true, false, 0, Nothing},
        {"not editable, no plug-in", false, true, 0, Nothing},
    };
    ASSERT_TRUE(LogIn(QStringLiteral("mz01")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Exec(QStringLiteral(
                 "UPDATE Clin_Reg SET ICD10 = '', SickName = '', RegSign = %1 WHERE PatientName = '冯军'")
                 .arg(c.Returned ? 1 : 0));
        if (c.Diagnosed)
            Diagnose(QStringLiteral("冯军"));
        operations.clear();
        // The first collected plug-in is the default; the second never hears of a double-click.
        RecordingOperation* first =
            c.Plugins > 0 ? AddOperation(QStringLiteral("stand_in_recipe"), 0x103) : nullptr;
        RecordingOperation* second =
            c.Plugins > 1 ? AddOperation(QStringLiteral("stand_in_fee"), 0x100) : nullptr;
        Open();
        Focus(QStringLiteral("冯军"));
        int forms = 0;
        // Only the Form road pushes an answer. Pending() == 0 afterwards shows the pushed answer
        // was used, and forms == 1 shows that a form view took it.
        if (c.Expected == Form)
            AnswerFormCancel(&forms);
        view->DoubleClick();
        EXPECT_EQ(forms, c.Expected == Form ? 1 : 0);
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0);
        if (first) {
            ASSERT_EQ(first->received.size(), c.Expected == Plugin ? 1u : 0u);
            if (c.Expected == Plugin) {
                EXPECT_EQ(first->received[0].CommandID, iOperationCommand_Notify);
                // Parameter 0 is the view itself, so RecordingOperation stores it as Object and
                // leaves Text empty.
                EXPECT_EQ(first->received[0].Object, view.get()) << "the centre itself as parameter 0";
            }
        }
        if (second) {
            EXPECT_TRUE(second->received.empty());
        }
        view.reset();
    }
}

// A saved form with an inpatient office sends command 511 to hosp_reg. Without hosp_reg, a warning
// naming the ClinID is logged instead. With no office, the default plug-in is notified, and a
// cancelled form saves nothing.
TEST_P(ClinCenterViewTest, ASavedDiagnosisGoesToAdmissionOrToTheDefaultPlugin)
{
    enum Road { Admission, Plugin, Logged, Nothing };
    struct Case
    {
        const char* Name;
        const char* HospOfficeID;
        bool HospReg;
        bool Plugin;
        bool Ok;
        Road Expected;
    };
    const Case cases[] = {
        {"admission office", "2001", true, true, true, Admission},
        {"admission office, no admission operation", "2001", false, true, true, Logged},
        {"no admission office", "", true, true, true, Plugin},
        {"no admission office, no plug-in", "", true, false, true, Nothing},
        {"form cancelled", "2001", true, true, false, Nothing},
    };
    ASSERT_TRUE(LogIn(QStringLiteral("mz01")));
    const QString clinID = ClinIDOf(QStringLiteral("冯军"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clearing ClinDoctorID before each case lets a successful save prove that it writes the
        // logged-in doctor, mz01.
        Exec(QStringLiteral(
                 "UPDATE Clin_Reg SET ICD10 = '', SickName = '', HospOfficeID = '', ClinDoctorID = '' "
                 "WHERE ClinID = '%1'")
                 .arg(clinID));
        operations.clear();
        RecordingOperation* plugin =
            c.Plugin ? AddOperation(QStringLiteral("stand_in_recipe"), 0x100) : nullptr;
        RecordingOperation* hospReg = c.HospReg ? AddOperation(QStringLiteral("hosp_reg"), 0) : nullptr;
        Open();
        Focus(QStringLiteral("冯军"));
        // Cleared per case, so the warning count below covers only this case's DataEdit.
        logged.clear();
        int forms = 0;
        if (c.Ok) {
            const QString office = QString::fromLatin1(c.HospOfficeID);
            AnswerFormOK([office](TCustomData* AData) {
                AData->SetAsString(QStringLiteral("ICD10"), QStringLiteral("J00"));
                AData->SetAsString(QStringLiteral("SickName"), QStringLiteral("急性鼻咽炎"));
                AData->SetAsString(QStringLiteral("HospOfficeID"), office);
            });
        } else {
            AnswerFormCancel(&forms);
        }
        // DataEdit opens the form view. The pushed handler either fills and OKs it or cancels it,
        // and the database is then read directly.
        view->DataEdit();
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0);
        EXPECT_EQ(Text(QStringLiteral("SELECT SickName FROM Clin_Reg WHERE ClinID = '%1'").arg(clinID)),
                  c.Ok ? QStringLiteral("急性鼻咽炎") : QString());
        if (c.Ok) {
            EXPECT_EQ(
                Text(QStringLiteral("SELECT ClinDoctorID FROM Clin_Reg WHERE ClinID = '%1'").arg(clinID)),
                QStringLiteral("mz01"));
        }

        const size_t admissions = hospReg ? hospReg->received.size() : 0;
        EXPECT_EQ(admissions, c.Expected == Admission ? 1u : 0u);
        if (c.Expected == Admission) {
            EXPECT_EQ(hospReg->received[0].CommandID, 511);
            // The admission receives the ClinID as text rather than an object, so
            // RecordingOperation stored it in Text.
            EXPECT_EQ(hospReg->received[0].Text, clinID);
        }
        const size_t plugins = plugin ? plugin->received.size() : 0;
        EXPECT_EQ(plugins, c.Expected == Plugin ? 1u : 0u);
        if (c.Expected == Plugin) {
            EXPECT_EQ(plugin->received[0].CommandID, iOperationCommand_Notify);
            EXPECT_EQ(plugin->received[0].Object, view.get());
        }
        int warnings = 0;
        // Only warnings that mention this ClinID count, so unrelated log lines do not break the
        // expected single warning.
        for (const ClinLogLine& line : logged)
            warnings += line.Type == mtWarning && line.Text.contains(clinID) ? 1 : 0;
        EXPECT_EQ(warnings, c.Expected == Logged ? 1 : 0);
        view.reset();
    }
}

// The same centre answers each case, and every call must show it once more in the main window and
// leave it active.
TEST_P(ClinCenterViewTest, Command511ListsThePatientOfANumberOrACardAndShowsTheCentre)
{
    ASSERT_TRUE(LogIn(QStringLiteral("mz01")));
    Open();
    const QString clinID = ClinIDOf(QStringLiteral("何丽"));
    struct Case
    {
        QString Number;
        QString Expected; // the ClinID listed; empty: none
    };
    // The three inputs are the full number, 何丽's card C0014, and the last four characters of her
    // ClinID. Per the comment on the third case, the number edit completes the short form to
    // today's full number.
    const Case cases[] = {
        {clinID, clinID},
        {QStringLiteral("C0014"), clinID}, // 何丽's card
        {clinID.right(4), clinID},         // the number edit completes today's number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Number.toStdString());
        // The view count is taken per case, so each of the three calls must add exactly one.
        const int shownBefore = m_main->ViewCount();
        view->DoExecute(511, {c.Number});
        EXPECT_EQ(Column(view->Patients(), QStringLiteral("ClinID")),
                  c.Expected.isEmpty() ? QStringList() : QStringList{c.Expected});
        EXPECT_EQ(m_main->ViewCount(), shownBefore + 1);
        EXPECT_EQ(m_main->ActiveView(), view.get());
    }
}

// Every test runs twice, once on SQLite and once on PostgreSQL, with instance names from
// BackendName.
INSTANTIATE_TEST_SUITE_P(Db, ClinCenterViewTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
