// The doctor station against the reference server on both databases: how a number, command 3,
// command 511 and the embedded mode open a patient; what a move of the focused prescription
// sets; the herbal doses; the doctor check; adding agreed prescriptions (with the merge rule)
// and application forms; adjusting days; moving lines with a refused second write; saving a
// template; and a doctor's day end to end with a second doctor's edit refused by the server.

#include "tests/client/OzyClient_Clinic/views/ClinDoctorFixture.h"

#include "client/OzyClient_Base/core/BaseFeeGroup.h"
#include "client/OzyClient_Base/core/BaseRecipeGroup.h"
#include "client/OzyClient_Base/core/BaseRecipeType.h"
#include "client/OzyClient_Clinic/views/ClinRecDetailView.h"
#include "client/OzyClient_Clinic/views/ClinRecMasterView.h"

#include "framework/App_DAView/views/DictIMEDialog.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// A station whose program was started with a chosen number of command-line parameters.
class TParamStation : public TClinDoctorStation
{
public:
    using TClinDoctorStation::TClinDoctorStation;
    // Parameter count the station reports; tests set it before DoExecute, because command 511
    // opens a number only when the count is not 3.
    int params = 0;

protected:
    // Replaces the station's own count so a test can mimic a program started with 0, 2, 3 or 4
    // command-line parameters without changing the process arguments.
    int CommandLineParamCount() const override { return params; }
};

// Every station test logs in as mz02, finds today's visit ending in 0003, and builds a new station
// per scenario; each TEST_P runs once against SQLite and once against PostgreSQL.
class ClinDoctorStationTest : public ClinDoctorFixture
{
protected:
    void SetUp() override
    {
        ClinDoctorFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Logging in as the doctor with the prescription right makes mz02 the user, operator and
        // doctor that the ownership and merge checks below compare against.
        ASSERT_TRUE(LogIn(DoctorID));
        today3 = TodayClinID(QStringLiteral("0003"));
        // Visit numbers here are twelve characters long, like oldDay; anything else means the demo
        // data lacks a visit ending in 0003 and every test would be meaningless.
        ASSERT_EQ(today3.size(), 12);
    }
    void TearDown() override
    {
        // The station is released before the base fixture's teardown runs, so it never outlives
        // the services and tables that fixture set up.
        station.reset();
        ClinDoctorFixture::TearDown();
    }
    void Open(const QString& clinID)
    {
        // Each call builds a new station; a station kept from an earlier Open is destroyed when
        // the unique_ptr is reassigned.
        station = NewStation();
        station->OpenPatient(clinID);
        // Clears the modal requests made while opening, so a test's later checks on ModalSeam see
        // only the dialogs its own actions raised.
        rtl::ModalSeam::ClearHistory();
    }
    TClinRecMasterView* List() { return station->RecMasterView(); }
    // False when the view has no column for the field, so a missing column reads as not editable.
    bool ColumnEditing(TTableGridDataView* view, const QString& field)
    {
        TcxGridColumn* column = view->TableView()->GetColumnByFieldName(field);
        return column && column->Options().Editing;
    }
    // The header columns the user may edit, in grid order; tests sort the result before comparing
    // with the expected herbal or other header list.
    QStringList EditableHeaderFields()
    {
        QStringList names;
        TcxGridDBTableView* view = List()->TableView();
        for (int i = 0; i < view->ColumnCount(); ++i)
            if (view->Columns(i)->Options().Editing)
                names << view->Columns(i)->FieldName();
        return names;
    }
    // Puts the agreed-prescription dialog on a group and ticks its lines (all: every line).
    void PickGroup(int groupID, bool merge, bool blank = false)
    {
        // Asking for the dialog here makes it exist, so the checks of HasRecipeGroupDialog
        // elsewhere depend on whether this helper ran.
        TBaseRecipeGroupDialog* dialog = List()->RecipeGroupDialog();
        const QString type = Text(
            QStringLiteral("SELECT RecTypeID FROM Base_RecipeGroupMaster WHERE GroupID = %1").arg(groupID));
        // The group's type is read from the server and located before the group; if either Locate
        // fails, the ASSERT ends the helper and fails the test at once.
        ASSERT_TRUE(dialog->RecipeType()->Locate(QStringLiteral("RecTypeID"), type, {}));
        ASSERT_TRUE(dialog->GroupMaster()->Locate(QStringLiteral("GroupID"), groupID, {}));
        dialog->MergeBox()->setChecked(merge);
        // With blank set, the dialog is switched to a prescription with no lines, which
        // AddRecipeGroup then adds under the type's name.
        if (blank)
            dialog->DoBlankRecipe();
    }
    int Recipes(const QString& clinID)
    {
        // Only rows with RecSign = 0 are counted, so prescriptions marked otherwise do not change
        // the count the tests compare.
        return Int(QStringLiteral("SELECT COUNT(*) FROM Clin_RecMaster WHERE ClinID = '%1' AND RecSign = 0")
                       .arg(clinID));
    }
    int Lines(int recipeID)
    {
        return Int(QStringLiteral("SELECT COUNT(*) FROM Clin_RecDetail WHERE RecipeID = %1").arg(recipeID));
    }

    // Latest visit number ending in 0003, read once per test in SetUp.
    QString today3;
    // Null until Open or NewStation; TearDown resets it and the second-doctor test resets it by
    // hand before logging in again.
    std::unique_ptr<TClinDoctorStation> station;
};

} // namespace

// Pure decision table, no database: each case changes one or two fields of a merging baseline and
// states the outcome DecideRecipeMerge must give.
TEST(ClinRecipeMerge, TheLinesJoinTheCurrentPrescriptionOnlyOfTheSameTypeDoctorAndOperator)
{
    using D = TRecipeMergeDecision;
    TRecipeMergeCase base;
    base.MergeBox = true;
    base.HasCurrent = true;
    base.PickedRecTypeID = base.CurrentRecTypeID = QStringLiteral("1001");
    base.DoctorID = base.CurrentDoctorID = QStringLiteral("mz02");
    // Operator differs from the user only in case ("MZ02" against "mz02"), yet the baseline still
    // merges, so the operator comparison ignores case.
    base.CurrentCountOpID = QStringLiteral("MZ02");
    base.UserID = QStringLiteral("mz02");
    struct Case
    {
        const char* name;
        std::function<void(TRecipeMergeCase&)> change;
        D expected;
    } cases[] = {
        {"all conditions, operator ignoring case", [](TRecipeMergeCase&) {}, D::Merge},
        {"box not ticked", [](TRecipeMergeCase& c) { c.MergeBox = false; }, D::NewHeader},
        {"no current prescription", [](TRecipeMergeCase& c) { c.HasCurrent = false; }, D::NewHeader},
        {"herbal pick", [](TRecipeMergeCase& c) { c.PickedHerbal = true; }, D::NewHeader},
        {"other type", [](TRecipeMergeCase& c) { c.PickedRecTypeID = QStringLiteral("1020"); }, D::NewHeader},
        {"other doctor", [](TRecipeMergeCase& c) { c.CurrentDoctorID = QStringLiteral("mz01"); },
         D::NewHeader},
        {"another operator's", [](TRecipeMergeCase& c) { c.CurrentCountOpID = QStringLiteral("mz01"); },
         D::Refuse},
        {"another operator's, other doctor",
         [](TRecipeMergeCase& c) {
             c.CurrentCountOpID = QStringLiteral("mz01");
             c.CurrentDoctorID = QStringLiteral("mz01");
         },
         D::NewHeader},
    };
    // Cases run in table order, each starting from a fresh copy of the baseline, so one case's
    // change never leaks into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecipeMergeCase input = base;
        c.change(input);
        // Read together, the last two cases show that a different doctor yields a new header
        // before the operator is checked: only another operator's prescription of the same doctor
        // is refused.
        EXPECT_EQ(DecideRecipeMerge(input), c.expected);
    }
}

// One station is reused across every number, so each case also proves that a failed open clears
// the patient left by the case before it.
TEST_P(ClinDoctorStationTest, ANumberOpensByItsLengthAndDay)
{
    const QString oldDay = QStringLiteral("202611300001");
    // ItemApplyID of demo prescription 10, an application-form number; opening by it is expected
    // to show its visit, today3.
    const QString form = Text(QStringLiteral("SELECT ItemApplyID FROM Clin_RecMaster WHERE RecipeID = 10"));
    ASSERT_FALSE(form.isEmpty());
    struct Case
    {
        QString number;
        bool today;
        QString opened; // the ClinID shown, "" none
    } cases[] = {
        {today3, true, today3},
        {today3, false, today3},
        {oldDay, true, QString()},
        {oldDay, false, oldDay},
        {form, true, today3},
        {form, false, today3},
        {QStringLiteral("nothing"), false, QString()},
    };
    // A fresh station must not load every prescription before any patient is chosen; an inactive
    // table counts as empty.
    station = NewStation();
    EXPECT_EQ(station->RecMaster()->Table()->Active() ? station->RecMaster()->RecordCount() : 0, 0)
        << "before a patient the list is empty, not every prescription";
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.number + QString::fromUtf8(c.today ? " today" : " any day")).toStdString());
        // OpenPatientToday accepts only today's numbers, so oldDay opens nothing there but opens
        // through OpenPatient.
        c.today ? station->OpenPatientToday(c.number) : station->OpenPatient(c.number);
        EXPECT_EQ(station->Reg()->GetClinID(), c.opened);
        EXPECT_EQ(station->RecMaster()->ClinID(), c.opened);
        const QString name =
            c.opened.isEmpty()
                ? QString()
                : Text(QStringLiteral("SELECT PatientName FROM Clin_Reg WHERE ClinID = '%1'").arg(c.opened));
        // The caption: the patient's fields of "PatientInfoFields", two spaces apart.
        const QString caption = List()->ViewGroup()->Caption();
        const QString fields =
            station->Reg()->Table()->CustomAttributes().Values(QStringLiteral("PatientInfoFields"));
        // Expected caption is the registration's own record text over the fields listed in
        // PatientInfoFields, joined by two spaces, or empty when nothing opened.
        EXPECT_EQ(caption, c.opened.isEmpty() ? QString()
                                              : station->Reg()->GetRecordText(fields, QStringLiteral("  ")));
        // Two spaces appear only when a patient is shown; an empty caption has no separator.
        EXPECT_EQ(caption.contains(QStringLiteral("  ")), !c.opened.isEmpty());
        if (!name.isEmpty()) {
            EXPECT_TRUE(caption.contains(name)) << caption.toStdString();
        }
        // The list holds exactly the visit's prescriptions counted on the server, or none when the
        // open failed.
        EXPECT_EQ(station->RecMaster()->RecordCount(), c.opened.isEmpty() ? 0 : Recipes(c.opened));
    }
}

// Command 3 receives a variant; only a data view whose data has a current registration row opens
// that patient and shows the station.
TEST_P(ClinDoctorStationTest, CommandThreeOpensTheCallersCurrentPatientOnly)
{
    // A plain grid view stands in for the calling list; regs is its data, opened with no number so
    // it starts without a current row.
    auto caller = std::unique_ptr<TTableGridDataView>(CreateView<TTableGridDataView>(nullptr));
    auto regs = std::make_unique<TcdClinReg>(nullptr);
    caller->SetViewData(regs.get());
    regs->Open(); // no number: an empty list
    station = NewStation();
    struct Case
    {
        const char* name;
        std::function<rtl::Variant()> param;
        QString opened;
        int shown;
    } cases[] = {
        {"a list without a current row", [&] { return rtl::VarFromObject(caller.get()); }, QString(), 0},
        {"no object", [] { return rtl::Variant(42); }, QString(), 0},
        {"the data, not a view", [&] { return rtl::VarFromObject(regs.get()); }, QString(), 0},
        {"a list on a patient",
         [&] {
             // Evaluated only when this case runs, after the three failing cases, so those see the
             // list still empty.
             regs->OpenValidByClinID(today3);
             return rtl::VarFromObject(caller.get());
         },
         today3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The notify command takes the caller as its single parameter; the station's registration
        // must match the caller's current row.
        station->DoExecute(iOperationCommand_Notify, {c.param()});
        EXPECT_EQ(station->Reg()->Table()->Active() ? station->Reg()->GetClinID() : QString(), c.opened);
        // Main view count shows whether the station put itself on screen: zero for every refused
        // parameter, one after the successful open.
        EXPECT_EQ(m_main->ViewCount(), c.shown);
    }
}

// Command 511 opens by visit number; with exactly three command-line parameters it leaves the
// station without a patient but still shows it.
TEST_P(ClinDoctorStationTest, CommandFiveElevenOpensUnlessStartedWithThreeParameters)
{
    for (int params : {0, 2, 3, 4}) {
        SCOPED_TRACE(params);
        auto view = std::unique_ptr<TParamStation>(CreateView<TParamStation>(nullptr));
        view->params = params;
        const int before = m_main->ViewCount();
        view->DoExecute(ExecOpenByClinID, {today3});
        // Only the count 3 is special: 0, 2 and 4 all open today3.
        EXPECT_EQ(view->RecMaster()->ClinID(), params == 3 ? QString() : today3);
        EXPECT_EQ(m_main->ViewCount(), before + 1) << "shown in either case";
    }
}

// With three parameters and a host widget in the second argument, the station docks into that
// widget and opens the given number exactly, even one from an old day.
TEST_P(ClinDoctorStationTest, EmbeddedTheStationDocksIntoAHostWidgetAndOpensTheExactNumber)
{
    // No main view, as when the station is embedded in another program's window.
    AppCore->SetMainView(nullptr);
    const QString oldDay = QStringLiteral("202611300001");
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        QWidget host;
        auto view = std::unique_ptr<TParamStation>(CreateView<TParamStation>(nullptr));
        view->params = 3;
        // Third parameter chooses whether the embedded lists allow adding and editing; the loop
        // checks both values.
        view->DoExecute(ExecOpenByClinID, {oldDay, rtl::VarFromObject(&host), editing});
        EXPECT_EQ(view->parentWidget(), &host);
        EXPECT_EQ(view->Reg()->GetClinID(), oldDay);
        EXPECT_EQ(view->RecMaster()->ClinID(), oldDay);
        for (TCustomDataView* list : {static_cast<TCustomDataView*>(view->RecMasterView()),
                                      static_cast<TCustomDataView*>(view->RecDetailView())}) {
            // Toolbar visibility, inserting and editing of both the header and line lists all
            // follow the editing flag.
            EXPECT_EQ(list->ToolBarGroup()->Visible(), editing);
            EXPECT_EQ(list->Inserting(), editing);
            EXPECT_EQ(list->Editing(), editing);
        }
        // Detaches the station so only the unique_ptr deletes it, whatever order host and view are
        // destroyed in.
        view->setParent(nullptr); // the host goes first
    }
    // A reference to no widget, or to one already freed, leaves the station where it was.
    auto data = std::make_unique<TcdClinReg>(nullptr);
    // A widget deleted right after its reference is taken, so the variant points at freed memory.
    auto* gone = new QWidget;
    const rtl::Variant freed = rtl::VarFromObject(gone);
    delete gone;
    // Three references that are not a live widget: a data object, a freed widget and a plain
    // number; none may dock the station or open the patient.
    for (const rtl::Variant& host : {rtl::VarFromObject(data.get()), freed, rtl::Variant(12345)}) {
        auto view = std::unique_ptr<TParamStation>(CreateView<TParamStation>(nullptr));
        view->params = 3;
        view->DoExecute(ExecOpenByClinID, {oldDay, host, true});
        EXPECT_EQ(view->parentWidget(), nullptr);
        EXPECT_FALSE(view->Reg()->Table()->Active() && view->Reg()->RecordCount() > 0);
    }
}

// Each prescription kind sets which line columns show, whether quantity is typed, which header
// fields are editable and whether lines edit on focus.
TEST_P(ClinDoctorStationTest, TheFocusedPrescriptionSetsColumnsQuanEditingHeaderFieldsAndOwnership)
{
    // mz02's own western and herbal ones, a form, and a herbal one of "MZ02" (not exactly the user).
    const int western = AddRecipe(today3, QStringLiteral("1001"), DoctorID);
    const int herbal = AddRecipe(today3, QStringLiteral("1101"), DoctorID, 7);
    const int form = AddRecipe(today3, QStringLiteral("3001"), DoctorID);
    // Operator "MZ02" differs from the user only in case; unlike the merge rule, ownership for
    // editing treats this prescription as someone else's.
    const int otherCase = AddRecipe(today3, QStringLiteral("1101"), QStringLiteral("MZ02"), 7);
    Open(today3);
    TcdRecDetail* lines = station->RecDetail();
    // Column lists the line table carries as custom attributes: one for herbal, one for ordinary
    // and one for forms.
    const QString zy = lines->Table()->CustomAttributes().Values(QStringLiteral("ZYVisibleFields"));
    const QString normal = lines->Table()->CustomAttributes().Values(QStringLiteral("NormalVisibleFields"));
    const QString fyp = lines->Table()->CustomAttributes().Values(QStringLiteral("FYPVisibleFields"));
    ASSERT_FALSE(zy.isEmpty());
    struct Case
    {
        int recipeID;
        QString fields;
        bool quanEditable;
        QStringList header;
        bool autoEdit;
    } cases[] = {
        {herbal, zy, false, TClinRecMasterView::HerbalHeaderFields(), true},
        {western, normal, true, TClinRecMasterView::OtherHeaderFields(), true},
        {form, fyp, true, TClinRecMasterView::OtherHeaderFields(), false},
        {otherCase, zy, false, TClinRecMasterView::HerbalHeaderFields(), false},
        {10, fyp, true, TClinRecMasterView::OtherHeaderFields(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipeID);
        // Moving the focused prescription is what drives all the checks below; nothing else is
        // touched between cases.
        ASSERT_TRUE(station->RecMaster()->Locate(QStringLiteral("RecipeID"), c.recipeID));
        QStringList shown = station->RecDetailView()->GetVisibleFields().split(u',');
        // Attribute lists may use commas or semicolons, while the view reports commas only, hence
        // the split on both and sorting before comparing.
        QStringList listed = c.fields.split(QRegularExpression(QStringLiteral("[;,]")));
        shown.sort();
        listed.sort();
        EXPECT_EQ(shown, listed);
        EXPECT_EQ(station->RecDetailView()->QuanEditing(), c.quanEditable);
        QStringList expected = c.header;
        QStringList editable = EditableHeaderFields();
        expected.sort();
        editable.sort();
        EXPECT_EQ(editable, expected);
        // Lines edit on focus only for mz02's own prescriptions that are not forms; the other
        // operator's herbal one and demo prescription 10 do not.
        EXPECT_EQ(station->RecDetailView()->AutoEdit(), c.autoEdit);
        // Item pick-list parameters follow the focused prescription's type and the open visit.
        EXPECT_EQ(
            List()->FeeItems()->ParamValue(QStringLiteral("RecTypeID")).toString(),
            Text(QStringLiteral("SELECT RecTypeID FROM Clin_RecMaster WHERE RecipeID = %1").arg(c.recipeID)));
        EXPECT_EQ(List()->FeeItems()->ParamValue(QStringLiteral("ClinID")).toString(), today3);
    }
}

// The CheckSign column shows a review's name for codes 0, 1 and 2 rather than the stored number.
TEST_P(ClinDoctorStationTest, TheReviewColumnShowsTheReviewsNameNotItsCode)
{
    struct Case
    {
        int checkSign;
        const char* shown;
    };
    // Each code gets its own new prescription, so codes and rows pair up by index in recipes.
    const Case cases[] = {{0, "未审方"}, {1, "审方通过"}, {2, "审方拒绝"}};
    std::vector<int> recipes;
    for (const Case& c : cases) {
        recipes.push_back(AddRecipe(today3, QStringLiteral("1001"), DoctorID));
        Exec(QStringLiteral("UPDATE Clin_RecMaster SET CheckSign = %1 WHERE RecipeID = %2")
                 .arg(c.checkSign)
                 .arg(recipes.back()));
    }
    Open(today3);
    TcxGridColumn* column = List()->TableView()->GetColumnByFieldName(QStringLiteral("CheckSign"));
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(column->Visible());
    EXPECT_EQ(column->Caption(), QStringLiteral("审方结果"));
    TcdRecMaster* master = station->RecMaster();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].checkSign);
        ASSERT_TRUE(master->Locate(QStringLiteral("RecipeID"), recipes[i]));
        EXPECT_EQ(EditDisplayText(column->Properties(),
                                  master->Table()->FieldByName(QStringLiteral("CheckSign")),
                                  master->AsVariant(QStringLiteral("CheckSign"))),
                  QString::fromUtf8(cases[i].shown));
    }
    // A review stored by the review plug-in shows its name at once.
    ASSERT_TRUE(master->Locate(QStringLiteral("RecipeID"), recipes[0]));
    // Changing the stored code through the data object must change the displayed name without
    // reopening the patient.
    master->SetCheckSign(2);
    EXPECT_EQ(EditDisplayText(column->Properties(), master->Table()->FieldByName(QStringLiteral("CheckSign")),
                              master->AsVariant(QStringLiteral("CheckSign"))),
              QStringLiteral("审方拒绝"));
}

// A herbal line's quantity is its per-dose amount times the prescription's doses; a western line
// ignores ZYQuan.
TEST_P(ClinDoctorStationTest, AHerbalLineTakesItsQuantityFromTheDosesAndANewOneNeedsThem)
{
    const int herbal = AddRecipe(today3, QStringLiteral("1101"), DoctorID, 7);
    const int western = AddRecipe(today3, QStringLiteral("1001"), DoctorID, 7);
    AddLine(herbal, 1, 20003, 63);
    AddLine(western, 1, 1, 2);
    Open(today3);
    struct Case
    {
        int recipeID;
        double zyQuan;
        double quan; // afterwards
    } cases[] = {{herbal, 9, 63}, {herbal, 4, 28}, {western, 4, 2}};
    // Herbal prescription has 7 doses: ZYQuan 9 gives 9 x 7 = 63 and ZYQuan 4 gives 28, while the
    // western line stays at 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipeID);
        ASSERT_TRUE(station->RecMaster()->Locate(QStringLiteral("RecipeID"), c.recipeID));
        TcdRecDetail* lines = station->RecDetail();
        ASSERT_EQ(lines->RecordCount(), 1);
        lines->Edit();
        lines->SetAsFloat(QStringLiteral("ZYQuan"), c.zyQuan);
        EXPECT_DOUBLE_EQ(lines->AsFloat(QStringLiteral("Quan")), c.quan);
        // Cancel keeps the server rows unchanged, so the next case starts from the same line.
        lines->Table()->Cancel();
    }
    // Without doses a herbal prescription takes no new line.
    Exec(QStringLiteral("UPDATE Clin_RecMaster SET Quan = 0 WHERE RecipeID = %1").arg(herbal));
    // Reopening reloads the header so the station sees zero doses written straight to the
    // database.
    station->OpenPatient(today3);
    ASSERT_TRUE(station->RecMaster()->Locate(QStringLiteral("RecipeID"), herbal));
    // The insert is refused with a message and the line table stays in browse state, so no
    // half-made line is left.
    EXPECT_EQ(ErrorOf([&] { station->RecDetailView()->DataInsert(); }), QStringLiteral("中药处方请输入帖数"));
    EXPECT_EQ(station->RecDetail()->Table()->State(), da::TDatasetState::dsBrowse);
}

// Adding an item puts the new line's focus in its name column, and letters typed fast open the
// item pop-up with all of them in its filter.
TEST_P(ClinDoctorStationTest, NewItemStartsTheLineInItsNameWhereABurstOfLettersFindsTheItem)
{
    const int western = AddRecipe(today3, QStringLiteral("1001"), DoctorID);
    const int herbal = AddRecipe(today3, QStringLiteral("1101"), DoctorID, 7);
    Open(today3);
    station->resize(1300, 700);
    station->show();
    // Key events are posted to the window later, so it must be shown and active for them to reach
    // the focused editor.
    QApplication::setActiveWindow(station.get());
    // Three rounds of event processing let queued key events, timers and focus changes take effect
    // before the checks.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    // The first drug (by code) whose pinyin initials begin with the letters, as the server
    // offers them first.
    const auto firstDrug = [this](const char* pinyin) {
        // Expected item: lowest FeeID among items with FeeSign 1, not stopped, whose upper-cased
        // pinyin code starts with the typed letters.
        return Text(
            QStringLiteral("SELECT FeeName FROM Base_ItemInfo WHERE FeeSign = 1 AND StopSign <> '7' AND "
                           "upper(PyCode) LIKE '%1%' ORDER BY FeeID")
                .arg(QString::fromLatin1(pinyin).toUpper()));
    };
    struct Case
    {
        int recipeID;
        const char* typed;
    } cases[] = {{western, "amxl"}, {herbal, "ds"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString item = firstDrug(c.typed);
        ASSERT_FALSE(item.isEmpty());
        ASSERT_TRUE(station->RecMaster()->Locate(QStringLiteral("RecipeID"), c.recipeID));
        settle();
        TClinRecDetailView* view = station->RecDetailView();
        TcdRecDetail* lines = station->RecDetail();
        ASSERT_EQ(view->InsertAction()->text(), QStringLiteral("新增项目(F8)"));
        // Calls the same code the F8 action runs, after checking the action's text.
        view->DataInsert(); // what the action runs
        settle();
        ASSERT_EQ(lines->Table()->State(), da::TDatasetState::dsInsert) << "a new line began";
        ASSERT_NE(view->TableView()->FocusedColumn(), nullptr);
        EXPECT_EQ(view->TableView()->FocusedColumn()->FieldName(), QStringLiteral("FeeName"))
            << "not 序号 nor 组号: the new line starts in its item's name";
        EXPECT_TRUE(view->TableView()->IsEditing());

        // The letters typed in one burst at the window, faster than the station reads them;
        // the item pop-up they open is answered with Enter in its filter.
        QString filterSeen;
        // Answers the pop-up's modal run: a zero timer fires inside that run, reads the filter,
        // presses Enter, and cancels if Enter left no result, so the run always ends.
        rtl::ModalSeam::Push([&filterSeen, settle](rtl::ModalRequest& r) {
            QWidget* window = r.window;
            QTimer::singleShot(0, window, [&filterSeen, settle, window] {
                QApplication::setActiveWindow(window);
                settle();
                filterSeen = DictIME()->DataView()->FilterText();
                QTest::keyClick(DictIME()->DataView()->FilterEdit()->LineEdit(), Qt::Key_Return);
                if (DictIME()->ModalResult() == mrNone)
                    DictIME()->DialogCancelClick();
            });
            // Returns the real modal result, so the station handles the pick as if the user had
            // made it.
            return rtl::ModalAnswer{r.run(), {}};
        });
        // Each letter is posted as a press and a release before any is processed, which is the
        // burst the station must not lose letters from.
        for (const char* k = c.typed; *k; ++k)
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(
                    station->windowHandle(),
                    new QKeyEvent(type, QTest::asciiToKey(*k), Qt::NoModifier, QString(QLatin1Char(*k))));
        settle();
        // Zero pending means the pushed answer was used, so the letters did open the pop-up.
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0) << "the letters opened the item pop-up";
        EXPECT_EQ(filterSeen, QString::fromLatin1(c.typed)) << "every letter in the item pop-up's filter";
        EXPECT_EQ(lines->AsString(QStringLiteral("FeeName")), item);
        // Only cancels when the line is still being edited, so a browse-state table is left as is.
        if (lines->Table()->State() != da::TDatasetState::dsBrowse)
            lines->Table()->Cancel();
    }
}

// CheckDoctor finds the user's own doctor record, or asks the user to pick one; the case without a
// row also checks that cancelling the pick adds nothing.
TEST_P(ClinDoctorStationTest, TheDoctorCheckFindsTheUsersRecordOrLetsThemPickOne)
{
    for (bool hasRow : {true, false}) {
        SCOPED_TRACE(hasRow);
        if (!hasRow)
            Exec(QStringLiteral("DELETE FROM Sys_ClinicDoctor WHERE DoctorID = 'mz02'"));
        // Closes the cached doctor table so the next check reads the server again and sees the
        // deleted row.
        DataContainer->Items(QStringLiteral("Sys_ClinicDoctor"))->Close();
        Open(today3);
        const int before = Recipes(today3);
        // The pick dialog, when it comes, is cancelled.
        rtl::ModalSeam::Push([](rtl::ModalRequest&) -> rtl::ModalAnswer { return {QDialog::Rejected, {}}; });
        // The answer pushed before this call rejects any pick dialog, so without a row no doctor
        // is chosen.
        const bool found = List()->CheckDoctor();
        EXPECT_EQ(found, hasRow);
        // With a row the answer is left unused; without one the dialog consumed it.
        EXPECT_EQ(rtl::ModalSeam::Pending(), hasRow ? 1 : 0) << "asked only without a row";
        rtl::ModalSeam::ClearPending();
        if (found) {
            EXPECT_EQ(List()->Doctors()->AsString(QStringLiteral("DoctorID")), DoctorID);
            EXPECT_EQ(List()->Doctors()->AsString(QStringLiteral("OfficeID")), QStringLiteral("1002"));
        } else {
            // Nothing picked: neither a prescription nor a form is added.
            rtl::ModalSeam::Push([](rtl::ModalRequest&) -> rtl::ModalAnswer {
                return {QDialog::Rejected, {}};
            });
            // Both adding actions run their own doctor check first; each rejected pick stops them
            // before any agreed-prescription or form dialog is made.
            List()->DataInsert();
            rtl::ModalSeam::Push([](rtl::ModalRequest&) -> rtl::ModalAnswer {
                return {QDialog::Rejected, {}};
            });
            List()->NewApplyForm();
            EXPECT_FALSE(List()->HasRecipeGroupDialog());
            EXPECT_FALSE(List()->HasFeeGroupDialog());
        }
        EXPECT_EQ(Recipes(today3), before);
    }
}

// Group 4 makes a new prescription; group 1 with the box ticked joins it; another operator's
// current one refuses the merge; and a blank pick adds an empty header.
TEST_P(ClinDoctorStationTest, AnAgreedPrescriptionBecomesANewOneOrJoinsTheCurrentOfItsOperator)
{
    Open(today3);
    ASSERT_TRUE(List()->CheckDoctor());
    // A new one from group 4 (外伤抗感染, two lines): the group's, the type's, the doctor's fields.
    PickGroup(4, false);
    List()->AddRecipeGroup();
    const int first =
        Int(QStringLiteral("SELECT MAX(RecipeID) FROM Clin_RecMaster WHERE ClinID = '%1'").arg(today3));
    EXPECT_EQ(station->RecMaster()->AsInteger(QStringLiteral("RecipeID")), first) << "the new one is current";
    EXPECT_EQ(
        Text(QStringLiteral(
                 "SELECT GroupName || '|' || RecTypeID || '|' || DoctorID || '|' || CountOpID || '|' || "
                 "OfficeID FROM Clin_RecMaster WHERE RecipeID = %1")
                 .arg(first)),
        QStringLiteral("外伤抗感染|1001|mz02|mz02|1002"));
    EXPECT_EQ(Lines(first), 2);
    // Code 0 logs the start and code 1 the end of an addition, each naming the group.
    EXPECT_EQ(LoggedTexts(0).last(), QStringLiteral("正在添加门诊协定处方：外伤抗感染"));
    EXPECT_EQ(LoggedTexts(1).last(), QStringLiteral("门诊协定处方添加完成：外伤抗感染"));

    // The same kind with the box ticked joins it.
    PickGroup(1, true);
    List()->AddRecipeGroup();
    EXPECT_EQ(Int(QStringLiteral("SELECT MAX(RecipeID) FROM Clin_RecMaster WHERE ClinID = '%1'").arg(today3)),
              first);
    // Two lines from group 4 plus three from group 1 give five on the same prescription.
    EXPECT_EQ(Lines(first), 5);

    // Another operator's current prescription of that kind and doctor refuses the merge.
    Exec(QStringLiteral("UPDATE Clin_RecMaster SET CountOpID = 'mz01' WHERE RecipeID = %1").arg(first));
    // Reopening picks up the operator changed straight in the database.
    station->OpenPatient(today3);
    ASSERT_TRUE(station->RecMaster()->Locate(QStringLiteral("RecipeID"), first));
    const int recipes = Recipes(today3);
    PickGroup(2, true);
    // The refusal comes before anything is written: no new header and still five lines.
    EXPECT_EQ(ErrorOf([&] { List()->AddRecipeGroup(); }), QStringLiteral("此处方不允许当前用户修改"));
    EXPECT_EQ(Recipes(today3), recipes);
    EXPECT_EQ(Lines(first), 5);

    // A blank prescription takes the type's name and no lines.
    PickGroup(2, false, true);
    // Blank pick with the box not ticked adds a header under the type's name with no lines.
    List()->AddRecipeGroup();
    EXPECT_EQ(Recipes(today3), recipes + 1);
    const int blank =
        Int(QStringLiteral("SELECT MAX(RecipeID) FROM Clin_RecMaster WHERE ClinID = '%1'").arg(today3));
    EXPECT_EQ(Lines(blank), 0);
    EXPECT_EQ(LoggedTexts(1).last(), QStringLiteral("门诊协定处方添加完成：西药处方"));
}

// When the server refuses the new header, the table returns to browse, neither the server nor the
// list gains a row and the patient stays open.
TEST_P(ClinDoctorStationTest, AFailedHeaderIsCancelledAndNothingIsHalfWritten)
{
    Open(today3);
    ASSERT_TRUE(List()->CheckDoctor());
    const int recipes = Recipes(today3);
    FailInserts(QStringLiteral("Clin_RecMaster"), QStringLiteral("处方写入失败"));
    PickGroup(4, false);
    EXPECT_THROW(List()->AddRecipeGroup(), std::exception);
    EXPECT_EQ(station->RecMaster()->Table()->State(), da::TDatasetState::dsBrowse);
    EXPECT_EQ(Recipes(today3), recipes);
    EXPECT_EQ(station->RecMaster()->RecordCount(), recipes);
    EXPECT_EQ(station->Reg()->GetClinID(), today3) << "the station keeps its patient";
}

// An application form takes the chosen type 3001, the user as doctor and the group's name, with
// the group's two ticked lines.
TEST_P(ClinDoctorStationTest, AnApplicationFormTakesTheTypeDoctorAndGroupWithItsTickedLines)
{
    Open(today3);
    ASSERT_TRUE(List()->CheckDoctor());
    // Asking for the dialog creates it; type and group are then located in its lists before
    // adding.
    TBaseFeeGroupDialog* dialog = List()->FeeGroupDialog();
    ASSERT_TRUE(dialog->RecipeType()->Locate(QStringLiteral("RecTypeID"), QStringLiteral("3001"), {}));
    ASSERT_TRUE(dialog->GroupMaster()->Locate(QStringLiteral("GroupID"), 4, {}));
    List()->AddFeeGroup();
    const int form =
        Int(QStringLiteral("SELECT MAX(RecipeID) FROM Clin_RecMaster WHERE ClinID = '%1'").arg(today3));
    EXPECT_EQ(Text(QStringLiteral(
                       "SELECT RecTypeID || '|' || DoctorID || '|' || GroupName FROM Clin_RecMaster WHERE "
                       "RecipeID = %1")
                       .arg(form)),
              QStringLiteral("3001|mz02|血常规+尿常规"));
    EXPECT_EQ(Lines(form), 2);
    EXPECT_EQ(LoggedTexts(0).last(), QStringLiteral("正在添加申请单: 血常规+尿常规"));
    EXPECT_EQ(LoggedTexts(1).last(), QStringLiteral("申请单添加完成：血常规+尿常规"));
}

// Days must be 1 to 15; otherwise each selected line keeps its per-day quantity: line a 2 over 1
// day becomes 10 over 5, line b 3 over 2 days becomes 3 x 5 / 2 = 7.5.
TEST_P(ClinDoctorStationTest, AdjustingDaysChecksTheRangeAndRescalesEachSelectedLine)
{
    const int recipe = AddRecipe(today3, QStringLiteral("1001"), DoctorID);
    const int a = AddLine(recipe, 1, 1, 2, 1);
    const int b = AddLine(recipe, 2, 209, 3, 2);
    Open(today3);
    ASSERT_TRUE(station->RecMaster()->Locate(QStringLiteral("RecipeID"), recipe));
    TClinRecDetailView* view = station->RecDetailView();
    ASSERT_TRUE(view->CanAdjustDays());
    // Zero, sixteen and an empty answer are all refused with the same range message.
    for (const QString& typed : {QStringLiteral("0"), QStringLiteral("16"), QString()}) {
        SCOPED_TRACE(typed.toStdString());
        AnswerNumber(typed);
        EXPECT_EQ(ErrorOf([&] { view->AdjustDays(); }), QStringLiteral("天数要在1-15之间"));
    }
    view->DataController()->SelectAll();
    AnswerNumber(QStringLiteral("5"));
    view->AdjustDays();
    auto line = [this](int id) {
        // Quan is multiplied by 10 and cast to an integer so 7.5 compares as 75 on both databases.
        return Text(
            QStringLiteral("SELECT DayCount || '|' || CAST(Quan * 10 AS INTEGER) FROM Clin_RecDetail WHERE "
                           "RecDetailID = %1")
                .arg(id));
    };
    EXPECT_EQ(line(a), QStringLiteral("5|100"));
    EXPECT_EQ(line(b), QStringLiteral("5|75")) << "3 x 5 / 2";
    // Not for a herbal prescription.
    const int herbal = AddRecipe(today3, QStringLiteral("1101"), DoctorID, 7);
    station->OpenPatient(today3);
    ASSERT_TRUE(station->RecMaster()->Locate(QStringLiteral("RecipeID"), herbal));
    // Adjusting days is refused once a herbal prescription is focused, even in the same view.
    EXPECT_FALSE(view->CanAdjustDays());
}

// Moving a line swaps its SeqID with its neighbour's; both are written or neither is, and the
// moved line stays current.
TEST_P(ClinDoctorStationTest, MovingALineSwapsBothNumbersOrNeitherAndKeepsItCurrent)
{
    const int recipe = AddRecipe(today3, QStringLiteral("1001"), DoctorID);
    const int l1 = AddLine(recipe, 1, 1, 1);
    const int l2 = AddLine(recipe, 2, 209, 1);
    const int l3 = AddLine(recipe, 3, 208, 1);
    Open(today3);
    ASSERT_TRUE(station->RecMaster()->Locate(QStringLiteral("RecipeID"), recipe));
    TClinRecDetailView* view = station->RecDetailView();
    TcdRecDetail* lines = station->RecDetail();
    auto id = [lines] { return lines->AsInteger(QStringLiteral("RecDetailID")); };
    auto at = [](int seq, int line) -> QString {
        return QString::number(seq) + QLatin1Char(':') + QString::number(line);
    };

    // First line cannot move up and last line cannot move down.
    lines->First();
    EXPECT_FALSE(view->CanMoveUp());
    EXPECT_TRUE(view->CanMoveDown());
    lines->Last();
    EXPECT_TRUE(view->CanMoveUp());
    EXPECT_FALSE(view->CanMoveDown());

    struct Case
    {
        int line;
        int direction;
        QStringList order;
    } cases[] = {
        {l3, -1, {at(1, l1), at(2, l3), at(3, l2)}},
        {l1, 1, {at(1, l3), at(2, l1), at(3, l2)}},
        {l2, -1, {at(1, l3), at(2, l2), at(3, l1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(lines->Locate(QStringLiteral("RecDetailID"), c.line));
        view->MoveLine(c.direction);
        EXPECT_EQ(Order(recipe), c.order);
        EXPECT_EQ(id(), c.line) << "the moved line stays current";
    }
    // The neighbour's write is refused: neither number changes, on the server or in the list.
    FailLineUpdates(l2, QStringLiteral("明细写入失败"));
    const QStringList before = Order(recipe);
    ASSERT_TRUE(lines->Locate(QStringLiteral("RecDetailID"), l3));
    // l3 is first and l2 second, so moving l3 down must write l2 and fail.
    EXPECT_THROW(view->MoveLine(1), std::exception);
    EXPECT_EQ(Order(recipe), before);
    EXPECT_EQ(id(), l3);
    // After the failed swap l3 keeps SeqID 1 in the list and no unsaved changes remain.
    EXPECT_EQ(lines->AsInteger(QStringLiteral("SeqID")), 1);
    EXPECT_FALSE(lines->Table()->HasChanges());
}

// Saving a prescription as a template makes an agreed-prescription group of the user's office and
// operator, named by the prescription's group name, with one detail per line.
TEST_P(ClinDoctorStationTest, SavingAsTemplateMakesAGroupOfTheOfficeAndLogsIt)
{
    const int recipe = AddRecipe(today3, QStringLiteral("1001"), DoctorID);
    AddLine(recipe, 1, 1, 2);
    AddLine(recipe, 2, 209, 1);
    Exec(QStringLiteral("UPDATE Clin_RecMaster SET GroupName = '我的模板' WHERE RecipeID = %1").arg(recipe));
    Open(today3);
    ASSERT_TRUE(station->RecMaster()->Locate(QStringLiteral("RecipeID"), recipe));
    EXPECT_TRUE(List()->CanSaveAsTemplate());
    const int groupID = List()->SaveAsTemplate();
    EXPECT_GT(groupID, 0);
    EXPECT_EQ(Text(QStringLiteral(
                       "SELECT GroupName || '|' || OfficeID || '|' || OpID FROM Base_RecipeGroupMaster WHERE "
                       "GroupID = %1")
                       .arg(groupID)),
              QStringLiteral("我的模板|1002|mz02"));
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM Base_RecipeGroupDetail WHERE GroupID = %1").arg(groupID)),
        2);
    // Code 1 logs the new group number and name.
    EXPECT_EQ(LoggedTexts(1).last(), QStringLiteral("模板保存成功:组号=%1|组合名称=我的模板").arg(groupID));
    // Not without lines.
    const int empty = AddRecipe(today3, QStringLiteral("1001"), DoctorID);
    station->OpenPatient(today3);
    ASSERT_TRUE(station->RecMaster()->Locate(QStringLiteral("RecipeID"), empty));
    // A prescription with no lines cannot be saved as a template.
    EXPECT_FALSE(List()->CanSaveAsTemplate());
}

// A full day: open by command 511, add a 20-line agreed prescription and a form, set 3 days on
// every line, then a second doctor's edit is refused by the server.
TEST_P(ClinDoctorStationTest, ADoctorsDayEndToEndAndASecondDoctorsEditRefused)
{
    // An agreed prescription of 20 western lines, shared by every office.
    const int group = Int(QStringLiteral("SELECT MAX(GroupID) FROM Base_RecipeGroupMaster")) + 1;
    Exec(QStringLiteral(
             "INSERT INTO Base_RecipeGroupMaster (GroupID, RecTypeID, GroupName, IME_PY, OfficeID, "
             "OfficeName, Quan, ExtendSign, Memo, OpID) VALUES (%1, '1001', '二十味', 'ESW', '', '', 1, '', "
             "'', 'admin')")
             .arg(group));
    const int detail = Int(QStringLiteral("SELECT MAX(DetailID) FROM Base_RecipeGroupDetail"));
    // items[i % 4] cycles 207, 208, 209, 1 as i runs 1 to 20, so each item appears five times.
    const int items[] = {1, 207, 208, 209};
    for (int i = 1; i <= 20; ++i)
        Exec(QStringLiteral(
                 "INSERT INTO Base_RecipeGroupDetail (DetailID, GroupID, SeqID, FeeID, Quan, ZYQuan, Usage, "
                 "Frequency, Memo) VALUES (%1, %2, %3, %4, 1, 0, '口服', '每日三次', '')")
                 .arg(detail + i)
                 .arg(group)
                 .arg(i)
                 .arg(items[i % 4]));

    station = NewStation();
    station->DoExecute(ExecOpenByClinID, {today3});
    ASSERT_EQ(station->RecMaster()->ClinID(), today3);
    ASSERT_TRUE(List()->CheckDoctor());
    PickGroup(group, false);
    List()->AddRecipeGroup();
    // The added prescription becomes current, so its number is read from the list.
    const int recipe = station->RecMaster()->AsInteger(QStringLiteral("RecipeID"));
    EXPECT_EQ(Lines(recipe), 20);
    EXPECT_EQ(station->RecDetail()->RecordCount(), 20);
    // The header's amount is the server's sum of the saved lines, read again after each change.
    auto amountShownAndHeld = [&] {
        return std::make_pair(
            station->RecMaster()->AsCurrency(QStringLiteral("SumPrice")),
            // SQLite sums the four-decimal amounts as doubles.
            rtl::Currency::FromDouble(
                Text(QStringLiteral("SELECT SUM(SumPrice) FROM Clin_RecDetail WHERE RecipeID = %1")
                         .arg(recipe))
                    .toDouble()));
    };
    // Added amount must be positive and equal on both sides.
    const auto [added, addedHeld] = amountShownAndHeld();
    EXPECT_GT(addedHeld, rtl::Currency());
    EXPECT_EQ(added, addedHeld);

    TBaseFeeGroupDialog* forms = List()->FeeGroupDialog();
    ASSERT_TRUE(forms->RecipeType()->Locate(QStringLiteral("RecTypeID"), QStringLiteral("2001"), {}));
    ASSERT_TRUE(forms->GroupMaster()->Locate(QStringLiteral("GroupID"), 1, {}));
    // Adding the form moves the current row to the new form, which is why the prescription is
    // located again below.
    List()->AddFeeGroup();
    const int form = station->RecMaster()->AsInteger(QStringLiteral("RecipeID"));
    EXPECT_NE(form, recipe);
    EXPECT_EQ(Lines(form), 1);

    ASSERT_TRUE(station->RecMaster()->Locate(QStringLiteral("RecipeID"), recipe));
    station->RecDetailView()->DataController()->SelectAll();
    // Each line had quantity 1 over 1 day, so 3 days gives quantity 3 and triples the amount.
    station->RecDetailView()->SetDayCount(3);
    EXPECT_EQ(Int(QStringLiteral(
                      "SELECT COUNT(*) FROM Clin_RecDetail WHERE RecipeID = %1 AND DayCount = 3 AND Quan = 3")
                      .arg(recipe)),
              20);
    const auto [tripled, tripledHeld] = amountShownAndHeld();
    EXPECT_EQ(tripledHeld, addedHeld * 3);
    EXPECT_EQ(tripled, tripledHeld);

    // mz01 (same office list) may not change mz02's lines: the server says so.
    station.reset();
    ASSERT_TRUE(LogIn(QStringLiteral("mz01")));
    Open(today3);
    ASSERT_TRUE(station->RecMaster()->Locate(QStringLiteral("RecipeID"), recipe));
    // mz01 is not the operator, so lines do not edit on focus; the edit below is forced by hand to
    // reach the server.
    EXPECT_FALSE(station->RecDetailView()->AutoEdit());
    TcdRecDetail* lines = station->RecDetail();
    lines->Edit();
    lines->SetAsInteger(QStringLiteral("DayCount"), 7);
    // The server refuses the save; after Cancel all 20 lines still have 3 days.
    EXPECT_EQ(ErrorOf([&] { lines->Save(); }), QStringLiteral("此处方不允许当前用户修改"));
    lines->Table()->Cancel();
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Clin_RecDetail WHERE RecipeID = %1 AND DayCount = 3")
                      .arg(recipe)),
              20);
}

// Runs every TEST_P once per database, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, ClinDoctorStationTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
