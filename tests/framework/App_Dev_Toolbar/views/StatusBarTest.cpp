/*
 * Tests the developer status bar component, which shows the latest log entry in its first panel
 * and keeps a hidden progress bar in its second. The fixture makes the core and then the
 * component, and replaces the component's Now clock with m_now so tests can move time by hand. Log
 * entries reach the bar only once the state is asRunning. Entries from other threads are delivered
 * through the GUI event queue and are not shown over a later entry. The last test follows the bar
 * into the main view at asBeginning and out again at asEnding, and checks that the component
 * unsubscribes when destroyed.
 */
#include "tests/framework/App_Dev_OperationTree/views/ShellFixture.h"

#include "framework/App_Common/Logger.h"
#include "framework/App_Dev_Toolbar/views/DevStatusBar.h"
#include "framework/App_Function/views/FunctionControls.h"

#include <QProgressBar>
#include <QTimer>

#include <thread>

namespace {

class StatusBarTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        MakeCore();
        m_bar = std::make_unique<TDevStatusBar>();
        // Tests change m_now to move the bar's current time; the idle check and LastEntryTime
        // follow it.
        m_bar->Now = [this] { return m_now; };
    }
    void TearDown() override
    {
        m_bar.reset();
        ShellFixture::TearDown();
    }
    TdxStatusBarPanel* Panel(int index) const { return m_bar->StatusBar()->Panels(index); }
    void Write(const QString& text, TLogType type = mtInfo, int code = 0)
    {
        AppCore->Logger()->Write(text, type, code);
    }

    // A fixed starting instant; only differences from it matter to the idle check.
    QDateTime m_now = QDateTime(QDate(2023, 2, 7), QTime(8, 30));
    std::unique_ptr<TDevStatusBar> m_bar;
};

} // namespace

TEST_F(StatusBarTest, BuildsTheLogAndProgressPanels)
{
    TdxStatusBar* bar = m_bar->StatusBar();
    EXPECT_EQ(bar->PanelCount(), 2);
    EXPECT_FALSE(Panel(0)->Fixed());
    EXPECT_TRUE(Panel(1)->isHidden());
    EXPECT_EQ(Panel(1)->Width(), 250);
    EXPECT_EQ(Panel(1)->Control(), m_bar->ProgressBar());
    EXPECT_EQ(bar->font().families().value(0), QStringLiteral("宋体"));
    EXPECT_EQ(bar->font().pointSize(), 10);
    // Bar height is pinned to the toolbar image height plus 8 pixels, with minimum equal to
    // maximum.
    EXPECT_EQ(bar->minimumHeight(), AppCore->ToolBarImage()->ImageList().Height() + 8);
    EXPECT_EQ(bar->maximumHeight(), bar->minimumHeight());
    EXPECT_EQ(bar->parentWidget(), nullptr); // outside any window until asBeginning
    // The idle check runs every 2000 ms from construction on.
    EXPECT_EQ(m_bar->IdleTimer()->interval(), 2000);
    EXPECT_TRUE(m_bar->IdleTimer()->isActive());
}

TEST_F(StatusBarTest, PanelsAddedByTheClientTakeTheirTextsWidth)
{
    // AddPanel returns the new panel's index, continuing after the two built-in panels. Its
    // argument is a minimum width, checked for panel 3 at the end.
    EXPECT_EQ(m_bar->AddPanel(0), 2);
    EXPECT_EQ(m_bar->AddPanel(40), 3);
    const int panel0Width = Panel(0)->Width();
    const QFont font = m_bar->StatusBar()->font();
    struct Case
    {
        int index;
        const char* text;
        int panel;
        int width; // -1: unchanged
    };
    // A client panel widens to its text width plus 16 pixels. The out-of-range indexes 4 and -1
    // put their text in panel 0, and panel 0 keeps its width whatever its text.
    const Case cases[] = {
        {2, "张三[0001] 内科[03]", 2, GetTextWidth(QStringLiteral("张三[0001] 内科[03]"), font) + 16},
        {3, "ID", 3, GetTextWidth(QStringLiteral("ID"), font) + 16},
        {4, "越界", 0, -1},
        {-1, "负数", 0, -1},
        {0, "第一格", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_bar->SetPanelText(c.index, QString::fromUtf8(c.text));
        EXPECT_EQ(Panel(c.panel)->Text(), QString::fromUtf8(c.text));
        if (c.width >= 0)
            EXPECT_EQ(Panel(c.panel)->Width(), c.width);
        else
            EXPECT_EQ(Panel(c.panel)->Width(), panel0Width);
    }
    // The minimum width still holds for a short text.
    EXPECT_GE(Panel(3)->minimumWidth(), 40);
}

TEST_F(StatusBarTest, ShowsEntriesOnlyWhileRunning)
{
    Write(QStringLiteral("登录成功"), mtInfo, 1); // before the main window shows
    // Entries written before asRunning leave panel 0 empty.
    EXPECT_EQ(Panel(0)->Text(), QString());
    AppCore->SetState(asRunning);

    struct Case
    {
        TLogType type;
        int code;
        const char* text;
        const char* shown;
        const char* image;
    };
    // Each entry shows as a type prefix, a dash and the text, with the image named after the type.
    // Unlike the alerts, the bar also takes entries with code 0.
    const Case cases[] = {
        {mtInfo, 0, "内部事件", "消息-内部事件", "info"},
        {mtWarning, 1, "库存不足|阿司匹林", "警告-库存不足|阿司匹林", "warning"},
        {mtError, 1, "保存失败", "错误-保存失败", "error"},
        {mtDebug, 0, "调试行", "调试-调试行", "debug"}, // below the log level, still shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write(QString::fromUtf8(c.text), c.type, c.code);
        EXPECT_EQ(Panel(0)->Text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(Panel(0)->ImageIndex(), AppCore->ToolBarImage()->IndexOf(QString::fromUtf8(c.image)));
    }
    EXPECT_GE(AppCore->ToolBarImage()->IndexOf("error"), 0);
    EXPECT_EQ(AppCore->ToolBarImage()->IndexOf("debug"), -1); // no file: no image
    // The entry time is taken from the injected clock.
    EXPECT_EQ(m_bar->LastEntryTime(), m_now);
}

TEST_F(StatusBarTest, FallsBackToReadyAfterSixtyWholeMinutes)
{
    // Idle from the start: no entry yet.
    Panel(0)->SetText(QStringLiteral("启动"));
    // With no entry yet the bar counts as idle at once, so whatever text is there is replaced by
    // the ready text.
    m_bar->CheckIdle();
    EXPECT_EQ(Panel(0)->Text(), QStringLiteral("准备."));

    AppCore->SetState(asRunning);
    const QDateTime entryTime = m_now;
    struct Case
    {
        int secondsAfter;
        bool ready;
    };
    // At 3659 seconds only 60 whole minutes have passed and the entry stays. At 3660 the 61st
    // minute is complete, and the ready text replaces it with no image (index -1).
    const Case cases[] = {{0, false}, {3600, false}, {3659, false}, {3660, true}, {7200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAfter);
        // Each case writes a fresh entry at the start instant, so the last entry time is reset
        // before time moves on.
        m_now = entryTime;
        Write(QStringLiteral("收费成功"), mtInfo, 1);
        m_now = entryTime.addSecs(c.secondsAfter);
        m_bar->CheckIdle();
        EXPECT_EQ(Panel(0)->Text(), c.ready ? QStringLiteral("准备.") : QStringLiteral("消息-收费成功"));
        EXPECT_EQ(Panel(0)->ImageIndex() == -1, c.ready);
    }
    // The reset repeats for as long as the condition holds.
    Panel(0)->SetText(QStringLiteral("别的"));
    m_bar->CheckIdle();
    EXPECT_EQ(Panel(0)->Text(), QStringLiteral("准备."));
}

TEST_F(StatusBarTest, EntriesFromOtherThreadsArriveOnTheGuiThreadInOrder)
{
    AppCore->SetState(asRunning);
    std::thread writer([] { AppCore->Logger()->Write(QStringLiteral("线程的"), mtInfo, 0); });
    writer.join();
    EXPECT_EQ(Panel(0)->Text(), QString()); // the widget is not touched on the writer's thread
    Drain();
    EXPECT_EQ(Panel(0)->Text(), QStringLiteral("消息-线程的"));

    // An entry from a thread that arrives after a later one from the GUI thread is not shown.
    std::thread earlier([] { AppCore->Logger()->Write(QStringLiteral("较早"), mtInfo, 0); });
    earlier.join();
    Write(QStringLiteral("较晚"));
    Drain();
    EXPECT_EQ(Panel(0)->Text(), QStringLiteral("消息-较晚"));
}

TEST_F(StatusBarTest, DocksIntoTheMainViewFromBeginningToEnding)
{
    TShellTestMainView* mainView = MakeMainView();
    QPointer<TdxStatusBar> bar = m_bar->StatusBar();
    // asBeginning makes the bar the main view's status bar; it stays there through asRunning and
    // asAskQuit.
    AppCore->SetState(asBeginning);
    EXPECT_EQ(bar->parentWidget(), mainView);
    EXPECT_EQ(mainView->statusBar(), bar.data());
    AppCore->SetState(asRunning);
    EXPECT_EQ(mainView->statusBar(), bar.data());
    AppCore->SetState(asAskQuit);
    EXPECT_EQ(bar->parentWidget(), mainView);
    // asEnding takes the bar back out of the window, leaving no TdxStatusBar among its children,
    // so deleting the window does not delete the bar.
    AppCore->SetState(asEnding);
    EXPECT_EQ(bar->parentWidget(), nullptr);
    EXPECT_EQ(mainView->findChild<TdxStatusBar*>(), nullptr);
    m_mainView.reset(); // the window goes; the bar stays with its component
    EXPECT_FALSE(bar.isNull());
    // The component owns the bar: resetting it deletes the bar, which the QPointer then sees as
    // null.
    m_bar.reset();
    EXPECT_TRUE(bar.isNull());
    // Both subscriptions, to the log and to state changes, are gone once the component is.
    EXPECT_EQ(AppCore->Logger()->LogSubject()->Count(), 0);
    EXPECT_EQ(AppCore->StateSubject()->Count(), 0);
}
