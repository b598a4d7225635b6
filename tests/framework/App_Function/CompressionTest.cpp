/*
 * Tests Compress and Decompress, which write and read an 8-byte little-endian header (uncompressed
 * size, then block size) followed by one zlib stream. The block size only paces the work. The
 * progress callback is called once per block with the block count and the 1-based block number,
 * and setting its bool argument aborts the run. The helpers run each call over in-memory buffers.
 * SequentialBuffer stands for a device that cannot seek, which Compress refuses as a destination
 * and Decompress accepts as a source. The tests cover round trips at block edges, aborting in
 * either direction, rejection of bad headers or data, and reading that stops at the end of the
 * zlib stream.
 */
#include "framework/App_Function/Compression.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRandomGenerator>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

// Block size for most tests; sizes around it exercise partial and exact last blocks.
constexpr int kBlock = 1024;

// A device that cannot seek, like a pipe or socket: reads from or writes to a byte array.
class SequentialBuffer : public QIODevice
{
public:
    explicit SequentialBuffer(QByteArray* bytes) : m_bytes(bytes) {}
    bool isSequential() const override { return true; }
    // Bytes left in the array plus any that QIODevice has already buffered.
    qint64 bytesAvailable() const override { return m_bytes->size() - m_at + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // Copies at most what is left after m_at, and returns 0 once m_at reaches the end.
        const qint64 n = std::min<qint64>(max, m_bytes->size() - m_at);
        std::memcpy(data, m_bytes->constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char* data, qint64 len) override
    {
        // Writes always append; the read position m_at plays no part.
        m_bytes->append(data, len);
        return len;
    }

private:
    QByteArray* m_bytes;
    qint64 m_at = 0;
};

// Half noise, half repetition, so both deflate paths are exercised.
QByteArray Data(int size)
{
    QByteArray d(size, '\0');
    // Fixed seed 42, so every run compresses the same bytes.
    QRandomGenerator gen(42);
    for (int i = 0; i < size; ++i)
        d[i] = (i / 256) % 2 ? char('a' + i % 7) : char(gen.bounded(256));
    return d;
}

QByteArray Packed(const QByteArray& data, int blockSize, const TOnProgress& progress = {},
                  bool* complete = nullptr)
{
    QByteArray src = data, out;
    QBuffer in(&src), dest(&out);
    in.open(QIODevice::ReadOnly);
    dest.open(QIODevice::ReadWrite);
    // complete reports whether Compress ran to the end; the output is returned either way.
    const bool done = Compress(in, dest, blockSize, progress);
    if (complete)
        *complete = done;
    return out;
}

QByteArray Unpacked(QByteArray packed, const TOnProgress& progress = {}, bool* complete = nullptr)
{
    QByteArray out;
    QBuffer in(&packed), dest(&out);
    in.open(QIODevice::ReadOnly);
    dest.open(QIODevice::WriteOnly);
    const bool done = Decompress(in, dest, progress);
    if (complete)
        *complete = done;
    return out;
}

// Builds the expected header: size, then block size, each as 4 little-endian bytes.
QByteArray Header(qint32 size, qint32 blockSize)
{
    QByteArray h(8, '\0');
    qToLittleEndian<qint32>(size, h.data());
    qToLittleEndian<qint32>(blockSize, h.data() + 4);
    return h;
}

} // namespace

TEST(Compression, RoundTripsEverySizeWithHeaderAndProgress)
{
    // Sizes 0, 1, just below, at and just above one block, then whole and partial multiples.
    for (int size : {0, 1, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock, 3 * kBlock + 5}) {
        const QByteArray data = Data(size);
        std::vector<std::pair<int, int>> packCalls, unpackCalls;
        const QByteArray packed =
            Packed(data, kBlock, [&](int n, int i, bool&) { packCalls.emplace_back(n, i); });
        ASSERT_GE(packed.size(), 8) << size;
        EXPECT_EQ(packed.left(8), Header(size, kBlock)) << size;
        EXPECT_EQ(quint8(packed[8]), 0x78) << size; // a zlib stream follows
        EXPECT_EQ(Unpacked(packed, [&](int n, int i, bool&) { unpackCalls.emplace_back(n, i); }), data)
            << size;

        // Block count rounds up. For example, 3*1024+5 gives 4 calls, (4,1) to (4,4), and size 0
        // gives no calls at all.
        const int blocks = (size + kBlock - 1) / kBlock;
        std::vector<std::pair<int, int>> expected;
        for (int i = 1; i <= blocks; ++i)
            expected.emplace_back(blocks, i);
        EXPECT_EQ(packCalls, expected) << size;
        // Decompression reports the same block count and numbering as compression.
        EXPECT_EQ(unpackCalls, expected) << size;
    }
}

TEST(Compression, TheBlockSizeOnlyPacesTheWork)
{
    const QByteArray data = Data(5000);
    // One continuous stream: the block size changes the header, not the zlib data.
    EXPECT_EQ(Packed(data, 100).mid(8), Packed(data, 4096).mid(8));
    // Even one-byte blocks round trip.
    EXPECT_EQ(Unpacked(Packed(data, 1)), data);
}

TEST(Compression, CompressesFromTheCurrentPosition)
{
    QByteArray src = "skip" + Data(300), out;
    QBuffer in(&src), dest(&out);
    in.open(QIODevice::ReadOnly);
    // Compression starts at the current position, so the header counts only the 300 bytes after
    // the skipped prefix.
    in.seek(4);
    dest.open(QIODevice::ReadWrite);
    ASSERT_TRUE(Compress(in, dest, 128));
    EXPECT_EQ(out.left(8), Header(300, 128));
    EXPECT_EQ(Unpacked(out), src.mid(4));
}

TEST(Compression, AbortedCompressionLeavesAConsistentShorterStream)
{
    const QByteArray data = Data(5 * kBlock);
    bool complete = true;
    const QByteArray packed = Packed(
        data, kBlock, [](int, int i, bool& abort) { abort = i == 2; }, &complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(packed.left(8), Header(2 * kBlock, kBlock));
    EXPECT_EQ(Unpacked(packed), data.left(2 * kBlock));
}

TEST(Compression, AbortedDecompressionStopsAfterTheBlock)
{
    const QByteArray data = Data(4 * kBlock);
    bool complete = true;
    int calls = 0;
    const QByteArray out = Unpacked(
        Packed(data, kBlock), [&](int, int, bool& abort) { abort = ++calls == 3; }, &complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(out, data.left(3 * kBlock));
}

TEST(Compression, RejectsBadHeaders)
{
    const QByteArray stream = Packed(Data(100), 64).mid(8);
    // The empty and 3-byte inputs are shorter than a header. Block size 0 or negative, a negative
    // size, and a size the stream cannot fill each throw.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("\x01\x00\x00"),
        Header(100, 0) + stream,
        Header(100, -5) + stream,
        Header(-1, 64) + stream,
        Header(0x7FFFFFFF, 64) + stream, // far more than the stream can hold
    };
    for (const QByteArray& c : cases)
        EXPECT_THROW(Unpacked(c), EZDecompressionError) << c.toHex().left(24).toStdString();
}

TEST(Compression, RejectsCorruptTruncatedOrMislabelledData)
{
    const QByteArray data = Data(3000);
    const QByteArray packed = Packed(data, 512);
    QByteArray flipped = packed;
    // Flips every 37th byte from offset 20 on, past the header, to damage the zlib data.
    for (qsizetype i = 20; i < flipped.size(); i += 37)
        flipped[i] = char(flipped[i] ^ 0x5A);
    QByteArray longer = packed, shorter = packed;
    qToLittleEndian<qint32>(2999, longer.data()); // the stream holds one byte more than promised
    // Here the header promises one byte more than the stream holds.
    qToLittleEndian<qint32>(3001, shorter.data());
    // Damaged data, data cut in half, data missing its final byte, data that is not zlib at all,
    // and both mislabelled sizes all throw.
    const QByteArray cases[] = {
        flipped,
        packed.left(packed.size() / 2),
        packed.left(packed.size() - 1),
        Header(3000, 512) + QByteArray(200, 'x'),
        longer,
        shorter,
    };
    for (const QByteArray& c : cases)
        EXPECT_THROW(Unpacked(c), EZDecompressionError);
}

TEST(Compression, StopsAtTheEndOfTheZlibStream)
{
    const QByteArray data = Data(700);
    QByteArray src = Packed(data, 256) + "TAIL", out;
    QBuffer in(&src), dest(&out);
    in.open(QIODevice::ReadOnly);
    dest.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Decompress(in, dest));
    EXPECT_EQ(out, data);
    // Decompress leaves the source just after the zlib stream, so the trailing bytes stay unread.
    EXPECT_EQ(in.readAll(), QByteArray("TAIL"));
}

TEST(Compression, RefusesBadArguments)
{
    QByteArray src = "abc", out;
    QBuffer in(&src), dest(&out);
    in.open(QIODevice::ReadOnly);
    dest.open(QIODevice::ReadWrite);
    // Non-positive block sizes throw before anything reaches the output.
    EXPECT_THROW(Compress(in, dest, 0), EZCompressionError);
    EXPECT_THROW(Compress(in, dest, -1), EZCompressionError);
    EXPECT_TRUE(out.isEmpty());
}

TEST(Compression, SequentialDevices)
{
    QByteArray src = "abc", out;
    QBuffer in(&src);
    SequentialBuffer dest(&out);
    in.open(QIODevice::ReadOnly);
    dest.open(QIODevice::WriteOnly);
    // The header could not be mended after an abort: refused before anything is written.
    EXPECT_THROW(Compress(in, dest, 16), EZCompressionError);
    EXPECT_TRUE(out.isEmpty());

    const QByteArray data = Data(2500);
    QByteArray packed = Packed(data, 300), unpacked;
    SequentialBuffer pipe(&packed);
    QBuffer sink(&unpacked);
    pipe.open(QIODevice::ReadOnly);
    sink.open(QIODevice::WriteOnly);
    // A sequential source is accepted for decompression.
    ASSERT_TRUE(Decompress(pipe, sink));
    EXPECT_EQ(unpacked, data);

    // A huge promise on a stream whose length is unknown ends at the truncated data.
    QByteArray lie = Header(0x7FFFFFFF, 0x7FFFFFFF) + packed.mid(8), sunk;
    SequentialBuffer liar(&lie);
    QBuffer sink2(&sunk);
    liar.open(QIODevice::ReadOnly);
    sink2.open(QIODevice::WriteOnly);
    EXPECT_THROW(Decompress(liar, sink2), EZDecompressionError);
    // Everything decoded has already reached the sink when the error is thrown.
    EXPECT_EQ(sunk, data);
}
