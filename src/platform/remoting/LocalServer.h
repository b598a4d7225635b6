#pragma once
// In-process server: the local channel hands the encoded request to it and gets the encoded
// reply back, so client and server in one process still go through the codec.

#include "platform/remoting/Dispatcher.h"

namespace remoting {

class TROLocalServer
{
public:
    explicit TROLocalServer(Dispatcher& dispatcher) : m_dispatcher(dispatcher) {}
    QByteArray Process(const QByteArray& requestBytes);
    Dispatcher& GetDispatcher() { return m_dispatcher; }

private:
    Dispatcher& m_dispatcher;
};

} // namespace remoting
