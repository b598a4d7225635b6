#pragma once
// The pivot grid's aggregation engine: fields of a table placed in the row, column, filter
// and data areas; one pass over the records builds the cross table of the row-area values
// against the column-area values, each cell holding the data fields' summaries, with
// totals per row, per column and overall. Filter values (on any field, typically the filter
// area's) keep records out of every figure. Row and column headers are flat combinations
// of their areas' values, in key order. Lines add the subtotals: with several row (column)
// fields, each group of an outer field's value is followed by its subtotal line, and the
// grand total line comes last.

#include "platform/grid/GridSummary.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>

#include <vector>

namespace da {
class TDADataTable;
class TDATableModel;
} // namespace da

namespace grid {

enum class TPivotArea { faRow, faColumn, faFilter, faData };
enum class TPivotSummaryType { stSum, stCount, stAverage, stMin, stMax };

// "faRow" and its siblings, ignoring case; false leaves the fallback in place.
bool PivotAreaFromName(const QString& name, TPivotArea* area);
bool PivotSummaryTypeFromName(const QString& name, TPivotSummaryType* type);
QString PivotAreaName(TPivotArea area);
QString PivotSummaryTypeName(TPivotSummaryType type);

struct TPivotField
{
    int column = 0; // field index in the table
    TPivotArea area = TPivotArea::faFilter;
    TPivotSummaryType summary = TPivotSummaryType::stSum;
    bool visible = true; // hidden fields take no part
    QString caption;
};

// One line (row or column) of the cross table with its subtotals. Level is the number of
// leading area fields whose values the line fixes: all of them for a key line, fewer for a
// subtotal, 0 for the grand total. It covers the keys [First, Last).
struct TPivotLine
{
    int Level = 0;
    int First = 0;
    int Last = 0;
};

class TPivotEngine
{
public:
    // The area and summary of each field from its attributes "PivotArea" (default faFilter)
    // and "PivotSummaryType" (default stSum); visible as the field is. Fields keep their order
    // inside each area.
    static std::vector<TPivotField> FieldsFromAttributes(const da::TDADataTable& table);

    void SetFields(std::vector<TPivotField> fields) { m_fields = std::move(fields); }
    const std::vector<TPivotField>& Fields() const { return m_fields; }
    // Only records whose value of the column (as text) is one of these count; an empty set
    // takes the filter off.
    void SetFilterValues(int column, const QSet<QString>& shown);
    void ClearFilters() { m_filters.clear(); }
    // The distinct texts of a column, sorted: the choices of a filter drop-down.
    static QStringList DistinctValues(const da::TDADataTable& table, int column);

    void Calculate(const da::TDADataTable& table);

    int RowCount() const { return int(m_rowKeys.size()); }
    int ColumnCount() const { return int(m_columnKeys.size()); }
    int DataCount() const { return int(m_dataFields.size()); }
    const std::vector<TPivotField>& RowFields() const { return m_rowFields; }
    const std::vector<TPivotField>& ColumnFields() const { return m_columnFields; }
    const std::vector<TPivotField>& DataFields() const { return m_dataFields; }
    // The values of the row (column) fields that head a row (column).
    const std::vector<rtl::Variant>& RowKey(int row) const { return m_rowKeys[std::size_t(row)]; }
    const std::vector<rtl::Variant>& ColumnKey(int column) const { return m_columnKeys[std::size_t(column)]; }
    // A cell; row RowCount() is the column totals, column ColumnCount() the row totals.
    // Null where no record falls (count: 0).
    rtl::Variant Value(int row, int column, int dataIndex) const;

    // Key lines in key order, each group's subtotal after its last key line (innermost
    // first), the grand total last. A key line of a line list is one whose Level equals the
    // number of area fields; with no area fields there is one key line (every record) and the
    // grand total.
    const std::vector<TPivotLine>& RowLines() const { return m_rowLines; }
    const std::vector<TPivotLine>& ColumnLines() const { return m_columnLines; }
    rtl::Variant LineValue(int rowLine, int columnLine, int dataIndex) const;
    int RecordsCounted() const { return m_counted; }

private:
    std::vector<TPivotField> m_fields;
    std::vector<std::pair<int, QSet<QString>>> m_filters;
    std::vector<TPivotField> m_rowFields, m_columnFields, m_dataFields;
    std::vector<std::vector<rtl::Variant>> m_rowKeys, m_columnKeys;
    std::vector<TPivotLine> m_rowLines, m_columnLines;
    std::vector<int> m_rowKeyLine, m_columnKeyLine; // the line of each key, then the grand total's
    std::vector<TSummaryAccumulator> m_cells;       // [(rowLine * columnLines + columnLine) * data + d]
    int m_counted = 0;
};

// Which total lines the model shows. Row grand totals: the total row at the bottom; column
// grand totals: the total columns at the right; row (column) totals: the subtotal rows
// (columns) of outer fields' groups.
struct TPivotTotalsOptions
{
    bool ShowRowGrandTotals = true;
    bool ShowColumnGrandTotals = true;
    bool ShowRowTotals = true;
    bool ShowColumnTotals = true;
};

// The cross table as a Qt table model: one row per shown row line (key rows, subtotals, the
// total row); per shown column line one column per data field. Header texts join the key
// values with " / "; a subtotal is its group's values and " 合计", the grand total "总计".
class TPivotTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TRole {
        LineLevelRole = Qt::UserRole + 1, // header data: the line's Level
        IsTotalRole,                      // cells and headers: in a subtotal or grand-total line
        IsGrandTotalRole,                 // cells and headers: in the grand-total row or column
    };

    explicit TPivotTableModel(da::TDATableModel* source, QObject* parent = nullptr);

    TPivotEngine& Engine() { return m_engine; }
    const TPivotEngine& Engine() const { return m_engine; }
    // Recalculates from the table (after changing fields or filters); a model reset.
    void Recalculate();

    const TPivotTotalsOptions& TotalsOptions() const { return m_totals; }
    // A model reset when the shown lines change.
    void SetTotalsOptions(const TPivotTotalsOptions& options);

    // The engine line shown at a model row, and at a model column's line (column / data count).
    const TPivotLine& RowLine(int row) const;
    const TPivotLine& ColumnLine(int column) const;
    int ShownRowLineCount() const { return int(m_shownRows.size()); }
    int ShownColumnLineCount() const { return int(m_shownColumns.size()); }
    // The header text of a row line; with `level` >= 0 only the value of that row field (for a
    // header split into one column per row field; empty where the line fixes no such value).
    QString RowLineText(int row, int level = -1) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString KeyText(const std::vector<rtl::Variant>& key, const std::vector<TPivotField>& fields,
                    int count) const;
    QString LineText(const TPivotLine& line, bool rows) const;
    void ChooseLines();

    QPointer<da::TDATableModel> m_source;
    TPivotEngine m_engine;
    TPivotTotalsOptions m_totals;
    std::vector<int> m_shownRows, m_shownColumns; // engine line indexes
};

} // namespace grid
