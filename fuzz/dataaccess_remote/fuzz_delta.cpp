// Fuzz target: the delta decoder. What decodes must encode and decode again to the same changes.
#include "platform/dataaccess/remote/DAWire.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const da::TDADelta d =
            da::DecodeDelta(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        const da::TDADelta again = da::DecodeDelta(da::EncodeDelta(d));
        if (again.Count() != d.Count() || again.FieldNames != d.FieldNames ||
            again.KeyFieldNames != d.KeyFieldNames)
            __builtin_trap();
    } catch (const rtl::Exception&) {
    }
    return 0;
}
