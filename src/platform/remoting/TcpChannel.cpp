// supertcp: one persistent connection per channel, opened on the first call and opened again
// when the server has closed it (restart, idle timeout). After a timeout or a broken reply the
// connection is dropped, so a late answer can never be taken for the next call's.
#include "platform/remoting/CallWait.h"
#include "platform/remoting/Channels_p.h"
#include "platform/remoting/ErrorTexts.h"
#include "platform/remoting/Net_p.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <chrono>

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
            fail(w);
        }
        const Deadline deadline(Options.CallTimeoutMs);
        IoResult r = m_stream->Fill(FrameHeaderSize, deadline);
        if (r != IoResult::Ok)
            fail(r);
        quint32 len = 0;
        if (CheckFrameHeader(m_stream->Peek(), m_stream->Buffered(), Options.MaxReplySize, len) !=
            FrameCheck::Ok) {
            Disconnect();
            throw EROProtocolError(CallFailureText(TCallFailure::BadReply, m_url));
        }
        m_stream->Skip(FrameHeaderSize);
        QByteArray reply;
        r = m_stream->Read(qint64(len), reply, deadline);
        if (r != IoResult::Ok)
            fail(r);
        m_answeredAt = std::chrono::steady_clock::now();
        return reply;
    }

private:
    [[noreturn]] void fail(IoResult r)
    {
        Disconnect();
        if (r == IoResult::Timeout)
            throw EROTimeout(CallFailureText(TCallFailure::ReplyTimeout, m_url, Options.CallTimeoutMs));
        throw EROCommunicationError(CallFailureText(TCallFailure::Lost, m_url));
    }

    // A plain link that answered a moment ago is taken as live without asking the kernel: the
    // check is a system call, a tenth of a quick call's time, and a server closes a link that
    // was just used only when it stops (a call that meets such a close fails as "lost").
    bool isStale()
    {
        constexpr auto Recent = std::chrono::microseconds(100);
        if (m_stream->Buffered() > 0)
            return true;
        if (!m_tls)
            return std::chrono::steady_clock::now() - m_answeredAt >= Recent && IsStale(m_fd);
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
        ConnectError error;
        m_fd = ConnectTcp(m_host, m_port, Options.ConnectTimeoutMs, error);
        if (m_fd < 0) {
            switch (error.What) {
            case ConnectError::Timeout:
                throw EROTimeout(
                    CallFailureText(TCallFailure::ConnectTimeout, m_url, Options.ConnectTimeoutMs));
            case ConnectError::Refused:
                throw EROCommunicationError(CallFailureText(TCallFailure::Refused, m_url));
            case ConnectError::UnknownHost:
                throw EROCommunicationError(CallFailureText(TCallFailure::UnknownHost, m_url));
            case ConnectError::Unreachable:
                throw EROCommunicationError(CallFailureText(TCallFailure::Unreachable, m_url));
            case ConnectError::None:
            case ConnectError::Other:
                break;
            }
            throw EROCommunicationError(CallFailureText(TCallFailure::Other, m_url, error.Errno));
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
        const Deadline deadline(Options.ConnectTimeoutMs);
        // In slices, so that the wait notice can begin while the handshake goes on.
        while (!ssl->waitForEncrypted(std::max(1, CallWaitSliceMs(deadline.RemainingMs())))) {
            CallWaitTick();
            const bool stillTrying = ssl->error() == QAbstractSocket::SocketTimeoutError &&
                                     ssl->state() != QAbstractSocket::UnconnectedState;
            if (stillTrying && !deadline.Expired())
                continue;
            if (stillTrying)
                throw EROTimeout(
                    CallFailureText(TCallFailure::ConnectTimeout, m_url, Options.ConnectTimeoutMs));
            switch (ssl->error()) {
            case QAbstractSocket::ConnectionRefusedError:
                throw EROCommunicationError(CallFailureText(TCallFailure::Refused, m_url));
            case QAbstractSocket::HostNotFoundError:
                throw EROCommunicationError(CallFailureText(TCallFailure::UnknownHost, m_url));
            case QAbstractSocket::NetworkError:
                throw EROCommunicationError(CallFailureText(TCallFailure::Unreachable, m_url));
            case QAbstractSocket::RemoteHostClosedError:
                throw EROCommunicationError(CallFailureText(TCallFailure::Lost, m_url));
            default:
                throw EROCommunicationError(CallFailureText(TCallFailure::Secure, m_url));
            }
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
    std::chrono::steady_clock::time_point m_answeredAt; // the link's last reply
    QSslSocket* m_ssl = nullptr;                        // owned by m_stream
    std::unique_ptr<BufferedStream> m_stream;
};

} // namespace

std::unique_ptr<TROTransportChannel> MakeSuperTcpChannel(const QString& targetUrl, const QString& host,
                                                         quint16 port, bool tls)
{
    return std::make_unique<SuperTcpChannel>(targetUrl, host, port, tls);
}

} // namespace remoting
