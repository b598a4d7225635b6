#pragma once
// Server transport: one listening port that speaks both the supertcp framing and HTTP POST
// (the first bytes of a connection tell which), plain or inside TLS when a certificate and
// key are configured. One event-loop thread holds every connection; a request, once read whole,
// runs on a pool of worker threads. An idle connection costs a socket and a few hundred bytes.
// Calls registered Slow (logins) have threads of their own, and a request that waits for a
// thread longer than QueueDeadlineMs (SlowQueueDeadlineMs for Slow calls) is answered with the
// busy exception; so is a Slow call that AdmitSlow turns away when it comes.
//
// A peer that is not on the loopback interface must use TLS: plain connections from other
// hosts are closed (the login text carries a password).

#include "platform/remoting/Codec.h"
#include "platform/remoting/Dispatcher.h"

#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>

namespace remoting {

struct ServerOptions
{
    QHostAddress Address = QHostAddress::LocalHost;
    quint16 Port = 9900; // 0: a free port, see RemotingServer::Port()
    QString HttpPath = QStringLiteral("/bin");
    QString TlsCertificateFile;             // PEM; TLS is offered when both files are set
    QString TlsKeyFile;                     // PEM
    int MaxConnections = 10000;             // beyond it new connections are closed at once
    int MaxConnectionsPerAddress = 1000;    // one peer address (a terminal server holds many)
    int Workers = 0;                        // threads running requests; 0: twice the core count
    int FirstByteTimeoutMs = 10000;         // a client that connects and sends nothing is dropped
    int FrameTimeoutMs = 30000;             // a started frame or HTTP request must be complete in time
    int IdleTimeoutMs = 30 * 60 * 1000;     // a persistent connection with no call is closed
    int LoginIdleTimeoutMs = 2 * 60 * 1000; // the same for one whose replies never carried a session
    int WorkerLingerMs = 2;                 // a worker waits this long for a plain connection's next frame
                                            // (a kernel tick longer while other threads are idle)
    int SlowWorkers = 0;                    // threads for calls registered Slow; 0: as many as Workers
    int QueueDeadlineMs = 10000;            // a request no worker took up by then is answered busy
    int SlowQueueDeadlineMs = 0;            // the same for Slow calls; 0: QueueDeadlineMs
    // Asked on the loop thread as a Slow call comes, with the Slow calls already waiting for a
    // thread: false answers it busy at once (unset: every call waits).
    std::function<bool(int waiting)> AdmitSlow;
    QString BusyExceptionClass = QStringLiteral("EServerBusy");
    QString BusyMessage = QStringLiteral("Server busy, try again later");
    DecodeLimits Limits;
};

class RemotingServer
{
public:
    RemotingServer(Dispatcher& dispatcher, ServerOptions options);
    ~RemotingServer(); // Stop()

    // Binds and starts accepting; raises EROCommunicationError when the address cannot be bound
    // or the TLS files cannot be read.
    void Start();
    // Closes the port and every connection and waits for the requests under way.
    void Stop();
    bool IsRunning() const;
    quint16 Port() const; // the bound port (useful with Port = 0)
    QHostAddress Address() const;
    int ConnectionCount() const; // open connections now

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace remoting
