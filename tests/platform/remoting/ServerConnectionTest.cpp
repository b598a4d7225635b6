// How the server holds connections: a shorter idle time for one that never logged in, and a
// cap per peer address.
#include "tests/platform/remoting/TestServer.h"
#include "tests/support/LoopbackSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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

} // namespace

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
