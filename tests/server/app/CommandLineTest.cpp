// The ozy-server program as an administrator runs it: help, version, a settings file named on
// the command line, and an administrator's password set from standard input.

#include "tests/support/TestSupport.h"

#include "core/OzyServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The outcome of one run of the built program; ExitCode keeps -1 unless the process ended
// normally, so a crash can never pass as exit status 0.
struct ProgramRun
{
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Runs the built ozy-server with args, writes input to its standard input and then closes that
// channel, so a program reading a password line meets end of input instead of waiting; it allows
// 10 s to start and 120 s to finish, and decodes both outputs as UTF-8.
ProgramRun RunServer(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(testsupport::BuiltProgram("ozy-server"), args);
    EXPECT_TRUE(p.waitForStarted(10000));
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Writes site.ini, naming site.db as the database, and returns its path; the QFile is closed, and
// its text flushed, when it leaves scope at return, before any run reads the file.
QString WriteSettings(QTemporaryDir& dir)
{
    const QString file = dir.filePath(QStringLiteral("site.ini"));
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Server]\nPort=0\n[Database]\nFile=site.db\n");
    return file;
}

} // namespace

TEST(ServerCommandLine, HelpAndVersionAnswerWithoutStartingTheServer)
{
    const ProgramRun help = RunServer({QStringLiteral("--help")});
    EXPECT_EQ(help.ExitCode, 0);
    for (const char* option : {"--config", "--set-password", "--version"})
        EXPECT_TRUE(help.Out.contains(QLatin1String(option))) << option;
    const ProgramRun version = RunServer({QStringLiteral("--version")});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_TRUE(version.Out.startsWith(QStringLiteral("ozy-server "))) << version.Out.toStdString();

    // A bare word that is no option, and a --config path that does not exist, must both end with a
    // nonzero code; the second must also say so on standard error.
    const ProgramRun stray = RunServer({QStringLiteral("start")});
    EXPECT_NE(stray.ExitCode, 0);
    const ProgramRun missing =
        RunServer({QStringLiteral("--config"), QStringLiteral("/nonexistent/ozy.ini")});
    EXPECT_NE(missing.ExitCode, 0);
    EXPECT_TRUE(missing.Err.contains(QStringLiteral("not found")));
}

TEST(ServerCommandLine, PasswordFromStandardInputCreatesThenResetsTheAdministrator)
{
    QTemporaryDir dir;
    const QString ini = WriteSettings(dir);
    const ProgramRun created =
        RunServer({QStringLiteral("--config"), ini, QStringLiteral("--set-password"), QStringLiteral("boss")},
                  "first-Pass-1\n");
    ASSERT_EQ(created.ExitCode, 0) << created.Err.toStdString();
    // The password read from standard input must never be echoed to either output.
    EXPECT_FALSE(created.Out.contains(QStringLiteral("first-Pass-1")));
    EXPECT_FALSE(created.Err.contains(QStringLiteral("first-Pass-1")));

    const ProgramRun reset =
        RunServer({QStringLiteral("--config"), ini, QStringLiteral("--set-password"), QStringLiteral("boss")},
                  "second-Pass-2\n");
    ASSERT_EQ(reset.ExitCode, 0) << reset.Err.toStdString();
    // A password of blanks only is refused, and the second password stays in force.
    const ProgramRun blank = RunServer(
        {QStringLiteral("--config"), ini, QStringLiteral("--set-password"), QStringLiteral("boss")}, "  \n");
    EXPECT_NE(blank.ExitCode, 0);

    // The settings file named on the command line chose the database.
    ozyserver::OzyServer server(ozyserver::ServerSettings::Load(ini));
    server.Open();
    const auto op =
        server.GetAccounts().Authenticate(QStringLiteral("boss"), QStringLiteral("second-Pass-2"));
    ASSERT_TRUE(op.has_value());
    EXPECT_TRUE(op->IsAdmin);
    EXPECT_EQ(op->RoleID, QStringLiteral("01"));
    // Authenticate gives an optional, so this checks that the first password no longer yields an
    // account.
    EXPECT_FALSE(server.GetAccounts().Authenticate(QStringLiteral("boss"), QStringLiteral("first-Pass-1")));
}
