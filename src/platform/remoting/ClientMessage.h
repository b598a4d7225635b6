#pragma once
// Client side message object: encodes requests and decodes replies, and keeps the session id
// the server handed to this client.

#include "platform/remoting/Codec.h"

#include <QMutex>

namespace remoting {

class TROMessage
{
public:
    TROMessage() = default;
    virtual ~TROMessage() = default;

    QByteArray SessionId() const;
    void SetSessionId(const QByteArray& id);

    QByteArray Encode(const Request& request) const; // stamps the session id
    Reply Decode(QByteArray bytes);                  // adopts the session id the reply names

    DecodeLimits Limits;

private:
    mutable QMutex m_mutex;
    QByteArray m_sessionId;
};

// The binary message (the only format we speak).
class TROBinMessage : public TROMessage
{
};

} // namespace remoting
