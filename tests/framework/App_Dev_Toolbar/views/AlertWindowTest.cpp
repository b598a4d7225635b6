/*
 * Tests the developer alert window, which turns logger entries into pop-up alerts. Each test
 * builds the core through the shell fixture, creates a TDevAlertWindow and reads its windows
 * through the manager it exposes. The checks cover which entries raise an alert: only those with a
 * code above zero, and only once the state is asRunning. They also cover how at most ten windows
 * are stacked in slots while the rest wait in a queue, and how entries written on another thread
 * appear only after the event queue is drained.
 */
#include "tests/framework/App_Dev_OperationTree/views/ShellFixture.h"

#include "framework/App_Common/Logger.h"
#include "framework/App_Dev_Toolbar/views/DevAlertWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <set>
#include <thread>

namespace {

class AlertWindowTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // MakeCore must run first, because the alert component is built against the core's logger.
        MakeCore();
        m_alerts = std::make_unique<TDevAlertWindow>();
    }
    void TearDown() override
    {
        // The component is released while the core still exists, before the fixture tears the core
        // down.
        m_alerts.reset();
        ShellFixture::TearDown();
    }
    TdxAlertWindowManager* Manager() const { return m_alerts->AlertWindowManager(); }

    std::unique_ptr<TDevAlertWindow> m_alerts;
};

} // namespace

TEST_F(AlertWindowTest, OnlyEntriesWithACodeAboveZeroWhileRunning)
{
    AppCore->Logger()->Write(QStringLiteral("登录"), mtInfo, 1); // before asRunning
    EXPECT_TRUE(Manager()->Windows().isEmpty());
    AppCore->SetState(asRunning);
    AppCore->Logger()->Write(QStringLiteral("内部"), mtInfo, 0);
    AppCore->Logger()->Write(QStringLiteral("负数"), mtError, -1);
    EXPECT_TRUE(Manager()->Windows().isEmpty());

    // The text is shown whole, including the part after '|'. A warning entry gets the warning
    // caption, an image, a running 5000 ms display timer and full opacity.
    AppCore->Logger()->Write(QStringLiteral("出入库申请单提交成功|A001"), mtWarning, 1);
    const QList<TdxAlertWindow*> windows = Manager()->Windows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->Caption(), QStringLiteral("警告"));
    EXPECT_EQ(windows[0]->Text(), QStringLiteral("出入库申请单提交成功|A001"));
    EXPECT_TRUE(windows[0]->HasImage());
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_TRUE(windows[0]->DisplayTimer()->isActive());
    EXPECT_EQ(windows[0]->DisplayTimer()->interval(), 5000);
    EXPECT_DOUBLE_EQ(windows[0]->windowOpacity(), 1.0);
}

TEST_F(AlertWindowTest, AtMostTenOnScreenTheRestWait)
{
    AppCore->SetState(asRunning);
    // Twelve alerts against a limit of ten: ten get windows and two wait in the queue.
    for (int i = 0; i < 12; ++i)
        AppCore->Logger()->Write(QStringLiteral("结果%1").arg(i), mtInfo, 1);
    QList<TdxAlertWindow*> windows = Manager()->Windows();
    ASSERT_EQ(windows.size(), 10);
    EXPECT_EQ(Manager()->QueuedCount(), 2);

    // Stacked down from the top right corner, each in a place of its own.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    std::set<int> slots;
    for (TdxAlertWindow* w : windows) {
        slots.insert(w->Slot());
        const QPoint target = Manager()->SlotPosition(w->Slot(), w->size());
        // QRect::right() is one less than left plus width, hence the + 1. Each window's right edge
        // sits 8 pixels in from the work area's right.
        EXPECT_EQ(target.x() + w->width(), area.right() + 1 - 8);
        EXPECT_GE(target.y(), area.top());
    }
    EXPECT_EQ(slots.size(), 10u);
    // Slot 0 is placed above slot 1, so alerts stack downward.
    EXPECT_LT(Manager()->SlotPosition(0, windows[0]->size()).y(),
              Manager()->SlotPosition(1, windows[0]->size()).y());

    // One closes: the next waiting alert takes its place.
    const int freed = windows[3]->Slot();
    windows[3]->close();
    windows = Manager()->Windows();
    ASSERT_EQ(windows.size(), 10);
    EXPECT_EQ(Manager()->QueuedCount(), 1);
    // The first queued alert, number 10, is appended last and reuses exactly the slot that was
    // freed.
    EXPECT_EQ(windows.last()->Text(), QStringLiteral("结果10"));
    EXPECT_EQ(windows.last()->Slot(), freed);

    // CloseAll also empties the queue, so no waiting alert moves in as the windows go.
    Manager()->CloseAll();
    EXPECT_TRUE(Manager()->Windows().isEmpty());
    EXPECT_EQ(Manager()->QueuedCount(), 0);
}

TEST_F(AlertWindowTest, EntriesFromOtherThreadsAreShownOnTheGuiThread)
{
    AppCore->SetState(asRunning);
    std::thread writer([] { AppCore->Logger()->Write(QStringLiteral("后台完成"), mtInfo, 1); });
    writer.join();
    // Nothing is shown yet: the window is created only when Drain processes the posted event on
    // the GUI thread.
    EXPECT_TRUE(Manager()->Windows().isEmpty());
    Drain();
    ASSERT_EQ(Manager()->Windows().size(), 1);
    EXPECT_EQ(Manager()->Windows()[0]->Text(), QStringLiteral("后台完成"));
    // Destroying the component must leave the log subject with no observers.
    m_alerts.reset();
    EXPECT_EQ(AppCore->Logger()->LogSubject()->Count(), 0);
}
