// The charge-group view and pick dialog against the reference server in process, on both
// databases: the view's modes and its tree width kept in the settings, and the dialog's build,
// choice checks, select-and-continue, flags mask, ticks that stay on the client and saved size.

#include "tests/client/OzyClient_Base/FeeGroupFixture.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Base/views/BaseFeeGroupDialog.h"
#include "client/OzyClient_Base/views/BaseFeeGroupView.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DAView/views/TreeDataView.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "platform/widgets/controls/CheckComboBox.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/tableview/GridTableView.h"
#include "platform/widgets/treelist/TreeList.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeView>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class FeeGroupViews : public FeeGroupFixture
{
protected:
    // Returns early when the base fixture skipped the backend or failed fatally, so no core is
    // built and TearDown's m_core check then skips the core's teardown.
    void SetUp() override
    {
        FeeGroupFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_coreDir.isValid());
        // The core is rooted in a tree made inside this fixture's temporary directory, so the
        // settings the views read and write belong to this test alone; this is why a first view
        // sees its built-in tree width.
        m_core = std::make_unique<TAppCore>(MakeAppTree(m_coreDir) + QStringLiteral("bin/x"));
        InitializeApp_DevExpress();
        // With idle updates off, action states are not refreshed in the background while a test is
        // checking them.
        TActionUpdater::Instance().SetIdleUpdates(false);
        // Queued answers and the recorded requests are cleared, so Questions() and the history
        // counts in each test start from zero.
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
        rtl::ModalSeam::SetUnattended(true);
        ASSERT_TRUE(LogIn(QStringLiteral("mz01")));
    }
    void TearDown() override
    {
        if (m_core) {
            // Every answer queued with PushResult or Push must have been used by a shown modal; a
            // leftover means a question the test expected never came.
            EXPECT_EQ(rtl::ModalSeam::Pending(), 0) << "an answer was left unused";
            rtl::ModalSeam::ClearPending();
            // Idle updates are turned back on before the module is finalized and the core is
            // freed, mirroring the order in SetUp.
            TActionUpdater::Instance().SetIdleUpdates(true);
            FinalizeApp_DevExpress();
            m_core.reset();
        }
        FeeGroupFixture::TearDown();
    }

    // Puts the dialog's view on the recipe type and group (0: leaves the group).
    static void Choose(TBaseFeeGroupDialog* dialog, const QString& recTypeID, int groupID = 0)
    {
        // A failed locate records a fatal failure and returns from Choose only, not from the
        // calling test, and it leaves the group untouched.
        ASSERT_TRUE(dialog->RecipeType()->Locate(QStringLiteral("RecTypeID"), recTypeID, {}));
        // With zero no group is located, so the group the view moved to along with the type stays
        // current.
        if (groupID) {
            ASSERT_TRUE(dialog->GroupMaster()->Locate(QStringLiteral("GroupID"), groupID, {}));
        }
    }
    // Counts the requests in the whole modal history whose text is the repeat-choice question;
    // callers compare the count before and after one step.
    static int Questions()
    {
        int n = 0;
        for (const rtl::ModalRequest& r : rtl::ModalSeam::History())
            n += r.text == QStringLiteral("本次选择与上次相同，确定继续选择吗?") ? 1 : 0;
        return n;
    }
    int SettingsInt(const QString& section, const QString& key)
    {
        // Returns -1 for a missing key, so a value that was never written fails the comparison
        // instead of passing as a plausible size.
        return AppCore->IniFile()->ReadInteger(section, key, -1);
    }

    QTemporaryDir m_coreDir;
    std::unique_ptr<TAppCore> m_core;
};

} // namespace

TEST_P(FeeGroupViews, TheModesChooseTypesEditingAndWhetherTicksAreWritten)
{
    // mode is the view's constructor argument; maintains is true only for mode 0, and only then
    // does the detail toolbar show, the detail table log its changes and both grids allow
    // inserting.
    struct Case
    {
        int mode;
        QStringList types; // the second-level types listed
        bool maintains;
    } cases[] = {
        {0, {"2001", "2002", "3001", "5001"}, true},
        {1, {"2001", "3001", "5001"}, false},
        {2, {"2001", "2002", "3001", "5001"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The view is built directly and InitView is called by hand, unlike CreateView in the
        // other tests, so each mode can be passed to the constructor.
        std::unique_ptr<TBaseFeeGroupView> view(new TBaseFeeGroupView(nullptr, c.mode));
        view->InitView();
        QStringList types;
        // Only four-character IDs are kept, which drops the two-character first-level rows; mode 1
        // is expected to leave out 2002.
        for (const QString& id : Values(view->RecipeType(), QStringLiteral("RecTypeID")))
            if (id.size() == 4)
                types << id;
        EXPECT_EQ(types, c.types);
        // The first level at the root, the second under it, the levels drawn beside the ID.
        TcxDBTreeList* tree = view->TypeView()->TreeView();
        int idColumn = -1;
        // If more than one column were bound to RecTypeID, the last one would win.
        for (int i = 0; i < tree->ColumnCount(); ++i)
            if (tree->Columns(i)->FieldName() == QLatin1String("RecTypeID"))
                idColumn = i;
        ASSERT_GE(idColumn, 0);
        // treePosition is the column that draws the indentation and expand marks, so the levels
        // appear beside the ID.
        EXPECT_EQ(tree->View()->treePosition(), idColumn);
        const QAbstractItemModel* model = tree->View()->model();
        QStringList roots;
        // rowCount with no parent index counts the top-level rows only, so the expected roots are
        // the first-level types 20, 30 and 50.
        for (int r = 0; r < model->rowCount(); ++r)
            roots << model->index(r, idColumn).data().toString();
        EXPECT_EQ(roots, (QStringList{"20", "30", "50"}));
        EXPECT_EQ(view->MasterView()->ViewGroup()->Caption(), QStringLiteral("组合列表"));
        EXPECT_EQ(view->DetailView()->ViewGroup()->Caption(), QStringLiteral("组合明细"));
        EXPECT_EQ(view->DetailView()->InsertAction()->shortcut(), QKeySequence(Qt::Key_F9));
        EXPECT_TRUE(view->MasterView()->FilterEditItem()->Visible());
        EXPECT_FALSE(view->TypeView()->ToolBarGroup()->Visible());
        EXPECT_EQ(view->DetailView()->ToolBarGroup()->Visible(), c.maintains);
        EXPECT_EQ(view->GroupDetail()->LogChanges(), c.maintains);
        EXPECT_EQ(view->MasterView()->Inserting(), c.maintains);
        EXPECT_EQ(view->DetailView()->Inserting(), c.maintains);
    }
}

TEST_P(FeeGroupViews, MovingInTheTreeListsItsGroupsAndClearsTheFilterText)
{
    std::unique_ptr<TBaseFeeGroupView> view(CreateView<TBaseFeeGroupView>(nullptr));
    TcxDBTreeList* tree = view->TypeView()->TreeView();
    // The RecIDs of 2001 and 3001 are recorded so the tree can focus those records later; locating
    // 3001 last leaves its groups 4, 5 and 6 current before the move.
    ASSERT_TRUE(view->RecipeType()->Locate(QStringLiteral("RecTypeID"), QStringLiteral("2001"), {}));
    const int imaging = view->RecipeType()->RecID();
    ASSERT_TRUE(view->RecipeType()->Locate(QStringLiteral("RecTypeID"), QStringLiteral("3001"), {}));
    const int lab = view->RecipeType()->RecID();
    EXPECT_EQ(Values(view->GroupMaster(), QStringLiteral("GroupID")), (QStringList{"4", "5", "6"}));
    // The filter is set before the move so that the next check can show the move cleared it.
    view->MasterView()->SetFilterText(QStringLiteral("血"));
    ASSERT_TRUE(tree->SetFocusedRecord(imaging));
    EXPECT_EQ(view->MasterView()->FilterText(), QString());
    EXPECT_EQ(Values(view->GroupMaster(), QStringLiteral("GroupID")), (QStringList{"1", "2"}));
    // First makes the detail follow group 1, whose only line is 1.
    view->GroupMaster()->First();
    EXPECT_EQ(Values(view->GroupDetail(), QStringLiteral("DetailID")), (QStringList{"1"}));
    // Moving back to 3001 brings its three groups back, so the list follows each move and is not
    // built only once.
    ASSERT_TRUE(tree->SetFocusedRecord(lab));
    EXPECT_EQ(Values(view->GroupMaster(), QStringLiteral("GroupID")), (QStringList{"4", "5", "6"}));
}

TEST_P(FeeGroupViews, TheTreeWidthIsReadFromAndSavedToTheViewsSection)
{
    const QString section = QStringLiteral("TBaseFeeGroupView");
    const QString key = QStringLiteral("RecTypeWidth");
    {
        std::unique_ptr<TBaseFeeGroupView> view(CreateView<TBaseFeeGroupView>(nullptr));
        // 120 comes from no stored setting, since the fixture's settings start empty.
        EXPECT_EQ(view->TypeView()->width(), 120) << "the default";
        view->TypeView()->setFixedWidth(210); // as the splitter sizes it
    }
    // The view was freed at the end of the block above and wrote its tree's width then;
    // SettingsInt would give -1 had nothing been written.
    EXPECT_EQ(SettingsInt(section, key), 210);
    std::unique_ptr<TBaseFeeGroupView> again(CreateView<TBaseFeeGroupView>(nullptr));
    // A new view reads the stored 210 in place of the 120 default.
    EXPECT_EQ(again->TypeView()->width(), 210);
}

TEST_P(FeeGroupViews, TheDialogIsBuiltForItsMode)
{
    // checkTime is true only for mode 2, the only mode that shows the time editor.
    struct Case
    {
        int mode;
        const char* caption;
        QStringList flags;
        bool checkTime;
    } cases[] = {
        {1, "门诊申请单", {"重症", "加急", "复查"}, false},
        {2, "住院申请单", {"加急", "床旁", "术前", "复查"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::unique_ptr<TBaseFeeGroupDialog> dialog(TBaseFeeGroupDialog::Create(nullptr, c.mode));
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dialog->GroupView()->Mode(), c.mode);
        EXPECT_EQ(dialog->FlagsBox()->Items(), c.flags);
        // isVisibleTo asks about visibility relative to the dialog, so it can be checked without
        // showing the dialog.
        EXPECT_EQ(dialog->CheckTimeEdit()->isVisibleTo(dialog.get()), c.checkTime);
        EXPECT_EQ(dialog->CheckTime(), QDate::currentDate());
        EXPECT_FALSE(dialog->LayoutAutoSize());
        EXPECT_EQ(dialog->ButtonGroup()->Items(0), dialog->ContinueItem())
            << "select and continue comes first";
        EXPECT_EQ(dialog->ContinueButton()->text(), QStringLiteral("选择后继续(&C)"));
        // The Continue and OK layout items are hidden while their buttons still carry captions;
        // only Cancel's item is visible.
        EXPECT_FALSE(dialog->ContinueItem()->Visible());
        EXPECT_EQ(dialog->OKButton()->text(), QStringLiteral("选择并关闭(&Q)"));
        EXPECT_FALSE(dialog->OKItem()->Visible());
        EXPECT_EQ(dialog->CancelButton()->text(), QStringLiteral("关闭(Esc)"));
        EXPECT_TRUE(dialog->CancelItem()->Visible());
    }
}

TEST_P(FeeGroupViews, OnlyASecondLevelTypeCanBeChosen)
{
    std::unique_ptr<TBaseFeeGroupDialog> dialog(TBaseFeeGroupDialog::Create(nullptr, 1));
    int selected = 0;
    // The handler counts calls and checks that the dialog passes itself as sender.
    dialog->OnSelected = [&](QObject* sender) {
        EXPECT_EQ(sender, dialog.get());
        ++selected;
    };
    struct Case
    {
        const char* recTypeID;
        bool taken;
    } cases[] = {{"30", false}, {"3001", true}, {"20", false}, {"2001", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recTypeID);
        Choose(dialog.get(), QString::fromLatin1(c.recTypeID));
        const int before = selected;
        // A refused choice must throw with the message and never reach OnSelected; the change in
        // selected tells a taken choice from a refused one.
        try {
            dialog->SelectAndContinue();
            EXPECT_TRUE(c.taken);
        } catch (const std::exception& e) {
            EXPECT_FALSE(c.taken);
            EXPECT_EQ(rtl::ExceptionMessage(e), QStringLiteral("请选择有效的申请单类型"));
        }
        EXPECT_EQ(selected - before, c.taken ? 1 : 0);
    }
}

TEST_P(FeeGroupViews, ChoosingTheSameGroupAgainAsksFirst)
{
    std::unique_ptr<TBaseFeeGroupDialog> dialog(TBaseFeeGroupDialog::Create(nullptr, 1));
    QStringList taken;
    dialog->OnSelected = [&](QObject*) {
        taken << dialog->GroupMaster()->AsString(QStringLiteral("GroupID"));
    };
    struct Step
    {
        int group;
        // The steps trace the comparison: 4 then 4 asks, Yes takes it, No drops it, 5 differs, and
        // 4 after 5 is not asked, because the last taken group is then 5.
        int answer; // the answer queued for the question; 0: none may come
        bool asked;
        bool taken;
    } steps[] = {
        {4, 0, false, true},
        {4, QMessageBox::Yes, true, true},
        {4, QMessageBox::No, true, false}, // abandoned without a message
        {5, 0, false, true},
        {4, 0, false, true}, // a different one in between
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.group);
        Choose(dialog.get(), QStringLiteral("3001"), s.group);
        // An answer is queued only where a question is expected; TearDown fails if one is left
        // unused.
        if (s.answer)
            rtl::ModalSeam::PushResult(s.answer);
        // Baselines taken before the call, so each step is judged by its own change in questions,
        // modals and picks.
        const int questions = Questions();
        const int before = int(taken.size());
        const int modals = int(rtl::ModalSeam::History().size());
        EXPECT_EQ(dialog->SelectAndContinue(), s.taken);
        EXPECT_EQ(Questions() - questions, s.asked ? 1 : 0);
        EXPECT_EQ(int(rtl::ModalSeam::History().size()) - modals, s.asked ? 1 : 0) << "nothing else is shown";
        EXPECT_EQ(int(taken.size()) - before, s.taken ? 1 : 0);
    }
    // The No step adds nothing, so four picks remain from five steps.
    EXPECT_EQ(taken, (QStringList{"4", "4", "5", "4"}));
    // The OK path checks alike and closes.
    Choose(dialog.get(), QStringLiteral("3001"), 6);
    dialog->DialogOKClick();
    EXPECT_EQ(dialog->ModalResult(), mrOk);
}

TEST_P(FeeGroupViews, ADoubleClickTakesTheGroupAndTheDialogStaysOpen)
{
    std::unique_ptr<TBaseFeeGroupDialog> dialog(TBaseFeeGroupDialog::Create(nullptr, 2));
    // The filter and memo are preset so the handler can see that Execute cleared them before
    // showing the dialog.
    dialog->GroupView()->MasterView()->SetFilterText(QStringLiteral("血"));
    dialog->MemoEdit()->SetText(QStringLiteral("上次的备注"));
    int selected = 0;
    bool openAfterPick = false;
    QString lines;
    dialog->OnSelected = [&](QObject*) {
        ++selected;
        lines = dialog->GroupDetail()->SelectedDetailIDs();
    };
    // The handler runs when Execute shows the dialog; the checks in it run before the modal loop
    // starts.
    rtl::ModalSeam::Push([&](rtl::ModalRequest& r) {
        EXPECT_EQ(dialog->GroupView()->MasterView()->FilterText(), QString()) << "cleared by Execute";
        EXPECT_EQ(dialog->ApplyMemo(), QString()) << "cleared by Execute";
        // A zero-delay timer posts the pick into the event loop that r.run() starts, so the double
        // click happens while the dialog is modal.
        QTimer::singleShot(0, dialog.get(), [&] {
            Choose(dialog.get(), QStringLiteral("3001"), 5);
            TcxGridDBTableView* grid = dialog->GroupView()->MasterView()->TableView();
            ASSERT_TRUE(grid->OnCellDblClick);
            // The grid's handler is called directly with a null sender and row 0.
            grid->OnCellDblClick(nullptr, 0);
            // The dialog must still be shown with no modal result right after the pick, which is
            // what staying open means.
            openAfterPick = dialog->isVisible() && dialog->ModalResult() == mrNone;
            // Cancel ends the loop, so r.run() returns the rejected result that Execute turns into
            // false.
            dialog->CancelButton()->click();
        });
        return rtl::ModalAnswer{r.run(), QString()};
    });
    EXPECT_FALSE(dialog->Execute()) << "closed with 关闭(Esc)";
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(openAfterPick);
    // Group 5's ticked lines are read inside OnSelected, and they come to 6 and 7.
    EXPECT_EQ(lines, QStringLiteral("6,7"));
}

TEST_P(FeeGroupViews, TicksInThePickModesNeverReachTheServer)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        {
            std::unique_ptr<TBaseFeeGroupDialog> dialog(TBaseFeeGroupDialog::Create(nullptr, mode));
            Choose(dialog.get(), QStringLiteral("3001"), 5);
            // TriggerScroll makes the detail follow the located group before its lines are
            // located.
            dialog->GroupMaster()->TriggerScroll();
            TcdBaseFeeGroupDetail* lines = dialog->GroupDetail();
            for (int id : {6, 8}) {
                ASSERT_TRUE(lines->Locate(QStringLiteral("DetailID"), id, {}));
                lines->Table()->Edit(); // as a click on the check box does
                lines->SetAsInteger(QStringLiteral("SelectFlag"), id == 6 ? 0 : 1);
                lines->Table()->Post();
            }
            // Starting from 6 and 7 ticked, unticking 6 and ticking 8 gives 7 and 8.
            EXPECT_EQ(lines->SelectedDetailIDs(), QStringLiteral("7,8"));
            // Moving to another group, and freeing the dialog at the end of the block, would both
            // be points where edited lines could be sent.
            Choose(dialog.get(), QStringLiteral("3001"), 4); // the lines of another group
            dialog->GroupMaster()->TriggerScroll();
        }
        // The database still holds the starting flags 1, 1, 0 in DetailID order, so neither mode
        // sent the ticks.
        EXPECT_EQ(Column(QStringLiteral(
                      "SELECT SelectFlag FROM Base_FeeGroupDetail WHERE GroupID = 5 ORDER BY DetailID")),
                  (QStringList{"1", "1", "0"}));
    }
}

TEST_P(FeeGroupViews, TheFlagsAreAMaskAndExecuteClearsThemOnlyForOutpatients)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        std::unique_ptr<TBaseFeeGroupDialog> dialog(TBaseFeeGroupDialog::Create(nullptr, mode));
        // Items 0 and 2 are bits 1 and 4, hence the mask 5.
        dialog->FlagsBox()->ListBox()->item(0)->setCheckState(Qt::Checked);
        dialog->FlagsBox()->ListBox()->item(2)->setCheckState(Qt::Checked);
        EXPECT_EQ(dialog->ExtendSign(), 5) << "the first and third flags";
        // A queued Rejected answer makes Execute return at once without waiting on the dialog.
        rtl::ModalSeam::PushResult(QDialog::Rejected);
        EXPECT_FALSE(dialog->Execute());
        // Only mode 1 clears the mask during Execute; mode 2 keeps 5.
        EXPECT_EQ(dialog->ExtendSign(), mode == 1 ? 0 : 5);
    }
}

TEST_P(FeeGroupViews, TheDialogSavesItsSizeWhenFreed)
{
    QSize size;
    {
        std::unique_ptr<TBaseFeeGroupDialog> dialog(TBaseFeeGroupDialog::Create(nullptr, 1));
        dialog->resize(1010, 707);
        // The size is read back after resize rather than assumed, so the comparison holds even if
        // the window adjusts the request.
        size = dialog->size();
    }
    EXPECT_EQ(SettingsInt(QStringLiteral("TBaseFeeGroupDialog"), QStringLiteral("DialogWidth")),
              size.width());
    EXPECT_EQ(SettingsInt(QStringLiteral("TBaseFeeGroupDialog"), QStringLiteral("DialogHeight")),
              size.height());
    std::unique_ptr<TBaseFeeGroupDialog> again(TBaseFeeGroupDialog::Create(nullptr, 1));
    // The new dialog reads back the width and height the freed one wrote.
    EXPECT_EQ(again->size(), size) << "read back when built";
}

// Every test runs once on SQLite and once on PostgreSQL, with BackendName naming each instance.
INSTANTIATE_TEST_SUITE_P(Db, FeeGroupViews, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
