#pragma once
// Column storage of the in-memory table. Every column keeps its cells in flat typed
// arrays (numbers inline, texts and bytes in one character pool per column), so a
// record costs no heap object per cell.

#include "platform/dataaccess/DATypes.h"

#include <QByteArray>
#include <QStringView>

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

// A growable array of plain values in one block: small blocks grow in place with realloc,
// large ones are storage blocks (mapped ones from the cache when it has them).
template <typename T> class TPodArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TPodArray() = default;
    TPodArray(const TPodArray& o) { *this = o; }
    TPodArray(TPodArray&& o) noexcept { swap(o); }
    TPodArray& operator=(const TPodArray& o)
    {
        if (this != &o) {
            m_size = 0;
            Grow(o.m_size);
            if (o.m_size)
                std::memcpy(m_data, o.m_data, o.m_size * sizeof(T));
            m_size = o.m_size;
        }
        return *this;
    }
    TPodArray& operator=(TPodArray&& o) noexcept
    {
        swap(o);
        return *this;
    }
    ~TPodArray() { storage::ReleaseBlock(m_data, m_cap * sizeof(T)); }
    void swap(TPodArray& o) noexcept
    {
        std::swap(m_data, o.m_data);
        std::swap(m_size, o.m_size);
        std::swap(m_cap, o.m_cap);
    }

    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_cap; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    void clear() { m_size = 0; }
    void resize(std::size_t n, const T& fill = T())
    {
        Grow(n);
        for (std::size_t i = m_size; i < n; ++i)
            m_data[i] = fill;
        m_size = n;
    }

private:
    void Grow(std::size_t n)
    {
        if (n <= m_cap)
            return;
        std::size_t bytes = std::max(n, m_cap + m_cap / 2) * sizeof(T);
        if (bytes >= storage::kCachedBlockMin) {
            bytes = storage::BlockSize(bytes);
            void* block = storage::NewBlock(bytes);
            if (m_size)
                std::memcpy(block, m_data, m_size * sizeof(T));
            storage::ReleaseBlock(m_data, m_cap * sizeof(T));
            m_data = static_cast<T*>(block);
            m_cap = bytes / sizeof(T);
            return;
        }
        void* p = std::realloc(m_data, bytes);
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<T*>(p);
        m_cap = bytes / sizeof(T);
    }
    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_cap = 0;
};

// Variable-length cells of one column in blocks that never move once allocated, so appending
// copies each cell once; a cell's place is its block and offset. Overwritten cells leave
// garbage that is squeezed out once it is more than half of what is held.
template <typename Ch> class TPool
{
public:
    void Resize(std::size_t rows)
    {
        m_off.resize(rows, 0);
        m_len.resize(rows, 0);
    }
    const Ch* Data(std::size_t row) const
    {
        const std::uint64_t at = m_off[row];
        return m_blocks.empty() ? nullptr : m_blocks[std::size_t(at >> 32)].data.get() + (at & 0xffffffffu);
    }
    std::uint32_t Length(std::size_t row) const { return m_len[row]; }
    void Set(std::size_t row, const Ch* data, std::size_t len);
    // Cells of rows first.. that hold nothing yet, packed one after the other in data (their
    // lengths in lengths; data need not be aligned): one copy for all of them.
    void SetPacked(std::size_t first, std::size_t count, const std::uint32_t* lengths, const void* data,
                   std::size_t total);
    std::size_t MemoryBytes() const
    {
        std::size_t bytes = m_off.capacity() * 8 + m_len.capacity() * 4;
        for (const auto& b : m_blocks)
            bytes += b.capacity * sizeof(Ch);
        return bytes;
    }

private:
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
    // Room for len units; returns the place as block << 32 | offset.
    std::uint64_t Place(std::size_t len);
    void Compact();
    std::vector<Block> m_blocks;
    TPodArray<std::uint64_t> m_off;
    TPodArray<std::uint32_t> m_len;
    std::size_t m_held = 0; // units in cells, garbage included
    std::size_t m_garbage = 0;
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

    std::int64_t Int(std::size_t row) const { return m_int[row]; }
    double Float(std::size_t row) const { return m_float[row]; }
    const rtl::Decimal& Dec(std::size_t row) const { return m_dec[row]; }
    QStringView Text(std::size_t row) const
    {
        return QStringView(m_text.Data(row), qsizetype(m_text.Length(row)));
    }
    std::uint32_t TextLength(std::size_t row) const { return m_text.Length(row); }
    std::size_t MemoryBytes() const;

    // Bulk loading of rows that hold nothing yet (new rows, all Null), for decoders that put
    // whole columns in at once. The caller gives values of the column's own store kind.
    void SetNotNull(std::size_t row) { SetNull(row, false); }
    std::int64_t* IntData() { return m_int.data(); }
    double* FloatData() { return m_float.data(); }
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
    TPodArray<std::uint64_t> m_null;
    TPodArray<std::int64_t> m_int;
    TPodArray<double> m_float;
    std::vector<rtl::Decimal> m_dec;
    TPool<char16_t> m_text;
    TPool<char> m_bytes;
};

} // namespace da
