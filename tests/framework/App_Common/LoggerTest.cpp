/*
 * Tests the logger's line format and when it flushes buffered lines to the base name plus 0.log.
 * It also covers how oversized files rotate, who hears each entry, and how settings go to and from
 * an ini file. Entries collect in LogList until MaxCount is reached or SaveLog is called.
 * Subscribers are told of entries only while the state is asRunning.
 */
#include "tests/framework/App_Common/LoggerFixture.h"

#include "platform/rtl/IniFile.h"

#include <QPoint>

TEST(LogLine, NamesAndFormat)
{
    // Both tables are indexed by the type value, so mtDebug through mtError must run 0 to 3 in
    // this order.
    const char* names[] = {"调试", "消息", "警告", "错误"};
    const char* images[] = {"debug", "info", "warning", "error"};
    for (int t = mtDebug; t <= mtError; ++t) {
        EXPECT_EQ(LogTypeName(TLogType(t)), QString::fromUtf8(names[t]));
        EXPECT_EQ(LogTypeImageName(TLogType(t)), QString::fromLatin1(images[t]));
    }
    // Lines read date, time to the second, type name, code and text, separated by single spaces;
    // the 999 milliseconds are dropped, not rounded up.
    EXPECT_EQ(FormatLogLine(QDateTime(QDate(2023, 2, 7), QTime(8, 30, 0, 999)), mtInfo, 0, "程序启动"),
              "2023-02-07 08:30:00 消息 0 程序启动");
    EXPECT_EQ(FormatLogLine(QDateTime(QDate(2023, 12, 31), QTime(23, 5, 9)), mtError, 12, "a|b"),
              "2023-12-31 23:05:09 错误 12 a|b");
}

TEST_F(LoggerFixture, FreshInstallationGetsItsLogFolderAtStart)
{
    // SetUp made only <tmp>/bin; the core's logger made the log folder.
    EXPECT_TRUE(QFileInfo(tmp.path() + "/log").isDir());
}

TEST_F(LoggerFixture, TheMaxCountthLineFlushesTheWholeBatch)
{
    TLogger log;
    // Each debug entry is discarded by the default LogLevel, so only the 999 info entries count
    // toward the batch.
    ASSERT_EQ(log.MaxCount(), 1000);
    for (int i = 1; i <= 999; ++i) {
        log.Write(QString("line %1").arg(i), mtInfo, 0);
        log.Write("dropped by LogLevel", mtDebug, 0);
    }
    EXPECT_FALSE(QFile::exists(LogFile(0)));
    EXPECT_EQ(log.LogList().Count(), 999);

    // The 1000th kept entry reaches MaxCount, so the whole batch of 1000 is written at once and
    // LogList is emptied.
    log.Write("line 1000", mtWarning, 1);
    EXPECT_EQ(log.LogList().Count(), 0);
    const QStringList lines = FileLines(LogFile(0));
    ASSERT_EQ(lines.size(), 1000);
    EXPECT_TRUE(lines[0].endsWith(" 消息 0 line 1"));
    EXPECT_TRUE(lines[999].endsWith(" 警告 1 line 1000"));

    // A new batch starts: this line waits in memory and the file keeps 1000 lines.
    log.Write("line 1001", mtInfo, 0);
    EXPECT_EQ(log.LogList().Count(), 1);
    EXPECT_EQ(FileLines(LogFile(0)).size(), 1000);
}

TEST_F(LoggerFixture, MaxCountZeroKeepsEverythingUntilSaveLog)
{
    TLogger log;
    // With MaxCount 0 no batch size triggers a flush, so all 1500 lines stay in memory.
    log.SetMaxCount(0);
    for (int i = 0; i < 1500; ++i)
        log.Write(i, mtError, 0);
    EXPECT_FALSE(QFile::exists(LogFile(0)));
    EXPECT_EQ(log.LogList().Count(), 1500);
    // SaveLog takes the base name without the number; the file written is that base plus 0.log.
    log.SaveLog(Base());
    const QStringList lines = FileLines(LogFile(0));
    ASSERT_EQ(lines.size(), 1500);
    EXPECT_TRUE(lines[1499].endsWith(" 错误 0 1499"));
}

TEST_F(LoggerFixture, DisabledLogWritesNoLine)
{
    TLogger log;
    log.SetEnabled(false);
    log.Write("nothing", mtError, 1);
    EXPECT_EQ(log.LogList().Count(), 0);
    EXPECT_EQ(log.Text(), "nothing"); // the last entry is still recorded
    log.SaveLog(Base());
    // FileLines gives an empty list for a missing or empty file, so this holds whether or not
    // SaveLog created the file.
    EXPECT_TRUE(FileLines(LogFile(0)).isEmpty());
}

TEST_F(LoggerFixture, FlushAppendsOrRewrites)
{
    for (bool rewrite : {false, true}) {
        SCOPED_TRACE(rewrite);
        QFile::remove(LogFile(0));
        TLogger log;
        log.SetRewrite(rewrite);
        log.Write("first batch", mtInfo, 0);
        log.SaveLog(Base());
        log.Write("second batch", mtInfo, 0);
        log.SaveLog(Base());
        const QStringList lines = FileLines(LogFile(0));
        // Appending leaves both batches in the file; with Rewrite each SaveLog replaces the file
        // with only its own batch.
        ASSERT_EQ(lines.size(), rewrite ? 1 : 2);
        EXPECT_TRUE(lines.last().endsWith("second batch"));
    }
}

TEST_F(LoggerFixture, OversizedFileRotatesThroughTheChain)
{
    TLogger log;
    log.SetLogFileMaxCount(3);
    log.SetLogFileMaxSize(100);
    WriteFile(LogFile(1), "one");
    WriteFile(LogFile(2), "two");
    WriteFile(LogFile(3), "three");

    log.Write("small", mtInfo, 0);
    log.SaveLog(Base());
    EXPECT_TRUE(QFile::exists(LogFile(0))) << "not above the limit: no rotation";
    EXPECT_EQ(ReadFile(LogFile(1)), "one");

    // This line alone exceeds 100 bytes. Once it is written, x0 moves to x1, x1 to x2 and x2 to
    // x3, and the old x3 is deleted; x1 then holding both lines shows the size is checked after
    // writing.
    log.Write(QString(100, 'x'), mtInfo, 0);
    log.SaveLog(Base());
    EXPECT_FALSE(QFile::exists(LogFile(0)));
    EXPECT_EQ(FileLines(LogFile(1)).size(), 2);
    EXPECT_EQ(ReadFile(LogFile(2)), "one");
    EXPECT_EQ(ReadFile(LogFile(3)), "two");
    EXPECT_FALSE(QFile::exists(LogFile(4))) << "the highest file is dropped, not moved on";

    log.Write("after rotation", mtInfo, 0);
    log.SaveLog(Base());
    const QStringList fresh = FileLines(LogFile(0));
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_TRUE(fresh[0].endsWith("after rotation"));
}

TEST_F(LoggerFixture, RotationSkipsAMissingLink)
{
    TLogger log;
    log.SetLogFileMaxCount(3);
    log.SetLogFileMaxSize(10);
    WriteFile(LogFile(1), "one");
    WriteFile(LogFile(3), "three");
    // With x2 missing, x1 moves to x2 and x0 to x1, while x3 is removed although nothing takes its
    // place.
    log.Write("more than ten bytes", mtInfo, 0);
    log.SaveLog(Base());
    EXPECT_FALSE(QFile::exists(LogFile(0)));
    EXPECT_TRUE(FileLines(LogFile(1)).first().endsWith("more than ten bytes"));
    EXPECT_EQ(ReadFile(LogFile(2)), "one");
    EXPECT_FALSE(QFile::exists(LogFile(3)));
}

TEST_F(LoggerFixture, UnwritableFolderKeepsTheLinesForTheNextFlush)
{
    TLogger log;
    WriteFile(tmp.path() + "/blocked", "a file where the folder should be");
    log.Write("kept", mtInfo, 0);
    // The folder cannot be made because a file has its name; SaveLog raises nothing and keeps the
    // line for the next call.
    EXPECT_NO_THROW(log.SaveLog(tmp.path() + "/blocked/log/x"));
    EXPECT_EQ(log.LogList().Count(), 1);
    log.SaveLog(Base());
    EXPECT_EQ(FileLines(LogFile(0)).size(), 1);
}

TEST_F(LoggerFixture, SubscribersHearEveryEntryOnlyWhileRunning)
{
    TLogger log;
    QList<TLogInfo*> kept;
    QStringList heard;
    TObserver observer([&](QObject* sender) {
        auto* info = qobject_cast<TLogInfo*>(sender);
        ASSERT_NE(info, nullptr);
        heard << QString("%1/%2/%3").arg(info->LogType).arg(info->Code).arg(info->Text);
        info->AddRef(); // keep it past the announcement, as the log window does
        kept << info;
    });
    log.LogSubject()->Attach(&observer);

    // The core is not yet asRunning, so the entry is recorded but announced to no one.
    log.Write("before running", mtInfo, 0);
    EXPECT_TRUE(heard.isEmpty());

    core->SetState(asRunning);
    log.Write("debug entry", mtDebug, 0);
    log.SetEnabled(false);
    log.Write("disabled entry", mtError, 1);
    // Both entries are announced although neither becomes a line: the first is below LogLevel and
    // the second is written while the logger is disabled.
    EXPECT_EQ(heard, QStringList({"0/0/debug entry", "3/1/disabled entry"}));
    EXPECT_EQ(log.LogList().Count(), 1) << "only the entry written before running became a line";

    core->SetState(asAskQuit);
    log.Write("asking to quit", mtInfo, 0);
    EXPECT_EQ(heard.size(), 2);

    for (TLogInfo* info : kept) {
        EXPECT_FALSE(info->Text.isEmpty()); // still alive after the announcement
        // ReleaseRef returning 0 shows the observer's AddRef held the last reference once the
        // logger let go.
        EXPECT_EQ(info->ReleaseRef(), 0);
    }
}

TEST_F(LoggerFixture, ValuesAndFormatsThatDoNotFitNeverRaise)
{
    TLogger log;
    core->SetState(asRunning);
    int notified = 0;
    TObserver failing([&](QObject*) {
        ++notified;
        throw std::runtime_error("subscriber failed");
    });
    log.LogSubject()->Attach(&failing);

    // A QPoint value, an exception thrown by the subscriber and a format that cannot be filled are
    // all absorbed; each entry is still announced and written.
    EXPECT_NO_THROW(log.Write(QVariant::fromValue(QPoint(1, 2)), mtInfo, 0));
    EXPECT_NO_THROW(log.WriteFmt("发生%s异常: %s", {"EConvertError", "bad"}, mtError, 0));
    EXPECT_NO_THROW(log.WriteFmt("%d items", {"not a number"}, mtWarning, 0));
    EXPECT_EQ(notified, 3);
    ASSERT_EQ(log.LogList().Count(), 3);
    EXPECT_TRUE(log.LogList().Strings(1).endsWith(" 错误 0 发生EConvertError异常: bad"));
    // When an argument does not fit its specifier, the format text is written unfilled.
    EXPECT_TRUE(log.LogList().Strings(2).endsWith(" 警告 0 %d items"));
}

TEST_F(LoggerFixture, SettingsLoadAndSave)
{
    const QString iniName = tmp.path() + "/bin/settings.ini";
    {
        TLogger log;
        log.SetMaxCount(7);
        log.SetLogFileMaxCount(9);
        log.SetLogFileMaxSize(12345);
        log.SetEnabled(false);
        log.SetRewrite(true);
        log.SetLogLevel(3);
        rtl::TIniFile empty(iniName);
        log.LoadState(&empty);
        // The sizes keep their current values; the switches fall back to fixed defaults.
        EXPECT_EQ(log.MaxCount(), 7);
        EXPECT_EQ(log.LogFileMaxCount(), 9);
        EXPECT_EQ(log.LogFileMaxSize(), 12345);
        EXPECT_TRUE(log.Enabled());
        EXPECT_FALSE(log.Rewrite());
        EXPECT_EQ(log.LogLevel(), 1);

        log.SetEnabled(false);
        log.SetLogLevel(0);
        // 5000000000 exceeds the 32-bit range, so below it is checked as a string and read back as
        // a 64-bit value.
        log.SetLogFileMaxSize(5000000000LL);
        log.SaveState(&empty);
    }
    // The file is reopened only after the block closes, once the first logger and TIniFile are
    // gone.
    rtl::TIniFile ini(iniName);
    EXPECT_EQ(ini.ReadInteger("Logger", "MaxCount", -1), 7);
    EXPECT_EQ(ini.ReadInteger("Logger", "LogFileMaxCount", -1), 9);
    EXPECT_EQ(ini.ReadString("Logger", "LogFileMaxSize", ""), "5000000000");
    EXPECT_FALSE(ini.ReadBool("Logger", "Enabled", true));
    EXPECT_FALSE(ini.ReadBool("Logger", "Rewrite", true));
    EXPECT_EQ(ini.ReadInteger("Logger", "LogLevel", -1), 0);

    TLogger loaded;
    loaded.LoadState(&ini);
    EXPECT_EQ(loaded.MaxCount(), 7);
    EXPECT_EQ(loaded.LogFileMaxCount(), 9);
    EXPECT_EQ(loaded.LogFileMaxSize(), 5000000000LL);
    EXPECT_FALSE(loaded.Enabled());
    EXPECT_FALSE(loaded.Rewrite());
    EXPECT_EQ(loaded.LogLevel(), 0);
}
