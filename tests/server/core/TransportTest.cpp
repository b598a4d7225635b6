// The reference server over the network: supertcp and HTTP on one port, TLS from its settings,
// bad clients, and many clients at once.

#include "tests/server/support/ServerClient.h"

#include "core/OzyServer.h"
#include "platform/remoting/Codec.h"
#include "platform/remoting/Errors.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <thread>

namespace transporttest {

using namespace testsupport;

namespace {

// Starts a real server on a port the system picks, with its database file in a temporary
// directory, and drives it over the loopback address through remoting channels and raw sockets.
// User and Password are the demo account given to the server settings and used by every login
// here. Start must run before Url or FreshClientLogsIn, since both read the listening port. The
// tests cover four things: a session opened over TCP is honoured over HTTP, malformed or stalled
// connections are answered or dropped without holding up later clients, six threads log in and
// change passwords at once, and TLS comes up from a certificate and key named in the settings.
const QString User = QStringLiteral("admin");
const QString Password = QStringLiteral("net-Pass-1");

class TransportTest : public ::testing::Test
{
protected:
    // QTemporaryDir can fail to create its directory, and then the database path built in Start
    // would point nowhere, so the test stops before starting anything.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Port 0 makes the system choose a free port, so runs never collide on a fixed one, and the
    // real port is read back only after Listen. Only TlsFromTheSettings passes a certificate and
    // key; the other tests leave both empty and use the plain schemes.
    void Start(const QString& certFile = {}, const QString& keyFile = {})
    {
        ozyserver::ServerSettings s;
        s.Port = 0;
        s.DemoUser = User;
        s.DemoPassword = Password;
        s.CertFile = certFile;
        s.KeyFile = keyFile;
        s.Database.File = m_dir.filePath(QStringLiteral("ozy.db"));
        m_server = std::make_unique<ozyserver::OzyServer>(s);
        m_server->Open();
        m_server->Listen();
        // ASSERT inside a helper returns only from Start, so the calling test runs on, but the
        // failure is still recorded.
        ASSERT_NE(m_server->Port(), 0);
    }

    QString Url(const char* scheme) const
    {
        return QStringLiteral("%1://127.0.0.1:%2/bin").arg(QLatin1String(scheme)).arg(m_server->Port());
    }

    // A fresh client on its own TCP channel logs in.
    bool FreshClientLogsIn()
    {
        // A new channel each time proves the server still accepts new connections, rather than
        // reusing one that survived the bad client.
        auto channel = remoting::CreateChannel(Url("supertcp"));
        ServerClient client(*channel);
        return HasOkLine(client.Login(User, Password));
    }

    // Declared before m_server, so members are destroyed in reverse order: the server goes first,
    // and the directory holding its database file is removed after it.
    QTemporaryDir m_dir;
    std::unique_ptr<ozyserver::OzyServer> m_server;
};

// Builds supertcp framing by hand: four magic bytes, a little-endian 32-bit length at offset 4,
// then the payload. The length is written as given, not measured, so a prefix can lie; Frame(100,
// "only a part") claims 100 bytes but carries 11.
QByteArray Frame(quint32 length, const QByteArray& payload)
{
    QByteArray f("OZRP");
    // resize(8) keeps the magic and makes room for the length, which qToLittleEndian then writes
    // in place over the new bytes.
    f.resize(8);
    qToLittleEndian(length, f.data() + 4);
    return f + payload;
}

} // namespace

TEST_F(TransportTest, TcpAndHttpReachTheSameSessions)
{
    Start();
    auto tcp = remoting::CreateChannel(Url("supertcp"));
    auto http = remoting::CreateChannel(Url("http"));
    ServerClient client(*tcp);
    ASSERT_TRUE(HasOkLine(client.Login(User, Password)));
    // The session made over TCP is good for a call over HTTP (the message carries it).
    client.SetChannel(*http);
    EXPECT_TRUE(client.ChangePassword(User, Password, QStringLiteral("changed-1")));
    // Logout over HTTP ends the session for both transports, so the next HTTP call is refused with
    // EROSessionNotFound rather than served as a new caller.
    client.Logout();
    EXPECT_THROW(client.ChangePassword(User, QStringLiteral("changed-1"), Password),
                 remoting::EROSessionNotFound);
    client.SetChannel(*tcp);
    // Back on TCP, only the new password works, so the change made over HTTP was stored rather
    // than kept per connection.
    EXPECT_TRUE(HasOkLine(client.Login(User, QStringLiteral("changed-1"))));
}

TEST_F(TransportTest, BadClientsGetAnErrorOrAreDroppedAndOthersAreServed)
{
    Start();
    // A client that connects and says nothing holds no one up.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, m_server->Port());
    ASSERT_TRUE(silent.waitForConnected(5000));

    // Each case gets its own connection; expectReply is false only for the oversized length
    // prefix, where closing the socket is the wanted outcome.
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool expectReply;
    };
    // Explicit sizes keep the embedded zero bytes of the undecodable frame and the HTTP garbage
    // body. The oversized prefix claims 0xFFFFFFF0 bytes, about 4 GiB, and sends one.
    const QList<Case> cases = {
        {"garbage", QByteArray("\x01\x02garbage\r\n\r\n", 13), true},
        {"oversized length prefix", Frame(0xFFFFFFF0u, "x"), false},
        {"undecodable frame", Frame(5, QByteArray("\xff\xfe\x00\x01\x02", 5)), true},
        {"http to another path", "POST /other HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", true},
        {"http garbage body",
         QByteArray("POST /bin HTTP/1.1\r\nContent-Length: 4\r\n\r\n\x00\x01\x02\x03", 45), true},
        {"http without length", "POST /bin HTTP/1.1\r\n\r\n", true},
    };
    for (const Case& c : cases) {
        QTcpSocket bad;
        bad.connectToHost(QHostAddress::LocalHost, m_server->Port());
        ASSERT_TRUE(bad.waitForConnected(5000)) << c.what;
        bad.write(c.bytes);
        ASSERT_TRUE(bad.waitForBytesWritten(5000)) << c.what;
        // Either an answer or a closed connection; the server never just waits.
        const bool answered = bad.waitForReadyRead(10000) && bad.bytesAvailable() > 0;
        // waitForReadyRead also returns false on disconnect, so silence lands in the else branch,
        // which requires the server to have closed the socket within the 10 second wait.
        if (answered) {
            EXPECT_TRUE(c.expectReply) << c.what;
            const QByteArray reply = bad.readAll();
            // The 8 bytes skipped are the magic and the length prefix that Frame writes.
            if (reply.startsWith("OZRP")) {
                // An undecodable request gets an exception reply in a proper frame.
                const remoting::Reply r = remoting::DecodeReply(reply.mid(8));
                EXPECT_EQ(r.Kind, remoting::ReplyKind::Exception) << c.what;
            } else if (c.bytes.startsWith("POST")) {
                EXPECT_TRUE(reply.startsWith("HTTP/1.1 4") || reply.startsWith("HTTP/1.1 5") ||
                            reply.contains("HTTP/1.1 200"))
                    << c.what << reply.left(40).toStdString();
            }
        } else {
            EXPECT_EQ(bad.state(), QAbstractSocket::UnconnectedState) << c.what;
        }
        // Checked after every case, so a client that wedged the server is caught at the case that
        // did it.
        EXPECT_TRUE(FreshClientLogsIn()) << c.what;
    }
    // A truncated frame: the client gives up half-way; the server carries on.
    {
        QTcpSocket truncated;
        truncated.connectToHost(QHostAddress::LocalHost, m_server->Port());
        ASSERT_TRUE(truncated.waitForConnected(5000));
        truncated.write(Frame(100, "only a part"));
        ASSERT_TRUE(truncated.waitForBytesWritten(5000));
        // abort drops the connection without flushing, so the server is left with a frame that
        // promised 100 bytes and will never get them.
        truncated.abort();
    }
    EXPECT_TRUE(FreshClientLogsIn());
    // The silent client opened before all the cases must still be connected at the end.
    EXPECT_EQ(silent.state(), QAbstractSocket::ConnectedState);
}

TEST_F(TransportTest, ManyClientsLogInAndChangePasswordsAtOnce)
{
    Start();
    // Six operators with distinct ids and passwords, so each thread works on its own account and
    // the concurrency is between sessions.
    constexpr int clients = 6;
    for (int i = 0; i < clients; ++i)
        m_server->GetAccounts().AddOperator(
            {QStringLiteral("C%1").arg(i), QStringLiteral("用户%1").arg(i), QStringLiteral("01"), false, 0},
            QStringLiteral("old-%1").arg(i));
    // ok is the only record of success: a thread returns early or swallows the exception on any
    // failure, so ok reaching six means every thread finished all four steps.
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            try {
                const QString id = QStringLiteral("C%1").arg(i);
                // Odd threads use HTTP and even ones supertcp, so thread 3 goes over HTTP and both
                // transports run at the same time.
                auto channel = remoting::CreateChannel(Url(i % 2 ? "http" : "supertcp"));
                ServerClient client(*channel);
                if (!HasOkLine(client.Login(id, QStringLiteral("old-%1").arg(i))))
                    return;
                if (!client.ChangePassword(id, QStringLiteral("old-%1").arg(i),
                                           QStringLiteral("new-%1").arg(i)))
                    return;
                client.Logout();
                if (HasOkLine(client.Login(id, QStringLiteral("new-%1").arg(i))))
                    ++ok;
            } catch (const std::exception&) {
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ok.load(), clients);
}

TEST_F(TransportTest, TlsFromTheSettings)
{
    const QString cert = m_dir.filePath(QStringLiteral("server.crt"));
    const QString key = m_dir.filePath(QStringLiteral("server.key"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                   QStringLiteral("-out"), cert});
    // A process that cannot start is taken to mean openssl is missing, and the test is skipped
    // rather than failed.
    if (!openssl.waitForStarted(10000))
        GTEST_SKIP() << "openssl is not installed";
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    Start(cert, key);
    remoting::ChannelOptions trusted;
    // Being self-signed, the certificate is its own issuer, so naming it as the CA file makes the
    // client accept the server.
    trusted.CaFile = cert;
    // Both TLS schemes are served on the one port that Start opened.
    for (const char* scheme : {"superhttps", "https"}) {
        auto channel = remoting::CreateChannel(Url(scheme), trusted);
        ServerClient client(*channel);
        EXPECT_TRUE(HasOkLine(client.Login(User, Password))) << scheme;
    }
    // Without the test certificate among the trusted ones the client refuses the server.
    auto untrusted = remoting::CreateChannel(Url("superhttps"));
    ServerClient client(*untrusted);
    EXPECT_THROW(client.Login(User, Password), remoting::EROCommunicationError);
}

} // namespace transporttest
