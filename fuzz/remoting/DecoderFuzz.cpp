// Feeds bytes to the request and reply decoders: malformed input must raise EROProtocolError,
// never crash, hang or allocate beyond the input. Whatever decodes must encode again.
#include "platform/remoting/Codec.h"
#include "platform/remoting/Errors.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const remoting::Request r = remoting::DecodeRequest(bytes);
        if (remoting::DecodeRequest(remoting::EncodeRequest(r)).Params.size() != r.Params.size())
            std::abort();
    } catch (const remoting::EROException&) {
    }
    try {
        const remoting::Reply r = remoting::DecodeReply(bytes);
        if (remoting::DecodeReply(remoting::EncodeReply(r)).Kind != r.Kind)
            std::abort();
    } catch (const remoting::EROException&) {
    }
    return 0;
}
