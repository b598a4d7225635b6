/*
 * Socket plumbing for the remoting links: supertcp frames are an 8-byte header (magic, then a
 * little-endian payload length) followed by the payload, and every wait is bounded by a Deadline.
 * Waits go through poll or a socket receive timeout in slices from CallWaitSliceMs, calling
 * CallWaitTick after each empty slice. Descriptors stay blocking, and each recv or send asks for
 * MSG_DONTWAIT so it returns at once when nothing is ready. ConnectTcp opens such a descriptor,
 * and a Stream reads it plainly or over TLS. BufferedStream keeps a growing buffer and a read
 * position over a Stream, from which callers take exact byte counts or header blocks.
 */
#include "platform/remoting/Net_p.h"

#include "platform/remoting/CallWait.h"

#include "platform/rtl/HeapTuning.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QtEndian>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace remoting::net {

// Example: a 300-byte payload gives the magic followed by 2C 01 00 00.
QByteArray FrameHeader(quint32 payloadSize)
{
    QByteArray h(FrameMagic, 4);
    const quint32 le = qToLittleEndian(payloadSize);
    h.append(reinterpret_cast<const char*>(&le), 4);
    return h;
}

// payloadSize is written only once the magic matches, and it is set even when the result is
// TooLarge. Fewer than FrameHeaderSize bytes gives NeedMore without looking at the magic.
FrameCheck CheckFrameHeader(const char* data, qint64 available, qint64 maxPayload, quint32& payloadSize)
{
    if (available < FrameHeaderSize)
        return FrameCheck::NeedMore;
    if (std::memcmp(data, FrameMagic, 4) != 0)
        return FrameCheck::BadMagic;
    payloadSize = qFromLittleEndian<quint32>(data + 4);
    return qint64(payloadSize) > maxPayload ? FrameCheck::TooLarge : FrameCheck::Ok;
}

// A deadline already passed gives 0. The cap of 2^30 ms keeps the count inside an int. Example:
// 0.3 ms left rounds up to 1, not down to 0.
int Deadline::RemainingMs() const
{
    // Rounded up: a wait made of several slices, each taking what is left, never ends early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : int(std::min<qint64>(left.count(), 1 << 30));
}

// No name lookup is made, so only the literal "localhost" in any case, or an address literal in
// the loopback range, counts. Any other name, even one that resolves to loopback, gives false.
bool IsLocalHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress a;
    return a.setAddress(host) && a.isLoopback();
}

// A negative timeoutMs waits without end, and the deadline is then never consulted. Ok means poll
// reported any event on the descriptor, which includes an error or a hang-up, so the recv or send
// that follows is what reports the failure. An interrupted poll (EINTR) is simply retried.
static IoResult waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    const Deadline deadline(std::max(0, timeoutMs));
    for (;;) {
        // A client call wakes up once to show that it waits (CallWait.h); nothing else runs.
        const int left = timeoutMs < 0 ? -1 : deadline.RemainingMs();
        const int r = ::poll(&p, 1, CallWaitSliceMs(left));
        if (r > 0)
            return IoResult::Ok;
        if (r == 0) {
            CallWaitTick();
            // The deadline is checked only after an empty slice. With a timeout of 0 this means
            // one poll is made, and then Timeout is returned.
            if (timeoutMs >= 0 && deadline.Expired())
                return IoResult::Timeout;
            continue;
        }
        if (errno != EINTR)
            return IoResult::Error;
    }
}

IoResult WaitReadable(int fd, int timeoutMs)
{
    return waitFor(fd, POLLIN, timeoutMs);
}

// Succeeds only when all n bytes have arrived. Closed can come partway through, with the bytes
// read so far left in buf. The one deadline covers every wait, so the total time is bounded and
// not just each wait. n of 0 returns Ok at once.
IoResult ReadFully(int fd, char* buf, qint64 n, const Deadline& deadline)
{
    qint64 done = 0;
    while (done < n) {
        const ssize_t r = ::recv(fd, buf + done, size_t(n - done), MSG_DONTWAIT);
        if (r > 0) {
            done += r;
            continue;
        }
        if (r == 0)
            return IoResult::Closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return IoResult::Error;
        // Once the deadline has passed, RemainingMs gives 0, so this becomes a single poll that
        // reports Timeout.
        const IoResult w = waitFor(fd, POLLIN, deadline.RemainingMs());
        if (w != IoResult::Ok)
            return w;
    }
    return IoResult::Ok;
}

// MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE signal that would
// end the process. A send that returns 0 just loops again.
IoResult WriteFully(int fd, const char* buf, qint64 n, const Deadline& deadline)
{
    qint64 done = 0;
    while (done < n) {
        const ssize_t r = ::send(fd, buf + done, size_t(n - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r >= 0) {
            done += r;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EPIPE || errno == ECONNRESET)
            return IoResult::Closed;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return IoResult::Error;
        const IoResult w = waitFor(fd, POLLOUT, deadline.RemainingMs());
        if (w != IoResult::Ok)
            return w;
    }
    return IoResult::Ok;
}

// Turns off Nagle's algorithm so a small frame is sent at once instead of waiting to be coalesced.
// A failure of setsockopt is ignored.
void SetNoDelay(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

static ConnectError ErrorOf(int err)
{
    switch (err) {
    case ECONNREFUSED:
        return {ConnectError::Refused, err};
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
        return {ConnectError::Unreachable, err};
    case ETIMEDOUT:
        return {ConnectError::Timeout, err};
    default:
        return {ConnectError::Other, err};
    }
}

int ConnectTcp(const QString& host, quint16 port, int timeoutMs, ConnectError& error)
{
    error = {};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const QByteArray h = host.toUtf8();
    const QByteArray p = QByteArray::number(port);
    const int gai = ::getaddrinfo(h.constData(), p.constData(), &hints, &list);
    if (gai != 0) {
        // EAI_SYSTEM means the failure is held in errno. Every other resolver failure is reported
        // as UnknownHost.
        error = gai == EAI_SYSTEM ? ErrorOf(errno) : ConnectError{ConnectError::UnknownHost, 0};
        return -1;
    }
    // One deadline covers every address tried, so a host with several addresses still gets
    // timeoutMs in total.
    const Deadline deadline(timeoutMs);
    int fd = -1;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        // The socket is non-blocking so connect can be bounded by the deadline. CLOEXEC keeps the
        // descriptor from being inherited across exec.
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0)
            continue;
        int r = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        // EINPROGRESS means the connect goes on in the background. POLLOUT signals that it has
        // finished, whether it succeeded or failed, and SO_ERROR tells which. A timeout stops the
        // search entirely instead of trying the next address.
        if (r < 0 && errno == EINPROGRESS) {
            const IoResult w = waitFor(fd, POLLOUT, deadline.RemainingMs());
            if (w == IoResult::Timeout) {
                error = {ConnectError::Timeout, ETIMEDOUT};
                ::close(fd);
                fd = -1;
                break;
            }
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            r = err == 0 ? 0 : -1;
            // The connect's own error is put into errno so that ErrorOf below reports it.
            errno = err;
        }
        if (r == 0) {
            // The descriptor goes back to blocking, as PlainStream's bounded blocking recv relies
            // on.
            const int flags = ::fcntl(fd, F_GETFL);
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            SetNoDelay(fd);
            break;
        }
        // Each failed address overwrites the error, so the caller sees why the last attempt
        // failed.
        error = ErrorOf(errno);
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(list);
    return fd;
}

// Polls without waiting. Any readiness, or a failure of poll itself, counts as stale.
bool IsStale(int fd)
{
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, 0);
    return r != 0; // readable (EOF or stray bytes), error or hang-up
}

namespace {

// The client's end of a supertcp link: a blocking descriptor. A read sleeps in recv itself
// (one system call instead of a poll and a read; calls on a virtual machine pay dearly for each)
// with the socket's receive timeout as its bound. The timeout is set only when the wait's slice
// is shorter than the one set: a timer may fire a tick late, which a call's deadline and the wait
// notice can afford.
class PlainStream : public Stream
{
public:
    explicit PlainStream(int fd) : m_fd(fd) {}
    // Returns as soon as any bytes arrive, up to max. When a slice is non-zero and the socket
    // accepts it as a receive timeout, recv blocks for at most that slice. Otherwise recv is
    // non-blocking and waiting falls to poll. A negative timeoutMs means no deadline.
    IoResult Read(char* buf, qint64 max, qint64& n, int timeoutMs) override
    {
        const Deadline deadline(std::max(0, timeoutMs));
        for (;;) {
            const int slice = CallWaitSliceMs(timeoutMs < 0 ? -1 : deadline.RemainingMs());
            const int flags = slice == 0 || !receiveTimeout(slice) ? MSG_DONTWAIT : 0;
            const ssize_t r = ::recv(m_fd, buf, size_t(max), flags);
            if (r > 0) {
                n = r;
                return IoResult::Ok;
            }
            if (r == 0)
                return IoResult::Closed;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return IoResult::Error;
            // Reached only when the socket refused the receive timeout. waitFor then waits the
            // rest of the time, slicing and ticking by itself.
            if (flags == MSG_DONTWAIT && slice != 0) {
                const IoResult w = waitFor(m_fd, POLLIN, timeoutMs < 0 ? -1 : deadline.RemainingMs());
                if (w != IoResult::Ok)
                    return w;
                continue;
            }
            // A blocking recv that ran out its receive timeout arrives here with EAGAIN, as does a
            // non-blocking one when the slice is 0.
            CallWaitTick();
            if (timeoutMs >= 0 && deadline.Expired())
                return IoResult::Timeout;
        }
    }
    IoResult Write(const char* buf, qint64 n, int timeoutMs) override
    {
        return WriteFully(m_fd, buf, n, Deadline(timeoutMs));
    }
    bool Secure() const override { return false; }

private:
    // Bounds a blocking recv by at most sliceMs (negative: no bound); false when the socket
    // cannot take the bound (the caller then polls).
    bool receiveTimeout(int sliceMs)
    {
        // For no bound, the socket must have no timeout set. For a positive slice, a timeout
        // already set that is no longer than the slice is kept, which saves a system call.
        // Example: 100 ms is set and the slice is 250, so the set timeout fits and recv wakes
        // after 100 ms. If the slice is 50, the timeout is set to 50.
        const bool fits = sliceMs < 0 ? m_timeoutMs == 0 : m_timeoutMs > 0 && m_timeoutMs <= sliceMs;
        if (fits)
            return true;
        // A zero timeval in SO_RCVTIMEO means recv blocks without limit.
        const int ms = std::max(0, sliceMs); // 0: no bound
        // Example: 1500 ms becomes 1 s and 500000 µs.
        const timeval tv{time_t(ms / 1000), suseconds_t(ms % 1000) * 1000};
        if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
            return false;
        m_timeoutMs = ms;
        return true;
    }

    int m_fd;
    int m_timeoutMs = 0; // the socket's receive timeout now; 0: none (a new socket's)
};

// Waits through QSslSocket's own blocking waits, a slice at a time, calling CallWaitTick after
// each empty one.
class TlsStream : public Stream
{
public:
    explicit TlsStream(std::unique_ptr<QSslSocket> s) : m_ssl(std::move(s)) {}
    IoResult Read(char* buf, qint64 max, qint64& n, int timeoutMs) override
    {
        // The deadline comes straight from timeoutMs, so a timeout of 0 or less expires after the
        // first empty wait.
        const Deadline d(timeoutMs);
        while (m_ssl->bytesAvailable() == 0) {
            if (m_ssl->state() != QAbstractSocket::ConnectedState)
                return IoResult::Closed;
            // The floor of 1 ms keeps every wait at least one millisecond long.
            if (!m_ssl->waitForReadyRead(std::max(1, CallWaitSliceMs(d.RemainingMs())))) {
                CallWaitTick();
                // Only a timeout while the socket is still connected means "nothing yet". Every
                // other failure is reported as Closed.
                if (m_ssl->error() == QAbstractSocket::SocketTimeoutError &&
                    m_ssl->state() == QAbstractSocket::ConnectedState) {
                    if (d.Expired())
                        return IoResult::Timeout;
                    continue;
                }
                return IoResult::Closed;
            }
        }
        // Takes only the decrypted bytes already available, up to max.
        n = m_ssl->read(buf, max);
        return n > 0 ? IoResult::Ok : IoResult::Closed;
    }
    IoResult Write(const char* buf, qint64 n, int timeoutMs) override
    {
        // write must accept all n bytes into the socket's buffer. The loop below then waits until
        // both the plaintext and the encrypted queues have drained.
        if (m_ssl->write(buf, n) != n)
            return IoResult::Error;
        const Deadline d(timeoutMs);
        while (m_ssl->encryptedBytesToWrite() > 0 || m_ssl->bytesToWrite() > 0) {
            if (!m_ssl->waitForBytesWritten(std::max(1, CallWaitSliceMs(d.RemainingMs())))) {
                CallWaitTick();
                // Here the deadline is checked before the error kind, so a write that runs out of
                // time gives Timeout even if the socket has also failed.
                if (d.Expired())
                    return IoResult::Timeout;
                if (m_ssl->error() == QAbstractSocket::SocketTimeoutError &&
                    m_ssl->state() == QAbstractSocket::ConnectedState)
                    continue;
                return IoResult::Closed;
            }
        }
        return IoResult::Ok;
    }
    bool Secure() const override { return true; }

private:
    std::unique_ptr<QSslSocket> m_ssl;
};

} // namespace

std::unique_ptr<Stream> MakePlainStream(int fd)
{
    return std::make_unique<PlainStream>(fd);
}
std::unique_ptr<Stream> MakeTlsStream(std::unique_ptr<QSslSocket> ssl)
{
    return std::make_unique<TlsStream>(std::move(ssl));
}

// The buffer is reset only when all of it has been consumed. The buffer grows by one chunk, the
// stream reads into that tail, and the buffer is trimmed back to what arrived. On failure nothing
// is added. Example: 100 bytes unread at position 0 grow to 16484, a read of 300 arrives, and the
// size ends at 400.
IoResult BufferedStream::readMore(const Deadline& d)
{
    constexpr qint64 Chunk = 16384;
    if (m_pos > 0 && m_pos == m_buffer.size()) {
        m_buffer.resize(0); // keeps the allocation for the next reply
        m_pos = 0;
    }
    // Straight into the buffer's free end: no copy from a chunk on the stack.
    const qint64 at = m_buffer.size();
    m_buffer.resize(at + Chunk);
    qint64 n = 0;
    const IoResult r = m_stream->Read(m_buffer.data() + at, Chunk, n, d.RemainingMs());
    m_buffer.resize(at + (r == IoResult::Ok ? n : 0));
    return r;
}

// Reads until at least n unread bytes are buffered. It may buffer more, since each read takes up
// to a whole chunk.
IoResult BufferedStream::Fill(qint64 n, const Deadline& d)
{
    while (Buffered() < n) {
        const IoResult r = readMore(d);
        if (r != IoResult::Ok)
            return r;
    }
    return IoResult::Ok;
}

// Each pass rescans all unread bytes. headerEnd counts from Peek() and includes the blank line.
// Example: unread "GET / HTTP/1.1\r\n\r\nbody" gives 18. The limit is checked after the search, so
// a header that ends right at the limit is still found.
IoResult BufferedStream::FillUntilHeaderEnd(qint64 limit, const Deadline& d, qint64& headerEnd)
{
    for (;;) {
        const qint64 at = m_buffer.indexOf("\r\n\r\n", m_pos);
        if (at >= 0) {
            headerEnd = at + 4 - m_pos;
            return IoResult::Ok;
        }
        if (Buffered() > limit)
            return IoResult::Error;
        const IoResult r = readMore(d);
        if (r != IoResult::Ok)
            return r;
    }
}

// If the request is already buffered (which includes n of 0), it is copied out of the buffer.
// Otherwise the buffer is emptied into the result, so those bytes count as consumed even if a
// later read fails and leaves out only partly filled. Each read asks for no more than what is
// still missing, so bytes past this message stay unread in the stream.
IoResult BufferedStream::Read(qint64 n, QByteArray& out, const Deadline& d)
{
    if (Buffered() >= n) {
        out = Take(n);
        return IoResult::Ok;
    }
    out = QByteArray(n, Qt::Uninitialized);
    rtl::AdviseHugePages(out.data(), std::size_t(n)); // a large reply: a table's rows
    qint64 done = Buffered();
    std::memcpy(out.data(), Peek(), std::size_t(done));
    m_buffer.clear();
    m_pos = 0;
    while (done < n) {
        qint64 got = 0;
        const IoResult r = m_stream->Read(out.data() + done, n - done, got, d.RemainingMs());
        if (r != IoResult::Ok)
            return r;
        done += got;
    }
    return IoResult::Ok;
}

// The caller must ensure n <= Buffered().
QByteArray BufferedStream::Take(qint64 n)
{
    QByteArray out(Peek(), qsizetype(n));
    Skip(n);
    return out;
}

// Once everything has been consumed, the position resets. A buffer over 64 KiB is freed, and a
// smaller one is kept. When the consumed front passes 1 MiB, it is dropped so a buffer that is
// never fully drained does not grow without end.
void BufferedStream::Skip(qint64 n)
{
    m_pos += n;
    if (m_pos == m_buffer.size()) {
        // An empty buffer keeps a small allocation for the next reply, not a large one.
        if (m_buffer.capacity() > 4 * 16384)
            m_buffer.clear();
        else
            m_buffer.resize(0);
        m_pos = 0;
    } else if (m_pos > (1 << 20)) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
}

} // namespace remoting::net
