/*
 * Prepares each parameterised server test on a fresh database. SetUp checks the temporary folder
 * and, for PostgreSQL, makes sure the shared cluster is up; it then builds settings and starts an
 * in-process server, reached through a local channel and a ServerClient. The cluster lives in a
 * gtest global environment: it is created once on first request and stopped after all tests.
 * SQLite tests each get a new numbered file in the fixture's folder.
 */
#include "tests/server/support/ServerFixture.h"

namespace testsupport {

namespace {

class PgEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (cluster)
            cluster->Stop();
    }
    std::unique_ptr<PgCluster> cluster;
    QString failure;
    bool tried = false;
};

// Registered during static initialisation; gtest takes ownership and calls its TearDown after all
// tests.
PgEnvironment* g_env = static_cast<PgEnvironment*>(::testing::AddGlobalTestEnvironment(new PgEnvironment));

} // namespace

PgCluster* SharedPgCluster(QString* whyNot)
{
    // The start is attempted only once. A failed start is not retried, and later callers get the
    // same null pointer and reason.
    if (!g_env->tried) {
        g_env->tried = true;
        if (PgCluster::FindBinaries().isEmpty()) {
            // SetUp looks for this marker to skip rather than fail.
            g_env->failure = QStringLiteral("absent");
        } else {
            auto cluster = std::make_unique<PgCluster>();
            try {
                cluster->Start();
                g_env->cluster = std::move(cluster);
            } catch (const std::exception& e) {
                g_env->failure = QString::fromLocal8Bit(e.what());
            }
        }
    }
    if (whyNot)
        *whyNot = g_env->failure;
    return g_env->cluster.get();
}

void ServerFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    if (GetParam() == ozyserver::DatabaseKind::PostgreSQL) {
        QString why;
        if (!SharedPgCluster(&why)) {
            // Only a machine without PostgreSQL may skip; a cluster that fails to start is a failure.
            if (why == QLatin1String("absent"))
                GTEST_SKIP() << "PostgreSQL is not installed";
            FAIL() << why.toStdString();
        }
    }
    m_settings = FreshSettings();
    StartServer(m_settings);
}

void ServerFixture::TearDown()
{
    StopServer();
}

ozyserver::ServerSettings ServerFixture::FreshSettings()
{
    ozyserver::ServerSettings s;
    s.ServerName = TestServerName;
    s.DemoUser = DemoUser;
    s.DemoPassword = DemoPassword;
    s.Port = 0;
    if (GetParam() == ozyserver::DatabaseKind::SQLite) {
        s.Database.Kind = ozyserver::DatabaseKind::SQLite;
        // The counter gives each call a new file, e.g. ozy1.db and then ozy2.db.
        s.Database.File = m_dir.filePath(QStringLiteral("ozy%1.db").arg(++m_sqliteFiles));
    } else {
        // On SetUp's path this runs only after the cluster was confirmed, so pg is not null there.
        PgCluster* pg = SharedPgCluster();
        s.Database.Kind = ozyserver::DatabaseKind::PostgreSQL;
        s.Database.Host = QStringLiteral("127.0.0.1");
        s.Database.Port = pg->Port();
        s.Database.User = pg->User();
        // Each call creates a new empty database on the shared cluster.
        s.Database.Name = pg->CreateDatabase();
    }
    return s;
}

void ServerFixture::StartServer(const ozyserver::ServerSettings& settings)
{
    // Any previous server is destroyed first. An existing client is then rebound to the new
    // channel, keeping its message.
    StopServer();
    m_server = std::make_unique<ozyserver::OzyServer>(settings, m_hasher);
    m_server->Open();
    m_channel = std::make_unique<remoting::TROLocalChannel>(&m_server->LocalServer());
    if (!m_client)
        m_client = std::make_unique<ServerClient>(*m_channel);
    else
        m_client->SetChannel(*m_channel);
}

void ServerFixture::StopServer()
{
    m_server.reset();
}

} // namespace testsupport
