// ozy-server: the reference application server. Settings come from ozy-server.ini beside
// the program (or the file --config names); it runs until it receives SIGINT or SIGTERM.

#include "core/OzyServer.h"
#include "core/ServerLog.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/HeapTuning.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#ifndef OZY_VERSION
#define OZY_VERSION "2023.02.07"
#endif

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

// One line from standard input; on a terminal the typing is not echoed.
QString ReadSecretLine(const char* prompt)
{
    const bool tty = ::isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fprintf(stderr, "\n");
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

int SetPassword(const ozyserver::ServerSettings& settings, const QString& opId)
{
    const QString password = ReadSecretLine("New password: ");
    if (::isatty(STDIN_FILENO) && ReadSecretLine("Again: ") != password) {
        std::fprintf(stderr, "ozy-server: the two passwords differ; nothing changed\n");
        return 1;
    }
    ozyserver::ServerSettings s = settings;
    s.DemoUser.clear(); // a database made now gets no demo user with the settings' password
    ozyserver::OzyServer server(s);
    server.Open();
    const bool created = server.SetAdministratorPassword(opId, password);
    std::fprintf(stdout, "ozy-server: %s %s\n", created ? "created the administrator" : "set the password of",
                 qPrintable(opId));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    rtl::KeepLargeBlocksOnHeap(); // every GetData of a large table builds blocks of megabytes
    rtl::PinLocalTimeZone();      // no zone-file check on every local-time conversion
    // Reports are laid out with QtGui, which needs a GUI application object; the server has
    // no display, so it always runs on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ozy-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OZY_VERSION));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "The reference application server. Without options it serves until SIGINT or SIGTERM."));
    cli.addHelpOption();
    cli.addVersionOption();
    const QCommandLineOption configOption(
        QStringLiteral("config"),
        QStringLiteral("Settings file (default: ozy-server.ini beside the program)."),
        QStringLiteral("file"));
    const QCommandLineOption passwordOption(
        QStringLiteral("set-password"),
        QStringLiteral("Set the password of <user> (created as an administrator when absent), read from the "
                       "terminal without echo, or as one line from standard input; then exit."),
        QStringLiteral("user"));
    cli.addOption(configOption);
    cli.addOption(passwordOption);
    cli.process(app);
    if (!cli.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "ozy-server: unexpected argument %s (see --help)\n",
                     qPrintable(cli.positionalArguments().first()));
        return 2;
    }

    const QString iniFile =
        cli.isSet(configOption) ? cli.value(configOption) : ozyserver::ServerSettings::DefaultFile();
    if (!QFileInfo::exists(iniFile)) {
        if (cli.isSet(configOption)) {
            std::fprintf(stderr, "ozy-server: %s not found\n", qPrintable(iniFile));
            return 2;
        }
        std::fprintf(stderr, "ozy-server: %s not found, using the defaults\n", qPrintable(iniFile));
    }

    // Lines on standard error carry their time too (before the log file is open, or without one).
    qSetMessagePattern(QStringLiteral(
        "%{time yyyy-MM-dd hh:mm:ss.zzz} %{type} %{if-category}%{category}: %{endif}%{message}"));

    // Signals end the event loop through a socket pair, the one safe way out of a handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return 1;
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        const ozyserver::ServerSettings settings = ozyserver::ServerSettings::Load(iniFile);
        if (cli.isSet(passwordOption))
            return SetPassword(settings, cli.value(passwordOption));
        std::unique_ptr<ozyserver::ServerLog> log;
        if (!settings.Log.Folder.isEmpty()) {
            log = std::make_unique<ozyserver::ServerLog>(settings.Log.Folder,
                                                         qint64(std::max(1, settings.Log.MaxFileMB)) << 20);
            log->Install();
        }
        ozyserver::OzyServer server(settings);
        server.Open();
        server.Listen();
        qInfo().noquote() << "ozy-server" << QCoreApplication::applicationVersion() << "started, pid"
                          << QCoreApplication::applicationPid();
        const int rc = app.exec();
        server.Stop();
        qInfo() << "ozy-server stopped";
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ozy-server: %s\n", qPrintable(rtl::ExceptionMessage(e)));
        return 1;
    }
}
