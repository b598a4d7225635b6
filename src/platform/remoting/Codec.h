#pragma once
// Binary encoding of messages (docs/protocol.md). The decoder is strict: every length is
// checked against the bytes that remain before anything is allocated, unknown tags, kinds,
// versions and complex type names are refused, and nesting is bounded.

#include "platform/remoting/Message.h"

#include <variant>

namespace remoting {

constexpr quint8 ProtocolVersion = 1;

struct DecodeLimits
{
    qint64 MaxMessageSize = 64 * 1024 * 1024;
    int MaxParams = 4096;
    int MaxDepth = 32;
};

// Encoding converts each value to its parameter's data type (Empty and Null stay as they are);
// a value that does not convert raises EROProtocolError naming the parameter.
QByteArray EncodeRequest(const Request& request);
QByteArray EncodeReply(const Reply& reply);

// Decoding raises EROProtocolError with a short reason on any malformed input.
Request DecodeRequest(const QByteArray& bytes, const DecodeLimits& limits = {});
Reply DecodeReply(const QByteArray& bytes, const DecodeLimits& limits = {});

// One typed value on its own (used by other libraries' streams and by the tests).
QByteArray EncodeValue(const rtl::Variant& value, TRODataType type, const QString& typeName = {});
rtl::Variant DecodeValue(const QByteArray& bytes, TRODataType type, const QString& typeName = {},
                         const DecodeLimits& limits = {});

} // namespace remoting
