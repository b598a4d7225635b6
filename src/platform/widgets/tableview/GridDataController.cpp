/*
 * Maps between record indexes and display rows through the row map, moves the table's cursor to
 * focus a record, and keeps the selection as bookmarks. SetModels must run first; until then the
 * queries answer nullptr, 0 or -1. Focus is read from the source model's CurrentRow and written
 * with SetRecNo, and the source's currentRowChanged is relayed as focusedRecordChanged. Record
 * indexes of the selection are found again by scanning the table's view for each bookmark. The
 * selection methods emit selectionChanged when they alter it; SetModels empties it without a
 * signal.
 */
#include "platform/widgets/tableview/GridDataController.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"

#include <QHash>

#include <algorithm>

TcxGridDBDataController::TcxGridDBDataController(QObject* parent) : QObject(parent) {}

TcxGridDBDataController::~TcxGridDBDataController() = default;

void TcxGridDBDataController::SetModels(da::TDATableModel* source, IcxGridRowMap* rows)
{
    // The previous source's connection is dropped first, so a replaced model no longer relays its
    // cursor moves.
    disconnect(m_cursorConnection);
    m_source = source;
    m_rows = rows;
    m_selection.Clear();
    if (source)
        m_cursorConnection = connect(source, &da::TDATableModel::currentRowChanged, this,
                                     [this](int row) { Q_EMIT focusedRecordChanged(row); });
}

da::TDADataTable* TcxGridDBDataController::DataTable() const
{
    return m_source ? m_source->DataTable() : nullptr;
}

int TcxGridDBDataController::FocusedRecordIndex() const
{
    return m_source ? m_source->CurrentRow() : -1;
}

void TcxGridDBDataController::SetFocusedRecordIndex(int recordIndex)
{
    da::TDADataTable* table = DataTable();
    // Out-of-range indexes and the record already focused are ignored, so the cursor is not moved
    // for nothing.
    if (!table || recordIndex < 0 || recordIndex >= table->ViewCount() || recordIndex == FocusedRecordIndex())
        return;
    // A record being inserted or edited is left by posting or cancelling, not by a click.
    if (table->State() == da::TDatasetState::dsInsert)
        return;
    // SetRecNo is given the index plus one: record index 0 is passed as 1.
    table->SetRecNo(recordIndex + 1);
}

int TcxGridDBDataController::FocusedRowIndex() const
{
    return RowIndexOfRecord(FocusedRecordIndex());
}

void TcxGridDBDataController::SetFocusedRowIndex(int rowIndex)
{
    SetFocusedRecordIndex(RecordIndexOfRow(rowIndex));
}

void TcxGridDBDataController::GotoFirst()
{
    // Group rows map to record -1 and are skipped; with no record rows the focus stays as it is.
    for (int row = 0; row < RowCount(); ++row)
        if (RecordIndexOfRow(row) >= 0)
            return SetFocusedRowIndex(row);
}

void TcxGridDBDataController::GotoLast()
{
    for (int row = RowCount() - 1; row >= 0; --row)
        if (RecordIndexOfRow(row) >= 0)
            return SetFocusedRowIndex(row);
}

void TcxGridDBDataController::GotoNext()
{
    const int focused = FocusedRowIndex();
    // With no focused row, focused + 1 is 0, so GotoNext focuses the first record row.
    for (int row = focused + 1; row < RowCount(); ++row)
        if (RecordIndexOfRow(row) >= 0)
            return SetFocusedRowIndex(row);
}

void TcxGridDBDataController::GotoPrev()
{
    const int focused = FocusedRowIndex();
    // With no focused row (-1) the search starts at RowCount() - 1, so GotoPrev focuses the last
    // record row.
    for (int row = (focused < 0 ? RowCount() : focused) - 1; row >= 0; --row)
        if (RecordIndexOfRow(row) >= 0)
            return SetFocusedRowIndex(row);
}

int TcxGridDBDataController::RecordCount() const
{
    return m_rows ? m_rows->RecordCount() : 0;
}

int TcxGridDBDataController::RowCount() const
{
    return m_rows ? m_rows->DisplayModel()->rowCount() : 0;
}

int TcxGridDBDataController::RecordIndexOfRow(int rowIndex) const
{
    if (!m_rows || rowIndex < 0)
        return -1;
    // The row map maps whole rows, so column 0 serves for any column; a group row gives -1.
    return m_rows->SourceRowOf(m_rows->DisplayModel()->index(rowIndex, 0));
}

int TcxGridDBDataController::RowIndexOfRecord(int recordIndex) const
{
    if (!m_rows || recordIndex < 0)
        return -1;
    const QModelIndex index = m_rows->DisplayIndexOf(recordIndex, 0);
    return index.isValid() ? index.row() : -1;
}

rtl::Variant TcxGridDBDataController::Values(int recordIndex, int modelColumn) const
{
    const da::TDADataTable* table = DataTable();
    // Bounds are checked against the table's ViewCount and FieldCount here, while DisplayTexts
    // checks only the source model's rowCount and leaves the column to the model.
    if (!table || recordIndex < 0 || recordIndex >= table->ViewCount() || modelColumn < 0 ||
        modelColumn >= table->FieldCount())
        return {};
    return table->ViewValue(recordIndex, modelColumn);
}

QString TcxGridDBDataController::DisplayTexts(int recordIndex, int modelColumn) const
{
    if (!m_source || recordIndex < 0 || recordIndex >= m_source->rowCount())
        return {};
    return m_source->data(m_source->index(recordIndex, modelColumn), Qt::DisplayRole).toString();
}

const grid::TGridRowFilter& TcxGridDBDataController::Filter() const
{
    // The function-local static gives callers a reference to an empty filter when there is no row
    // map.
    static const grid::TGridRowFilter kNone;
    return m_rows ? m_rows->RowFilter() : kNone;
}

void TcxGridDBDataController::SetFilter(const grid::TGridRowFilter& filter)
{
    if (!m_rows)
        return;
    m_rows->SetRowFilter(filter);
    // A bookmark is kept only if it still resolves to a record and that record has a display row.
    // Example: with three records selected and a filter hiding one, kept counts 2, the counts
    // differ, and selectionChanged is emitted once.
    if (DataTable()) {
        // Records the filter hides leave the selection.
        grid::TSelectionOrder kept;
        for (const da::TBookmark b : m_selection.Records()) {
            const int record = RecordOfBookmark(b);
            if (record >= 0 && RowIndexOfRecord(record) >= 0)
                kept.Select(b);
        }
        if (kept.Count() != m_selection.Count()) {
            m_selection = kept;
            Q_EMIT selectionChanged();
        }
    }
}

da::TBookmark TcxGridDBDataController::BookmarkOf(int recordIndex) const
{
    const da::TDADataTable* table = DataTable();
    if (!table || recordIndex < 0 || recordIndex >= table->ViewCount())
        return {};
    return table->ViewBookmark(recordIndex);
}

int TcxGridDBDataController::RecordOfBookmark(da::TBookmark bookmark) const
{
    const da::TDADataTable* table = DataTable();
    if (!table || !bookmark.IsValid())
        return -1;
    // A linear search per bookmark, so each lookup costs up to ViewCount steps;
    // SelectedRecordIndexes avoids repeating it.
    for (int position = 0; position < table->ViewCount(); ++position)
        if (table->ViewBookmark(position) == bookmark)
            return position;
    return -1;
}

int TcxGridDBDataController::SelectedRecordIndex(int i) const
{
    if (i < 0 || i >= m_selection.Count())
        return -1;
    return RecordOfBookmark(m_selection.Records()[std::size_t(i)]);
}

std::vector<int> TcxGridDBDataController::SelectedRecordIndexes() const
{
    std::vector<int> result;
    const da::TDADataTable* table = DataTable();
    if (!table || m_selection.Count() == 0)
        return result;
    // One pass over the table instead of a search per selected record.
    QHash<std::uint32_t, int> positions;
    // The first pass records the position of each selected bookmark by id; the second returns them
    // in the order Records() gives, dropping bookmarks no longer in the view.
    for (int position = 0; position < table->ViewCount(); ++position) {
        const da::TBookmark b = table->ViewBookmark(position);
        if (m_selection.IsSelected(b))
            positions.insert(b.id, position);
    }
    for (const da::TBookmark b : m_selection.Records()) {
        const auto it = positions.constFind(b.id);
        if (it != positions.constEnd())
            result.push_back(*it);
    }
    return result;
}

bool TcxGridDBDataController::IsRecordSelected(int recordIndex) const
{
    const da::TBookmark b = BookmarkOf(recordIndex);
    return b.IsValid() && m_selection.IsSelected(b);
}

void TcxGridDBDataController::ClearSelection()
{
    // An empty selection returns without a signal, so clearing twice emits once.
    if (m_selection.Count() == 0)
        return;
    m_selection.Clear();
    Q_EMIT selectionChanged();
}

void TcxGridDBDataController::SelectRecord(int recordIndex)
{
    const da::TBookmark b = BookmarkOf(recordIndex);
    if (!b.IsValid() || m_selection.IsSelected(b))
        return;
    m_selection.Select(b);
    Q_EMIT selectionChanged();
}

void TcxGridDBDataController::UnselectRecord(int recordIndex)
{
    const da::TBookmark b = BookmarkOf(recordIndex);
    if (!b.IsValid() || !m_selection.IsSelected(b))
        return;
    m_selection.Deselect(b);
    Q_EMIT selectionChanged();
}

void TcxGridDBDataController::ToggleRecord(int recordIndex)
{
    const da::TBookmark b = BookmarkOf(recordIndex);
    if (!b.IsValid())
        return;
    // Toggle always changes the state, so it always emits.
    m_selection.Toggle(b);
    Q_EMIT selectionChanged();
}

void TcxGridDBDataController::SelectRows(int fromRow, int toRow)
{
    std::vector<da::TBookmark> records;
    // The loop walks toward toRow in either direction and stops after visiting it, so
    // SelectRows(5, 2) visits 5, 4, 3, 2. Group rows give record -1, for which BookmarkOf returns
    // a default bookmark that the IsValid check skips.
    const int step = toRow >= fromRow ? 1 : -1;
    for (int row = fromRow;; row += step) {
        const da::TBookmark b = BookmarkOf(RecordIndexOfRow(row));
        if (b.IsValid())
            records.push_back(b);
        if (row == toRow)
            break;
    }
    if (records.empty())
        return;
    m_selection.SelectRange(records);
    Q_EMIT selectionChanged();
}

void TcxGridDBDataController::SelectAll()
{
    // Guarded so that a view with no rows selects nothing.
    if (RowCount() > 0)
        SelectRows(0, RowCount() - 1);
}

void TcxGridDBDataController::FullExpand()
{
    // Expand and collapse are passed to the row map, whose default implementations do nothing for
    // a flat map.
    if (m_rows)
        m_rows->ExpandAll();
}

void TcxGridDBDataController::FullCollapse()
{
    if (m_rows)
        m_rows->CollapseAll();
}
