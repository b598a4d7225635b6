/*
 * Sends requests over a transport, retrying once after a login, and builds the channel that a
 * target URL names. Call encodes the request, Transfer carries it, and the decoded reply is either
 * returned or raised as a server exception. A login-needed reply is handed once to OnLoginNeeded,
 * which may ask for a resend. CreateChannel picks the SuperTcp or HTTP channel by scheme and
 * forces TLS for non-local hosts. The local channel hands the bytes straight to its bound server.
 */
#include "platform/remoting/Channel.h"

#include "platform/remoting/CallWait.h"
#include "platform/remoting/Channels_p.h"
#include "platform/remoting/LocalServer.h"
#include "platform/remoting/Net_p.h"

namespace remoting {

Reply TROTransportChannel::Call(TROMessage& message, const Request& request)
{
    const TCallWaitScope waiting; // a re-login inside is part of the same wait
    for (int attempt = 0;; ++attempt) {
        QByteArray replyBytes = Transfer(message.Encode(request));
        Reply reply;
        try {
            reply = message.Decode(std::move(replyBytes));
        } catch (const EROProtocolError&) {
            // A reply that cannot be decoded drops the connection before the error is passed on.
            Disconnect(); // the link is out of step with the server
            throw;
        }
        switch (reply.Kind) {
        case ReplyKind::Result:
            return reply;
        case ReplyKind::Exception:
            throw EROServerException(reply.ExceptionClass, reply.Message);
        case ReplyKind::LoginNeeded: {
            const EROSessionNotFound error(reply.Message.isEmpty() ? QStringLiteral("Session not found")
                                                                   : reply.Message);
            // One retry at most; a login-needed answer inside the handler's own login fails it.
            if (attempt > 0 || !OnLoginNeeded || m_inLoginHandler)
                throw error;
            bool retry = false;
            // The flag is cleared whether the handler returns or throws. While it is set, a
            // login-needed reply to a call made by the handler fails at once instead of recursing.
            m_inLoginHandler = true;
            try {
                OnLoginNeeded(this, error, retry);
            } catch (...) {
                m_inLoginHandler = false;
                throw;
            }
            m_inLoginHandler = false;
            if (!retry)
                throw error;
            // This only leaves the switch: the loop sends the request again with attempt 1, and a
            // second login-needed reply then throws.
            break;
        }
        }
    }
}

bool IsSupportedScheme(const QString& scheme)
{
    const QString s = scheme.toLower();
    return s == QLatin1String("supertcp") || s == QLatin1String("http") || s == QLatin1String("superhttp") ||
           s == QLatin1String("https") || s == QLatin1String("superhttps");
}

std::unique_ptr<TROTransportChannel> CreateChannel(const QString& targetUrl, const ChannelOptions& options)
{
    const QUrl url(targetUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty())
        throw EROInvalidTarget(QStringLiteral("Invalid target URL \"%1\"").arg(targetUrl));
    if (!IsSupportedScheme(scheme))
        throw EROInvalidTarget(
            QStringLiteral("Unknown scheme \"%1\" in the target URL \"%2\"").arg(url.scheme(), targetUrl));
    const bool local = net::IsLocalHost(url.host());
    std::unique_ptr<TROTransportChannel> channel;
    if (scheme == QLatin1String("supertcp")) {
        // A URL without a port gets 9900. The last argument is true for any host that is not
        // local.
        channel = MakeSuperTcpChannel(targetUrl, url.host(), quint16(url.port(9900)), !local);
    } else {
        const bool tls = scheme.endsWith(QLatin1Char('s')) || !local;
        QUrl http = url;
        http.setScheme(tls ? QStringLiteral("https") : QStringLiteral("http"));
        if (url.port() < 0)
            http.setPort(tls ? 443 : 80);
        channel = MakeHttpChannel(targetUrl, http.toString(QUrl::FullyEncoded));
    }
    channel->Options = options;
    return channel;
}

QByteArray TROLocalChannel::Transfer(const QByteArray& requestBytes)
{
    // A local channel with no bound server fails every call with a communication error.
    if (!m_server)
        throw EROCommunicationError(QStringLiteral("No local server is bound to the channel"));
    return m_server->Process(requestBytes);
}

} // namespace remoting
