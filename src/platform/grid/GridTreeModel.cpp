/*
 * Presents the rows of a table model as a tree: a record whose parent field's text equals another
 * record's key text becomes that record's child, and every other record is a root. Build turns the
 * source rows into parent links, levels and one flat children array with a start offset per node,
 * where node 0 is the invisible root and node r+1 is source row r; a QModelIndex carries its
 * parent's source row plus one as its internal id. Source resets, layout changes and row inserts
 * or removals rebuild everything inside one model reset, while value edits rebuild only when keys
 * or the sort column moved records. Footer and group summaries keep per-column accumulators over
 * cached cell numbers, updated row by row, with an optional footer row after each parent's
 * children.
 */
#include "platform/grid/GridTreeModel.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridKeys.h"

#include <QHash>

#include <algorithm>

namespace grid {

TGridTreeModel::TGridTreeModel(da::TDATableModel* source, QObject* parent)
    : QAbstractItemModel(parent), m_source(source)
{
    if (m_source) {
        // Records coming, going or moving may change the tree: it is built again.
        connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, &TGridTreeModel::BeginSourceChange);
        connect(m_source, &QAbstractItemModel::modelReset, this, &TGridTreeModel::EndSourceChange);
        connect(m_source, &QAbstractItemModel::layoutAboutToBeChanged, this,
                &TGridTreeModel::BeginSourceChange);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, &TGridTreeModel::EndSourceChange);
        connect(m_source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                &TGridTreeModel::BeginSourceChange);
        connect(m_source, &QAbstractItemModel::rowsInserted, this, &TGridTreeModel::EndSourceChange);
        connect(m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &TGridTreeModel::BeginSourceChange);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, &TGridTreeModel::EndSourceChange);
        // Value edits take a lighter path that may keep the tree and only adjust the summaries.
        connect(m_source, &QAbstractItemModel::dataChanged, this, &TGridTreeModel::SourceDataChanged);
    }
    // The first tree and summaries are built here, so the model is usable before any source signal
    // arrives.
    m_tree = Build();
    RebuildSummaries();
}

void TGridTreeModel::BeginSourceChange()
{
    // Each Begin is paired with the next End through m_inReset: a second about-to signal before
    // the End opens no second reset, and an End with no Begin is ignored.
    if (m_inReset)
        return;
    m_inReset = true;
    beginResetModel();
}

void TGridTreeModel::EndSourceChange()
{
    if (!m_inReset)
        return;
    // Summaries are rebuilt before endResetModel, so anything reading footers on modelReset sees
    // them current.
    m_tree = Build();
    RebuildSummaries();
    m_inReset = false;
    endResetModel();
    Q_EMIT footerChanged();
}

void TGridTreeModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (m_inReset || !topLeft.isValid())
        return;
    // Values in place keep the tree; a changed key or parent, or a changed value of the
    // sort column, moves records. Only then is the tree built again.
    bool moved = m_sortColumn >= topLeft.column() && m_sortColumn <= bottomRight.column();
    // moved starts true when the sort column lies in the changed range, because a new value there
    // can change the order of siblings.
    da::TDADataTable* table = Table();
    const da::TDAField* key = table ? table->FindField(m_keyField) : nullptr;
    const da::TDAField* up = table ? table->FindField(m_parentField) : nullptr;
    for (int row = topLeft.row(); row <= bottomRight.row() && !moved; ++row) {
        // keyText is empty when the key or parent field was not found, so then no row is compared
        // and only the sort column can force a rebuild.
        if (row < 0 || std::size_t(row) >= m_tree.keyText.size())
            break;
        moved = KeyText(row, key) != m_tree.keyText[std::size_t(row)] ||
                KeyText(row, up) != m_tree.parentText[std::size_t(row)];
    }
    // A rebuild with the same parent links and child order keeps every existing index valid, so no
    // reset is needed; only the stored key texts are taken over.
    TTree tree = moved ? Build() : TTree{};
    if (moved && (tree.parent != m_tree.parent || tree.children != m_tree.children)) {
        beginResetModel();
        m_tree = std::move(tree);
        RebuildSummaries();
        endResetModel();
        Q_EMIT footerChanged();
        return;
    }
    if (moved)
        m_tree = std::move(tree); // same shape; the texts it was placed by changed
    // Each changed row swaps its old cached number for the new one in the footer accumulator and
    // in its parent's group accumulator.
    if (!m_summaryColumns.empty()) {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
            UpdateSummaries(row);
        Q_EMIT footerChanged();
    }
    // dataChanged is sent per row over all columns, because changed source rows need not be
    // adjacent in the tree.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex i = IndexOfSourceRow(row);
        if (i.isValid())
            Q_EMIT dataChanged(i, i.siblingAtColumn(columnCount() - 1));
    }
}

void TGridTreeModel::Reset()
{
    // Everything is rebuilt inside one reset and the footers are told to read again.
    beginResetModel();
    m_tree = Build();
    RebuildSummaries();
    endResetModel();
    Q_EMIT footerChanged();
}

void TGridTreeModel::SetKeyFields(const QString& keyField, const QString& parentField)
{
    // Names are trimmed; Build looks them up with FindField, and a name that finds no field leaves
    // every record a root.
    m_keyField = keyField.trimmed();
    m_parentField = parentField.trimmed();
    Reset();
}

void TGridTreeModel::ApplyTableAttributes()
{
    da::TDADataTable* t = m_source ? m_source->DataTable() : nullptr;
    if (!t)
        return;
    const QString keys = t->CustomAttributes().Values(QStringLiteral("KeyFieldNames"));
    // Only the first of several key names counts, e.g. "ID;Code" uses ID.
    SetKeyFields(keys.section(QLatin1Char(';'), 0, 0),
                 t->CustomAttributes().Values(QStringLiteral("ParentField")));
}

TGridTreeModel::TTree TGridTreeModel::Build() const
{
    TTree tree;
    da::TDADataTable* t = m_source ? m_source->DataTable() : nullptr;
    // An inactive or missing table gives an empty tree; the source model's row count is taken as
    // the record count.
    const int n = t && t->Active() ? m_source->rowCount() : 0;
    tree.parent.assign(std::size_t(n), -1);
    const da::TDAField* key = n ? t->FindField(m_keyField) : nullptr;
    const da::TDAField* up = n ? t->FindField(m_parentField) : nullptr;
    if (key && up) {
        tree.keyText.resize(std::size_t(n));
        tree.parentText.resize(std::size_t(n));
        // The key map is filled over all rows first, so a parent may come after its child in table
        // order.
        QHash<QString, int> rowOfKey;
        rowOfKey.reserve(n);
        for (int p = 0; p < n; ++p) {
            tree.keyText[std::size_t(p)] = KeyText(p, key);
            // Records whose key value is Null or empty come back as a null text and are left out,
            // so no record can name them as parent.
            if (!tree.keyText[std::size_t(p)].isNull())
                rowOfKey.insert(tree.keyText[std::size_t(p)], p); // a repeated key: the last record wins
        }
        for (int p = 0; p < n; ++p) {
            const QString text = KeyText(p, up);
            tree.parentText[std::size_t(p)] = text;
            // A blank parent text makes a root.
            if (text.isEmpty())
                continue;
            const int parentRow = rowOfKey.value(text, -1);
            // A record naming itself, or naming a key no record holds (lookup gives -1), stays a
            // root.
            if (parentRow != p)
                tree.parent[std::size_t(p)] = parentRow;
        }
    }
    // A walk up from each record that meets itself has found a loop of parents: the record
    // where it closed becomes a root.
    std::vector<char> state(std::size_t(n), 0); // 0 not seen, 1 on this walk, 2 done
    std::vector<int> chain;
    // Example: A's parent is B, B's is C, C's is A. Starting at A the walk marks A, B and C and
    // comes back to A, still marked 1, so A becomes a root and the tree reads A, C, B downwards.
    // Reaching a record marked 2 instead means the walk joined a path already checked, with no
    // loop.
    for (int p = 0; p < n; ++p) {
        chain.clear();
        int q = p;
        while (q >= 0 && state[std::size_t(q)] == 0) {
            state[std::size_t(q)] = 1;
            chain.push_back(q);
            q = tree.parent[std::size_t(q)];
        }
        if (q >= 0 && state[std::size_t(q)] == 1)
            tree.parent[std::size_t(q)] = -1;
        for (int r : chain)
            state[std::size_t(r)] = 2;
    }
    tree.level.assign(std::size_t(n), -1);
    // Each walk climbs to the first record with a known level, or past a root, then numbers the
    // climbed records downwards from there; a root is level 0 and its grandchild 2.
    for (int p = 0; p < n; ++p) {
        chain.clear();
        int q = p;
        while (q >= 0 && tree.level[std::size_t(q)] < 0) {
            chain.push_back(q);
            q = tree.parent[std::size_t(q)];
        }
        int level = q >= 0 ? tree.level[std::size_t(q)] + 1 : 0;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            tree.level[std::size_t(*it)] = level++;
    }
    // Children in table order, as one array with a start per node.
    std::vector<int> counts(std::size_t(n) + 1, 0);
    // Counts index nodes as parent+1, so counts[0] is the number of roots.
    for (int p = 0; p < n; ++p)
        ++counts[std::size_t(tree.parent[std::size_t(p)] + 1)];
    // childStart has n+2 entries: node i's children lie in children[childStart[i],
    // childStart[i+1]), e.g. 3 roots give childStart[0] = 0 and childStart[1] = 3.
    tree.childStart.assign(std::size_t(n) + 2, 0);
    for (int i = 0; i <= n; ++i)
        tree.childStart[std::size_t(i) + 1] = tree.childStart[std::size_t(i)] + counts[std::size_t(i)];
    tree.children.assign(std::size_t(n), -1);
    tree.rowInParent.assign(std::size_t(n), 0);
    // fill holds each node's next free slot; visiting rows in table order keeps siblings in table
    // order until they are sorted.
    std::vector<int> fill(tree.childStart.begin(), tree.childStart.end() - 1);
    for (int p = 0; p < n; ++p) {
        const std::size_t node = std::size_t(tree.parent[std::size_t(p)] + 1);
        tree.rowInParent[std::size_t(p)] = fill[node] - tree.childStart[node];
        tree.children[std::size_t(fill[node]++)] = p;
    }
    SortChildren(tree);
    return tree;
}

QString TGridTreeModel::KeyText(int row, const da::TDAField* field) const
{
    da::TDADataTable* t = Table();
    if (!t || !field || row < 0 || row >= t->ViewCount())
        return QString();
    // Records are read by view position, the same number the tree uses as its source row.
    const rtl::Variant v = t->ViewValue(row, field->Index());
    return rtl::VarIsEmptyOrNull(v) ? QString() : rtl::VarToStr(v);
}

da::TDADataTable* TGridTreeModel::Table() const
{
    da::TDADataTable* t = m_source ? m_source->DataTable() : nullptr;
    // Null unless the table is open, so every reader treats a closed table as having no data.
    return t && t->Active() ? t : nullptr;
}

void TGridTreeModel::SortChildren(TTree& tree) const
{
    da::TDADataTable* t = Table();
    // Without a valid sort column, children keep table order.
    if (!t || m_sortColumn < 0 || m_sortColumn >= t->FieldCount() || tree.children.empty())
        return;
    // Ranks compare as the grid's sort does; ties keep table order.
    const std::vector<std::uint32_t> rank = RankColumn(*t, m_sortColumn);
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    for (std::size_t node = 0; node + 1 < tree.childStart.size(); ++node) {
        auto first = tree.children.begin() + tree.childStart[node];
        auto last = tree.children.begin() + tree.childStart[node + 1];
        // stable_sort keeps equal ranks in table order in both directions, because the descending
        // test ra > rb is false for ties too.
        std::stable_sort(first, last, [&](int a, int b) {
            const std::uint32_t ra = rank[std::size_t(a)], rb = rank[std::size_t(b)];
            return descending ? ra > rb : ra < rb;
        });
        // Sorting moves siblings, so each one's position under its parent is written again.
        for (auto it = first; it != last; ++it)
            tree.rowInParent[std::size_t(*it)] = int(it - first);
    }
}

void TGridTreeModel::SetSortColumn(int column, Qt::SortOrder order)
{
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // Only the order of siblings changes: persistent indexes follow their records.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are recorded as source rows before the rebuild and mapped to their new
    // positions after it, each keeping its column.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rows;
    rows.reserve(std::size_t(before.size()));
    for (const QModelIndex& i : before)
        rows.push_back(SourceRow(i));
    m_tree = Build();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << IndexOfSourceRow(rows[std::size_t(i)], before[i].column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TGridTreeModel::Level(const QModelIndex& index) const
{
    const int row = SourceRow(index);
    // -1 for an invalid index or a group footer row.
    return row < 0 ? -1 : m_tree.level[std::size_t(row)];
}

std::vector<int> TGridTreeModel::ParentRows() const
{
    std::vector<int> out;
    std::vector<int> stack;
    // Roots are pushed in reverse so they pop in order; the result lists every row with children
    // in depth-first preorder, each parent before its descendants.
    for (int i = ChildCount(-1) - 1; i >= 0; --i)
        stack.push_back(Child(-1, i));
    while (!stack.empty()) {
        const int row = stack.back();
        stack.pop_back();
        const int n = ChildCount(row);
        if (n == 0)
            continue;
        out.push_back(row);
        for (int i = n - 1; i >= 0; --i)
            stack.push_back(Child(row, i));
    }
    return out;
}

// ---- Summaries ------------------------------------------------------------------------

void TGridTreeModel::SetFooterSummary(int column, TSummaryKind kind, const QString& format)
{
    if (column < 0)
        return;
    // The summary list grows to reach the column; columns never set read as skNone through
    // FooterSummary.
    if (m_footer.size() <= std::size_t(column))
        m_footer.resize(std::size_t(column) + 1);
    m_footer[std::size_t(column)] = {kind, format};
    // Any change of kind rebuilds all accumulators, since the set of fed columns may change.
    RebuildSummaries();
    Q_EMIT footerChanged();
}

void TGridTreeModel::SetGroupSummary(int column, TSummaryKind kind, const QString& format)
{
    if (column < 0)
        return;
    if (m_groupSummary.size() <= std::size_t(column))
        m_groupSummary.resize(std::size_t(column) + 1);
    m_groupSummary[std::size_t(column)] = {kind, format};
    RebuildSummaries();
    Q_EMIT footerChanged();
}

TColumnSummary TGridTreeModel::FooterSummary(int column) const
{
    return column >= 0 && std::size_t(column) < m_footer.size() ? m_footer[std::size_t(column)]
                                                                : TColumnSummary{};
}

TColumnSummary TGridTreeModel::GroupSummary(int column) const
{
    return column >= 0 && std::size_t(column) < m_groupSummary.size() ? m_groupSummary[std::size_t(column)]
                                                                      : TColumnSummary{};
}

double TGridTreeModel::ReadNumber(int row, int k) const
{
    da::TDADataTable* t = Table();
    // k indexes m_summaryColumns, not the table; it is mapped to the field column here.
    return t ? SummaryNumber(t->ViewValue(row, m_summaryColumns[std::size_t(k)])) : std::nan("");
}

void TGridTreeModel::RebuildSummaries()
{
    m_summaryColumns.clear();
    // A column is fed when its footer summary, its group summary or both are set.
    const std::size_t columns = std::max(m_footer.size(), m_groupSummary.size());
    for (std::size_t c = 0; c < columns; ++c)
        if (FooterSummary(int(c)).kind != TSummaryKind::skNone ||
            GroupSummary(int(c)).kind != TSummaryKind::skNone)
            m_summaryColumns.push_back(int(c));
    const int n = int(m_tree.parent.size());
    da::TDADataTable* t = Table();
    // Columns past the table's fields (a closed or changed table) feed nothing.
    m_summaryColumns.erase(std::remove_if(m_summaryColumns.begin(), m_summaryColumns.end(),
                                          [t](int c) { return !t || c >= t->FieldCount(); }),
                           m_summaryColumns.end());
    m_values.assign(m_summaryColumns.size(), std::vector<double>(std::size_t(n)));
    m_footerAcc.assign(m_summaryColumns.size(), {});
    // Each row with children gets the next slot; group accumulators are stored flat as slot * K +
    // k, e.g. with K = 2 the slot-3 accumulator for k = 1 is entry 7.
    m_groupSlot.assign(std::size_t(n), -1);
    int slots = 0;
    for (int row = 0; row < n; ++row)
        if (ChildCount(row) > 0)
            m_groupSlot[std::size_t(row)] = slots++;
    m_groupAcc.assign(std::size_t(slots) * m_summaryColumns.size(), {});
    for (std::size_t k = 0; k < m_summaryColumns.size(); ++k) {
        for (int row = 0; row < n; ++row) {
            const double v = ReadNumber(row, int(k));
            m_values[k][std::size_t(row)] = v;
            m_footerAcc[k].Add(v);
            const int up = m_tree.parent[std::size_t(row)];
            // Each record feeds only its direct parent's group, so a group summary covers its
            // children and not deeper descendants.
            if (up >= 0)
                m_groupAcc[std::size_t(m_groupSlot[std::size_t(up)]) * m_summaryColumns.size() + k].Add(v);
        }
    }
}

void TGridTreeModel::UpdateSummaries(int row)
{
    if (row < 0 || std::size_t(row) >= m_tree.parent.size())
        return;
    const std::size_t K = m_summaryColumns.size();
    const int up = m_tree.parent[std::size_t(row)];
    for (std::size_t k = 0; k < K; ++k) {
        const double before = m_values[k][std::size_t(row)];
        const double now = ReadNumber(row, int(k));
        // NaN never equals NaN, so two no-number values are checked apart to skip rows that stay
        // blank.
        if (before == now || (IsNoNumber(before) && IsNoNumber(now)))
            continue;
        m_values[k][std::size_t(row)] = now;
        // Remove then Add leaves the record count unchanged while the number count, sum and
        // extremes follow the new value.
        m_footerAcc[k].Remove(before);
        m_footerAcc[k].Add(now);
        if (up >= 0) {
            TSummaryAccumulator& acc = m_groupAcc[std::size_t(m_groupSlot[std::size_t(up)]) * K + k];
            acc.Remove(before);
            acc.Add(now);
        }
    }
}

const TSummaryAccumulator& TGridTreeModel::Accumulator(int node, int k, TSummaryKind kind) const
{
    const std::size_t K = m_summaryColumns.size();
    TSummaryAccumulator& acc =
        node < 0 ? m_footerAcc[std::size_t(k)]
                 : m_groupAcc[std::size_t(m_groupSlot[std::size_t(node)]) * K + std::size_t(k)];
    // Stale extremes are rescanned only when a minimum or maximum is asked for, from the cached
    // numbers rather than the table: every record for the footer, the direct children for a group.
    if (acc.extremesStale && (kind == TSummaryKind::skMin || kind == TSummaryKind::skMax)) {
        double lowest = 0, highest = 0;
        bool any = false;
        auto take = [&](int row) {
            const double v = m_values[std::size_t(k)][std::size_t(row)];
            if (IsNoNumber(v))
                return;
            lowest = any ? std::min(lowest, v) : v;
            highest = any ? std::max(highest, v) : v;
            any = true;
        };
        if (node < 0)
            for (std::size_t row = 0; row < m_tree.parent.size(); ++row)
                take(int(row));
        else
            for (int i = 0; i < ChildCount(node); ++i)
                take(Child(node, i));
        // With no number left the extremes are set to 0, but Result still returns Null because the
        // number count is 0.
        acc.SetExtremes(lowest, highest);
    }
    return acc;
}

rtl::Variant TGridTreeModel::FooterValue(int column) const
{
    const TColumnSummary s = FooterSummary(column);
    const auto it = std::find(m_summaryColumns.begin(), m_summaryColumns.end(), column);
    if (s.kind == TSummaryKind::skNone || it == m_summaryColumns.end())
        return rtl::Null();
    // The column's position in m_summaryColumns selects its accumulator; node -1 picks the footer
    // one.
    return Accumulator(-1, int(it - m_summaryColumns.begin()), s.kind).Result(s.kind);
}

QString TGridTreeModel::FooterText(int column) const
{
    const TColumnSummary s = FooterSummary(column);
    da::TDADataTable* t = Table();
    if (s.kind == TSummaryKind::skNone || !t || column >= t->FieldCount())
        return QString();
    return SummaryText(s.kind, FooterValue(column), t->Fields(column), s.format);
}

rtl::Variant TGridTreeModel::GroupSummaryValue(const QModelIndex& node, int column) const
{
    const TColumnSummary s = GroupSummary(column);
    const int row = SourceRow(node);
    const auto it = std::find(m_summaryColumns.begin(), m_summaryColumns.end(), column);
    // A node without children has no slot and so no group summary.
    if (s.kind == TSummaryKind::skNone || row < 0 || it == m_summaryColumns.end() ||
        m_groupSlot[std::size_t(row)] < 0)
        return rtl::Null();
    return Accumulator(row, int(it - m_summaryColumns.begin()), s.kind).Result(s.kind);
}

QString TGridTreeModel::GroupSummaryText(const QModelIndex& node, int column) const
{
    const TColumnSummary s = GroupSummary(column);
    da::TDADataTable* t = Table();
    if (s.kind == TSummaryKind::skNone || !t || column >= t->FieldCount() || SourceRow(node) < 0 ||
        ChildCount(SourceRow(node)) == 0)
        return QString();
    return SummaryText(s.kind, GroupSummaryValue(node, column), t->Fields(column), s.format);
}

int TGridTreeModel::ChildCount(int node) const
{
    // Node -1 is the invisible root at slot 0; a slot past childStart, as with no tree, counts no
    // children.
    const std::size_t i = std::size_t(node + 1);
    return i + 1 < m_tree.childStart.size() ? m_tree.childStart[i + 1] - m_tree.childStart[i] : 0;
}

int TGridTreeModel::Child(int node, int i) const
{
    // No bounds check here: i must be below ChildCount(node).
    return m_tree.children[std::size_t(m_tree.childStart[std::size_t(node + 1)] + i)];
}

QModelIndex TGridTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    const int node = parent.isValid() ? SourceRow(parent) : -1;
    // The internal id is the parent's source row plus one, and 0 for a top-level row, so parent()
    // can decode it directly.
    return createIndex(row, column, quintptr(node + 1));
}

int TGridTreeModel::SourceRow(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const int node = int(index.internalId()) - 1;
    // A row equal to ChildCount, the group footer row, maps to no source row.
    return index.row() < ChildCount(node) ? Child(node, index.row()) : -1;
}

QModelIndex TGridTreeModel::IndexOfSourceRow(int sourceRow, int column) const
{
    if (sourceRow < 0 || sourceRow >= int(m_tree.parent.size()))
        return {};
    return createIndex(m_tree.rowInParent[std::size_t(sourceRow)], column,
                       quintptr(m_tree.parent[std::size_t(sourceRow)] + 1));
}

QModelIndex TGridTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The stored parent row is turned into that row's own index, placed by its position under its
    // own parent.
    return IndexOfSourceRow(int(child.internalId()) - 1, 0);
}

int TGridTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return ChildCount(-1);
    if (parent.column() != 0)
        return 0;
    const int row = SourceRow(parent);
    if (row < 0)
        return 0;
    const int n = ChildCount(row);
    // Only column 0 has children. With footer rows on, a parent with 3 children has 4 rows, the
    // last being its footer.
    return n > 0 && m_footerRows ? n + 1 : n;
}

void TGridTreeModel::SetGroupFooterRows(bool on)
{
    if (on == m_footerRows)
        return;
    // Turning footer rows on or off changes many row counts at once, so the whole model resets.
    beginResetModel();
    m_footerRows = on;
    endResetModel();
}

bool TGridTreeModel::IsGroupFooterRow(const QModelIndex& index) const
{
    if (!m_footerRows || !index.isValid() || index.model() != this || index.internalId() == 0)
        return false;
    // Top-level rows never count as footer rows, since the invisible root shows no footer.
    return index.row() == ChildCount(int(index.internalId()) - 1);
}

int TGridTreeModel::columnCount(const QModelIndex&) const
{
    return m_source ? m_source->columnCount() : 0;
}

QVariant TGridTreeModel::data(const QModelIndex& index, int role) const
{
    if (IsGroupFooterRow(index)) {
        if (role == GroupFooterRole)
            return true;
        // A footer cell shows its parent node's group summary for that column.
        if (role == Qt::DisplayRole)
            return GroupSummaryText(parent(index), index.column());
        if (role == SourceRowRole)
            return -1;
        return {};
    }
    const int row = SourceRow(index);
    if (row < 0 || !m_source)
        return {};
    if (role == GroupFooterRole)
        return false;
    if (role == SourceRowRole)
        return row;
    if (role == LevelRole)
        return m_tree.level[std::size_t(row)];
    // All other roles come from the source at the record's table row.
    return m_source->data(m_source->index(row, index.column()), role);
}

bool TGridTreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return false;
    // Edit and display overrides share one slot, so either one sets the shown title.
    if (role == Qt::EditRole)
        role = Qt::DisplayRole;
    // An invalid value drops the override and lets the source's header show again.
    if (value.isValid())
        m_headerOverrides[section][role] = value;
    else if (m_headerOverrides.contains(section))
        m_headerOverrides[section].remove(role);
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

QVariant TGridTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const auto it = m_headerOverrides.constFind(section);
        if (it != m_headerOverrides.constEnd() && it->contains(role))
            return it->value(role);
    }
    // Vertical headers are always empty.
    return orientation == Qt::Horizontal && m_source ? m_source->headerData(section, orientation, role)
                                                     : QVariant();
}

Qt::ItemFlags TGridTreeModel::flags(const QModelIndex& index) const
{
    if (IsGroupFooterRow(index))
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const int row = SourceRow(index);
    if (row < 0 || !m_source)
        return Qt::NoItemFlags;
    // Unlike the table's rows, a node may have children.
    return m_source->flags(m_source->index(row, index.column())) & ~Qt::ItemNeverHasChildren;
}

bool TGridTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int row = SourceRow(index);
    // Footer rows and invalid indexes map to -1 and are refused.
    return row >= 0 && m_source && m_source->setData(m_source->index(row, index.column()), value, role);
}

} // namespace grid
