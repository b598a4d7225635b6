/*
 * Marks each request as coming from inside the process and hands it to the dispatcher unchanged.
 */
#include "platform/remoting/LocalServer.h"

namespace remoting {

QByteArray TROLocalServer::Process(const QByteArray& requestBytes)
{
    PeerInfo peer;
    peer.InProcess = true;
    return m_dispatcher.Process(requestBytes, peer);
}

} // namespace remoting
