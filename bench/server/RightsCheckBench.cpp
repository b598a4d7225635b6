// What the rights check costs the data service's calls: GetData of a 1,000-row, 10-column
// table and a small ExecuteCommandEx (five inputs, three outputs), called in process on the
// data service of a reference server on an SQLite file, by a clerk whose rights are checked
// and by an administrator (for whom the check stops at once), beside the check alone as the
// call makes it for the clerk: the right tested (RequireRight), and the public check that also
// finds the table or command (an upper bound). The clerk holds N codes (the argument), the
// ones the calls need last, so each check scans the whole list at every level.
// "check_share_pct" is the check's time as a share of the clerk's call, both in the thread's
// CPU time.
// Run with --benchmark_counters_tabular=true.

#include "bench/support/ServerBench.h"

#include "core/DataQuery.h"
#include "core/DataService_p.h"
#include "core/OzyServer.h"
#include "core/PasswordHash.h"

#include "platform/dataaccess/remote/DAWire.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <map>

#include <time.h>

namespace {

constexpr int kRows = 1000;
const QString kService = QStringLiteral("OzyService_System");
const QString kTable = QStringLiteral("Bench_Rights");
const QString kCommand = QStringLiteral("Pro_Demo_Calc");

struct Server
{
    QTemporaryDir dir;
    std::unique_ptr<ozyserver::OzyServer> server;
    QByteArray request;
    ozyserver::DataDefinitions Definitions;

    Server()
    {
        ozyserver::ServerSettings s;
        s.Database.File = dir.filePath(QStringLiteral("rights.db"));
        s.DemoUser = QStringLiteral("admin");
        s.DemoPassword = QStringLiteral("bench-Pass-1");
        s.ServerName = QStringLiteral("bench");
        server = std::make_unique<ozyserver::OzyServer>(s, std::make_shared<benchsupport::PlainHasher>());
        server->Open();
        auto& db = server->GetDatabase();
        db.Exec(QStringLiteral("CREATE TABLE Bench_Rights (ID INTEGER NOT NULL PRIMARY KEY, Name TEXT, "
                               "Code TEXT, Dept TEXT, Note TEXT, Qty INTEGER, State INTEGER, Price REAL, "
                               "Amount REAL, RegTime TEXT)"));
        db.InTransaction([](QSqlDatabase& c) {
            QSqlQuery q(c);
            q.prepare(QStringLiteral("INSERT INTO Bench_Rights VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            for (int i = 0; i < kRows; ++i) {
                const QVariantList v{
                    i + 1,
                    QStringLiteral("张%1").arg(i % 100),
                    QStringLiteral("C%1").arg(i + 1, 7, 10, QLatin1Char('0')),
                    QStringLiteral("03%1").arg(i % 40),
                    QStringLiteral("note %1").arg(i % 100),
                    i % 20,
                    i % 10,
                    (i % 1000) / 7.0,
                    (i % 10000) / 3.0,
                    QStringLiteral("2026-03-09 08:00:%1").arg(i % 60, 2, 10, QLatin1Char('0'))};
                for (int k = 0; k < v.size(); ++k)
                    q.bindValue(k, v[k]);
                q.exec();
            }
        });
        ozyserver::DataDefinitions definitions = ozyserver::DataDefinitions::BuiltIn();
        definitions.LoadText(
            QStringLiteral("rights.def"),
            QStringLiteral("service OzyService_System\n"
                           "table Bench_Rights\n  read = 301010\n  from = Bench_Rights b\n"
                           "  order = b.ID\n"
                           "  field ID type=datInteger key\n  field Name type=datWideString\n"
                           "  field Code type=datString\n  field Dept type=datString\n"
                           "  field Note type=datWideString\n  field Qty type=datInteger\n"
                           "  field State type=datSmallInt\n  field Price type=datFloat\n"
                           "  field Amount type=datFloat\n  field RegTime type=datString\n"));
        ozyserver::CheckDefinitions(definitions, db);
        server->GetDataServices().AddDefinitions(definitions);
        Definitions = definitions;
        da::TDATableRequest r;
        r.LogicalName = kTable;
        request = da::EncodeTableRequests({r});
    }
    ozyserver::DataServices& Data() { return server->GetDataServices(); }
};

Server& TheServer()
{
    static Server s;
    return s;
}

// A clerk holding `count` codes of other branches of the rights tree, then "30" (which holds
// the table's 301010) and "70" (the command's).
ozyserver::CallerInfo Clerk(int count)
{
    ozyserver::CallerInfo c;
    c.OpID = QStringLiteral("C001");
    c.OfficeID = QStringLiteral("01");
    for (int i = 0; c.Accesses.size() < count - 2; ++i)
        c.Accesses
            << QStringLiteral("%1%2%3").arg(31 + i % 39).arg(10 + (i / 39) % 90).arg(10 + (i / 3510) % 90);
    c.Accesses << QStringLiteral("30") << QStringLiteral("70");
    return c;
}

ozyserver::CallerInfo Admin()
{
    ozyserver::CallerInfo c;
    c.OpID = QStringLiteral("admin");
    c.OfficeID = QStringLiteral("01");
    c.IsAdmin = true;
    return c;
}

// The mean time per call of each benchmark, by name and code count, for the shares.
std::map<std::pair<std::string, int>, double> g_ns;

void Record(benchmark::State& state, const char* name, double totalNs)
{
    const double ns = totalNs / double(state.iterations());
    g_ns[{name, int(state.range(0))}] = ns;
    state.counters["cpu_ns_per_call"] = ns;
}

// The calling thread's CPU time over the loop: the calls run on it (the database too), and
// other programs on a busy machine do not count.
template <typename F> double TimeEach(benchmark::State& state, F&& call)
{
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
    };
    const double start = now();
    for (auto _ : state)
        call();
    return now() - start;
}

void GetData(benchmark::State& state, const ozyserver::CallerInfo& caller, const char* name)
{
    Server& s = TheServer();
    QByteArray reply;
    const double total = TimeEach(state, [&] {
        reply = s.Data().GetData(kService, {kTable}, s.request, caller);
        benchmark::DoNotOptimize(reply.data());
    });
    if (reply.size() < kRows * 10)
        state.SkipWithError("the rows did not come");
    Record(state, name, total);
}

void BM_GetData1000_Clerk(benchmark::State& state)
{
    GetData(state, Clerk(int(state.range(0))), "getdata_clerk");
}
void BM_GetData1000_Admin(benchmark::State& state)
{
    GetData(state, Admin(), "getdata_admin");
}

void Execute(benchmark::State& state, const ozyserver::CallerInfo& caller, const char* name)
{
    Server& s = TheServer();
    const da::TDADataParameterArray inputs{{QStringLiteral("OpID"), caller.OpID},
                                           {QStringLiteral("OfficeID"), caller.OfficeID},
                                           {QStringLiteral("Quantity"), 3},
                                           {QStringLiteral("Price"), 12.5},
                                           {QStringLiteral("Discount"), 0.9}};
    da::TDADataParameterArray outputs;
    const double total =
        TimeEach(state, [&] { s.Data().ExecuteCommand(kService, kCommand, inputs, outputs, caller); });
    if (outputs.size() != 3)
        state.SkipWithError("outputs missing");
    Record(state, name, total);
}

void BM_ExecuteCommandEx_Clerk(benchmark::State& state)
{
    Execute(state, Clerk(int(state.range(0))), "execute_clerk");
}
void BM_ExecuteCommandEx_Admin(benchmark::State& state)
{
    Execute(state, Admin(), "execute_admin");
}

// The checks the calls make, alone: the service's table or command found and the right
// tested (the call finds them too, so this is an upper bound of what the check adds).
void Share(benchmark::State& state, const char* call, double checkNs)
{
    const auto it = g_ns.find({call, int(state.range(0))});
    if (it != g_ns.end() && it->second > 0)
        state.counters["check_share_pct"] = 100.0 * checkNs / it->second;
}

void BM_ReadCheck(benchmark::State& state)
{
    Server& s = TheServer();
    const ozyserver::CallerInfo clerk = Clerk(int(state.range(0)));
    const double total = TimeEach(state, [&] { s.Data().CheckRead(kService, kTable, clerk); });
    Record(state, "read_check", total);
    Share(state, "getdata_clerk", total / double(state.iterations()));
}

void BM_ExecuteCheck(benchmark::State& state)
{
    Server& s = TheServer();
    const ozyserver::CallerInfo clerk = Clerk(int(state.range(0)));
    const double total = TimeEach(state, [&] { s.Data().CheckExecute(kService, kCommand, clerk); });
    Record(state, "execute_check", total);
    Share(state, "execute_clerk", total / double(state.iterations()));
}

// The right alone, as GetData and ExecuteCommandEx test it once the table or command is found.
void BM_ReadRight(benchmark::State& state)
{
    const ozyserver::ServiceDefinition* service = TheServer().Definitions.FindService(kService);
    const ozyserver::TableDefinition* table = service->FindTable(kTable);
    const ozyserver::CallerInfo clerk = Clerk(int(state.range(0)));
    const QString kind = QStringLiteral("表");
    const double total = TimeEach(state, [&] {
        ozyserver::RequireRight(clerk, table->Rights.Read, ozyserver::Right::Read, kind, table->Name);
    });
    Record(state, "read_right", total);
    Share(state, "getdata_clerk", total / double(state.iterations()));
}

void BM_ExecuteRight(benchmark::State& state)
{
    const ozyserver::ServiceDefinition* service = TheServer().Definitions.FindService(kService);
    const ozyserver::CommandDefinition* command = service->FindCommand(kCommand);
    const ozyserver::CallerInfo clerk = Clerk(int(state.range(0)));
    const QString kind = QStringLiteral("存储过程");
    const double total = TimeEach(state, [&] {
        ozyserver::RequireRight(clerk, command->Access, ozyserver::Right::Execute, kind, command->Name);
    });
    Record(state, "execute_right", total);
    Share(state, "execute_clerk", total / double(state.iterations()));
}

} // namespace

// Codes held by the clerk: a narrow role, a broad one, and every code of a large tree.
#define OZY_CODES ->Arg(20)->Arg(200)->Arg(1000)
BENCHMARK(BM_GetData1000_Clerk) OZY_CODES->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_GetData1000_Admin)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_ReadRight) OZY_CODES->Unit(benchmark::kNanosecond)->MinTime(0.2);
BENCHMARK(BM_ReadCheck) OZY_CODES->Unit(benchmark::kNanosecond)->MinTime(0.2);
BENCHMARK(BM_ExecuteCommandEx_Clerk) OZY_CODES->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_ExecuteCommandEx_Admin)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_ExecuteRight) OZY_CODES->Unit(benchmark::kNanosecond)->MinTime(0.2);
BENCHMARK(BM_ExecuteCheck) OZY_CODES->Unit(benchmark::kNanosecond)->MinTime(0.2);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
