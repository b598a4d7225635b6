/*
 * The constructor moves an anchor object to a thread of its own and creates the QTcpServer there
 * through a queued call, blocking until the listening port is known. Connections are then served
 * on that thread. Accept wires each socket, its readyRead handler collects a request's headers,
 * and Answer writes the reply for the requested route. The route table and request counts are
 * shared between the test thread and the server thread under one mutex. The destructor deletes the
 * server on its own thread before stopping that thread.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for download tests, on a thread of its own so that
// code waiting for a reply on the test's thread is still answered. Each path gets a canned
// answer; a request closes its connection after the answer.

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace testsupport {

struct HttpRoute
{
    HttpRoute() = default;
    HttpRoute(int status_, QByteArray contentType_, QByteArray body_, bool stall_ = false,
              qint64 declaredLength_ = -1, QByteArray location_ = {})
        : status(status_), contentType(std::move(contentType_)), body(std::move(body_)), stall(stall_),
          declaredLength(declaredLength_), location(std::move(location_))
    {
    }

    int status = 200;
    QByteArray contentType = "application/octet-stream";
    QByteArray body;
    bool stall = false;         // headers only, then silence with the connection open
    qint64 declaredLength = -1; // a Content-Length other than the body's (a cut-off reply)
    QByteArray location;        // a Location header (redirects)
};

class LoopbackHttpServer
{
public:
    LoopbackHttpServer()
    {
        // Queued calls to the anchor run on m_thread, and the server built inside one belongs to
        // that thread. Its sockets are therefore served even while the test thread blocks in wait.
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
        QSemaphore ready;
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, &ready] {
                m_server = new QTcpServer();
                // Port 0 lets the system pick a free port.
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { Accept(); });
                ready.release();
            },
            Qt::QueuedConnection);
        // Waits for release, so m_port is set before Url can read it.
        ready.acquire();
    }
    ~LoopbackHttpServer()
    {
        // Blocks until the server, and the sockets parented to it, are deleted on their own
        // thread, before that thread is stopped.
        QMetaObject::invokeMethod(
            &m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    void SetRoute(const QString& path, const HttpRoute& route)
    {
        QMutexLocker lock(&m_lock);
        m_routes.insert(path, route);
    }
    QString Url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    int Requests(const QString& path) const
    {
        QMutexLocker lock(&m_lock);
        return m_requests.value(path);
    }

private:
    void Accept()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            // Parented to the server, so sockets still open at shutdown are deleted with it.
            socket->setParent(m_server);
            auto* buffer = new QByteArray();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // Data can arrive in pieces, and nothing is answered until the blank line that
                // ends the headers. A request body is never read.
                const int end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                // In a request line such as GET /pic.png HTTP/1.1 the second word is the path;
                // value gives an empty path when that word is missing.
                const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
                buffer->clear();
                Answer(socket, QString::fromLatin1(first.value(1)));
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                delete buffer;
                // deleteLater is used because the socket is still emitting this signal.
                socket->deleteLater();
            });
        }
    }

    void Answer(QTcpSocket* socket, const QString& path)
    {
        HttpRoute route;
        {
            QMutexLocker lock(&m_lock);
            // The request is counted before the lookup, so paths without a route are counted too
            // and get a 404.
            ++m_requests[path];
            route = m_routes.value(path, HttpRoute{404, "text/plain", "not found"});
        }
        // The reason phrase is always X. Content-Length uses declaredLength when it is 0 or more,
        // so /cut declares 100000 while sending 9 bytes.
        QByteArray reply =
            "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\nContent-Type: " + route.contentType +
            "\r\nContent-Length: " +
            QByteArray::number(route.declaredLength >= 0 ? route.declaredLength : route.body.size()) +
            "\r\nConnection: close\r\n";
        if (!route.location.isEmpty())
            reply += "Location: " + route.location + "\r\n";
        reply += "\r\n";
        if (!route.stall)
            reply += route.body;
        socket->write(reply);
        // A stalled reply keeps the connection open, so the client waits until its own timeout.
        if (!route.stall)
            socket->disconnectFromHost();
    }

    QThread m_thread;
    QObject m_anchor;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_lock;
    QHash<QString, HttpRoute> m_routes;
    QHash<QString, int> m_requests;
};

// A loopback port where nobody listens (taken and let go again).
inline quint16 ClosedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    // Closing frees the port, so a connection to it is refused.
    probe.close();
    return port;
}

} // namespace testsupport
