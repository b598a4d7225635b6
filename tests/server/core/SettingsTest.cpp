// Reading the server's settings file.

#include "core/ServerSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace settingstest {

using ozyserver::DatabaseKind;
using ozyserver::ServerSettings;

namespace {

// Writes the text into a fixed file name in the temporary directory and returns its path. EXPECT
// lets the test go on, so a write failure shows up later in the reads.
QString WriteIni(QTemporaryDir& dir, const QByteArray& text)
{
    const QString file = dir.filePath(QStringLiteral("ozy-server.ini"));
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    return file;
}

} // namespace

TEST(ServerSettings, MissingFileGivesTheDefaults)
{
    QTemporaryDir dir;
    // A settings file that does not exist still fixes the directory: the default SQLite file
    // ozy.db is placed beside it.
    const ServerSettings s = ServerSettings::Load(dir.filePath(QStringLiteral("absent.ini")));
    EXPECT_EQ(s.ListenAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.Port, 9900);
    EXPECT_EQ(s.Path, QStringLiteral("/bin"));
    EXPECT_EQ(s.Database.Kind, DatabaseKind::SQLite);
    EXPECT_EQ(s.Database.File, QDir(dir.path()).filePath(QStringLiteral("ozy.db")));
    EXPECT_TRUE(s.CertFile.isEmpty());
    EXPECT_TRUE(s.DemoUser.isEmpty());
    EXPECT_TRUE(s.DemoPassword.isEmpty());
}

TEST(ServerSettings, ReadsEveryKeyAndResolvesPathsBesideTheFile)
{
    QTemporaryDir dir;
    // Port and Name appear in both [Server] and [Database], and each section fills its own fields.
    // Name goes to ServerName in one and to Database.Name in the other.
    const QString file =
        WriteIni(dir, "[Server]\nAddress=0.0.0.0\nPort=9911\nPath=/api\nCertFile=tls/s.crt\n"
                      "KeyFile=/etc/k.pem\nName=主服务器\nSessionIdleMinutes=5\n"
                      "[Database]\nKind=PostgreSQL\nHost=db1\nPort=5433\nName=his\nUser=u\nPassword=p\n"
                      "[Demo]\nUser=demo\nPassword=pw\n");
    const ServerSettings s = ServerSettings::Load(file);
    EXPECT_EQ(s.ListenAddress, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(s.Port, 9911);
    EXPECT_EQ(s.Path, QStringLiteral("/api"));
    // A relative CertFile is resolved against the settings file's directory, while the absolute
    // KeyFile stays as written.
    EXPECT_EQ(s.CertFile, QDir(dir.path()).filePath(QStringLiteral("tls/s.crt")));
    EXPECT_EQ(s.KeyFile, QStringLiteral("/etc/k.pem"));
    EXPECT_EQ(s.ServerName, QStringLiteral("主服务器"));
    EXPECT_EQ(s.SessionIdleMinutes, 5);
    EXPECT_EQ(s.Database.Kind, DatabaseKind::PostgreSQL);
    EXPECT_EQ(s.Database.Host, QStringLiteral("db1"));
    EXPECT_EQ(s.Database.Port, 5433);
    EXPECT_EQ(s.Database.Name, QStringLiteral("his"));
    EXPECT_EQ(s.Database.User, QStringLiteral("u"));
    EXPECT_EQ(s.Database.Password, QStringLiteral("p"));
    EXPECT_EQ(s.DemoUser, QStringLiteral("demo"));
    EXPECT_EQ(s.DemoPassword, QStringLiteral("pw"));
}

TEST(ServerSettings, ShippedDemoFileListensOnLoopback)
{
    // Reads the settings file kept in the source tree. If that file is changed to a non-loopback
    // address or loses its demo credentials, this test fails.
    const ServerSettings s =
        ServerSettings::Load(testsupport::SourceDir() + QStringLiteral("/server/ozy-server.ini"));
    EXPECT_EQ(s.ListenAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.Port, 9900);
    EXPECT_EQ(s.Path, QStringLiteral("/bin"));
    EXPECT_EQ(s.Database.Kind, DatabaseKind::SQLite);
    EXPECT_FALSE(s.DemoUser.isEmpty());
    EXPECT_FALSE(s.DemoPassword.isEmpty());
}

} // namespace settingstest
