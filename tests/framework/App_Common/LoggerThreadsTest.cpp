#include "tests/framework/App_Common/LoggerFixture.h"

#include <QSet>

#include <atomic>
#include <thread>
#include <vector>

// Four writers at once, with MaxCount flushes happening on whichever thread fills the
// batch, and a subscriber that writes an echo of every writer entry back into the log
// from inside the announcement (on the writer's thread, under the log's lock).
TEST_F(LoggerFixture, ConcurrentWritersWithReentrantSubscriberLoseAndDoubleNothing)
{
    constexpr int kThreads = 4, kPerThread = 2500;
    TLogger log;
    core->SetState(asRunning);

    std::atomic<int> notified{0};
    thread_local int depth = 0;
    TObserver echo([&](QObject* sender) {
        ++notified;
        auto* info = qobject_cast<TLogInfo*>(sender);
        if (depth > 0 || !info) // the echo's own announcement must not echo again
            return;
        ++depth;
        log.Write(QString("echo " + info->Text), mtInfo, 0);
        --depth;
    });
    log.LogSubject()->Attach(&echo);

    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&log, t] {
            for (int i = 0; i < kPerThread; ++i)
                log.Write(QString("w%1-%2").arg(t).arg(i), mtInfo, 0);
        });
    for (auto& w : writers)
        w.join();
    log.SaveLog(Base());

    const QStringList lines = FileLines(LogFile(0));
    constexpr int kEntries = 2 * kThreads * kPerThread;
    ASSERT_EQ(lines.size(), kEntries);
    EXPECT_EQ(notified.load(), kEntries);

    QSet<QString> texts;
    QHash<QString, int> echoOf; // writer text -> position of its echo
    for (int i = 0; i < lines.size(); ++i) {
        const QString text = lines[i].section(' ', 4);
        ASSERT_TRUE(lines[i].section(' ', 2, 3) == "消息 0") << lines[i].toStdString();
        texts.insert(text);
        if (text.startsWith("echo "))
            echoOf.insert(text.mid(5), i);
    }
    EXPECT_EQ(texts.size(), kEntries) << "a line was doubled or lost";
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_TRUE(texts.contains(QString("w%1-%2").arg(t).arg(i)) &&
                        echoOf.contains(QString("w%1-%2").arg(t).arg(i)));
    // The echo is written under the same lock, so it directly follows its entry.
    for (auto it = echoOf.cbegin(); it != echoOf.cend(); ++it)
        ASSERT_EQ(lines[it.value() - 1].section(' ', 4), it.key());
}
