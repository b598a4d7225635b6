/*
 * Runs a throwaway PostgreSQL cluster for the tests. Start picks the newest installed server
 * binaries, initialises a data folder in a temporary directory with trust authentication and
 * starts the server on a free loopback port. CreateDatabase then adds a fresh, numbered database
 * on each call. Stop shuts the server down, and the destructor calls it too. When the tests run as
 * root, each tool runs under the postgres account, which also gets the folder.
 */
#include "tests/server/support/PgCluster.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QVersionNumber>

#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace {

bool RunAsPostgres()
{
    // An effective user id of 0 means root, which the server tools refuse to run as.
    return ::geteuid() == 0;
}

void GiveToPostgres(const QString& path)
{
    const passwd* pw = ::getpwnam("postgres");
    if (!pw)
        throw std::runtime_error("tests run as root but there is no postgres account");
    QProcess::execute(QStringLiteral("chown"),
                      {QStringLiteral("-R"), QStringLiteral("postgres:postgres"), path});
}

int FreePort()
{
    // Listening on port 0 lets the system pick an unused port. The probe closes on return, leaving
    // the number for the cluster.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free loopback port");
    return probe.serverPort();
}

} // namespace

QString PgCluster::FindBinaries()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QString best;
    QVersionNumber bestVersion;
    for (const QString& v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = root.filePath(v) + QStringLiteral("/bin");
        // Subfolder names are compared as version numbers, so 16 beats 9.6 where a text compare
        // would not. The result is empty when no folder holds both initdb and pg_ctl.
        const QVersionNumber n = QVersionNumber::fromString(v);
        if (QFile::exists(bin + QStringLiteral("/initdb")) &&
            QFile::exists(bin + QStringLiteral("/pg_ctl")) && n > bestVersion) {
            best = bin;
            bestVersion = n;
        }
    }
    return best;
}

PgCluster::~PgCluster()
{
    Stop();
}

void PgCluster::Run(const QString& tool, const QStringList& args)
{
    QProcess p;
    // Both streams are merged, so a failure message shows everything the tool printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (RunAsPostgres())
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                            m_bin + QLatin1Char('/') + tool} +
                    args);
    else
        p.start(m_bin + QLatin1Char('/') + tool, args);
    // A timeout after two minutes, a crash or a non-zero exit code each throw, with the tool's
    // output in the message.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(
            QString(tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll())).toStdString());
}

void PgCluster::Start()
{
    m_bin = FindBinaries();
    if (m_bin.isEmpty())
        throw std::runtime_error("PostgreSQL is not installed");
    // The postgres account must be able to reach the folder, whatever TMPDIR says.
    m_dir = RunAsPostgres() ? std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/ozy-pg-XXXXXX"))
                            : std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        throw std::runtime_error("no temporary folder");
    const QString data = m_dir->filePath(QStringLiteral("data"));
    if (RunAsPostgres())
        GiveToPostgres(m_dir->path());
    // The superuser is User(), trust authentication needs no password, and UTF8 with the C locale
    // gives the same sort order on every host. Skipping sync makes it faster.
    Run(QStringLiteral("initdb"),
        {QStringLiteral("-D"), data, QStringLiteral("-U"), User(), QStringLiteral("-A"),
         QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
         QStringLiteral("--no-sync")});
    m_port = FreePort();
    // -k puts the Unix socket in the temporary folder. The server listens only on loopback, and
    // fsync is off for speed.
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                                .arg(m_port)
                                .arg(m_dir->path());
    // -w makes pg_ctl return only once the server accepts connections; its log goes into the
    // temporary folder.
    Run(QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), data, QStringLiteral("-o"), options, QStringLiteral("-l"),
         m_dir->filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("start")});
    // This is set only after a successful start, so Stop does nothing when Start threw part-way.
    m_running = true;
}

void PgCluster::Stop()
{
    if (!m_running)
        return;
    // Cleared first, so an explicit Stop followed by the destructor stops the server only once.
    // Immediate mode does not wait for open connections to end.
    m_running = false;
    try {
        Run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    } catch (const std::exception&) {
        // The folder goes anyway; a cluster that would not stop dies with its files.
    }
}

QString PgCluster::CreateDatabase()
{
    // The names run ozytest1, ozytest2 and so on. They are built only from the counter, so the
    // name is appended to the statement as it is.
    const QString name = QStringLiteral("ozytest%1").arg(++m_databases);
    const QString conn = QStringLiteral("pgcluster-admin");
    {
        // This connection reaches the maintenance database "postgres", since CREATE DATABASE needs
        // an existing database to run in.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_port);
        db.setUserName(User());
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open())
            throw std::runtime_error("cannot reach the test cluster: " + db.lastError().text().toStdString());
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE DATABASE ") + name))
            throw std::runtime_error("CREATE DATABASE failed: " + q.lastError().text().toStdString());
        db.close();
    }
    // The handle's scope has ended before this, so no copy of the connection is still in use when
    // Qt removes it.
    QSqlDatabase::removeDatabase(conn);
    return name;
}

} // namespace testsupport
