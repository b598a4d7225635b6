#pragma once
// A reference server on a fresh database, in process, for each test; parameterised by the
// database kind so that one suite runs on SQLite and on PostgreSQL. The PostgreSQL cluster
// is started once per test program, on first use.

#include "tests/server/support/PgCluster.h"
#include "tests/server/support/ServerClient.h"

#include "core/OzyServer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace testsupport {

inline const QString DemoUser = QStringLiteral("admin");
inline const QString DemoPassword = QStringLiteral("demo-Pass-1");
inline const QString TestServerName = QStringLiteral("测试服务器");

// The cluster shared by all tests of the program; nullptr (with the reason) when it cannot run.
PgCluster* SharedPgCluster(QString* whyNot = nullptr);

inline std::string BackendName(const ::testing::TestParamInfo<ozyserver::DatabaseKind>& info)
{
    return info.param == ozyserver::DatabaseKind::SQLite ? "SQLite" : "PostgreSQL";
}

class ServerFixture : public ::testing::TestWithParam<ozyserver::DatabaseKind>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Settings for a new, empty database of the parameter's kind.
    ozyserver::ServerSettings FreshSettings();
    // Starts (or starts again, on the same database) the in-process server; the client keeps
    // its message, so it still holds the session id it had.
    void StartServer(const ozyserver::ServerSettings& settings);
    void StopServer();

    QTemporaryDir m_dir;
    ozyserver::ServerSettings m_settings;
    // The password hasher the next StartServer gives the server; argon2id when unset.
    std::shared_ptr<ozyserver::PasswordHasher> m_hasher;
    std::unique_ptr<ozyserver::OzyServer> m_server;
    std::unique_ptr<remoting::TROLocalChannel> m_channel;
    std::unique_ptr<ServerClient> m_client;
    int m_sqliteFiles = 0;
};

} // namespace testsupport
