// TJson::Parse of arbitrary bytes: a value or EJsonError, never a crash or a hang; a value read
// writes back to a text that reads as the same value.
#include "platform/rtl/Json.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const rtl::TJson value = rtl::TJson::Parse(input);
        const QByteArray written = value.ToUtf8();
        if (!(rtl::TJson::Parse(written) == value) || rtl::TJson::Parse(written).ToUtf8() != written)
            std::abort();
    } catch (const rtl::EJsonError&) {
    }
    return 0;
}
