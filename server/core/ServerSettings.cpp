/*
 * Reads the server's ini file into ServerSettings section by section. Every key falls back to the
 * value the struct already holds or to a literal given here, so an absent key or section leaves
 * the default. Paths are resolved against the ini file's own folder, not the working directory,
 * and DefaultFile names the ini beside the executable.
 */
#include "core/ServerSettings.h"

#include "platform/rtl/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ozyserver {

namespace {

QString Resolve(const QDir& base, const QString& path)
{
    // An empty path stays empty so that "not set" survives; otherwise, with the ini in /srv/ozy,
    // "data/../ozy.db" becomes /srv/ozy/ozy.db, and an absolute path is kept, only cleaned.
    return path.isEmpty() ? path : QDir::cleanPath(base.absoluteFilePath(path));
}

} // namespace

ServerSettings ServerSettings::Load(const QString& iniFile)
{
    const rtl::TIniFile ini(iniFile);
    // The base is the ini file's absolute folder, so a relative iniFile is first taken against the
    // working directory.
    const QDir base = QFileInfo(iniFile).absoluteDir();
    ServerSettings s;
    const QString srv = QStringLiteral("Server");
    s.ListenAddress = ini.ReadString(srv, QStringLiteral("Address"), s.ListenAddress);
    // Integers are taken as read; no range is checked here.
    s.Port = ini.ReadInteger(srv, QStringLiteral("Port"), s.Port);
    s.Path = ini.ReadString(srv, QStringLiteral("Path"), s.Path);
    s.CertFile = Resolve(base, ini.ReadString(srv, QStringLiteral("CertFile"), {}));
    s.KeyFile = Resolve(base, ini.ReadString(srv, QStringLiteral("KeyFile"), {}));
    s.ServerName = ini.ReadString(srv, QStringLiteral("Name"), {});
    s.SessionIdleMinutes = ini.ReadInteger(srv, QStringLiteral("SessionIdleMinutes"), s.SessionIdleMinutes);
    // Only "database" in any case, with spaces trimmed, selects the database store; any other
    // text, a misspelling included, gives the memory store.
    s.SessionStore = ini.ReadString(srv, QStringLiteral("SessionStore"), QStringLiteral("memory"))
                                 .trimmed()
                                 .compare(QLatin1String("database"), Qt::CaseInsensitive) == 0
                         ? SessionStoreKind::Database
                         : SessionStoreKind::Memory;
    s.SessionCacheSeconds =
        ini.ReadInteger(srv, QStringLiteral("SessionCacheSeconds"), s.SessionCacheSeconds);

    const QString db = QStringLiteral("Database");
    const QString kind =
        ini.ReadString(db, QStringLiteral("Kind"), QStringLiteral("sqlite")).trimmed().toLower();
    // Three spellings pick PostgreSQL; any other text, and an absent key, give SQLite.
    s.Database.Kind = (kind == QLatin1String("postgresql") || kind == QLatin1String("postgres") ||
                       kind == QLatin1String("psql"))
                          ? DatabaseKind::PostgreSQL
                          : DatabaseKind::SQLite;
    // The SQLite file defaults to ozy.db beside the ini file, not in the working directory.
    s.Database.File = Resolve(base, ini.ReadString(db, QStringLiteral("File"), QStringLiteral("ozy.db")));
    s.Database.Host = ini.ReadString(db, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    s.Database.Port = ini.ReadInteger(db, QStringLiteral("Port"), s.Database.Port);
    s.Database.Name = ini.ReadString(db, QStringLiteral("Name"), QStringLiteral("ozy"));
    s.Database.User = ini.ReadString(db, QStringLiteral("User"), {});
    s.Database.Password = ini.ReadString(db, QStringLiteral("Password"), {});
    s.Database.Options = ini.ReadString(db, QStringLiteral("Options"), {});

    const QString transport = QStringLiteral("Transport");
    TransportSettings& t = s.Transport;
    // Each transport limit is read in the unit its key names (MiB, KiB, seconds, minutes), with
    // the struct's default when absent.
    t.MaxRequestMiB = ini.ReadInteger(transport, QStringLiteral("MaxRequestMiB"), t.MaxRequestMiB);
    t.MaxDecodedMiB = ini.ReadInteger(transport, QStringLiteral("MaxDecodedMiB"), t.MaxDecodedMiB);
    t.MaxDecodedKiBWithoutSession = ini.ReadInteger(transport, QStringLiteral("MaxDecodedKiBWithoutSession"),
                                                    t.MaxDecodedKiBWithoutSession);
    t.MaxConnections = ini.ReadInteger(transport, QStringLiteral("MaxConnections"), t.MaxConnections);
    t.MaxConnectionsPerAddress =
        ini.ReadInteger(transport, QStringLiteral("MaxConnectionsPerAddress"), t.MaxConnectionsPerAddress);
    t.Workers = ini.ReadInteger(transport, QStringLiteral("Workers"), t.Workers);
    t.LoginWorkers = ini.ReadInteger(transport, QStringLiteral("LoginWorkers"), t.LoginWorkers);
    t.QueueWaitSeconds = ini.ReadInteger(transport, QStringLiteral("QueueWaitSeconds"), t.QueueWaitSeconds);
    t.IdleMinutes = ini.ReadInteger(transport, QStringLiteral("IdleMinutes"), t.IdleMinutes);
    t.LoginIdleSeconds = ini.ReadInteger(transport, QStringLiteral("LoginIdleSeconds"), t.LoginIdleSeconds);

    const QString demo = QStringLiteral("Demo");
    // Both default to empty; Open() adds the demo organisation and user to a new database only
    // when the settings name one.
    s.DemoUser = ini.ReadString(demo, QStringLiteral("User"), {});
    s.DemoPassword = ini.ReadString(demo, QStringLiteral("Password"), {});

    const QString login = QStringLiteral("Login");
    LoginSettings& l = s.Login;
    l.HashSlots = ini.ReadInteger(login, QStringLiteral("HashSlots"), l.HashSlots);
    l.HashQueueLength = ini.ReadInteger(login, QStringLiteral("HashQueueLength"), l.HashQueueLength);
    l.HashWaitSeconds = ini.ReadInteger(login, QStringLiteral("HashWaitSeconds"), l.HashWaitSeconds);
    l.HashMemoryMiB = ini.ReadInteger(login, QStringLiteral("HashMemoryMiB"), l.HashMemoryMiB);
    l.HashPasses = ini.ReadInteger(login, QStringLiteral("HashPasses"), l.HashPasses);
    l.UserAddressFailures =
        ini.ReadInteger(login, QStringLiteral("UserAddressFailures"), l.UserAddressFailures);
    l.LockoutMinutes = ini.ReadInteger(login, QStringLiteral("LockoutMinutes"), l.LockoutMinutes);
    l.UserFailures = ini.ReadInteger(login, QStringLiteral("UserFailures"), l.UserFailures);
    l.AddressFailures = ini.ReadInteger(login, QStringLiteral("AddressFailures"), l.AddressFailures);

    const QString log = QStringLiteral("Log");
    // An absent Log folder stays empty through Resolve.
    s.Log.Folder = Resolve(base, ini.ReadString(log, QStringLiteral("Folder"), {}));
    s.Log.MaxFileMB = ini.ReadInteger(log, QStringLiteral("MaxFileMB"), s.Log.MaxFileMB);
    // Report templates: the "report" folder beside the file unless the file names another.
    s.ReportFolder = Resolve(
        base, ini.ReadString(QStringLiteral("Report"), QStringLiteral("Folder"), QStringLiteral("report")));
    return s;
}

QString ServerSettings::DefaultFile()
{
    // Beside the executable rather than in the working directory, so a server started from
    // elsewhere still finds it; a QCoreApplication must exist for applicationDirPath.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ozy-server.ini");
}

} // namespace ozyserver
