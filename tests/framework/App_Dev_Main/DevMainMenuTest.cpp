/*
 * Checks that a shown TDevMain puts the bar manager's main menu bar on the window, and that each
 * procedure operation gets a button whose linked action sits in a submenu path built from its
 * comma-separated category. DevMenuTest adds two helpers: Bar, for the window's menu bar, and
 * PathOf, which maps an operation to the menu titles that lead to its button's action. Most tests
 * add their operations before MakeShown. The last test adds one while the window runs.
 */
#include "tests/framework/App_Dev_Main/DevMainFixture.h"

#include <QMenuBar>

namespace {

class DevMenuTest : public DevMainFixture
{
protected:
    QMenuBar* Bar() const { return m_form->MenuBar(); }
    // Gives the marker "<no button>" when ButtonOf returns null, so a missing button fails the
    // path comparison with a readable value instead of dereferencing null.
    QStringList PathOf(TBaseOperation* op) const
    {
        TdxBarButton* button = m_form->ButtonOf(op);
        return button ? MenuPathOf(Bar(), button->LinkAction()) : QStringList{"<no button>"};
    }
};

} // namespace

TEST_F(DevMenuTest, TheWindowsMenuIsTheBarManagersMainMenuBar)
{
    TDevMain* form = MakeShown();
    EXPECT_EQ(form->menuBar(), Bar());
    EXPECT_EQ(form->MenuBar()->windowTitle(), QStringLiteral("主菜单"));
    EXPECT_EQ(form->MenuBarLinks().Host(), Bar());
    EXPECT_EQ(DevExpress->BarManager(), form->BarManager());
    EXPECT_NE(form->MainMenu(), Bar()); // the base's menu stays off the window
    // The QPointer goes null once the form is destroyed, so the fixture's TearDown then deletes
    // null, which does nothing.
    delete m_form.data();
    // The bar manager the module reports lives only as long as the window.
    EXPECT_EQ(DevExpress->BarManager(), nullptr);
}

TEST_F(DevMenuTest, ButtonsFollowTheCategoryPath)
{
    const struct
    {
        const char* category;
        QStringList path;
    } cases[] = {
        {"系统", {"系统"}},
        {"", {"常规"}},
        {"系统,工具", {"系统", "工具"}},
        {"药库,入库,采购", {"药库", "入库", "采购"}},
        {"Report", {"Report"}},
        {"REPORT", {"Report"}}, // letter case alone makes no new submenu
    };
    QList<TBaseOperation*> ops;
    int n = 0;
    for (const auto& c : cases) {
        // Ids "op0", "op1", … keep each case a distinct operation, and the list index matches the
        // case index checked below.
        ops.append(
            AddProcOperation(QStringLiteral("op%1").arg(n), QStringLiteral("项%1").arg(n), c.category));
        ++n;
    }
    TDevMain* form = MakeShown();
    for (int i = 0; i < int(ops.size()); ++i)
        EXPECT_EQ(PathOf(ops[i]), cases[i].path) << i;
    EXPECT_EQ(MenusTitled(Bar(), "report"), 1);
    EXPECT_EQ(MenusTitled(Bar(), "系统"), 1);
    // Top level in the order the operations first named them.
    QStringList top;
    for (QAction* a : Bar()->actions())
        top.append(a->text());
    EXPECT_EQ(top, (QStringList{"系统", "常规", "药库", "Report"}));
    // The seven submenus are 系统, 常规, 工具 (under 系统), 药库, 入库, 采购 and Report; the second "系统" and
    // "REPORT" add none.
    EXPECT_EQ(form->SubMenus().size(), 7);
}

TEST_F(DevMenuTest, ButtonsCarryTheOperationAndRunIt)
{
    TProcOperation* op = AddProcOperation("sys_log", "运行记录", "系统");
    op->SetShortKey(QKeySequence(Qt::CTRL | Qt::Key_L));
    op->SetChecked(true);
    TProcOperation* off = AddProcOperation("off", "停用", "系统");
    off->SetEnabled(false);
    TBaseOperation* separator = NewSeparator("sep", "系统", "B");
    AddProcOperation("hidden", "隐藏", "系统")->SetVisible(false);
    AddProcOperation("nomenu", "无菜单", "系统")->SetFlag(iOperationFlag_NoMenu);
    MakeShown();

    // The action carries the operation in its data, along with its caption, shortcut and checked
    // state.
    QAction* action = m_form->ButtonOf(op)->LinkAction();
    EXPECT_EQ(action->text(), QStringLiteral("运行记录"));
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    EXPECT_TRUE(action->isCheckable());
    EXPECT_TRUE(action->isChecked());
    EXPECT_EQ(qvariant_cast<QObject*>(action->data()), op);
    action->trigger();
    // Triggering runs the operation with command 0, recorded as "id:command".
    EXPECT_EQ(executed, QStringList{"sys_log:0"});
    EXPECT_TRUE(action->isChecked()); // shows the operation's state, not a toggle
    // A disabled operation gives a disabled action rather than no button.
    EXPECT_FALSE(m_form->ButtonOf(off)->LinkAction()->isEnabled());

    // The separator is a link in the menu but no paired button.
    EXPECT_EQ(m_form->ButtonOf(separator), nullptr);
    QMenu* system = SubMenuTitled(Bar(), "系统");
    ASSERT_NE(system, nullptr);
    QStringList entries;
    for (QAction* a : system->actions())
        entries.append(a->isSeparator() ? QStringLiteral("|") : a->text());
    // The hidden and the NoMenu operations leave no entry; only the separator follows the two
    // buttons.
    EXPECT_EQ(entries, (QStringList{"运行记录", "停用", "|"}));
}

TEST_F(DevMenuTest, UpdatesReachTheButton)
{
    TProcOperation* op = AddProcOperation("op", "原名", "系统");
    MakeShown();
    // Held in a QPointer so the deletion at the end can be observed.
    QPointer<QAction> action = m_form->ButtonOf(op)->LinkAction();

    op->SetCaption(QStringLiteral("新名"));
    EXPECT_EQ(action->text(), QStringLiteral("新名"));
    op->SetChecked(true);
    EXPECT_TRUE(action->isChecked());
    op->SetChecked(false);
    EXPECT_FALSE(action->isChecked());

    // Invisible keeps the button but hides and disables it; visible again shows it.
    op->SetVisible(false);
    // Hiding keeps the action alive, so the checks below do not dereference null.
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->isVisible());
    EXPECT_FALSE(action->isEnabled());
    op->SetVisible(true);
    EXPECT_TRUE(action->isVisible());
    EXPECT_TRUE(action->isEnabled());
    op->SetEnabled(false);
    EXPECT_FALSE(action->isEnabled());

    delete op;
    // Deleting the operation also destroys its button's action.
    EXPECT_TRUE(action.isNull());
}

TEST_F(DevMenuTest, HiddenOperationMadeVisibleLaterGetsNoButton)
{
    TProcOperation* op = AddProcOperation("op", "隐藏", "系统");
    op->SetVisible(false);
    MakeShown();
    op->SetVisible(true);
    // Buttons are made only for operations visible when the window is built.
    EXPECT_EQ(m_form->ButtonOf(op), nullptr);
}

TEST_F(DevMenuTest, APlainButtonOfTheSameCaptionGetsASubmenuBeside)
{
    AddProcOperation("tools", "工具", "系统");
    TProcOperation* inner = AddProcOperation("inner", "子项", "系统,工具");
    MakeShown();
    QMenu* system = SubMenuTitled(Bar(), "系统");
    ASSERT_NE(system, nullptr);
    QStringList entries;
    for (QAction* a : system->actions())
        entries.append((a->menu() ? QStringLiteral(">") : QString()) + a->text());
    // A ">" marks an entry that opens a submenu: the plain "工具" button and the "工具" submenu stand
    // side by side.
    EXPECT_EQ(entries, (QStringList{"工具", ">工具"}));
    EXPECT_EQ(PathOf(inner), (QStringList{"系统", "工具"}));
}

TEST_F(DevMenuTest, OperationsMadeWhileRunningJoinTheMenu)
{
    MakeShown();
    // Added after MakeShown, the operation still gets a button at once.
    TProcOperation* late = AddProcOperation("late", "后加", "系统");
    ASSERT_NE(m_form->ButtonOf(late), nullptr);
    // Announced before its category was set: it sits under the default menu, named later.
    EXPECT_EQ(PathOf(late), QStringList{"常规"});
    EXPECT_EQ(m_form->ButtonOf(late)->LinkAction()->text(), QStringLiteral("后加"));
}
