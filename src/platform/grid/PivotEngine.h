#pragma once
// The pivot grid's aggregation engine: fields of a table placed in the row, column, filter
// and data areas; one pass over the records builds the cross table of the row-area values
// against the column-area values, each cell holding the data fields' summaries, with
// totals per row, per column and overall. Filter values (on any field, typically the filter
// area's) keep records out of every figure. Row and column headers are flat combinations
// of their areas' values, in key order.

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
    int RecordsCounted() const { return m_counted; }

private:
    std::vector<TPivotField> m_fields;
    std::vector<std::pair<int, QSet<QString>>> m_filters;
    std::vector<TPivotField> m_rowFields, m_columnFields, m_dataFields;
    std::vector<std::vector<rtl::Variant>> m_rowKeys, m_columnKeys;
    std::vector<TSummaryAccumulator> m_cells; // [(row * (columns + 1) + column) * data + d]
    int m_counted = 0;
};

// The cross table as a Qt table model: one row per row key and a total row; per column key
// one column per data field, then the row totals. Header texts join the key values with " / ".
class TPivotTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TPivotTableModel(da::TDATableModel* source, QObject* parent = nullptr);

    TPivotEngine& Engine() { return m_engine; }
    // Recalculates from the table (after changing fields or filters); a model reset.
    void Recalculate();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString KeyText(const std::vector<rtl::Variant>& key, const std::vector<TPivotField>& fields) const;

    QPointer<da::TDATableModel> m_source;
    TPivotEngine m_engine;
};

} // namespace grid
