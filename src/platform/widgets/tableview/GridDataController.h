#pragma once
// The data side of a table view, without widgets: the focused record (which follows the
// table's cursor both ways), the records the view shows after its own filter, the selected
// records in the order the user selected them, values by record and column, expand and
// collapse of groups (when the row map has groups) and the footer summary hook.
//
// A record index is the table model's row (the record's view position in the table); a row
// index is a display row of the row map.

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/dataaccess/DATypes.h"
#include "platform/grid/SelectionOrder.h"
#include "platform/rtl/Variant.h"
#include "platform/widgets/tableview/GridRowMap.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace da {
class TDATableModel;
class TDADataTable;
} // namespace da

// Footer summaries of the view: the grouping's summaries fill the hook; without it the
// footer shows nothing.
struct TcxGridDataSummary
{
    // The footer text of a model column.
    std::function<QString(int modelColumn)> FooterText;
    // Footer value (typed), for export and code that reads sums.
    std::function<rtl::Variant(int modelColumn)> FooterValue;
};

class TcxGridDBDataController : public QObject
{
    Q_OBJECT
public:
    explicit TcxGridDBDataController(QObject* parent = nullptr);
    ~TcxGridDBDataController() override;

    // The view sets both when its source changes; nullptr unbinds.
    void SetModels(da::TDATableModel* source, IcxGridRowMap* rows);
    da::TDATableModel* SourceModel() const { return m_source; }
    IcxGridRowMap* RowMap() const { return m_rows; }
    da::TDADataTable* DataTable() const;

    // The focused record follows the table cursor; setting it moves the cursor. -1: none.
    int FocusedRecordIndex() const;
    void SetFocusedRecordIndex(int recordIndex);
    // The display row of the focused record; -1 when none or hidden by the view filter.
    int FocusedRowIndex() const;
    void SetFocusedRowIndex(int rowIndex);
    void GotoFirst();
    void GotoLast();
    void GotoNext();
    void GotoPrev();

    // Records shown after the view filter; rows include group rows.
    int RecordCount() const;
    int RowCount() const;
    int RecordIndexOfRow(int rowIndex) const;
    int RowIndexOfRecord(int recordIndex) const;

    rtl::Variant Values(int recordIndex, int modelColumn) const;
    QString DisplayTexts(int recordIndex, int modelColumn) const;

    // The view-side filter over the loaded rows (the table's own filter is left alone).
    const grid::TGridRowFilter& Filter() const;
    void SetFilter(const grid::TGridRowFilter& filter);
    // Builders switch this on; the view filter always compares ignoring case.
    bool FilterCaseInsensitive() const { return m_filterCaseInsensitive; }
    void SetFilterCaseInsensitive(bool v) { m_filterCaseInsensitive = v; }

    // Selection, in the order the user selected the records.
    const grid::TSelectionOrder& Selection() const { return m_selection; }
    int GetSelectedCount() const { return m_selection.Count(); }
    // The record index of the i-th selected record (selection order); -1 when it is gone.
    int SelectedRecordIndex(int i) const;
    std::vector<int> SelectedRecordIndexes() const;
    bool IsRecordSelected(int recordIndex) const;
    void ClearSelection();
    void SelectRecord(int recordIndex);
    void UnselectRecord(int recordIndex);
    void ToggleRecord(int recordIndex);
    // The records of display rows `fromRow` to `toRow` join the selection in that direction.
    void SelectRows(int fromRow, int toRow);
    void SelectAll();

    void FullExpand();
    void FullCollapse();

    TcxGridDataSummary& Summary() { return m_summary; }
    const TcxGridDataSummary& Summary() const { return m_summary; }

Q_SIGNALS:
    void focusedRecordChanged(int recordIndex);
    void selectionChanged();

private:
    da::TBookmark BookmarkOf(int recordIndex) const;
    int RecordOfBookmark(da::TBookmark bookmark) const;

    QPointer<da::TDATableModel> m_source;
    IcxGridRowMap* m_rows = nullptr;
    QMetaObject::Connection m_cursorConnection;
    grid::TSelectionOrder m_selection;
    TcxGridDataSummary m_summary;
    bool m_filterCaseInsensitive = false;
};
