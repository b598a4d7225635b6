// The morning rush, end to end on loopback: many workstations at once, each repeating
// login, one data call and logout against the reference server with its real argon2id hasher
// and hash bounds. Prints throughput (cycles/s) and login latency (p50/p99, from the first
// attempt to the accepted login: a login answered "busy" is retried after a short pause, as
// an operator would), how many logins were answered "busy", and the machine's load average.
// Options:
//   --clients N (200)  --cycles N (20)  --slots N (server default: one per core)
//   --light    argon2id at libsodium's least time cost and 1 MiB instead of the server's
//              19 MiB, to measure the rest of the server on a machine too busy for the real cost
//   --shared   two server processes on a throwaway PostgreSQL cluster with the shared session
//              store, the workstations spread over both (default: one server on SQLite)

#include "bench/support/ServerBench.h"
#include "tests/server/support/PgCluster.h"

#include "core/LoginServices.h"
#include "core/OzyServer.h"
#include "core/PasswordHash.h"

#include "platform/remoting/RemoteService.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using benchsupport::IntArg;
using namespace remoting;
using Clock = std::chrono::steady_clock;

namespace {

// Shared by the demo admin and every nurse operator.
const QString Password = QStringLiteral("rush-Pass-1");

constexpr unsigned long long LightOps = crypto_pwhash_OPSLIMIT_MIN;
// 1 << 20 bytes, printed as MiB via >> 20.
constexpr size_t LightMemory = 1 << 20;

// Only hashing is lighter. An encoded libsodium hash string carries its own cost parameters, and
// verification goes through the server's VerifyPassword like any stored hash.
class LightArgon2Hasher : public ozyserver::PasswordHasher
{
public:
    QString Hash(const QString& password) override
    {
        const QByteArray utf8 = password.toUtf8();
        // crypto_pwhash_STRBYTES holds the encoded hash together with its terminating NUL.
        char out[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str_alg(out, utf8.constData(), quint64(utf8.size()), LightOps, LightMemory,
                                  crypto_pwhash_ALG_ARGON2ID13) != 0)
            throw std::runtime_error("argon2id failed");
        return QString::fromLatin1(out);
    }
    bool Verify(const QString& storedHash, const QString& password) override
    {
        return ozyserver::VerifyPassword(storedHash, password);
    }
};

// nurse000, nurse001, …; above 999 the number simply widens.
QString UserId(int i)
{
    return QStringLiteral("nurse%1").arg(i, 3, 10, QLatin1Char('0'));
}

// A data call: the operator's office, read from the database by the session's operator.
void RegisterDataCall(ozyserver::OzyServer& server)
{
    // MyOffice reads the office name through the session's OpID and returns an empty string when
    // no row joins. The cycle treats that as a failure.
    server.GetDispatcher().Register(
        QStringLiteral("OzyService_Rush"), QStringLiteral("MyOffice"),
        [&server](CallContext& ctx) {
            QSqlQuery q = server.GetDatabase().Exec(
                QStringLiteral(
                    "SELECT f.OfficeName FROM Sys_Op o JOIN Sys_Office f ON f.OfficeID = o.OfficeID "
                    "WHERE o.OpID = ?"),
                {ctx.Session()->Value(ozyserver::SessionKey::OpID).toString()});
            ctx.SetResult(q.next() ? q.value(0).toString() : QString(), rtString);
        },
        MethodOptions{true, {}});
}

// One hash made the server's way, given to every workstation's operator.
void AddOperators(ozyserver::OzyServer& server, int count)
{
    // Only nurse000 is hashed the server's way. The others copy its stored hash inside one
    // transaction, so setup costs one hash rather than `count`, and every nurse logs in with the
    // same password.
    ozyserver::Accounts& accounts = server.GetAccounts();
    accounts.AddOperator({UserId(0), QStringLiteral("护士"), QStringLiteral("01"), false, 0}, Password);
    const QString hash = accounts.StoredHash(UserId(0));
    server.GetDatabase().InTransaction([&](QSqlDatabase&) {
        for (int i = 1; i < count; ++i)
            server.GetDatabase().Exec(QStringLiteral("INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, "
                                                     "RecSign, PassHash) VALUES (?, ?, ?, 0, 0, ?)"),
                                      {UserId(i), QStringLiteral("护士"), QStringLiteral("01"), hash});
    });
}

// The machine's one-minute load average: the real hash's figures mean little on a busy machine.
QString LoadAverage()
{
    // The first field of Linux's /proc/loadavg; "unknown" where the file cannot be opened.
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 0)
                                       : QStringLiteral("unknown");
}

// Sorts the vector in place and returns 0 when it is empty. The index is min(size − 1, size·p /
// 100): with 4000 samples, p99 gives 3960 and p50 gives 2000.
double Percentile(std::vector<double>& v, int p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * size_t(p) / 100)];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int clients = IntArg(args, QStringLiteral("--clients"), 200);
    const int cycles = IntArg(args, QStringLiteral("--cycles"), 20);
    const bool shared = args.contains(QStringLiteral("--shared"));
    const bool light = args.contains(QStringLiteral("--light"));
    // libsodium must be initialised before any hash is made.
    if (sodium_init() < 0)
        return 1;
    // Left empty without --light.
    std::shared_ptr<ozyserver::PasswordHasher> hasher;
    if (light)
        hasher = std::make_shared<LightArgon2Hasher>();

    // Declared before the servers so the temporary directory and the cluster outlive them.
    QTemporaryDir dir;
    testsupport::PgCluster pg;
    ozyserver::ServerSettings settings;
    settings.Port = 0;
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = Password;
    // 0 when --slots is absent.
    settings.Login.HashSlots = IntArg(args, QStringLiteral("--slots"), 0);
    if (shared) {
        pg.Start();
        settings.Database.Kind = ozyserver::DatabaseKind::PostgreSQL;
        settings.Database.Host = QStringLiteral("127.0.0.1");
        settings.Database.Port = pg.Port();
        settings.Database.User = pg.User();
        settings.Database.Name = pg.CreateDatabase();
        settings.SessionStore = ozyserver::SessionStoreKind::Database;
    } else {
        settings.Database.File = dir.filePath(QStringLiteral("rush.db"));
    }

    std::vector<std::unique_ptr<ozyserver::OzyServer>> servers;
    // In shared mode two servers run on the same settings; port 0 gives each its own port, and
    // both use the one PostgreSQL database.
    for (int i = 0; i < (shared ? 2 : 1); ++i) {
        servers.push_back(std::make_unique<ozyserver::OzyServer>(settings, hasher));
        servers.back()->Open();
        RegisterDataCall(*servers.back());
        servers.back()->Listen();
    }
    // Operators are written through the first server only. In shared mode the second server sees
    // them through the common database.
    AddOperators(*servers.front(), clients);

    const QString loadBefore = LoadAverage();
    std::mutex mutex;
    std::vector<double> loginMs;
    // busy counts every busy answer and refused counts cycles with at least one. failed counts
    // every failed cycle, and timedOut and failedBusy break part of that down.
    std::atomic<int> busy{0}, refused{0}, failed{0}, done{0}, timedOut{0}, failedBusy{0};
    const auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            // Clients alternate between the servers by c % servers.size().
            ozyserver::OzyServer& server = *servers[size_t(c) % servers.size()];
            // One channel and one message per client for all its cycles. Both services share the
            // message, so the session that Login sets carries over to MyOffice and Logout.
            auto channel = CreateChannel(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server.Port()));
            TROBinMessage message;
            TRORemoteService login{QStringLiteral("OzyService_Login"), QStringLiteral("OzyLibrary"), &message,
                                   channel.get()};
            TRORemoteService data{QStringLiteral("OzyService_Rush"), QStringLiteral("OzyLibrary"), &message,
                                  channel.get()};
            const QString text =
                QStringLiteral("UserID=%1\r\nPassword=%2\r\nAppID=OZY\r\nAppVer=2023.02.07\r\nResVer=1")
                    .arg(UserId(c), Password);
            std::vector<double> mine;
            for (int i = 0; i < cycles; ++i) {
                try {
                    const auto start = Clock::now();
                    bool answeredBusy = false;
                    // Only EServerBusy from Login is retried; any other exception escapes to the
                    // cycle's catch.
                    for (;;) {
                        try {
                            login.Call(QStringLiteral("Login"),
                                       {Param{QStringLiteral("LoginText"), rtString, fIn, text, {}},
                                        Param{QStringLiteral("Result"), rtString, fResult, QString(), {}}});
                            break;
                        } catch (const EROServerException& e) {
                            if (e.ClassName() != QLatin1String("EServerBusy"))
                                throw;
                            ++busy;
                            // std::exchange returns the old flag, so refused counts each cycle at
                            // most once.
                            if (!std::exchange(answeredBusy, true))
                                ++refused;
                            // The pause falls between `start` and the accepted login, so it counts
                            // in the login latency.
                            std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        }
                    }
                    // Latency is recorded before the session check, so a login refused without an
                    // exception still adds a sample.
                    mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    if (message.SessionId().isEmpty())
                        throw std::runtime_error("login refused");
                    const Reply r =
                        data.Call(QStringLiteral("MyOffice"),
                                  {Param{QStringLiteral("Result"), rtString, fResult, QString(), {}}});
                    if (r.Params.value(0).Value.toString().isEmpty())
                        throw std::runtime_error("no office");
                    login.Call(QStringLiteral("Logout"), {});
                    ++done;
                } catch (const std::exception& e) {
                    // A busy answer here can only come from MyOffice or Logout, because busy
                    // logins are retried above. Whatever is neither a timeout nor busy counts as
                    // "other" in the summary.
                    if (dynamic_cast<const EROTimeout*>(&e))
                        ++timedOut;
                    else if (const auto* server = dynamic_cast<const EROServerException*>(&e);
                             server && server->ClassName() == QLatin1String("EServerBusy"))
                        ++failedBusy;
                    // Every failure is counted, but only the first three are printed.
                    if (++failed <= 3)
                        std::fprintf(stderr, "cycle failed: %s\n", e.what());
                }
            }
            // Each client merges its latencies once, under the mutex, after its last cycle.
            std::lock_guard lock(mutex);
            loginMs.insert(loginMs.end(), mine.begin(), mine.end());
        });
    for (std::thread& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();

    // Limits are read from the first server; in shared mode both servers were built from the same
    // settings.
    const ozyserver::HashLimits& limits = servers.front()->Hasher().Limits();
    std::printf("morning rush: %d clients x %d cycles (login, data call, logout), %s\n", clients, cycles,
                shared ? "2 servers, shared session store on PostgreSQL"
                       : "1 server, in-memory sessions, SQLite");
    // Neither branch ends the line; the printf below finishes it.
    if (light)
        std::printf("hasher: argon2id at opslimit %llu, %zu MiB (lighter than the server's, see --light)",
                    LightOps, LightMemory >> 20);
    else
        std::printf("hasher: the server's argon2id ([Login] HashMemoryMiB %d, HashPasses %d, 1 lane)",
                    settings.Login.HashMemoryMiB, settings.Login.HashPasses);
    std::printf(", %d hash slots, queue %d, %d cores, load average %s before, %s after\n", limits.Slots,
                limits.QueueLength, QThread::idealThreadCount(), qPrintable(loadBefore),
                qPrintable(LoadAverage()));
    std::printf("cycles: %d done, %d failed, %.1f s, %.1f cycles/s\n", done.load(), failed.load(), seconds,
                done / seconds);
    std::printf("failed cycles: %d call timeouts, %d busy answers to other calls, %d other\n",
                timedOut.load(), failedBusy.load(), failed - timedOut - failedBusy);
    std::printf("login: p50 %.1f ms, p99 %.1f ms; logins answered busy at least once: %d of %d (busy answers "
                "retried: %d)\n",
                Percentile(loginMs, 50), Percentile(loginMs, 99), refused.load(), clients * cycles,
                busy.load());
    // Servers are destroyed here, before the cluster and directory declared above them.
    servers.clear();
    // Exits 1 if any cycle failed.
    return failed > 0 ? 1 : 0;
}
