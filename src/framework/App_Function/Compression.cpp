/*
 * Compresses a seekable, sized source into an 8-byte header followed by one zlib stream, and
 * reverses it. The header holds the uncompressed size and the block size as little-endian int32.
 * The block size only sets how often OnProgress is called: the data forms a single deflate stream,
 * not one per block. After each block the callback may set its flag to abort. Compress then closes
 * the stream and patches the size to the bytes compressed, while Decompress stops and returns
 * false.
 */
#include "framework/App_Function/Compression.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 kHeaderSize = 8;
constexpr qint64 kChunk = 64 * 1024;
// Deflate expands nothing by more than this factor, so a stream of n bytes can hold at
// most about n * 1032 bytes; the margin covers the stream's own header and trailer.
constexpr qint64 kMaxRatio = 1040;

void WriteAll(QIODevice& dest, const char* data, qint64 size)
{
    if (size > 0 && dest.write(data, size) != size)
        throw EZCompressionError(QStringLiteral("Compress: write error: %1").arg(dest.errorString()));
}

// Rounds up: size 150000 with blocks of 65536 gives (150000 + 65535) / 65536 = 3; size 0 gives 0
// blocks.
int BlockCount(qint64 size, qint64 blockSize)
{
    return int((size + blockSize - 1) / blockSize);
}

struct Deflater
{
    z_stream z{};
    Deflater()
    {
        if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
            throw EZCompressionError(QStringLiteral("Compress: zlib initialisation failed"));
    }
    ~Deflater() { deflateEnd(&z); }
};

struct Inflater
{
    z_stream z{};
    Inflater()
    {
        if (inflateInit(&z) != Z_OK)
            throw EZDecompressionError(QStringLiteral("Decompress: zlib initialisation failed"));
    }
    ~Inflater() { inflateEnd(&z); }
};

} // namespace

bool Compress(QIODevice& Source, QIODevice& Dest, int BlockSize, const TOnProgress& OnProgress)
{
    if (BlockSize <= 0)
        throw EZCompressionError(QStringLiteral("Compress: invalid block size %1").arg(BlockSize));
    if (Dest.isSequential())
        throw EZCompressionError(QStringLiteral("Compress: the destination must be able to seek"));
    // The size is what remains from the current position; a sequential source has no known size
    // and is refused, as is anything above the int32 range the header can hold.
    const qint64 size = Source.isSequential() ? -1 : Source.size() - Source.pos();
    if (size < 0 || size > 0x7FFFFFFF)
        throw EZCompressionError(
            QStringLiteral("Compress: the source must be a file or buffer of at most 2 GB"));

    const qint64 headerPos = Dest.pos();
    char header[kHeaderSize];
    qToLittleEndian<qint32>(qint32(size), header);
    qToLittleEndian<qint32>(BlockSize, header + 4);
    WriteAll(Dest, header, kHeaderSize);

    Deflater d;
    // At least one byte even for an empty source, at most one chunk.
    auto in = std::vector<char>(size_t(std::min<qint64>(kChunk, std::max<qint64>(size, 1))));
    auto out = std::vector<char>(size_t(kChunk));
    auto pump = [&](int flush) {
        int rc;
        // Repeats while deflate fills the whole output buffer, since more output may be pending;
        // with Z_FINISH it also repeats until the stream end is reported.
        do {
            d.z.next_out = reinterpret_cast<Bytef*>(out.data());
            d.z.avail_out = uInt(out.size());
            rc = deflate(&d.z, flush);
            if (rc == Z_STREAM_ERROR)
                throw EZCompressionError(QStringLiteral("Compress: zlib error"));
            WriteAll(Dest, out.data(), qint64(out.size() - d.z.avail_out));
        } while (d.z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    };

    const int blocks = BlockCount(size, BlockSize);
    qint64 done = 0;
    bool aborted = false;
    for (int block = 1; block <= blocks && !aborted; ++block) {
        const qint64 blockEnd = std::min<qint64>(size, done + BlockSize);
        while (done < blockEnd) {
            const qint64 want = std::min<qint64>(qint64(in.size()), blockEnd - done);
            const qint64 got = Source.read(in.data(), want);
            // A short read is fine, but zero or less before the block's end means the source ended
            // early or failed.
            if (got <= 0)
                throw EZCompressionError(
                    QStringLiteral("Compress: read error: %1").arg(Source.errorString()));
            d.z.next_in = reinterpret_cast<Bytef*>(in.data());
            d.z.avail_in = uInt(got);
            pump(Z_NO_FLUSH);
            done += got;
        }
        // Called once per block, after the block is fed; setting aborted ends the loop before the
        // next block.
        if (OnProgress)
            OnProgress(blocks, block, aborted);
    }
    // Also run for an empty source, which still yields a complete empty zlib stream.
    pump(Z_FINISH);

    if (aborted) {
        // The header must not promise data that is not there: it gets the bytes compressed.
        const qint64 end = Dest.pos();
        // Example: aborted after the first of three 65536-byte blocks, the size becomes 65536, so
        // Decompress later reads a valid, shorter file.
        qToLittleEndian<qint32>(qint32(done), header);
        if (!Dest.seek(headerPos))
            throw EZCompressionError(QStringLiteral("Compress: cannot rewrite the header"));
        WriteAll(Dest, header, 4);
        Dest.seek(end);
    }
    return !aborted;
}

bool Decompress(QIODevice& Source, QIODevice& Dest, const TOnProgress& OnProgress)
{
    char header[kHeaderSize];
    if (Source.read(header, kHeaderSize) != kHeaderSize)
        throw EZDecompressionError(QStringLiteral("Decompress: the header is missing"));
    const qint64 size = qFromLittleEndian<qint32>(header);
    const qint64 blockSize = qFromLittleEndian<qint32>(header + 4);
    // The size is read as signed int32, so a stored value above 0x7FFFFFFF comes back negative and
    // is refused.
    if (size < 0 || blockSize <= 0)
        throw EZDecompressionError(
            QStringLiteral("Decompress: invalid header (size %1, block size %2)").arg(size).arg(blockSize));
    const qint64 available = Source.isSequential() ? Source.bytesAvailable() : Source.size() - Source.pos();
    // Example: 100 compressed bytes left can promise at most 104000 bytes; a larger size is
    // refused before any inflating. A sequential source skips this check.
    if (!Source.isSequential() && size > available * kMaxRatio)
        throw EZDecompressionError(
            QStringLiteral("Decompress: the header promises %1 bytes, more than %2 compressed bytes can hold")
                .arg(size)
                .arg(available));

    Inflater d;
    auto in = std::vector<char>(size_t(kChunk));
    auto out = std::vector<char>(size_t(std::min<qint64>(kChunk, std::max<qint64>(size, 1))));
    const int blocks = BlockCount(size, blockSize);
    qint64 done = 0;
    bool ended = false;
    auto corrupt = [](const QString& why) {
        return EZDecompressionError(QStringLiteral("Decompress: ") + why);
    };

    // Inflates up to limit bytes of output into Dest; stops at the end of the zlib stream.
    auto inflateTo = [&](qint64 limit) {
        // New input is read only once zlib has used all of the previous read, so bytes read ahead
        // stay in d.z for the next block.
        while (done < limit && !ended) {
            if (d.z.avail_in == 0) {
                const qint64 got = Source.read(in.data(), qint64(in.size()));
                if (got < 0)
                    throw corrupt(QStringLiteral("read error: %1").arg(Source.errorString()));
                if (got == 0)
                    throw corrupt(QStringLiteral("the compressed data is truncated"));
                d.z.next_in = reinterpret_cast<Bytef*>(in.data());
                d.z.avail_in = uInt(got);
            }
            d.z.next_out = reinterpret_cast<Bytef*>(out.data());
            // Output is capped at the limit, so a block never inflates past its end and the
            // trailing check can still see extra bytes.
            d.z.avail_out = uInt(std::min<qint64>(qint64(out.size()), limit - done));
            const uInt before = d.z.avail_out;
            const int rc = inflate(&d.z, Z_NO_FLUSH);
            if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
                throw corrupt(d.z.msg ? QString::fromLatin1(d.z.msg) : QStringLiteral("corrupt data"));
            const qint64 produced = qint64(before - d.z.avail_out);
            if (produced > 0 && Dest.write(out.data(), produced) != produced)
                throw corrupt(QStringLiteral("write error: %1").arg(Dest.errorString()));
            done += produced;
            ended = rc == Z_STREAM_END;
        }
    };

    bool aborted = false;
    for (int block = 1; block <= blocks && !aborted; ++block) {
        // Example: size 100000, block size 65536: block 1 inflates up to 65536 and block 2 up to
        // 100000; falling short of a limit means the stream ended early.
        inflateTo(std::min<qint64>(size, block * blockSize));
        if (done < std::min<qint64>(size, block * blockSize))
            throw corrupt(QStringLiteral("the data ends after %1 of %2 bytes").arg(done).arg(size));
        if (OnProgress)
            OnProgress(blocks, block, aborted);
    }
    if (aborted)
        return false;
    // All promised bytes are out; the stream must end here, with nothing more in it.
    if (!ended) {
        // Inflate is given room for one byte at a time until it reports the stream end; any byte
        // it does produce lies beyond the promised size.
        char extra;
        d.z.next_out = reinterpret_cast<Bytef*>(&extra);
        while (!ended) {
            if (d.z.avail_in == 0) {
                const qint64 got = Source.read(in.data(), qint64(in.size()));
                if (got <= 0)
                    throw corrupt(QStringLiteral("the compressed data is truncated"));
                d.z.next_in = reinterpret_cast<Bytef*>(in.data());
                d.z.avail_in = uInt(got);
            }
            d.z.next_out = reinterpret_cast<Bytef*>(&extra);
            d.z.avail_out = 1;
            const int rc = inflate(&d.z, Z_NO_FLUSH);
            if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
                throw corrupt(d.z.msg ? QString::fromLatin1(d.z.msg) : QStringLiteral("corrupt data"));
            if (d.z.avail_out == 0)
                throw corrupt(QStringLiteral("the data is longer than the header says"));
            ended = rc == Z_STREAM_END;
        }
    }
    // Leave Source just after the zlib stream.
    if (d.z.avail_in > 0 && !Source.isSequential())
        Source.seek(Source.pos() - d.z.avail_in);
    return true;
}
