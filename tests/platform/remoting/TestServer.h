#pragma once
// A running server on a free loopback port with a few test methods.

#include "platform/remoting/Errors.h"
#include "platform/remoting/RemoteService.h"
#include "platform/remoting/RemotingServer.h"

#include <atomic>
#include <memory>

namespace remotingtest {

using namespace remoting;

struct TestServer
{
    explicit TestServer(ServerOptions options = {})
    {
        options.Port = 0;
        opts = options;
        dispatcher.Register(QStringLiteral("Test"), QStringLiteral("Echo"),
                            [this](CallContext& ctx) {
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
        server = std::make_unique<RemotingServer>(dispatcher, opts);
        server->Start();
        opts.Port = server->Port(); // a restart comes back on the same port
    }
    void restart()
    {
        server->Stop();
        sessions.Clear();
        start();
    }
    QString url(const QString& scheme, const QString& host = QStringLiteral("127.0.0.1")) const
    {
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

} // namespace remotingtest
