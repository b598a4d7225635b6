// The hospital foundation's client side against the reference server over loopback supertcp,
// on SQLite and on PostgreSQL (a throwaway cluster, when PostgreSQL is installed):
// - a GetFieldMaxValue round trip through the typed proxy (p50, p99);
// - 20 workstations inserting 500 rows each at once into the demo dictionary through TOzyData,
//   each key drawn from GetFieldMaxValue at post time; the run fails when a key is doubled.
// Run with --benchmark_counters_tabular=true.
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"
#include "core/OzyServer.h"
#include "framework/App_DAModel/DataService.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/HeapTuning.h"
#include "tests/server/support/PgCluster.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

// The demo account the server is given, used by every client login below.
const QString kUser = QStringLiteral("admin");
const QString kPassword = QStringLiteral("bench-Pass-1");
// The service table read by GetFieldMaxValue and written by TOzyData; the inserted rows are
// counted in Demo_UsageDict.
const QString kTable = QStringLiteral("Demo_Usage");

// The bench measures keys and inserts, not password hashing.
class PlainHasher : public ozyserver::PasswordHasher
{
public:
    // The stored form is a fixed prefix plus the password, so Verify is a plain string comparison.
    QString Hash(const QString& password) override { return QStringLiteral("plain$") + password; }
    bool Verify(const QString& stored, const QString& password) override
    {
        return stored == QStringLiteral("plain$") + password;
    }
};

// A server with the demo hospital, listening on a free loopback port.
struct Server
{
    // Members are destroyed in reverse order, so the server goes before the cluster and the
    // temporary directory it uses.
    QTemporaryDir dir;
    testsupport::PgCluster cluster;
    std::unique_ptr<ozyserver::OzyServer> server;
    // Empty while the server is up; otherwise it is the reason, which both benchmarks report when
    // they skip.
    QString whyNot;

    explicit Server(ozyserver::DatabaseKind kind)
    {
        try {
            ozyserver::ServerSettings s;
            if (kind == ozyserver::DatabaseKind::SQLite) {
                s.Database.File = dir.filePath(QStringLiteral("bench.db"));
            } else {
                // Returns before anything is started and leaves server null, so the PostgreSQL
                // benchmarks skip.
                if (testsupport::PgCluster::FindBinaries().isEmpty()) {
                    whyNot = QStringLiteral("PostgreSQL is not installed");
                    return;
                }
                cluster.Start();
                s.Database.Kind = ozyserver::DatabaseKind::PostgreSQL;
                s.Database.Host = QStringLiteral("127.0.0.1");
                s.Database.Port = cluster.Port();
                s.Database.User = cluster.User();
                s.Database.Name = cluster.CreateDatabase();
            }
            s.DemoUser = kUser;
            s.DemoPassword = kPassword;
            // Port 0 leaves the choice of port to the listener; Url reads the real port back from
            // the server.
            s.Port = 0;
            s.ServerName = QStringLiteral("bench");
            server = std::make_unique<ozyserver::OzyServer>(s, std::make_shared<PlainHasher>());
            server->Open();
            server->Listen();
        } catch (const std::exception& e) {
            whyNot = QString::fromLocal8Bit(e.what());
            // Reset even when Open or Listen threw after construction, so a null server always
            // means unusable.
            server.reset();
        }
    }
    // Valid only while server is non-null.
    QString Url() const { return QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server->Port()); }
};

// Function-local statics build each server once and share it between the two benchmarks of its
// kind. The SQLite one is built on any first call, the PostgreSQL one only when it is asked for.
Server& TheServer(ozyserver::DatabaseKind kind)
{
    static Server sqlite(ozyserver::DatabaseKind::SQLite);
    if (kind == ozyserver::DatabaseKind::SQLite)
        return sqlite;
    static Server pg(ozyserver::DatabaseKind::PostgreSQL);
    return pg;
}

std::unique_ptr<TDataConnection> Connect(const QString& url)
{
    auto connection = std::make_unique<TDataConnection>(nullptr, url);
    connection->SetLoginServiceName(QStringLiteral("OzyService_Login"));
    // The login is a CRLF-separated list of key=value pairs.
    connection->Login(QStringLiteral("UserID=%1\r\nPassword=%2\r\nAppID=OZY\r\nAppVer=1\r\nResVer=1")
                          .arg(kUser, kPassword));
    return connection;
}

void KeyRoundTrip(benchmark::State& state, ozyserver::DatabaseKind kind)
{
    Server& s = TheServer(kind);
    if (!s.server) {
        state.SkipWithError(s.whyNot.toStdString().c_str());
        return;
    }
    auto connection = Connect(s.Url());
    const auto system = GetOzyService_System(connection.get());
    std::vector<double> us;
    for (auto _ : state) {
        // Each call is timed with the steady clock as well as by the benchmark, so the percentiles
        // below can be taken from the samples.
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(system->GetFieldMaxValue(kTable, QStringLiteral("UsageID")));
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    // With 2000 samples, p50 is index 1000 and p99 is index 2000 * 99 / 100 = 1980. The min keeps
    // very small counts in range: a single sample gives index 0.
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void ConcurrentInserts(benchmark::State& state, ozyserver::DatabaseKind kind)
{
    constexpr int kClients = 20;
    constexpr int kInserts = 500;
    Server& s = TheServer(kind);
    if (!s.server) {
        state.SkipWithError(s.whyNot.toStdString().c_str());
        return;
    }
    auto& db = s.server->GetDatabase();
    const QString url = s.Url();
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed reset: every row above UsageID 5 is deleted, so each iteration starts from the
        // same dictionary.
        db.Exec(QStringLiteral("DELETE FROM Demo_UsageDict WHERE UsageID > 5"));
        // Counts the workstations that threw; the threads update it at once, hence atomic.
        std::atomic<int> failures{0};
        state.ResumeTiming();
        std::vector<std::thread> threads;
        for (int k = 0; k < kClients; ++k)
            threads.emplace_back([k, &failures, url] {
                try {
                    auto connection = Connect(url);
                    TOzyData data(nullptr, connection.get(), QStringLiteral("OzyService_System"), kTable);
                    data.SetMaxRecords(0);
                    data.Open();
                    for (int i = 0; i < kInserts; ++i) {
                        data.Table()->Append();
                        // The name is unique per workstation and row, for example 用法3-41.
                        data.SetAsString(QStringLiteral("UsageName"),
                                         QStringLiteral("用法%1-%2").arg(k).arg(i));
                        data.Table()->Post();
                    }
                } catch (const std::exception& e) {
                    // A failing workstation prints its error and stops; its missing rows then fail
                    // the count check below.
                    std::fprintf(stderr, "workstation %d: %s\n", k, e.what());
                    ++failures;
                }
            });
        // The join lies inside the timed span, so the time covers the slowest workstation.
        for (auto& th : threads)
            th.join();
        state.PauseTiming();
        // Both counts must be 20 * 500 = 10000. Fewer distinct keys than rows means a key was
        // given twice.
        QSqlQuery q = db.Exec(
            QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT UsageID) FROM Demo_UsageDict WHERE UsageID > 5"));
        q.next();
        state.counters["rows"] = q.value(0).toInt();
        state.counters["distinct"] = q.value(1).toInt();
        state.counters["failed_workstations"] = failures.load();
        if (q.value(0).toInt() != kClients * kInserts || q.value(1).toInt() != kClients * kInserts)
            state.SkipWithError("rows missing or keys doubled");
        state.ResumeTiming();
    }
    // kIsRate divides by the elapsed time: 10000 rows per iteration, times the iterations.
    state.counters["inserts_per_s"] = benchmark::Counter(
        double(kClients * kInserts) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GetFieldMaxValue_SQLite(benchmark::State& state)
{
    KeyRoundTrip(state, ozyserver::DatabaseKind::SQLite);
}
void BM_GetFieldMaxValue_PostgreSQL(benchmark::State& state)
{
    KeyRoundTrip(state, ozyserver::DatabaseKind::PostgreSQL);
}
void BM_OzyDataInserts_SQLite(benchmark::State& state)
{
    ConcurrentInserts(state, ozyserver::DatabaseKind::SQLite);
}
void BM_OzyDataInserts_PostgreSQL(benchmark::State& state)
{
    ConcurrentInserts(state, ozyserver::DatabaseKind::PostgreSQL);
}

} // namespace

// Real time, because the work is spread over the client threads and the server rather than this
// thread's CPU.
BENCHMARK(BM_GetFieldMaxValue_SQLite)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_GetFieldMaxValue_PostgreSQL)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_OzyDataInserts_SQLite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OzyDataInserts_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    // As the server and the client programs run.
    rtl::KeepLargeBlocksOnHeap();
    rtl::PinLocalTimeZone(); // no zone-file check on every local-time conversion
    QCoreApplication app(argc, argv);
    // Initialized before any benchmark runs and finalized after all of them.
    InitializeOzyLibrary_Intf();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FinalizeOzyLibrary_Intf();
    return 0;
}
