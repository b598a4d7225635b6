// supertcp: one persistent connection per channel, opened on the first call and opened again
// when the server has closed it (restart, idle timeout). After a timeout or a broken reply the
// connection is dropped, so a late answer can never be taken for the next call's.
#include "platform/remoting/Channels_p.h"
#include "platform/remoting/Net_p.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>

#include <unistd.h>

namespace remoting {

using namespace net;

namespace {

class SuperTcpChannel : public TROTransportChannel
{
public:
    SuperTcpChannel(QString url, QString host, quint16 port, bool tls)
        : m_url(std::move(url)), m_host(std::move(host)), m_port(port), m_tls(tls)
    {
    }
    ~SuperTcpChannel() override { Disconnect(); }

    QString TargetUrl() const override { return m_url; }

    void Disconnect() override
    {
        m_stream.reset();
        m_ssl = nullptr;
        if (m_fd >= 0 && !m_tls)
            ::close(m_fd);
        m_fd = -1;
    }

    QByteArray Transfer(const QByteArray& requestBytes) override
    {
        QByteArray frame = FrameHeader(quint32(requestBytes.size()));
        frame += requestBytes;
        for (int attempt = 0;; ++attempt) {
            const bool reused = m_stream && !isStale();
            if (!reused) {
                Disconnect();
                connect();
            }
            const IoResult w = m_stream->Raw().Write(frame.constData(), frame.size(), Options.CallTimeoutMs);
            if (w == IoResult::Ok)
                break;
            Disconnect();
            // A link the server closed while idle: the request never arrived, send it on a new one.
            if (reused && attempt == 0 && w != IoResult::Timeout)
                continue;
            fail(w, QStringLiteral("sending the request"));
        }
        const Deadline deadline(Options.CallTimeoutMs);
        IoResult r = m_stream->Fill(FrameHeaderSize, deadline);
        if (r != IoResult::Ok)
            fail(r, QStringLiteral("waiting for the reply"));
        quint32 len = 0;
        if (CheckFrameHeader(m_stream->Peek(), m_stream->Buffered(), Options.MaxReplySize, len) !=
            FrameCheck::Ok) {
            Disconnect();
            throw EROProtocolError(QStringLiteral("Invalid reply frame from %1").arg(m_url));
        }
        m_stream->Take(FrameHeaderSize);
        QByteArray reply;
        r = m_stream->Read(qint64(len), reply, deadline);
        if (r != IoResult::Ok)
            fail(r, QStringLiteral("reading the reply"));
        return reply;
    }

private:
    [[noreturn]] void fail(IoResult r, const QString& what)
    {
        Disconnect();
        if (r == IoResult::Timeout)
            throw EROTimeout(
                QStringLiteral("Timeout %1 from %2 (%3 ms)").arg(what, m_url).arg(Options.CallTimeoutMs));
        throw EROCommunicationError(QStringLiteral("Connection to %1 lost while %2").arg(m_url, what));
    }

    bool isStale()
    {
        if (m_stream->Buffered() > 0)
            return true;
        if (!m_tls)
            return IsStale(m_fd);
        // TLS may deliver records of its own after the handshake; let the socket digest them.
        m_ssl->waitForReadyRead(0);
        return m_ssl->state() != QAbstractSocket::ConnectedState || m_ssl->bytesAvailable() > 0 ||
               m_ssl->thread() != QThread::currentThread();
    }

    void connect()
    {
        if (m_tls) {
            connectTls();
            return;
        }
        QString error;
        bool timedOut = false;
        m_fd = ConnectTcp(m_host, m_port, Options.ConnectTimeoutMs, error, timedOut);
        if (m_fd < 0) {
            if (timedOut)
                throw EROTimeout(QStringLiteral("Timeout connecting to %1 (%2 ms)")
                                     .arg(m_url)
                                     .arg(Options.ConnectTimeoutMs));
            throw EROCommunicationError(QStringLiteral("Cannot connect to %1: %2").arg(m_url, error));
        }
        m_stream = std::make_unique<BufferedStream>(MakePlainStream(m_fd));
    }

    void connectTls()
    {
        auto ssl = std::make_unique<QSslSocket>();
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        if (!Options.CaFile.isEmpty())
            conf.setCaCertificates(QSslCertificate::fromPath(Options.CaFile, QSsl::Pem));
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        conf.setProtocol(QSsl::TlsV1_2OrLater);
        ssl->setSslConfiguration(conf);
        ssl->connectToHostEncrypted(m_host, m_port);
        if (!ssl->waitForEncrypted(Options.ConnectTimeoutMs)) {
            QString why = ssl->errorString();
            const auto errors = ssl->sslHandshakeErrors();
            if (!errors.isEmpty())
                why = errors.first().errorString();
            if (ssl->error() == QAbstractSocket::SocketTimeoutError)
                throw EROTimeout(QStringLiteral("Timeout connecting to %1 (%2 ms)")
                                     .arg(m_url)
                                     .arg(Options.ConnectTimeoutMs));
            throw EROCommunicationError(QStringLiteral("Cannot connect to %1: %2").arg(m_url, why));
        }
        m_fd = int(ssl->socketDescriptor());
        m_ssl = ssl.get();
        m_stream = std::make_unique<BufferedStream>(MakeTlsStream(std::move(ssl)));
    }

    QString m_url;
    QString m_host;
    quint16 m_port;
    bool m_tls;
    int m_fd = -1;
    QSslSocket* m_ssl = nullptr; // owned by m_stream
    std::unique_ptr<BufferedStream> m_stream;
};

} // namespace

std::unique_ptr<TROTransportChannel> MakeSuperTcpChannel(const QString& targetUrl, const QString& host,
                                                         quint16 port, bool tls)
{
    return std::make_unique<SuperTcpChannel>(targetUrl, host, port, tls);
}

} // namespace remoting
