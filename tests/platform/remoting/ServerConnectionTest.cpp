// How the server holds connections: a shorter idle time for one that never logged in, a cap
// per peer address, and a worker that waits on a connection for its next request.
#include "tests/platform/remoting/TestServer.h"
#include "tests/support/LoopbackSocket.h"

#include "platform/remoting/Net_p.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using namespace remoting;
using namespace remotingtest;

namespace {

int connectFrom(const char* from, quint16 port)
{
    const int fd = testsupport::ConnectFrom(from, port);
    EXPECT_GE(fd, 0) << "no connection from " << from;
    return fd;
}

// True when the server closes `fd` within `ms`.
bool closedWithin(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0)
        return false;
    char c;
    return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

// An Echo request framed for the wire; its reply carries x_back = x.
QByteArray echoFrame(int x)
{
    const QByteArray payload = EncodeRequest(Request{QStringLiteral("OzyLibrary"),
                                                     QStringLiteral("Test"),
                                                     QStringLiteral("Echo"),
                                                     {},
                                                     {{QStringLiteral("x"), rtInteger, fIn, x, {}}}});
    return net::FrameHeader(quint32(payload.size())) + payload;
}

// The x_back of the next reply on `fd`, -1 when none comes within two seconds.
int nextEcho(int fd)
{
    const timeval wait{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char header[net::FrameHeaderSize];
    if (::recv(fd, header, sizeof header, MSG_WAITALL) != sizeof header)
        return -1;
    QByteArray payload(qFromLittleEndian<quint32>(header + 4), Qt::Uninitialized);
    if (::recv(fd, payload.data(), size_t(payload.size()), MSG_WAITALL) != payload.size())
        return -1;
    for (const Param& p : DecodeReply(payload).Params)
        if (p.Name == QLatin1String("x_back"))
            return p.Value.toInt();
    return -1;
}

void sendAll(int fd, const QByteArray& bytes)
{
    ASSERT_EQ(::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), bytes.size());
}

} // namespace

// After a reply the worker waits on its connection for the next request (here far longer than
// the test lasts). Whatever way that request comes, it is answered, in order; the loop never
// waits on a connection that has sent half a request; and stopping the server wakes the worker.
TEST(RemotingServerConnections, AWaitingWorkerTakesRequestsInAnyPiecesAndStopsAtOnce)
{
    using Clock = std::chrono::steady_clock;
    const auto msSince = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
    };
    ServerOptions options;
    options.WorkerLingerMs = 20000;
    options.Workers = 3;
    TestServer server(options);
    const int fd = connectFrom("127.0.0.1", server.server->Port());
    sendAll(fd, echoFrame(1));
    ASSERT_EQ(nextEcho(fd), 1); // a worker now waits on fd

    const QByteArray two = echoFrame(2), three = echoFrame(3);
    struct Case
    {
        const char* name;
        QList<QByteArray> pieces; // sent 50 ms apart
        QList<int> answers;
        bool newConnection = false; // read by the loop, not by a waiting worker
    };
    const QList<Case> cases = {
        {"whole", {two}, {2}},
        {"two requests in one write", {two + three}, {2, 3}},
        {"the header, then the rest", {two.left(net::FrameHeaderSize), two.mid(net::FrameHeaderSize)}, {2}},
        {"split inside the payload, then the next one", {two.left(20), two.mid(20) + three}, {2, 3}},
        {"a request and a half, then the rest", {two + three.left(5), three.mid(5)}, {2, 3}},
        {"a new connection's first request in pieces", {two.left(20), two.mid(20)}, {2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int to = c.newConnection ? connectFrom("127.0.0.1", server.server->Port()) : fd;
        for (qsizetype i = 0; i < c.pieces.size(); ++i) {
            if (i > 0) {
                // Half a request is pending: a new connection (the loop's to take) is served
                // meanwhile.
                const auto start = Clock::now();
                const int other = connectFrom("127.0.0.1", server.server->Port());
                sendAll(other, echoFrame(7));
                EXPECT_EQ(nextEcho(other), 7);
                EXPECT_LT(msSince(start), 1000);
                ::close(other); // its worker, waiting on it, is free again
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            sendAll(to, c.pieces[i]);
        }
        for (const int answer : c.answers)
            EXPECT_EQ(nextEcho(to), answer);
        if (to != fd)
            ::close(to);
    }

    const auto stopping = Clock::now();
    server.server->Stop();
    EXPECT_LT(msSince(stopping), 5000);
    EXPECT_TRUE(closedWithin(fd, 1000));
    ::close(fd);
}

TEST(RemotingServerConnections, OnlyLoggedInConnectionsKeepTheLongIdleTime)
{
    ServerOptions options;
    options.LoginIdleTimeoutMs = 300;
    options.IdleTimeoutMs = 60000;
    TestServer server(options);
    server.dispatcher.Register(QStringLiteral("Test"), QStringLiteral("Login"),
                               [](CallContext& ctx) { ctx.CreateSession(); }, {false, {}});
    Client anonymous(server.url(QStringLiteral("supertcp")));
    Client loggedIn(server.url(QStringLiteral("supertcp")));
    anonymous.echo({});
    loggedIn.service.Call(QStringLiteral("Login"), {});
    EXPECT_EQ(server.server->ConnectionCount(), 2);
    // The server closes the anonymous link after its short idle time; the other stays.
    for (int i = 0; i < 100 && server.server->ConnectionCount() > 1; ++i)
        ::poll(nullptr, 0, 20);
    EXPECT_EQ(server.server->ConnectionCount(), 1);
    // Both clients go on: the anonymous one on a new connection.
    anonymous.echo({});
    loggedIn.echo({});
}

TEST(RemotingServerConnections, OneAddressGetsItsShareAndNoMore)
{
    ServerOptions options;
    options.MaxConnectionsPerAddress = 3;
    TestServer server(options);
    std::vector<int> fds;
    for (int i = 0; i < 5; ++i)
        fds.push_back(connectFrom("127.0.0.2", server.server->Port()));
    // The last two are closed at once; the first three are kept.
    EXPECT_TRUE(closedWithin(fds[3], 5000));
    EXPECT_TRUE(closedWithin(fds[4], 5000));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(closedWithin(fds[size_t(i)], 0)) << i;
    // Another address is served, and a place freed is given again.
    Client other(server.url(QStringLiteral("supertcp")));
    other.echo({});
    ::close(fds[0]);
    for (int i = 0; i < 100 && server.server->ConnectionCount() > 3; ++i)
        ::poll(nullptr, 0, 20);
    const int again = connectFrom("127.0.0.2", server.server->Port());
    EXPECT_FALSE(closedWithin(again, 200));
    ::close(again);
    for (size_t i = 1; i < fds.size(); ++i)
        ::close(fds[i]);
}
