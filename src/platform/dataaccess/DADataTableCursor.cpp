// The visible order (sort and filter), moving the cursor, bookmarks, Locate and Lookup.
#include "platform/dataaccess/DADataTable.h"

#include <algorithm>
#include <cstring>

namespace da {

namespace {
constexpr std::int64_t kRankGap = std::int64_t(1) << 20;
} // namespace

// The stored record a filter looks at.
class TDADataTable::TRowRecord : public TFilterRecord
{
public:
    // Holds a reference to the table and reads the row's cells on demand, so it must not outlive
    // the table or be used after the row is freed.
    TRowRecord(const TDADataTable& t, std::uint32_t row) : m_t(t), m_row(row) {}
    Variant Value(int field) const override { return m_t.Cell(field, m_row); }
    // Returns false for a Null cell. A text column hands out a view of its own characters. Any
    // other column converts the cell to a string kept in m_tmp, so that view stays valid only
    // until the next call on the same record.
    bool Text(int field, QStringView& out) const override
    {
        const TDAColumn& c = m_t.m_columns[std::size_t(field)];
        if (c.Kind() != TStoreKind::Text) {
            const Variant v = m_t.Cell(field, m_row);
            if (rtl::VarIsEmptyOrNull(v))
                return false;
            m_tmp = v.toString();
            out = m_tmp;
            return true;
        }
        if (c.IsNull(m_row))
            return false;
        out = c.Text(m_row);
        return true;
    }

private:
    const TDADataTable& m_t;
    std::uint32_t m_row;
    mutable QString m_tmp;
};

// Three-way comparison of one field of two rows, normalised to -1, 0 or 1. Null sorts before any
// value and two Nulls are equal. Columns of kind None skip the null test and are compared through
// their variant cells.
int TDADataTable::CompareField(int f, std::uint32_t a, std::uint32_t b) const
{
    const TDAColumn& c = m_columns[std::size_t(f)];
    const bool na = c.Kind() != TStoreKind::None && c.IsNull(a);
    const bool nb = c.Kind() != TStoreKind::None && c.IsNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    int r = 0;
    switch (c.Kind()) {
    case TStoreKind::Text:
        // Compares UTF-16 units in order, so it is case-sensitive and not locale-aware.
        r = c.Text(a).compare(c.Text(b));
        break;
    case TStoreKind::Int:
        // Large unsigned values are stored in the signed slot. Comparing the reinterpreted bits
        // keeps values above the signed maximum after the smaller ones.
        if (m_fields[std::size_t(f)]->DataType() == TDADataType::datLargeUInt)
            r = quint64(c.Int(a)) < quint64(c.Int(b)) ? -1 : (c.Int(a) == c.Int(b) ? 0 : 1);
        else
            r = c.Int(a) < c.Int(b) ? -1 : (c.Int(a) > c.Int(b) ? 1 : 0);
        break;
    case TStoreKind::Float:
        r = c.Float(a) < c.Float(b) ? -1 : (c.Float(a) > c.Float(b) ? 1 : 0);
        break;
    case TStoreKind::Decimal: {
        const auto o = c.Dec(a) <=> c.Dec(b);
        r = o < 0 ? -1 : (o > 0 ? 1 : 0);
        break;
    }
    default:
        r = CompareValues(m_fields[std::size_t(f)]->DataType(), Cell(f, a), Cell(f, b));
        break;
    }
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

namespace {
// The first four UTF-16 units, zero-padded: keys that differ order the texts as a full
// comparison would; equal keys need the full comparison.
std::uint64_t TextPrefix(QStringView s)
{
    // Each of the four units takes 16 bits, filling exactly 64 bits. For example, "AB" becomes
    // 0x0041_0042_0000_0000, which sorts before "ABC" at 0x0041_0042_0043_0000.
    std::uint64_t k = 0;
    for (qsizetype i = 0; i < 4; ++i)
        k = (k << 16) | (i < s.size() ? s[i].unicode() : 0u);
    return k;
}
} // namespace

// Text sort keys keep a prefix of each row's text in one array while a whole view is
// sorted, so most comparisons touch neither the offsets nor the characters of the texts.
struct TDADataTable::TSortPrefixes
{
    // Indexed by row, with m_rows slots. Only rows in the view are filled. Rows that are Null or
    // outside the view hold 0.
    std::vector<std::vector<std::uint64_t>> ofKey; // per sort key; empty when it is no text

    TTextKey Key(const TDAColumn& c, std::size_t k, std::uint32_t row) const
    {
        const bool notNull = !c.IsNull(row);
        // The notNull flag comes first in the key, so a Null row sorts before every text, matching
        // CompareField.
        return {notNull ? 1u : 0u, notNull ? ofKey[k][row] : 0};
    }
};

// The one order of the view: the index fields in turn (Null first), then the natural order.
// With prefixes a text key is decided by them where they differ or hold both texts whole;
// otherwise the field comparison decides, so both ways give the same order.
int TDADataTable::CompareRows(std::uint32_t a, std::uint32_t b, const TSortPrefixes* prefixes) const
{
    // Keys are tried in IndexFieldNames order, and the first key that differs decides.
    for (std::size_t k = 0; k < m_sortFields.size(); ++k) {
        const int f = m_sortFields[k];
        if (prefixes && !prefixes->ofKey[k].empty()) {
            const TDAColumn& c = m_columns[std::size_t(f)];
            const TTextKey ka = prefixes->Key(c, k, a), kb = prefixes->Key(c, k, b);
            if (ka != kb)
                return ka < kb ? -1 : 1;
            // Both Null: this key is equal, so move on to the next one.
            if (!ka.notNull)
                continue;
            const std::uint32_t la = c.TextLength(a), lb = c.TextLength(b);
            // Texts of up to four units are fully encoded in their prefixes. Equal prefixes then
            // differ only where one text has trailing zero units the padding hides, so the shorter
            // text comes first.
            if (la <= 4 && lb <= 4) {
                // The prefixes hold both texts whole (up to the zero padding).
                if (la != lb)
                    return la < lb ? -1 : 1;
                continue;
            }
        }
        // Reached without prefixes, for non-text keys, or for longer texts whose first four units
        // agree. The full comparison decides these.
        if (const int r = CompareField(f, a, b))
            return r;
    }
    // The natural-order rank is the final tiebreak, so no two live rows compare equal. This gives
    // a strict total order and keeps equal keys in their natural order.
    return m_rank[a] < m_rank[b] ? -1 : (m_rank[a] > m_rank[b] ? 1 : 0);
}

void TDADataTable::SortView()
{
    // Prefixes are built once per sort, so each comparison reads an array slot instead of the
    // column's text storage.
    TSortPrefixes prefixes;
    prefixes.ofKey.resize(m_sortFields.size());
    for (std::size_t k = 0; k < m_sortFields.size(); ++k) {
        const TDAColumn& c = m_columns[std::size_t(m_sortFields[k])];
        if (c.Kind() != TStoreKind::Text)
            continue;
        prefixes.ofKey[k].assign(m_rows, 0);
        for (std::uint32_t row : m_view)
            if (!c.IsNull(row))
                prefixes.ofKey[k][row] = TextPrefix(c.Text(row));
    }
    const auto less = [&](std::uint32_t a, std::uint32_t b) { return CompareRows(a, b, &prefixes) < 0; };
    // Covers a view with no index fields (rank order only) and a first key that is not text.
    if (prefixes.ofKey.empty() || prefixes.ofKey[0].empty()) {
        std::sort(m_view.begin(), m_view.end(), less);
        return;
    }
    // The first key travels with the row, so most comparisons read no other memory. It is
    // the key CompareRows starts with: where two differ, CompareRows orders them the same way.
    struct TItem
    {
        TTextKey key;
        std::uint32_t row;
    };
    const TDAColumn& first = m_columns[std::size_t(m_sortFields[0])];
    std::vector<TItem> items;
    items.reserve(m_view.size());
    for (std::uint32_t row : m_view)
        items.push_back({prefixes.Key(first, 0, row), row});
    // A differing first key orders two rows exactly as CompareRows would. Only ties fall back to
    // the full comparison, which repeats the first key cheaply before reaching the other keys.
    std::sort(items.begin(), items.end(), [&](const TItem& x, const TItem& y) {
        return x.key != y.key ? x.key < y.key : less(x.row, y.row);
    });
    for (std::size_t i = 0; i < items.size(); ++i)
        m_view[i] = items[i].row;
}

// The filter expression is tested first, and OnFilterRecord runs only for rows the expression
// accepts. Without Filtered, every row passes, even if a filter text is set.
bool TDADataTable::Accepts(std::uint32_t row) const
{
    if (!m_filtered)
        return true;
    if (m_filterExpr && !m_filterExpr->Matches(TRowRecord(*this, row)))
        return false;
    if (OnFilterRecord) {
        // The handler reads fields through the normal field API. Switching to dsFilter with
        // m_contextRow set makes those reads return this row's cells instead of the current
        // record.
        auto* self = const_cast<TDADataTable*>(this);
        const TDatasetState saved = self->m_state;
        const std::uint32_t savedRow = self->m_contextRow;
        self->m_state = TDatasetState::dsFilter;
        self->m_contextRow = row;
        // A handler that leaves accept untouched keeps the row.
        bool accept = true;
        try {
            OnFilterRecord(self, accept);
        } catch (...) {
            // State and context row are restored before the exception propagates, so a throwing
            // handler does not leave the table in dsFilter.
            self->m_state = saved;
            self->m_contextRow = savedRow;
            throw;
        }
        self->m_state = saved;
        self->m_contextRow = savedRow;
        return accept;
    }
    return true;
}

int TDADataTable::SortedPosition(std::uint32_t row) const
{
    // Binary search for where the row belongs, using the same order as SortView without prefixes.
    // The view must already be in that order for the result to be meaningful.
    auto it = std::lower_bound(m_view.begin(), m_view.end(), row,
                               [&](std::uint32_t x, std::uint32_t r) { return CompareRows(x, r) < 0; });
    return int(it - m_view.begin());
}

// Collects the live rows that pass the filter, then sorts them. The position index is dropped
// because every position may change.
void TDADataTable::RebuildView()
{
    m_viewIndexed = false;
    m_view.clear();
    for (std::uint32_t r = 0; r < m_rows; ++r)
        if (!m_dead[r] && Accepts(r))
            m_view.push_back(r);
    // Rows are mostly allocated in their natural order already.
    if (!m_sortFields.empty() ||
        !std::is_sorted(m_view.begin(), m_view.end(), [&](auto a, auto b) { return m_rank[a] < m_rank[b]; }))
        SortView();
}

void TDADataTable::ResetView(bool keepCurrent)
{
    // Taken before the rebuild because GetBookmark reads the old view and cursor.
    const TBookmark current = GetBookmark();
    Notify(TDataEvent::deBeforeReset);
    try {
        RebuildView();
    } catch (...) {
        m_view.clear();
        m_cur = -1;
        m_bof = m_eof = true;
        Notify(TDataEvent::deAfterReset);
        throw;
    }
    // Bookmark ids are row plus one. If the current record is filtered out, or keepCurrent is
    // false, the cursor goes to the first record instead.
    int pos = keepCurrent && current.IsValid() ? FindInView(current.id - 1) : -1;
    if (pos < 0)
        pos = m_view.empty() ? -1 : 0;
    m_cur = pos;
    // Bof is set when landing on the first record. Eof is set only for an empty view, even if the
    // kept record is the last one.
    m_bof = m_view.empty() || pos == 0;
    m_eof = m_view.empty();
    if (m_cur >= 0)
        CalcRow(m_view[std::size_t(m_cur)]);
    Notify(TDataEvent::deAfterReset);
    Notify(TDataEvent::deScrolled, m_cur);
}

// Without the index this is a linear scan of the view.
int TDADataTable::FindInView(std::uint32_t row) const
{
    if (m_viewIndexed)
        return row < m_viewPos.size() ? m_viewPos[row] : -1;
    const auto it = std::find(m_view.begin(), m_view.end(), row);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

int TDADataTable::PositionOfBookmark(const TBookmark& b) const
{
    // Rejects ids past the allocated rows before they are used as an index.
    if (!b.IsValid() || b.id > m_rows)
        return -1;
    // The first bookmark look-up pays one pass over the view. Later look-ups are array reads until
    // the next RebuildView.
    if (!m_viewIndexed)
        IndexView();
    return FindInView(b.id - 1);
}

void TDADataTable::IndexView() const
{
    // Sized to cover every row (m_rank may already be longer than m_rows). Rows outside the view
    // keep -1.
    m_viewPos.assign(std::max<std::size_t>(m_rank.size(), m_rows), -1);
    for (std::size_t i = 0; i < m_view.size(); ++i)
        m_viewPos[m_view[i]] = std::int32_t(i);
    m_viewIndexed = true;
}

void TDADataTable::RenumberView(std::size_t from)
{
    for (std::size_t i = from; i < m_view.size(); ++i)
        m_viewPos[m_view[i]] = std::int32_t(i);
}

void TDADataTable::ViewInsert(int position, std::uint32_t row)
{
    // A large view grows by a fixed step, as the column storage does, not by doubling.
    constexpr std::size_t kStep = TPodArray<std::uint32_t>::kChunk;
    // Once the view reaches one chunk, it grows by one chunk each time it is full.
    if (m_view.size() == m_view.capacity() && m_view.size() >= kStep)
        m_view.reserve(m_view.size() + kStep);
    m_view.insert(m_view.begin() + position, row);
    if (!m_viewIndexed)
        return;
    // A row allocated after the index was built extends the index, with -1 for the gap.
    if (row >= m_viewPos.size())
        m_viewPos.resize(std::max<std::size_t>(m_rank.size(), row + 1), -1);
    // Every entry after the insertion point has shifted by one, so its position is rewritten. The
    // cost is linear in the tail.
    RenumberView(std::size_t(position));
}

void TDADataTable::ViewErase(int position)
{
    const std::uint32_t row = m_view[std::size_t(position)];
    m_view.erase(m_view.begin() + position);
    if (!m_viewIndexed)
        return;
    // The erased row becomes "not visible" before the tail is renumbered.
    m_viewPos[row] = -1;
    RenumberView(std::size_t(position));
}

void TDADataTable::SetIndexFieldNames(const QString& names)
{
    // While closed, only the text is stored. Field names are resolved and checked when the table
    // opens.
    if (!Active()) {
        m_indexFieldNames = names;
        return;
    }
    // A pending edit is posted or cancelled first. FieldList then throws on an unknown name before
    // either member changes.
    CheckBrowseMode();
    std::vector<int> fields;
    for (TDAField* f : FieldList(names))
        fields.push_back(f->Index());
    m_indexFieldNames = names;
    m_sortFields = fields;
    ResetView(true);
}

void TDADataTable::SetAutoSort(bool on)
{
    if (on == m_autoSort)
        return;
    m_autoSort = on;
    // Switching off changes nothing at once. Switching back on with index fields re-sorts the
    // whole view and keeps the current record.
    if (on && Active() && !m_sortFields.empty()) {
        CheckBrowseMode();
        ResetView(true);
    }
}

void TDADataTable::SetFilter(const QString& text)
{
    if (Active() && m_filtered) {
        CheckBrowseMode();
        // The expression is built before any member changes. If building it throws, the old text
        // and expression stay in effect.
        auto expr = text.trimmed().isEmpty()
                        ? nullptr
                        : std::make_unique<TDAFilterExpr>(
                              text, *this, m_filterOptions.testFlag(TFilterOption::foCaseInsensitive));
        m_filterText = text;
        m_filterExpr = std::move(expr);
        // A new filter puts the cursor on the first matching record. AfterScroll is fired without
        // a BeforeScroll.
        ResetView(false);
        FireIf(AfterScroll);
        return;
    }
    // Inactive or unfiltered: the text is stored and compiled when Filtered is next switched on.
    m_filterText = text;
}

void TDADataTable::SetFiltered(bool v)
{
    if (m_filtered == v)
        return;
    if (!Active()) {
        m_filtered = v;
        return;
    }
    CheckBrowseMode();
    std::unique_ptr<TDAFilterExpr> expr;
    // Switching off drops the compiled expression. OnFilterRecord is also ignored, because Accepts
    // checks m_filtered first.
    if (v && !m_filterText.trimmed().isEmpty())
        expr = std::make_unique<TDAFilterExpr>(m_filterText, *this,
                                               m_filterOptions.testFlag(TFilterOption::foCaseInsensitive));
    m_filtered = v;
    m_filterExpr = std::move(expr);
    ResetView(false);
    FireIf(AfterScroll);
}

void TDADataTable::SetFilterOptions(TFilterOptions o)
{
    m_filterOptions = o;
    // The expression is rebuilt only when a filter text is in force. The options are stored in
    // every case.
    if (Active() && m_filtered && !m_filterText.trimmed().isEmpty()) {
        CheckBrowseMode();
        m_filterExpr = std::make_unique<TDAFilterExpr>(m_filterText, *this,
                                                       o.testFlag(TFilterOption::foCaseInsensitive));
        ResetView(false);
        FireIf(AfterScroll);
    }
}

void TDADataTable::Refilter()
{
    CheckActive();
    CheckBrowseMode();
    ResetView(true);
}

int TDADataTable::RecordCount() const
{
    // During an insert the new record already occupies a view position but is not yet counted.
    return int(m_view.size()) - (m_state == TDatasetState::dsInsert ? 1 : 0);
}

int TDADataTable::RecNo() const
{
    // During an insert this is the position of the record being inserted.
    return m_cur + 1;
}

// Sets the cursor without firing events. The caller fires BeforeScroll and AfterScroll around it.
// Calculated fields of the new current row are refreshed before links are told of the scroll.
void TDADataTable::ScrollTo(int position, bool bof, bool eof)
{
    m_cur = position;
    m_bof = bof;
    m_eof = eof;
    if (m_cur >= 0)
        CalcRow(m_view[std::size_t(m_cur)]);
    Notify(TDataEvent::deScrolled, m_cur);
}

void TDADataTable::First()
{
    CheckActive();
    CheckBrowseMode();
    FireIf(BeforeScroll);
    // An empty table gets no current record, with Bof and Eof both set.
    ScrollTo(m_view.empty() ? -1 : 0, true, m_view.empty());
    FireIf(AfterScroll);
}

void TDADataTable::Last()
{
    CheckActive();
    CheckBrowseMode();
    FireIf(BeforeScroll);
    // Last sets Eof, as the class library does.
    ScrollTo(int(m_view.size()) - 1, m_view.empty(), true);
    FireIf(AfterScroll);
}

int TDADataTable::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    FireIf(BeforeScroll);
    // Eof or Bof is set when the requested distance goes past an end. For example, with 5 records,
    // cursor at index 3 and distance 4, the target is clamped to 4, moved is 1 and Eof is set.
    const int last = int(m_view.size()) - 1;
    int moved = 0;
    // Distance 0 on a non-empty view moves nothing and returns 0, but both scroll events still
    // fire.
    if (m_view.empty()) {
        ScrollTo(-1, true, true);
    } else if (distance > 0) {
        const int target = std::min(last, m_cur + distance);
        moved = target - m_cur;
        ScrollTo(target, false, m_cur + distance > last);
    } else if (distance < 0) {
        const int target = std::max(0, m_cur + distance);
        moved = target - m_cur;
        ScrollTo(target, m_cur + distance < 0, false);
    }
    FireIf(AfterScroll);
    return moved;
}

void TDADataTable::Next()
{
    MoveBy(1);
}
void TDADataTable::Prior()
{
    MoveBy(-1);
}

void TDADataTable::SetRecNo(int recNo)
{
    CheckActive();
    CheckBrowseMode();
    if (m_view.empty())
        return;
    // Out-of-range numbers are clamped to the first or last record. Landing on the current record
    // fires no events.
    const int target = std::clamp(recNo - 1, 0, int(m_view.size()) - 1);
    if (target == m_cur)
        return;
    FireIf(BeforeScroll);
    ScrollTo(target, false, false);
    FireIf(AfterScroll);
}

TBookmark TDADataTable::GetBookmark() const
{
    if (m_cur < 0 || m_cur >= int(m_view.size()))
        return {};
    // Plus one, so PositionOfBookmark and ResetView subtract it again to get the row.
    return TBookmark{m_view[std::size_t(m_cur)] + 1};
}

bool TDADataTable::BookmarkValid(const TBookmark& b) const
{
    return PositionOfBookmark(b) >= 0;
}

void TDADataTable::GotoBookmark(const TBookmark& b)
{
    CheckActive();
    CheckBrowseMode();
    const int pos = PositionOfBookmark(b);
    // Raises, so the scroll events do not fire for a missing record.
    if (pos < 0)
        DatabaseError(QStringLiteral("Record not found"));
    FireIf(BeforeScroll);
    ScrollTo(pos, false, false);
    FireIf(AfterScroll);
}

namespace {

// Returns one value per field in field order. A single field accepts a one-element array as its
// value, and any other array length is an error. With several fields, a non-array value is wrapped
// as one element, so the count check then fails.
QVector<Variant> SplitKeyValues(const std::vector<TDAField*>& fields, const Variant& keyValues)
{
    QVector<Variant> values;
    const bool isArray = keyValues.metaType().id() == QMetaType::QVariantList;
    if (fields.size() == 1) {
        if (isArray) {
            const QVariantList list = keyValues.toList();
            if (list.size() != 1)
                DatabaseErrorFmt("Wrong number of key values for field '%1'", fields[0]->Name());
            values.append(list.first());
        } else {
            values.append(keyValues);
        }
    } else {
        const QVariantList list = isArray ? keyValues.toList() : QVariantList{keyValues};
        // For example, "Name;City" needs a two-element array such as ["A", "B"]. The error names
        // the fields joined by ";".
        if (std::size_t(list.size()) != fields.size())
            DatabaseErrorFmt("Wrong number of key values for fields '%1'", [&] {
                QStringList n;
                for (auto* f : fields)
                    n << f->Name();
                return n.join(QLatin1Char(';'));
            }());
        for (const Variant& v : list)
            values.append(v);
    }
    return values;
}

} // namespace

std::vector<std::uint32_t> TDADataTable::MatchRows(const std::vector<TDAField*>& fields,
                                                   const QVector<Variant>& rawValues, TLocateOptions options,
                                                   bool firstOnly) const
{
    const bool ci = options.testFlag(TLocateOption::loCaseInsensitive);
    const bool partial = options.testFlag(TLocateOption::loPartialKey);
    const auto cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // A text key on a text column is tested on the column's arrays as the rows are walked; any
    // other key on the cell's variant.
    struct TTextKey
    {
        TDAColumn::TTextReader cells;
        bool null;
        QString s;
    };
    struct TKey
    {
        int field;
        bool text;
        bool null;
        QString s;
        Variant v;
        TDADataType type;
    };
    std::vector<TTextKey> textKeys;
    std::vector<TKey> keys;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int field = fields[i]->Index();
        const bool text = IsTextType(fields[i]->DataType());
        const Variant& raw = rawValues[int(i)];
        const bool null = rtl::VarIsEmptyOrNull(raw);
        const TDAColumn& c = m_columns[std::size_t(field)];
        // Only text fields stored as text get the fast path. A text field stored otherwise is
        // matched by converting the cell to a string.
        if (text && c.Kind() == TStoreKind::Text) {
            textKeys.push_back(TTextKey{TDAColumn::TTextReader(c), null, null ? QString() : raw.toString()});
            continue;
        }
        TKey k{field, text, null, {}, {}, fields[i]->DataType()};
        if (!null) {
            if (text)
                k.s = raw.toString();
            else
                k.v = fields[i]->Coerce(raw);
        }
        keys.push_back(k);
    }
    // Case-sensitive keys compare the stored length before the characters: the units of a cell
    // are only read when they can match.
    auto textMatch = [&](const TTextKey& k, std::uint32_t row) {
        // A Null cell matches a Null key. With a partial key it also matches an empty key string,
        // since an empty prefix matches anything.
        if (k.cells.IsNull(row))
            return k.null || (partial && k.s.isEmpty());
        if (k.null)
            return false;
        if (ci) {
            const QStringView t = k.cells.Text(row);
            return partial ? t.startsWith(k.s, cs) : t.compare(k.s, cs) == 0;
        }
        const std::size_t n = std::size_t(k.s.size());
        const std::uint32_t len = k.cells.Length(row);
        // A case-sensitive partial match needs at least n units, and an exact match needs exactly
        // n. Cells of any other length are rejected without reading characters.
        if (partial ? len < n : len != n)
            return false;
        if (n == 0)
            return true;
        // Keys such as codes and dates tend to differ in their last unit: that one goes first.
        const char16_t* t = k.cells.Data(row);
        const char16_t* key = reinterpret_cast<const char16_t*>(k.s.constData());
        // Compares the last unit first, then the remaining n-1 units bytewise. For key "AB12", the
        // unit '2' is checked before "AB1".
        return t[n - 1] == key[n - 1] && std::memcmp(t, key, (n - 1) * sizeof(char16_t)) == 0;
    };
    auto otherMatch = [&](const TKey& k, std::uint32_t row) {
        const Variant v = Cell(k.field, row);
        // Null only matches Null: a Null key never matches a value, and a value key never matches
        // a Null cell.
        if (k.null || rtl::VarIsEmptyOrNull(v))
            return k.null && rtl::VarIsEmptyOrNull(v);
        if (k.text)
            return partial ? v.toString().startsWith(k.s, cs) : v.toString().compare(k.s, cs) == 0;
        return CompareValues(k.type, v, k.v) == 0;
    };
    const TPodReader<std::uint8_t> dead(m_dead);
    std::vector<std::uint32_t> out;
    for (std::uint32_t row : m_view) {
        // The only dead row in the view is the record being inserted, which is no record until
        // posted.
        if (dead[row])
            continue; // the record being inserted
        // Text keys are checked before the others because they are cheaper. all_of stops at the
        // first key that fails.
        const bool ok =
            std::all_of(textKeys.begin(), textKeys.end(),
                        [&](const TTextKey& k) { return textMatch(k, row); }) &&
            std::all_of(keys.begin(), keys.end(), [&](const TKey& k) { return otherMatch(k, row); });
        if (ok) {
            out.push_back(row);
            if (firstOnly)
                break;
        }
    }
    return out;
}

bool TDADataTable::Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    const std::vector<TDAField*> fields = FieldList(keyFields);
    if (fields.empty())
        DatabaseError(QStringLiteral("No key fields given to locate"));
    const QVector<Variant> values = SplitKeyValues(fields, keyValues);
    // BeforeScroll fires before the search. When nothing matches, the cursor stays put and
    // AfterScroll does not fire.
    FireIf(BeforeScroll);
    const auto rows = MatchRows(fields, values, options, true);
    if (rows.empty())
        return false;
    // The row came from walking m_view, so it is visible and FindInView finds it.
    ScrollTo(FindInView(rows.front()), false, false);
    FireIf(AfterScroll);
    return true;
}

Variant TDADataTable::Lookup(const QString& keyFields, const Variant& keyValues,
                             const QString& resultFields) const
{
    // A closed table answers Null instead of raising.
    if (!Active())
        return rtl::Null();
    const std::vector<TDAField*> fields = FieldList(keyFields);
    const std::vector<TDAField*> results = FieldList(resultFields);
    if (fields.empty() || results.empty())
        return rtl::Null();
    // The match is always exact and case-sensitive. Unlike Locate it does not call
    // CheckBrowseMode, so a pending edit stays pending.
    const auto rows = MatchRows(fields, SplitKeyValues(fields, keyValues), {}, true);
    if (rows.empty())
        return rtl::Null();
    if (results.size() == 1)
        return Cell(results[0]->Index(), rows.front());
    QVariantList list;
    for (TDAField* f : results)
        list.append(Cell(f->Index(), rows.front()));
    return Variant(list);
}

} // namespace da
