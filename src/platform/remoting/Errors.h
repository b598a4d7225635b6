#pragma once
// Exceptions of the remoting layer. A server exception is raised on the client with the
// server's class name and message.

#include "platform/rtl/Exceptions.h"

namespace remoting {

using RtlException = rtl::Exception;
RTL_DECLARE_EXCEPTION(EROException, RtlException)
// Malformed or refused bytes (decoder), wrong parameter types, unknown complex types.
RTL_DECLARE_EXCEPTION(EROProtocolError, EROException)
// Connecting, sending or receiving failed; the message names the target.
RTL_DECLARE_EXCEPTION(EROCommunicationError, EROException)
RTL_DECLARE_EXCEPTION(EROTimeout, EROCommunicationError)
// The server requires a login for this call and no re-login made it pass.
RTL_DECLARE_EXCEPTION(EROSessionNotFound, EROException)
// GetMethodParam / param(name) of a parameter the call does not have.
RTL_DECLARE_EXCEPTION(EROUnknownParam, EROException)
// Unknown URL scheme or malformed target URL.
RTL_DECLARE_EXCEPTION(EROInvalidTarget, EROException)

// An exception raised by the server's handler: ClassName() is the server's class name.
class EROServerException : public EROException
{
public:
    EROServerException(QString remoteClass, QString message)
        : EROException(std::move(message)), m_class(std::move(remoteClass))
    {
    }
    QString ClassName() const override { return m_class; }
    [[noreturn]] void Raise() const override { throw *this; }

private:
    QString m_class;
};

} // namespace remoting
