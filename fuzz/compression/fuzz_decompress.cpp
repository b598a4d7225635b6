// Decompress of arbitrary bytes: a result or EZDecompressionError, never a crash, a hang or
// an output beyond what the header promises.
#include "framework/App_Function/Compression.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray output;
    QBuffer in(&input), out(&output);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    try {
        Decompress(in, out);
        const qint32 promised =
            size >= 4 ? qint32(data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24) : -1;
        if (output.size() != promised)
            std::abort();
    } catch (const EZDecompressionError&) {
    }
    return 0;
}
