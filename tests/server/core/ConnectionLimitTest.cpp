// The reference server under connection pressure: many idle workstations, and a flood from one
// address, must not keep a fresh login out.

#include "tests/server/support/ServerClient.h"
#include "tests/support/LoopbackSocket.h"

#include "core/OzyServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace connectionlimittest {

using namespace testsupport;

namespace {

const QString User = QStringLiteral("admin");
const QString Password = QStringLiteral("conn-Pass-1");

// Raises this process's descriptor limit to `wanted`; false when the hard limit is lower.
bool RaiseFileLimit(rlim_t wanted)
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_max < wanted)
        return false;
    files.rlim_cur = std::max(files.rlim_cur, wanted);
    return ::setrlimit(RLIMIT_NOFILE, &files) == 0;
}

// One cheap request in a frame (a service that does not exist: answered without any work).
QByteArray CheapRequestFrame()
{
    remoting::Request r;
    r.Library = QStringLiteral("OzyLibrary");
    r.Service = QStringLiteral("NoSuchService");
    r.Method = QStringLiteral("Ping");
    const QByteArray payload = remoting::EncodeRequest(r);
    QByteArray f("OZRP");
    f.resize(8);
    qToLittleEndian(quint32(payload.size()), f.data() + 4);
    return f + payload;
}

// Sends a frame and reads one reply frame; false when the server closed the link instead.
bool CallOnce(int fd, const QByteArray& frame)
{
    if (::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) != frame.size())
        return false;
    char header[8];
    if (::recv(fd, header, 8, MSG_WAITALL) != 8)
        return false;
    QByteArray payload(qsizetype(qFromLittleEndian<quint32>(header + 4)), '\0');
    return ::recv(fd, payload.data(), size_t(payload.size()), MSG_WAITALL) == payload.size();
}

// True when the server has closed `fd` (waits up to `ms` for it).
bool ClosedByServer(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0)
        return false;
    char c;
    return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

struct Sockets
{
    ~Sockets()
    {
        for (int fd : fds)
            ::close(fd);
    }
    std::vector<int> fds;
};

class ConnectionLimitTest : public ::testing::Test
{
protected:
    void Start(const ozyserver::TransportSettings& transport)
    {
        ASSERT_TRUE(m_dir.isValid());
        ozyserver::ServerSettings s;
        s.Port = 0;
        s.DemoUser = User;
        s.DemoPassword = Password;
        s.Database.File = m_dir.filePath(QStringLiteral("ozy.db"));
        s.Transport = transport;
        m_server = std::make_unique<ozyserver::OzyServer>(s);
        m_server->Open();
        m_server->Listen();
    }

    bool FreshClientLogsIn()
    {
        auto channel =
            remoting::CreateChannel(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(m_server->Port()));
        ServerClient client(*channel);
        return HasOkLine(client.Login(User, Password));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ozyserver::OzyServer> m_server;
};

} // namespace

TEST_F(ConnectionLimitTest, FifteenHundredIdleConnectionsLeaveRoomForALogin)
{
    constexpr int idle = 1500;
    // Client and server ends of every connection live in this process.
    if (!RaiseFileLimit(2 * idle + 256))
        GTEST_SKIP() << "the hard limit of open files is below " << 2 * idle + 256
                     << "; raise it (ulimit -Hn) to run this test";
    ozyserver::TransportSettings transport;
    transport.MaxConnectionsPerAddress = 2 * idle;
    Start(transport);
    const QByteArray request = CheapRequestFrame();
    Sockets sockets;
    for (int i = 0; i < idle; ++i) {
        const int fd = testsupport::ConnectFrom("127.0.0.1", m_server->Port());
        ASSERT_GE(fd, 0) << i;
        sockets.fds.push_back(fd);
        // Each does one call, then sits idle holding its connection.
        ASSERT_TRUE(CallOnce(fd, request)) << "connection " << i << " was not served";
    }
    EXPECT_TRUE(FreshClientLogsIn());
    // The idle ones are still open and still served.
    EXPECT_TRUE(CallOnce(sockets.fds.front(), request));
    EXPECT_TRUE(CallOnce(sockets.fds.back(), request));
}

TEST_F(ConnectionLimitTest, AFloodFromOneAddressDoesNotKeepAnotherOut)
{
    constexpr int flood = 1100;
    if (!RaiseFileLimit(flood + 512))
        GTEST_SKIP() << "the hard limit of open files is below " << flood + 512
                     << "; raise it (ulimit -Hn) to run this test";
    ozyserver::TransportSettings transport;
    transport.MaxConnectionsPerAddress = 50;
    Start(transport);
    // 127.0.0.2 opens connection after connection, each starting a frame it never finishes.
    const QByteArray started = CheapRequestFrame().left(12);
    Sockets sockets;
    for (int i = 0; i < flood; ++i) {
        const int fd = testsupport::ConnectFrom("127.0.0.2", m_server->Port());
        if (fd < 0)
            continue;
        sockets.fds.push_back(fd);
        ::send(fd, started.constData(), size_t(started.size()), MSG_NOSIGNAL);
    }
    EXPECT_TRUE(FreshClientLogsIn());
    // The server kept only its share of them: the ones past the limit were closed at once.
    int open = 0;
    for (int fd : sockets.fds)
        open += ClosedByServer(fd, 0) ? 0 : 1;
    EXPECT_LE(open, 50);
    EXPECT_GE(open, 1);
}

TEST(TransportSettings, ReadFromTheirOwnSectionWithSafeDefaults)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ozy-server.ini"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[Transport]\nMaxRequestMiB=8\nMaxDecodedMiB=16\nMaxDecodedKiBWithoutSession=256\n"
        "MaxConnections=500\nMaxConnectionsPerAddress=20\nWorkers=6\nIdleMinutes=10\nLoginIdleSeconds=45\n");
    f.close();
    const ozyserver::TransportSettings t = ozyserver::ServerSettings::Load(file).Transport;
    EXPECT_EQ(t.MaxRequestMiB, 8);
    EXPECT_EQ(t.MaxDecodedMiB, 16);
    EXPECT_EQ(t.MaxDecodedKiBWithoutSession, 256);
    EXPECT_EQ(t.MaxConnections, 500);
    EXPECT_EQ(t.MaxConnectionsPerAddress, 20);
    EXPECT_EQ(t.Workers, 6);
    EXPECT_EQ(t.IdleMinutes, 10);
    EXPECT_EQ(t.LoginIdleSeconds, 45);

    // A file without the section keeps the defaults a server is built with.
    const ozyserver::TransportSettings shipped =
        ozyserver::ServerSettings::Load(dir.filePath(QStringLiteral("absent.ini"))).Transport;
    EXPECT_EQ(shipped.MaxDecodedMiB, 64);
    EXPECT_LT(shipped.MaxDecodedKiBWithoutSession, shipped.MaxDecodedMiB * 1024);
    EXPECT_LT(shipped.LoginIdleSeconds, shipped.IdleMinutes * 60);
}

} // namespace connectionlimittest
