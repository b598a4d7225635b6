/*
 * These tests cover the main window TAppBaseMain on top of the application core that MainFixture
 * provides. They check application states over the form's life, menus built from operations,
 * deferred view switching, start-up operations chosen by the ini file and access codes, and the
 * saved bounds and font. Each test makes its form through Make or MakeShown, which keep it in a
 * QPointer so TearDown can delete it even if the test already did. A view switch takes effect only
 * after RunPosted. Settings pass from one form instance to the next through m_core's ini file.
 */
#include "tests/framework/App_BaseMain/MainFixture.h"

#include "framework/App_BaseMain/views/AppBaseMain.h"
#include "framework/App_Common/BaseUser.h"

#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTest>

#include <memory>

namespace {

// category is the operation's comma-separated category text; path lists the menu titles expected
// from the menu bar down to the item.
struct MenuCase
{
    const char* category;
    QStringList path;
};

class BaseMainTest : public MainFixture
{
protected:
    // Deleting through the QPointer does nothing when the test already deleted the form; the form
    // goes before the fixture's own teardown.
    void TearDown() override
    {
        delete m_form.data();
        MainFixture::TearDown();
    }
    // Stores the form in m_form so TearDown frees it whatever the test does.
    TAppBaseMain* Make()
    {
        m_form = CreateMainForm<TAppBaseMain>();
        return m_form;
    }
    TAppBaseMain* MakeShown()
    {
        Make()->show();
        return m_form;
    }
    QPointer<TAppBaseMain> m_form;
};

} // namespace

TEST_F(BaseMainTest, LifeCycleDrivesTheApplicationStates)
{
    QList<TAppState> seen;
    // The observer reads AppCore's state at each notification, so seen lists the states in the
    // order they were announced.
    TObserver stateObserver([&seen](QObject*) { seen.append(AppCore->State()); });
    AppCore->StateSubject()->Attach(&stateObserver);

    TAppBaseMain* form = Make();
    EXPECT_EQ(AppCore->MainView(), form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("晨曦诊务(OZY)[OZY:2023.02.07]"));
    form->show();
    form->close();
    // close alone stops at asAskQuit; deleting the form then reaches asEnding and clears MainView.
    EXPECT_EQ(AppCore->State(), asAskQuit);
    delete form;
    EXPECT_EQ(AppCore->MainView(), nullptr);
    EXPECT_EQ(seen, (QList<TAppState>{asBeginning, asRunning, asAskQuit, asEnding}));
}

// The first operation runs on the first show only; a later show event must neither run it again
// nor rebuild its menu item.
TEST_F(BaseMainTest, ShowTimeStepsRunOnTheFirstShowOnly)
{
    TProcOperation* first = AddProcOperation("first", "首个");
    WriteIni("[Application]\nFirstOperation=first\n");
    // Reload is needed after WriteIni, or the core keeps the settings it read before.
    m_core->IniFile()->Reload();
    // A TBaseUser in scope becomes AppCore's user, as the access-code test asserts, and the first
    // operation opens only for a signed-in user.
    TBaseUser user;
    TAppBaseMain* form = MakeShown();
    EXPECT_EQ(executed, QStringList{"first:0"});
    QAction* item = form->MenuItemOf(first);
    ASSERT_NE(item, nullptr);

    // A restored minimised window gets a show event again.
    form->showMinimized();
    form->showNormal();
    QShowEvent again;
    QCoreApplication::sendEvent(form, &again);
    EXPECT_EQ(executed, QStringList{"first:0"});
    EXPECT_EQ(form->MenuItemOf(first), item);
}

TEST_F(BaseMainTest, MenuFollowsTheCategoryPath)
{
    // Categories match without regard to letter case or & marks, so the last three cases share one
    // Report menu titled as first spelled; an empty category goes to the default menu.
    const MenuCase cases[] = {
        {"系统", {"系统"}},
        {"", {"常规"}},
        {"系统,工具", {"系统", "工具"}},
        {"Report,Daily", {"Report", "Daily"}},
        {"REPORT,daily", {"Report", "Daily"}}, // letter case alone makes no new menu
        {"&Report", {"Report"}},               // nor does a hotkey mark
    };
    QList<TBaseOperation*> ops;
    int n = 0;
    for (const MenuCase& c : cases) {
        ops.append(
            AddProcOperation(QStringLiteral("op%1").arg(n), QStringLiteral("项%1").arg(n), c.category));
        ++n;
    }
    TAppBaseMain* form = MakeShown();
    auto* bar = form->MainMenuBar();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        QAction* item = form->MenuItemOf(ops[i]);
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(MenuPathOf(bar, item), cases[i].path) << i;
    }
    // Exactly one top-level menu matches "report", and exactly one "daily" exists under it.
    EXPECT_EQ(MenusTitled(bar, "report"), 1);
    EXPECT_EQ(MenusTitled(SubMenuTitled(bar, "Report"), "daily"), 1);
}

TEST_F(BaseMainTest, HiddenAndNoMenuOperationsGetNoItem)
{
    TProcOperation* hidden = AddProcOperation("hidden", "隐藏", "系统");
    hidden->SetVisible(false);
    TProcOperation* noMenu = AddProcOperation("nomenu", "无菜单", "系统");
    noMenu->SetFlag(iOperationFlag_NoMenu);
    // A separator operation does get an item, and that item is a separator.
    TBaseOperation* separator = NewSeparator("sep", "系统", "A");
    TAppBaseMain* form = MakeShown();

    EXPECT_EQ(form->MenuItemOf(hidden), nullptr);
    EXPECT_EQ(form->MenuItemOf(noMenu), nullptr);
    ASSERT_NE(form->MenuItemOf(separator), nullptr);
    EXPECT_TRUE(form->MenuItemOf(separator)->isSeparator());
    hidden->SetVisible(true); // an update does not create an item
    EXPECT_EQ(form->MenuItemOf(hidden), nullptr);
}

TEST_F(BaseMainTest, MenuItemsFollowTheOperations)
{
    // The item follows its operation's caption, enabled, checked and visible state, and is deleted
    // along with it.
    TProcOperation* op = AddProcOperation("op", "原名", "系统");
    TAppBaseMain* form = MakeShown();
    QPointer<QAction> item = form->MenuItemOf(op);
    ASSERT_TRUE(item);

    item->trigger();
    EXPECT_EQ(executed, QStringList{"op:0"});
    op->SetCaption(QStringLiteral("新名"));
    op->SetEnabled(false);
    op->SetChecked(true);
    EXPECT_EQ(item->text(), QStringLiteral("新名"));
    EXPECT_FALSE(item->isEnabled());
    EXPECT_TRUE(item->isChecked());
    op->SetVisible(false);
    EXPECT_FALSE(item->isVisible());

    // Made while the window runs: the item appears at once (its category is not set yet).
    TProcOperation* late = AddProcOperation("late", "后加", "系统");
    ASSERT_NE(form->MenuItemOf(late), nullptr);
    EXPECT_EQ(MenuPathOf(form->MainMenuBar(), form->MenuItemOf(late)), QStringList{"常规"});

    delete op;
    // Deleting the operation deleted its action, so the QPointer is null.
    EXPECT_TRUE(item.isNull());
}

TEST_F(BaseMainTest, ShowViewIsDeferredToTheEventLoop)
{
    TViewOperation* a = AddViewOperation("a", "甲");
    TViewOperation* b = AddViewOperation("b", "乙");
    TAppBaseMain* form = MakeShown();
    ViewLog log;
    form->ViewSubject()->Attach(&log.observer);

    // Execute only posts the switch: nothing is active and no view event is logged until RunPosted
    // runs the posted work.
    a->Execute(0);
    EXPECT_EQ(form->ActiveView(), nullptr);
    EXPECT_TRUE(log.entries.isEmpty());
    RunPosted();
    auto* viewA = static_cast<CountingView*>(a->ExistingView());
    EXPECT_EQ(form->ActiveView(), viewA);
    EXPECT_EQ(viewA->parentWidget(), form->centralWidget());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("晨曦诊务(OZY)OZY - 甲"));

    b->Execute(0);
    EXPECT_EQ(form->ActiveView(), viewA);
    RunPosted();
    // Switching to b hides a before showing b; the log marks each show with + and each hide with
    // -, followed by the caption.
    EXPECT_EQ(log.Take(), (QStringList{"+甲", "-甲", "+乙"}));
    EXPECT_EQ(viewA->shows, 1);
    EXPECT_EQ(viewA->hides, 1);
    EXPECT_FALSE(viewA->isVisible());
    // A hidden view still counts: both a and b stay in the form.
    EXPECT_EQ(form->ViewCount(), 2);
}

TEST_F(BaseMainTest, ClosingAViewShowsItsNeighbour)
{
    TViewOperation* a = AddViewOperation("a", "甲");
    TViewOperation* b = AddViewOperation<KeptView>("b", "乙");
    TViewOperation* c = AddViewOperation("c", "丙");
    TAppBaseMain* form = MakeShown();
    for (TViewOperation* op : {a, b, c}) {
        op->Execute(0);
        RunPosted();
    }
    form->NextView(); // wraps to the first
    RunPosted();
    EXPECT_EQ(form->ActiveView(), a->ExistingView());
    form->PreviousView(); // wraps to the last
    RunPosted();
    QPointer<TBaseView> viewC = c->ExistingView();
    EXPECT_EQ(form->ActiveView(), viewC);

    form->CloseView(); // the last one: the one before it comes
    RunPosted();
    EXPECT_TRUE(viewC.isNull());
    EXPECT_EQ(form->ActiveView(), b->ExistingView());

    QPointer<TBaseView> viewB = b->ExistingView();
    form->CloseView();
    RunPosted();
    EXPECT_FALSE(viewB.isNull()); // kept: its FreeOnClose is false
    EXPECT_EQ(form->ActiveView(), a->ExistingView());
    form->CloseView();
    RunPosted();
    EXPECT_EQ(form->ActiveView(), nullptr);
    EXPECT_EQ(form->ViewCount(), 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("晨曦诊务(OZY)OZY"));
}

// Each case rebuilds the core from a fresh ini. A FirstOperation naming no operation falls back to
// LastItem, which opens only when its operation is visible.
TEST_F(BaseMainTest, FirstOperationAndLastItemAtStart)
{
    struct Case
    {
        const char* ini;
        QStringList expected;
    } cases[] = {
        // A hidden first operation still opens: only LastItem is tested for visibility.
        {"FirstOperation=hidden\nLastItem=shown\n", {"hidden:0"}},
        {"FirstOperation=nothing\nLastItem=shown\n", {"shown:0"}},
        {"FirstOperation=nothing\nLastItem=hidden\n", {}},
        {"LastItem=nothing\n", {}},
    };
    for (const Case& c : cases) {
        // The old core is reset first, so MakeCore reads the ini just written.
        m_core.reset();
        WriteIni(QByteArray("[Application]\n") + c.ini);
        MakeCore();
        AddProcOperation("shown", "显示");
        AddProcOperation("hidden", "隐藏")->SetVisible(false);
        TBaseUser user;
        executed.clear();
        MakeShown();
        EXPECT_EQ(executed, c.expected) << c.ini;
        // Deleted here, so the next case starts without this form and its settings written on
        // close.
        delete m_form.data();
    }
}

// Closed by default: the first operation opens only for a signed-in user who holds its code.
TEST_F(BaseMainTest, FirstOperationNeedsAUserHoldingItsAccessCode)
{
    // Each case pairs a kind of user with the operation's access code and whether the first
    // operation should open.
    enum class Who { Nobody, UserWithoutCode, UserWithCode, UserWithOtherCode, Admin };
    const struct
    {
        Who who;
        const char* access; // the operation's access code; empty: anyone signed in
        bool opens;
    } cases[] = {
        {Who::Nobody, "0101", false},
        {Who::Nobody, "", false},
        {Who::UserWithoutCode, "0101", false},
        {Who::UserWithoutCode, "", true},
        {Who::UserWithOtherCode, "0101", false},
        {Who::UserWithCode, "0101", true},
        {Who::Admin, "0101", true},
    };
    WriteIni("[Application]\nFirstOperation=guarded\nLastItem=shown\n");
    m_core->IniFile()->Reload();
    TProcOperation* op = AddProcOperation("guarded", "受控");
    AddProcOperation("shown", "显示");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << int(c.who) << " access '" << c.access << "'");
        op->SetAccess(QString::fromLatin1(c.access));
        std::unique_ptr<TBaseUser> user;
        if (c.who != Who::Nobody) {
            user = std::make_unique<TBaseUser>();
            if (c.who == Who::UserWithCode)
                user->AccessCodes().Add(QStringLiteral("0101"));
            if (c.who == Who::UserWithOtherCode)
                user->AccessCodes().Add(QStringLiteral("0102"));
            if (c.who == Who::Admin)
                user->SetIsAdmin(true);
        }
        // Confirms that the user in scope, or none for Nobody, is AppCore's user before the form
        // is shown.
        ASSERT_EQ(AppCore->User(), user.get());
        executed.clear();
        MakeShown();
        // A named first operation that may not open leaves the last item closed too.
        EXPECT_EQ(executed, c.opens ? QStringList{"guarded:0"} : QStringList{});
        delete m_form.data();
    }
}

// A view of a NoMenu operation can be active yet is not remembered as LastItem; closing writes the
// name of the last menu operation instead.
TEST_F(BaseMainTest, LastItemSkipsViewsOfNoMenuOperations)
{
    TViewOperation* a = AddViewOperation("a", "甲");
    TViewOperation* quiet = AddViewOperation("quiet", "静");
    quiet->SetFlag(iOperationFlag_NoMenu);
    TAppBaseMain* form = MakeShown();
    a->Execute(0);
    RunPosted();
    quiet->Execute(0);
    RunPosted();
    EXPECT_EQ(form->ActiveView(), quiet->ExistingView());
    EXPECT_EQ(form->LastItem(), a);
    form->close();
    EXPECT_EQ(m_core->IniFile()->ReadString("Application", "LastItem", {}), "a");
}

TEST_F(BaseMainTest, WindowSettingsAreWrittenAndReadBack)
{
    WriteIni(
        "[Application]\nLeft=30\nTop=40\nWidth=700\nHeight=500\nFontName=宋体\nFontSize=99\nFontColor=255\n");
    m_core->IniFile()->Reload();
    TAppBaseMain* form = MakeShown();
    EXPECT_EQ(form->size(), QSize(700, 500));
    // FontSize 99 is clamped to 20 on the form, and 20 is what gets written back.
    EXPECT_EQ(form->font().pointSize(), 20); // clamped
    // FontColor 255 gives pure red: the value's lowest byte is taken as red.
    EXPECT_EQ(form->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    form->resize(640, 480);
    form->close();
    rtl::TIniFile* ini = m_core->IniFile();
    EXPECT_EQ(ini->ReadInteger("Application", "Width", 0), 640);
    EXPECT_EQ(ini->ReadInteger("Application", "Height", 0), 480);
    EXPECT_EQ(ini->ReadInteger("Application", "FontSize", 0), 20);
    EXPECT_EQ(ini->ReadInteger("Application", "FontColor", 0), 255);
    // A window closed in the normal state writes WindowState false.
    EXPECT_FALSE(ini->ReadBool("Application", "WindowState", true));
    delete m_form.data();

    // A new form reads the bounds the previous close wrote.
    TAppBaseMain* again = MakeShown();
    EXPECT_EQ(again->size(), QSize(640, 480));
}

// What one session leaves in the settings: the window shown, then closed.
static QRect SavedBounds(rtl::TIniFile* ini)
{
    return QRect(ini->ReadInteger("Application", "Left", -1), ini->ReadInteger("Application", "Top", -1),
                 ini->ReadInteger("Application", "Width", -1), ini->ReadInteger("Application", "Height", -1));
}

// Save, restore, save: the same bounds, however many sessions, with a frame around the window
// (the offscreen platform and a real window manager both draw one).
TEST_F(BaseMainTest, WindowBoundsSurviveSessionAfterSession)
{
    WriteIni("[Application]\nLeft=61\nTop=71\nWidth=700\nHeight=500\n");
    m_core->IniFile()->Reload();
    QRect first;
    // Six sessions: each close must write exactly the geometry it showed, so no frame offset
    // builds up from one session to the next.
    for (int session = 0; session < 6; ++session) {
        TAppBaseMain* form = MakeShown();
        // Waits until the window is exposed, so the geometry includes the window system's
        // placement.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        const QRect shown = form->geometry();
        form->close();
        const QRect saved = SavedBounds(m_core->IniFile());
        EXPECT_EQ(saved, shown) << "session " << session;
        if (session == 0)
            first = saved;
        EXPECT_EQ(saved, first) << "session " << session;
        delete m_form.data();
    }
    // The inside of the window stays at the saved 61,71 and 700x500 through all sessions.
    EXPECT_EQ(first, QRect(61, 71, 700, 500));
}

// A window saved off the screen comes back on it with its title bar; one larger than the
// screen keeps its title bar on it. (A window manager's thin side borders are not known
// before the window is framed and may stay a pixel outside.)
TEST_F(BaseMainTest, RestoredWindowStaysOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        int left, top, width, height;
        bool fits; // the window fits on the screen
    };
    // The first four cases put the saved window past one edge each; the last is 300 pixels larger
    // than the screen each way, where only the title-bar checks apply.
    const Case cases[] = {
        {-1, -20, 400, 300, true},                                  // the title bar above the screen
        {-900, 40, 400, 300, true},                                 // left of it
        {screen.right() + 50, 40, 400, 300, true},                  // right of it
        {40, screen.bottom() + 10, 400, 300, true},                 // below it
        {0, 0, screen.width() + 300, screen.height() + 300, false}, // larger than it
    };
    for (const Case& c : cases) {
        WriteIni(QStringLiteral("[Application]\nLeft=%1\nTop=%2\nWidth=%3\nHeight=%4\n")
                     .arg(c.left)
                     .arg(c.top)
                     .arg(c.width)
                     .arg(c.height)
                     .toUtf8());
        m_core->IniFile()->Reload();
        TAppBaseMain* form = MakeShown();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        const QString what = QStringLiteral("%1,%2 %3x%4").arg(c.left).arg(c.top).arg(c.width).arg(c.height);
        if (c.fits) {
            EXPECT_TRUE(screen.contains(form->geometry())) << qPrintable(what);
        }
        EXPECT_GE(form->geometry().left(), screen.left()) << qPrintable(what);
        EXPECT_GE(form->frameGeometry().top(), screen.top()) << qPrintable(what);
        // Room for a title bar above the inside, whatever frame the window system reports.
        EXPECT_GE(form->geometry().top() - screen.top(),
                  form->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, form))
            << qPrintable(what);
        delete m_form.data();
    }
}

TEST_F(BaseMainTest, NonsenseBoundsFallBackToTheCurrentOnes)
{
    // Width -5 and Height abc are rejected and the form keeps its current size; FontSize 1 yields
    // an 8-point font.
    WriteIni("[Application]\nWidth=-5\nHeight=abc\nFontSize=1\n");
    m_core->IniFile()->Reload();
    TAppBaseMain* form = Make();
    const QSize before = form->size();
    form->show();
    EXPECT_EQ(form->size(), before);
    EXPECT_EQ(form->font().pointSize(), 8);
}

TEST_F(BaseMainTest, MaximisedWindowKeepsItsNormalBounds)
{
    WriteIni("[Application]\nWidth=700\nHeight=500\n");
    m_core->IniFile()->Reload();
    TAppBaseMain* form = MakeShown();
    // Maximised at close: WindowState true is written, but Width keeps the normal 700 rather than
    // the maximised width.
    form->setWindowState(Qt::WindowMaximized);
    form->close();
    EXPECT_TRUE(m_core->IniFile()->ReadBool("Application", "WindowState", false));
    EXPECT_EQ(m_core->IniFile()->ReadInteger("Application", "Width", 0), 700);
}

TEST_F(BaseMainTest, KeysNothingTookReachTheActiveView)
{
    TViewOperation* a = AddViewOperation("a", "甲");
    TAppBaseMain* form = MakeShown();
    a->Execute(0);
    RunPosted();
    int runs = 0;
    a->ExistingView()->BuildAction(
        "刷新", {}, {}, {}, [&runs](QObject*) { ++runs; }, QKeySequence(Qt::Key_F5));
    // F5 goes to the form, not to the view; the action built on the active view still runs exactly
    // once.
    QTest::keyClick(form, Qt::Key_F5);
    EXPECT_EQ(runs, 1);
}
