/*
 * Keeps a table's column values in typed arrays, and puts text and byte cells in pooled blocks.
 * The storage namespace is a process-wide cache of power-of-two blocks. NewBlock serves a size
 * class from its free list, then from idle addresses whose pages were returned, then by carving
 * from a huge-page-aligned mmap region, and finally from malloc. ReleaseBlock keeps a block within
 * a byte budget by dropping smaller cached blocks first. TPool packs a column's variable-length
 * cells into blocks, addressing each by a reference whose high bits pick the block and whose low
 * bits give the offset, and compacts when freed space outweighs live space. TDAColumn picks one
 * backing array from the data type, converts between Variant and that array, and keeps Null in a
 * bitmap.
 */
#include "platform/dataaccess/DAStorage.h"
#include "platform/rtl/DateTime.h"

#include <QDateTime>

#include <bit>
#include <cstring>
#include <mutex>

#include <sys/mman.h>

namespace da {

// Date-times are kept as wall-clock milliseconds (rtl::DateTimeToWallClockMs), so storing and
// comparing them needs no time-zone conversion and a time in a daylight-saving gap survives.

int CurrencyTypeId()
{
    // Looked up once, so Set and SetExact compare a plain int on every cell.
    static const int id = qMetaTypeId<rtl::Currency>();
    return id;
}

namespace storage {

namespace {

// Regions start on this boundary, so the kernel can back them with huge pages.
constexpr std::size_t kHugePage = std::size_t(2) * 1024 * 1024;
constexpr std::size_t kRegionBytes = std::size_t(64) * 1024 * 1024;

// Every member is guarded by lock. bytes counts only blocks on the free lists; idle blocks hold no
// pages and are not counted.
struct BlockCache
{
    std::mutex lock;
    // Free blocks by size class: class k holds blocks of kCachedBlockMin << k bytes.
    std::vector<std::vector<void*>> free = std::vector<std::vector<void*>>(kClasses);
    // Carved blocks the cache gave up: their pages are back with the system, their addresses
    // serve the next block of their size.
    std::vector<std::vector<void*>> idle = std::vector<std::vector<void*>>(kClasses);
    std::size_t bytes = 0;
    // The regions blocks are carved from (begin, end), and the unused rest of the newest.
    std::vector<std::pair<char*, char*>> regions;
    char* next = nullptr;
    char* end = nullptr;
    static constexpr int kClasses = 26;
};

BlockCache& Cache()
{
    // Because it is never deleted, blocks released while other static objects are destroyed still
    // reach a live cache.
    static BlockCache* cache = new BlockCache; // lives to the end of the process
    return *cache;
}

// Only exact powers of two from kCachedBlockMin upward have a class; all other sizes give -1.
// Example: 4 × kCachedBlockMin has two more trailing zero bits than kCachedBlockMin, so it is
// class 2. Sizes of class 26 and above also give -1.
int ClassOf(std::size_t bytes)
{
    if (bytes < kCachedBlockMin || (bytes & (bytes - 1)) != 0)
        return -1;
    const int k = std::countr_zero(bytes) - std::countr_zero(kCachedBlockMin);
    return k < BlockCache::kClasses ? k : -1;
}

// A linear scan over the regions; each region is at least 64 MiB, so there are few of them.
bool IsCarved(const BlockCache& c, const void* block)
{
    const char* p = static_cast<const char*>(block);
    for (const auto& [begin, end] : c.regions)
        if (p >= begin && p < end)
            return true;
    return false;
}

// A fresh block carved from the newest region (a new region when it has no room left); the
// lock is held. Untouched pages of a region cost address space only.
void* Carve(BlockCache& c, std::size_t bytes)
{
    // When the rest of the newest region is too small, a new one is mapped and the old rest is
    // never used. The size is the request rounded up to whole huge pages, with 64 MiB as the
    // minimum. Example: 3 MiB gives 64 MiB, and 100 MiB gives 100 MiB.
    if (c.next >= c.end || std::size_t(c.end - c.next) < bytes) {
        const std::size_t size = std::max(kRegionBytes, (bytes + kHugePage - 1) / kHugePage * kHugePage);
        // Over-map by one huge page so the region can start on a huge-page boundary.
        void* m =
            ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // nullptr lets NewBlock fall back to malloc.
        if (m == MAP_FAILED)
            return nullptr;
        char* raw = static_cast<char*>(m);
        // Rounds raw up to the next 2 MiB boundary. The head below begin and the tail past begin +
        // size are unmapped; together they are one huge page, all of it tail when raw is already
        // aligned.
        char* begin = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(raw) + kHugePage - 1) &
                                              ~(std::uintptr_t(kHugePage) - 1));
        if (begin > raw)
            ::munmap(raw, std::size_t(begin - raw));
        if (const std::size_t tail = std::size_t(raw + size + kHugePage - (begin + size)))
            ::munmap(begin + size, tail);
#ifdef MADV_HUGEPAGE
        ::madvise(begin, size, MADV_HUGEPAGE); // a hint: without huge pages it still works
#endif
        // Recorded so that IsCarved can tell carved blocks from malloc'd ones when they are
        // released.
        c.regions.emplace_back(begin, begin + size);
        c.next = begin;
        c.end = begin + size;
    }
    void* block = c.next;
    c.next += bytes;
    return block;
}

// Gives a block the cache cannot keep back to the system; the lock is held.
void Drop(BlockCache& c, void* block, std::size_t bytes, std::vector<void*>& toFree)
{
    // A carved block cannot go to free(). MADV_DONTNEED returns its pages but keeps its address
    // for the next block of the same class. ClassOf is valid here because only class sizes are
    // ever carved. malloc'd blocks are collected and freed by the caller after the lock is
    // released.
    if (IsCarved(c, block)) {
        ::madvise(block, bytes, MADV_DONTNEED);
        c.idle[std::size_t(ClassOf(bytes))].push_back(block);
    } else {
        toFree.push_back(block);
    }
}

} // namespace

// Rounds a request up to a size that has a class: kCachedBlockMin for small requests, otherwise
// the next power of two. Example: with kCachedBlockMin below 3000, a request of 3000 gives 4096.
std::size_t BlockSize(std::size_t bytes)
{
    return bytes <= kCachedBlockMin ? kCachedBlockMin : std::bit_ceil(bytes);
}

// Looks only at the free list. It gives nullptr for a size without a class or an empty list, and
// it takes the block's bytes off the budget.
void* TakeBlock(std::size_t bytes)
{
    const int k = ClassOf(bytes);
    if (k < 0)
        return nullptr;
    BlockCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    auto& list = c.free[std::size_t(k)];
    if (list.empty())
        return nullptr;
    void* block = list.back();
    list.pop_back();
    c.bytes -= bytes;
    return block;
}

// The order is free list, then idle address, then carving, then malloc. Sizes without a class
// always go to malloc, with at least 1 byte, so a zero-size request still gets its own pointer.
void* NewBlock(std::size_t bytes)
{
    const int k = ClassOf(bytes);
    if (k < 0) {
        if (void* p = std::malloc(std::max<std::size_t>(bytes, 1)))
            return p;
        throw std::bad_alloc();
    }
    if (void* cached = TakeBlock(bytes))
        return cached;
    void* block = nullptr;
    {
        BlockCache& c = Cache();
        std::lock_guard<std::mutex> guard(c.lock);
        auto& idle = c.idle[std::size_t(k)];
        if (!idle.empty()) {
            block = idle.back();
            idle.pop_back();
        } else {
            block = Carve(c, bytes);
        }
    }
    // Reached only when mmap failed; ReleaseBlock later frees this block because it lies in no
    // region.
    if (!block)
        block = std::malloc(bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

// bytes must be the size the block was taken with, since it picks the class and tells whether the
// block can be cached. A null block is ignored.
void ReleaseBlock(void* block, std::size_t bytes)
{
    if (!block)
        return;
    const int k = ClassOf(bytes);
    std::vector<void*> toFree;
    {
        BlockCache& c = Cache();
        std::lock_guard<std::mutex> guard(c.lock);
        if (k < 0) {
            toFree.push_back(block); // carved blocks always have cached sizes
        } else if (bytes > kCachedBytesMax) {
            Drop(c, block, bytes, toFree);
        } else {
            // Room is made by dropping the smallest blocks: they cost the fewest page faults again.
            for (int j = 0; j < k && c.bytes + bytes > kCachedBytesMax; ++j) {
                auto& list = c.free[std::size_t(j)];
                while (!list.empty() && c.bytes + bytes > kCachedBytesMax) {
                    Drop(c, list.back(), kCachedBlockMin << j, toFree);
                    list.pop_back();
                    c.bytes -= kCachedBlockMin << j;
                }
            }
            if (c.bytes + bytes <= kCachedBytesMax) {
                c.free[std::size_t(k)].push_back(block);
                c.bytes += bytes;
            } else {
                Drop(c, block, bytes, toFree);
            }
        }
    }
    // free() runs after the lock is released.
    for (void* p : toFree)
        std::free(p);
}

// Bytes on the free lists only; idle addresses and carved but unused region space are not
// included.
std::size_t CachedBytes()
{
    BlockCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.bytes;
}

} // namespace storage

// The deleter keeps the byte count, since releasing a block needs its size.
template <typename Ch, typename Ref, typename Len> TPool<Ch, Ref, Len>::Block::Block(std::size_t units)
{
    std::size_t bytes = units * sizeof(Ch);
    void* p = storage::NewBlock(bytes);
    data = std::unique_ptr<Ch[], Release>(static_cast<Ch*>(p), Release{bytes});
    capacity = units;
}

template <typename Ch, typename Ref, typename Len>
typename TPool<Ch, Ref, Len>::Block& TPool<Ch, Ref, Len>::Room(std::size_t len)
{
    // A new block is started only when the last one cannot hold len units. It has at least
    // kBlockUnits units, and more for a single longer cell, so a cell never straddles two blocks.
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < len) {
        // The block index lives in the top sizeof(Ref) × 8 − kOffsetBits bits of a reference, so
        // no further block can be addressed once the count reaches 2 to that power.
        if ((m_blocks.size() >> (sizeof(Ref) * 8 - kOffsetBits)) != 0)
            throw std::length_error("column storage is full");
        m_blocks.emplace_back(std::max(len, kBlockUnits));
    }
    return m_blocks.back();
}

// m_held counts every unit placed since the last compaction, both live cells and garbage.
template <typename Ch, typename Ref, typename Len> Ref TPool<Ch, Ref, Len>::Place(std::size_t len)
{
    Block& b = Room(len);
    const Ref at = At(b);
    b.used += len;
    m_held += len;
    return at;
}

template <typename Ch, typename Ref, typename Len>
void TPool<Ch, Ref, Len>::Set(std::size_t row, const Ch* data, std::size_t len)
{
    // The old content becomes garbage before the new copy is placed.
    m_garbage += Length(row);
    // Blocks never move: data may point into the pool itself.
    if (len > 0) {
        const Ref at = Place(len);
        std::memcpy(m_blocks[std::size_t(at >> kOffsetBits)].data.get() + (at & kOffsetMask), data,
                    len * sizeof(Ch));
        m_ref[row] = at;
    } else {
        // An empty cell uses no space and keeps reference 0.
        m_ref[row] = 0;
    }
    // The length is capped at kLongLength. Compact reads such a cell's length from its block's
    // capacity.
    m_len[row] = Len(std::min<std::size_t>(len, kLongLength));
    // Compacts once garbage passes 4096 units and exceeds half of what is held. Example: held
    // 10000 and garbage 5001 compacts, garbage 5000 does not.
    if (m_garbage > 4096 && m_garbage * 2 > m_held)
        Compact();
}

// Fills count consecutive rows from one buffer that holds their cells back to back, with the
// length of each cell in lengths and their sum in total. Unlike Set it never compacts; the garbage
// it adds waits for a later Set.
template <typename Ch, typename Ref, typename Len>
void TPool<Ch, Ref, Len>::SetPacked(std::size_t first, std::size_t count, const std::uint32_t* lengths,
                                    const void* data, std::size_t total)
{
    if (total == 0) {
        for (std::size_t i = 0; i < count; ++i) {
            m_garbage += Length(first + i);
            m_ref[first + i] = 0;
            m_len[first + i] = 0;
        }
        return;
    }
    // Runs of cells that fit the room left in the last block are copied at once; a cell never
    // straddles two blocks.
    const char* from = static_cast<const char*>(data);
    std::size_t i = 0;
    while (i < count) {
        // Room guarantees the first cell of the run fits; the loop then takes as many of the
        // following cells as the block still has room for.
        Block& b = Room(lengths[i]);
        const std::size_t room = b.capacity - b.used;
        Ref at = At(b);
        std::size_t run = 0;
        for (; i < count && run + lengths[i] <= room; ++i) {
            m_garbage += Length(first + i);
            // Zero-length cells get reference 0 and advance nothing.
            m_ref[first + i] = lengths[i] ? at : 0;
            m_len[first + i] = Len(std::min<std::size_t>(lengths[i], kLongLength));
            at += Ref(lengths[i]);
            run += lengths[i];
        }
        std::memcpy(b.data.get() + b.used, from, run * sizeof(Ch));
        from += run * sizeof(Ch);
        b.used += run;
        m_held += run;
    }
}

// Every live cell is placed again, in row order, into fresh blocks. The old blocks are released
// only when old leaves scope, after every copy is done, so for a moment both sets of blocks are
// held.
template <typename Ch, typename Ref, typename Len> void TPool<Ch, Ref, Len>::Compact()
{
    std::vector<Block> old;
    old.swap(m_blocks);
    m_held = 0;
    m_garbage = 0;
    for (std::size_t r = 0; r < m_ref.size(); ++r) {
        const Len n = m_len[r];
        if (n == 0) {
            m_ref[r] = 0;
            continue;
        }
        const Ref from = m_ref[r];
        const Block& source = old[std::size_t(from >> kOffsetBits)];
        const std::size_t len = n == kLongLength ? source.capacity : n;
        const Ref at = Place(len);
        std::memcpy(m_blocks[std::size_t(at >> kOffsetBits)].data.get() + (at & kOffsetMask),
                    source.data.get() + (from & kOffsetMask), len * sizeof(Ch));
        m_ref[r] = at;
    }
}

// The only instantiations: UTF-16 text with 32-bit references and 16-bit lengths, and bytes with
// 64-bit references and 32-bit lengths.
template class TPool<char16_t, std::uint32_t, std::uint16_t>;
template class TPool<char, std::uint64_t, std::uint32_t>;

// Booleans, currency (its raw integer) and date-times (wall-clock milliseconds) share the integer
// storage. Types that map to None get no storage at all.
TStoreKind StoreKindOf(TDADataType t)
{
    if (IsTextType(t))
        return TStoreKind::Text;
    if (IsIntegerType(t))
        return TStoreKind::Int;
    switch (t) {
    case TDADataType::datBoolean:
    case TDADataType::datCurrency:
    case TDADataType::datDateTime:
        return TStoreKind::Int;
    case TDADataType::datFloat:
    case TDADataType::datSingleFloat:
        return TStoreKind::Float;
    case TDADataType::datDecimal:
        return TStoreKind::Decimal;
    case TDADataType::datBlob:
        return TStoreKind::Bytes;
    default:
        return TStoreKind::None;
    }
}

// Resets the column entirely, so it must come before Resize. Types whose values fit in 32 bits use
// 32-bit cells, Cardinal uses unsigned 32-bit cells, Boolean uses a one-byte flag, and everything
// else uses 64-bit cells.
void TDAColumn::Init(TDADataType type)
{
    *this = TDAColumn();
    m_type = type;
    m_kind = StoreKindOf(type);
    switch (type) {
    case TDADataType::datInteger:
    case TDADataType::datSmallInt:
    case TDADataType::datShortInt:
    case TDADataType::datByte:
    case TDADataType::datWord:
    case TDADataType::datAutoInc:
        m_intWidth = TIntWidth::Signed32;
        break;
    case TDADataType::datCardinal:
        m_intWidth = TIntWidth::Unsigned32;
        break;
    case TDADataType::datBoolean:
        m_intWidth = TIntWidth::Flag;
        break;
    default:
        m_intWidth = TIntWidth::Full;
        break;
    }
}

void TDAColumn::Resize(std::size_t rows)
{
    // One null bit per row in 64-bit words, e.g. 65 rows need 2 words. Words added here are all
    // ones, so new rows start Null.
    m_null.resize((rows + 63) / 64, ~std::uint64_t(0)); // new cells start Null
    switch (m_kind) {
    case TStoreKind::Int:
        if (m_intWidth == TIntWidth::Full)
            m_int.resize(rows, 0);
        else if (m_intWidth == TIntWidth::Flag)
            m_flag.resize(rows, 0);
        else
            m_int32.resize(rows, 0);
        break;
    case TStoreKind::Float:
        m_float.resize(rows, 0.0);
        break;
    case TStoreKind::Decimal:
        m_dec.resize(rows);
        break;
    case TStoreKind::Text:
        m_text.Resize(rows);
        break;
    case TStoreKind::Bytes:
        m_bytes.Resize(rows);
        break;
    case TStoreKind::None:
        break;
    }
}

// The integer storage is turned back into the column's own Variant type; the default case covers
// the 32-bit kinds.
Variant TDAColumn::Get(std::size_t row) const
{
    if (m_kind == TStoreKind::None || IsNull(row))
        return rtl::Null();
    switch (m_kind) {
    case TStoreKind::Int: {
        const std::int64_t v = Int(row);
        switch (m_type) {
        case TDADataType::datBoolean:
            return Variant(v != 0);
        case TDADataType::datCurrency:
            return Variant::fromValue(rtl::Currency::FromRaw(v));
        case TDADataType::datDateTime:
            return Variant(rtl::WallClockMsToDateTime(v));
        case TDADataType::datLargeInt:
        case TDADataType::datLargeAutoInc:
            return Variant(qlonglong(v));
        case TDADataType::datLargeUInt:
            return Variant(qulonglong(v));
        case TDADataType::datCardinal:
            return Variant(uint(v));
        default:
            return Variant(int(v));
        }
    }
    case TStoreKind::Float:
        return Variant(m_float[row]);
    case TStoreKind::Decimal:
        return Variant::fromValue(m_dec[row]);
    case TStoreKind::Text:
        return Variant(Text(row).toString());
    case TStoreKind::Bytes:
        return Variant(QByteArray(m_bytes.Data(row), qsizetype(m_bytes.Length(row))));
    case TStoreKind::None:
        break;
    }
    return rtl::Null();
}

void TDAColumn::Set(std::size_t row, const Variant& value)
{
    const int id = value.metaType().id();
    // An invalid or nullptr Variant sets Null; text and byte cells also give up their pool
    // content, which becomes garbage.
    if (id == QMetaType::UnknownType || id == QMetaType::Nullptr) {
        SetNull(row, true);
        if (m_kind == TStoreKind::Text)
            m_text.Set(row, nullptr, 0);
        else if (m_kind == TStoreKind::Bytes)
            m_bytes.Set(row, nullptr, 0);
        return;
    }
    SetNull(row, false);
    // The edit buffer already holds the column's own type: read it in place, without the
    // converting accessors (they copy and go through the meta-type system).
    const void* raw = value.constData();
    switch (m_kind) {
    case TStoreKind::Int:
        switch (m_type) {
        case TDADataType::datBoolean:
            PutInt(row, (id == QMetaType::Bool ? *static_cast<const bool*>(raw) : value.toBool()) ? 1 : 0);
            break;
        case TDADataType::datCurrency:
            PutInt(row, id == CurrencyTypeId() ? static_cast<const rtl::Currency*>(raw)->Raw()
                                               : value.value<rtl::Currency>().Raw());
            break;
        case TDADataType::datDateTime:
            PutInt(row,
                   rtl::DateTimeToWallClockMs(id == QMetaType::QDateTime ? *static_cast<const QDateTime*>(raw)
                                                                         : value.toDateTime()));
            break;
        case TDADataType::datLargeUInt:
            // Stored as the int64 bit pattern, and Get casts it back to unsigned. Example: 2^64−1
            // is kept as −1 and read as 18446744073709551615.
            PutInt(row, id == QMetaType::ULongLong ? std::int64_t(*static_cast<const qulonglong*>(raw))
                                                   : std::int64_t(value.toULongLong()));
            break;
        default:
            switch (id) {
            case QMetaType::Int:
                PutInt(row, *static_cast<const int*>(raw));
                break;
            case QMetaType::UInt:
                PutInt(row, *static_cast<const uint*>(raw));
                break;
            case QMetaType::LongLong:
                PutInt(row, *static_cast<const qlonglong*>(raw));
                break;
            default:
                PutInt(row, value.toLongLong());
                break;
            }
            break;
        }
        break;
    case TStoreKind::Float:
        m_float[row] = id == QMetaType::Double ? *static_cast<const double*>(raw) : value.toDouble();
        break;
    case TStoreKind::Decimal:
        // Decimals and bytes always go through conversion; they have no in-place path.
        m_dec[row] = value.value<rtl::Decimal>();
        break;
    case TStoreKind::Text: {
        if (id == QMetaType::QString) {
            const QString& s = *static_cast<const QString*>(raw);
            m_text.Set(row, reinterpret_cast<const char16_t*>(s.constData()), std::size_t(s.size()));
        } else {
            const QString s = value.toString();
            m_text.Set(row, reinterpret_cast<const char16_t*>(s.constData()), std::size_t(s.size()));
        }
        break;
    }
    case TStoreKind::Bytes: {
        const QByteArray b = value.toByteArray();
        m_bytes.Set(row, b.constData(), std::size_t(b.size()));
        break;
    }
    case TStoreKind::None:
        break;
    }
}

// Writes only a Variant whose meta type is exactly the column's own, or a wall-clock date-time for
// date-time columns. Otherwise it returns false and leaves the cell and its null bit untouched, so
// the caller can fall back to Set. A Null Variant always gives false. Among the types not listed,
// only text kinds accept a QString.
bool TDAColumn::SetExact(std::size_t row, const Variant& value)
{
    const int id = value.metaType().id();
    const void* raw = value.constData();
    switch (m_type) {
    case TDADataType::datInteger:
    case TDADataType::datAutoInc:
        if (id != QMetaType::Int)
            return false;
        PutInt(row, *static_cast<const int*>(raw));
        break;
    case TDADataType::datBoolean:
        if (id != QMetaType::Bool)
            return false;
        PutInt(row, *static_cast<const bool*>(raw) ? 1 : 0);
        break;
    case TDADataType::datCurrency:
        if (id != CurrencyTypeId())
            return false;
        PutInt(row, static_cast<const rtl::Currency*>(raw)->Raw());
        break;
    case TDADataType::datDateTime: {
        if (id != QMetaType::QDateTime)
            return false;
        const QDateTime& dt = *static_cast<const QDateTime*>(raw);
        if (!rtl::IsWallClock(dt))
            return false;
        PutInt(row, rtl::DateTimeToWallClockMs(dt));
        break;
    }
    case TDADataType::datFloat:
        if (id != QMetaType::Double)
            return false;
        m_float[row] = *static_cast<const double*>(raw);
        break;
    default:
        if (m_kind != TStoreKind::Text || id != QMetaType::QString)
            return false;
        {
            const QString& s = *static_cast<const QString*>(raw);
            m_text.Set(row, reinterpret_cast<const char16_t*>(s.constData()), std::size_t(s.size()));
        }
        break;
    }
    SetNull(row, false);
    return true;
}

// For integer cells the stored value is copied even when the cell is Null; a Null text or byte
// cell is copied as empty. The source may lie in the same pool, since its blocks do not move while
// Set copies.
void TDAColumn::CopyCell(std::size_t from, std::size_t to)
{
    const bool null = IsNull(from);
    SetNull(to, null);
    switch (m_kind) {
    case TStoreKind::Int:
        PutInt(to, Int(from));
        break;
    case TStoreKind::Float:
        m_float[to] = m_float[from];
        break;
    case TStoreKind::Decimal:
        m_dec[to] = m_dec[from];
        break;
    case TStoreKind::Text:
        m_text.Set(to, m_text.Data(from), null ? 0 : m_text.Length(from));
        break;
    case TStoreKind::Bytes:
        m_bytes.Set(to, m_bytes.Data(from), null ? 0 : m_bytes.Length(from));
        break;
    case TStoreKind::None:
        break;
    }
}

bool TDAColumn::SameCell(std::size_t a, std::size_t b) const
{
    if (IsNull(a) || IsNull(b))
        return IsNull(a) == IsNull(b);
    switch (m_kind) {
    case TStoreKind::Int:
        return Int(a) == Int(b);
    case TStoreKind::Float:
        return std::memcmp(&m_float[a], &m_float[b], sizeof(double)) == 0;
    case TStoreKind::Decimal:
        return m_dec[a].Scale() == m_dec[b].Scale() && m_dec[a].Mantissa() == m_dec[b].Mantissa();
    case TStoreKind::Text:
        return Text(a) == Text(b);
    case TStoreKind::Bytes:
        return m_bytes.Length(a) == m_bytes.Length(b) &&
               std::memcmp(m_bytes.Data(a), m_bytes.Data(b), m_bytes.Length(a)) == 0;
    case TStoreKind::None:
        break;
    }
    return true;
}

// Counts reserved capacity, not used size, with each bitmap word as 8 bytes; the pools report
// their own blocks.
std::size_t TDAColumn::MemoryBytes() const
{
    return m_null.capacity() * 8 + m_int.capacity() * 8 + m_int32.capacity() * 4 + m_flag.capacity() +
           m_float.capacity() * 8 + m_dec.capacity() * sizeof(rtl::Decimal) + m_text.MemoryBytes() +
           m_bytes.MemoryBytes();
}

} // namespace da
