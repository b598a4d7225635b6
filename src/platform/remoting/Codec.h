#pragma once
// Binary encoding of messages (docs/protocol.md). The decoder is strict: every length is
// checked against the bytes that remain before anything is allocated, unknown tags, kinds,
// versions and complex type names are refused, and nesting is bounded. What the decoded values
// will take in memory is counted against a budget before each allocation, so that a small
// message cannot expand into a large tree of objects.

#include "platform/remoting/Message.h"

#include <functional>
#include <variant>

namespace remoting {

constexpr quint8 ProtocolVersion = 1;

struct DecodeLimits
{
    qint64 MaxMessageSize = 64 * 1024 * 1024;
    // Memory the decoded values may take (an estimate of the objects made, counted before each
    // allocation). Sized for the largest real request, a batch of table changes.
    qint64 MaxDecodedSize = 64 * 1024 * 1024;
    // Dispatcher::Process: the budget of a request that holds no live session (a login).
    qint64 MaxDecodedSizeWithoutSession = 1024 * 1024;
    int MaxParams = 4096;
    int MaxDepth = 32;
    // Called with the bytes about to be allocated, after the budget allowed them (tests count
    // here, or throw to stand for a failing allocation).
    std::function<void(qint64 bytes)> OnAllocate;
};

// Encoding converts each value to its parameter's data type (Empty and Null stay as they are);
// a value that does not convert raises EROProtocolError naming the parameter.
QByteArray EncodeRequest(const Request& request);
QByteArray EncodeReply(const Reply& reply);
// The same bytes, taking the reply over: a large Binary that ends the message (a table's rows)
// becomes the message, with the rest written in front of it; where its array has room at the
// front (see ReserveMessageFront) nothing is copied.
QByteArray EncodeReply(Reply&& reply);
// Room at the front of an array that will be a large Binary result: enough for any reply's
// header and parameter heading.
constexpr qsizetype ReplyFrontRoom = 512;

// Decoding raises EROProtocolError with a short reason on any malformed input.
Request DecodeRequest(const QByteArray& bytes, const DecodeLimits& limits = {});
Reply DecodeReply(const QByteArray& bytes, const DecodeLimits& limits = {});
// The same taking the bytes over: a large Binary that ends the message is not copied out of it.
Reply DecodeReply(QByteArray&& bytes, const DecodeLimits& limits = {});
// The header of a request and its library, service and method, leaving the parameters undecoded
// (Params stays empty): enough to route it or to answer "login needed".
Request DecodeRequestHeader(const QByteArray& bytes, const DecodeLimits& limits = {});
// The rest of a request whose header DecodeRequestHeader gave: its parameters go into `head`.
// The checks and the budget are those of DecodeRequest (the header's strings count again), but
// the header is not made a second time.
void DecodeRequestParams(const QByteArray& bytes, Request& head, const DecodeLimits& limits = {});

// One typed value on its own (used by other libraries' streams and by the tests).
QByteArray EncodeValue(const rtl::Variant& value, TRODataType type, const QString& typeName = {});
rtl::Variant DecodeValue(const QByteArray& bytes, TRODataType type, const QString& typeName = {},
                         const DecodeLimits& limits = {});

} // namespace remoting
