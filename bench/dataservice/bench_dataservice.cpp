// The data service over loopback supertcp against the reference server on an SQLite file:
// opening a 100,000-row, 20-column table into a client table, beside the same select read
// straight from the same file with the SQLite C API; an ExecuteCommandEx round trip (5 in,
// 3 out) beside a login round trip; 20 clients posting 500 single-row changes each at once, on
// SQLite and on PostgreSQL (a throwaway cluster on loopback, when PostgreSQL is installed).
// Run with --benchmark_counters_tabular=true.
#include "bench/support/ServerBench.h"
#include "core/DataQuery.h"
#include "core/OzyServer.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/remoting/RemoteService.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/HeapTuning.h"
#include "tests/server/support/PgCluster.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace da;
using Clock = std::chrono::steady_clock;

namespace {

// Row count written into Bench_Row by Fill; both the remote open and the C API read compare their
// row counts against it, so a mismatch skips that benchmark with an error.
constexpr int kRows = 100000;
// Must match the "service OzyService_System" header in the definition text of both servers, since
// each Client calls its data service under this name.
const QString kService = QStringLiteral("OzyService_System");
const QString kUser = QStringLiteral("admin");
// The password is given to each server as its demo user's password and sent by every Client in
// Login, so server and clients share one credential.
const QString kPassword = QStringLiteral("bench-Pass-1");

// One column of Bench_Row: name goes into the SELECT, the CREATE TABLE and the definition text;
// type is turned into the definition's field type by DataTypeName; sql is the SQLite column type.
struct Column
{
    const char* name;
    TDADataType type;
    const char* sql;
};
// The order here is the order of the INSERT placeholders and of the 20 values built in Fill, since
// v[k] is bound to placeholder k. ID comes first and is the only field marked key.
const Column kColumns[20] = {
    {"ID", TDADataType::datInteger, "INTEGER"},   {"Name", TDADataType::datWideString, "TEXT"},
    {"PyCode", TDADataType::datString, "TEXT"},   {"Code", TDADataType::datString, "TEXT"},
    {"Dept", TDADataType::datString, "TEXT"},     {"Doctor", TDADataType::datWideString, "TEXT"},
    {"Addr", TDADataType::datWideString, "TEXT"}, {"Note", TDADataType::datWideString, "TEXT"},
    {"Item", TDADataType::datWideString, "TEXT"}, {"Age", TDADataType::datInteger, "INTEGER"},
    {"Qty", TDADataType::datInteger, "INTEGER"},  {"State", TDADataType::datSmallInt, "INTEGER"},
    {"Flag", TDADataType::datBoolean, "INTEGER"}, {"Price", TDADataType::datFloat, "REAL"},
    {"Amount", TDADataType::datFloat, "REAL"},    {"Paid", TDADataType::datFloat, "REAL"},
    {"Rate", TDADataType::datFloat, "REAL"},      {"Weight", TDADataType::datFloat, "REAL"},
    {"RegTime", TDADataType::datString, "TEXT"},  {"Birth", TDADataType::datString, "TEXT"},
};

// Builds "SELECT ID, Name, PyCode, ... FROM Bench_Row" from kColumns, so the C API benchmark reads
// the same columns, in the same order, as the remote table.
QString SelectSql()
{
    QStringList cols;
    for (const auto& c : kColumns)
        cols << QString::fromLatin1(c.name);
    return QStringLiteral("SELECT %1 FROM Bench_Row").arg(cols.join(QStringLiteral(", ")));
}

// Bench_Post's definition, with PostID as key and Body of size 40 to match the VARCHAR(40) in
// CreatePostTable; appended to the definitions of both the SQLite and the PostgreSQL server.
QString PostTableDefinition()
{
    return QStringLiteral("table Bench_Post\n  from = Bench_Post p\n  update = Bench_Post\n"
                          "  field PostID type=datInteger key\n  field Body type=datString size=40\n");
}

// Shared by both databases; the PRIMARY KEY on PostID rejects a second row with the same ID.
void CreatePostTable(ozyserver::Database& db)
{
    db.Exec(
        QStringLiteral("CREATE TABLE Bench_Post (PostID INTEGER NOT NULL PRIMARY KEY, Body VARCHAR(40))"));
}

// The SQLite-backed server, built once through TheBench. dir is declared before server, so it is
// constructed first and destroyed last, and the server is gone before bench.db is removed.
struct Bench
{
    QTemporaryDir dir;
    std::unique_ptr<ozyserver::OzyServer> server;

    Bench()
    {
        ozyserver::ServerSettings s;
        s.Database.File = dir.filePath(QStringLiteral("bench.db"));
        s.DemoUser = kUser;
        s.DemoPassword = kPassword;
        // Port 0 leaves the choice of port to the server; Url reads the actual port back from
        // server->Port().
        s.Port = 0;
        s.ServerName = QStringLiteral("bench");
        server = std::make_unique<ozyserver::OzyServer>(s, std::make_shared<benchsupport::PlainHasher>());
        // Open must come before Fill, which uses the database, and Fill before Listen, so no
        // client can connect before the tables and definitions exist.
        server->Open();
        Fill();
        server->Listen();
    }

    void Fill()
    {
        auto& db = server->GetDatabase();
        QStringList cols, marks;
        // Each column adds one field line. Age gives "  field Age
        // type=<DataTypeName(datInteger)>\n"; ID gets a trailing " key".
        QString def = QStringLiteral("service OzyService_System\ntable Bench_Row\n  from = Bench_Row b\n"
                                     "  update = Bench_Row\n");
        for (const auto& c : kColumns) {
            cols << QStringLiteral("%1 %2").arg(QString::fromLatin1(c.name), QString::fromLatin1(c.sql));
            marks << QStringLiteral("?");
            def += QStringLiteral("  field %1 type=%2%3\n")
                       .arg(QString::fromLatin1(c.name), DataTypeName(c.type),
                            qstrcmp(c.name, "ID") == 0 ? QStringLiteral(" key") : QString());
        }
        def += PostTableDefinition();
        // For example "CREATE TABLE Bench_Row (ID INTEGER,Name TEXT,...,Birth TEXT)", built in
        // kColumns order.
        db.Exec(QStringLiteral("CREATE TABLE Bench_Row (%1)").arg(cols.join(QLatin1Char(','))));
        CreatePostTable(db);
        // All 100,000 inserts run in one transaction through one prepared statement, rebound for
        // each row.
        db.InTransaction([&](QSqlDatabase& conn) {
            QSqlQuery q(conn);
            q.prepare(QStringLiteral("INSERT INTO Bench_Row VALUES (%1)").arg(marks.join(QLatin1Char(','))));
            for (int i = 0; i < kRows; ++i) {
                // IDs run from 1 to 100,000, and most values cycle so that text repeats. Code pads
                // i+1 to seven digits: i=41 gives "C0000042". RegTime seconds are padded to two
                // digits, and Birth's day i%28+1 stays in 01..28.
                const QVariantList v{
                    i + 1,
                    QStringLiteral("张%1").arg(i % 1000),
                    QStringLiteral("ZS%1").arg(i % 97),
                    QStringLiteral("C%1").arg(i + 1, 7, 10, QLatin1Char('0')),
                    QStringLiteral("03%1").arg(i % 40),
                    QStringLiteral("王医生"),
                    QStringLiteral("湖北省武汉市%1号").arg(i % 5000),
                    QStringLiteral("note %1").arg(i % 100),
                    QStringLiteral("项目%1").arg(i % 300),
                    i % 100,
                    i % 20,
                    i % 10,
                    i % 2,
                    (i % 1000) / 7.0,
                    (i % 10000) / 3.0,
                    (i % 777) / 9.0,
                    (i % 100) / 100.0,
                    (i % 100000) / 13.0,
                    QStringLiteral("2023-01-01 08:00:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                    QStringLiteral("1980-05-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))};
                // 20 is the length of kColumns and of v, so every placeholder gets a value.
                for (int k = 0; k < 20; ++k)
                    q.bindValue(k, v[k]);
                q.exec();
            }
        });
        // The built-in definitions plus the text assembled above are checked against the database
        // before the data services receive them.
        ozyserver::DataDefinitions definitions = ozyserver::DataDefinitions::BuiltIn();
        definitions.LoadText(QStringLiteral("bench.def"), def);
        ozyserver::CheckDefinitions(definitions, db);
        server->GetDataServices().AddDefinitions(definitions);
    }
    QString Url() const { return QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server->Port()); }
};

// A function-local static is built on the first call, and that initialisation is thread-safe. The
// 100,000-row fill therefore happens in whichever benchmark first reaches here, before its timed
// loop.
Bench& TheBench()
{
    static Bench b;
    return b;
}

// The same server on a PostgreSQL database of a throwaway cluster, with the posting table only.
struct PgBench
{
    // cluster is declared before server, so the server is destroyed before the cluster.
    testsupport::PgCluster cluster;
    std::unique_ptr<ozyserver::OzyServer> server;
    // Read by BM_ConcurrentPosts_PostgreSQL as the skip message whenever server is null.
    QString whyNot; // why there is no server

    PgBench()
    {
        // Without PostgreSQL binaries nothing is started, and server stays null.
        if (testsupport::PgCluster::FindBinaries().isEmpty()) {
            whyNot = QStringLiteral("PostgreSQL is not installed");
            return;
        }
        try {
            cluster.Start();
            ozyserver::ServerSettings s;
            s.Database.Kind = ozyserver::DatabaseKind::PostgreSQL;
            s.Database.Host = QStringLiteral("127.0.0.1");
            s.Database.Port = cluster.Port();
            s.Database.User = cluster.User();
            s.Database.Name = cluster.CreateDatabase();
            s.DemoUser = kUser;
            s.DemoPassword = kPassword;
            s.Port = 0;
            s.ServerName = QStringLiteral("bench-pg");
            server = std::make_unique<ozyserver::OzyServer>(s, std::make_shared<benchsupport::PlainHasher>());
            server->Open();
            CreatePostTable(server->GetDatabase());
            ozyserver::DataDefinitions definitions = ozyserver::DataDefinitions::BuiltIn();
            definitions.LoadText(QStringLiteral("bench-pg.def"),
                                 QStringLiteral("service OzyService_System\n") + PostTableDefinition());
            ozyserver::CheckDefinitions(definitions, server->GetDatabase());
            server->GetDataServices().AddDefinitions(definitions);
            server->Listen();
        } catch (const std::exception& e) {
            whyNot = QString::fromLocal8Bit(e.what());
            server.reset();
        }
    }
    // Valid only when server is non-null; the PostgreSQL benchmark checks that first.
    QString Url() const { return QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server->Port()); }
};

// Built only when the PostgreSQL benchmark runs, so a run without it never starts a cluster.
PgBench& ThePgBench()
{
    static PgBench b;
    return b;
}

// One client: channel, message, logged in, a service and an adapter on it.
struct Client
{
    // login and service each hold a raw pointer to this channel and to message, so both calls go
    // over one connection with one message object.
    std::unique_ptr<remoting::TROTransportChannel> channel;
    remoting::TROBinMessage message;
    remoting::TRORemoteService login;
    remoting::TRORemoteService service;
    TDARemoteDataAdapter adapter;

    // The default argument is evaluated only when no URL is passed, and then it builds TheBench.
    // The posting threads pass their URL explicitly, so the PostgreSQL run never touches the
    // SQLite server. Login runs here, so each Client is logged in before use.
    explicit Client(const QString& url = TheBench().Url()) : channel(remoting::CreateChannel(url))
    {
        login.ServiceName = QStringLiteral("OzyService_Login");
        login.Message = &message;
        login.Channel = channel.get();
        service.ServiceName = kService;
        service.Message = &message;
        service.Channel = channel.get();
        adapter.SetRemoteService(&service);
        Login();
    }
    // Sends one LoginText string of CRLF-separated key=value lines carrying kUser and kPassword.
    // It is used by the constructor and, repeatedly, by the login benchmark.
    void Login()
    {
        remoting::Param p{QStringLiteral("LoginText"),
                          remoting::rtString,
                          remoting::fIn,
                          QStringLiteral("UserID=%1\r\nPassword=%2\r\nAppID=OZY\r\nAppVer=1\r\nResVer=1")
                              .arg(kUser, kPassword),
                          {}};
        login.Call(QStringLiteral("Login"), {p});
    }
};

// Sorts the samples in place. p50 is at index size/2 and p99 at min(size-1, size*99/100): 500
// samples give indexes 250 and 495, and 2,000 give 1000 and 1980. us must hold at least one
// sample.
void Percentiles(benchmark::State& state, std::vector<double>& us)
{
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// Set by BM_OpenTable_Remote and read by BM_Select_SQLiteCApi for its ratio; it stays 0 if the
// remote benchmark did not run first, and the ratio is then left out.
double g_remoteOpenMs = 0;

void BM_OpenTable_Remote(benchmark::State& state)
{
    Client c;
    // Called once, before the timed loop.
    c.adapter.Schema();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // A fresh table each iteration, so each timing covers FillSchema plus a full Fill into an
        // empty table.
        TDADataTable t;
        t.SetLogicalName(QStringLiteral("Bench_Row"));
        c.adapter.FillSchema(t);
        c.adapter.Fill(t);
        total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (t.RecordCount() != kRows)
            state.SkipWithError("not every row arrived");
    }
    // The average over iterations; five iterations totalling 2,000 ms give 400.
    g_remoteOpenMs = total / double(state.iterations());
    state.counters["ms"] = g_remoteOpenMs;
}

// The same select read cell by cell with the SQLite C API, from the same file.
void BM_Select_SQLiteCApi(benchmark::State& state)
{
    // Called for its side effect: it builds and fills bench.db if no earlier benchmark has.
    TheBench();
    sqlite3* db = nullptr;
    // Opens the same file the server writes, read-only.
    if (sqlite3_open_v2(TheBench().dir.filePath(QStringLiteral("bench.db")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the file");
        return;
    }
    const QByteArray sql = SelectSql().toUtf8();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
        std::int64_t sum = 0;
        int rows = 0;
        // Every cell is used by type. Integers are summed, floats are truncated and summed, and
        // text adds its UTF-16 byte length. The UTF-16 text is also fetched so each text cell is
        // converted as well as measured.
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < 20; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    sum += sqlite3_column_int64(st, i);
                    break;
                case SQLITE_FLOAT:
                    sum += std::int64_t(sqlite3_column_double(st, i));
                    break;
                case SQLITE_TEXT:
                    sum += sqlite3_column_bytes16(st, i);
                    benchmark::DoNotOptimize(sqlite3_column_text16(st, i));
                    break;
                default:
                    break;
                }
            }
            ++rows;
        }
        sqlite3_finalize(st);
        total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // Keeps the sum alive, so the column reads cannot be optimised away.
        benchmark::DoNotOptimize(sum);
        if (rows != kRows)
            state.SkipWithError("not every row read");
    }
    sqlite3_close(db);
    const double ms = total / double(state.iterations());
    state.counters["ms"] = ms;
    // For example, 400 ms remote against 80 ms here gives remote_over_capi = 5.
    if (ms > 0 && g_remoteOpenMs > 0)
        state.counters["remote_over_capi"] = g_remoteOpenMs / ms;
}

// Set by BM_Login_RoundTrip and used for over_login_p50; it stays 0, and the ratio is omitted, if
// login did not run first.
double g_loginP50 = 0;

void BM_Login_RoundTrip(benchmark::State& state)
{
    Client c;
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        c.Login();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    Percentiles(state, us);
    g_loginP50 = state.counters["p50_us"];
}

void BM_ExecuteCommandEx_RoundTrip(benchmark::State& state)
{
    Client c;
    // Five inputs: the operator and office (checked against the session) and three values.
    const TDADataParameterArray inputs{{QStringLiteral("OpID"), kUser},
                                       {QStringLiteral("OfficeID"), QStringLiteral("01")},
                                       {QStringLiteral("Quantity"), 3},
                                       {QStringLiteral("Price"), 12.5},
                                       {QStringLiteral("Discount"), 0.9}};
    TDADataParameterArray outputs;
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // outputs is reused across iterations and must hold three values after every call.
        c.adapter.ExecuteCommand(QStringLiteral("Pro_Demo_Calc"), inputs, outputs);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (outputs.size() != 3)
            state.SkipWithError("outputs missing");
    }
    Percentiles(state, us);
    // For example, a p50 of 300 µs against a login p50 of 200 µs gives 1.5.
    if (g_loginP50 > 0)
        state.counters["over_login_p50"] = state.counters["p50_us"] / g_loginP50;
}

// Shared by the SQLite and PostgreSQL runs; only the server and URL differ.
void ConcurrentPosts(benchmark::State& state, ozyserver::OzyServer& server, const QString& url)
{
    constexpr int kClients = 20;
    constexpr int kPosts = 500;
    auto& db = server.GetDatabase();
    for (auto _ : state) {
        // The table is emptied with timing paused, so every iteration starts empty; otherwise the
        // same PostIDs would hit the primary key.
        state.PauseTiming();
        db.Exec(QStringLiteral("DELETE FROM Bench_Post"));
        std::atomic<int> failures{0};
        state.ResumeTiming();
        std::vector<std::thread> threads;
        for (int k = 0; k < kClients; ++k)
            threads.emplace_back([k, &failures, url] {
                try {
                    Client c(url);
                    TDADataTable t;
                    t.SetLogicalName(QStringLiteral("Bench_Post"));
                    t.SetDataAdapter(&c.adapter);
                    t.SetRemoteUpdateOptions(TDARemoteUpdateOption::ruoOnPost);
                    c.adapter.FillSchema(t);
                    t.SetMaxRecords(0);
                    c.adapter.Fill(t);
                    for (int i = 0; i < kPosts; ++i) {
                        t.Append();
                        // IDs are k*500+i+1: client 0 writes 1..500, client 3 writes 1501..2000,
                        // and client 19 writes 9501..10000. The ranges never overlap, so a full
                        // run gives 10,000 distinct IDs.
                        t.Fields(0)->SetAsInteger(k * kPosts + i + 1);
                        t.Fields(1)->SetAsString(QStringLiteral("client %1 row %2").arg(k).arg(i));
                        t.Post();
                    }
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "client %d: %s\n", k, e.what());
                    ++failures;
                }
            });
        for (auto& th : threads)
            th.join();
        state.PauseTiming();
        QSqlQuery q = db.Exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT PostID) FROM Bench_Post"));
        q.next();
        state.counters["rows"] = q.value(0).toInt();
        state.counters["distinct"] = q.value(1).toInt();
        state.counters["failed_clients"] = failures.load();
        // Both counts must equal 10,000: a lower total means lost rows, and a total above the
        // distinct count means doubled rows.
        if (q.value(0).toInt() != kClients * kPosts || q.value(1).toInt() != kClients * kPosts)
            state.SkipWithError("rows missing or doubled");
        state.ResumeTiming();
    }
    // kIsRate divides by elapsed time: 10,000 posts in 2 s report 5,000 posts_per_s.
    state.counters["posts_per_s"] = benchmark::Counter(double(kClients * kPosts) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

void BM_ConcurrentPosts(benchmark::State& state)
{
    ConcurrentPosts(state, *TheBench().server, TheBench().Url());
}

void BM_ConcurrentPosts_PostgreSQL(benchmark::State& state)
{
    PgBench& pg = ThePgBench();
    // No server means the benchmark is skipped, with whyNot as the reason.
    if (!pg.server) {
        state.SkipWithError(pg.whyNot.toStdString().c_str());
        return;
    }
    ConcurrentPosts(state, *pg.server, pg.Url());
}

} // namespace

// Registration order is run order. It puts the remote open before the C API read and login before
// ExecuteCommandEx, which the ratio counters depend on.
BENCHMARK(BM_OpenTable_Remote)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Select_SQLiteCApi)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Login_RoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(500)->UseRealTime();
BENCHMARK(BM_ExecuteCommandEx_RoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_ConcurrentPosts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ConcurrentPosts_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    // As the server and the client programs run.
    rtl::KeepLargeBlocksOnHeap();
    rtl::PinLocalTimeZone(); // no zone-file check on every local-time conversion
    // Created before any benchmark runs, since the servers and clients are built lazily inside the
    // benchmarks.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
