/*
 * Checks TLS on the remoting server using a throwaway self-signed certificate made by openssl.
 * Clients that trust it through CaFile echo over https and superhttps, and a client without it
 * fails with a communication error. A second test binds the server to a non-loopback address. It
 * expects supertcp and http to that host to switch to TLS by themselves, and a plain unencrypted
 * frame to get no reply. echoCalls confirms how many requests reached the handler.
 */
#include "tests/platform/remoting/TestServer.h"

#include <gtest/gtest.h>

#include <QNetworkInterface>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace remoting;
using namespace remotingtest;

namespace {

// A self-signed certificate for localhost, 127.0.0.1 and `extraIp`.
bool makeCertificate(const QString& dir, const QString& extraIp)
{
    QString san = QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1");
    if (!extraIp.isEmpty())
        san += QStringLiteral(",IP:") + extraIp;
    QProcess p;
    // -nodes writes the key unencrypted so the server can load it without a passphrase. The
    // certificate is valid for 2 days.
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
             QStringLiteral("-addext"), san, QStringLiteral("-keyout"), dir + QStringLiteral("/key.pem"),
             QStringLiteral("-out"), dir + QStringLiteral("/cert.pem")});
    // Returns false if openssl cannot start, runs past 60 s, crashes or exits with a nonzero code.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString firstNonLoopbackIPv4()
{
    // Returns the first IPv4 address that is neither loopback nor link-local, in the order
    // QNetworkInterface lists them, or an empty string if there is none.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal())
            return a.toString();
    return {};
}

} // namespace

TEST(RemotingTls, HttpsVerifiesTheServerAgainstTheConfiguredCa)
{
    QTemporaryDir dir;
    const QString remoteIp = firstNonLoopbackIPv4();
    ASSERT_TRUE(makeCertificate(dir.path(), remoteIp));
    ServerOptions options;
    options.TlsCertificateFile = dir.path() + QStringLiteral("/cert.pem");
    options.TlsKeyFile = dir.path() + QStringLiteral("/key.pem");
    TestServer server(options);

    ChannelOptions trusted;
    trusted.CaFile = options.TlsCertificateFile;
    // One echo per scheme, so two calls reach the handler.
    for (const QString& scheme : {QStringLiteral("https"), QStringLiteral("superhttps")}) {
        Client client(server.url(scheme, QStringLiteral("localhost")), trusted);
        EXPECT_EQ(client.echo({{QStringLiteral("口令"), rtString, fIn, QStringLiteral("秘密"), {}}})
                      .Params.value(0)
                      .Value,
                  QVariant(QStringLiteral("秘密")));
    }
    // Without the CA the self-signed server is not trusted.
    Client untrusted(server.url(QStringLiteral("https"), QStringLiteral("localhost")));
    // The handshake fails before any request is dispatched, so the count stays at the two trusted
    // calls.
    EXPECT_THROW(untrusted.echo({}), EROCommunicationError);
    EXPECT_EQ(server.echoCalls, 2);
}

TEST(RemotingTls, OtherHostsAreOnlyServedThroughTls)
{
    const QString ip = firstNonLoopbackIPv4();
    if (ip.isEmpty())
        GTEST_SKIP() << "no non-loopback address on this machine";
    QTemporaryDir dir;
    ASSERT_TRUE(makeCertificate(dir.path(), ip));
    ServerOptions options;
    // The server listens on the machine's own non-loopback address. Clients use that IP, which is
    // in the certificate, so the server treats them as another host.
    options.Address = QHostAddress(ip);
    options.TlsCertificateFile = dir.path() + QStringLiteral("/cert.pem");
    options.TlsKeyFile = dir.path() + QStringLiteral("/key.pem");
    TestServer server(options);
    ChannelOptions trusted;
    trusted.CaFile = options.TlsCertificateFile;

    // supertcp and http to a host that is not local go through TLS by themselves.
    for (const QString& scheme : {QStringLiteral("supertcp"), QStringLiteral("http")}) {
        SCOPED_TRACE(scheme.toStdString());
        Client client(server.url(scheme, ip), trusted);
        EXPECT_EQ(
            client.echo({{QStringLiteral("LoginText"), rtString, fIn, QStringLiteral("Password=x"), {}}})
                .Params.value(0)
                .Value,
            QVariant(QStringLiteral("Password=x")));
        // A second call per scheme with no parameters: two schemes times two calls gives the 4
        // checked below.
        client.echo({});
    }
    EXPECT_EQ(server.echoCalls, 4);

    // A plain frame from that host is dropped unanswered.
    QTcpSocket raw;
    // A plain socket without TLS, to the same port.
    raw.connectToHost(QHostAddress(ip), server.server->Port());
    ASSERT_TRUE(raw.waitForConnected(5000));
    // A short nine-byte frame sent in the clear.
    raw.write(QByteArray("OZRP\x01\x00\x00\x00x", 9));
    raw.waitForBytesWritten(5000);
    // Reads until the server closes the connection or 10 s pass with no data. The loop body is
    // empty because QTcpSocket keeps what arrives in its buffer.
    while (raw.state() == QAbstractSocket::ConnectedState && raw.waitForReadyRead(10000)) {
    }
    EXPECT_TRUE(raw.readAll().isEmpty());
    EXPECT_EQ(server.echoCalls, 4);
}
