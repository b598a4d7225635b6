#pragma once
// Block-wise compression of streams. Format: uncompressed size (signed 32-bit,
// little-endian), block size (the same), then one zlib stream (best compression) of the
// data. The blocks only pace the work and the progress reports.

#include "platform/rtl/Exceptions.h"

#include <QIODevice>

#include <functional>

class EZLibError : public rtl::Exception
{
public:
    using rtl::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EZLibError"); }
    [[noreturn]] void Raise() const override { throw *this; }
};
RTL_DECLARE_EXCEPTION(EZCompressionError, EZLibError)
RTL_DECLARE_EXCEPTION(EZDecompressionError, EZLibError)

// Called after each block: number of blocks, number of the block just done (from 1), and a
// flag the handler sets to stop.
using TOnProgress = std::function<void(int BlockCount, int BlockIndex, bool& Abort)>;

// Compresses Source from its current position to its end into Dest in blocks of BlockSize
// bytes. Returns true when done, false when the handler stopped it: Dest then holds a
// complete, shorter stream whose header gives the bytes actually compressed. Dest must be
// able to seek back to the header (a file or buffer). EZCompressionError for a block size
// of 0 or less, more than 2 GB of data, or a Dest that cannot seek.
bool Compress(QIODevice& Source, QIODevice& Dest, int BlockSize, const TOnProgress& OnProgress = {});

// Inflates a stream written by Compress into Dest, block by block, and leaves Source just
// after it when Source can seek. Returns true when done, false when the handler stopped it.
// EZDecompressionError for a bad header (negative size, block size of 0 or less, a size
// that the rest of Source could not hold), corrupt or truncated data, or data longer or
// shorter than the header says.
bool Decompress(QIODevice& Source, QIODevice& Dest, const TOnProgress& OnProgress = {});
