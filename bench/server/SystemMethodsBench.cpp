// The system service's round trips as a workstation makes them, over the in-process channel with
// a session, on SQLite and on a throwaway PostgreSQL cluster:
// - one desk: GetFieldMaxValue on the demo usage dictionary, and a setting read as the client
//   reads one (GetData of "Sys_Param" with the condition ParamName = name); p50 and p95 in ms;
// - N desks at once, each reserving keys with GetFieldMaxValue and inserting each key it gets:
//   the time per database, and whether a key was handed out twice.
// Options: --calls N (2000 single-desk calls)  --clients N (20)  --keys N (500 per desk)
//          --sqlite-only

#include "bench/support/ServerBench.h"

#include "core/OzyServer.h"
#include "core/PasswordHash.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/dataaccess/DAWhere.h"
#include "platform/dataaccess/remote/DAWire.h"
#include "platform/remoting/ClientMessage.h"
#include "platform/remoting/RemoteService.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace benchsupport;
using namespace remoting;
using Clock = std::chrono::steady_clock;

namespace {

const QString Password = QStringLiteral("bench-Pass-1");

// The key before the reserved one (0 for a Null answer).
qint64 FieldMaxValue(Desk& desk, const QString& table, const QString& field)
{
    const Reply r = desk.service.Call(QStringLiteral("GetFieldMaxValue"),
                                      {Param{QStringLiteral("ATableName"), rtString, fIn, table, {}},
                                       Param{QStringLiteral("AFieldName"), rtString, fIn, field, {}},
                                       Param{QStringLiteral("Result"), rtVariant, fResult, QVariant(), {}}});
    for (const Param& p : r.Params)
        if (p.Flag == fResult)
            return p.Value.isNull() ? 0 : p.Value.toLongLong();
    return 0;
}

// One setting, as the client's parameter table asks for it: GetData with ParamName = name.
QByteArray ReadSetting(Desk& desk, const QString& name)
{
    da::TDATableRequest request;
    request.LogicalName = QStringLiteral("Sys_Param");
    request.MaxRecords = -1;
    request.Where.SetExpression(da::TDAWhereExpression::NewBinary(
        da::TDABinaryOperator::dboEqual,
        da::TDAWhereExpression::NewField(QStringLiteral("Sys_Param"), QStringLiteral("ParamName")),
        da::TDAWhereExpression::NewConstant(name, da::TDADataType::datString)));
    const Reply r = desk.service.Call(
        QStringLiteral("GetData"),
        {Param{QStringLiteral("aTableNames"), rtArray, fIn, QStringList{request.LogicalName},
               QStringLiteral("StringArray")},
         Param{
             QStringLiteral("aTableRequestInfoArray"), rtBinary, fIn, da::EncodeTableRequests({request}), {}},
         Param{QStringLiteral("Result"), rtBinary, fResult, QByteArray(), {}}});
    for (const Param& p : r.Params)
        if (p.Flag == fResult)
            return p.Value.toByteArray();
    return {};
}

struct Percentiles
{
    double P50 = 0;
    double P95 = 0;
};

template <typename Fn> Percentiles Time(int calls, Fn&& call)
{
    std::vector<double> ms;
    ms.reserve(std::size_t(calls));
    for (int i = 0; i < calls; ++i) {
        const auto start = Clock::now();
        call(i);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

void Run(const char* label, ozyserver::ServerSettings settings, int calls, int clients, int keys)
{
    settings.Port = 0;
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = Password;
    ozyserver::OzyServer server(settings, std::make_shared<PlainHasher>());
    server.Open();

    // One desk: the two-office doctor of the demo hospital.
    Desk doctor(&server.LocalServer());
    if (!Login(doctor, QStringLiteral("mz01"), Password)) {
        std::printf("%s FAILED: the demo doctor could not log in\n", label);
        return;
    }
    const Percentiles keyTimes = Time(
        calls, [&](int) { FieldMaxValue(doctor, QStringLiteral("Demo_Usage"), QStringLiteral("UsageID")); });
    const QStringList names{QStringLiteral("Clin.PrintReg"), QStringLiteral("GYB.Retries"),
                            QStringLiteral("Hosp.FeePrint"), QStringLiteral("No.Such.Setting")};
    // Each answer is one table's row stream: the found row makes it longer than a missing one's.
    const qsizetype found = ReadSetting(doctor, names[0]).size();
    const qsizetype missing = ReadSetting(doctor, names[3]).size();
    if (found <= missing) {
        std::printf("%s FAILED: a setting read found no row (%lld bytes, %lld for none)\n", label,
                    qlonglong(found), qlonglong(missing));
        return;
    }
    const Percentiles paramTimes = Time(calls, [&](int i) { ReadSetting(doctor, names[i % names.size()]); });
    std::printf(
        "%s GetFieldMaxValue p50 %.3f ms p95 %.3f ms; Sys_Param read p50 %.3f ms p95 %.3f ms (%d calls)\n",
        label, keyTimes.P50, keyTimes.P95, paramTimes.P50, paramTimes.P95, calls);

    // N desks at once on one table, each inserting every key it gets.
    server.GetDatabase().Exec(QStringLiteral("DELETE FROM Demo_UsageDict WHERE UsageID > 5"));
    std::vector<std::unique_ptr<Desk>> desks;
    for (int i = 0; i < clients; ++i) {
        const QString user = QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0'));
        server.GetAccounts().AddOperator({user, user, QStringLiteral("01"), false, 0}, Password);
        desks.push_back(std::make_unique<Desk>(&server.LocalServer()));
        if (!Login(*desks.back(), user, Password)) {
            std::printf("%s FAILED: desk %s could not log in\n", label, qPrintable(user));
            return;
        }
    }
    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    std::mutex mutex;
    QList<qint64> taken;
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            for (int n = 0; n < keys; ++n) {
                try {
                    const qint64 key = FieldMaxValue(*desks[std::size_t(i)], QStringLiteral("Demo_Usage"),
                                                     QStringLiteral("UsageID")) +
                                       1;
                    // As a write procedure inserts: SQLite's write lock first, so that twenty
                    // writers queue instead of running out of the busy timeout.
                    server.GetDatabase().InTransaction([&](QSqlDatabase& db) {
                        ozyserver::HoldWriteLock(db);
                        ozyserver::RunSql(
                            db,
                            QStringLiteral("INSERT INTO Demo_UsageDict (UsageID, UsageName) VALUES (?, ?)"),
                            {key, QStringLiteral("用法%1").arg(key)}, QStringLiteral("insert"));
                    });
                    std::lock_guard lock(mutex);
                    taken << key;
                } catch (const rtl::Exception& e) {
                    if (++failures == 1)
                        std::printf("%s first failure: %s\n", label, qPrintable(e.Message()));
                }
            }
        });
    const auto start = Clock::now();
    go = true;
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const QSet<qint64> distinct(taken.begin(), taken.end());
    if (failures.load() > 0 || distinct.size() != clients * keys)
        std::printf("%s FAILED: %d failed calls or inserts, %lld distinct keys of %d\n", label,
                    failures.load(), qlonglong(distinct.size()), clients * keys);
    else
        std::printf("%s %d desks x %d keys with inserts: %.2f s (%.0f keys/s), none doubled\n", label,
                    clients, keys, seconds, clients * keys / seconds);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int calls = IntArg(args, QStringLiteral("--calls"), 2000);
    const int clients = IntArg(args, QStringLiteral("--clients"), 20);
    const int keys = IntArg(args, QStringLiteral("--keys"), 500);
    std::printf("system service round trips, %u cores\n", std::thread::hardware_concurrency());

    benchsupport::ForEachDatabase(args, [&](const char* label, const ozyserver::ServerSettings& settings) {
        Run(label, settings, calls, clients, keys);
    });
    return 0;
}
