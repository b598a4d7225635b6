// Insert, edit, post, cancel and delete; the change log and bulk loading.
#include "platform/dataaccess/DADataAdapter.h"
#include "platform/dataaccess/DADataTable.h"

#include <unordered_set>

namespace da {

namespace {
// Ranks of appended or re-spread records lie this far apart, so inserts between the same two
// neighbours can halve the gap about twenty times before StartInsert has to re-spread every rank.
constexpr std::int64_t kRankGap = std::int64_t(1) << 20;

// Two values count as the same when CompareValues for type t returns 0, so equality follows the
// field type's own comparison rather than Variant equality.
bool Same(TDADataType t, const Variant& a, const Variant& b)
{
    return CompareValues(t, a, b) == 0;
}
} // namespace

// Only data fields whose LogChanges flag is set take part in the change log; fields of any other
// kind never do.
bool TDADataTable::Logged(int i) const
{
    const TDAField* f = m_fields[std::size_t(i)].get();
    return f->FieldKind() == TFieldKind::fkData && f->LogChanges();
}

// With sort fields, ranks do not decide the view order, so only the end value is used. The same
// holds when the position is at or past the end. Otherwise the result is the midpoint of the two
// neighbours' ranks. At position 0 there is no previous record, so one is assumed two gaps below.
// Example: next = 1048576 gives prev = -1048576 and a result of 0.
std::int64_t TDADataTable::RankAfter(int position) const
{
    // A rank between the visible neighbours of the position (the new record goes before it).
    if (!m_sortFields.empty() || position >= int(m_view.size()))
        return m_maxRank + kRankGap;
    const std::int64_t next = m_rank[m_view[std::size_t(position)]];
    const std::int64_t prev = position > 0 ? m_rank[m_view[std::size_t(position - 1)]] : next - 2 * kRankGap;
    return prev + (next - prev) / 2;
}

void TDADataTable::Append()
{
    StartInsert(true);
}
void TDADataTable::Insert()
{
    StartInsert(false);
}

void TDADataTable::StartInsert(bool append)
{
    CheckActive();
    // A pending edit or insert is posted if modified and cancelled otherwise, so at most one
    // record is ever being edited.
    CheckBrowseMode();
    CheckCanModify();
    FireIf(BeforeInsert);
    FireIf(BeforeScroll);
    // Kept so that cancelling the insert can return the cursor to the record that was current
    // before.
    m_beforeInsert = GetBookmark();
    // Append, or having no current record, places the new record at the end. Otherwise it goes
    // before the current record.
    const int pos = append || m_cur < 0 ? int(m_view.size()) : m_cur;
    std::int64_t rank = RankAfter(pos);
    const int prevPos = pos - 1;
    if (!append && m_sortFields.empty() && pos < int(m_view.size())) {
        const std::int64_t next = m_rank[m_view[std::size_t(pos)]];
        const std::int64_t prev = prevPos >= 0 ? m_rank[m_view[std::size_t(prevPos)]] : next - 2 * kRankGap;
        // The midpoint would equal prev once the gap is below 2, and two records would share a
        // rank. Example: prev 5 and next 6 give 5 + 1/2 = 5.
        if (next - prev < 2) {
            // No room between the neighbours: spread all ranks out again, keeping their order.
            std::vector<std::uint32_t> order;
            // Rows up to m_rows include dead slots, which are skipped so that they get no rank.
            for (std::uint32_t r = 0; r < m_rows; ++r)
                if (!m_dead[r])
                    order.push_back(r);
            // A stable sort keeps records of equal rank in row order, so the visible order
            // survives the re-spread.
            std::stable_sort(order.begin(), order.end(),
                             [&](auto a, auto b) { return m_rank[a] < m_rank[b]; });
            // Live records get ranks 1×gap, 2×gap, … in their old order, which reopens a full gap
            // everywhere.
            for (std::size_t i = 0; i < order.size(); ++i)
                m_rank[order[i]] = std::int64_t(i + 1) * kRankGap;
            m_maxRank = std::int64_t(order.size()) * kRankGap;
            rank = RankAfter(pos);
        }
    }
    const std::uint32_t row = NewRow();
    m_rank[row] = rank;
    m_maxRank = std::max(m_maxRank, rank);
    Notify(TDataEvent::deBeforeInsertRow, pos);
    ViewInsert(pos, row);
    m_cur = pos;
    m_bof = m_eof = false;
    Notify(TDataEvent::deAfterInsertRow, pos);
    m_editRow = m_bufferRow = row;
    // A new row is empty; the record is written straight into it.
    static const Variant null = rtl::Null();
    // Any cell still holding a value is cleared, so the new record starts with every column null
    // before defaults apply.
    for (auto& c : m_columns)
        if (!c.IsNull(row))
            c.Set(row, null);
    // Defaults and OnNewRecord run in insert state, so a handler can set values on the new record.
    // If either throws, the half-built row is removed and the table goes back to browsing. The
    // exception then continues to the caller.
    SetState(TDatasetState::dsInsert);
    try {
        ApplyDefaults();
        FireIf(OnNewRecord);
    } catch (...) {
        DropPendingInsert();
        SetState(TDatasetState::dsBrowse);
        Notify(TDataEvent::deScrolled, m_cur);
        throw;
    }
    // The modification flag is cleared after defaults and the handler have written. A later
    // CheckBrowseMode therefore cancels an untouched new record instead of posting it.
    m_modified = false;
    CalcRow(m_bufferRow);
    Notify(TDataEvent::deRecordChanged, m_cur);
    Notify(TDataEvent::deScrolled, m_cur);
    FireIf(AfterInsert);
    FireIf(AfterScroll);
}

// Each default is text parsed by the field's FromText. Bad default text throws here, and
// StartInsert catches it and drops the insert.
void TDADataTable::ApplyDefaults()
{
    for (int i = 0; i < FieldCount(); ++i) {
        const TDAField* f = m_fields[std::size_t(i)].get();
        if (f->FieldKind() == TFieldKind::fkData && !f->DefaultValue().isEmpty())
            m_columns[std::size_t(i)].Set(m_bufferRow, f->FromText(f->DefaultValue()));
    }
}

void TDADataTable::DropPendingInsert()
{
    // The pending record is always the one at m_cur, since StartInsert placed it there.
    const int pos = m_cur;
    Notify(TDataEvent::deBeforeRemoveRow, pos);
    ViewErase(pos);
    Notify(TDataEvent::deAfterRemoveRow, pos);
    FreeRow(m_editRow);
    // Bookmark ids are row + 1, so id - 1 is the row to find. If it is no longer in view, the
    // cursor stays at the same index clamped to the view. Example: with 3 records left and pos 3,
    // the result is min(3, 2) = 2.
    int back = m_beforeInsert.IsValid() ? FindInView(m_beforeInsert.id - 1) : -1;
    if (back < 0)
        back = m_view.empty() ? -1 : std::min(pos, int(m_view.size()) - 1);
    m_cur = back;
    m_bof = m_view.empty();
    m_eof = m_view.empty();
}

void TDADataTable::Edit()
{
    CheckActive();
    // Calling Edit while already editing or inserting changes nothing.
    if (m_state == TDatasetState::dsEdit || m_state == TDatasetState::dsInsert)
        return;
    // An empty table has no record to edit, so editing becomes an insert.
    if (m_view.empty()) {
        Insert();
        return;
    }
    CheckCanModify();
    FireIf(BeforeEdit);
    m_editRow = m_view[std::size_t(m_cur)];
    // Edits go to a scratch copy and the stored row stays untouched until Post. Cancel only has to
    // free the copy.
    m_bufferRow = CopyOfRow(m_editRow);
    SetState(TDatasetState::dsEdit);
    m_modified = false;
    CalcRow(m_bufferRow);
    FireIf(AfterEdit);
}

// Auto-increment fields are skipped. A null cell, or a text cell of length 0, counts as missing
// and raises an error naming the field's display label.
void TDADataTable::CheckRequired() const
{
    for (int i = 0; i < FieldCount(); ++i) {
        const TDAField* f = m_fields[std::size_t(i)].get();
        if (f->FieldKind() != TFieldKind::fkData || !f->Required() || IsAutoIncType(f->DataType()))
            continue;
        const TDAColumn& c = m_columns[std::size_t(i)];
        if (c.IsNull(m_bufferRow) || (c.Kind() == TStoreKind::Text && c.TextLength(m_bufferRow) == 0))
            DatabaseErrorFmt("Field '%1' must have a value", f->DisplayLabel());
    }
}

// Lookup cells are not copied. The caller owns the copy and must release it with FreeRow.
std::uint32_t TDADataTable::CopyOfRow(std::uint32_t row)
{
    const std::uint32_t copy = NewRow();
    for (int i = 0; i < FieldCount(); ++i)
        if (!m_fields[std::size_t(i)]->Lookup())
            m_columns[std::size_t(i)].CopyCell(row, copy);
    return copy;
}

// All cells are cleared and the row marked dead. Only freeing the last row shrinks m_rows, so a
// row freed in the middle stays as a dead slot. Example: with m_rows 10, freeing row 9 gives 9,
// while freeing row 4 leaves 10.
void TDADataTable::FreeRow(std::uint32_t row)
{
    static const Variant null = rtl::Null();
    for (auto& c : m_columns)
        if (!c.IsNull(row))
            c.Set(row, null);
    m_dead[row] = 1;
    if (row + 1 == m_rows)
        --m_rows;
}

void TDADataTable::WriteBack(std::uint32_t row, std::uint32_t edited, bool logging)
{
    // Logging must come before the copy, because LogEdit reads the row's values from before the
    // edit.
    LogEdit(row, edited, logging);
    for (int i = 0; i < FieldCount(); ++i) {
        TDAColumn& c = m_columns[std::size_t(i)];
        // Only cells that differ are copied, and lookup cells never are.
        if (!m_fields[std::size_t(i)]->Lookup() && !c.SameCell(row, edited))
            c.CopyCell(edited, row);
    }
}

// Called before the edited cells are written back: the row still holds the values before.
void TDADataTable::LogEdit(std::uint32_t row, std::uint32_t edited, bool logging)
{
    const TUpdateStatus status = m_log.Status(row);
    // With logging, only the first change of an unmodified row records an original. A modified row
    // keeps its earliest original, and inserted or deleted rows are left as they are.
    if (logging) {
        if (status != TUpdateStatus::usUnmodified)
            return;
        // The snapshot is taken only when some logged field actually changes. Changing only
        // unlogged fields leaves the row unmodified.
        for (int i = 0; i < FieldCount(); ++i)
            if (Logged(i) && CompareField(i, row, edited) != 0) {
                m_log.SetOriginal(row, RowValues(row));
                m_log.SetStatus(row, TUpdateStatus::usModified);
                return;
            }
        return;
    }
    // Unlogged writes only matter for a row already marked modified.
    if (status != TUpdateStatus::usModified)
        return;
    // Not logged: the values become part of the original record, so they are no change.
    const QVector<Variant>* orig = m_log.Original(row);
    QVector<Variant> merged = orig ? *orig : RowValues(row);
    bool stillChanged = false;
    for (int i = 0; i < FieldCount(); ++i) {
        if (m_fields[std::size_t(i)]->FieldKind() != TFieldKind::fkData)
            continue;
        const Variant after = m_columns[std::size_t(i)].Get(edited);
        // Each field the write changes is folded into the original record.
        if (CompareField(i, row, edited) != 0)
            merged[i] = after;
        // Example: A was 1 originally and is now 2. Merging A = 2 leaves the original at 1, so the
        // row is still changed. Merging A = 3 makes both 3, and if nothing else differs the log
        // entry is forgotten.
        if (Logged(i) && !Same(m_fields[std::size_t(i)]->DataType(), merged[i], after))
            stillChanged = true;
    }
    if (stillChanged)
        m_log.SetOriginal(row, merged);
    else
        m_log.Forget(row);
}

void TDADataTable::Post()
{
    CheckActive();
    if (m_state != TDatasetState::dsEdit && m_state != TDatasetState::dsInsert)
        return;
    FireIf(BeforePost);
    // Required fields are checked before anything is written, so a missing value leaves the edit
    // open and the row unchanged.
    CheckRequired();
    CalcRow(m_bufferRow);
    const std::uint32_t row = m_editRow;
    const bool remote = SendsOnPost();
    if (m_state == TDatasetState::dsInsert) {
        // The record was built in its row already.
        m_dead[row] = 0;
        if (m_logChanges)
            m_log.SetStatus(row, TUpdateStatus::usInserted);
        if (remote) {
            // On refusal the state stays insert and the record stays in view. The row is dead
            // again and has no log entry, so Post can simply be called once more.
            try {
                SendChange();
            } catch (...) {
                // Still being inserted: the values stay in the row for another try.
                m_dead[row] = 1;
                m_log.Forget(row);
                throw;
            }
        }
    } else if (remote) {
        // The row is written and logged so that the adapter sends it; a refusal puts the
        // values and the log back as they were and leaves the edit open.
        const TLogEntry before = SaveLogEntry(row);
        // The values before the edit are copied so that a refusal can put them back cell by cell.
        const std::uint32_t saved = CopyOfRow(row);
        WriteBack(row, m_bufferRow, m_logChanges);
        try {
            SendChange();
        } catch (...) {
            for (int i = 0; i < FieldCount(); ++i)
                if (!m_fields[std::size_t(i)]->Lookup())
                    m_columns[std::size_t(i)].CopyCell(saved, row);
            RestoreLogEntry(row, before);
            FreeRow(saved);
            throw;
        }
        // On success both scratch rows are released: the saved values and the edit buffer.
        FreeRow(saved);
        FreeRow(m_bufferRow);
    } else {
        WriteBack(row, m_bufferRow, m_logChanges);
        FreeRow(m_bufferRow);
    }
    ++m_version;
    m_modified = false;
    // The state is set directly here, and the state change is announced further down after the
    // record has been placed.
    m_state = TDatasetState::dsBrowse;
    // The record takes its place in the sort order, or leaves the view when the filter rejects it.
    const int pos = m_cur;
    const bool accepted = Accepts(row);
    bool inPlace = accepted;
    // With auto-sort, the record stays where it is only if it sorts strictly between its
    // neighbours. A tie with a neighbour moves it to the place SortedPosition gives.
    if (accepted && !m_sortFields.empty() && m_autoSort) {
        const int last = int(m_view.size()) - 1;
        inPlace = (pos == 0 || CompareRows(m_view[std::size_t(pos - 1)], row) < 0) &&
                  (pos == last || CompareRows(row, m_view[std::size_t(pos + 1)]) < 0);
    }
    if (!inPlace) {
        Notify(TDataEvent::deBeforeRemoveRow, pos);
        ViewErase(pos);
        Notify(TDataEvent::deAfterRemoveRow, pos);
        if (accepted) {
            const int np = SortedPosition(row);
            Notify(TDataEvent::deBeforeInsertRow, np);
            ViewInsert(np, row);
            Notify(TDataEvent::deAfterInsertRow, np);
            m_cur = np;
        } else {
            // A record the filter rejects leaves the view, and the cursor keeps its index clamped
            // to the new end.
            m_cur = m_view.empty() ? -1 : std::min(pos, int(m_view.size()) - 1);
        }
    }
    m_bof = m_eof = m_view.empty();
    Notify(TDataEvent::deStateChanged);
    Notify(TDataEvent::deRecordChanged, m_cur);
    Notify(TDataEvent::deScrolled, m_cur);
    FireIf(AfterPost);
}

void TDADataTable::Cancel()
{
    CheckActive();
    if (m_state != TDatasetState::dsEdit && m_state != TDatasetState::dsInsert)
        return;
    FireIf(BeforeCancel);
    // A pending insert is removed from the view. An edit only frees its buffer, because the stored
    // row was never written.
    if (m_state == TDatasetState::dsInsert)
        DropPendingInsert();
    else
        FreeRow(m_bufferRow);
    m_modified = false;
    SetState(TDatasetState::dsBrowse);
    // The current record's calculated fields are recomputed from the stored row, not from the
    // discarded buffer.
    if (m_cur >= 0)
        CalcRow(m_view[std::size_t(m_cur)]);
    Notify(TDataEvent::deRecordChanged, m_cur);
    Notify(TDataEvent::deScrolled, m_cur);
    FireIf(AfterCancel);
}

void TDADataTable::Delete()
{
    CheckActive();
    // Deleting a record that is still being inserted only cancels the insert.
    if (m_state == TDatasetState::dsInsert) {
        Cancel();
        return;
    }
    if (RecordCount() == 0)
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    CheckCanModify();
    FireIf(BeforeDelete);
    FireIf(BeforeScroll);
    // A pending edit on the record is dropped without being posted.
    if (m_state == TDatasetState::dsEdit)
        FreeRow(m_bufferRow); // the edit is dropped with the record
    m_modified = false;
    const int pos = m_cur;
    const std::uint32_t row = m_view[std::size_t(pos)];
    const TUpdateStatus status = m_log.Status(row);
    const TLogEntry before = SaveLogEntry(row);
    // Without logging, or for a record inserted since the last commit, the entry is forgotten and
    // no delta ever mentions it. Otherwise the first original is kept, taken now if there is none,
    // and the row is marked deleted.
    if (!m_logChanges || status == TUpdateStatus::usInserted) {
        m_log.Forget(row);
    } else {
        if (status == TUpdateStatus::usUnmodified)
            m_log.SetOriginal(row, RowValues(row));
        m_log.SetStatus(row, TUpdateStatus::usDeleted);
    }
    // A record inserted since the last commit is unknown to the server, so it is never sent.
    if (SendsOnPost() && status != TUpdateStatus::usInserted) {
        // Sent before the record leaves the view: when the server refuses, it still has the
        // record, so it stays on screen and the log is as it was.
        try {
            SendChange();
        } catch (...) {
            RestoreLogEntry(row, before);
            if (m_state != TDatasetState::dsBrowse)
                SetState(TDatasetState::dsBrowse);
            CalcRow(row);
            Notify(TDataEvent::deRecordChanged, pos);
            throw;
        }
    }
    // The row is marked dead but its cells are kept, and the log still refers to it by row.
    m_dead[row] = 1;
    ++m_version;
    Notify(TDataEvent::deBeforeRemoveRow, pos);
    ViewErase(pos);
    Notify(TDataEvent::deAfterRemoveRow, pos);
    SetState(TDatasetState::dsBrowse);
    // The cursor keeps the deleted record's index, clamped to the new end, or becomes -1 with BOF
    // and EOF when the view is empty.
    ScrollTo(m_view.empty() ? -1 : std::min(pos, int(m_view.size()) - 1), m_view.empty(), m_view.empty());
    FireIf(AfterDelete);
    FireIf(AfterScroll);
}

bool TDADataTable::SendsOnPost() const
{
    // Sending on post needs an adapter, change logging and the ruoOnPost option all at once.
    return m_dataAdapter && m_logChanges && m_remoteUpdateOptions.testFlag(TDARemoteUpdateOption::ruoOnPost);
}

void TDADataTable::SendChange()
{
    // The adapter merges the values the server refreshed into the record, which it refuses
    // for a record being edited: the table counts as browsing while the change travels.
    const TDatasetState state = m_state;
    m_state = TDatasetState::dsBrowse;
    try {
        m_dataAdapter->ApplyUpdates(*this);
    } catch (...) {
        // The edit state is restored on failure just as it is on success.
        m_state = state;
        throw;
    }
    m_state = state;
}

// The status and a copy of any original are taken, so the entry can be restored after a refused
// send.
TDADataTable::TLogEntry TDADataTable::SaveLogEntry(std::uint32_t row) const
{
    TLogEntry e;
    e.status = m_log.Status(row);
    if (const QVector<Variant>* orig = m_log.Original(row)) {
        e.hasOriginal = true;
        e.original = *orig;
    }
    return e;
}

void TDADataTable::RestoreLogEntry(std::uint32_t row, const TLogEntry& e)
{
    // Forgetting first removes an original written in the meantime when the saved entry had none.
    m_log.Forget(row);
    if (e.hasOriginal)
        m_log.SetOriginal(row, e.original);
    m_log.SetStatus(row, e.status);
}

void TDADataTable::CheckBrowseMode()
{
    CheckActive();
    if (m_state == TDatasetState::dsEdit || m_state == TDatasetState::dsInsert) {
        // Posting can throw, for example on a missing required field. The error then reaches the
        // operation that called CheckBrowseMode.
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

TUpdateStatus TDADataTable::UpdateStatus() const
{
    // Having no current record reports unmodified.
    if (m_cur < 0)
        return TUpdateStatus::usUnmodified;
    return m_log.Status(m_view[std::size_t(m_cur)]);
}

TDADelta TDADataTable::GetDelta() const
{
    TDADelta delta;
    delta.LogicalName = m_logicalName;
    std::vector<int> idx;
    // FieldNames lists logged fields and key fields, key fields even when they are unlogged.
    // KeyFieldNames lists every key data field. The delta's values follow the FieldNames order
    // through idx.
    for (int i = 0; i < FieldCount(); ++i) {
        const TDAField* f = m_fields[std::size_t(i)].get();
        if (f->FieldKind() != TFieldKind::fkData)
            continue;
        if (f->InPrimaryKey())
            delta.KeyFieldNames << f->Name();
        if (f->LogChanges() || f->InPrimaryKey()) {
            delta.FieldNames << f->Name();
            idx.push_back(i);
        }
    }
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t row : m_log.Order()) {
        const TUpdateStatus s = m_log.Status(row);
        // Unmodified rows are skipped. A row listed more than once in the log order yields only
        // one change, at its first occurrence.
        if (s == TUpdateStatus::usUnmodified || !seen.insert(row).second)
            continue;
        TDADeltaChange c;
        // The record id is row + 1, the same numbering MergeValues turns back into a row.
        c.RecID = TBookmark{row + 1};
        const QVector<Variant>* orig = m_log.Original(row);
        for (int i : idx) {
            // Inserts carry no old values and deletes no new ones. Old values fall back to null
            // when no original was kept.
            if (s != TUpdateStatus::usInserted)
                c.OldValues.append(orig ? orig->value(i) : rtl::Null());
            if (s != TUpdateStatus::usDeleted)
                c.NewValues.append(m_columns[std::size_t(i)].Get(row));
        }
        if (s == TUpdateStatus::usInserted) {
            c.ChangeType = TDAChangeType::ctInsert;
        } else if (s == TUpdateStatus::usDeleted) {
            c.ChangeType = TDAChangeType::ctDelete;
        } else {
            c.ChangeType = TDAChangeType::ctUpdate;
            // Only logged fields can be listed as changed, so an unlogged key field never appears
            // even if its value differs.
            for (int k = 0; k < delta.FieldNames.size(); ++k)
                if (m_fields[std::size_t(idx[std::size_t(k)])]->LogChanges() &&
                    !Same(m_fields[std::size_t(idx[std::size_t(k)])]->DataType(), c.OldValues[k],
                          c.NewValues[k]))
                    c.ChangedFields << delta.FieldNames[k];
        }
        delta.Changes.push_back(std::move(c));
    }
    return delta;
}

void TDADataTable::CommitChanges()
{
    // The whole log is dropped at once, after which every record reads as unmodified.
    m_log.Clear();
    ++m_version;
}

void TDADataTable::MergeValues(const TBookmark& record, const QStringList& fieldNames,
                               const QVector<Variant>& values)
{
    CheckActive();
    if (fieldNames.size() != values.size())
        DatabaseError(QStringLiteral("Field names and values differ in number"));
    // Record ids are row + 1, so id 0 is invalid and id m_rows names the last row.
    const std::uint32_t row = record.id - 1;
    if (!record.IsValid() || record.id > m_rows || m_dead[row])
        DatabaseError(QStringLiteral("Record not found"));
    if ((m_state == TDatasetState::dsEdit || m_state == TDatasetState::dsInsert) && row == m_editRow)
        DatabaseError(QStringLiteral("Cannot merge values into the record being edited"));
    std::vector<std::pair<int, Variant>> merged;
    bool sortTouched = false;
    for (int k = 0; k < fieldNames.size(); ++k) {
        const TDAField* f = FieldByName(fieldNames[k]);
        // Lookup fields get no value, but a sort field among them still forces the view to be
        // rebuilt.
        if (!f->Lookup())
            merged.emplace_back(f->Index(), f->Coerce(values[k]));
        sortTouched = sortTouched ||
                      std::find(m_sortFields.begin(), m_sortFields.end(), f->Index()) != m_sortFields.end();
    }
    // The values go through a scratch copy and WriteBack without logging. Values the server sends
    // thus become part of the original record and are never reported as changes.
    const std::uint32_t edited = CopyOfRow(row);
    for (const auto& [field, value] : merged)
        m_columns[std::size_t(field)].Set(edited, value);
    WriteBack(row, edited, false);
    FreeRow(edited);
    ++m_version;
    // A changed sort field can move the record, so the whole view is rebuilt. Otherwise only a
    // visible record is recalculated and redrawn.
    if (sortTouched && m_autoSort) {
        ResetView(true);
    } else {
        const int pos = FindInView(row);
        if (pos >= 0) {
            CalcRow(row);
            Notify(TDataEvent::deRecordChanged, pos);
        }
    }
}

void TDADataTable::LoadRecords(const QStringList& fieldNames, const std::vector<QVector<Variant>>& rows)
{
    CheckActive();
    CheckBrowseMode();
    std::vector<int> idx;
    for (const QString& n : fieldNames) {
        const TDAField* f = FieldByName(n);
        // Only data fields can be loaded. Naming any other kind fails before any row is added.
        if (f->FieldKind() != TFieldKind::fkData)
            DatabaseErrorFmt("Field '%1' cannot be modified", f->Name());
        idx.push_back(f->Index());
    }
    // A bad value takes back the records added so far: the table is left as it was.
    const std::size_t width = idx.size();
    const std::uint32_t first = m_rows;
    const std::int64_t maxRank = m_maxRank;
    Reserve(m_rows + rows.size() + 1); // and the scratch row of a later edit
    // New records rank after every existing one, one gap apart in input order.
    std::int64_t rank = RankAfter(int(m_view.size()));
    try {
        for (const auto& in : rows) {
            const std::uint32_t row = NewRow();
            // A shorter input row leaves its remaining columns null, and values beyond the named
            // fields are ignored.
            for (std::size_t k = 0; k < width && k < std::size_t(in.size()); ++k)
                m_columns[std::size_t(idx[k])].Set(row, m_fields[std::size_t(idx[k])]->Coerce(in[int(k)]));
            m_rank[row] = rank;
            m_maxRank = rank;
            rank += kRankGap;
        }
    } catch (...) {
        // Every cell of the rows added so far is cleared, and m_rows and the highest rank return
        // to their values before the load.
        for (std::uint32_t row = first; row < m_rows; ++row)
            for (auto& c : m_columns)
                c.Set(row, rtl::Null());
        m_rows = first;
        m_maxRank = maxRank;
        throw;
    }
    // The new rows are marked live only after every value has converted.
    for (std::uint32_t row = first; row < m_rows; ++row) {
        m_dead[row] = 0;
        CalcRow(row);
    }
    ++m_version;
    ResetView(false);
}

void TDADataTable::LoadColumns(std::size_t count, const std::function<void(std::uint32_t firstRow)>& fill)
{
    CheckActive();
    CheckBrowseMode();
    // The callback fills rows first to first + count - 1 directly in the columns. m_rows is raised
    // beforehand so that those rows already count.
    const std::uint32_t first = m_rows;
    Reserve(std::size_t(m_rows) + count + 1); // and the scratch row of a later edit
    m_rows += std::uint32_t(count);
    try {
        fill(first);
    } catch (...) {
        // If the callback fails, the new rows are cleared and m_rows goes back, as in LoadRecords.
        static const Variant null = rtl::Null();
        for (std::uint32_t row = first; row < m_rows; ++row)
            for (auto& c : m_columns)
                c.Set(row, null);
        m_rows = first;
        throw;
    }
    // Ranks are given only after a successful fill, continuing after the last visible record.
    std::int64_t rank = RankAfter(int(m_view.size()));
    for (std::uint32_t row = first; row < m_rows; ++row) {
        m_dead[row] = 0;
        m_rank[row] = rank;
        m_maxRank = rank;
        rank += kRankGap;
        CalcRow(row);
    }
    ++m_version;
    ResetView(false);
}

} // namespace da
