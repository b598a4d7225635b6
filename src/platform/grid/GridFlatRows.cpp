/*
 * Shows the tree of a TGridGroupModel as a flat table. Without group columns, rows pass straight
 * through by row number. With grouping, m_rows lists the visible tree indexes in display order:
 * group headers, their contents when expanded, and optionally the footer of a collapsed group. Two
 * reverse maps lead from a source row or from another tree row back to its flat row. Signals from
 * the group model are either forwarded as row inserts and removals, handled in place for expand
 * and collapse, or turned into one full reset that rebuilds the list.
 */
#include "platform/grid/GridFlatRows.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"

namespace grid {

TGridFlatGroupModel::TGridFlatGroupModel(TGridGroupModel* groups, QObject* parent)
    : QAbstractTableModel(parent), m_groups(groups)
{
    if (m_groups) {
        auto begin = [this] { BeginReset(); };
        auto end = [this] { EndReset(); };
        connect(m_groups, &QAbstractItemModel::modelAboutToBeReset, this, begin);
        connect(m_groups, &QAbstractItemModel::modelReset, this, end);
        connect(m_groups, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
        connect(m_groups, &QAbstractItemModel::layoutChanged, this, end);
        // Without grouping rows come and go one to one; with it the list is rebuilt.
        connect(m_groups, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex& parent, int first, int last) {
                    // Inserts are forwarded only for top-level rows in flat mode outside a reset.
                    // m_forwarding records which path was taken, so the matching rowsInserted ends
                    // the same operation; any other case becomes a reset.
                    if (Flat() && !parent.isValid() && !m_resetting) {
                        m_forwarding = true;
                        beginInsertRows({}, first, last);
                    } else {
                        BeginReset();
                    }
                });
        connect(m_groups, &QAbstractItemModel::rowsInserted, this, [this] {
            if (m_forwarding) {
                m_forwarding = false;
                endInsertRows();
            } else {
                EndReset();
            }
        });
        connect(m_groups, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex& parent, int first, int last) {
                    if (Flat() && !parent.isValid() && !m_resetting) {
                        m_forwarding = true;
                        beginRemoveRows({}, first, last);
                    } else {
                        BeginReset();
                    }
                });
        connect(m_groups, &QAbstractItemModel::rowsRemoved, this, [this] {
            if (m_forwarding) {
                m_forwarding = false;
                endRemoveRows();
            } else {
                EndReset();
            }
        });
        connect(m_groups, &QAbstractItemModel::columnsAboutToBeInserted, this, begin);
        connect(m_groups, &QAbstractItemModel::columnsInserted, this, end);
        connect(m_groups, &QAbstractItemModel::columnsAboutToBeRemoved, this, begin);
        connect(m_groups, &QAbstractItemModel::columnsRemoved, this, end);
        // Data changes are translated row by row, because flat positions differ from tree rows
        // once grouping is on.
        connect(m_groups, &QAbstractItemModel::dataChanged, this, &TGridFlatGroupModel::GroupDataChanged);
        connect(m_groups, &QAbstractItemModel::headerDataChanged, this,
                &QAbstractItemModel::headerDataChanged);
        connect(m_groups, &TGridGroupModel::expandedChanged, this,
                &TGridFlatGroupModel::GroupExpandedChanged);
    }
    // The list is built once here so that a grouped model has its rows before the first signal
    // arrives.
    Rebuild();
}

TGridFlatGroupModel::~TGridFlatGroupModel() = default;

bool TGridFlatGroupModel::Flat() const
{
    return !m_groups || m_groups->GroupColumns().empty();
}

quint64 TGridFlatGroupModel::Key(const QModelIndex& tree)
{
    // The index's internal id goes in the upper 32 bits and its row in the lower 32. This gives
    // rows without a source row, such as headers and footers, a key in m_flatOfOther.
    return (quint64(tree.internalId()) << 32) | quint64(quint32(tree.row()));
}

void TGridFlatGroupModel::AppendVisible(const QModelIndex& parent, std::vector<QModelIndex>& out) const
{
    // This is a depth-first walk that lists children in their tree order and descends into groups
    // through AppendGroup.
    const int rows = m_groups->rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex child = m_groups->index(r, 0, parent);
        if (m_groups->IsGroupRow(child))
            AppendGroup(child, out);
        else
            out.push_back(child);
    }
}

void TGridFlatGroupModel::AppendGroup(const QModelIndex& group, std::vector<QModelIndex>& out) const
{
    // A group header is always listed. Its children are listed only when it is expanded; otherwise
    // at most its footer follows.
    out.push_back(group);
    if (m_groups->IsExpanded(group))
        AppendVisible(group, out);
    else if (const QModelIndex footer = CollapsedFooter(group); footer.isValid())
        out.push_back(footer);
}

QModelIndex TGridFlatGroupModel::CollapsedFooter(const QModelIndex& group) const
{
    // A footer is kept only when the option is on and the group model has footer rows, and only if
    // it is the group's last child.
    if (!m_footersWhenCollapsed || !m_groups || !m_groups->GroupFooterRows())
        return {};
    const int rows = m_groups->rowCount(group);
    const QModelIndex last = rows > 0 ? m_groups->index(rows - 1, 0, group) : QModelIndex();
    return m_groups->IsGroupFooterRow(last) ? last : QModelIndex();
}

void TGridFlatGroupModel::SetFootersWhenCollapsed(bool on)
{
    if (m_footersWhenCollapsed == on)
        return;
    BeginReset();
    m_footersWhenCollapsed = on;
    EndReset();
}

void TGridFlatGroupModel::Reindex(int fromRow)
{
    // This refreshes the maps for rows from fromRow on; entries before fromRow keep their
    // positions. Source rows go into the vector and other rows into the hash under Key.
    for (int f = fromRow; f < int(m_rows.size()); ++f) {
        const QModelIndex& tree = m_rows[std::size_t(f)];
        const int source = m_groups->SourceRow(tree);
        if (source >= 0)
            m_flatOfSource[std::size_t(source)] = f;
        else
            m_flatOfOther.insert(Key(tree), f);
    }
}

void TGridFlatGroupModel::Rebuild()
{
    m_rows.clear();
    m_flatOfSource.clear();
    m_flatOfOther.clear();
    // Flat mode keeps no list, since its rows map one to one.
    if (Flat())
        return;
    for (int r = 0; r < m_groups->rowCount(); ++r)
        AppendGroup(m_groups->index(r, 0), m_rows);
    // The vector has one slot per source row; -1 marks a row that is not listed because it sits
    // inside a collapsed group.
    m_flatOfSource.assign(std::size_t(m_groups->SourceModel() ? m_groups->SourceModel()->rowCount() : 0), -1);
    Reindex(0);
}

void TGridFlatGroupModel::BeginReset()
{
    // Only the outermost begin opens a reset, and the first EndReset closes it. For example,
    // layoutAboutToBeChanged followed by rowsAboutToBeRemoved yields a single beginResetModel.
    if (m_resetting)
        return;
    m_resetting = true;
    beginResetModel();
}

void TGridFlatGroupModel::EndReset()
{
    if (!m_resetting)
        return;
    m_resetting = false;
    // Rebuild runs before endResetModel, so views read the new rows only once the reset ends.
    Rebuild();
    endResetModel();
}

int TGridFlatGroupModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_groups)
        return 0;
    return Flat() ? m_groups->rowCount() : int(m_rows.size());
}

int TGridFlatGroupModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_groups ? 0 : m_groups->columnCount();
}

QModelIndex TGridFlatGroupModel::ToGroupIndex(const QModelIndex& flat) const
{
    if (!flat.isValid() || flat.model() != this || !m_groups)
        return {};
    if (Flat())
        return m_groups->index(flat.row(), flat.column());
    if (flat.row() >= int(m_rows.size()))
        return {};
    // m_rows holds column-0 indexes; the requested column is taken as a sibling.
    return m_rows[std::size_t(flat.row())].siblingAtColumn(flat.column());
}

QModelIndex TGridFlatGroupModel::FromGroupIndex(const QModelIndex& tree) const
{
    if (!tree.isValid() || tree.model() != m_groups)
        return {};
    if (Flat())
        return index(tree.row(), tree.column());
    // Source rows are found through the vector. Other rows are found through the hash, keyed by
    // their column-0 index just as Reindex stored them. A row that is not listed yields an invalid
    // index.
    const int source = m_groups->SourceRow(tree);
    int row = -1;
    if (source >= 0)
        row = source < int(m_flatOfSource.size()) ? m_flatOfSource[std::size_t(source)] : -1;
    else
        row = m_flatOfOther.value(Key(tree.siblingAtColumn(0)), -1);
    return row < 0 ? QModelIndex() : index(row, tree.column());
}

int TGridFlatGroupModel::SourceRowOf(const QModelIndex& flat) const
{
    return m_groups ? m_groups->SourceRow(ToGroupIndex(flat)) : -1;
}

QModelIndex TGridFlatGroupModel::IndexOfSourceRow(int sourceRow, int column) const
{
    return m_groups ? FromGroupIndex(m_groups->IndexOfSourceRow(sourceRow, column)) : QModelIndex();
}

bool TGridFlatGroupModel::IsGroupRow(const QModelIndex& flat) const
{
    return m_groups && m_groups->IsGroupRow(ToGroupIndex(flat));
}

bool TGridFlatGroupModel::IsGroupFooterRow(const QModelIndex& flat) const
{
    return m_groups && m_groups->IsGroupFooterRow(ToGroupIndex(flat));
}

int TGridFlatGroupModel::GroupLevel(const QModelIndex& flat) const
{
    const QModelIndex tree = ToGroupIndex(flat);
    if (!tree.isValid())
        return 0;
    // Group rows take their level from the group model's role. Other rows count their ancestors,
    // so a record directly under a top-level group has level 1.
    if (m_groups->IsGroupRow(tree))
        return m_groups->data(tree, TGridGroupModel::GroupLevelRole).toInt();
    int depth = 0;
    for (QModelIndex p = tree.parent(); p.isValid(); p = p.parent())
        ++depth;
    return depth;
}

QVariant TGridFlatGroupModel::data(const QModelIndex& index, int role) const
{
    const QModelIndex tree = ToGroupIndex(index);
    return tree.isValid() ? m_groups->data(tree, role) : QVariant();
}

QVariant TGridFlatGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_groups)
        return {};
    // The vertical header numbers the flat rows from 1.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    return m_groups->headerData(section, orientation, role);
}

Qt::ItemFlags TGridFlatGroupModel::flags(const QModelIndex& index) const
{
    const QModelIndex tree = ToGroupIndex(index);
    return tree.isValid() ? m_groups->flags(tree) : Qt::NoItemFlags;
}

bool TGridFlatGroupModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const QModelIndex tree = ToGroupIndex(index);
    return tree.isValid() && m_groups->setData(tree, value, role);
}

void TGridFlatGroupModel::SetExpanded(int row, bool expanded)
{
    // The row is converted to its tree index, and rows that are not groups are ignored.
    const QModelIndex tree = ToGroupIndex(index(row, 0));
    if (m_groups && m_groups->IsGroupRow(tree))
        m_groups->SetExpanded(tree, expanded);
}

void TGridFlatGroupModel::ToggleExpanded(int row)
{
    const QModelIndex tree = ToGroupIndex(index(row, 0));
    if (m_groups && m_groups->IsGroupRow(tree))
        m_groups->SetExpanded(tree, !m_groups->IsExpanded(tree));
}

void TGridFlatGroupModel::GroupDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                           const QList<int>& roles)
{
    // Nothing is sent during a reset, since views reread every row when it ends.
    if (m_resetting || !topLeft.isValid())
        return;
    if (Flat()) {
        Q_EMIT dataChanged(index(topLeft.row(), topLeft.column()),
                           index(bottomRight.row(), bottomRight.column()), roles);
        return;
    }
    // Rows of one parent stay in order in the list, but collapsed ones are missing: by row.
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        const QModelIndex first = FromGroupIndex(m_groups->index(r, topLeft.column(), topLeft.parent()));
        if (first.isValid())
            Q_EMIT dataChanged(first, first.siblingAtColumn(bottomRight.column()), roles);
    }
}

void TGridFlatGroupModel::GroupExpandedChanged(const QModelIndex& group, bool expanded)
{
    // Flat mode has no groups, and a pending reset will rebuild the list anyway.
    if (m_resetting || Flat())
        return;
    const QModelIndex at = FromGroupIndex(group.siblingAtColumn(0));
    if (!at.isValid())
        return; // inside a collapsed group: it shows when its parents open
    const int row = at.row();
    // A footer kept under the collapsed group stays where it is either way.
    const bool keptFooter = CollapsedFooter(group.siblingAtColumn(0)).isValid();
    if (expanded) {
        std::vector<QModelIndex> rows;
        AppendVisible(group.siblingAtColumn(0), rows);
        if (keptFooter && !rows.empty())
            rows.pop_back();
        if (rows.empty())
            return;
        // The rows go in right after the header, and Reindex from row + 1 updates the new rows and
        // every shifted one. For example, a header at row 4 with 3 children inserts rows 5 to 7,
        // and the old row 5 moves to 8.
        beginInsertRows({}, row + 1, row + int(rows.size()));
        m_rows.insert(m_rows.begin() + row + 1, rows.begin(), rows.end());
        Reindex(row + 1);
        endInsertRows();
    } else {
        // Its rows are the ones after it, down to the next row that is not inside it.
        const int level = GroupLevel(at);
        // The group's rows run from the row after it up to the first row whose ancestor count is
        // not greater than the group's level.
        int last = row;
        while (last + 1 < int(m_rows.size())) {
            const QModelIndex next = m_rows[std::size_t(last + 1)];
            int depth = 0;
            for (QModelIndex p = next.parent(); p.isValid(); p = p.parent())
                ++depth;
            if (depth <= level)
                break;
            ++last;
        }
        if (keptFooter && last > row)
            --last;
        if (last == row)
            return;
        beginRemoveRows({}, row + 1, last);
        // The map entries of the removed rows are cleared before erasing: source rows get -1 and
        // other rows leave the hash. Reindex then moves the rows that follow up to their new
        // positions.
        for (int f = row + 1; f <= last; ++f) {
            const QModelIndex& tree = m_rows[std::size_t(f)];
            const int source = m_groups->SourceRow(tree);
            if (source >= 0)
                m_flatOfSource[std::size_t(source)] = -1;
            else
                m_flatOfOther.remove(Key(tree));
        }
        m_rows.erase(m_rows.begin() + row + 1, m_rows.begin() + last + 1);
        Reindex(row + 1);
        endRemoveRows();
    }
}

} // namespace grid
