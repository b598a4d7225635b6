#pragma once
// The texts a user reads when a call fails on its way to or from the server: one Chinese
// sentence each, naming the server (its target URL) exactly once.

#include <QString>

namespace remoting {

enum class TCallFailure {
    Refused,        // nothing listens at the address
    UnknownHost,    // the host name does not resolve
    Unreachable,    // no route to the host or network
    ConnectTimeout, // `detail`: the connect timeout in ms
    ReplyTimeout,   // `detail`: the call timeout in ms
    Lost,           // the link broke while the request or the reply was on its way
    Secure,         // the TLS handshake or the server's certificate failed
    HttpStatus,     // `detail`: the HTTP status that was not 200
    BadReply,       // the reply is not in the protocol's framing
    TooLarge,       // `detail`: the reply size limit in bytes
    Other           // `detail`: the system's error number
};

QString CallFailureText(TCallFailure failure, const QString& url, int detail = 0);

} // namespace remoting
