/*
 * Feeds a running remoting server malformed binary frames and HTTP requests over raw loopback
 * sockets, and checks that each bad connection is either dropped or answered with an HTTP error.
 * Meanwhile a well-behaved client, a framed but undecodable payload and the server itself must
 * keep working. connectTo opens the socket, exchange writes one request and drains the reply until
 * the server closes, and frame builds the binary header: 'OZRP' plus a little-endian declared
 * length. A second test pins the HTTP header limit at exactly 16 KiB and rejects repeated
 * Content-Length headers.
 */
#include "platform/remoting/Net_p.h"
#include "tests/platform/remoting/TestServer.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace remoting;
using namespace remotingtest;

namespace {

// Blocking IPv4 socket to 127.0.0.1. A failed connect is recorded as a test failure, but the
// descriptor is still returned.
int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

// Sends `bytes`, then reads until the server closes the link (or 64 KiB arrive).
QByteArray exchange(quint16 port, const QByteArray& bytes, bool halfClose = false)
{
    const int fd = connectTo(port);
    if (!bytes.isEmpty()) {
        // MSG_NOSIGNAL turns a write to a connection the server already closed into an error
        // return instead of a SIGPIPE that would end the test process.
        EXPECT_EQ(::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), bytes.size());
    }
    // Half-closing lets the server see end of input while a frame or body is still incomplete.
    if (halfClose)
        ::shutdown(fd, SHUT_WR);
    QByteArray got;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Stops on end of stream or error (n <= 0), or once more than 64 KiB have arrived. The
        // size check runs before appending, so one more 4 KiB buffer can still be added past the
        // limit.
        if (n <= 0 || got.size() > 65536)
            break;
        got.append(buf, n);
    }
    ::close(fd);
    return got;
}

// The declared length need not match the payload, which lets cases send lying lengths:
// frame("abc", 100) claims 100 bytes but carries 3.
QByteArray frame(const QByteArray& payload, quint32 declared)
{
    QByteArray f("OZRP", 4);
    const quint32 le = qToLittleEndian(declared);
    f.append(reinterpret_cast<const char*>(&le), 4);
    return f + payload;
}

} // namespace

TEST(RemotingServerInput, BadBytesCloseOnlyTheirOwnConnection)
{
    ServerOptions options;
    options.FirstByteTimeoutMs = 100; // a client that sends nothing is dropped soon
    options.FrameTimeoutMs = 200;
    TestServer server(options);
    const quint16 port = server.server->Port();

    // A well-behaved client holds its link through all of it.
    Client client(server.url(QStringLiteral("supertcp")));
    // Connects before the bad cases run, so the same link can later be shown to have survived
    // them.
    client.echo({});

    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool halfClose;
        // Expected start of the server's reply; empty means the server must close the connection
        // without sending anything.
        const char* expectStart;
    };
    const QList<Case> cases = {
        {"garbage", QByteArray("\x00\x13garbage\xff", 10), false, ""},
        {"bad magic",
         QByteArray("OZXX\x04\x00\x00\x00"
                    "abcd",
                    12),
         false, ""},
        {"oversized length prefix", frame({}, 0xfffffff0u), false, ""},
        {"truncated frame", frame("abc", 100), true, ""},
        {"silent client", QByteArray(), false, ""},
        {"http garbage", QByteArray("POST\r\n\r\n"), false, "HTTP/1.1 400"},
        {"http wrong path", QByteArray("POST /etc/passwd HTTP/1.1\r\nContent-Length: 0\r\n\r\n"), false,
         "HTTP/1.1 404"},
        {"http get", QByteArray("GET /bin HTTP/1.1\r\n\r\n"), false, "HTTP/1.1 405"},
        {"http oversized body", QByteArray("POST /bin HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n"),
         false, "HTTP/1.1 413"},
        {"http chunked", QByteArray("POST /bin HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"), false,
         "HTTP/1.1 411"},
        {"http endless header", QByteArray("POST /bin HTTP/1.1\r\nX: ") + QByteArray(40000, 'a'), false,
         "HTTP/1.1 431"},
        {"http truncated body", QByteArray("POST /bin HTTP/1.1\r\nContent-Length: 50\r\n\r\nabc"), true, ""},
    };
    // Each exchange returns only after the server closes the link (or 64 KiB arrive), so every
    // case also checks that the server drops the offending connection.
    for (const Case& c : cases) {
        const QByteArray got = exchange(port, c.bytes, c.halfClose);
        if (*c.expectStart)
            EXPECT_TRUE(got.startsWith(c.expectStart)) << c.what << ": " << got.left(40).toStdString();
        else
            EXPECT_TRUE(got.isEmpty()) << c.what;
    }

    // A well-framed payload that is not a message gets an exception reply, and the link stays.
    const int fd = connectTo(port);
    for (int i = 0; i < 2; ++i) {
        // A 5-byte payload whose declared length matches, so it frames correctly but does not
        // decode as a message. It is sent twice on one connection to show the link stays open
        // after the exception reply.
        const QByteArray f = frame(QByteArray("\x01\x01\x00zz", 5), 5);
        ASSERT_EQ(::send(fd, f.constData(), size_t(f.size()), MSG_NOSIGNAL), f.size());
        QByteArray header(8, '\0');
        // MSG_WAITALL blocks until the full 8-byte reply header arrives; bytes 4..7 hold the
        // little-endian payload length, laid out as in frame.
        ASSERT_EQ(::recv(fd, header.data(), 8, MSG_WAITALL), 8);
        const quint32 len = qFromLittleEndian<quint32>(header.constData() + 4);
        QByteArray payload(qsizetype(len), '\0');
        ASSERT_EQ(::recv(fd, payload.data(), len, MSG_WAITALL), qint64(len));
        const Reply r = DecodeReply(payload);
        EXPECT_EQ(r.Kind, ReplyKind::Exception);
        EXPECT_EQ(r.ExceptionClass, QStringLiteral("EROProtocolError"));
    }
    ::close(fd);

    // After all the bad input, the first client still gets a real answer: echoing an integer
    // parameter of 5 returns 5.
    EXPECT_EQ(client.echo({{QStringLiteral("x"), rtInteger, fIn, 5, {}}}).Params.value(0).Value, QVariant(5));
    Client http(server.url(QStringLiteral("http")));
    http.echo({});
    EXPECT_TRUE(server.server->IsRunning());
}

TEST(RemotingServerInput, HttpHeadersStopAt16KiBAndTheLengthIsGivenOnce)
{
    TestServer server;
    const quint16 port = server.server->Port();
    // A request whose header, blank line included, takes exactly `size` bytes.
    auto withHeaderOf = [](int size) {
        static const char start[] = "POST /bin HTTP/1.1\r\nContent-Length: 0\r\nX-Pad: ";
        static const char end[] = "\r\nConnection: close\r\n\r\n";
        // sizeof counts the terminating NUL, hence the -1s. The fixed parts take 46 and 23 bytes,
        // so a 16384-byte header gets 16315 pad bytes.
        const int pad = size - int(sizeof start - 1) - int(sizeof end - 1);
        QByteArray request(start);
        request.append(pad, 'a');
        request.append(end);
        return request;
    };
    // Exactly 16 KiB, blank line included, is accepted, and one byte more is refused with 431,
    // pinning the limit at 16384.
    EXPECT_TRUE(exchange(port, withHeaderOf(16 * 1024)).startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(exchange(port, withHeaderOf(16 * 1024 + 1)).startsWith("HTTP/1.1 431"));
    EXPECT_TRUE(exchange(port, withHeaderOf(30000)).startsWith("HTTP/1.1 431"));

    // Two Content-Length headers are refused with 400, whether they agree or conflict.
    for (const char* lengths :
         {"Content-Length: 5\r\nContent-Length: 5\r\n", "Content-Length: 5\r\nContent-Length: 0\r\n"}) {
        QByteArray request("POST /bin HTTP/1.1\r\n");
        request.append(lengths);
        request.append("\r\nabcde");
        EXPECT_TRUE(exchange(port, request).startsWith("HTTP/1.1 400")) << lengths;
    }
}
