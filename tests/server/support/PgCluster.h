#pragma once
// A throwaway PostgreSQL cluster for the tests: initdb in a temporary folder, started on a
// free loopback port, stopped and removed at the end. Run as the "postgres" account when the
// tests run as root (PostgreSQL refuses root).

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class PgCluster
{
public:
    // The folder of initdb/pg_ctl; empty when PostgreSQL is not installed.
    static QString FindBinaries();

    PgCluster() = default;
    ~PgCluster();
    // Raises std::runtime_error with the tool's output when the cluster cannot start.
    void Start();
    void Stop();
    bool IsRunning() const { return m_running; }

    int Port() const { return m_port; }
    QString User() const { return QStringLiteral("ozy"); }
    // A new empty database; returns its name.
    QString CreateDatabase();

private:
    void Run(const QString& tool, const QStringList& args);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bin;
    int m_port = 0;
    bool m_running = false;
    int m_databases = 0;
};

} // namespace testsupport
