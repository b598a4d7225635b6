/*
 * Shows the table model's rows in a view-side order: either identity, where display row k is
 * source row k, or the vector m_rows of source rows that Rebuild makes from the filter and sort
 * columns. Identity holds while Active() is false or there is no table. In that mode source
 * inserts and removes pass through row by row; otherwise any structural change resets the model
 * and rebuilds the order. Reads, writes and flags map the display index to a source row through
 * SourceRowOf and call the source model. The reverse map m_displays is built on first use and
 * marked stale whenever rows change.
 */
#include "platform/widgets/tableview/GridRowsModel.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridKeys.h"

#include <algorithm>
#include <numeric>

TcxGridRowsModel::TcxGridRowsModel(da::TDATableModel* source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source)
{
    Q_ASSERT(source);
    // Identity: structural changes pass through one by one. Otherwise the order is rebuilt.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        Rebuild();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // In identity mode source and display rows coincide, so the same first and last
                // are announced.
                if (m_identity)
                    beginInsertRows({}, first, last);
                else
                    beginResetModel();
            });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_identity) {
            // Rows after the insertion shift, so the cached reverse map no longer holds.
            m_displaysValid = false;
            endInsertRows();
        } else {
            Rebuild();
            endResetModel();
        }
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                if (m_identity)
                    beginRemoveRows({}, first, last);
                else
                    beginResetModel();
            });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_identity) {
            m_displaysValid = false;
            endRemoveRows();
        } else {
            Rebuild();
            endResetModel();
        }
    });
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] {
        Rebuild();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    connect(source, &QAbstractItemModel::dataChanged, this, &TcxGridRowsModel::ForwardDataChanged);
    // A posted record may now pass or fail the filter and belong elsewhere in the order.
    connect(source, &da::TDATableModel::stateChanged, this, [this] {
        const da::TDADataTable* table = Table();
        // Every state change that ends in dsBrowse rebuilds the order; identity mode keeps no
        // order and skips it.
        if (!m_identity && table && table->State() == da::TDatasetState::dsBrowse)
            Reset();
    });
}

da::TDADataTable* TcxGridRowsModel::Table() const
{
    return m_source ? m_source->DataTable() : nullptr;
}

int TcxGridRowsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_source)
        return 0;
    return m_identity ? m_source->rowCount() : int(m_rows.size());
}

int TcxGridRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->columnCount();
}

QVariant TcxGridRowsModel::data(const QModelIndex& index, int role) const
{
    const int row = SourceRowOf(index);
    // Indexes that map to no source row read as empty, and setData and flags refuse them in the
    // same way.
    return row < 0 ? QVariant() : m_source->data(m_source->index(row, index.column()), role);
}

bool TcxGridRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int row = SourceRowOf(index);
    return row >= 0 && m_source->setData(m_source->index(row, index.column()), value, role);
}

QVariant TcxGridRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_source)
        return {};
    if (orientation == Qt::Horizontal)
        return m_source->headerData(section, orientation, role);
    // Vertical headers number display rows from 1, not source rows: section 0 shows 1.
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags TcxGridRowsModel::flags(const QModelIndex& index) const
{
    const int row = SourceRowOf(index);
    return row < 0 ? Qt::NoItemFlags : m_source->flags(m_source->index(row, index.column()));
}

void TcxGridRowsModel::sort(int column, Qt::SortOrder order)
{
    SetSortColumns({grid::TSortColumn{column, order}});
}

int TcxGridRowsModel::SourceRowOf(const QModelIndex& displayIndex) const
{
    // Indexes of any other model, including the source model's own, give -1.
    if (!displayIndex.isValid() || displayIndex.model() != this || !m_source)
        return -1;
    const int row = displayIndex.row();
    if (m_identity)
        return row < m_source->rowCount() ? row : -1;
    return row < int(m_rows.size()) ? m_rows[std::size_t(row)] : -1;
}

QModelIndex TcxGridRowsModel::DisplayIndexOf(int sourceRow, int column) const
{
    if (!m_source || sourceRow < 0 || sourceRow >= m_source->rowCount())
        return {};
    if (m_identity)
        return index(sourceRow, column);
    // Built on first use after a rebuild. For m_rows = {4, 1} over 5 source rows, m_displays
    // becomes {-1, 1, -1, -1, 0}, so source row 4 is display row 0 and rows the filter hid are -1.
    if (!m_displaysValid) {
        m_displays.assign(std::size_t(m_source->rowCount()), -1);
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            m_displays[std::size_t(m_rows[i])] = int(i);
        m_displaysValid = true;
    }
    const int display = m_displays[std::size_t(sourceRow)];
    return display < 0 ? QModelIndex() : index(display, column);
}

void TcxGridRowsModel::SetRowFilter(const grid::TGridRowFilter& filter)
{
    // An equal filter returns early, so setting the same filter again does not reset the view.
    if (m_filter == filter)
        return;
    m_filter = filter;
    Reset();
}

void TcxGridRowsModel::SetSortColumns(const std::vector<grid::TSortColumn>& columns)
{
    // An equal list of sort columns returns early in the same way.
    if (m_sort == columns)
        return;
    m_sort = columns;
    Reset();
}

void TcxGridRowsModel::Reset()
{
    beginResetModel();
    Rebuild();
    endResetModel();
}

void TcxGridRowsModel::Rebuild()
{
    m_displaysValid = false;
    m_rows.clear();
    // Without an active state or a table, no order is kept and display rows are the source rows.
    m_identity = !Active() || !Table();
    if (m_identity)
        return;
    const da::TDADataTable& table = *Table();
    const int rows = m_source->rowCount();
    // Only rows below the table's ViewCount are filtered and ranked. With 11 source rows and a
    // ViewCount of 10, row 10 is always kept.
    const int ranked = std::min(rows, table.ViewCount());
    m_rows.reserve(std::size_t(rows));
    for (int row = 0; row < rows; ++row)
        if (row >= ranked || !m_filter.Active() || m_filter.Accepts(table, row))
            m_rows.push_back(row);
    if (m_sort.empty())
        return;
    std::vector<std::vector<std::uint32_t>> ranks;
    std::vector<bool> descending;
    for (const grid::TSortColumn& c : m_sort) {
        // Sort entries that name no field of the table are skipped.
        if (c.column < 0 || c.column >= table.FieldCount())
            continue;
        ranks.push_back(grid::RankColumn(table, c.column));
        descending.push_back(c.order == Qt::DescendingOrder);
    }
    // Rows past the ranked ones (a record being inserted) stay at the end.
    const auto firstUnranked =
        std::stable_partition(m_rows.begin(), m_rows.end(), [ranked](int row) { return row < ranked; });
    // Each sort column has its rank vector from grid::RankColumn, indexed by source row. The
    // comparator walks the columns in order, so later columns only break ties, and stable_sort
    // keeps the filtered order among full ties.
    std::stable_sort(m_rows.begin(), firstUnranked, [&](int a, int b) {
        for (std::size_t k = 0; k < ranks.size(); ++k) {
            const std::uint32_t ra = ranks[k][std::size_t(a)], rb = ranks[k][std::size_t(b)];
            if (ra != rb)
                return descending[k] ? ra > rb : ra < rb;
        }
        return false;
    });
}

void TcxGridRowsModel::ForwardDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                          const QList<int>& roles)
{
    if (m_identity) {
        // In identity mode the source rectangle maps one to one onto display rows.
        Q_EMIT dataChanged(index(topLeft.row(), topLeft.column()),
                           index(bottomRight.row(), bottomRight.column()), roles);
        return;
    }
    // The rows are spread over the order: repainting the columns is cheaper than mapping.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, topLeft.column()), index(int(m_rows.size()) - 1, bottomRight.column()),
                           roles);
}
