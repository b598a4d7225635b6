#pragma once
// Column storage of the in-memory table. Every column keeps its cells in chunked typed
// arrays (numbers inline at the width their type needs, texts and bytes in one character
// pool per column, a null bitmap), so a record costs no heap object per cell.

#include "platform/dataaccess/DATypes.h"

#include <QByteArray>
#include <QStringView>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace da {

// Large blocks of freed column storage are kept for the next table: opening or refreshing a
// large table again is common, and a block whose pages are already mapped saves the page fault
// per 4 KiB that filling fresh memory costs (most of what loading a large table took). Blocks
// of kCachedBlockMin bytes and more are sized in powers of two; the cache holds at most
// kCachedBytesMax bytes and gives up its smallest blocks first. Safe from any thread.
// New blocks of those sizes are carved from large regions that ask the kernel for huge pages,
// so a large table faults its memory in 2 MiB steps instead of 4 KiB ones; a block the cache
// gives up returns its pages to the system and keeps its addresses for a later block.
namespace storage {
constexpr std::size_t kCachedBlockMin = std::size_t(64) * 1024;
constexpr std::size_t kCachedBytesMax = std::size_t(128) * 1024 * 1024;
// The size a block of at least `bytes` gets: a power of two from kCachedBlockMin up.
std::size_t BlockSize(std::size_t bytes);
// A block of exactly `bytes` (as BlockSize gives) from the cache, else nullptr.
void* TakeBlock(std::size_t bytes);
// A block of exactly `bytes` (as BlockSize gives): from the cache, else a new one; throws
// std::bad_alloc when there is no memory. Give it back with ReleaseBlock.
void* NewBlock(std::size_t bytes);
// Gives back a block of NewBlock's or of malloc's: into the cache when it is a cached size and
// there is room, else freed.
void ReleaseBlock(void* block, std::size_t bytes);
std::size_t CachedBytes();
} // namespace storage

// A growable array of plain values. Up to one chunk it is a single block that grows in place;
// past that it is a list of fixed chunks that never move, so a large array holds at most one
// chunk more than it uses and growing it copies nothing.
template <typename T> class TPodArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr std::size_t kChunkBytes = std::size_t(16) * 1024;
    static constexpr std::size_t kChunk = kChunkBytes / sizeof(T);
    static_assert(std::has_single_bit(kChunk));
    static constexpr unsigned kShift = unsigned(std::countr_zero(kChunk));
    static constexpr std::size_t kMask = kChunk - 1;

    TPodArray() = default;
    TPodArray(const TPodArray& o) { *this = o; }
    TPodArray(TPodArray&& o) noexcept { swap(o); }
    TPodArray& operator=(const TPodArray& o)
    {
        if (this != &o) {
            m_size = 0;
            Grow(o.m_size);
            for (std::size_t c = 0; c * kChunk < o.m_size; ++c)
                std::memcpy(m_chunks[c], o.m_chunks[c], std::min(kChunk, o.m_size - c * kChunk) * sizeof(T));
            m_size = o.m_size;
        }
        return *this;
    }
    TPodArray& operator=(TPodArray&& o) noexcept
    {
        swap(o);
        return *this;
    }
    ~TPodArray()
    {
        for (T* c : m_chunks)
            std::free(c);
    }
    void swap(TPodArray& o) noexcept
    {
        m_chunks.swap(o.m_chunks);
        std::swap(m_size, o.m_size);
        std::swap(m_cap, o.m_cap);
    }

    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_cap; }
    // The chunk table: value i is at Chunks()[i >> kShift][i & kMask]. Valid until the array grows.
    const T* const* Chunks() const { return m_chunks.data(); }
    T& operator[](std::size_t i) { return m_chunks[i >> kShift][i & kMask]; }
    const T& operator[](std::size_t i) const { return m_chunks[i >> kShift][i & kMask]; }
    void clear() { m_size = 0; }
    void resize(std::size_t n, const T& fill = T())
    {
        Grow(n);
        for (std::size_t i = m_size; i < n;) {
            const std::size_t run = std::min(n - i, kChunk - (i & kMask));
            std::fill_n(&(*this)[i], run, fill);
            i += run;
        }
        m_size = n;
    }
    // Copies count values (from need not be aligned) to positions first.., which must exist.
    void Write(std::size_t first, const void* from, std::size_t count)
    {
        const char* p = static_cast<const char*>(from);
        while (count > 0) {
            const std::size_t run = std::min(count, kChunk - (first & kMask));
            std::memcpy(&(*this)[first], p, run * sizeof(T));
            first += run;
            p += run * sizeof(T);
            count -= run;
        }
    }

private:
    void Grow(std::size_t n)
    {
        if (n <= m_cap)
            return;
        if (m_cap < kChunk) {
            // The first chunk grows in place up to its full size.
            const std::size_t units = std::min(kChunk, std::max(n, m_cap + m_cap / 2));
            void* p = std::realloc(m_chunks.empty() ? nullptr : m_chunks[0], units * sizeof(T));
            if (!p)
                throw std::bad_alloc();
            if (m_chunks.empty())
                m_chunks.push_back(static_cast<T*>(p));
            else
                m_chunks[0] = static_cast<T*>(p);
            m_cap = units;
        }
        while (m_cap < n) {
            void* p = std::malloc(kChunkBytes);
            if (!p)
                throw std::bad_alloc();
            m_chunks.push_back(static_cast<T*>(p));
            m_cap += kChunk;
        }
    }
    std::vector<T*> m_chunks;
    std::size_t m_size = 0;
    std::size_t m_cap = 0;
};

// Reads a TPodArray in a loop with its chunk table held in a local, which the compiler cannot
// assume of the array itself once the loop calls out. The array must not grow meanwhile.
template <typename T> class TPodReader
{
public:
    explicit TPodReader(const TPodArray<T>& a) : m_chunks(a.Chunks()) {}
    T operator[](std::size_t i) const { return m_chunks[i >> TPodArray<T>::kShift][i & TPodArray<T>::kMask]; }

private:
    const T* const* m_chunks;
};

// Variable-length cells of one column in blocks that never move once allocated, so appending
// copies each cell once; a cell's place (Ref) is its block and offset. Overwritten cells leave
// garbage that is squeezed out once it is more than half of what is held. A length that Len
// cannot hold is stored as its largest value: such a cell is alone in a block of its size.
template <typename Ch, typename Ref, typename Len> class TPool
{
public:
    void Resize(std::size_t rows)
    {
        m_ref.resize(rows, 0);
        m_len.resize(rows, 0);
    }
    const Ch* Data(std::size_t row) const
    {
        const Ref at = m_ref[row];
        return m_blocks.empty() ? nullptr
                                : m_blocks[std::size_t(at >> kOffsetBits)].data.get() + (at & kOffsetMask);
    }
    std::uint32_t Length(std::size_t row) const
    {
        const Len n = m_len[row];
        if (n != kLongLength) [[likely]]
            return n;
        return std::uint32_t(m_blocks[std::size_t(m_ref[row] >> kOffsetBits)].capacity);
    }
    void Set(std::size_t row, const Ch* data, std::size_t len);
    // Cells of rows first.. that hold nothing yet, packed one after the other in data (their
    // lengths in lengths; data need not be aligned): one copy for all of them.
    void SetPacked(std::size_t first, std::size_t count, const std::uint32_t* lengths, const void* data,
                   std::size_t total);
    std::size_t MemoryBytes() const
    {
        std::size_t bytes = m_ref.capacity() * sizeof(Ref) + m_len.capacity() * sizeof(Len) +
                            m_blocks.capacity() * sizeof(Block);
        for (const auto& b : m_blocks)
            bytes += b.capacity * sizeof(Ch);
        return bytes;
    }

private:
    // Units per block (a cached size, so the blocks of a dropped table serve the next one);
    // a longer cell gets a block of its own length.
    static constexpr std::size_t kBlockUnits = storage::kCachedBlockMin / sizeof(Ch);
    static constexpr unsigned kOffsetBits = unsigned(std::countr_zero(kBlockUnits));
    static constexpr Ref kOffsetMask = Ref(kBlockUnits - 1);
    static constexpr Len kLongLength = Len(~Len(0));
    static_assert(std::size_t(kLongLength) >= kBlockUnits, "a long cell must not fit a shared block");

    struct Release
    {
        std::size_t bytes = 0;
        void operator()(Ch* p) const { storage::ReleaseBlock(p, bytes); }
    };
    struct Block
    {
        std::unique_ptr<Ch[], Release> data;
        std::size_t capacity = 0;
        std::size_t used = 0;

        Block() = default;
        explicit Block(std::size_t units);
        Block(Block&&) noexcept = default;
        Block& operator=(Block&&) noexcept = default;
        // A copied column owns its own cells.
        Block(const Block& o) : Block(o.capacity)
        {
            used = o.used;
            if (used)
                std::memcpy(data.get(), o.data.get(), used * sizeof(Ch));
        }
        Block& operator=(const Block& o)
        {
            if (this != &o)
                *this = Block(o);
            return *this;
        }
    };
    // Room for len units at the end of the last block, or in a new one.
    Block& Room(std::size_t len);
    Ref At(const Block& b) const { return Ref(((m_blocks.size() - 1) << kOffsetBits) | b.used); }
    // Room for len units; returns the place.
    Ref Place(std::size_t len);
    void Compact();
    std::vector<Block> m_blocks;
    TPodArray<Ref> m_ref;
    TPodArray<Len> m_len;
    std::size_t m_held = 0; // units in cells, garbage included
    std::size_t m_garbage = 0;

public:
    // Reads cells in a loop with the pool's tables held in locals; the pool must not change
    // while a reader is in use.
    class Reader
    {
    public:
        explicit Reader(const TPool& p) : m_ref(p.m_ref), m_len(p.m_len), m_blocks(p.m_blocks.data()) {}
        std::uint32_t Length(std::size_t row) const
        {
            const Len n = m_len[row];
            if (n != kLongLength) [[likely]]
                return n;
            return std::uint32_t(m_blocks[std::size_t(m_ref[row] >> kOffsetBits)].capacity);
        }
        // The units of a cell whose Length is not 0.
        const Ch* Data(std::size_t row) const
        {
            const Ref at = m_ref[row];
            return m_blocks[std::size_t(at >> kOffsetBits)].data.get() + (at & kOffsetMask);
        }

    private:
        TPodReader<Ref> m_ref;
        TPodReader<Len> m_len;
        const Block* m_blocks;
    };
};

enum class TStoreKind : std::uint8_t { None, Int, Float, Decimal, Text, Bytes };

TStoreKind StoreKindOf(TDADataType t);
int CurrencyTypeId(); // the meta-type id of rtl::Currency, looked up once

class TDAColumn
{
public:
    void Init(TDADataType type);
    void Resize(std::size_t rows);
    TStoreKind Kind() const { return m_kind; }

    bool IsNull(std::size_t row) const { return (m_null[row >> 6] >> (row & 63)) & 1u; }
    // Reads a cell as the variant of the column's type (Null when empty).
    Variant Get(std::size_t row) const;
    // Writes a cell; the value must already have the column's type (or be Null/Empty).
    void Set(std::size_t row, const Variant& value);
    // Writes a cell when the value already has the column's own type and needs no check
    // or conversion (false, nothing written, otherwise).
    bool SetExact(std::size_t row, const Variant& value);
    // Copies a cell as stored, and tells whether two cells are stored alike.
    void CopyCell(std::size_t from, std::size_t to);
    bool SameCell(std::size_t a, std::size_t b) const;

    std::int64_t Int(std::size_t row) const
    {
        switch (m_intWidth) {
        case TIntWidth::Signed32:
            return m_int32[row];
        case TIntWidth::Unsigned32:
            return std::uint32_t(m_int32[row]);
        case TIntWidth::Flag:
            return m_flag[row];
        case TIntWidth::Full:
            break;
        }
        return m_int[row];
    }
    double Float(std::size_t row) const { return m_float[row]; }
    const rtl::Decimal& Dec(std::size_t row) const { return m_dec[row]; }
    QStringView Text(std::size_t row) const
    {
        return QStringView(m_text.Data(row), qsizetype(m_text.Length(row)));
    }
    std::uint32_t TextLength(std::size_t row) const { return m_text.Length(row); }

    // Reads the cells of a text column in a scan without the per-call look-ups of IsNull and
    // Text; the column must not change while a reader is in use.
    class TTextReader
    {
    public:
        explicit TTextReader(const TDAColumn& c) : m_null(c.m_null), m_text(c.m_text) {}
        bool IsNull(std::size_t row) const { return (m_null[row >> 6] >> (row & 63)) & 1u; }
        std::uint32_t Length(std::size_t row) const { return m_text.Length(row); }
        // The units of a cell whose Length is not 0.
        const char16_t* Data(std::size_t row) const { return m_text.Data(row); }
        // An empty cell reads as an empty, not a null, view, whatever blocks the column holds.
        QStringView Text(std::size_t row) const
        {
            const std::uint32_t n = m_text.Length(row);
            return n ? QStringView(m_text.Data(row), qsizetype(n)) : QStringView(u"", 0);
        }

    private:
        TPodReader<std::uint64_t> m_null;
        TPool<char16_t, std::uint32_t, std::uint16_t>::Reader m_text;
    };
    std::size_t MemoryBytes() const;

    // Bulk loading of rows that hold nothing yet (new rows, all Null), for decoders that put
    // whole columns in at once. The caller gives values of the column's own store kind.
    void SetNotNull(std::size_t row) { SetNull(row, false); }
    void SetInt(std::size_t row, std::int64_t v) { PutInt(row, v); }
    // values: count doubles in host order, not necessarily aligned.
    void SetFloats(std::size_t first, std::size_t count, const void* values)
    {
        m_float.Write(first, values, count);
    }
    void SetDecimal(std::size_t row, const rtl::Decimal& d) { m_dec[row] = d; }
    // data: the UTF-16 units in host order; total: their number.
    void SetTexts(std::size_t first, std::size_t count, const std::uint32_t* lengths, const void* data,
                  std::size_t total)
    {
        m_text.SetPacked(first, count, lengths, data, total);
    }
    void SetBytes(std::size_t first, std::size_t count, const std::uint32_t* lengths, const char* data,
                  std::size_t total)
    {
        m_bytes.SetPacked(first, count, lengths, data, total);
    }

private:
    // Integer cells take the width their type reads back as: 32 bits for the types read as
    // int or uint, one byte for Booleans (0/1), 64 bits for the rest.
    enum class TIntWidth : std::uint8_t { Full, Signed32, Unsigned32, Flag };
    void PutInt(std::size_t row, std::int64_t v)
    {
        switch (m_intWidth) {
        case TIntWidth::Signed32:
        case TIntWidth::Unsigned32:
            m_int32[row] = std::int32_t(std::uint32_t(v));
            break;
        case TIntWidth::Flag:
            m_flag[row] = std::uint8_t(v);
            break;
        case TIntWidth::Full:
            m_int[row] = v;
            break;
        }
    }
    void SetNull(std::size_t row, bool null)
    {
        const std::uint64_t bit = std::uint64_t(1) << (row & 63);
        if (null)
            m_null[row >> 6] |= bit;
        else
            m_null[row >> 6] &= ~bit;
    }

    TDADataType m_type = TDADataType::datUnknown;
    TStoreKind m_kind = TStoreKind::None;
    TIntWidth m_intWidth = TIntWidth::Full;
    TPodArray<std::uint64_t> m_null;
    TPodArray<std::int64_t> m_int;
    TPodArray<std::int32_t> m_int32;
    TPodArray<std::uint8_t> m_flag;
    TPodArray<double> m_float;
    std::vector<rtl::Decimal> m_dec;
    // Texts by 32-bit place and 16-bit length: most cells are short, and a column holds far
    // fewer than 2^32 characters. Bytes keep 64-bit places, as blobs are few and may be large.
    TPool<char16_t, std::uint32_t, std::uint16_t> m_text;
    TPool<char, std::uint64_t, std::uint32_t> m_bytes;
};

} // namespace da
