/*
 * Tests TLoggerImpl, which appends UTF-8 lines of time, tab, level name, tab, text and CRLF to a
 * file named Log<yyyyMMdd>.log in its folder. The Clock member is replaced by a fixed or scripted
 * time source, so each line's file and time stamp are known in advance, and the date of each
 * line's own time picks its file. The tests also cover level names, creating a missing folder,
 * failing without an exception on an unusable one, the default folder beside the program folder,
 * and whole lines under concurrent writers.
 */
#include "framework/App_LoggerImpl/LoggerImpl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace {

QByteArray ReadAll(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QDateTime At(int y, int m, int d, int hh, int mm, int ss, int ms)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss, ms));
}

} // namespace

TEST(LoggerImpl, LinesGoToTheFileOfTheirDayAcrossMidnight)
{
    QTemporaryDir tmp;
    TLoggerImpl logger(tmp.path() + "/log", nullptr);
    QList<QDateTime> clock = {At(2023, 2, 7, 23, 59, 59, 999), At(2023, 2, 8, 0, 0, 0, 0),
                              At(2023, 2, 8, 8, 30, 0, 5)};
    // Each line takes the next time from the list, so exactly one Clock call per line is expected;
    // a fourth call would take from an empty list.
    logger.Clock = [&] { return clock.takeFirst(); };

    logger.Info(QStringLiteral("请求"));
    // Level 4 is Fatal, and Info writes level 1.
    logger.Log(QStringLiteral("应答"), 4);
    logger.Log(QStringLiteral("second"), 1);

    EXPECT_EQ(ReadAll(tmp.path() + "/log/Log20230207.log"),
              QStringLiteral("2023-02-07 23:59:59.999\tInfo\t请求\r\n").toUtf8());
    EXPECT_EQ(ReadAll(tmp.path() + "/log/Log20230208.log"),
              QStringLiteral("2023-02-08 00:00:00.000\tFatal\t应答\r\n"
                             "2023-02-08 08:30:00.005\tInfo\tsecond\r\n")
                  .toUtf8());
}

TEST(LoggerImpl, TextWithLineBreakIsWrittenUnchanged)
{
    QTemporaryDir tmp;
    TLoggerImpl logger(tmp.path(), nullptr);
    logger.Clock = [] { return At(2023, 2, 7, 8, 0, 0, 0); };
    // Line breaks inside the text are not escaped; only the closing CRLF is added.
    logger.Log(QStringLiteral("<req>\r\n<a>1</a>\n</req>"), 3);
    EXPECT_EQ(ReadAll(tmp.path() + "/Log20230207.log"),
              QByteArray("2023-02-07 08:00:00.000\tError\t<req>\r\n<a>1</a>\n</req>\r\n"));
}

TEST(LoggerImpl, LevelNames)
{
    const QStringList expected = {"Debug", "Info", "Warn", "Error", "Fatal"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(TLoggerImpl::LevelName(i), expected[i]);
    // Outside 0..4 the number itself is the name.
    EXPECT_EQ(TLoggerImpl::LevelName(5), "5");
    EXPECT_EQ(TLoggerImpl::LevelName(-1), "-1");
}

TEST(LoggerImpl, MissingFolderIsCreatedAndUnusableFolderIsSwallowed)
{
    QTemporaryDir tmp;
    // The missing folders are created, and the trailing slash in the path is accepted.
    TLoggerImpl fresh(tmp.path() + "/app/log/", nullptr);
    fresh.Clock = [] { return At(2023, 2, 7, 8, 0, 0, 0); };
    fresh.Info("first line of a fresh installation");
    EXPECT_TRUE(
        ReadAll(tmp.path() + "/app/log/Log20230207.log").contains("first line of a fresh installation"));

    // A plain file where the folder should be: nothing can be written, nothing is raised.
    QFile blocker(tmp.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder path runs through a plain file, so the folder can't be created; Info must swallow
    // the failure.
    TLoggerImpl blocked(tmp.path() + "/blocked/log", nullptr);
    EXPECT_NO_THROW(blocked.Info("lost"));
    EXPECT_FALSE(QFile::exists(tmp.path() + "/blocked/log"));
}

TEST(LoggerImpl, FolderIsBesideTheProgramFolder)
{
    // The log folder is the parent of the program's folder plus log/: /opt/ozy/bin/ozy gives
    // /opt/ozy/log/, and a program at the root gives /log/.
    EXPECT_EQ(TLoggerImpl::FolderForProgram("/opt/ozy/bin/ozy"), "/opt/ozy/log/");
    EXPECT_EQ(TLoggerImpl::FolderForProgram("/ozy"), "/log/");
    const QString cwd = QDir::currentPath();
    // LoggerImpl returns one shared instance, and working out its folder must not change the
    // current directory.
    EXPECT_EQ(LoggerImpl(), LoggerImpl());
    EXPECT_EQ(LoggerImpl()->Folder(),
              QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..") + "/log/");
    EXPECT_EQ(QDir::currentPath(), cwd);
}

TEST(LoggerImpl, ConcurrentWritersNeverInterleaveLines)
{
    QTemporaryDir tmp;
    TLoggerImpl logger(tmp.path(), nullptr);
    logger.Clock = [] { return At(2023, 2, 7, 8, 0, 0, 0); };
    constexpr int kThreads = 4, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < kLines; ++i)
                logger.Info(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) +
                            QString(200, QLatin1Char('x')));
        });
    for (auto& th : threads)
        th.join();

    // 4 × 300 = 1200 lines each end in CRLF, so splitting on LF gives 1201 pieces with an empty
    // last one. Each piece must be a whole line ending in CR, and all 1200 must differ, so no line
    // was lost or merged with another.
    const QList<QByteArray> lines = ReadAll(tmp.path() + "/Log20230207.log").split('\n');
    ASSERT_EQ(lines.size(), kThreads * kLines + 1); // the last split piece is empty
    EXPECT_TRUE(lines.last().isEmpty());
    QSet<QByteArray> seen;
    for (int i = 0; i < lines.size() - 1; ++i) {
        const QByteArray& l = lines[i];
        ASSERT_TRUE(l.startsWith("2023-02-07 08:00:00.000\tInfo\tthread ")) << l.constData();
        ASSERT_TRUE(l.endsWith(QByteArray(" " + QByteArray(200, 'x') + "\r"))) << l.constData();
        seen.insert(l);
    }
    EXPECT_EQ(seen.size(), kThreads * kLines);
}
