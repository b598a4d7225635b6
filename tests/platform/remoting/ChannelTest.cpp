/*
 * Exercises the remoting transport channels end to end: a call over each URL scheme and over the
 * in-process channel, refusal of bad URLs, reconnecting after a server restart, timeouts against a
 * listener that never answers, and the login-needed retry. PiecewisePeer runs a raw socket server
 * on its own thread. It answers the first request whole and later ones in scripted pieces with
 * pauses, so the tests can check how the client reassembles a reply and how it bounds each call's
 * wait. Client pairs a channel and a service for one URL, and TestServer and SilentListener
 * provide the far end.
 */
#include "platform/remoting/LocalServer.h"
#include "platform/remoting/Net_p.h"
#include "tests/platform/remoting/TestServer.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace remoting;
using namespace remotingtest;

namespace {

// Four inputs: a non-ASCII name and value, a currency, a 100000-byte binary and an empty Result
// slot for the server to fill.
ParamList sample()
{
    return {
        {QStringLiteral("名字"), rtUTF8String, fIn, QStringLiteral("张三丰"), {}},
        {QStringLiteral("Amount"), rtCurrency, fIn, QVariant::fromValue(rtl::Currency::FromRaw(1234567)), {}},
        {QStringLiteral("Blob"), rtBinary, fIn, QByteArray(100000, '\x01'), {}},
        {QStringLiteral("Result"), rtString, fResult, QVariant(), {}}};
}

// The echoed reply lists Result first, filled with "回声", then the three inputs in their sent
// order. ASSERT_EQ stops the check before a shorter list is indexed.
void expectEcho(const Reply& r)
{
    ASSERT_EQ(r.Params.size(), 4);
    EXPECT_EQ(r.Params[0].Name, QStringLiteral("Result"));
    EXPECT_EQ(r.Params[0].Value.toString(), QStringLiteral("回声"));
    EXPECT_EQ(r.Params[1].Value.toString(), QStringLiteral("张三丰"));
    EXPECT_EQ(r.Params[2].Value.value<rtl::Currency>().Raw(), 1234567);
    EXPECT_EQ(r.Params[3].Value.toByteArray(), QByteArray(100000, '\x01'));
}

// A peer that answers its first request whole and every later one in pieces: {bytes, pause
// before them}; a negative byte count sends the rest of the reply.
struct PiecewisePeer
{
    // One step of the script: after pausing pauseMs, send bytes of the frame. A negative bytes
    // sends whatever of the frame is still unsent.
    struct Piece
    {
        int bytes;
        int pauseMs;
    };
    // The reply frame is built once and sent for every request. The thread starts in the body,
    // after every member that serve reads has been initialized.
    explicit PiecewisePeer(QList<Piece> script) : pieces(std::move(script))
    {
        Reply reply;
        reply.Params = {{QStringLiteral("Result"), rtString, fResult, QStringLiteral("好的"), {}}};
        const QByteArray payload = EncodeReply(reply);
        frame = net::FrameHeader(quint32(payload.size())) + payload;
        thread = std::thread([this] { serve(); });
    }
    // Setting stop ends the wait for a connection within one 50 ms poll. Each test declares its
    // peer before its client, so the client is destroyed first.
    ~PiecewisePeer()
    {
        stop = true;
        thread.join();
    }
    void serve()
    {
        // Polls in 50 ms slices so a stop raised before any client connects is noticed. A stop
        // gives c = -1, which skips the request loop.
        pollfd p{listener.fd, POLLIN, 0};
        while (!stop && ::poll(&p, 1, 50) <= 0) {
        }
        const int c = stop ? -1 : ::accept(listener.fd, nullptr, nullptr);
        char header[net::FrameHeaderSize];
        // Each request starts with a header whose bytes 4 to 7 hold the little-endian payload
        // length. The payload is read in full and then ignored, because every answer is the same
        // frame.
        while (c >= 0 && !stop && ::recv(c, header, sizeof header, MSG_WAITALL) == sizeof header) {
            std::vector<char> request(qFromLittleEndian<quint32>(header + 4));
            if (::recv(c, request.data(), request.size(), MSG_WAITALL) != qint64(request.size()))
                break;
            qsizetype at = 0;
            // answered++ == 0 gives the first request a single whole-frame piece, and later
            // requests follow the script. With a 100-byte frame, {{8, 0}, {-1, 60}} sends bytes 0
            // to 7, waits 60 ms, then sends the other 92.
            for (const Piece& piece : answered++ == 0 ? QList<Piece>{{-1, 0}} : pieces) {
                std::this_thread::sleep_for(std::chrono::milliseconds(piece.pauseMs));
                const qsizetype n = piece.bytes < 0 ? frame.size() - at : piece.bytes;
                (void)!::send(c, frame.constData() + at, size_t(n), MSG_NOSIGNAL);
                at += n;
            }
        }
        if (c >= 0)
            ::close(c);
    }
    QString url() const { return QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(listener.port); }

    SilentListener listener;
    QList<Piece> pieces;
    QByteArray frame;
    int answered = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
};

} // namespace

TEST(RemotingChannels, SuperTcpRepliesArriveInAnyPiecesAndAStalledOneTimesOutInTime)
{
    using Clock = std::chrono::steady_clock;
    struct Case
    {
        const char* name;
        QList<PiecewisePeer::Piece> pieces;
        bool answered;
    };
    // The answered cases finish well inside 250 ms; byte by byte adds nine 2 ms pauses, about 18
    // ms. The stalled cases send part of the frame and then pause 900 ms before one more byte, far
    // past the timeout.
    const QList<Case> cases = {
        {"whole", {{-1, 0}}, true},
        {"header, then the rest later", {{8, 0}, {-1, 60}}, true},
        {"byte by byte",
         {{1, 0}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {-1, 2}},
         true},
        {"half the header, then nothing", {{4, 0}, {1, 900}}, false},
        {"the header, then nothing", {{8, 0}, {1, 900}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PiecewisePeer peer(c.pieces);
        ChannelOptions options;
        options.CallTimeoutMs = 1000;
        Client client(peer.url(), options);
        // A first call, answered whole, with a long timeout; then the case's answer with a short
        // one on the same link: the wait bound set for the first must not carry over.
        EXPECT_EQ(client.echo({}).Params.value(0).Value.toString(), QStringLiteral("好的"));
        // The timeout is lowered on the live channel, so the second call runs over the link the
        // first call opened.
        client.channel->Options.CallTimeoutMs = 250;
        const auto start = Clock::now();
        // A call that returns must belong to an answered case. A call that throws EROTimeout must
        // belong to a stalled case and must have waited at least 250 ms but less than 650 ms. That
        // range rules out both the first call's 1000 ms bound and a wait lasting until the 900 ms
        // byte. Any other exception fails the test.
        try {
            const Reply r = client.echo({});
            EXPECT_TRUE(c.answered);
            EXPECT_EQ(r.Params.value(0).Value.toString(), QStringLiteral("好的"));
        } catch (const EROTimeout&) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            EXPECT_FALSE(c.answered);
            EXPECT_GE(ms, 250);
            EXPECT_LT(ms, 650);
        }
    }
}

TEST(RemotingChannels, EverySchemeCarriesACall)
{
    // Seven echoes in all: two per scheme, the second reusing the client's link, plus one through
    // the local channel.
    TestServer server;
    for (const QString& scheme :
         {QStringLiteral("supertcp"), QStringLiteral("http"), QStringLiteral("superhttp")}) {
        SCOPED_TRACE(scheme.toStdString());
        Client client(server.url(scheme));
        expectEcho(client.echo(sample()));
        expectEcho(client.echo(sample())); // the link is reused
    }
    // TROLocalServer serves the same dispatcher in process, so this call also counts toward
    // echoCalls.
    TROLocalServer local(server.dispatcher);
    TROLocalChannel channel(&local);
    TROBinMessage message;
    TRORemoteService service{QStringLiteral("Test"), QStringLiteral("OzyLibrary"), &message, &channel};
    expectEcho(service.Call(QStringLiteral("Echo"), sample()));
    EXPECT_EQ(server.echoCalls, 7);
}

TEST(RemotingChannels, UnknownSchemesAndBadUrlsAreRefused)
{
    // A foreign scheme, a URL with no host, text that is not a URL and an empty string must each
    // make CreateChannel throw EROInvalidTarget.
    for (const char* url : {"ftp://127.0.0.1:9900/bin", "supertcp:///bin", "not a url", ""})
        EXPECT_THROW(CreateChannel(QString::fromLatin1(url)), EROInvalidTarget) << url;
}

TEST(RemotingChannels, SuperTcpReconnectsAfterTheServerRestarts)
{
    TestServer server;
    Client client(server.url(QStringLiteral("supertcp")));
    // This first call opens the link. After the restart the same client must reconnect by itself.
    // Once the server is stopped, the failure must be an EROCommunicationError whose message
    // contains the target URL.
    client.echo({});
    server.restart();
    expectEcho(client.echo(sample()));
    server.server->Stop();
    try {
        client.echo({});
        FAIL() << "no error with the server down";
    } catch (const EROCommunicationError& e) {
        EXPECT_TRUE(e.Message().contains(server.url(QStringLiteral("supertcp")))) << e.what();
    }
}

TEST(RemotingChannels, AServerThatNeverAnswersTimesOutNamingTheTarget)
{
    SilentListener silent;
    ChannelOptions options;
    options.CallTimeoutMs = 150;
    // Both schemes point at the one listener. Each must give up with EROTimeout under the 150 ms
    // bound, and the message must contain its URL.
    for (const QString& scheme : {QStringLiteral("supertcp"), QStringLiteral("http")}) {
        const QString url = QStringLiteral("%1://127.0.0.1:%2/bin").arg(scheme).arg(silent.port);
        Client client(url, options);
        try {
            client.echo({});
            ADD_FAILURE() << "no timeout for " << scheme.toStdString();
        } catch (const EROTimeout& e) {
            EXPECT_TRUE(e.Message().contains(url)) << e.what();
        }
    }
}

TEST(RemotingChannels, LoginNeededRetriesOnceAndAFailingReloginFailsTheCall)
{
    TestServer server;
    std::atomic<int> secretCalls{0};
    bool acceptLogins = true;
    // Login opens a session only while acceptLogins is true, which lets the last two rounds keep
    // the server asking for a login.
    server.dispatcher.Register(QStringLiteral("Test"), QStringLiteral("Login"),
                               [&](CallContext& ctx) {
                                   if (acceptLogins)
                                       ctx.CreateSession();
                               },
                               {false, {}});
    server.dispatcher.Register(QStringLiteral("Test"), QStringLiteral("Secret"), [&](CallContext& ctx) {
        ++secretCalls;
        ctx.SetResult(42);
    });
    Client client(server.url(QStringLiteral("supertcp")));
    int handlerCalls = 0;
    bool loginWorks = true;
    // The handler logs in through the same service from inside the failing call. It then either
    // throws, which fails the call with its own exception, or sets retry for one more attempt.
    client.channel->OnLoginNeeded = [&](TROTransportChannel*, const rtl::Exception& error, bool& retry) {
        ++handlerCalls;
        EXPECT_EQ(error.ClassName(), QStringLiteral("EROSessionNotFound"));
        client.service.Call(QStringLiteral("Login"), {});
        if (!loginWorks)
            throw rtl::Exception(QStringLiteral("系统拒绝服务."));
        retry = true;
    };
    const ParamList secret = {{QStringLiteral("Result"), rtInteger, fResult, QVariant(), {}}};

    // First call: there is no session, so the handler runs once and Secret runs. The second call
    // reuses the session, so the handler count stays at 1.
    EXPECT_EQ(client.service.Call(QStringLiteral("Secret"), secret).Params[0].Value, QVariant(42));
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(client.service.Call(QStringLiteral("Secret"), secret).Params[0].Value, QVariant(42));
    EXPECT_EQ(handlerCalls, 1);

    server.restart(); // every session is gone
    // The restart drops the session, so the handler runs a second time. secretCalls reaches 3, one
    // for each successful call.
    EXPECT_EQ(client.service.Call(QStringLiteral("Secret"), secret).Params[0].Value, QVariant(42));
    EXPECT_EQ(handlerCalls, 2);
    EXPECT_EQ(secretCalls, 3);

    // The handler's login fails: the call fails with its error, once.
    server.restart();
    // The handler throws before setting retry, so Secret does not run and the caller sees the
    // handler's message.
    loginWorks = false;
    acceptLogins = false;
    try {
        client.service.Call(QStringLiteral("Secret"), secret);
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("系统拒绝服务."));
    }
    EXPECT_EQ(handlerCalls, 3);

    // The handler asks for a retry but the server still wants a login: no second round.
    loginWorks = true;
    // retry is set, but Login creates no session, so the retried call is refused again. It fails
    // with EROSessionNotFound and no second handler call: handlerCalls goes to 4 and secretCalls
    // stays at 3.
    EXPECT_THROW(client.service.Call(QStringLiteral("Secret"), secret), EROSessionNotFound);
    EXPECT_EQ(handlerCalls, 4);
    EXPECT_EQ(secretCalls, 3);
}
