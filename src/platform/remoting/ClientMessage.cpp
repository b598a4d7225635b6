#include "platform/remoting/ClientMessage.h"

namespace remoting {

QByteArray TROMessage::SessionId() const
{
    QMutexLocker lock(&m_mutex);
    return m_sessionId;
}

void TROMessage::SetSessionId(const QByteArray& id)
{
    QMutexLocker lock(&m_mutex);
    m_sessionId = id;
}

QByteArray TROMessage::Encode(const Request& request) const
{
    Request stamped = request;
    stamped.SessionId = SessionId();
    return EncodeRequest(stamped);
}

Reply TROMessage::Decode(QByteArray bytes)
{
    Reply reply = DecodeReply(std::move(bytes), Limits);
    // A server that could not read the request cannot name the session: keep ours then.
    if (reply.Kind != ReplyKind::Exception || !reply.SessionId.isEmpty())
        SetSessionId(reply.SessionId);
    return reply;
}

} // namespace remoting
