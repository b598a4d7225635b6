// Loopback supertcp round trip of a small dynamic request (3 in, 2 out) against a raw TCP
// ping-pong of the same byte sizes, and many clients calling at once. Percentiles are reported
// as counters (p50_us, p99_us); run with --benchmark_counters_tabular=true. cpu_us_per_call is
// the whole process's processor time (client and server threads, user and system) per call, and
// switches_per_call its context switches: both hold up better than latency on a busy machine.
#include "platform/remoting/Codec.h"
#include "platform/remoting/Net_p.h"
#include "platform/remoting/RemoteService.h"
#include "platform/remoting/RemotingServer.h"
#include "tests/support/LoopbackSocket.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace remoting;
using Clock = std::chrono::steady_clock;

namespace {

// One Calc method: Total is set to A + B and the result is Name. Members are built in the order
// they are declared, so sessions exists before the dispatcher that takes it, and the dispatcher
// exists before the server is made.
struct Server
{
    Server()
    {
        dispatcher.Register(QStringLiteral("OzyService_System"), QStringLiteral("Calc"),
                            [](CallContext& ctx) {
                                ctx.SetOut(QStringLiteral("Total"), ctx.ParamInt(QStringLiteral("A")) +
                                                                        ctx.ParamInt(QStringLiteral("B")));
                                ctx.SetResult(ctx.ParamString(QStringLiteral("Name")));
                            },
                            {false, {}});
        ServerOptions o;
        // Port 0 takes a free port, which url() reads back.
        o.Port = 0;
        server = std::make_unique<RemotingServer>(dispatcher, o);
        server->Start();
    }
    QString url() const { return QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server->Port()); }
    MemorySessionStore sessions;
    Dispatcher dispatcher{sessions};
    std::unique_ptr<RemotingServer> server;
};

// A function-local static that is made and started on first use. The language makes that first
// initialisation thread-safe, and every benchmark and client thread shares the one instance.
Server& server()
{
    static Server s;
    return s;
}

// Three inputs, the Total output and the result. With A = 20 and B = 22, Total is 42, which the
// benchmarks check.
ParamList request()
{
    return {{QStringLiteral("A"), rtInteger, fIn, 20, {}},
            {QStringLiteral("B"), rtInteger, fIn, 22, {}},
            {QStringLiteral("Name"), rtString, fIn, QStringLiteral("门诊"), {}},
            {QStringLiteral("Total"), rtInteger, fOut, QVariant(), {}},
            {QStringLiteral("Result"), rtString, fResult, QVariant(), {}}};
}

// The process's processor time and context switches, for a per-call share of a timed loop.
struct ProcessUsage
{
    // Combines user and system time in microseconds, and voluntary and involuntary context
    // switches, for the whole process at the moment of construction.
    ProcessUsage()
    {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        cpuUs = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 +
                double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
        switches = double(u.ru_nvcsw + u.ru_nivcsw);
    }
    // The after snapshot is taken first. Nothing is written when there were no calls, which avoids
    // dividing by zero.
    static void Report(benchmark::State& state, const ProcessUsage& before, double calls)
    {
        const ProcessUsage after;
        if (calls <= 0)
            return;
        state.counters["cpu_us_per_call"] = (after.cpuUs - before.cpuUs) / calls;
        state.counters["switches_per_call"] = (after.switches - before.switches) / calls;
    }
    double cpuUs = 0;
    double switches = 0;
};

// The samples are sorted in place. p50 is at index size/2, and p99 at min(size - 1, size * 99 /
// 100); for example 1000 samples give index 990 and 50 samples give 49.
void report(benchmark::State& state, std::vector<double>& us)
{
    if (us.empty())
        return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// Filled by the dynamic-request benchmark and read by the raw ping-pong, which is registered after
// it. If that benchmark is filtered out, both stay 0 and the raw frames are headers only.
int g_requestSize = 0;
int g_replySize = 0;
double g_rpcP50 = 0;

void BM_DynamicRequestSuperTcp(benchmark::State& state)
{
    TROBinMessage message;
    auto channel = CreateChannel(server().url());
    TRORemoteService service{QStringLiteral("OzyService_System"), QStringLiteral("OzyLibrary"), &message,
                             channel.get()};
    TRODynamicRequest req(&service);
    req.MethodName = QStringLiteral("Calc");
    const ParamList params = request();
    {
        Request r{QStringLiteral("OzyLibrary"),
                  QStringLiteral("OzyService_System"),
                  QStringLiteral("Calc"),
                  {},
                  params};
        // The encoded size of the request with all five parameters.
        g_requestSize = int(EncodeRequest(r).size());
        req.Params = params;
        // One call outside the timed loop. The reply size is measured from the parameters from
        // index 3 onward, which are Total and the result.
        req.Execute();
        Reply reply;
        reply.Params = req.Params.mid(3);
        g_replySize = int(EncodeReply(reply).size());
    }
    std::vector<double> us;
    us.reserve(1 << 20);
    const ProcessUsage usage;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Params is reset every iteration, because Execute writes the outputs into it.
        req.Params = params;
        req.Execute();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        // Index 3 is Total.
        if (req.Params[3].Value.toInt() != 42)
            state.SkipWithError("wrong answer");
    }
    ProcessUsage::Report(state, usage, double(state.iterations()));
    report(state, us);
    g_rpcP50 = state.counters["p50_us"];
    state.counters["req_bytes"] = g_requestSize;
    state.counters["reply_bytes"] = g_replySize;
}
BENCHMARK(BM_DynamicRequestSuperTcp)->UseRealTime()->MinTime(2.0);

// Raw TCP echo of the same sizes (frame header included) on loopback: the floor.
void BM_RawTcpPingPong(benchmark::State& state)
{
    // The frame header is added to both sizes, so the raw bytes match what supertcp sends.
    const int reqSize = g_requestSize + net::FrameHeaderSize;
    const int repSize = g_replySize + net::FrameHeaderSize;
    // A listener on loopback port 0. getsockname writes the chosen port back into a, which the
    // client connects to.
    const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(lfd, 1);
    socklen_t len = sizeof a;
    ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
    // The echo thread reads exactly reqSize bytes and sends repSize bytes back from the same
    // buffer, which is sized for the larger of the two. It stops when a read comes up short.
    std::thread echo([&] {
        const int fd = ::accept(lfd, nullptr, nullptr);
        net::SetNoDelay(fd);
        std::vector<char> buf(size_t(std::max(reqSize, repSize)));
        for (;;) {
            if (::recv(fd, buf.data(), size_t(reqSize), MSG_WAITALL) != reqSize)
                break;
            ::send(fd, buf.data(), size_t(repSize), MSG_NOSIGNAL);
        }
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    net::SetNoDelay(fd);
    std::vector<char> out(static_cast<size_t>(reqSize), 'x');
    std::vector<char> in(static_cast<size_t>(repSize));
    std::vector<double> us;
    us.reserve(1 << 20);
    const ProcessUsage usage;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        ::recv(fd, in.data(), in.size(), MSG_WAITALL);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    ProcessUsage::Report(state, usage, double(state.iterations()));
    ::close(fd);
    echo.join();
    ::close(lfd);
    report(state, us);
    // The ratio is written only when the raw p50 is positive, which avoids dividing by zero.
    if (state.counters["p50_us"] > 0)
        state.counters["rpc_over_raw_p50"] = g_rpcP50 / state.counters["p50_us"];
}
BENCHMARK(BM_RawTcpPingPong)->UseRealTime()->MinTime(2.0);

// 50 clients, 2,000 calls each, at once.
void BM_ConcurrentClients(benchmark::State& state)
{
    // Each of the 50 threads makes its own channel and service and shares the one server.
    const int clients = 50, calls = 2000;
    // A single iteration, timed manually with the wall time of the whole batch.
    for (auto _ : state) {
        std::atomic<int> errors{0}, done{0};
        const ProcessUsage usage;
        const auto t0 = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&] {
                TROBinMessage message;
                auto channel = CreateChannel(server().url());
                TRORemoteService service{QStringLiteral("OzyService_System"), QStringLiteral("OzyLibrary"),
                                         &message, channel.get()};
                const ParamList params = request();
                for (int i = 0; i < calls; ++i) {
                    try {
                        const Reply r = service.Call(QStringLiteral("Calc"), params);
                        // The first reply parameter is compared with 42. A wrong value or any
                        // exception counts as an error.
                        if (r.Params.value(0).Value.toInt() == 42)
                            ++done;
                        else
                            ++errors;
                    } catch (...) {
                        ++errors;
                    }
                }
            });
        for (auto& t : threads)
            t.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        // Only calls that returned the correct value count toward the rate.
        state.counters["calls_per_s"] = done / seconds;
        ProcessUsage::Report(state, usage, double(done.load()));
        state.counters["errors"] = errors.load();
        if (errors > 0)
            state.SkipWithError("calls failed");
    }
}
BENCHMARK(BM_ConcurrentClients)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Reads a "Name:   value kB" line of /proc/self/status.
long procStatus(const char* name)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t len = std::strlen(name);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name, len) == 0 && line[len] == ':')
            value = std::atol(line + len + 1);
    std::fclose(f);
    return value;
}

// 2,000 workstations log in and then sit idle on their connections: what the server holds for
// them (resident memory and threads; the clients are bare sockets of this process and add
// nothing to either but kernel buffers).
void BM_IdleLoggedInConnections(benchmark::State& state)
{
    const int connections = int(state.range(0));
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // Each connection has a client socket and a server socket in this process, hence twice the
    // count plus headroom. The soft limit is then raised to the hard limit.
    if (files.rlim_max < rlim_t(2 * connections + 256)) {
        state.SkipWithError("the hard limit of open files is too low");
        return;
    }
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    for (auto _ : state) {
        MemorySessionStore sessions;
        Dispatcher dispatcher{sessions};
        dispatcher.Register(QStringLiteral("OzyService_Login"), QStringLiteral("Login"),
                            [](CallContext& ctx) { ctx.CreateSession(); }, {false, {}});
        ServerOptions o;
        o.Port = 0;
        // The connection limit is set 100 above the number of clients, so the server accepts them
        // all.
        o.MaxConnections = connections + 100;
        RemotingServer srv(dispatcher, o);
        srv.Start();
        Request login{QStringLiteral("OzyLibrary"),
                      QStringLiteral("OzyService_Login"),
                      QStringLiteral("Login"),
                      {},
                      {}};
        const QByteArray payload = EncodeRequest(login);
        QByteArray frame = net::FrameHeader(quint32(payload.size())) + payload;
        // The baseline is taken after the server has started, so only what the connections add is
        // counted.
        const long rssBefore = procStatus("VmRSS");
        const long threadsBefore = procStatus("Threads");
        std::vector<int> fds;
        int failed = 0;
        // Connections are spread in turn over four loopback source addresses, 500 each for 2000
        // connections.
        const char* addresses[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"};
        for (int i = 0; i < connections; ++i) {
            const int fd = testsupport::ConnectFrom(addresses[i % 4], srv.Port());
            if (fd < 0) {
                ++failed;
                continue;
            }
            fds.push_back(fd);
            // An 8-byte reply header is read, then a body of the little-endian length found at
            // offset 4. A failed connection stays in fds, so it is still closed below.
            char header[8];
            if (::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) != frame.size() ||
                ::recv(fd, header, 8, MSG_WAITALL) != 8) {
                ++failed;
                continue;
            }
            std::vector<char> reply(qFromLittleEndian<quint32>(header + 4));
            if (::recv(fd, reply.data(), reply.size(), MSG_WAITALL) != qint64(reply.size()))
                ++failed;
        }
        state.counters["server_rss_kib"] = double(procStatus("VmRSS") - rssBefore);
        state.counters["server_threads"] = double(procStatus("Threads") - threadsBefore);
        // The number of sessions the Login handler created, compared with the number of
        // connections that were made.
        state.counters["sessions"] = sessions.Count();
        state.counters["failed"] = failed;
        // The client sockets are closed before the server is stopped.
        for (int fd : fds)
            ::close(fd);
        srv.Stop();
    }
}
BENCHMARK(BM_IdleLoggedInConnections)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The Qt application object is created before the benchmarks start the remoting servers and
    // clients.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
