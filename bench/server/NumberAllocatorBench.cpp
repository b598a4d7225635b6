// The number allocator end to end: 20 workstations at once, each taking 500 numbers through
// a procedure (one transaction per number, over the in-process channel, with sessions), on
// SQLite and on a throwaway PostgreSQL cluster. Prints numbers per second for each database.
// Options: --clients N (20)  --numbers N (500 per client)  --sqlite-only

#include "bench/support/ServerBench.h"

#include "core/DataQuery.h"
#include "core/OzyServer.h"
#include "core/PasswordHash.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/remoting/ClientMessage.h"
#include "platform/remoting/RemoteService.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace benchsupport;
using namespace remoting;
using Clock = std::chrono::steady_clock;

namespace {

// Numbers per second, or a negative value when a number was lost or doubled.
double Run(const ozyserver::ServerSettings& settings, int clients, int numbers)
{
    // The demo user brings the demo organisation, whose office "01" the desks work in.
    ozyserver::ServerSettings withOffice = settings;
    // The settings are copied, so the demo credentials reach only this server and the caller's
    // settings stay unchanged.
    withOffice.DemoUser = QStringLiteral("admin");
    withOffice.DemoPassword = QStringLiteral("bench-Pass-1");
    ozyserver::OzyServer server(withOffice, std::make_shared<PlainHasher>());
    server.Open();
    ozyserver::DataDefinitions defs = ozyserver::DataDefinitions::BuiltIn();
    // Declares Pro_Bench_Take in the system service with no inputs and a single output, Number, a
    // string of up to 20 characters.
    defs.LoadText(QStringLiteral("bench.def"),
                  QStringLiteral("service OzyService_System\n\ncommand Pro_Bench_Take\n"
                                 "  access = \"\"\n"
                                 "  param Number type=datString size=20 out\n"));
    server.GetDataServices().AddDefinitions(defs);
    // The procedure body calls TakeNumber on the call's connection for the "BENCH" series and sets
    // the result as Number, its single output, which is why each thread reads outs.at(0).
    ozyserver::RegisterWriteProcedure(
        server.GetDataServices(), QStringLiteral("Pro_Bench_Take"), [](ozyserver::ProcedureCall& call) {
            call.SetOutput(QStringLiteral("Number"),
                           ozyserver::TakeNumber(call.Connection, QStringLiteral("BENCH"),
                                                 {QStringLiteral("B"), {}, 8}));
        });
    std::vector<std::unique_ptr<Desk>> desks;
    for (int i = 0; i < clients; ++i) {
        // Desk names are zero-padded to three digits: i = 7 gives "B007".
        const QString user = QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
        // Each desk gets its own operator in office 01, so every thread calls through its own
        // session.
        server.GetAccounts().AddOperator({user, user, QStringLiteral("01"), false, 0}, QStringLiteral("pw"));
        desks.push_back(std::make_unique<Desk>(&server.LocalServer()));
        // A failed login ends the run at once with -1, which Print reports as FAILED.
        if (!Login(*desks.back(), user, QStringLiteral("pw")))
            return -1;
    }
    // All threads wait on go, so none starts taking numbers before the clock starts.
    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    // Each thread appends only to its own list, at its own index, so no lock is needed.
    std::vector<std::vector<QString>> taken(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            da::TDADataParameterArray outs;
            for (int n = 0; n < numbers; ++n) {
                try {
                    desks[std::size_t(i)]->adapter.ExecuteCommand(QStringLiteral("Pro_Bench_Take"), {}, outs);
                    taken[std::size_t(i)].push_back(outs.at(0).Value.toString());
                } catch (const std::exception&) {
                    // A refused take adds no number, so the set below also falls short of the
                    // expected count.
                    ++failures;
                }
            }
        });
    // The clock starts before go is released, so the time includes the threads waking up.
    const auto start = Clock::now();
    go = true;
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The set drops duplicates: 20 clients × 500 numbers should give 10000 entries, and if two
    // desks received the same number the set holds 9999 and the run returns -1.
    QSet<QString> all;
    for (const auto& list : taken)
        for (const QString& n : list)
            all.insert(n);
    if (failures.load() > 0 || all.size() != clients * numbers)
        return -1;
    // For example, 10000 numbers in 2.5 s gives 4000 per second.
    return clients * numbers / seconds;
}

void Print(const char* label, double perSecond)
{
    // A real rate is never negative, so any negative value marks the run as failed.
    if (perSecond < 0)
        std::printf("%s FAILED: a take was refused, or a number was lost or doubled\n", label);
    else
        std::printf("%s %.0f numbers/s\n", label, perSecond);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int clients = IntArg(args, QStringLiteral("--clients"), 20);
    const int numbers = IntArg(args, QStringLiteral("--numbers"), 500);
    std::printf("number allocator: %d clients x %d numbers, %u cores\n", clients, numbers,
                std::thread::hardware_concurrency());

    benchsupport::ForEachDatabase(args, [&](const char* label, const ozyserver::ServerSettings& settings) {
        // Each database gets a new server with new operators and desks, because Run builds them
        // all anew.
        Print(label, Run(settings, clients, numbers));
    });
    return 0;
}
