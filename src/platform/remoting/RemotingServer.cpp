#include "platform/remoting/RemotingServer.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/Net_p.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QtEndian>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace remoting {

using namespace net;

namespace {

constexpr qint64 MaxHttpHeader = 16 * 1024;
constexpr char TlsHandshakeByte = 0x16;

QByteArray httpStatus(int code, const char* text, bool close, const QByteArray& body = {})
{
    QByteArray r = "HTTP/1.1 " + QByteArray::number(code) + ' ' + text + "\r\n";
    if (!body.isEmpty() || code == 200)
        r += "Content-Type: application/x-ozy-remoting\r\n";
    r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (close)
        r += "Connection: close\r\n";
    r += "\r\n";
    r += body;
    return r;
}

QSslKey readKey(const QByteArray& pem)
{
    for (QSsl::KeyAlgorithm alg : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, alg, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return {};
}

} // namespace

struct RemotingServer::Impl
{
    Impl(Dispatcher& d, ServerOptions o) : dispatcher(d), opt(std::move(o)) {}

    Dispatcher& dispatcher;
    ServerOptions opt;
    int listenFd = -1;
    quint16 port = 0;
    std::atomic<bool> running{false};
    std::thread acceptor;
    bool tlsEnabled = false;
    QSslConfiguration tls;

    std::mutex mutex;
    std::map<quint64, int> active;          // connection id -> descriptor
    std::map<quint64, std::thread> threads; // connection id -> worker
    std::vector<quint64> finished;
    quint64 nextId = 1;

    void loadTls();
    void bindAndListen();
    void acceptLoop();
    void reapFinished();
    void serve(quint64 id, int fd, QHostAddress peerAddress);
    void serveFrames(BufferedStream& s, const PeerInfo& peer);
    void serveHttp(BufferedStream& s, const PeerInfo& peer);
};

void RemotingServer::Impl::loadTls()
{
    tlsEnabled = false;
    if (opt.TlsCertificateFile.isEmpty() && opt.TlsKeyFile.isEmpty())
        return;
    const auto chain = QSslCertificate::fromPath(opt.TlsCertificateFile, QSsl::Pem);
    QFile keyFile(opt.TlsKeyFile);
    if (chain.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        throw EROCommunicationError(QStringLiteral("Cannot read the TLS certificate %1 or key %2")
                                        .arg(opt.TlsCertificateFile, opt.TlsKeyFile));
    const QSslKey key = readKey(keyFile.readAll());
    if (key.isNull())
        throw EROCommunicationError(QStringLiteral("Cannot read the TLS key %1").arg(opt.TlsKeyFile));
    tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tlsEnabled = true;
}

void RemotingServer::Impl::bindAndListen()
{
    const bool v6 = opt.Address.protocol() == QAbstractSocket::IPv6Protocol;
    listenFd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0)
        throw EROCommunicationError(
            QStringLiteral("Cannot create a socket: %1").arg(QString::fromUtf8(std::strerror(errno))));
    int one = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(opt.Port);
        const Q_IPV6ADDR ip = opt.Address.toIPv6Address();
        std::memcpy(&a->sin6_addr, &ip, 16);
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        a->sin_port = htons(opt.Port);
        a->sin_addr.s_addr = htonl(opt.Address.isNull() ? INADDR_ANY : opt.Address.toIPv4Address());
        len = sizeof *a;
    }
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&ss), len) < 0 || ::listen(listenFd, 256) < 0) {
        const QString why = QString::fromUtf8(std::strerror(errno));
        ::close(listenFd);
        listenFd = -1;
        throw EROCommunicationError(
            QStringLiteral("Cannot listen on %1:%2: %3").arg(opt.Address.toString()).arg(opt.Port).arg(why));
    }
    len = sizeof ss;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&ss), &len);
    port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                    : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
}

void RemotingServer::Impl::reapFinished()
{
    std::vector<std::thread> done;
    {
        std::lock_guard lock(mutex);
        for (quint64 id : finished) {
            auto it = threads.find(id);
            if (it != threads.end()) {
                done.push_back(std::move(it->second));
                threads.erase(it);
            }
        }
        finished.clear();
    }
    for (auto& t : done)
        t.join();
}

void RemotingServer::Impl::acceptLoop()
{
    while (running) {
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            if (!running)
                break;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                ::poll(nullptr, 0, 20); // out of descriptors: let connections end
            continue;
        }
        reapFinished();
        QHostAddress peer(reinterpret_cast<sockaddr*>(&ss));
        std::lock_guard lock(mutex);
        if (!running || int(active.size()) >= opt.MaxConnections) {
            ::close(fd);
            continue;
        }
        SetNoDelay(fd);
        const quint64 id = nextId++;
        active.emplace(id, fd);
        threads.emplace(id, std::thread([this, id, fd, peer] { serve(id, fd, peer); }));
    }
}

void RemotingServer::Impl::serve(quint64 id, int fd, QHostAddress peerAddress)
{
    PeerInfo peer;
    peer.Address = peerAddress;
    std::unique_ptr<BufferedStream> stream;
    bool fdOwnedByTls = false;
    auto serveConnection = [&] {
        if (WaitReadable(fd, opt.FirstByteTimeoutMs) != IoResult::Ok)
            return;
        char first = 0;
        if (::recv(fd, &first, 1, MSG_PEEK) != 1)
            return;
        if (first == TlsHandshakeByte) {
            if (!tlsEnabled)
                return;
            auto ssl = std::make_unique<QSslSocket>();
            ssl->setSslConfiguration(tls);
            if (!ssl->setSocketDescriptor(fd))
                return;
            fdOwnedByTls = true;
            ssl->startServerEncryption();
            if (!ssl->waitForEncrypted(opt.FrameTimeoutMs))
                return;
            peer.Secure = true;
            stream = std::make_unique<BufferedStream>(MakeTlsStream(std::move(ssl)));
        } else {
            // The login text carries a password: other hosts must come through TLS.
            if (!peer.IsLocal())
                return;
            stream = std::make_unique<BufferedStream>(MakePlainStream(fd));
        }
        if (stream->Fill(1, Deadline(opt.FirstByteTimeoutMs)) != IoResult::Ok)
            return;
        if (stream->Peek()[0] == FrameMagic[0])
            serveFrames(*stream, peer);
        else
            serveHttp(*stream, peer);
    };
    try {
        serveConnection();
    } catch (...) {
        // A failure here (no memory for a buffer) ends this connection only, never the server.
    }
    {
        std::lock_guard lock(mutex);
        active.erase(id);
        finished.push_back(id);
    }
    stream.reset();
    if (!fdOwnedByTls) {
        // Close gently: bytes of the peer left unread would turn the close into a reset that
        // can destroy an error answer still on its way.
        ::shutdown(fd, SHUT_WR);
        const Deadline linger(500);
        char sink[4096];
        qint64 drained = 0;
        while (running && drained < 256 * 1024 && WaitReadable(fd, linger.RemainingMs()) == IoResult::Ok) {
            const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
            if (n <= 0)
                break;
            drained += n;
        }
        ::close(fd);
    }
}

void RemotingServer::Impl::serveFrames(BufferedStream& s, const PeerInfo& peer)
{
    while (running) {
        if (s.Buffered() == 0 && s.Fill(1, Deadline(opt.IdleTimeoutMs)) != IoResult::Ok)
            return;
        const Deadline frame(opt.FrameTimeoutMs);
        if (s.Fill(FrameHeaderSize, frame) != IoResult::Ok)
            return;
        const char* h = s.Peek();
        if (std::memcmp(h, FrameMagic, 4) != 0)
            return; // not our framing: no way to resynchronise
        quint32 len;
        std::memcpy(&len, h + 4, 4);
        len = qFromLittleEndian(len);
        if (qint64(len) > opt.Limits.MaxMessageSize)
            return;
        if (s.Fill(FrameHeaderSize + qint64(len), frame) != IoResult::Ok)
            return;
        s.Take(FrameHeaderSize);
        const QByteArray reply = dispatcher.Process(s.Take(len), peer, opt.Limits);
        QByteArray out = FrameHeader(quint32(reply.size()));
        out += reply;
        if (s.Raw().Write(out.constData(), out.size(), opt.FrameTimeoutMs) != IoResult::Ok)
            return;
    }
}

void RemotingServer::Impl::serveHttp(BufferedStream& s, const PeerInfo& peer)
{
    auto send = [&](const QByteArray& bytes) {
        return s.Raw().Write(bytes.constData(), bytes.size(), opt.FrameTimeoutMs) == IoResult::Ok;
    };
    while (running) {
        if (s.Buffered() == 0 && s.Fill(1, Deadline(opt.IdleTimeoutMs)) != IoResult::Ok)
            return;
        const Deadline d(opt.FrameTimeoutMs);
        qint64 headerEnd = 0;
        const IoResult hr = s.FillUntilHeaderEnd(MaxHttpHeader, d, headerEnd);
        if (hr == IoResult::Error) {
            send(httpStatus(431, "Request Header Fields Too Large", true));
            return;
        }
        if (hr != IoResult::Ok)
            return;
        const QList<QByteArray> lines = s.Take(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
            send(httpStatus(400, "Bad Request", true));
            return;
        }
        qint64 length = -1;
        bool close = requestLine[2] == "HTTP/1.0";
        bool chunked = false;
        bool expectContinue = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                length = value.toLongLong(&ok);
                if (!ok || length < 0) {
                    send(httpStatus(400, "Bad Request", true));
                    return;
                }
            } else if (name == "connection") {
                const QByteArray v = value.toLower();
                close = v == "close" ? true : v == "keep-alive" ? false : close;
            } else if (name == "transfer-encoding") {
                chunked = true;
            } else if (name == "expect") {
                expectContinue = value.toLower() == "100-continue";
            }
        }
        const QByteArray target = requestLine[1];
        const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
        if (requestLine[0] != "POST") {
            send(httpStatus(405, "Method Not Allowed", true));
            return;
        }
        if (path != opt.HttpPath.toUtf8()) {
            send(httpStatus(404, "Not Found", true));
            return;
        }
        if (chunked || length < 0) {
            send(httpStatus(411, "Length Required", true));
            return;
        }
        if (length > opt.Limits.MaxMessageSize) {
            send(httpStatus(413, "Payload Too Large", true));
            return;
        }
        if (expectContinue && !send("HTTP/1.1 100 Continue\r\n\r\n"))
            return;
        if (s.Fill(length, d) != IoResult::Ok)
            return;
        const QByteArray reply = dispatcher.Process(s.Take(length), peer, opt.Limits);
        if (!send(httpStatus(200, "OK", close, reply)) || close)
            return;
    }
}

RemotingServer::RemotingServer(Dispatcher& dispatcher, ServerOptions options)
    : d(std::make_unique<Impl>(dispatcher, std::move(options)))
{
}

RemotingServer::~RemotingServer()
{
    Stop();
}

void RemotingServer::Start()
{
    if (d->running)
        return;
    d->loadTls();
    d->bindAndListen();
    d->running = true;
    d->acceptor = std::thread([this] { d->acceptLoop(); });
}

void RemotingServer::Stop()
{
    if (!d->running.exchange(false))
        return;
    ::shutdown(d->listenFd, SHUT_RDWR);
    if (d->acceptor.joinable())
        d->acceptor.join();
    ::close(d->listenFd);
    d->listenFd = -1;
    std::map<quint64, std::thread> threads;
    {
        std::lock_guard lock(d->mutex);
        for (const auto& [id, fd] : d->active)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (;;) {
        std::thread t;
        {
            std::lock_guard lock(d->mutex);
            if (d->threads.empty())
                break;
            t = std::move(d->threads.begin()->second);
            d->threads.erase(d->threads.begin());
        }
        t.join();
    }
    std::lock_guard lock(d->mutex);
    d->finished.clear();
}

bool RemotingServer::IsRunning() const
{
    return d->running;
}
quint16 RemotingServer::Port() const
{
    return d->port;
}
QHostAddress RemotingServer::Address() const
{
    return d->opt.Address;
}

int RemotingServer::ConnectionCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->active.size());
}

} // namespace remoting
