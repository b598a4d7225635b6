/*
 * Test fixtures for the remoting layer. TestServer runs a RemotingServer on a port the system
 * picks and registers one "Test.Echo" method that counts its calls. Client bundles a channel and a
 * TRORemoteService aimed at that service. The listener types stand in for unreachable servers: one
 * that accepts connections but never answers, a port that refuses connections, and one that hangs
 * up before replying. TestServer stores the chosen port back into opts, so restart() comes back on
 * the same port after stopping the server and clearing its sessions.
 */
#pragma once
// A running server on a free loopback port with a few test methods.

#include "platform/remoting/Errors.h"
#include "platform/remoting/RemoteService.h"
#include "platform/remoting/RemotingServer.h"

#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace remotingtest {

using namespace remoting;

struct TestServer
{
    explicit TestServer(ServerOptions options = {})
    {
        // Port 0 lets the system pick a free port, so any port in the caller's options is ignored.
        options.Port = 0;
        opts = options;
        // Echo sends each in-parameter back as an out-parameter with "_back" added to its name and
        // the same value and types, then sets a fixed result. Tests read Params.value(0) as the
        // echoed value.
        dispatcher.Register(QStringLiteral("Test"), QStringLiteral("Echo"),
                            [this](CallContext& ctx) {
                                // Tests compare this count with the calls that should have reached
                                // the handler, so a request rejected before dispatch leaves it
                                // unchanged.
                                ++echoCalls;
                                for (const Param& p : ctx.GetRequest().Params)
                                    if (p.Flag == fIn)
                                        ctx.SetOut(p.Name + QStringLiteral("_back"), p.Value, p.DataType,
                                                   p.TypeName);
                                ctx.SetResult(QStringLiteral("回声"));
                            },
                            {false, {}});
        start();
    }
    void start()
    {
        // The dispatcher and session store are members that outlive each RemotingServer, so the
        // registered method survives restart().
        server = std::make_unique<RemotingServer>(dispatcher, opts);
        server->Start();
        opts.Port = server->Port(); // a restart comes back on the same port
    }
    void restart()
    {
        server->Stop();
        // Sessions are cleared between Stop and the new Start, so the restarted server holds none
        // from before.
        sessions.Clear();
        start();
    }
    QString url(const QString& scheme, const QString& host = QStringLiteral("127.0.0.1")) const
    {
        // The port is read from the running server rather than from opts.
        return QStringLiteral("%1://%2:%3/bin").arg(scheme, host).arg(server->Port());
    }

    ServerOptions opts;
    MemorySessionStore sessions;
    Dispatcher dispatcher{sessions};
    std::unique_ptr<RemotingServer> server;
    std::atomic<int> echoCalls{0};
};

// A client of one channel.
struct Client
{
    // The service holds raw pointers to message and channel. Both are owned by this Client and
    // must live as long as the service uses them.
    explicit Client(const QString& url, ChannelOptions options = {}) : channel(CreateChannel(url, options))
    {
        service.ServiceName = QStringLiteral("Test");
        service.Message = &message;
        service.Channel = channel.get();
    }
    Reply echo(const ParamList& params) { return service.Call(QStringLiteral("Echo"), params); }

    TROBinMessage message;
    std::unique_ptr<TROTransportChannel> channel;
    TRORemoteService service;
};

// A port that accepts connections (the kernel's backlog) but never answers: a stopped server.
struct SilentListener
{
    SilentListener()
    {
        // The zero-filled address has port 0, so bind picks a free loopback port and getsockname
        // reads it back. The socket listens with a backlog of 8 and never calls accept, so the
        // kernel completes handshakes but nothing is ever sent.
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~SilentListener() { ::close(fd); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int fd;
    quint16 port;
};

// A port on which nothing listens (it was free a moment ago): connections are refused.
inline quint16 ClosedPort()
{
    // The probe's destructor closes the socket on return, which frees the port. Later connects are
    // refused unless another process takes the port in the meantime.
    const SilentListener probe;
    return probe.port;
}

// A server that takes every connection, reads what comes and hangs up before it answers.
struct HangUpListener
{
    HangUpListener()
    {
        // The lambda uses listener.fd. listener is declared before thread, so it is open before
        // the thread starts.
        thread = std::thread([this] {
            while (!stop) {
                // The 50 ms poll timeout lets the loop notice stop at least that often.
                pollfd p{listener.fd, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const int c = ::accept(listener.fd, nullptr, nullptr);
                if (c < 0)
                    continue;
                char buf[256];
                pollfd q{c, POLLIN, 0};
                // The thread waits up to 2 s for data, reads at most 256 bytes once, and closes
                // without writing. A destructor can therefore block up to about 2 s while a
                // connection is open.
                if (::poll(&q, 1, 2000) > 0)
                    (void)!::recv(c, buf, sizeof buf, 0);
                ::close(c);
            }
        });
    }
    ~HangUpListener()
    {
        // stop is set before join so the loop exits on its next poll timeout.
        stop = true;
        thread.join();
    }
    SilentListener listener;
    std::atomic<bool> stop{false};
    std::thread thread;
};

} // namespace remotingtest
