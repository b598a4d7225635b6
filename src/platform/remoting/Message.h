#pragma once
// The messages that travel: a request, and its reply (result, exception or "login needed").

#include "platform/remoting/Types.h"

#include <QByteArray>

namespace remoting {

constexpr int SessionIdSize = 16; // 128 bits

struct Request
{
    QString Library;      // "OzyLibrary"
    QString Service;      // "OzyService_Login"
    QString Method;       // "Login"
    QByteArray SessionId; // empty or SessionIdSize bytes
    ParamList Params;
};

enum class ReplyKind : int { Result = 2, Exception = 3, LoginNeeded = 4 };

struct Reply
{
    ReplyKind Kind = ReplyKind::Result;
    QByteArray SessionId;   // the session the client holds after this call (empty: none)
    ParamList Params;       // Result: the out, in-out and result parameters
    QString ExceptionClass; // Exception: class name of the server's exception
    QString Message;        // Exception and LoginNeeded: the text
};

} // namespace remoting
