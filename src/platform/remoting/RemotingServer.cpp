#include "platform/remoting/RemotingServer.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/Net_p.h"
#include "platform/remoting/WorkerPool_p.h"

#include <QFile>
#include <QHash>
#include <QObject>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace remoting {

using namespace net;

namespace {

constexpr qint64 MaxHttpHeader = 16 * 1024;
constexpr char TlsHandshakeByte = 0x16;
constexpr qint64 ReadChunk = 64 * 1024;
constexpr int LingerMs = 500;
constexpr qint64 MaxDrain = 256 * 1024;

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

// Sends what the socket takes now without waiting; returns the bytes sent, -1 when the link is gone.
qint64 sendNow(int fd, const char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::send(fd, data + done, size_t(size - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        return -1;
    }
    return done;
}

// A frame header on the stack: a reply needs no allocation of its own for it.
struct FrameHead
{
    explicit FrameHead(quint32 payloadSize)
    {
        std::memcpy(bytes, FrameMagic, 4);
        qToLittleEndian(payloadSize, bytes + 4);
    }
    char bytes[FrameHeaderSize];
};

// A frame sent straight from its header and payload (no copy of a large reply into one
// buffer); returns the bytes sent, -1 when the link is gone.
qint64 sendFrameNow(int fd, const FrameHead& header, const QByteArray& payload)
{
    iovec parts[2] = {{const_cast<char*>(header.bytes), std::size_t(FrameHeaderSize)},
                      {const_cast<char*>(payload.constData()), std::size_t(payload.size())}};
    msghdr msg{};
    msg.msg_iov = parts;
    msg.msg_iovlen = 2;
    for (;;) {
        const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

// What one parsed HTTP request asks for.
struct HttpRequest
{
    int errorCode = 0; // an answer that ends the connection
    const char* errorText = nullptr;
    qint64 length = -1;
    qint64 headerSize = 0;
    bool close = false;
    bool expectContinue = false;
};

HttpRequest parseHttpHeader(const QByteArray& header, const QByteArray& httpPath, qint64 maxBody)
{
    HttpRequest req;
    req.headerSize = header.size();
    auto refuse = [&](int code, const char* text) {
        req.errorCode = code;
        req.errorText = text;
        return req;
    };
    const QList<QByteArray> lines = header.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return refuse(400, "Bad Request");
    req.close = requestLine[2] == "HTTP/1.0";
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            // A second length, even an equal one, is how requests are smuggled past proxies.
            if (!ok || length < 0 || req.length >= 0)
                return refuse(400, "Bad Request");
            req.length = length;
        } else if (name == "connection") {
            const QByteArray v = value.toLower();
            req.close = v == "close" ? true : v == "keep-alive" ? false : req.close;
        } else if (name == "transfer-encoding") {
            chunked = true;
        } else if (name == "expect") {
            req.expectContinue = value.toLower() == "100-continue";
        }
    }
    const QByteArray target = requestLine[1];
    const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    if (requestLine[0] != "POST")
        return refuse(405, "Method Not Allowed");
    if (path != httpPath)
        return refuse(404, "Not Found");
    if (chunked || req.length < 0)
        return refuse(411, "Length Required");
    if (req.length > maxBody)
        return refuse(413, "Payload Too Large");
    return req;
}

} // namespace

// The event loop thread owns every connection and its sockets; requests run on the worker pool.
// A plain connection's worker writes its reply straight to the socket (the loop does not touch a
// busy connection), and hands any rest it could not send at once back to the loop.
struct RemotingServer::Impl
{
    Impl(Dispatcher& d, ServerOptions o) : dispatcher(d), opt(std::move(o)) {}

    enum class State { Sniffing, Handshake, Reading, Busy, Writing, Draining };
    enum class Protocol { Unknown, Frames, Http };

    struct Connection
    {
        quint64 id = 0;
        int fd = -1;
        PeerInfo peer;
        State state = State::Sniffing;
        Protocol protocol = Protocol::Unknown;
        std::unique_ptr<QSocketNotifier> readable;
        std::unique_ptr<QSocketNotifier> writable;
        std::unique_ptr<QSslSocket> ssl;
        std::unique_ptr<QTimer> timer;
        QByteArray in;
        QByteArray out;
        qint64 drained = 0;
        bool loggedIn = false; // a reply carried a session once
        bool closeAfterWrite = false;
        bool closeWhenIdle = false; // asked to close while a worker had it
        bool continueSent = false;
        HttpRequest http; // the HTTP request being read (headerSize 0: none yet)
        // The queued request's claim: whoever sets it first, its worker or the loop at the queue
        // deadline, answers it.
        std::shared_ptr<std::atomic<bool>> taken;
        bool busyHttpClose = false;
        QByteArray busySessionId; // the queued request's, handed back with a busy answer
    };

    // Calls registered Slow (password checks) wait for hash slots; they run on a lane of their
    // own so that a login rush never holds the threads the other calls need. Each lane counts
    // its requests not yet taken up by a worker.
    struct Lane
    {
        std::unique_ptr<WorkerPool> pool;
        std::atomic<int> queued{0};
    };

    Dispatcher& dispatcher;
    ServerOptions opt;
    int listenFd = -1;
    quint16 port = 0;
    std::atomic<bool> running{false};
    std::atomic<int> connectionCount{0};
    bool tlsEnabled = false;
    QSslConfiguration tls;

    std::unique_ptr<QThread> thread;
    std::unique_ptr<QObject> context; // lives in the loop thread; queued calls run through it
    Lane fast;
    Lane slow;
    std::unique_ptr<QSocketNotifier> acceptor;
    std::map<quint64, std::unique_ptr<Connection>> connections;
    QHash<QHostAddress, int> perAddress;
    quint64 nextId = 1;

    void loadTls();
    void bindAndListen();
    template <typename F> void onLoop(F&& f, Qt::ConnectionType type = Qt::QueuedConnection)
    {
        QMetaObject::invokeMethod(context.get(), std::forward<F>(f), type);
    }

    void acceptAll();
    void arm(Connection& c, int ms);
    void armIdle(Connection& c)
    {
        arm(c, c.loggedIn ? opt.IdleTimeoutMs : std::min(opt.IdleTimeoutMs, opt.LoginIdleTimeoutMs));
    }
    void onReadable(Connection& c);
    void sniff(Connection& c);
    void startTls(Connection& c);
    bool readPlain(Connection& c);
    void readTls(Connection& c);
    qint64 wanted(const Connection& c) const;
    void parse(Connection& c);
    void parseFrames(Connection& c);
    void parseHttp(Connection& c);
    void dispatch(Connection& c, QByteArray payload, bool httpClose);
    bool nextFrame(int fd, const Lane& lane, std::chrono::steady_clock::time_point turnEnds,
                   QByteArray& payload, Dispatcher::CallHead& head, QByteArray& unread);
    void answerBusy(Connection& c);
    void finished(quint64 id, QByteArray rest, QByteArray unread, bool loggedIn, bool close, bool failed);
    void write(Connection& c, QByteArray bytes, bool closeAfter);
    void onWritable(Connection& c);
    void afterWrite(Connection& c);
    void closeGently(Connection& c);
    void close(Connection& c);
    void closeAll();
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
    listenFd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&ss), len) < 0 || ::listen(listenFd, 1024) < 0) {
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

void RemotingServer::Impl::acceptAll()
{
    for (;;) {
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: stop listening a moment and let connections end.
                acceptor->setEnabled(false);
                QTimer::singleShot(50, context.get(), [this] {
                    if (acceptor)
                        acceptor->setEnabled(true);
                });
            }
            return;
        }
        const QHostAddress address(reinterpret_cast<sockaddr*>(&ss));
        int& fromAddress = perAddress[address];
        if (!running || int(connections.size()) >= opt.MaxConnections ||
            fromAddress >= opt.MaxConnectionsPerAddress) {
            if (fromAddress == 0)
                perAddress.remove(address);
            ::close(fd);
            continue;
        }
        ++fromAddress;
        SetNoDelay(fd);
        // The descriptor stays blocking: the loop never waits on it (every read and write it
        // makes is MSG_DONTWAIT), and a lingering worker may sleep in recv, bounded by this.
        if (opt.WorkerLingerMs > 0) {
            const timeval linger{time_t(opt.WorkerLingerMs / 1000),
                                 suseconds_t(opt.WorkerLingerMs % 1000) * 1000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &linger, sizeof linger);
        }
        auto c = std::make_unique<Connection>();
        c->id = nextId++;
        c->fd = fd;
        c->peer.Address = address;
        c->timer = std::make_unique<QTimer>();
        c->timer->setSingleShot(true);
        const quint64 id = c->id;
        QObject::connect(c->timer.get(), &QTimer::timeout, context.get(), [this, id] {
            auto it = connections.find(id);
            if (it == connections.end())
                return;
            if (it->second->state == State::Busy)
                answerBusy(*it->second);
            else
                close(*it->second);
        });
        c->readable = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
        QObject::connect(c->readable.get(), &QSocketNotifier::activated, context.get(), [this, id] {
            auto it = connections.find(id);
            if (it != connections.end())
                onReadable(*it->second);
        });
        arm(*c, opt.FirstByteTimeoutMs);
        connections.emplace(id, std::move(c));
        ++connectionCount;
    }
}

void RemotingServer::Impl::arm(Connection& c, int ms)
{
    c.timer->start(std::max(1, ms));
}

void RemotingServer::Impl::onReadable(Connection& c)
{
    switch (c.state) {
    case State::Sniffing:
        sniff(c);
        return;
    case State::Reading:
        if (readPlain(c))
            parse(c);
        return;
    case State::Draining: {
        char sink[4096];
        for (;;) {
            const ssize_t n = ::recv(c.fd, sink, sizeof sink, MSG_DONTWAIT);
            if (n > 0 && (c.drained += n) <= MaxDrain)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            close(c); // the peer is done, or sends more than an answer is worth waiting for
            return;
        }
    }
    default:
        c.readable->setEnabled(false);
        return;
    }
}

void RemotingServer::Impl::sniff(Connection& c)
{
    char first = 0;
    const ssize_t n = ::recv(c.fd, &first, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n != 1) {
        close(c);
        return;
    }
    if (first == TlsHandshakeByte) {
        if (!tlsEnabled) {
            close(c);
            return;
        }
        startTls(c);
        return;
    }
    // The login text carries a password: other hosts must come through TLS.
    if (!c.peer.IsLocal()) {
        close(c);
        return;
    }
    c.state = State::Reading;
    c.protocol = first == FrameMagic[0] ? Protocol::Frames : Protocol::Http;
    if (readPlain(c))
        parse(c);
}

void RemotingServer::Impl::startTls(Connection& c)
{
    c.readable.reset();
    c.state = State::Handshake;
    arm(c, opt.FrameTimeoutMs);
    c.ssl = std::make_unique<QSslSocket>();
    c.ssl->setSslConfiguration(tls);
    // A busy connection leaves what it has not read in the kernel rather than in memory.
    c.ssl->setReadBufferSize(ReadChunk);
    const quint64 id = c.id;
    auto find = [this, id]() -> Connection* {
        auto it = connections.find(id);
        return it == connections.end() ? nullptr : it->second.get();
    };
    QObject::connect(c.ssl.get(), &QSslSocket::encrypted, context.get(), [this, find] {
        if (Connection* c = find()) {
            c->peer.Secure = true;
            c->state = State::Reading;
            arm(*c, opt.FirstByteTimeoutMs);
            readTls(*c);
        }
    });
    QObject::connect(c.ssl.get(), &QSslSocket::readyRead, context.get(), [this, find] {
        if (Connection* c = find(); c && c->state == State::Reading)
            readTls(*c);
    });
    QObject::connect(c.ssl.get(), &QSslSocket::disconnected, context.get(), [this, find] {
        if (Connection* c = find(); c && c->state != State::Busy)
            close(*c);
        else if (c)
            c->closeWhenIdle = true;
    });
    QObject::connect(c.ssl.get(), &QSslSocket::bytesWritten, context.get(), [this, find] {
        if (Connection* c = find(); c && c->state == State::Writing && c->ssl->bytesToWrite() == 0 &&
                                    c->ssl->encryptedBytesToWrite() == 0)
            afterWrite(*c);
    });
    if (!c.ssl->setSocketDescriptor(qintptr(c.fd))) {
        c.ssl.reset();
        close(c);
        return;
    }
    c.ssl->startServerEncryption();
}

// How much input the connection may buffer now: the message being read, or a header's worth.
qint64 RemotingServer::Impl::wanted(const Connection& c) const
{
    if (c.protocol == Protocol::Frames) {
        quint32 size = 0;
        if (CheckFrameHeader(c.in.constData(), c.in.size(), opt.Limits.MaxMessageSize, size) ==
            FrameCheck::Ok)
            return FrameHeaderSize + qint64(size);
        return FrameHeaderSize;
    }
    if (c.http.headerSize > 0)
        return c.http.headerSize + c.http.length;
    return MaxHttpHeader + 4;
}

// False when the connection was closed.
bool RemotingServer::Impl::readPlain(Connection& c)
{
    for (;;) {
        const qint64 room = std::max<qint64>(wanted(c) - c.in.size(), 0);
        if (room == 0) {
            c.readable->setEnabled(false); // the rest waits in the kernel until this one is answered
            return true;
        }
        const qint64 chunk = std::min(room, ReadChunk);
        const qsizetype at = c.in.size();
        c.in.resize(at + chunk);
        const ssize_t n = ::recv(c.fd, c.in.data() + at, size_t(chunk), MSG_DONTWAIT);
        c.in.resize(at + std::max<ssize_t>(n, 0));
        if (n > 0)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return true;
        close(c);
        return false;
    }
}

void RemotingServer::Impl::readTls(Connection& c)
{
    for (;;) {
        if (c.protocol == Protocol::Unknown) {
            char first = 0;
            if (c.ssl->peek(&first, 1) != 1)
                return;
            c.protocol = first == FrameMagic[0] ? Protocol::Frames : Protocol::Http;
        }
        const qint64 room = std::max<qint64>(wanted(c) - c.in.size(), 0);
        if (room == 0 || c.ssl->bytesAvailable() == 0)
            break;
        c.in += c.ssl->read(std::min(room, ReadChunk));
    }
    parse(c);
}

void RemotingServer::Impl::parse(Connection& c)
{
    if (c.protocol == Protocol::Frames)
        parseFrames(c);
    else if (c.protocol == Protocol::Http)
        parseHttp(c);
}

void RemotingServer::Impl::parseFrames(Connection& c)
{
    quint32 size = 0;
    switch (CheckFrameHeader(c.in.constData(), c.in.size(), opt.Limits.MaxMessageSize, size)) {
    case FrameCheck::NeedMore:
        if (c.in.isEmpty())
            armIdle(c);
        else if (!c.timer->isActive() || c.timer->interval() != opt.FrameTimeoutMs)
            arm(c, opt.FrameTimeoutMs); // a started frame must be complete in time
        return;
    case FrameCheck::BadMagic: // not our framing: no way to resynchronise
    case FrameCheck::TooLarge:
        close(c);
        return;
    case FrameCheck::Ok:
        break;
    }
    if (c.in.size() < FrameHeaderSize + qint64(size)) {
        if (c.timer->interval() != opt.FrameTimeoutMs)
            arm(c, opt.FrameTimeoutMs);
        if (c.readable)
            c.readable->setEnabled(true);
        return;
    }
    QByteArray payload = c.in.mid(FrameHeaderSize, size);
    c.in.remove(0, FrameHeaderSize + qint64(size));
    dispatch(c, std::move(payload), false);
}

void RemotingServer::Impl::parseHttp(Connection& c)
{
    if (c.http.headerSize == 0) {
        const qsizetype end = c.in.indexOf("\r\n\r\n");
        if (end < 0 || end + 4 > MaxHttpHeader) {
            if (end >= 0 || c.in.size() > MaxHttpHeader) {
                write(c, httpStatus(431, "Request Header Fields Too Large", true), true);
                return;
            }
            if (c.in.isEmpty())
                armIdle(c);
            else if (c.timer->interval() != opt.FrameTimeoutMs)
                arm(c, opt.FrameTimeoutMs);
            return;
        }
        c.http = parseHttpHeader(c.in.left(end + 4), opt.HttpPath.toUtf8(), opt.Limits.MaxMessageSize);
        c.continueSent = false;
        if (c.http.errorCode) {
            write(c, httpStatus(c.http.errorCode, c.http.errorText, true), true);
            return;
        }
        arm(c, opt.FrameTimeoutMs);
    }
    const qint64 total = c.http.headerSize + c.http.length;
    if (c.in.size() < total) {
        if (c.http.expectContinue && !c.continueSent) {
            c.continueSent = true;
            write(c, "HTTP/1.1 100 Continue\r\n\r\n", false);
            return;
        }
        if (c.timer->interval() != opt.FrameTimeoutMs)
            arm(c, opt.FrameTimeoutMs);
        if (c.readable)
            c.readable->setEnabled(true);
        return;
    }
    QByteArray body = c.in.mid(c.http.headerSize, c.http.length);
    c.in.remove(0, total);
    const bool closeAfter = c.http.close;
    c.http = {};
    dispatch(c, std::move(body), closeAfter);
}

// A request waits for a worker at most QueueDeadlineMs: then the loop answers it busy itself
// (a queue bound checked only when a worker comes free would still let a request wait as long
// as the workers ahead of it are held).
void RemotingServer::Impl::dispatch(Connection& c, QByteArray payload, bool httpClose)
{
    Dispatcher::CallHead head = dispatcher.PeekCall(payload, opt.Limits);
    c.state = State::Busy;
    arm(c, head.Slow && opt.SlowQueueDeadlineMs > 0 ? opt.SlowQueueDeadlineMs : opt.QueueDeadlineMs);
    c.taken = std::make_shared<std::atomic<bool>>(false);
    c.busyHttpClose = httpClose;
    c.busySessionId = head.SessionId;
    if (c.readable)
        c.readable->setEnabled(false);
    if (head.Slow && opt.AdmitSlow && !opt.AdmitSlow(slow.queued)) {
        answerBusy(c);
        return;
    }
    const quint64 id = c.id;
    const int fd = c.ssl ? -1 : c.fd;
    const bool frames = c.protocol == Protocol::Frames;
    const PeerInfo peer = c.peer;
    // A plain supertcp connection with nothing more buffered may keep its worker for the next
    // request (see nextFrame).
    const bool mayLinger = frames && fd >= 0 && c.in.isEmpty() && opt.WorkerLingerMs > 0;
    Lane& lane = head.Slow ? slow : fast;
    ++lane.queued;
    lane.pool->Start([this, &lane, taken = c.taken, id, fd, frames, peer, httpClose, mayLinger,
                      payload = std::move(payload), head = std::move(head)]() mutable {
        --lane.queued;
        if (taken->exchange(true))
            return; // answered busy by the loop; the connection is no longer this worker's
        const auto turnEnds =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(opt.WorkerLingerMs);
        QByteArray bytes;
        QByteArray unread;
        bool loggedIn = false;
        bool failed = false;
        try {
            for (;;) {
                QByteArray reply = dispatcher.Process(payload, std::move(head), peer, opt.Limits);
                payload = QByteArray();
                head = {};
                loggedIn = loggedIn || (reply.size() > 2 && quint8(reply[2]) == SessionIdSize);
                if (frames && fd >= 0) {
                    const FrameHead header(quint32(reply.size()));
                    const qint64 sent = sendFrameNow(fd, header, reply);
                    if (sent < 0) {
                        failed = true;
                    } else if (sent < FrameHeaderSize) {
                        bytes = QByteArray(header.bytes + sent, FrameHeaderSize - sent) + reply;
                    } else {
                        // What the socket did not take yet goes to the loop; dropping the sent
                        // front of an unshared array moves no bytes.
                        bytes = std::move(reply);
                        bytes.remove(0, sent - FrameHeaderSize);
                    }
                } else {
                    bytes = frames ? FrameHeader(quint32(reply.size())) + reply
                                   : httpStatus(200, "OK", httpClose, reply);
                }
                if (fd >= 0 && !frames) {
                    const qint64 sent = sendNow(fd, bytes.constData(), bytes.size());
                    if (sent < 0)
                        failed = true;
                    else
                        bytes.remove(0, sent);
                }
                if (failed || !mayLinger || !bytes.isEmpty() ||
                    !nextFrame(fd, lane, turnEnds, payload, head, unread))
                    break;
            }
        } catch (...) {
            failed = true; // no memory even for the reply: this connection ends, the server goes on
        }
        onLoop([this, id, bytes = std::move(bytes), unread = std::move(unread), loggedIn, httpClose,
                failed]() mutable {
            finished(id, std::move(bytes), std::move(unread), loggedIn, httpClose, failed);
        });
    });
}

// A client that calls again at once would otherwise pay two thread hand-overs per call (loop to
// worker, worker back to loop): the worker waits a moment for the next frame itself and runs it
// when it arrives whole and small. Whatever else it read goes back to the loop as input.
//
// While requests of its lane wait for a worker, a worker keeps a connection only for the rest of
// its turn (WorkerLingerMs from when it took the connection up): the others wait at most that
// long and one call more, and clients calling in a row still pay for a hand-over only once a
// turn instead of on every call when there are more of them than workers. Only a call of its
// own lane is taken (a login must not take a thread of the others).
bool RemotingServer::Impl::nextFrame(int fd, const Lane& lane, std::chrono::steady_clock::time_point turnEnds,
                                     QByteArray& payload, Dispatcher::CallHead& head, QByteArray& unread)
{
    constexpr qint64 MaxLingerRead = 64 * 1024;
    if (!running)
        return false;
    // With a thread of the lane idle, no request can be kept waiting by this one: it sleeps in
    // recv itself (one system call instead of a poll and a read), bounded by the socket's receive
    // timeout, which the kernel's tick may stretch to a few milliseconds. Otherwise it waits to
    // the microsecond in ppoll.
    const bool spare = lane.queued == 0 && lane.pool->HasIdleThread();
    if (!spare) {
        auto wait = std::chrono::nanoseconds(std::chrono::milliseconds(opt.WorkerLingerMs));
        if (lane.queued > 0) {
            wait = turnEnds - std::chrono::steady_clock::now();
            if (wait.count() <= 0)
                return false;
        }
        pollfd p{fd, POLLIN, 0};
        const timespec timeout{time_t(wait.count() / 1000000000), long(wait.count() % 1000000000)};
        if (::ppoll(&p, 1, &timeout, nullptr) <= 0)
            return false;
    }
    thread_local std::vector<char> buffer(MaxLingerRead);
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), spare ? 0 : MSG_DONTWAIT);
    if (n <= 0)
        return false; // nothing after all, or the end: the loop sees the same
    quint32 size = 0;
    if (CheckFrameHeader(buffer.data(), n, opt.Limits.MaxMessageSize, size) == FrameCheck::Ok &&
        n == FrameHeaderSize + qint64(size)) {
        payload = QByteArray(buffer.data() + FrameHeaderSize, qsizetype(size));
        head = dispatcher.PeekCall(payload, opt.Limits);
        if (head.Slow == (&lane == &slow))
            return true;
        payload = QByteArray();
        head = {};
    }
    unread = QByteArray(buffer.data(), qsizetype(n));
    return false;
}

void RemotingServer::Impl::answerBusy(Connection& c)
{
    if (!c.taken || c.taken->exchange(true))
        return; // a worker has it: its answer comes when it is done
    c.state = State::Reading;
    if (c.closeWhenIdle || !running) {
        close(c);
        return;
    }
    Reply busy;
    busy.Kind = ReplyKind::Exception;
    busy.ExceptionClass = opt.BusyExceptionClass;
    busy.Message = opt.BusyMessage;
    busy.SessionId = c.busySessionId;
    QByteArray busyReply;
    try {
        busyReply = EncodeReply(busy);
    } catch (...) {
        close(c); // no memory even for this answer
        return;
    }
    const bool frames = c.protocol == Protocol::Frames;
    write(c,
          frames ? FrameHeader(quint32(busyReply.size())) + busyReply
                 : httpStatus(200, "OK", c.busyHttpClose, busyReply),
          !frames && c.busyHttpClose);
}

void RemotingServer::Impl::finished(quint64 id, QByteArray rest, QByteArray unread, bool loggedIn,
                                    bool closeAfter, bool failed)
{
    auto it = connections.find(id);
    if (it == connections.end())
        return;
    Connection& c = *it->second;
    c.state = State::Reading;
    if (!unread.isEmpty())
        c.in = std::move(unread); // empty before: a worker lingers only on a connection with no input left
    c.loggedIn = c.loggedIn || loggedIn;
    if (failed || c.closeWhenIdle || !running) {
        close(c);
        return;
    }
    if (!rest.isEmpty() || closeAfter) {
        write(c, std::move(rest), closeAfter);
        return;
    }
    afterWrite(c);
}

void RemotingServer::Impl::write(Connection& c, QByteArray bytes, bool closeAfter)
{
    c.closeAfterWrite = closeAfter;
    c.state = State::Writing;
    if (c.readable)
        c.readable->setEnabled(false);
    arm(c, opt.FrameTimeoutMs);
    if (c.ssl) {
        c.ssl->write(bytes);
        if (c.ssl->bytesToWrite() == 0 && c.ssl->encryptedBytesToWrite() == 0)
            afterWrite(c);
        return;
    }
    c.out = std::move(bytes);
    onWritable(c);
}

void RemotingServer::Impl::onWritable(Connection& c)
{
    const qint64 sent = sendNow(c.fd, c.out.constData(), c.out.size());
    if (sent < 0) {
        close(c);
        return;
    }
    c.out.remove(0, sent);
    if (!c.out.isEmpty()) {
        if (!c.writable) {
            c.writable = std::make_unique<QSocketNotifier>(qintptr(c.fd), QSocketNotifier::Write);
            const quint64 id = c.id;
            QObject::connect(c.writable.get(), &QSocketNotifier::activated, context.get(), [this, id] {
                auto it = connections.find(id);
                if (it != connections.end() && it->second->state == State::Writing)
                    onWritable(*it->second);
            });
        }
        c.writable->setEnabled(true);
        return;
    }
    if (c.writable)
        c.writable->setEnabled(false);
    afterWrite(c);
}

void RemotingServer::Impl::afterWrite(Connection& c)
{
    if (c.closeAfterWrite) {
        closeGently(c);
        return;
    }
    c.state = State::Reading;
    if (c.ssl) {
        armIdle(c);
        readTls(c);
        return;
    }
    c.readable->setEnabled(true);
    armIdle(c);
    parse(c); // a request already buffered
}

void RemotingServer::Impl::closeGently(Connection& c)
{
    if (c.ssl) {
        c.ssl->disconnectFromHost(); // flushes, then "disconnected" closes it
        arm(c, LingerMs);
        c.state = State::Draining;
        return;
    }
    // Bytes of the peer left unread would turn the close into a reset that can destroy an error
    // answer still on its way: read and drop them for a moment first.
    ::shutdown(c.fd, SHUT_WR);
    c.state = State::Draining;
    c.in.clear();
    c.readable->setEnabled(true);
    arm(c, LingerMs);
}

void RemotingServer::Impl::close(Connection& c)
{
    if (c.state == State::Busy) {
        // The worker owns the socket until it reports back.
        c.closeWhenIdle = true;
        if (!c.ssl)
            ::shutdown(c.fd, SHUT_RDWR);
        return;
    }
    const quint64 id = c.id;
    auto it = perAddress.find(c.peer.Address);
    if (it != perAddress.end() && --*it <= 0)
        perAddress.erase(it);
    c.readable.reset();
    c.writable.reset();
    c.timer.reset();
    if (c.ssl) {
        c.ssl->abort();
        QSslSocket* ssl = c.ssl.release();
        ssl->disconnect(context.get());
        ssl->deleteLater(); // it may be inside one of its own signals now
    } else {
        ::close(c.fd);
    }
    connections.erase(id);
    --connectionCount;
}

void RemotingServer::Impl::closeAll()
{
    acceptor.reset();
    std::vector<quint64> ids;
    for (const auto& [id, c] : connections)
        ids.push_back(id);
    for (quint64 id : ids) {
        auto it = connections.find(id);
        if (it != connections.end())
            close(*it->second);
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
    // Every connection is a descriptor: take what the system allows rather than the shell's 1,024.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    d->bindAndListen();
    d->running = true;
    const int workers = d->opt.Workers > 0 ? d->opt.Workers : std::max(4, 2 * QThread::idealThreadCount());
    d->fast.pool = std::make_unique<WorkerPool>(workers, QStringLiteral("remoting-worker"));
    d->slow.pool = std::make_unique<WorkerPool>(d->opt.SlowWorkers > 0 ? d->opt.SlowWorkers : workers,
                                                QStringLiteral("remoting-login"));
    d->thread = std::make_unique<QThread>();
    d->thread->setObjectName(QStringLiteral("remoting-loop"));
    d->context = std::make_unique<QObject>();
    d->context->moveToThread(d->thread.get());
    d->thread->start();
    d->onLoop(
        [this] {
            d->acceptor = std::make_unique<QSocketNotifier>(qintptr(d->listenFd), QSocketNotifier::Read);
            QObject::connect(d->acceptor.get(), &QSocketNotifier::activated, d->context.get(),
                             [this] { d->acceptAll(); });
        },
        Qt::BlockingQueuedConnection);
}

void RemotingServer::Stop()
{
    if (!d->running.exchange(false))
        return;
    // Shut every socket so that busy workers finish at once, let them report, then close.
    d->onLoop([this] { d->closeAll(); }, Qt::BlockingQueuedConnection);
    d->fast.pool->WaitForDone();
    d->slow.pool->WaitForDone();
    d->onLoop(
        [this] {
            d->closeAll();
            d->context->moveToThread(nullptr);
        },
        Qt::BlockingQueuedConnection);
    d->thread->quit();
    d->thread->wait();
    d->connections.clear();
    d->perAddress.clear();
    d->context.reset();
    d->thread.reset();
    d->fast.pool.reset();
    d->slow.pool.reset();
    ::close(d->listenFd);
    d->listenFd = -1;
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
    return d->connectionCount;
}

} // namespace remoting
