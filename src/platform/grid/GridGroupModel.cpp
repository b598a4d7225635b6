/*
 * Arranges the table model's rows into a tree of groups for a Qt view: top-level group rows,
 * nested group rows under them, and record rows under the deepest groups. An optional footer row
 * closes each group, and groups and footers carry per-column summaries. Rebuild sorts the view
 * positions into m_order, cuts that order into slot ranges per group, and accumulates the
 * summaries. Single-record edits, inserts and removals from the table model adjust m_order,
 * m_slot, m_leaf and the accumulators in place through RecordChanged, Detach and Attach. Anything
 * these cannot handle falls back to Regroup, which resets the model around Rebuild.
 */
#include "platform/grid/GridGroupModel.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace grid {

namespace {

// Two values that are both "no number" count as equal here, so a missing value that stays missing
// does not trigger a summary update in RecordChanged.
bool SameNumber(double a, double b)
{
    return (IsNoNumber(a) && IsNoNumber(b)) || a == b;
}

} // namespace

TGridGroupModel::TGridGroupModel(da::TDATableModel* source, QObject* parent)
    : QAbstractItemModel(parent), m_source(source)
{
    if (m_source) {
        // Layout changes are handled like a reset, and dataChanged and row inserts and removals
        // are followed one by one. Rebuild runs at once, so the model is usable straight after
        // construction.
        connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this,
                &TGridGroupModel::SourceAboutToReset);
        connect(m_source, &QAbstractItemModel::modelReset, this, &TGridGroupModel::SourceReset);
        connect(m_source, &QAbstractItemModel::layoutAboutToBeChanged, this,
                &TGridGroupModel::SourceAboutToReset);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, &TGridGroupModel::SourceReset);
        connect(m_source, &QAbstractItemModel::dataChanged, this, &TGridGroupModel::SourceDataChanged);
        connect(m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &TGridGroupModel::SourceRowsAboutToBeRemoved);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, &TGridGroupModel::SourceRowsRemoved);
        connect(m_source, &QAbstractItemModel::rowsInserted, this, &TGridGroupModel::SourceRowsInserted);
    }
    Rebuild();
}

TGridGroupModel::~TGridGroupModel() = default;

da::TDATableModel* TGridGroupModel::SourceModel() const
{
    return m_source;
}

da::TDADataTable* TGridGroupModel::Table() const
{
    // Null unless the table exists and is active. Rebuild then leaves the model without rows, and
    // RecordChanged ignores changes.
    da::TDADataTable* t = m_source ? m_source->DataTable() : nullptr;
    return t && t->Active() ? t : nullptr;
}

// ----- tree structure

int TGridGroupModel::GroupOf(const QModelIndex& index) const
{
    // A foreign or invalid index is never a group. This guard also keeps the internalId lookup
    // below within this model's own scheme.
    if (!index.isValid() || index.model() != this)
        return -1;
    // internalId 0 means the row sits directly under the root. Otherwise it is the parent group's
    // id plus one, e.g. a row under group 3 carries id 4.
    const int code = int(index.internalId());
    if (Levels() == 0)
        return -1;
    if (code == 0)
        return index.row() < m_topGroups ? index.row() : -1;
    const TGroup& p = m_groups[std::size_t(code - 1)];
    // Children of a non-leaf group are consecutive ids starting at firstChild. Rows under a leaf
    // group are records or the footer, never groups.
    return p.level < Levels() - 1 && index.row() < p.childCount ? p.firstChild + index.row() : -1;
}

int TGridGroupModel::SlotOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const int code = int(index.internalId());
    // Without grouping, every top-level row is a record and its row number is its slot.
    if (Levels() == 0)
        return index.row();
    if (code == 0)
        return -1;
    const TGroup& p = m_groups[std::size_t(code - 1)];
    // Under a leaf group, row r is slot begin+r. The row at end-begin is the footer row, so it
    // gets -1.
    return p.level == Levels() - 1 && index.row() < p.end - p.begin ? p.begin + index.row() : -1;
}

int TGridGroupModel::RecordRows(int group) const
{
    const TGroup& n = m_groups[std::size_t(group)];
    // The number of rows before a group's footer row: records for a leaf group, child groups
    // otherwise.
    return n.level == Levels() - 1 ? n.end - n.begin : n.childCount;
}

int TGridGroupModel::FooterGroupOf(const QModelIndex& index) const
{
    if (!m_groupFooterRows || !index.isValid() || index.model() != this || index.internalId() == 0 ||
        Levels() == 0)
        return -1;
    const int group = int(index.internalId()) - 1;
    // With footers on, the footer is the row just past the last child, e.g. row 3 under a group
    // with three records.
    return index.row() == RecordRows(group) ? group : -1;
}

QModelIndex TGridGroupModel::IndexOfFooter(int group, int column) const
{
    return createIndex(RecordRows(group), column, quintptr(group + 1));
}

QModelIndex TGridGroupModel::GroupOfFooterRow(const QModelIndex& index) const
{
    const int g = FooterGroupOf(index);
    return g < 0 ? QModelIndex() : IndexOfGroup(g, 0);
}

void TGridGroupModel::SetGroupFooterRows(bool on)
{
    if (on == m_groupFooterRows)
        return;
    m_groupFooterRows = on;
    Regroup();
}

QModelIndex TGridGroupModel::IndexOfGroup(int group, int column) const
{
    const int parentGroup = m_groups[std::size_t(group)].parent;
    // Top-level groups are at row = id. Deeper groups are offset from their parent's firstChild,
    // e.g. id 7 with firstChild 5 is row 2.
    const int row = parentGroup < 0 ? group : group - m_groups[std::size_t(parentGroup)].firstChild;
    return createIndex(row, column, quintptr(parentGroup + 1));
}

QModelIndex TGridGroupModel::IndexOfSlot(int slot, int column) const
{
    if (Levels() == 0)
        return createIndex(slot, column, quintptr(0));
    // slot → view position → leaf group → row within that leaf's slot range.
    const int leaf = m_leaf[std::size_t(m_order[std::size_t(slot)])];
    return createIndex(slot - m_groups[std::size_t(leaf)].begin, column, quintptr(leaf + 1));
}

void TGridGroupModel::ChildRange(int group, int* first, int* last) const
{
    // group < 0 stands for the root, whose children are the top-level groups.
    if (group < 0) {
        *first = 0;
        *last = m_topGroups;
    } else {
        *first = m_groups[std::size_t(group)].firstChild;
        *last = *first + m_groups[std::size_t(group)].childCount;
    }
}

QModelIndex TGridGroupModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    // hasIndex already rejects record and footer parents, because their rowCount is 0, so
    // GroupOf(parent) is a real group here.
    return createIndex(row, column, quintptr(parent.isValid() ? GroupOf(parent) + 1 : 0));
}

QModelIndex TGridGroupModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Any row with a nonzero id sits under group id-1.
    return IndexOfGroup(int(child.internalId()) - 1, 0);
}

int TGridGroupModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return Levels() > 0 ? m_topGroups : int(m_order.size());
    // Only column 0 has children, as Qt tree views expect.
    if (parent.column() != 0)
        return 0;
    const int g = GroupOf(parent);
    if (g < 0)
        return 0;
    // The footer row, when on, is one extra row after the children.
    return RecordRows(g) + (m_groupFooterRows ? 1 : 0);
}

int TGridGroupModel::columnCount(const QModelIndex&) const
{
    return m_source ? m_source->columnCount() : 0;
}

int TGridGroupModel::SourceRow(const QModelIndex& index) const
{
    const int slot = SlotOf(index);
    // The source row is the view position held in that slot of m_order.
    return slot >= 0 && slot < int(m_order.size()) ? m_order[std::size_t(slot)] : -1;
}

QModelIndex TGridGroupModel::IndexOfSourceRow(int sourceRow, int column) const
{
    // Rows the filter hides have slot -1 and get an invalid index.
    if (sourceRow < 0 || sourceRow >= int(m_slot.size()) || m_slot[std::size_t(sourceRow)] < 0)
        return {};
    return IndexOfSlot(m_slot[std::size_t(sourceRow)], column);
}

QVariant TGridGroupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_source)
        return {};
    // Footer rows show the group's summaries. They report no source row and sit one level below
    // their group, beside its children.
    if (const int footer = FooterGroupOf(index); footer >= 0) {
        const QModelIndex group = IndexOfGroup(footer, 0);
        switch (role) {
        case RowKindRole:
            return int(rkGroupFooter);
        case SourceRowRole:
            return -1;
        case GroupLevelRole:
            return m_groups[std::size_t(footer)].level + 1;
        case Qt::DisplayRole:
            return GroupSummaryText(group, index.column());
        case Qt::EditRole:
            return rtl::VariantToQt(GroupSummaryValue(group, index.column()));
        default:
            return {};
        }
    }
    const int g = GroupOf(index);
    if (g < 0) {
        // Record rows pass every other role straight to the table model's cell.
        const int row = SourceRow(index);
        if (row < 0)
            return {};
        switch (role) {
        case RowKindRole:
            return int(rkData);
        case SourceRowRole:
            return row;
        case GroupLevelRole:
            // Records report Levels() as their level, one below the deepest groups, e.g. 2 with
            // two grouping columns.
            return Levels();
        default:
            return m_source->data(m_source->index(row, index.column()), role);
        }
    }
    // Group rows: other columns show only the group summary. Column 0 also shows the grouping
    // column's caption and the group key.
    const TGroup& n = m_groups[std::size_t(g)];
    switch (role) {
    case RowKindRole:
        return int(rkGroup);
    case SourceRowRole:
        return -1;
    case GroupLevelRole:
        return n.level;
    case ExpandedRole:
        return n.expanded;
    case GroupKeyRole:
        return rtl::VariantToQt(n.key);
    case Qt::DisplayRole: {
        const QString summary = GroupSummaryText(index, index.column());
        if (index.column() != 0)
            return summary;
        // "Column caption : value", then the first column's own summary.
        const int column = m_groupColumns[std::size_t(n.level)];
        // When the column has no field, the key is shown as plain text without a display format.
        const da::TDAField* f = m_source->FieldOfColumn(column);
        QString text =
            m_source->headerData(column, Qt::Horizontal).toString() + QStringLiteral(" : ") +
            (f ? f->DisplayTextOf(n.key, m_source->DisplayFormat(f->Name())) : rtl::VarToStr(n.key));
        // The summary is added in parentheses only when it is not empty, e.g. "City : Oslo (12)".
        if (!summary.isEmpty())
            text += QStringLiteral(" (") + summary + QLatin1Char(')');
        return text;
    }
    default:
        return {};
    }
}

QVariant TGridGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !m_source)
        return {};
    return m_source->headerData(section, orientation, role);
}

Qt::ItemFlags TGridGroupModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Group rows can be selected but not edited, and footer rows are only enabled. Records take
    // the table model's flags for that cell.
    if (IsGroupRow(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (IsGroupFooterRow(index))
        return Qt::ItemIsEnabled;
    const int row = SourceRow(index);
    return row >= 0 && m_source ? m_source->flags(m_source->index(row, index.column())) : Qt::NoItemFlags;
}

bool TGridGroupModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Group rows accept only ExpandedRole and report success even when the state was already set.
    if (IsGroupRow(index)) {
        if (role != ExpandedRole)
            return false;
        SetExpanded(index, value.toBool());
        return true;
    }
    const int row = SourceRow(index);
    return row >= 0 && m_source && m_source->setData(m_source->index(row, index.column()), value, role);
}

void TGridGroupModel::sort(int column, Qt::SortOrder order)
{
    // Sorting from a view header replaces all earlier sort columns with this one.
    SetSortColumns({TSortColumn{column, order}});
}

// ----- settings

void TGridGroupModel::SetGroupColumns(const std::vector<int>& columns)
{
    // Out-of-range and repeated columns are dropped and the first occurrence is kept, e.g.
    // {2,5,2,-1} becomes {2,5} when there are more than five columns.
    std::vector<int> valid;
    for (int c : columns)
        if (c >= 0 && c < columnCount() && std::find(valid.begin(), valid.end(), c) == valid.end())
            valid.push_back(c);
    if (valid == m_groupColumns)
        return;
    m_groupColumns = valid;
    // Remembered open groups belong to the old grouping's keys, so they are forgotten. Otherwise
    // Rebuild would carry them over by matching key paths.
    m_expandedPaths.clear();
    for (TGroup& g : m_groups)
        g.expanded = false;
    Regroup();
}

void TGridGroupModel::SetSortColumns(const std::vector<TSortColumn>& columns)
{
    // Unlike grouping columns, repeated sort columns are kept.
    std::vector<TSortColumn> valid;
    for (const TSortColumn& c : columns)
        if (c.column >= 0 && c.column < columnCount())
            valid.push_back(c);
    if (valid == m_sortColumns)
        return;
    m_sortColumns = valid;
    Regroup();
}

void TGridGroupModel::SetRowFilter(const TGridRowFilter& filter)
{
    // Any change of filter rebuilds the whole tree.
    if (filter == m_filter)
        return;
    m_filter = filter;
    Regroup();
}

void TGridGroupModel::SetFooterSummary(int column, TSummaryKind kind, const QString& format)
{
    if (column < 0 || column >= columnCount())
        return;
    // The per-column summary vectors can be shorter than columnCount, so they grow before one
    // entry is written.
    m_footer.resize(std::size_t(columnCount()));
    m_footer[std::size_t(column)] = TColumnSummary{kind, format};
    Regroup();
}

void TGridGroupModel::SetGroupSummary(int column, TSummaryKind kind, const QString& format)
{
    if (column < 0 || column >= columnCount())
        return;
    m_groupSummary.resize(std::size_t(columnCount()));
    m_groupSummary[std::size_t(column)] = TColumnSummary{kind, format};
    Regroup();
}

TColumnSummary TGridGroupModel::FooterSummary(int column) const
{
    // Columns outside the vector read as the default summary.
    return column >= 0 && column < int(m_footer.size()) ? m_footer[std::size_t(column)] : TColumnSummary{};
}

TColumnSummary TGridGroupModel::GroupSummary(int column) const
{
    return column >= 0 && column < int(m_groupSummary.size()) ? m_groupSummary[std::size_t(column)]
                                                              : TColumnSummary{};
}

void TGridGroupModel::ApplyFieldAttributes()
{
    // Reads the table's field attributes even when the table is not active, unlike Table().
    da::TDADataTable* t = m_source ? m_source->DataTable() : nullptr;
    if (!t)
        return;
    const int columns = t->FieldCount();
    // Every summary is cleared first, so a field without summary attributes loses any earlier
    // setting.
    m_footer.assign(std::size_t(columns), {});
    m_groupSummary.assign(std::size_t(columns), {});
    std::vector<std::pair<int, int>> grouping; // (GroupIndex, column)
    for (int c = 0; c < columns; ++c) {
        const da::TDAAttributes& a = t->Fields(c)->CustomAttributes();
        bool ok = false;
        // A GroupIndex that is not a whole number or is negative leaves the column ungrouped.
        const int groupIndex = a.Values(QStringLiteral("GroupIndex")).trimmed().toInt(&ok);
        if (ok && groupIndex >= 0)
            grouping.emplace_back(groupIndex, c);
        TSummaryKind kind;
        if (SummaryKindFromName(a.Values(QStringLiteral("Summary.FooterKind")), &kind))
            m_footer[std::size_t(c)] = {kind, a.Values(QStringLiteral("Summary.FooterFormat"))};
        if (SummaryKindFromName(a.Values(QStringLiteral("Summary.GroupFooterKind")), &kind))
            m_groupSummary[std::size_t(c)] = {kind, a.Values(QStringLiteral("Summary.GroupFooterFormat"))};
    }
    // A stable sort keeps column order among equal GroupIndex values, e.g. (0,4),(1,1),(0,6) gives
    // grouping columns 4, 6, 1.
    std::stable_sort(grouping.begin(), grouping.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_groupColumns.clear();
    for (const auto& g : grouping)
        m_groupColumns.push_back(g.second);
    Regroup();
}

// ----- expanded state

QString TGridGroupModel::KeyPath(int group) const
{
    // Walks from the group up to the root, prepending each key, so the path reads top-down with a
    // separator after every key. Empty or null keys are written as one fixed marker.
    QString path;
    for (int g = group; g >= 0; g = m_groups[std::size_t(g)].parent) {
        const rtl::Variant& key = m_groups[std::size_t(g)].key;
        path.prepend((rtl::VarIsEmptyOrNull(key) ? QStringLiteral("\x01") : rtl::VarToStr(key)) +
                     QLatin1Char('\x1f'));
    }
    return path;
}

void TGridGroupModel::SetExpanded(const QModelIndex& group, bool expanded)
{
    const int g = GroupOf(group);
    // Non-groups and unchanged states emit nothing.
    if (g < 0 || m_groups[std::size_t(g)].expanded == expanded)
        return;
    m_groups[std::size_t(g)].expanded = expanded;
    const QModelIndex first = IndexOfGroup(g, 0);
    // dataChanged lets views repaint the group row. expandedChanged tells listeners to insert or
    // remove the rows shown under it.
    Q_EMIT dataChanged(first, first, {ExpandedRole});
    Q_EMIT expandedChanged(first, expanded);
}

bool TGridGroupModel::IsExpanded(const QModelIndex& group) const
{
    const int g = GroupOf(group);
    return g >= 0 && m_groups[std::size_t(g)].expanded;
}

void TGridGroupModel::ExpandAll()
{
    // One call per group, each emitting only when the state actually changes.
    for (int g = 0; g < int(m_groups.size()); ++g)
        SetExpanded(IndexOfGroup(g, 0), true);
}

void TGridGroupModel::CollapseAll()
{
    for (int g = 0; g < int(m_groups.size()); ++g)
        SetExpanded(IndexOfGroup(g, 0), false);
}

// ----- building

void TGridGroupModel::Regroup()
{
    // The whole tree changes shape, so views are told to drop every index first. footerChanged
    // follows because the totals are rebuilt too.
    beginResetModel();
    Rebuild();
    endResetModel();
    Q_EMIT footerChanged();
}

void TGridGroupModel::RebuildSummaryLayout()
{
    // Assigns each column with a footer or group summary a compact index k. E.g. summaries on
    // columns 1 and 4 of five give m_summaryColumns {1,4} and m_kOfColumn {-1,0,-1,-1,1}.
    const int columns = columnCount();
    m_footer.resize(std::size_t(columns));
    m_groupSummary.resize(std::size_t(columns));
    m_summaryColumns.clear();
    m_kOfColumn.assign(std::size_t(columns), -1);
    for (int c = 0; c < columns; ++c)
        if (m_footer[std::size_t(c)].kind != TSummaryKind::skNone ||
            m_groupSummary[std::size_t(c)].kind != TSummaryKind::skNone) {
            m_kOfColumn[std::size_t(c)] = int(m_summaryColumns.size());
            m_summaryColumns.push_back(c);
        }
}

double TGridGroupModel::ReadNumber(int position, int k) const
{
    // Callers check Table() before use, since it is dereferenced here unchecked.
    return SummaryNumber(Table()->ViewValue(position, m_summaryColumns[std::size_t(k)]));
}

void TGridGroupModel::Rebuild()
{
    // The expanded groups are remembered by their keys, so they stay open after regrouping.
    for (int g = 0; g < int(m_groups.size()); ++g)
        if (m_groups[std::size_t(g)].expanded)
            m_expandedPaths.insert(KeyPath(g));
    m_order.clear();
    m_slot.clear();
    m_leaf.clear();
    m_groups.clear();
    m_topGroups = 0;
    m_values.clear();
    m_footerAcc.clear();
    m_groupAcc.clear();
    // A rebuild settles any reset left pending by a row removal.
    m_resetPending = false;
    // Columns may have changed with the table.
    const int columns = columnCount();
    // Grouping and sort columns past the current column count are dropped before ranking.
    std::erase_if(m_groupColumns, [&](int c) { return c >= columns; });
    std::erase_if(m_sortColumns, [&](const TSortColumn& c) { return c.column >= columns; });
    RebuildSummaryLayout();
    const std::size_t K = m_summaryColumns.size();
    m_footerAcc.assign(K, {});

    da::TDADataTable* t = Table();
    if (!t)
        return;
    const int n = t->ViewCount();
    // The per-position arrays cover every view row, shown or filtered out, so positions index them
    // directly.
    m_slot.assign(std::size_t(n), -1);
    m_leaf.assign(std::size_t(n), -1);
    if (m_filter.Active()) {
        m_order.reserve(std::size_t(n));
        for (int p = 0; p < n; ++p)
            if (m_filter.Accepts(*t, p))
                m_order.push_back(p);
    } else {
        m_order.resize(std::size_t(n));
        std::iota(m_order.begin(), m_order.end(), 0);
    }

    // Rank each grouping and sorting column once; the sort then compares integers.
    const int L = Levels();
    std::vector<std::vector<std::uint32_t>> groupRanks;
    for (int c : m_groupColumns)
        groupRanks.push_back(RankColumn(*t, c));
    std::vector<std::vector<std::uint32_t>> sortRanks;
    for (const TSortColumn& s : m_sortColumns)
        sortRanks.push_back(RankColumn(*t, s.column));
    if (L > 0 || !m_sortColumns.empty()) {
        // Group ranks always sort ascending, so records of one group become consecutive. Sort
        // columns follow with their own direction, and the final position tie-break keeps the view
        // order for equal rows.
        std::sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            for (const auto& r : groupRanks)
                if (r[std::size_t(a)] != r[std::size_t(b)])
                    return r[std::size_t(a)] < r[std::size_t(b)];
            for (std::size_t i = 0; i < sortRanks.size(); ++i) {
                const auto& r = sortRanks[i];
                if (r[std::size_t(a)] != r[std::size_t(b)])
                    return (m_sortColumns[i].order == Qt::AscendingOrder) ==
                           (r[std::size_t(a)] < r[std::size_t(b)]);
            }
            return a < b;
        });
    }
    // m_slot is the inverse of m_order. Filtered rows keep -1.
    for (std::size_t i = 0; i < m_order.size(); ++i)
        m_slot[std::size_t(m_order[i])] = int(i);

    if (L > 0) {
        std::vector<std::vector<TGroup>> levels(static_cast<std::size_t>(L));
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            const int p = m_order[i];
            // changed is the first level whose key differs from the previous record. Groups from
            // that level down are closed and reopened. E.g. keys (A,x),(A,x),(A,y),(B,x) open A
            // and x at 0, y at 2, and B with a new x at 3.
            int changed = L;
            if (i == 0) {
                changed = 0;
            } else {
                const int q = m_order[i - 1];
                for (int l = 0; l < L; ++l)
                    if (groupRanks[std::size_t(l)][std::size_t(p)] !=
                        groupRanks[std::size_t(l)][std::size_t(q)]) {
                        changed = l;
                        break;
                    }
            }
            for (int l = changed; l < L; ++l) {
                auto& lv = levels[std::size_t(l)];
                if (!lv.empty())
                    lv.back().end = int(i);
                TGroup g;
                g.level = l;
                // The parent is the last group of the level above, numbered within that level for
                // now and offset into m_groups below.
                g.parent = l == 0 ? -1 : int(levels[std::size_t(l - 1)].size()) - 1;
                g.begin = int(i);
                g.key = t->ViewValue(p, m_groupColumns[std::size_t(l)]);
                lv.push_back(std::move(g));
            }
        }
        // start[l] becomes the first id of level l, e.g. two level-0 and three level-1 groups give
        // start {0,2,5}.
        std::vector<int> start(std::size_t(L) + 1, 0);
        for (int l = 0; l < L; ++l) {
            if (!levels[std::size_t(l)].empty())
                levels[std::size_t(l)].back().end = int(m_order.size());
            start[std::size_t(l) + 1] = start[std::size_t(l)] + int(levels[std::size_t(l)].size());
        }
        m_groups.reserve(std::size_t(start[std::size_t(L)]));
        for (int l = 0; l < L; ++l)
            for (TGroup& g : levels[std::size_t(l)]) {
                if (l > 0)
                    g.parent += start[std::size_t(l) - 1];
                m_groups.push_back(std::move(g));
            }
        m_topGroups = start[1];
        // Groups of one parent are created one after another, so their ids are consecutive. The
        // first one seen becomes firstChild.
        for (int id = m_topGroups; id < int(m_groups.size()); ++id) {
            TGroup& parent = m_groups[std::size_t(m_groups[std::size_t(id)].parent)];
            if (parent.childCount++ == 0)
                parent.firstChild = id;
        }
        // Only the deepest level's groups own records, so only those ids become leaves.
        for (int id = start[std::size_t(L) - 1]; id < int(m_groups.size()); ++id)
            for (int s = m_groups[std::size_t(id)].begin; s < m_groups[std::size_t(id)].end; ++s)
                m_leaf[std::size_t(m_order[std::size_t(s)])] = id;
        // Groups reopen when a group with the same key path existed and was open before the
        // rebuild.
        if (!m_expandedPaths.isEmpty())
            for (int g = 0; g < int(m_groups.size()); ++g)
                m_groups[std::size_t(g)].expanded = m_expandedPaths.contains(KeyPath(g));
    }
    // The paths were only for this rebuild. Keeping them would reopen old groups after later
    // regroups.
    m_expandedPaths.clear();

    m_groupAcc.assign(m_groups.size() * K, {});
    m_values.assign(K, {});
    // Numbers are read for every view position, filtered or not, so RecordChanged and Attach find
    // a value for any row.
    for (std::size_t k = 0; k < K; ++k) {
        auto& values = m_values[k];
        values.resize(std::size_t(n));
        for (int p = 0; p < n; ++p)
            values[std::size_t(p)] = ReadNumber(p, int(k));
    }
    // Only shown records count toward the totals. Without grouping, m_leaf is -1 and only the
    // grand total is fed.
    if (K > 0)
        for (int p : m_order)
            AddToSummaries(p, m_leaf[std::size_t(p)], true);
}

// ----- summaries

void TGridGroupModel::AddToSummaries(int position, int leaf, bool add)
{
    // Each value goes into the grand total and into every group from the leaf up to its top-level
    // group.
    const std::size_t K = m_summaryColumns.size();
    for (std::size_t k = 0; k < K; ++k) {
        const double v = m_values[k][std::size_t(position)];
        add ? m_footerAcc[k].Add(v) : m_footerAcc[k].Remove(v);
        for (int g = leaf; g >= 0; g = m_groups[std::size_t(g)].parent) {
            TSummaryAccumulator& a = m_groupAcc[std::size_t(g) * K + k];
            add ? a.Add(v) : a.Remove(v);
        }
    }
}

const TSummaryAccumulator& TGridGroupModel::Accumulator(int group, int k, TSummaryKind kind) const
{
    const std::size_t K = m_summaryColumns.size();
    // group < 0 means the grand total, whose records are every shown slot.
    TSummaryAccumulator& a =
        group < 0 ? m_footerAcc[std::size_t(k)] : m_groupAcc[std::size_t(group) * K + std::size_t(k)];
    // Only Min and Max rescan, and only after the accumulator marked them stale. They are rebuilt
    // from the slot range. With no numbers in range the scan passes +infinity and -infinity.
    if (a.extremesStale && (kind == TSummaryKind::skMin || kind == TSummaryKind::skMax)) {
        // The minimum or maximum left: find them again among this group's records.
        const int begin = group < 0 ? 0 : m_groups[std::size_t(group)].begin;
        const int end = group < 0 ? int(m_order.size()) : m_groups[std::size_t(group)].end;
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -lowest;
        for (int s = begin; s < end; ++s) {
            const double v = m_values[std::size_t(k)][std::size_t(m_order[std::size_t(s)])];
            if (!IsNoNumber(v)) {
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        }
        a.SetExtremes(lowest, highest);
    }
    return a;
}

rtl::Variant TGridGroupModel::FooterValue(int column) const
{
    const TColumnSummary s = FooterSummary(column);
    // Null when the column has no footer summary or no slot in the summary layout.
    if (s.kind == TSummaryKind::skNone || column >= int(m_kOfColumn.size()) ||
        m_kOfColumn[std::size_t(column)] < 0)
        return rtl::Null();
    return Accumulator(-1, m_kOfColumn[std::size_t(column)], s.kind).Result(s.kind);
}

QString TGridGroupModel::FooterText(int column) const
{
    const TColumnSummary s = FooterSummary(column);
    return SummaryText(s.kind, FooterValue(column), m_source ? m_source->FieldOfColumn(column) : nullptr,
                       s.format);
}

rtl::Variant TGridGroupModel::GroupSummaryValue(const QModelIndex& group, int column) const
{
    // Also null for any index that is not a group row.
    const int g = GroupOf(group);
    const TColumnSummary s = GroupSummary(column);
    if (g < 0 || s.kind == TSummaryKind::skNone || column >= int(m_kOfColumn.size()) ||
        m_kOfColumn[std::size_t(column)] < 0)
        return rtl::Null();
    return Accumulator(g, m_kOfColumn[std::size_t(column)], s.kind).Result(s.kind);
}

QString TGridGroupModel::GroupSummaryText(const QModelIndex& group, int column) const
{
    const TColumnSummary s = GroupSummary(column);
    return SummaryText(s.kind, GroupSummaryValue(group, column),
                       m_source ? m_source->FieldOfColumn(column) : nullptr, s.format);
}

void TGridGroupModel::EmitGroupChainChanged(int leaf)
{
    const int last = columnCount() - 1;
    // A record's change moves the summaries of every ancestor, so each ancestor's group row, and
    // its footer row when shown, is repainted across all columns.
    for (int g = leaf; g >= 0 && last >= 0; g = m_groups[std::size_t(g)].parent) {
        Q_EMIT dataChanged(IndexOfGroup(g, 0), IndexOfGroup(g, last));
        if (m_groupFooterRows)
            Q_EMIT dataChanged(IndexOfFooter(g, 0), IndexOfFooter(g, last));
    }
}

// ----- incremental changes

int TGridGroupModel::CompareForSort(int a, int b) const
{
    // Compares live values, since the ranks exist only inside Rebuild. Equal values fall back to
    // view position, the same tie-break Rebuild uses.
    da::TDADataTable* t = Table();
    for (const TSortColumn& s : m_sortColumns) {
        const int c =
            CompareKeys(t->ViewValue(a, s.column), t->ViewValue(b, s.column), KeyKindOfField(*t, s.column));
        if (c != 0)
            return s.order == Qt::AscendingOrder ? c : -c;
    }
    return (a > b) - (a < b);
}

bool TGridGroupModel::KeysMoved(int position) const
{
    da::TDADataTable* t = Table();
    const int slot = m_slot[std::size_t(position)];
    int begin = 0, end = int(m_order.size());
    const int leaf = m_leaf[std::size_t(position)];
    // If any key on the chain no longer matches the record's value, the record belongs in another
    // group.
    for (int g = leaf; g >= 0; g = m_groups[std::size_t(g)].parent) {
        const int column = m_groupColumns[std::size_t(m_groups[std::size_t(g)].level)];
        if (CompareKeys(t->ViewValue(position, column), m_groups[std::size_t(g)].key,
                        KeyKindOfField(*t, column)) != 0)
            return true;
    }
    // Without sort columns the order inside a group is by position, which an edit does not change.
    if (m_sortColumns.empty())
        return false;
    if (leaf >= 0) {
        begin = m_groups[std::size_t(leaf)].begin;
        end = m_groups[std::size_t(leaf)].end;
    }
    // Only the neighbours inside the same leaf are checked (the whole list without grouping). The
    // record is out of place if the one before sorts after it or the one after sorts before it.
    return (slot > begin && CompareForSort(m_order[std::size_t(slot - 1)], position) > 0) ||
           (slot + 1 < end && CompareForSort(position, m_order[std::size_t(slot + 1)]) > 0);
}

int TGridGroupModel::FindGroup(int position) const
{
    da::TDADataTable* t = Table();
    int group = -1;
    for (int l = 0; l < Levels(); ++l) {
        int first = 0, last = 0;
        ChildRange(group, &first, &last);
        const int column = m_groupColumns[std::size_t(l)];
        const rtl::Variant v = t->ViewValue(position, column);
        const TKeyKind kind = KeyKindOfField(*t, column);
        // Sibling groups are in key order.
        auto it = std::lower_bound(
            m_groups.begin() + first, m_groups.begin() + last, v,
            [&](const TGroup& g, const rtl::Variant& key) { return CompareKeys(g.key, key, kind) < 0; });
        // A missing key at any level means no existing leaf fits this record.
        if (it == m_groups.begin() + last || CompareKeys(it->key, v, kind) != 0)
            return -1;
        group = int(it - m_groups.begin());
    }
    return group;
}

bool TGridGroupModel::Detach(int position)
{
    const int slot = m_slot[std::size_t(position)];
    const int leaf = m_leaf[std::size_t(position)];
    const bool groupVanishes =
        leaf >= 0 && m_groups[std::size_t(leaf)].end - m_groups[std::size_t(leaf)].begin == 1;
    // With several levels, an emptied leaf could also empty its ancestors. Nothing has been
    // changed yet, so returning false lets the caller regroup.
    if (groupVanishes && Levels() > 1)
        return false;
    const QModelIndex parentIndex = leaf >= 0 ? IndexOfGroup(leaf, 0) : QModelIndex();
    const int row = slot - (leaf >= 0 ? m_groups[std::size_t(leaf)].begin : 0);
    beginRemoveRows(parentIndex, row, row);
    // Subtracts the values stored in m_values, i.e. the ones that were added, before the slot is
    // erased.
    AddToSummaries(position, leaf, false);
    m_order.erase(m_order.begin() + slot);
    // Every slot after the erased one moves down by one, so their positions' m_slot entries are
    // renumbered.
    for (std::size_t s = std::size_t(slot); s < m_order.size(); ++s)
        m_slot[std::size_t(m_order[s])] = int(s);
    m_slot[std::size_t(position)] = -1;
    m_leaf[std::size_t(position)] = -1;
    // Groups whose ranges start or end past the slot shift down. The record's own chain loses one
    // at its end.
    for (TGroup& g : m_groups) {
        if (g.begin > slot)
            --g.begin;
        if (g.end > slot)
            --g.end;
    }
    endRemoveRows();
    // Only reached with one level, where an emptied group can go on its own.
    if (groupVanishes)
        RemoveEmptyGroup(leaf);
    else
        EmitGroupChainChanged(leaf);
    return true;
}

// With one level of groups, a group comes and goes without regrouping: group ids after it
// shift by one, which only the records' leaf numbers and the accumulators hold.
void TGridGroupModel::RemoveEmptyGroup(int group)
{
    const std::size_t K = m_summaryColumns.size();
    // The group is a top-level row, since RemoveEmptyGroup runs only with one level.
    beginRemoveRows({}, group, group);
    m_groups.erase(m_groups.begin() + group);
    --m_topGroups;
    m_groupAcc.erase(m_groupAcc.begin() + std::ptrdiff_t(std::size_t(group) * K),
                     m_groupAcc.begin() + std::ptrdiff_t(std::size_t(group + 1) * K));
    // Records of later groups now point one id lower.
    for (int& leaf : m_leaf)
        if (leaf > group)
            --leaf;
    endRemoveRows();
}

int TGridGroupModel::InsertGroup(int position)
{
    da::TDADataTable* t = Table();
    // Only called with a single level, so the new group is a top-level group keyed by the first
    // grouping column.
    const int column = m_groupColumns.front();
    const rtl::Variant key = t->ViewValue(position, column);
    const TKeyKind kind = KeyKindOfField(*t, column);
    // The insertion point keeps top-level groups in key order, which FindGroup's binary search
    // needs.
    const int group = int(std::lower_bound(m_groups.begin(), m_groups.begin() + m_topGroups, key,
                                           [&](const TGroup& g, const rtl::Variant& k) {
                                               return CompareKeys(g.key, k, kind) < 0;
                                           }) -
                          m_groups.begin());
    const std::size_t K = m_summaryColumns.size();
    beginInsertRows({}, group, group);
    TGroup g;
    // Starts as an empty range where the following group begins, or at the end. Attach then grows
    // it by the record.
    g.begin = g.end = group < m_topGroups ? m_groups[std::size_t(group)].begin : int(m_order.size());
    g.key = key;
    m_groups.insert(m_groups.begin() + group, std::move(g));
    ++m_topGroups;
    // Adds K empty accumulators at the new group's position, keeping m_groupAcc indexed by group
    // id times K.
    m_groupAcc.insert(m_groupAcc.begin() + std::ptrdiff_t(std::size_t(group) * K), K, TSummaryAccumulator{});
    // Records of groups at or after the new id move up one.
    for (int& leaf : m_leaf)
        if (leaf >= group)
            ++leaf;
    endInsertRows();
    return group;
}

bool TGridGroupModel::Attach(int position)
{
    int leaf = FindGroup(position);
    if (Levels() > 1 && leaf < 0)
        return false; // new groups on several levels: the caller regroups
    if (Levels() == 1 && leaf < 0)
        leaf = InsertGroup(position);
    const int begin = leaf >= 0 ? m_groups[std::size_t(leaf)].begin : 0;
    const int end = leaf >= 0 ? m_groups[std::size_t(leaf)].end : int(m_order.size());
    // The first slot in the leaf whose record sorts after this one, e.g. positions 3, 7, 9 and no
    // sort columns put position 5 at the second slot.
    const int slot =
        int(std::partition_point(m_order.begin() + begin, m_order.begin() + end,
                                 [&](int other) { return CompareForSort(other, position) < 0; }) -
            m_order.begin());
    const QModelIndex parentIndex = leaf >= 0 ? IndexOfGroup(leaf, 0) : QModelIndex();
    beginInsertRows(parentIndex, slot - begin, slot - begin);
    // The record's leaf and all its ancestors contain the new slot, so their end grows by one.
    std::vector<char> chain(m_groups.size(), 0);
    for (int g = leaf; g >= 0; g = m_groups[std::size_t(g)].parent)
        chain[std::size_t(g)] = 1;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        TGroup& n = m_groups[g];
        if (chain[g]) {
            ++n.end;
        } else if (n.begin >= slot) {
            ++n.begin;
            ++n.end;
        }
    }
    m_order.insert(m_order.begin() + slot, position);
    for (std::size_t s = std::size_t(slot); s < m_order.size(); ++s)
        m_slot[std::size_t(m_order[s])] = int(s);
    m_leaf[std::size_t(position)] = leaf;
    // Uses m_values, which the caller has already refreshed for this position.
    AddToSummaries(position, leaf, true);
    endInsertRows();
    EmitGroupChainChanged(leaf);
    return true;
}

void TGridGroupModel::RecordChanged(int position)
{
    da::TDADataTable* t = Table();
    // Positions beyond the per-position arrays or the view are ignored.
    if (!t || position < 0 || position >= int(m_slot.size()) || position >= t->ViewCount())
        return;
    const std::size_t K = m_summaryColumns.size();
    const bool wasShown = m_slot[std::size_t(position)] >= 0;
    const bool accepted = m_filter.Accepts(*t, position);
    // Still shown, still accepted, and still in place: only values changed, with no row moves.
    if (wasShown && accepted && !KeysMoved(position)) {
        // The common case: values changed in place; each summary moves by the difference.
        const int leaf = m_leaf[std::size_t(position)];
        bool changed = false;
        for (std::size_t k = 0; k < K; ++k) {
            const double now = ReadNumber(position, int(k));
            double& was = m_values[k][std::size_t(position)];
            // Unchanged numbers leave the accumulators alone.
            if (SameNumber(now, was))
                continue;
            m_footerAcc[k].Remove(was);
            m_footerAcc[k].Add(now);
            for (int g = leaf; g >= 0; g = m_groups[std::size_t(g)].parent) {
                TSummaryAccumulator& a = m_groupAcc[std::size_t(g) * K + k];
                a.Remove(was);
                a.Add(now);
            }
            was = now;
            changed = true;
        }
        const int slot = m_slot[std::size_t(position)];
        // The record row is always repainted, since non-summary columns may have changed too.
        Q_EMIT dataChanged(IndexOfSlot(slot, 0), IndexOfSlot(slot, columnCount() - 1));
        if (changed) {
            EmitGroupChainChanged(leaf);
            Q_EMIT footerChanged();
        }
        return;
    }
    // A failed Detach has changed nothing, so the full regroup starts from a consistent state.
    if (wasShown && !Detach(position)) {
        Regroup();
        return;
    }
    // Read only after Detach, which had to subtract the old values.
    for (std::size_t k = 0; k < K; ++k)
        m_values[k][std::size_t(position)] = ReadNumber(position, int(k));
    // Attach fails only when new groups on several levels are needed.
    if (accepted && !Attach(position)) {
        Regroup();
        return;
    }
    // The grand total changes whenever the record left or joined the shown rows.
    if (wasShown || accepted)
        Q_EMIT footerChanged();
}

// ----- following the table model

void TGridGroupModel::SourceAboutToReset()
{
    // Guards against a second begin when a layout change overlaps a reset.
    if (m_inSourceReset)
        return;
    m_inSourceReset = true;
    beginResetModel();
}

void TGridGroupModel::SourceReset()
{
    // Ends only a reset this model began, keeping begin and end calls paired.
    if (!m_inSourceReset)
        return;
    m_inSourceReset = false;
    Rebuild();
    endResetModel();
    Q_EMIT footerChanged();
}

void TGridGroupModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                        const QList<int>& roles)
{
    // During a reset the tree is rebuilt anyway, so single changes are ignored.
    if (m_inSourceReset || m_resetPending || !topLeft.isValid())
        return;
    // A one-row change is handled incrementally, whatever the columns or roles.
    if (topLeft.row() == bottomRight.row()) {
        RecordChanged(topLeft.row());
        return;
    }
    // A multi-row change limited to DisplayRole keeps the tree and only repaints.
    if (roles == QList<int>{Qt::DisplayRole}) {
        // A column's display format: the same values, shown differently.
        const int last = columnCount() - 1;
        if (m_order.empty() || last < 0)
            return;
        if (Levels() == 0) {
            Q_EMIT dataChanged(index(0, 0), index(int(m_order.size()) - 1, last), roles);
            return;
        }
        // Each group's children, including footer rows, then the top-level rows.
        for (int g = 0; g < int(m_groups.size()); ++g)
            if (const int rows = rowCount(IndexOfGroup(g, 0)); rows > 0)
                Q_EMIT dataChanged(index(0, 0, IndexOfGroup(g, 0)),
                                   index(rows - 1, last, IndexOfGroup(g, 0)));
        Q_EMIT dataChanged(index(0, 0), index(m_topGroups - 1, last));
        return;
    }
    // Any other multi-row change regroups.
    Regroup();
}

void TGridGroupModel::SourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    // The table model is flat, so rows under a parent are ignored.
    if (parent.isValid() || m_inSourceReset || m_resetPending)
        return;
    // Detaches while the source rows still have their numbers. m_slot is not shrunk here, so later
    // p stay valid.
    for (int p = first; p <= last; ++p)
        if (p < int(m_slot.size()) && m_slot[std::size_t(p)] >= 0 && !Detach(p)) {
            // Its group goes too: regroup once the table has let the rows go.
            m_resetPending = true;
            beginResetModel();
            return;
        }
}

void TGridGroupModel::SourceRowsRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid() || m_inSourceReset)
        return;
    // A pending reset from the removal rebuilds now that the table has dropped the rows.
    if (m_resetPending) {
        Rebuild();
        endResetModel();
        Q_EMIT footerChanged();
        return;
    }
    const int count = last - first + 1;
    // Rows the arrays never covered leave everything as it is.
    if (last >= int(m_slot.size()))
        return;
    // The removed positions were already detached. Later ones move down, e.g. removing 2..3 turns
    // position 5 into 3.
    m_slot.erase(m_slot.begin() + first, m_slot.begin() + last + 1);
    m_leaf.erase(m_leaf.begin() + first, m_leaf.begin() + last + 1);
    for (auto& values : m_values)
        values.erase(values.begin() + first, values.begin() + last + 1);
    for (int& p : m_order)
        if (p > last)
            p -= count;
    Q_EMIT footerChanged();
}

void TGridGroupModel::SourceRowsInserted(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid() || m_inSourceReset || m_resetPending)
        return;
    const int count = last - first + 1;
    // A gap past the arrays' end cannot be mapped, so the tree is rebuilt.
    if (first > int(m_slot.size())) {
        Regroup();
        return;
    }
    // Shown positions at or after the insertion point shift up by the count.
    for (int& p : m_order)
        if (p >= first)
            p += count;
    m_slot.insert(m_slot.begin() + first, std::size_t(count), -1);
    m_leaf.insert(m_leaf.begin() + first, std::size_t(count), -1);
    for (auto& values : m_values)
        values.insert(values.begin() + first, std::size_t(count), std::nan(""));
    for (int p = first; p <= last; ++p)
        RecordChanged(p);
}

} // namespace grid
