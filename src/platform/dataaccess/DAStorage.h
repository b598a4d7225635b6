#pragma once
// Column storage of the in-memory table. Every column keeps its cells in flat typed
// arrays (numbers inline, texts and bytes in one character pool per column), so a
// record costs no heap object per cell.

#include "platform/dataaccess/DATypes.h"

#include <QByteArray>
#include <QStringView>

#include <vector>

namespace da {

// Variable-length cells of one column packed into one buffer; overwritten cells leave
// garbage that is squeezed out once it is more than half of the buffer.
template <typename Ch> class TPool
{
public:
    void Resize(std::size_t rows)
    {
        m_off.resize(rows, 0);
        m_len.resize(rows, 0);
    }
    const Ch* Data(std::size_t row) const { return m_chars.data() + m_off[row]; }
    std::uint32_t Length(std::size_t row) const { return m_len[row]; }
    void Set(std::size_t row, const Ch* data, std::size_t len);
    // Cells of rows first.. that hold nothing yet, packed one after the other in data (their
    // lengths in lengths; data need not be aligned): one copy for all of them.
    void SetPacked(std::size_t first, std::size_t count, const std::uint32_t* lengths, const void* data,
                   std::size_t total);
    std::size_t MemoryBytes() const
    {
        return m_chars.capacity() * sizeof(Ch) + m_off.capacity() * 8 + m_len.capacity() * 4;
    }

private:
    void Compact();
    std::vector<Ch> m_chars;
    std::vector<std::uint64_t> m_off;
    std::vector<std::uint32_t> m_len;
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
    std::vector<std::uint64_t> m_null;
    std::vector<std::int64_t> m_int;
    std::vector<double> m_float;
    std::vector<rtl::Decimal> m_dec;
    TPool<char16_t> m_text;
    TPool<char> m_bytes;
};

} // namespace da
