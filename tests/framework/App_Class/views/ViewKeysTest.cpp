/*
 * Checks how key presses reach a view's actions. KeyView is a layout view with one edit and a
 * counting action. MainWindowFixture stacks two KeyViews under a main-window edit, and the one
 * added last is the current tab. Press focuses a widget, sends a key sequence through QTest and
 * settles events; the tests then read each view's run count. TViewKeyForwarder::Install gives the
 * main window a function that names the active view, so keys pressed in the window's bar can reach
 * that view. Embedded views and a view's own mnemonic buttons are checked the same way.
 */
#include "tests/framework/App_Class/views/DialogFixture.h"

#include "framework/App_Class/views/BaseLayoutView.h"
#include "framework/App_Class/views/ViewKeys.h"

#include "platform/widgets/layout/LayoutControl.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

// A layout view with one edit, counting how often its action ran.
class KeyView : public TBaseLayoutView
{
    Q_OBJECT
public:
    using TBaseLayoutView::TBaseLayoutView;
    // Set by BuildView; Press targets it to put the focus inside the view.
    QLineEdit* edit = nullptr;
    // Raised by the action's handler, so the tests can count exactly how often the shortcut fired.
    int runs = 0;

    void AddAction(const QKeySequence& AShortCut)
    {
        // Builds an action captioned 刷新 on the given shortcut whose handler only raises runs; the
        // other arguments are left empty.
        BuildAction(
            QStringLiteral("刷新"), {}, {}, nullptr, [this](QObject*) { ++runs; }, AShortCut);
    }

protected:
    void BuildView() override
    {
        edit = new QLineEdit(this);
        // Places the edit in the view's layout under the label 查询:.
        ViewLayout()->CreateItem(edit, QStringLiteral("查询:"));
    }
};

// A stand-in for the main window: its own edit (a bar's search box) above a stack of view
// tabs, of which one is active.
struct MainWindowFixture : DialogFixture
{
    QWidget window;
    QLineEdit* barEdit = new QLineEdit(&window);
    QStackedWidget* tabs = new QStackedWidget(&window);
    KeyView* active = nullptr;
    KeyView* background = nullptr;

    void SetUp() override
    {
        DialogFixture::SetUp();
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(barEdit);
        layout->addWidget(tabs);
        // background is added first and active second, and active is made current, so background
        // stays a hidden tab.
        background = AddView();
        active = AddView();
        tabs->setCurrentWidget(active);
        window.show();
        // Activating the window and settling lets focus and shortcuts work before any test presses
        // a key.
        QApplication::setActiveWindow(&window);
        Settle();
    }

    KeyView* AddView()
    {
        KeyView* view = CreateView<KeyView>(nullptr);
        // Reparenting with Qt::Widget makes the view a child inside the stack, not a window of its
        // own.
        view->setParent(tabs, Qt::Widget);
        tabs->addWidget(view);
        return view;
    }

    static void Press(QWidget* at, const QKeySequence& key)
    {
        // Settling after the focus change and after the keys lets both be fully processed before
        // the counts are read.
        at->setFocus();
        Settle();
        QTest::keySequence(at, key);
        Settle();
    }
};

} // namespace

TEST_F(MainWindowFixture, TheMainWindowPassesKeysNobodyTookToTheActiveView)
{
    const QKeySequence f5(Qt::Key_F5);
    active->AddAction(f5);
    background->AddAction(f5);

    Press(active->edit, f5);
    EXPECT_EQ(active->runs, 1) << "a view's shortcut acts while the focus is in it";

    Press(barEdit, f5);
    // Before Install, F5 pressed in the bar edit leaves the active view's count at 1.
    EXPECT_EQ(active->runs, 1) << "without forwarding the main window's bars keep the key";

    // The lambda is asked for the active view when a key is forwarded, so a view in a background
    // tab is never offered it.
    TViewKeyForwarder::Install(&window, [this] { return static_cast<TBaseView*>(active); });
    Press(barEdit, f5);
    EXPECT_EQ(active->runs, 2);
    EXPECT_EQ(background->runs, 0) << "a view in a background tab does not take the key";

    // Actions(0) is the single action AddAction built on the active view.
    active->ViewActions()->Actions(0)->setEnabled(false);
    Press(barEdit, f5);
    EXPECT_EQ(active->runs, 2) << "a disabled action does not run";
}

TEST_F(MainWindowFixture, AViewPassesKeysToTheViewsEmbeddedInIt)
{
    KeyView* chart = CreateView<KeyView>(nullptr);
    // Marked as embedded and placed in the active view's layout, so the host passes its keys on to
    // it.
    chart->SetIsEmbedded(true);
    active->ViewLayout()->CreateItem(chart);
    chart->AddAction(QKeySequence(Qt::Key_F7));
    Settle();
    // Only visible embedded views are asked, so visibility is asserted before the key is pressed.
    ASSERT_TRUE(chart->isVisible());

    // The focus is in the host's own edit, outside the embedded view.
    Press(active->edit, QKeySequence(Qt::Key_F7));
    EXPECT_EQ(chart->runs, 1);

    chart->hide();
    Press(active->edit, QKeySequence(Qt::Key_F7));
    EXPECT_EQ(chart->runs, 1) << "a hidden embedded view is not asked";
}

TEST_F(MainWindowFixture, TheViewsOwnButtonWinsItsMnemonicWhileTheViewHasTheFocus)
{
    // The main window's 关闭视图 and a view's "确定(&Q)" share Alt+Q.
    int closes = 0, oks = 0;
    // The main window's action and the view's button, whose &Q mnemonic also means Alt+Q, both
    // claim the same key.
    auto* close = new QAction(QStringLiteral("关闭视图"), &window);
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Q));
    window.addAction(close);
    QObject::connect(close, &QAction::triggered, [&closes] { ++closes; });
    auto* ok = new QPushButton(QStringLiteral("确定(&Q)"), active);
    active->ViewLayout()->CreateItem(ok);
    QObject::connect(ok, &QPushButton::clicked, [&oks] { ++oks; });
    Settle();
    ASSERT_TRUE(ok->isVisible());
    struct Case
    {
        const char* Name;
        std::function<QWidget*()> Focus;
        int Oks, Closes;
    };
    // A Closes value of -1 means the close count is not checked for that case.
    const Case cases[] = {
        {"in the view's edit", [this] { return static_cast<QWidget*>(active->edit); }, 1, 0},
        {"on the view's button", [ok] { return static_cast<QWidget*>(ok); }, 1, 0},
        {"in the main window's bar", [this] { return static_cast<QWidget*>(barEdit); }, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The counters and the edit's text are reset so each case's checks stand alone.
        oks = closes = 0;
        active->edit->clear();
        Press(c.Focus(), QKeySequence(Qt::ALT | Qt::Key_Q));
        EXPECT_EQ(oks, c.Oks);
        if (c.Closes >= 0) { // outside the view the key is Qt's (ambiguous there), not the view's
            EXPECT_EQ(closes, c.Closes);
        }
        EXPECT_TRUE(active->edit->text().isEmpty()) << "the key is not typed";
    }
    // With the button disabled, the window's close action takes Alt+Q once.
    ok->setEnabled(false);
    oks = closes = 0;
    Press(active->edit, QKeySequence(Qt::ALT | Qt::Key_Q));
    EXPECT_EQ(oks, 0);
    EXPECT_EQ(closes, 1) << "a disabled button leaves the key to the window";
}

TEST(ViewKeys, KeySequenceOfAPress)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QKeySequence expected;
    };
    // Modifiers are combined with the key, and KeypadModifier is dropped, so keypad Enter gives
    // plain Enter. A press of a modifier key alone, such as Control, gives an empty sequence.
    const Case cases[] = {
        {Qt::Key_F5, Qt::NoModifier, QKeySequence(Qt::Key_F5)},
        {Qt::Key_S, Qt::ControlModifier, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {Qt::Key_Enter, Qt::KeypadModifier, QKeySequence(Qt::Key_Enter)},
        {Qt::Key_Control, Qt::ControlModifier, QKeySequence()},
    };
    for (const Case& c : cases) {
        const QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(KeySequenceOf(&press), c.expected) << c.expected.toString().toStdString();
    }
}

#include "ViewKeysTest.moc"
