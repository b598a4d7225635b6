/*
 * Implements the helpers the server benchmarks share: a hasher that only prefixes the password, an
 * option reader, a desk whose service talks over the desk's own channel, a hand-built login
 * request, and a driver that runs a benchmark body on SQLite and then on PostgreSQL.
 */
#include "bench/support/ServerBench.h"
#include "tests/server/support/PgCluster.h"

#include <QTemporaryDir>

namespace benchsupport {

using namespace remoting;

QString PlainHasher::Hash(const QString& password)
{
    return QStringLiteral("plain$") + password;
}

bool PlainHasher::Verify(const QString& stored, const QString& password)
{
    // Matches only what Hash stored for the same password.
    return stored == QStringLiteral("plain$") + password;
}

int IntArg(const QStringList& args, const QString& name, int fallback)
{
    const int at = int(args.indexOf(name));
    // indexOf gives -1 when the option is absent, and at + 1 < size rejects an option given last
    // with no value. A value that is present but not numeric gives 0, not fallback. Example:
    // {"--rows", "500"} gives 500.
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

// adapter is built over the service member, which is declared before it; the body then points the
// service at this desk's message and channel.
Desk::Desk(TROLocalServer* server) : channel(server), adapter(&service)
{
    service.ServiceName = QStringLiteral("OzyService_System");
    service.Message = &message;
    service.Channel = &channel;
}

bool Login(Desk& desk, const QString& user, const QString& password)
{
    Request r;
    r.Library = QStringLiteral("OzyLibrary");
    r.Service = QStringLiteral("OzyService_Login");
    r.Method = QStringLiteral("Login");
    r.Params = {Param{QStringLiteral("LoginText"),
                      rtString,
                      fIn,
                      QStringLiteral("UserID=%1\r\nPassword=%2\r\nAppID=OZY\r\nAppVer=2023.02.07\r\nResVer=1")
                          .arg(user, password),
                      {}},
                Param{QStringLiteral("Result"), rtString, fResult, QString(), {}}};
    const Reply reply = desk.channel.Call(desk.message, r);
    // Login succeeds when any CRLF-separated line of the result is exactly OK; a reply without a
    // result parameter gives false.
    for (const Param& p : reply.Params)
        if (p.Flag == fResult)
            return p.Value.toString().split(QStringLiteral("\r\n")).contains(QStringLiteral("OK"));
    return false;
}

void ForEachDatabase(const QStringList& args,
                     const std::function<void(const char* label, const ozyserver::ServerSettings&)>& run)
{
    QTemporaryDir dir;
    ozyserver::ServerSettings sqlite;
    sqlite.Port = 0;
    sqlite.Database.File = dir.filePath(QStringLiteral("bench.db"));
    run("SQLite:    ", sqlite);

    if (args.contains(QStringLiteral("--sqlite-only")) || testsupport::PgCluster::FindBinaries().isEmpty())
        return;
    testsupport::PgCluster pg;
    pg.Start();
    ozyserver::ServerSettings postgres;
    postgres.Port = 0;
    postgres.Database.Kind = ozyserver::DatabaseKind::PostgreSQL;
    postgres.Database.Host = QStringLiteral("127.0.0.1");
    postgres.Database.Port = pg.Port();
    postgres.Database.User = pg.User();
    postgres.Database.Name = pg.CreateDatabase();
    run("PostgreSQL:", postgres);
    pg.Stop();
}

} // namespace benchsupport
