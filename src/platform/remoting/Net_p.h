#pragma once
// Internal: blocking socket helpers with deadlines, the byte stream the server reads a
// connection through (plain or TLS), and the supertcp frame header.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

class QSslSocket;

namespace remoting::net {

constexpr char FrameMagic[4] = {'O', 'Z', 'R', 'P'};
constexpr int FrameHeaderSize = 8; // magic + u32 little-endian payload length

QByteArray FrameHeader(quint32 payloadSize);

// The one reader of a supertcp frame header, for the client channel and the server alike.
enum class FrameCheck { NeedMore, Ok, BadMagic, TooLarge };
FrameCheck CheckFrameHeader(const char* data, qint64 available, qint64 maxPayload, quint32& payloadSize);

class Deadline
{
public:
    explicit Deadline(int ms) : m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
    int RemainingMs() const;
    bool Expired() const { return RemainingMs() <= 0; }

private:
    std::chrono::steady_clock::time_point m_end;
};

// "localhost" or a literal loopback address.
bool IsLocalHost(const QString& host);

enum class IoResult { Ok, Timeout, Closed, Error };

// Plain file-descriptor helpers (the descriptor stays blocking; waits use poll).
IoResult WaitReadable(int fd, int timeoutMs);
IoResult ReadFully(int fd, char* buf, qint64 n, const Deadline& deadline);
IoResult WriteFully(int fd, const char* buf, qint64 n, const Deadline& deadline);
// Why a connect failed: the kind the user is told, and the system's error number.
struct ConnectError
{
    enum Kind { None, Refused, UnknownHost, Unreachable, Timeout, Other } What = None;
    int Errno = 0;
};
// Connects with a timeout; returns the descriptor or -1 with `error` set.
int ConnectTcp(const QString& host, quint16 port, int timeoutMs, ConnectError& error);
void SetNoDelay(int fd);
// True when the peer closed the link or sent something unexpected (an idle client link must
// have nothing to read).
bool IsStale(int fd);

// The server's view of one connection: a plain descriptor or TLS on top of it.
class Stream
{
public:
    virtual ~Stream() = default;
    // Up to `max` bytes; Ok with n > 0, or Timeout/Closed/Error.
    virtual IoResult Read(char* buf, qint64 max, qint64& n, int timeoutMs) = 0;
    virtual IoResult Write(const char* buf, qint64 n, int timeoutMs) = 0;
    virtual bool Secure() const = 0;
};

std::unique_ptr<Stream> MakePlainStream(int fd);
// Takes over `ssl` (already encrypted).
std::unique_ptr<Stream> MakeTlsStream(std::unique_ptr<QSslSocket> ssl);

// A buffered reader over a Stream with deadlines.
class BufferedStream
{
public:
    explicit BufferedStream(std::unique_ptr<Stream> s) : m_stream(std::move(s)) {}
    Stream& Raw() { return *m_stream; }
    // Makes at least `n` bytes available (n <= buffer limit of the caller's choosing).
    IoResult Fill(qint64 n, const Deadline& d);
    // Fills until "\r\n\r\n" is buffered; Error when `limit` bytes pass without it.
    IoResult FillUntilHeaderEnd(qint64 limit, const Deadline& d, qint64& headerEnd);
    QByteArray Take(qint64 n);
    void Skip(qint64 n); // drops n buffered bytes
    // Takes exactly `n` bytes: the buffered ones, then the rest read straight into the result
    // (a large reply is neither copied from chunk to chunk nor out of the buffer again).
    IoResult Read(qint64 n, QByteArray& out, const Deadline& d);
    qint64 Buffered() const { return m_buffer.size() - m_pos; }
    const char* Peek() const { return m_buffer.constData() + m_pos; }

private:
    IoResult readMore(const Deadline& d);
    std::unique_ptr<Stream> m_stream;
    QByteArray m_buffer;
    qint64 m_pos = 0;
};

} // namespace remoting::net
