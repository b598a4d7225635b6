#pragma once
// The grid view's default rows: a flat proxy over the table model that sorts (by one or
// more columns, on the loaded rows, without asking the server) and applies the view-side
// filter. Neither active, it is the identity and costs nothing per row, so a model reset of
// a million records stays a reset; sorting ranks each sort column once and orders by ranks.

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/widgets/tableview/GridRowMap.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace da {
class TDATableModel;
class TDADataTable;
} // namespace da

class TcxGridRowsModel : public QAbstractTableModel, public IcxGridRowMap
{
    Q_OBJECT
public:
    explicit TcxGridRowsModel(da::TDATableModel* source, QObject* parent = nullptr);

    da::TDATableModel* SourceModel() const { return m_source; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    QAbstractItemModel* DisplayModel() override { return this; }
    int SourceRowOf(const QModelIndex& displayIndex) const override;
    QModelIndex DisplayIndexOf(int sourceRow, int column) const override;
    int RecordCount() const override { return rowCount(); }
    void SetRowFilter(const grid::TGridRowFilter& filter) override;
    const grid::TGridRowFilter& RowFilter() const override { return m_filter; }
    void SetSortColumns(const std::vector<grid::TSortColumn>& columns) override;
    const std::vector<grid::TSortColumn>& SortColumns() const override { return m_sort; }

    // True while rows are shown in table order with nothing filtered out.
    bool IsIdentity() const { return m_identity; }

private:
    da::TDADataTable* Table() const;
    bool Active() const { return m_filter.Active() || !m_sort.empty(); }
    // Rebuilds the order from the table (inside a model reset).
    void Rebuild();
    void Reset();
    void ForwardDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                            const QList<int>& roles);

    QPointer<da::TDATableModel> m_source;
    grid::TGridRowFilter m_filter;
    std::vector<grid::TSortColumn> m_sort;
    bool m_identity = true;
    std::vector<int> m_rows;             // display row -> source row, when not the identity
    mutable std::vector<int> m_displays; // source row -> display row (-1 hidden), built on demand
    mutable bool m_displaysValid = false;
};
