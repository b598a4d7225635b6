// The server's log files and what may go into a line.

#include "core/ServerLog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace serverlogtest {

using ozyserver::LogField;
using ozyserver::ServerLog;

TEST(LogField, KeepsClientTextOnOneShortLine)
{
    // Text with no control characters passes through unchanged.
    EXPECT_EQ(LogField(QStringLiteral("N001")), QStringLiteral("N001"));
    // Each of \r, \n, \t and U+2028 becomes one space, so "\r\n" turns into two spaces and the
    // field stays on one log line.
    EXPECT_EQ(LogField(QStringLiteral("a\r\nb\tc\u2028d")), QStringLiteral("a  b c d"));
    const QString huge = QString(8 * 1024 * 1024, QLatin1Char('x'));
    // The default limit keeps the first 64 characters and appends the full length, here 8 * 1024 *
    // 1024 = 8388608.
    EXPECT_EQ(LogField(huge), QString(64, QLatin1Char('x')) + QStringLiteral("...(8388608 characters)"));
    // With a limit of 3, "abcdef" keeps "abc" and reports its 6 characters.
    EXPECT_EQ(LogField(QStringLiteral("abcdef"), 3), QStringLiteral("abc...(6 characters)"));
}

TEST(LogField, MasksThePlatformKey)
{
    const std::vector<std::pair<QString, QString>> lines = {
        {QStringLiteral(R"({"infno":"1101","cainfo":"K3y \"x\" 9","sign_no":"S1"})"),
         QStringLiteral(R"({"infno":"1101","cainfo":"***","sign_no":"S1"})")},
        {QStringLiteral(R"({"CAINFO" : "abc"})"), QStringLiteral(R"({"CAINFO" : "***"})")},
        {QStringLiteral("调用 cainfo=abc123&x=1"), QStringLiteral("调用 cainfo=***&x=1")},
        {QStringLiteral("cainfo=a cainfo=b"), QStringLiteral("cainfo=*** cainfo=***")},
        {QStringLiteral("no key here"), QStringLiteral("no key here")},
    };
    // The cainfo value becomes *** in every case listed: JSON with escaped quotes inside the
    // value, an upper-case key with spaces around the colon, and key=value text ending at '&' or a
    // space. Every occurrence in a line is masked.
    for (const auto& [line, masked] : lines)
        EXPECT_EQ(ozyserver::MaskSecrets(line), masked) << line.toStdString();

    QTemporaryDir dir;
    ServerLog log(dir.path(), 0);
    // The line is masked on its way to the file, so the key never reaches disk.
    log.Write(QStringLiteral(R"(request {"cainfo":"SECRET-KEY"})"), 2);
    QFile file(log.CurrentFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("SECRET-KEY"));
    EXPECT_TRUE(text.contains(R"({"cainfo":"***"})"));
}

TEST(ServerLog, TurnsOverEveryDayAndPastTheSize)
{
    QTemporaryDir dir;
    ServerLog log(dir.path(), 200);
    // The fixed clock starts a minute before midnight, so the writes after the 120-second step
    // fall on the next day.
    QDateTime now(QDate(2026, 3, 1), QTime(23, 59, 0));
    log.SetClock([&now] { return now; });
    log.Write(QStringLiteral("first"), 1);
    now = now.addSecs(120);
    // Each of the eight lines holds over 40 characters, so together they pass the 200-byte limit
    // more than once. The next day therefore splits into three files beside the first day's file.
    for (int i = 0; i < 8; ++i)
        log.Write(QStringLiteral("line %1 ").arg(i) + QString(40, QLatin1Char('-')), 2);

    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{QStringLiteral("Log20260301.log"), QStringLiteral("Log20260302.1.log"),
                                  QStringLiteral("Log20260302.2.log"), QStringLiteral("Log20260302.log")}));
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Past the size by at most one line, and every line dated.
        EXPECT_LT(text.size(), 200 + 100) << name.toStdString();
        for (const QByteArray& line : text.split('\n')) {
            if (!line.isEmpty()) {
                EXPECT_TRUE(line.startsWith("2026-03-0")) << line.toStdString();
            }
        }
    }
    QFile first(dir.filePath(QStringLiteral("Log20260301.log")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // A level-1 line holds the tab-separated level name Info and then the text.
    EXPECT_TRUE(first.readAll().contains("\tInfo\tfirst"));
}

} // namespace serverlogtest
