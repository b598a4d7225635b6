/*
 * Drives the centre tab page of a shown TDevMain with four view operations. The tests check tab
 * order, the active view, the window title and the hide/show announcements that ViewLog records
 * from the window's view subject. SetUp adds a, b, c and kept, a KeptView that outlives closing,
 * shows the window, and only then attaches the log, so building the window logs nothing. Showing a
 * view is posted, so the tests run the posted calls through ShowAll or RunPosted before checking.
 */
#include "tests/framework/App_Dev_Main/DevMainFixture.h"

#include <QTabBar>
#include <QTest>

namespace {

class DevTabsTest : public DevMainFixture
{
protected:
    void SetUp() override
    {
        DevMainFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        a = AddViewOperation("a", "甲");
        b = AddViewOperation("b", "乙");
        c = AddViewOperation("c", "丙");
        kept = AddViewOperation<KeptView>("kept", "留");
        MakeShown();
        m_form->ViewSubject()->Attach(&log.observer);
    }
    // Uses ExistingView, which gives null once a view has been freed; the closing test relies on
    // that.
    static CountingView* ViewOf(TViewOperation* op) { return static_cast<CountingView*>(op->ExistingView()); }

    TViewOperation* a = nullptr;
    TViewOperation* b = nullptr;
    TViewOperation* c = nullptr;
    TViewOperation* kept = nullptr;
    ViewLog log;
};

} // namespace

TEST_F(DevTabsTest, EveryShownViewIsOneTab)
{
    a->Execute(0);
    EXPECT_EQ(m_form->ClientPage()->count(), 0); // posted: nothing yet
    RunPosted();
    EXPECT_EQ(TabCaptions(), QStringList{"甲"});
    EXPECT_EQ(m_form->ActiveView(), ViewOf(a));
    // The title is the application caption, then " - ", then the active view's caption; with no
    // view it is the caption alone.
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("晨曦诊务(OZY)OZY - 甲"));
    // Take returns the entries and empties the log; "+" marks a shown view, "-" a hidden one.
    EXPECT_EQ(log.Take(), QStringList{"+甲"});

    ShowAll({b});
    EXPECT_EQ(TabCaptions(), (QStringList{"甲", "乙"}));
    EXPECT_EQ(log.Take(), (QStringList{"-甲", "+乙"}));
    EXPECT_EQ(m_form->ViewCount(), 2);

    // A view that has a tab is activated, not given a second one.
    ShowAll({a});
    EXPECT_EQ(TabCaptions(), (QStringList{"甲", "乙"}));
    EXPECT_EQ(m_form->ActiveView(), ViewOf(a));
    EXPECT_EQ(log.Take(), (QStringList{"-乙", "+甲"}));

    // The active view shown again is announced again.
    ShowAll({a});
    EXPECT_EQ(log.Take(), QStringList{"+甲"});
    // Three shows (first show, reactivation, repeat) and one hide (when 乙 became active).
    EXPECT_EQ(ViewOf(a)->shows, 3);
    EXPECT_EQ(ViewOf(a)->hides, 1);
}

TEST_F(DevTabsTest, FromThreeTabsOnANewTabGoesRightAfterTheActiveOne)
{
    ShowAll({a, b});
    ShowAll({a});
    ShowAll({c});
    // Trace: the tabs are 甲 乙 with 甲 active at index 0, so 丙 is inserted at index 1, giving 甲 丙 乙,
    // and becomes current.
    EXPECT_EQ(TabCaptions(), (QStringList{"甲", "丙", "乙"}));
    EXPECT_EQ(m_form->ClientPage()->currentIndex(), 1);
    EXPECT_EQ(m_form->TabViews(), (QList<TBaseView*>{ViewOf(a), ViewOf(c), ViewOf(b)}));
}

TEST_F(DevTabsTest, ChangingTabsHidesTheOldViewThenShowsTheNew)
{
    ShowAll({a, b, c});
    log.Take();
    m_form->ClientPage()->setCurrentIndex(0); // as a click on the tab does
    EXPECT_EQ(log.Take(), (QStringList{"-丙", "+甲"}));
    // LastItem gives the operation whose view the tab change activated.
    EXPECT_EQ(m_form->LastItem(), a);

    m_form->NextView();
    EXPECT_EQ(log.Take(), (QStringList{"-甲", "+乙"}));
    m_form->PreviousView();
    m_form->PreviousView(); // wraps to the last tab
    // From 乙, one step back reaches 甲 at index 0, and the next step wraps to 丙 at index 2.
    EXPECT_EQ(log.Take(), (QStringList{"-乙", "+甲", "-甲", "+丙"}));

    // Dragging the active tab elsewhere changes no view.
    m_form->ClientPage()->tabBar()->moveTab(2, 0);
    EXPECT_TRUE(log.Take().isEmpty());
    EXPECT_EQ(m_form->ActiveView(), ViewOf(c));
    EXPECT_EQ(TabCaptions(), (QStringList{"丙", "甲", "乙"}));
}

TEST_F(DevTabsTest, ClosingATabFreesItsViewAndShowsANeighbour)
{
    ShowAll({a, b});
    log.Take();
    QPointer<TBaseView> viewB = ViewOf(b);
    // Closes the active 乙, hides it and shows its neighbour 甲. The view is freed only once the
    // posted calls have run.
    m_form->CloseView();
    EXPECT_EQ(log.Take(), (QStringList{"-乙", "+甲"}));
    EXPECT_EQ(TabCaptions(), QStringList{"甲"});
    RunPosted();
    EXPECT_TRUE(viewB.isNull());
    EXPECT_EQ(b->ExistingView(), nullptr);

    m_form->CloseView();
    EXPECT_EQ(log.Take(), QStringList{"-甲"});
    EXPECT_EQ(m_form->ActiveView(), nullptr);
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("晨曦诊务(OZY)OZY"));
    // With no view left, CloseView does nothing.
    m_form->CloseView(); // nothing left: nothing happens
    EXPECT_EQ(m_form->ViewCount(), 0);
}

TEST_F(DevTabsTest, AViewThatIsNotFreedOnCloseComesBackInANewTab)
{
    ShowAll({kept});
    QPointer<TBaseView> view = ViewOf(kept);
    m_form->CloseView();
    RunPosted();
    ASSERT_FALSE(view.isNull());
    // The kept view loses its tab but is only hidden.
    EXPECT_EQ(m_form->ClientPage()->count(), 0);
    EXPECT_FALSE(view->isVisible());
    ShowAll({kept});
    // Showing it again reuses the same object in a fresh tab.
    EXPECT_EQ(ViewOf(kept), view);
    EXPECT_EQ(TabCaptions(), QStringList{"留"});
    EXPECT_TRUE(view->isVisible());
}

TEST_F(DevTabsTest, DoubleClickOnTheTabsClosesTheActiveView)
{
    ShowAll({a, b});
    QTabBar* tabs = m_form->ClientPage()->tabBar();
    // Tab 1 is 乙, the active view, so the double-click closes it.
    QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(TabCaptions(), QStringList{"甲"});
}

TEST_F(DevTabsTest, HiddenCentrePagesComeBackWithTheNextView)
{
    ShowAll({a});
    // Hiding all views hides the whole centre page until another view is shown.
    m_form->HideAllView();
    EXPECT_FALSE(m_form->ClientPage()->isVisible());
    ShowAll({b});
    EXPECT_TRUE(m_form->ClientPage()->isVisible());
}

TEST_F(DevTabsTest, KeysGoToTheActiveTabsView)
{
    ShowAll({a, b});
    int runsA = 0;
    int runsB = 0;
    ViewOf(a)->BuildAction(
        "甲刷新", {}, {}, {}, [&runsA](QObject*) { ++runsA; }, QKeySequence(Qt::Key_F5));
    ViewOf(b)->BuildAction(
        "乙刷新", {}, {}, {}, [&runsB](QObject*) { ++runsB; }, QKeySequence(Qt::Key_F5));
    // Both views bind F5, but only the active tab's view, 乙, runs.
    QTest::keyClick(m_form->ClientPage()->tabBar(), Qt::Key_F5);
    EXPECT_EQ(runsA, 0);
    EXPECT_EQ(runsB, 1);
}
