/*
 * Tests the log window against the core's logger. It opens with geometry from the ini file and
 * shows entries already recorded. Entries from other threads reach it through posted calls that
 * only the event loop runs. On destruction it saves its geometry and detaches, and it clears
 * itself once it passes the logger's MaxCount, releasing every entry it held.
 */
#include "tests/framework/App_Common/CoreFixture.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "framework/App_Common/Logger.h"
#include "framework/App_Common/views/LogView.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>

#include <thread>

namespace {

// Runs the posted calls.
void Drain()
{
    testsupport::Settle(5);
}

} // namespace

TEST_F(CoreFixture, LogViewShowsUnflushedLinesAndEntriesFromOtherThreads)
{
    WriteIni("[TLogView]\nWidth=500\nHeight=260\nLeft=30\nTop=40\n");
    TAppCore* core = MakeCore();
    TLogger* logger = core->Logger();
    logger->Write(QStringLiteral("启动前"), mtInfo, 0); // before asRunning: only in LogList

    auto view = std::unique_ptr<TLogView>(CreateView<TLogView>());
    EXPECT_EQ(view->Caption(), QStringLiteral("运行记录"));
    EXPECT_TRUE(view->Memo()->isReadOnly());
    EXPECT_TRUE(view->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(view->geometry(), QRect(30, 40, 500, 260));
    // At creation the view is filled from the entries recorded so far, the last being the one
    // written before it opened.
    EXPECT_EQ(view->LineCount(), 2);
    EXPECT_TRUE(view->Memo()->toPlainText().endsWith(QStringLiteral("消息 0 启动前")));

    core->SetState(asRunning);
    std::thread writer([logger] {
        for (int i = 0; i < 20; ++i)
            logger->Write(QStringLiteral("线程%1").arg(i), mtWarning, 1);
        logger->Write(QStringLiteral("调试"), mtDebug, 0); // below LogLevel: not shown
    });
    writer.join();
    EXPECT_EQ(view->LineCount(), 2); // nothing touches the memo before the event loop runs
    Drain();
    // 22 lines: the 2 already shown plus 20 warnings; the debug entry adds none.
    EXPECT_EQ(view->LineCount(), 22);
    const QStringList lines = view->Memo()->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("警告 1 线程19"))) << lines.last().toStdString();

    view->move(5, 6);
    view.reset();
    // Destroying the view writes its current position back to the TLogView section, and the
    // unchanged width stays 500.
    EXPECT_EQ(core->IniFile()->ReadInteger("TLogView", "Left", 0), 5);
    EXPECT_EQ(core->IniFile()->ReadInteger("TLogView", "Width", 0), 500);
    EXPECT_EQ(logger->LogSubject()->Count(), 0);
}

TEST_F(CoreFixture, LogViewClearsItselfBeyondMaxCountAndReleasesEveryRecord)
{
    TAppCore* core = MakeCore();
    TLogger* logger = core->Logger();
    auto view = std::unique_ptr<TLogView>(CreateView<TLogView>());
    view->Memo()->clear();
    core->SetState(asRunning);
    logger->SetMaxCount(3);
    QPointer<TLogInfo> last;
    // The QPointer turns null when the entry object is destroyed, which shows when its last
    // reference was released.
    TObserver spy([&](QObject* sender) { last = qobject_cast<TLogInfo*>(sender); });
    logger->LogSubject()->Attach(&spy);
    for (int i = 0; i < 3; ++i)
        logger->Write(QString::number(i), mtInfo, 0);
    EXPECT_FALSE(last.isNull()); // the window holds a reference until its call runs
    Drain();
    EXPECT_TRUE(last.isNull());
    EXPECT_EQ(view->LineCount(), 3);
    logger->Write("3", mtInfo, 0);
    Drain();
    // The fourth entry passes MaxCount 3, so the memo is cleared and does not keep the new line.
    EXPECT_EQ(view->LineCount(), 0);

    // An entry posted to a window that goes before the call runs is released, not leaked.
    logger->Write("late", mtInfo, 0);
    ASSERT_FALSE(last.isNull());
    view.reset();
    EXPECT_TRUE(last.isNull());
}
