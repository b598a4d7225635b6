/*
 * Holds a table's fields and its records column by column, moves between the closed, browse, edit,
 * insert, calculation and filter states, and reports changes to its links. Records are addressed
 * by row id, a view maps visible positions to row ids, and m_cur indexes that view. A field read
 * depends on the state: edit and insert read m_bufferRow, the calculation and filter states read
 * m_contextRow, and browse reads the current view row. Lookup fields store nothing and are found
 * in another table through their lookup source, with an optional cache per field that is dropped
 * whenever that table's version changes.
 */
#include "platform/dataaccess/DADataTable.h"

#include "platform/dataaccess/DADataSource.h"

namespace da {

namespace {
// Restores the table's read context after a callback that reads another record.
struct TContextGuard
{
    TDatasetState& state;
    TDatasetState saved;
    bool& inCalc;
    bool savedCalc;
    // Saves the state and the calculation flag, then sets the temporary state and marks the table
    // as calculating. Both are restored on scope exit, even if the callback throws.
    TContextGuard(TDatasetState& s, TDatasetState tmp, bool& calc)
        : state(s), saved(s), inCalc(calc), savedCalc(calc)
    {
        state = tmp;
        inCalc = true;
    }
    ~TContextGuard()
    {
        state = saved;
        inCalc = savedCalc;
    }
};
} // namespace

TDADataTable::TDADataTable(QObject* owner) : QObject(owner) {}

TDADataTable::~TDADataTable()
{
    // Only links that are data sources are detached, and each call removes that link from m_links,
    // which is why the loop runs over a copy.
    for (TDADataLink* link : std::vector<TDADataLink*>(m_links))
        if (auto* source = dynamic_cast<TDADataSource*>(link))
            source->SetDataTable(nullptr);
}

TDAField* TDADataTable::AddField(const QString& name, TDADataType type, int size, TFieldKind kind)
{
    return InsertField(FieldCount(), name, type, size, kind);
}

TDAField* TDADataTable::InsertField(int index, const QString& name, TDADataType type, int size,
                                    TFieldKind kind)
{
    // Fields change only while the table is closed. A blank name raises, and so does a name that
    // matches an existing field after trimming and ignoring case.
    CheckInactive();
    if (name.trimmed().isEmpty())
        DatabaseError(QStringLiteral("Field name missing"));
    if (FindField(name))
        DatabaseErrorFmt("Duplicate field name '%1'", name);
    // Out-of-range positions are pulled to the ends: with 3 fields, -5 inserts at 0 and 99 appends
    // at 3.
    index = std::clamp(index, 0, FieldCount());
    auto f = std::make_unique<TDAField>(this, name, type, size, kind);
    TDAField* raw = f.get();
    m_fields.insert(m_fields.begin() + index, std::move(f));
    // Each field's m_index must equal its position, because Open and the column arrays rely on it.
    RenumberFields();
    return raw;
}

void TDADataTable::RemoveField(TDAField* field)
{
    CheckInactive();
    const int i = IndexOfField(field);
    if (i >= 0)
        m_fields.erase(m_fields.begin() + i);
    // Removing a field the table does not own changes nothing, but the fields are still
    // renumbered.
    RenumberFields();
}

void TDADataTable::ClearFields()
{
    CheckInactive();
    m_fields.clear();
    // The sort settings refer to fields by index and by name, so they go along with the fields.
    m_sortFields.clear();
    m_indexFieldNames.clear();
}

TDAField* TDADataTable::FindField(const QString& name) const
{
    // The name is trimmed but a field's own name is not, so " Name " finds "name".
    const QString n = name.trimmed();
    for (const auto& f : m_fields)
        if (f->Name().compare(n, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TDAField* TDADataTable::FieldByName(const QString& name) const
{
    TDAField* f = FindField(name);
    if (!f)
        DatabaseErrorFmt("Field '%1' not found", name);
    return f;
}

void TDADataTable::RenumberFields()
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->m_index = int(i);
}

int TDADataTable::FindFieldIndex(const TDAField* field) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].get() == field)
            return int(i);
    return -1;
}

std::vector<TDAField*> TDADataTable::FieldList(const QString& names) const
{
    std::vector<TDAField*> out;
    // "A; ;B" yields fields A and B, because empty and blank parts are skipped, while an unknown
    // name raises through FieldByName.
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            out.push_back(FieldByName(n));
    return out;
}

void TDADataTable::CheckActive() const
{
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDADataTable::CheckInactive() const
{
    if (Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
}

void TDADataTable::CheckCanModify() const
{
    if (m_readOnly)
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

void TDADataTable::Open()
{
    if (Active())
        return;
    FireIf(BeforeOpen);
    // BeforeOpen has already run when a table without fields raises here.
    if (m_fields.empty())
        DatabaseErrorFmt("Table '%1' has no fields", m_logicalName);
    m_columns.assign(m_fields.size(), TDAColumn());
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_columns[i].Init(m_fields[i]->Lookup() ? TDADataType::datUnknown : m_fields[i]->DataType());
    m_rows = 0;
    m_rank.clear();
    m_maxRank = 0;
    m_dead.clear();
    m_log = TDAChangeLog();
    m_sortFields.clear();
    // Index field names are turned into field indexes once at open, and an unknown name raises
    // here.
    for (TDAField* f : FieldList(m_indexFieldNames))
        m_sortFields.push_back(f->Index());
    // A filter expression is compiled only when filtering is on and the text is not blank, using
    // the case option the filter carries.
    if (m_filtered && !m_filterText.trimmed().isEmpty())
        m_filterExpr = std::make_unique<TDAFilterExpr>(
            m_filterText, *this, m_filterOptions.testFlag(TFilterOption::foCaseInsensitive));
    m_state = TDatasetState::dsBrowse;
    // Bumping the version makes every lookup field that reads from this table drop its cache on
    // its next read, because LookupCell compares its stored version with Version().
    ++m_version;
    ResetView(false);
    Notify(TDataEvent::deStateChanged);
    FireIf(AfterOpen);
    FireIf(AfterScroll);
}

void TDADataTable::Close()
{
    if (!Active())
        return;
    FireIf(BeforeClose);
    // Links hear before-reset while the old data is still present, and after-reset once everything
    // is cleared.
    Notify(TDataEvent::deBeforeReset);
    m_state = TDatasetState::dsInactive;
    m_modified = false;
    m_columns.clear();
    m_rank.clear();
    m_maxRank = 0;
    m_dead.clear();
    m_rows = 0;
    m_view.clear();
    m_viewIndexed = false;
    m_cur = -1;
    m_bof = m_eof = true;
    m_log = TDAChangeLog();
    m_filterExpr.reset();
    ++m_version;
    Notify(TDataEvent::deAfterReset);
    Notify(TDataEvent::deStateChanged);
    FireIf(AfterClose);
}

void TDADataTable::EmptyTable()
{
    CheckActive();
    // Only allowed when open and browsing. The fields are kept, and the records and change log are
    // dropped.
    CheckBrowseMode();
    m_columns.assign(m_fields.size(), TDAColumn());
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_columns[i].Init(m_fields[i]->Lookup() ? TDADataType::datUnknown : m_fields[i]->DataType());
    m_rows = 0;
    m_rank.clear();
    m_maxRank = 0;
    m_dead.clear();
    m_log = TDAChangeLog();
    ++m_version;
    ResetView(false);
}

void TDADataTable::Reserve(std::size_t rows)
{
    // Reserve only grows, and each per-row array grows with it: new ranks start at 0, new slots
    // are marked dead, and log statuses start unmodified.
    if (rows <= m_rank.size())
        return;
    for (auto& c : m_columns)
        c.Resize(rows);
    m_rank.resize(rows, 0);
    m_dead.resize(rows, 1);
    m_log.Resize(rows);
}

std::uint32_t TDADataTable::NewRow()
{
    // The new row id is the old count. Below one chunk the capacity doubles plus 64 (0 to 64, 64
    // to 192), and from one chunk up it rounds to the next chunk multiple (2 chunks to 3). The
    // std::max makes sure the new row always fits.
    const std::uint32_t row = m_rows++;
    // Column storage grows in chunks that never move, so past the first few thousand rows the
    // table reserves one chunk's worth at a time and holds little it does not use.
    constexpr std::size_t kStep = TPodArray<std::int64_t>::kChunk;
    if (m_rows > m_rank.size())
        Reserve(std::max<std::size_t>(m_rows, m_rank.size() < kStep ? m_rank.size() * 2 + 64
                                                                    : (m_rank.size() / kStep + 1) * kStep));
    // The row stays marked dead until the caller makes it part of the table.
    m_dead[row] = 1;
    return row;
}

Variant TDADataTable::Cell(int field, std::uint32_t row) const
{
    const TDAField* f = m_fields[std::size_t(field)].get();
    // A lookup field reads its key fields from the same row, through this same function.
    if (f->Lookup())
        return LookupCell(f, [&](int k) { return Cell(k, row); });
    return m_columns[std::size_t(field)].Get(row);
}

Variant TDADataTable::LookupCell(const TDAField* f, const std::function<Variant(int)>& read) const
{
    // Without an active source table, a lookup reads as Null.
    TDADataSource* source = f->LookupSource();
    TDADataTable* src = source ? source->DataTable() : nullptr;
    if (!src || !src->Active())
        return rtl::Null();
    const QString keyNames = f->KeyFields().isEmpty() ? f->Name() : f->KeyFields();
    QVariantList keys;
    QString cacheKey;
    for (const TDAField* k : FieldList(keyNames)) {
        // A key list that names the lookup field itself would make Cell call itself forever, so it
        // gives Null. An empty KeyFields falls back to the field's own name and lands here too.
        if (k == f)
            return rtl::Null();
        const Variant v = read(k->Index());
        // Any missing key gives Null without searching the source.
        if (rtl::VarIsEmptyOrNull(v))
            return rtl::Null();
        keys.append(v);
        // The 0x1F separator keeps key tuples apart, so ("a","bc") and ("ab","c") get different
        // cache keys.
        cacheKey += v.toString() + QChar(0x1F);
    }
    if (f->LookupCache()) {
        if (f->m_cacheVersion != src->Version()) {
            f->m_cache.clear();
            f->m_cacheVersion = src->Version();
        }
        auto it = f->m_cache.constFind(cacheKey);
        if (it != f->m_cache.constEnd())
            return it.value();
    }
    // One key field is passed as a plain value, and several are passed as a list in KeyFields
    // order.
    const Variant result = src->Lookup(f->LookupKeyFields(), keys.size() == 1 ? keys.first() : Variant(keys),
                                       f->LookupResultField());
    if (f->LookupCache())
        f->m_cache.insert(cacheKey, result);
    return result;
}

QVector<Variant> TDADataTable::RowValues(std::uint32_t row) const
{
    // Lookup fields are left null, because only stored columns are copied.
    QVector<Variant> values(FieldCount());
    for (int i = 0; i < FieldCount(); ++i)
        if (!m_fields[std::size_t(i)]->Lookup())
            values[i] = m_columns[std::size_t(i)].Get(row);
    return values;
}

Variant TDADataTable::FieldValue(const TDAField* field) const
{
    const int i = IndexOfField(field);
    switch (m_state) {
    case TDatasetState::dsInactive:
        return rtl::Null();
    case TDatasetState::dsEdit:
    case TDatasetState::dsInsert:
        return Cell(i, m_bufferRow);
    case TDatasetState::dsCalcFields:
    case TDatasetState::dsFilter:
        return Cell(i, m_contextRow);
    case TDatasetState::dsBrowse:
        break;
    }
    // Browsing with no current record, for example on an empty view, gives Null.
    return m_cur < 0 ? rtl::Null() : Cell(i, m_view[std::size_t(m_cur)]);
}

void TDADataTable::SetFieldValue(const TDAField* field, const Variant& value)
{
    const int i = IndexOfField(field);
    // During OnCalcFields only calculated fields may be written. They go into the context row
    // without change events or a new calculation.
    if (m_state == TDatasetState::dsCalcFields) {
        if (!field->Calculated())
            DatabaseErrorFmt("Field '%1' cannot be modified", field->Name());
        m_columns[std::size_t(i)].Set(m_contextRow, field->Coerce(value));
        return;
    }
    if (m_state != TDatasetState::dsEdit && m_state != TDatasetState::dsInsert)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (field->Lookup())
        DatabaseErrorFmt("Field '%1' cannot be modified", field->Name());
    // Most values come in the field's own type: they go straight into the row.
    TDAColumn& c = m_columns[std::size_t(i)];
    // SetExact stores a value that already has the column's type. Only when it refuses is the
    // value converted by the field.
    if (!c.SetExact(m_bufferRow, value))
        c.Set(m_bufferRow, field->Coerce(value));
    m_modified = true;
    // Writing a data field recalculates the buffer row. Writing a calculated field does not, since
    // CalcRow first nulls every calculated field and would wipe the value just set.
    if (!field->Calculated())
        CalcRow(m_bufferRow);
    Notify(TDataEvent::deRecordChanged, m_cur);
    // The table's own field object: the handler may write to it.
    TDAField* changed = m_fields[std::size_t(i)].get();
    if (changed->OnChange)
        changed->OnChange(changed);
}

Variant TDADataTable::FieldOldValue(const TDAField* field) const
{
    const int i = IndexOfField(field);
    // Lookups, a missing current record and an inserted record have no old value.
    if (field->Lookup() || m_cur < 0)
        return rtl::Null();
    if (m_state == TDatasetState::dsInsert)
        return rtl::Null();
    const std::uint32_t row = m_view[std::size_t(m_cur)];
    // While editing, changes go to m_bufferRow, so the view row still holds the values from before
    // the edit.
    if (m_state == TDatasetState::dsEdit)
        return Cell(i, row);
    // When browsing, a row with logged changes reports the values it had before its first change,
    // and otherwise it reports its current values.
    if (const QVector<Variant>* orig = m_log.Original(row))
        return orig->value(i);
    return Cell(i, row);
}

void TDADataTable::CalcRow(std::uint32_t row)
{
    // m_inCalc blocks a second calculation from starting while OnCalcFields is running.
    if (!OnCalcFields || m_inCalc)
        return;
    // Calculated fields are cleared first, so the handler always starts from Null values and never
    // from stale ones.
    for (int i = 0; i < FieldCount(); ++i)
        if (m_fields[std::size_t(i)]->Calculated())
            m_columns[std::size_t(i)].Set(row, rtl::Null());
    TContextGuard g(m_state, TDatasetState::dsCalcFields, m_inCalc);
    m_contextRow = row;
    OnCalcFields(this);
}

void TDADataTable::AddLink(TDADataLink* link)
{
    if (std::find(m_links.begin(), m_links.end(), link) == m_links.end())
        m_links.push_back(link);
}

void TDADataTable::RemoveLink(TDADataLink* link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void TDADataTable::NotifyLinks(TDataEvent e, int a)
{
    // Iterates a copy because a link may add or remove links while it handles the event.
    for (TDADataLink* link : std::vector<TDADataLink*>(m_links))
        link->DataEvent(e, a);
}

void TDADataTable::EnableControls()
{
    // A call with the count already at 0 does nothing. With two nested disables, the first call
    // only lowers the count to 1, and the full refresh is sent only when the count reaches 0 and
    // an event was missed.
    if (m_disableCount == 0 || --m_disableCount > 0 || !m_missedEvents)
        return;
    m_missedEvents = false;
    Notify(TDataEvent::deBeforeReset);
    Notify(TDataEvent::deAfterReset);
    Notify(TDataEvent::deStateChanged);
    Notify(TDataEvent::deScrolled, m_cur);
}

void TDADataTable::FieldLayoutChanged()
{
    // A change to the field layout is reported to the links as a full reset.
    Notify(TDataEvent::deBeforeReset);
    Notify(TDataEvent::deAfterReset);
}

void TDADataTable::SetState(TDatasetState s)
{
    // Setting the same state again sends no event.
    if (m_state == s)
        return;
    m_state = s;
    Notify(TDataEvent::deStateChanged);
}

Variant TDADataTable::ViewValue(int position, int fieldIndex) const
{
    if (position < 0 || position >= ViewCount() || fieldIndex < 0 || fieldIndex >= FieldCount())
        return rtl::Null();
    // The current position shows the edit buffer while editing, so views display values that are
    // not yet posted.
    if (position == m_cur && (m_state == TDatasetState::dsEdit || m_state == TDatasetState::dsInsert))
        return Cell(fieldIndex, m_bufferRow);
    return Cell(fieldIndex, m_view[std::size_t(position)]);
}

TBookmark TDADataTable::ViewBookmark(int position) const
{
    if (position < 0 || position >= ViewCount())
        return {};
    // The bookmark is the row id plus one, so row 0 gives bookmark 1, and a position outside the
    // view gives a default-constructed bookmark.
    return TBookmark{m_view[std::size_t(position)] + 1};
}

std::size_t TDADataTable::MemoryBytes() const
{
    // The estimate counts reserved capacity rather than used size: 8 bytes per rank slot, 1 per
    // dead flag, 4 per view and view-position entry, plus what each column reports.
    std::size_t n =
        m_rank.capacity() * 8 + m_dead.capacity() + m_view.capacity() * 4 + m_viewPos.capacity() * 4;
    for (const auto& c : m_columns)
        n += c.MemoryBytes();
    return n;
}

} // namespace da
