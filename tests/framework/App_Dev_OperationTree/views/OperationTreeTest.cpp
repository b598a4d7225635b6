/*
 * Tests TDevOperationTree, the side form that lists operations as a tree grouped by
 * comma-separated categories, against ShellFixture's test main window. SetUp builds the core and a
 * tree meant for the left side. Run shows the main view and moves the core through asBeginning to
 * asRunning, and by then the tree has filled and docked; asEnding takes it out again. Each
 * operation is a TProcOperation whose procedure appends its GUID on the default command, so m_runs
 * records what ran and in what order. The fixture's sample images have distinct colours, so the
 * icon colour tells which image a node got.
 */
#include "tests/framework/App_Dev_OperationTree/views/ShellFixture.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Dev_OperationTree/views/DevOperationTree.h"

#include "platform/widgets/bars/BarManager.h"

#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {

// One operation as AddOp builds it. An empty image name or category is passed through as an empty
// string.
struct TOpSpec
{
    const char* id;
    const char* category;
    const char* caption;
    int flag;
    bool visible;
    const char* image;
};

class OperationTreeTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        MakeCore();
        // Built with no parent and before any main view exists; it fills and docks only once Run
        // moves the core's state.
        m_tree = std::make_unique<TDevOperationTree>(nullptr, msLeft);
    }
    void TearDown() override
    {
        // The tree is freed first, then the module is finalized, and only then does the base
        // teardown free the main view the tree docked in.
        m_tree.reset();
        FinalizeApp_DevExpress();
        ShellFixture::TearDown();
    }

    // A procedure operation that counts its runs with command 0.
    TProcOperation* AddOp(const TOpSpec& spec)
    {
        auto* op = new TProcOperation(QString::fromUtf8(spec.id));
        op->SetCategory(QString::fromUtf8(spec.category));
        op->SetCaption(QString::fromUtf8(spec.caption));
        op->SetFlag(spec.flag);
        op->SetVisible(spec.visible);
        op->SetImageName(QString::fromUtf8(spec.image));
        // Only iOperationCommand_Default is recorded. The tests compare m_runs with the ids given
        // to AddOp.
        op->ExecuteProc = [this](TProcOperation* self, int command, const rtl::VariantArray&) {
            if (command == iOperationCommand_Default)
                m_runs.append(self->GUID());
            return rtl::Variant();
        };
        return op;
    }
    // The main window shows: the tree fills itself and docks.
    void Run()
    {
        // The main view is set and shown before the states change, so the tree finds a window to
        // dock in.
        MakeMainView()->show();
        AppCore->SetState(asBeginning);
        AppCore->SetState(asRunning);
    }
    QTreeWidget* Tree() const { return m_tree->OperationTree(); }
    // One line per node, two blanks of indent per level; hidden nodes in brackets.
    QString Dump() const
    {
        QStringList lines;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* node, int depth) {
            const QString text = node->isHidden() ? QString("[" + node->text(0) + "]") : node->text(0);
            // Example: a node at depth 2 gets four leading blanks.
            lines << QString(depth * 2, QLatin1Char(' ')) + text;
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), depth + 1);
        };
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            walk(Tree()->topLevelItem(i), 0);
        return lines.join(QLatin1Char('\n'));
    }
    static QRgb IconColour(const QTreeWidgetItem* node)
    {
        // Samples the centre pixel, because Sample paints the corner pixel in a different colour.
        return node->icon(0).pixmap(16, 16).toImage().pixel(8, 8);
    }

    std::unique_ptr<TDevOperationTree> m_tree;
    QStringList m_runs;
};

} // namespace

TEST_F(OperationTreeTest, ShapeFollowsCategoriesFlagsAndVisibility)
{
    const TOpSpec specs[] = {
        {"sys_log", "系统", "运行记录", 0, true, "log"},
        {"sys_calc", "系统,工具", "计算器", 0, true, "calc"},
        {"top", "", "顶层", 0, true, ""},
        {"no_tree", "系统", "只在菜单", iOperationFlag_NoTree, true, ""},
        {"no_menu", "系统", "只在目录", iOperationFlag_NoMenu, true, ""},
        {"hidden", "系统", "无权限", 0, false, ""},
        {"sep", "系统", "-", 0, true, ""},
        {"upper", "Base", "大写", 0, true, ""},
        {"lower", "BASE,子", "小写", 0, true, ""},
        {"empty_folder", "空的", "只在菜单2", iOperationFlag_NoTree, true, ""},
    };
    for (const TOpSpec& spec : specs)
        AddOp(spec);
    Run();

    // NoTree, invisible and "-" operations get no node. "BASE,子" joins the earlier "Base" folder
    // under its first spelling. "空的" holds only a NoTree operation, so it never appears. The
    // top-level "顶层" keeps its place between the folders.
    EXPECT_EQ(Dump(), QStringLiteral("系统\n"
                                     "  运行记录\n"
                                     "  工具\n"
                                     "    计算器\n"
                                     "  只在目录\n"
                                     "顶层\n"
                                     "Base\n"
                                     "  大写\n"
                                     "  子\n"
                                     "    小写"));
    // Docked on the left side of the main window, following its views.
    ASSERT_EQ(m_mainView->SideForms.size(), 1u);
    EXPECT_EQ(m_mainView->SideForms[0].first, msLeft);
    EXPECT_EQ(m_mainView->SideForms[0].second, m_tree.get());
    // The tree has attached itself to the main view's view subject.
    EXPECT_EQ(m_mainView->ViewSubject()->Count(), 1);
    EXPECT_TRUE(m_tree->Live());
    EXPECT_TRUE(m_runs.isEmpty()); // building runs nothing

    // Images: folders "folder", operations their own, the default when the file is missing.
    const QTreeWidgetItem* system = Tree()->topLevelItem(0);
    // The folder image is yellow, log is blue, and the missing calc image falls back to the dark
    // default.
    EXPECT_EQ(IconColour(system), qRgb(200, 180, 0));
    EXPECT_EQ(IconColour(system->child(0)), qRgb(0, 0, 200));
    EXPECT_EQ(IconColour(system->child(1)->child(0)), qRgb(10, 10, 10));
    // Folder nodes map to no operation; operation nodes map back to the registered operation.
    EXPECT_EQ(m_tree->OperationOf(system), nullptr);
    EXPECT_EQ(m_tree->OperationOf(system->child(0)), AppCore->Operations()->SearchOperation("sys_log"));

    // The main window leaves: the form is taken out again.
    AppCore->SetState(asEnding);
    EXPECT_TRUE(m_mainView->SideForms.empty());
    EXPECT_FALSE(m_tree->Live());
}

TEST_F(OperationTreeTest, UpdatesFollowTheOperation)
{
    TProcOperation* op = AddOp({"a", "甲", "旧名", 0, true, "log"});
    TProcOperation* late = AddOp({"late", "甲", "后来可见", 0, false, ""});
    Run();
    QTreeWidgetItem* node = m_tree->NodeOf(op);
    ASSERT_NE(node, nullptr);

    op->SetCaption(QStringLiteral("新名"));
    op->SetEnabled(false);
    EXPECT_EQ(node->text(0), QStringLiteral("新名"));
    // A disabled operation greys its node with the palette's disabled text colour. Re-enabling
    // clears the foreground role rather than setting a colour.
    EXPECT_EQ(node->foreground(0).color(), m_tree->palette().color(QPalette::Disabled, QPalette::Text));
    op->SetEnabled(true);
    EXPECT_EQ(node->data(0, Qt::ForegroundRole), QVariant());
    op->SetImageName(QStringLiteral("nothing"));
    EXPECT_EQ(IconColour(node), qRgb(10, 10, 10));
    op->SetVisible(false);
    // Hiding keeps the node but hides it; the Dump brackets such nodes.
    EXPECT_TRUE(node->isHidden());

    // An operation hidden when the tree was built gets no node when it becomes visible.
    late->SetVisible(true);
    EXPECT_EQ(m_tree->NodeOf(late), nullptr);

    // A new operation gets its node at once.
    TProcOperation* added = AddOp({"new", "", "新的", 0, true, ""});
    // Unlike the late-visible one, an operation created after the build gets its node at once.
    EXPECT_NE(m_tree->NodeOf(added), nullptr);
}

TEST_F(OperationTreeTest, RemovingPrunesEmptyFolders)
{
    struct Case
    {
        const char* name;
        std::vector<TOpSpec> ops;
        const char* removed;
        const char* expected;
    };
    // In the third case operation a ("二") also serves as the folder for b. After a is removed the
    // node stays as a folder, because it still has a child.
    const Case cases[] = {
        {"last of a deep category",
         {{"a", "一,二,三", "甲", 0, true, ""}, {"b", "其他", "乙", 0, true, ""}},
         "a",
         "其他\n  乙"},
        {"folder keeps a sibling",
         {{"a", "一,二", "甲", 0, true, ""}, {"b", "一", "乙", 0, true, ""}},
         "a",
         "一\n  乙"},
        {"node with children stays a folder",
         {{"a", "一", "二", 0, true, ""}, {"b", "一,二", "乙", 0, true, ""}},
         "a",
         "一\n  二\n    乙"},
        {"top level", {{"a", "", "甲", 0, true, ""}}, "a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TProcOperation*> made;
        for (const TOpSpec& spec : c.ops)
            made.push_back(AddOp(spec));
        // The tree is built directly, without Run, so each case starts from the operations that
        // exist at that moment.
        m_tree->BuildTree();
        TBaseOperation* removed = AppCore->Operations()->SearchOperation(QString::fromUtf8(c.removed));
        QTreeWidgetItem* node = m_tree->NodeOf(removed);
        Tree()->setCurrentItem(node); // removing the focused node runs nothing
        delete removed;
        EXPECT_EQ(Dump(), QString::fromUtf8(c.expected));
        EXPECT_EQ(m_tree->NodeOf(removed), nullptr);
        EXPECT_TRUE(m_tree->Live());
        // Posted calls run before cleanup. The other operations are then deleted, so the next case
        // builds from its own operations only.
        Drain();
        m_runs.clear();
        for (TProcOperation* op : made)
            if (op != removed)
                delete op;
    }
}

TEST_F(OperationTreeTest, FocusByTheUserRunsTheOperationOnceAndPosted)
{
    TProcOperation* first = AddOp({"first", "组", "第一", 0, true, ""});
    TProcOperation* second = AddOp({"second", "组", "第二", 0, true, ""});
    AddOp({"third", "", "第三", 0, true, ""});
    Run();
    Tree()->expandAll();
    Tree()->setFocus();
    Drain();
    // Only a current item triggers a run; focus alone does not.
    EXPECT_TRUE(m_runs.isEmpty()); // the focus alone picks no node

    // Setting the current item in code counts like a pick by the user.
    Tree()->setCurrentItem(m_tree->NodeOf(first));
    EXPECT_TRUE(m_runs.isEmpty()); // posted: nothing before the event loop runs
    Drain();
    EXPECT_EQ(m_runs, QStringList{"first"});

    // Arrow keys: every operation node reached runs once.
    m_runs.clear();
    for (const int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}) {
        QTest::keyClick(Tree(), Qt::Key(key));
        Drain();
    }
    // Expanded order is 组 › 第一, 第二, then 第三. Starting at 第一: Down, Down, Up, Up reaches 第二, 第三,
    // 第二, 第一.
    EXPECT_EQ(m_runs, (QStringList{"second", "third", "second", "first"}));

    // Enter, Space and a double-click run the focused node again.
    m_runs.clear();
    QTest::keyClick(Tree(), Qt::Key_Return);
    QTest::keyClick(Tree(), Qt::Key_Space);
    Drain();
    // Return and Space each post one run of the current node.
    EXPECT_EQ(m_runs, (QStringList{"first", "first"}));
    m_runs.clear();
    Q_EMIT Tree()->itemDoubleClicked(m_tree->NodeOf(second), 0);
    EXPECT_TRUE(m_runs.isEmpty());
    Drain();
    // The double-click runs the current node, 第一, not the double-clicked 第二.
    EXPECT_EQ(m_runs, QStringList{"first"}); // the focused node, not the one clicked

    // A folder runs nothing, whether reached or picked.
    m_runs.clear();
    // Up from 第一 reaches the folder 组, which has no operation.
    QTest::keyClick(Tree(), Qt::Key_Up);
    ASSERT_EQ(m_tree->OperationOf(Tree()->currentItem()), nullptr);
    QTest::keyClick(Tree(), Qt::Key_Return);
    Drain();
    EXPECT_TRUE(m_runs.isEmpty());
}

TEST_F(OperationTreeTest, ShowingAViewSelectsItsNodeWithoutRunningItAgain)
{
    AddOp({"other", "甲", "其他", 0, true, ""});
    auto* viewOp = new TViewOperation(QStringLiteral("view_op"), ViewClassOf<TBaseView>());
    viewOp->SetCategory(QStringLiteral("甲,乙"));
    viewOp->SetCaption(QStringLiteral("视图"));
    int executions = 0;
    TObserver counter([&](QObject*) { ++executions; });
    AppCore->Operations()->AfterExecute()->Attach(&counter);
    Run();
    Tree()->collapseAll();

    // Showing the view through the operation selects its node and expands both ancestor folders, 甲
    // and 乙.
    viewOp->Execute(iOperationCommand_Default); // as the menu does: shows the view
    ASSERT_EQ(executions, 1);
    QTreeWidgetItem* node = m_tree->NodeOf(viewOp);
    EXPECT_EQ(Tree()->currentItem(), node);
    EXPECT_TRUE(node->parent()->isExpanded());
    EXPECT_TRUE(node->parent()->parent()->isExpanded());
    Drain();
    // The selection made for the shown view posts no second execution.
    EXPECT_EQ(executions, 1);

    // A view that is being left selects nothing.
    Tree()->setCurrentItem(nullptr);
    Drain();
    // A view announced while in vsHiding leaves the tree without a current item.
    viewOp->View()->SetState(vsHiding);
    m_mainView->ViewSubject()->Notify(viewOp->View());
    EXPECT_EQ(Tree()->currentItem(), nullptr);
    AppCore->Operations()->AfterExecute()->Detach(&counter);
}

TEST_F(OperationTreeTest, ContextMenuOffersTheOperationsActionsOnly)
{
    // Only this test initializes the module; TearDown finalizes it for every test.
    InitializeApp_DevExpress();
    TProcOperation* op = AddOp({"a", "组", "带命令", 0, true, ""});
    op->BuildAction(QStringLiteral("命令一"), QString(), {}, {}, 0);
    op->BuildAction(QStringLiteral("不进菜单"), QString(), {}, {}, BTN_NOPOPUPMENU);
    op->BuildAction(QStringLiteral("命令二"), QString(), {}, {}, 0);
    AddOp({"b", "组", "无命令", 0, true, ""});
    Run();
    Tree()->expandAll();

    const auto posOf = [this](TBaseOperation* operation) {
        return Tree()->visualItemRect(m_tree->NodeOf(operation)).center();
    };
    const QPoint folder = Tree()->visualItemRect(Tree()->topLevelItem(0)).center();
    // A folder gives false and creates no menu, and so does an operation without actions.
    EXPECT_FALSE(m_tree->OperationTreeContextPopup(folder));
    EXPECT_EQ(m_tree->PopupMenu(), nullptr);
    EXPECT_FALSE(m_tree->OperationTreeContextPopup(posOf(AppCore->Operations()->SearchOperation("b"))));

    // Two rounds show that the menu is refilled each time, and that the BTN_NOPOPUPMENU action is
    // always left out.
    for (int round = 0; round < 2; ++round) { // the menu is refilled, not appended to
        ASSERT_TRUE(m_tree->OperationTreeContextPopup(posOf(op)));
        TdxBarPopupMenu* menu = m_tree->PopupMenu();
        ASSERT_NE(menu, nullptr);
        QStringList texts;
        for (QAction* action : menu->Menu()->actions())
            texts << action->text();
        EXPECT_EQ(texts, (QStringList{"命令一", "命令二"}));
        menu->Menu()->hide();
    }
}
