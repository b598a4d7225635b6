// ozy-server: the reference application server. Settings come from ozy-server.ini beside
// the program; it runs until it receives SIGINT or SIGTERM.

#include "core/OzyServer.h"
#include "core/ServerLog.h"

#include "platform/rtl/Exceptions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ozy-server"));

    const QString iniFile = ozyserver::ServerSettings::DefaultFile();
    if (!QFileInfo::exists(iniFile))
        std::fprintf(stderr, "ozy-server: %s not found, using the defaults\n", qPrintable(iniFile));

    // Signals end the event loop through a socket pair, the one safe way out of a handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return 1;
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    // Lines on standard error carry their time too (before the log file is open, or without one).
    qSetMessagePattern(QStringLiteral(
        "%{time yyyy-MM-dd hh:mm:ss.zzz} %{type} %{if-category}%{category}: %{endif}%{message}"));
    try {
        const ozyserver::ServerSettings settings = ozyserver::ServerSettings::Load(iniFile);
        std::unique_ptr<ozyserver::ServerLog> log;
        if (!settings.Log.Folder.isEmpty()) {
            log = std::make_unique<ozyserver::ServerLog>(settings.Log.Folder,
                                                         qint64(std::max(1, settings.Log.MaxFileMB)) << 20);
            log->Install();
        }
        ozyserver::OzyServer server(settings);
        server.Open();
        server.Listen();
        const int rc = app.exec();
        server.Stop();
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ozy-server: %s\n", qPrintable(rtl::ExceptionMessage(e)));
        return 1;
    }
}
