#pragma once
// Client transport channels. A channel moves encoded bytes to the server and back,
// synchronously on the calling thread, with no event loop. Call() adds the protocol around it:
// exception replies are raised, and a "login needed" reply raises OnLoginNeeded, whose handler
// may log in again and set aRetry; the request is then sent once more (never more).
//
// Scheme of the target URL -> channel:
//   supertcp://host:port/path            persistent TCP, length-prefixed frames, connects on
//                                        demand and again after the server closed the link
//   http://, superhttp://                HTTP POST to the path
//   https://, superhttps://              the same over TLS (certificate verified)
// A target that is not on the loopback interface is always reached through TLS: supertcp wraps
// its frames in TLS and http is sent as https.

#include "platform/remoting/ClientMessage.h"
#include "platform/remoting/Errors.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace remoting {

class TROLocalServer;

struct ChannelOptions
{
    int ConnectTimeoutMs = 10000;
    int CallTimeoutMs = 60000;
    QString CaFile; // PEM file of trusted CAs for TLS; empty: the system's
    qint64 MaxReplySize = 64 * 1024 * 1024;
};

class TROTransportChannel
{
public:
    using LoginNeededEvent =
        std::function<void(TROTransportChannel* sender, const rtl::Exception& error, bool& aRetry)>;

    virtual ~TROTransportChannel() = default;

    // Sends the request through `message`, returns the result reply; raises EROServerException,
    // EROSessionNotFound, EROCommunicationError/EROTimeout or EROProtocolError.
    Reply Call(TROMessage& message, const Request& request);

    // Moves bytes: request out, reply in. Raises EROCommunicationError / EROTimeout.
    virtual QByteArray Transfer(const QByteArray& requestBytes) = 0;
    // Drops a persistent link (the next call connects again).
    virtual void Disconnect() {}
    virtual QString TargetUrl() const = 0;

    LoginNeededEvent OnLoginNeeded;
    ChannelOptions Options;

private:
    bool m_inLoginHandler = false;
};

// Makes the channel for a target URL; EROInvalidTarget for an unknown scheme or no host.
std::unique_ptr<TROTransportChannel> CreateChannel(const QString& targetUrl,
                                                   const ChannelOptions& options = {});
bool IsSupportedScheme(const QString& scheme);

// The in-process channel bound to a local server.
class TROLocalChannel : public TROTransportChannel
{
public:
    explicit TROLocalChannel(TROLocalServer* server) : m_server(server) {}
    QByteArray Transfer(const QByteArray& requestBytes) override;
    QString TargetUrl() const override { return QStringLiteral("local://"); }

private:
    TROLocalServer* m_server;
};

} // namespace remoting
