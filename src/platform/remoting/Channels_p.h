#pragma once
// Internal: the concrete network channels behind CreateChannel.

#include "platform/remoting/Channel.h"

namespace remoting {

// `tls`: wrap the frames in TLS (targets that are not on the loopback interface).
std::unique_ptr<TROTransportChannel> MakeSuperTcpChannel(const QString& targetUrl, const QString& host,
                                                         quint16 port, bool tls);
// `httpUrl`: the URL to POST to (http or https).
std::unique_ptr<TROTransportChannel> MakeHttpChannel(const QString& targetUrl, const QString& httpUrl);

} // namespace remoting
