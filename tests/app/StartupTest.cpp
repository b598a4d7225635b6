// Runs the real program from a throw-away installation (<tmp>/bin/ozy) against a reference
// server in the test's own process, answering the login form through standard input, and
// reads what it leaves behind: its exit code, the application log, the trace file and the
// local settings file.

#include "platform/rtl/IniFile.h"
#include "tests/server/support/TestHashers.h"
#include "tests/support/TestSupport.h"

#include "core/OzyServer.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString DemoUser = QStringLiteral("admin");
const QString DemoPassword = QStringLiteral("demo-Pass-1");
const QString ServerName = QStringLiteral("测试服务器");

QStringList LogLines(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class ProgramStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_TRUE(QDir().mkpath(m_tmp.path() + "/bin"));
        program = m_tmp.path() + "/bin/ozy";
        ASSERT_TRUE(QFile::copy(testsupport::BuiltProgram("ozy"), program));

        ozyserver::ServerSettings settings;
        settings.ServerName = ServerName;
        settings.DemoUser = DemoUser;
        settings.DemoPassword = DemoPassword;
        settings.Port = 0;
        settings.Database.Kind = ozyserver::DatabaseKind::SQLite;
        settings.Database.File = m_tmp.filePath("server.db");
        m_server =
            std::make_unique<ozyserver::OzyServer>(settings, std::make_shared<testsupport::CountingHasher>());
        m_server->Open();
        m_server->Listen();
        target = QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(m_server->Port());
    }
    void TearDown() override { m_server.reset(); }

    void WriteFile(const QString& name, const QByteArray& text)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Runs the program to its end with one answer for the login form; gives its exit code.
    int Run(const QByteArray& loginAnswer, QByteArray* errors = nullptr, const QStringList& arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("OZY_QUIT_AFTER_START", "1");
        env.insert("OZY_LOGIN_FROM_STDIN", "1");
        for (const QString& name : extraEnv.keys())
            env.insert(name, extraEnv.value(name));
        QProcess ozy;
        ozy.setProcessEnvironment(env);
        ozy.setWorkingDirectory(QDir::rootPath()); // the program must not rely on the current folder
        ozy.start(program, arguments);
        EXPECT_TRUE(ozy.waitForStarted(60000));
        ozy.write(loginAnswer + "\n");
        ozy.closeWriteChannel();
        const bool finished = ozy.waitForFinished(120000);
        EXPECT_TRUE(finished) << "the program did not end";
        if (!finished) {
            ozy.kill();
            ozy.waitForFinished();
            return -1;
        }
        EXPECT_EQ(ozy.exitStatus(), QProcess::NormalExit);
        if (errors)
            *errors = ozy.readAllStandardError();
        return ozy.exitCode();
    }
    // The texts of the application log's lines, all of type 消息 with code 0.
    QStringList LogTexts()
    {
        const QRegularExpression line(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d 消息 0 (.*)$"));
        QStringList texts;
        for (const QString& l : LogLines(m_tmp.path() + "/log/ozy0.log")) {
            const auto m = line.match(l);
            EXPECT_TRUE(m.hasMatch()) << l.toStdString();
            texts << m.captured(1);
        }
        return texts;
    }
    QString LogFile() const { return m_tmp.path() + "/log/ozy0.log"; }
    QStringList TraceTexts()
    {
        const QString file =
            m_tmp.path() + "/log/Log" + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".log";
        QStringList texts;
        for (const QString& l : LogLines(file))
            texts << l.section(QLatin1Char('\t'), 2);
        return texts;
    }
    QString LoginLine() const { return DemoUser + "|系统管理员|登录的服务器: " + ServerName; }

    QString program;
    QString target;
    QProcessEnvironment extraEnv;

private:
    QTemporaryDir m_tmp;
    std::unique_ptr<ozyserver::OzyServer> m_server;
};

} // namespace

TEST_F(ProgramStart, LogsInOpensTheMainWindowAndEndsCleanlyOrEndsAtOnceWhenTheLoginIsCancelled)
{
    // Two servers in the list and a remembered index past its end: the connection takes the
    // last one, and the end of the program writes that choice back.
    WriteFile(program + ".config.ini",
              "[TargetList]\r\n备用=supertcp://127.0.0.1:1/bin\r\n测试=" + target.toUtf8() + "\r\n");
    WriteFile(program + ".ini", "[Application]\r\nTargetIndex=9\r\n");

    QByteArray errors;
    EXPECT_EQ(Run((DemoUser + "\t" + DemoPassword).toUtf8(), &errors), 0) << errors.constData();
    // The script operations load at the start of the run.
    const QStringList loggedIn = {"程序启动", LoginLine(), "正在加载脚本...", "准备退出...", "程序结束"};
    EXPECT_EQ(LogTexts(), loggedIn);
    EXPECT_EQ(rtl::TIniFile(program + ".ini").ReadInteger("Application", "TargetIndex", -1), 1);
    EXPECT_EQ(rtl::TIniFile(program + ".ini").ReadString("LoginForm", "WorkerList", {}), DemoUser);

    // Cancelled: no main window, the settings are still written, the log has both ends.
    WriteFile(program + ".ini", "[Application]\r\nTargetIndex=9\r\n");
    EXPECT_EQ(Run("cancel", &errors), 0) << errors.constData();
    EXPECT_EQ(LogTexts(), loggedIn + QStringList({"程序启动", "程序结束"}));
    rtl::TIniFile ini(program + ".ini");
    EXPECT_EQ(ini.ReadInteger("Application", "TargetIndex", -1), 1);
    EXPECT_EQ(ini.ReadInteger("LoginForm", "FormWidth", -1), 1000);
    // The logger's settings are written at the end of the program.
    EXPECT_EQ(ini.ReadInteger("Logger", "MaxCount", -1), 1000);
    EXPECT_EQ(ini.ReadInteger("Logger", "LogLevel", -1), 1);

    // The trace shows each start and the login form in that order.
    const QStringList trace = TraceTexts();
    EXPECT_EQ(trace.filter(QRegularExpression("^(程序启动|登录窗口显示)$")),
              QStringList({"程序启动", "登录窗口显示", "程序启动", "登录窗口显示"}));
}

TEST_F(ProgramStart, AServerThatIsNotThereEndsTheLoginWithoutHanging)
{
    WriteFile(program + ".config.ini", "[TargetList]\r\n无=supertcp://127.0.0.1:1/bin\r\n");
    QByteArray errors;
    EXPECT_EQ(Run((DemoUser + "\t" + DemoPassword).toUtf8(), &errors), 0) << errors.constData();
    EXPECT_EQ(LogTexts(), QStringList({"程序启动", "程序结束"}));
}

TEST_F(ProgramStart, AWrongPasswordIsNotLoggedIn)
{
    WriteFile(program + ".config.ini", "[TargetList]\r\n测试=" + target.toUtf8() + "\r\n");
    EXPECT_EQ(Run((DemoUser + "\twrong").toUtf8()), 0);
    EXPECT_EQ(LogTexts(), QStringList({"程序启动", "程序结束"}));
    const QString all = LogLines(program + ".ini").join('\n');
    EXPECT_FALSE(all.contains("wrong")) << "no password reaches the settings";
}

TEST_F(ProgramStart, OperationsOpenedInTheMainWindowReportToTheStatusBarAndTheAlerts)
{
    WriteFile(program + ".config.ini", "[TargetList]\r\n测试=" + target.toUtf8() + "\r\n");
    extraEnv.insert("OZY_RUN_OPERATIONS", "sys_log,no_such,sys_style");
    QByteArray errors;
    EXPECT_EQ(Run((DemoUser + "\t" + DemoPassword).toUtf8(), &errors), 0) << errors.constData();
    // The report of what ran is an entry with code 1, written while the main window runs.
    const QStringList lines = LogLines(LogFile());
    const QStringList reported = lines.filter(QStringLiteral(" 消息 1 已自动打开: 运行记录、风格设置"));
    EXPECT_EQ(reported.size(), 1) << lines.join('\n').toStdString();
}

TEST_F(ProgramStart, CommandLineArgumentsChangeNothing)
{
    WriteFile(program + ".config.ini", "[TargetList]\r\n测试=" + target.toUtf8() + "\r\n");
    const QStringList arguments[] = {
        {},
        {"--target=supertcp://127.0.0.1:1/bin", "-u", "nobody"},
        {"/TargetIndex=5", "cancel", "-x"},
    };
    for (const QStringList& args : arguments) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QFile::remove(LogFile());
        WriteFile(program + ".ini", {});
        QByteArray errors;
        EXPECT_EQ(Run((DemoUser + "\t" + DemoPassword).toUtf8(), &errors, args), 0) << errors.constData();
        EXPECT_EQ(LogTexts(),
                  QStringList({"程序启动", LoginLine(), "正在加载脚本...", "准备退出...", "程序结束"}));
        EXPECT_EQ(rtl::TIniFile(program + ".ini").ReadInteger("Application", "TargetIndex", -1), 0);
    }
}
