// The database's per-thread connections: their file handles do not pile up as workers come and go,
// whether the workers are bare threads or the server's request pool serving one client after another.

#include "tests/server/support/ServerClient.h"

#include "core/Database.h"
#include "core/OzyServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

namespace databasetest {

namespace {

// Open file handles of this process on files in folder.
int HandlesIn(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(canonical + QLatin1Char('/')))
            ++n;
    return n;
}

// Stores the password as it is: the test is about handles, not about what a hash costs.
class PlainHasher : public ozyserver::PasswordHasher
{
public:
    QString Hash(const QString& password) override { return password; }
    bool Verify(const QString& storedHash, const QString& password) override
    {
        return storedHash == password;
    }
};

} // namespace

TEST(Database, ConnectionsOfFinishedWorkersAreClosed)
{
    QTemporaryDir dir;
    ozyserver::DatabaseSettings s;
    s.File = dir.filePath(QStringLiteral("ozy.db"));
    ozyserver::Database db(s);
    db.Open();
    const int base = HandlesIn(dir.path());
    ASSERT_GT(base, 0);

    auto work = [&db] {
        QSqlQuery q = db.Exec(QStringLiteral("SELECT COUNT(*) FROM Sys_SchemaVersion"));
        EXPECT_TRUE(q.next());
    };
    constexpr int concurrent = 8;
    auto round = [&] {
        std::vector<std::thread> workers;
        for (int i = 0; i < concurrent; ++i)
            workers.emplace_back(work);
        for (auto& w : workers)
            w.join();
        QThread* qt = QThread::create(work);
        qt->start();
        qt->wait();
        delete qt;
    };
    // SQLite keeps a closed connection's handle for reuse while this thread's connection holds
    // its locks, so the count may rise up to the workers that ran at once, but not with every
    // worker: a thread's connection must close when the thread ends.
    for (int i = 0; i < 20; ++i)
        round();
    EXPECT_LE(HandlesIn(dir.path()), base + concurrent + 1) << "at first " << base;
}

TEST(Database, ServingManyClientsKeepsHandlesBounded)
{
    QTemporaryDir dir;
    ozyserver::ServerSettings s;
    s.Port = 0;
    s.Transport.Workers = 4;
    s.DemoUser = QStringLiteral("admin");
    s.DemoPassword = QStringLiteral("fd-Pass-1");
    s.Database.File = dir.filePath(QStringLiteral("ozy.db"));
    ozyserver::OzyServer server(s, std::make_shared<PlainHasher>());
    server.Open();
    server.Listen();
    const QString url = QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server.Port());
    auto oneClient = [&] {
        auto channel = remoting::CreateChannel(url);
        testsupport::ServerClient client(*channel);
        EXPECT_TRUE(testsupport::HasOkLine(client.Login(s.DemoUser, s.DemoPassword)));
    };
    oneClient();
    const int base = HandlesIn(dir.path());
    ASSERT_GT(base, 0);
    for (int i = 0; i < 200; ++i)
        oneClient();
    // One connection per pool thread at most, whichever threads served the clients.
    EXPECT_LE(HandlesIn(dir.path()), base + 3 * s.Transport.Workers) << "at first " << base;
}

} // namespace databasetest
