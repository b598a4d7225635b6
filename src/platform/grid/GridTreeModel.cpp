#include "platform/grid/GridTreeModel.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"

#include <QHash>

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
        connect(m_source, &QAbstractItemModel::dataChanged, this, &TGridTreeModel::SourceDataChanged);
    }
    m_tree = Build();
}

void TGridTreeModel::BeginSourceChange()
{
    if (m_inReset)
        return;
    m_inReset = true;
    beginResetModel();
}

void TGridTreeModel::EndSourceChange()
{
    if (!m_inReset)
        return;
    m_tree = Build();
    m_inReset = false;
    endResetModel();
}

void TGridTreeModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (m_inReset || !topLeft.isValid())
        return;
    // Values in place keep the tree; a changed key or parent moves records.
    TTree tree = Build();
    if (tree.parent != m_tree.parent) {
        beginResetModel();
        m_tree = std::move(tree);
        endResetModel();
        return;
    }
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex i = IndexOfSourceRow(row);
        if (i.isValid())
            Q_EMIT dataChanged(i, i.siblingAtColumn(columnCount() - 1));
    }
}

void TGridTreeModel::Reset()
{
    beginResetModel();
    m_tree = Build();
    endResetModel();
}

void TGridTreeModel::SetKeyFields(const QString& keyField, const QString& parentField)
{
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
    SetKeyFields(keys.section(QLatin1Char(';'), 0, 0),
                 t->CustomAttributes().Values(QStringLiteral("ParentField")));
}

TGridTreeModel::TTree TGridTreeModel::Build() const
{
    TTree tree;
    da::TDADataTable* t = m_source ? m_source->DataTable() : nullptr;
    const int n = t && t->Active() ? m_source->rowCount() : 0;
    tree.parent.assign(std::size_t(n), -1);
    const da::TDAField* key = n ? t->FindField(m_keyField) : nullptr;
    const da::TDAField* up = n ? t->FindField(m_parentField) : nullptr;
    if (key && up) {
        QHash<QString, int> rowOfKey;
        rowOfKey.reserve(n);
        for (int p = 0; p < n; ++p) {
            const rtl::Variant k = t->ViewValue(p, key->Index());
            if (!rtl::VarIsEmptyOrNull(k))
                rowOfKey.insert(rtl::VarToStr(k), p); // a repeated key: the last record wins
        }
        for (int p = 0; p < n; ++p) {
            const rtl::Variant v = t->ViewValue(p, up->Index());
            const QString text = rtl::VarIsEmptyOrNull(v) ? QString() : rtl::VarToStr(v);
            if (text.isEmpty())
                continue;
            const int parentRow = rowOfKey.value(text, -1);
            if (parentRow != p)
                tree.parent[std::size_t(p)] = parentRow;
        }
    }
    // A walk up from each record that meets itself has found a loop of parents: the record
    // where it closed becomes a root.
    std::vector<char> state(std::size_t(n), 0); // 0 not seen, 1 on this walk, 2 done
    std::vector<int> chain;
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
    for (int p = 0; p < n; ++p)
        ++counts[std::size_t(tree.parent[std::size_t(p)] + 1)];
    tree.childStart.assign(std::size_t(n) + 2, 0);
    for (int i = 0; i <= n; ++i)
        tree.childStart[std::size_t(i) + 1] = tree.childStart[std::size_t(i)] + counts[std::size_t(i)];
    tree.children.assign(std::size_t(n), -1);
    tree.rowInParent.assign(std::size_t(n), 0);
    std::vector<int> fill(tree.childStart.begin(), tree.childStart.end() - 1);
    for (int p = 0; p < n; ++p) {
        const std::size_t node = std::size_t(tree.parent[std::size_t(p)] + 1);
        tree.rowInParent[std::size_t(p)] = fill[node] - tree.childStart[node];
        tree.children[std::size_t(fill[node]++)] = p;
    }
    return tree;
}

int TGridTreeModel::ChildCount(int node) const
{
    const std::size_t i = std::size_t(node + 1);
    return i + 1 < m_tree.childStart.size() ? m_tree.childStart[i + 1] - m_tree.childStart[i] : 0;
}

int TGridTreeModel::Child(int node, int i) const
{
    return m_tree.children[std::size_t(m_tree.childStart[std::size_t(node + 1)] + i)];
}

QModelIndex TGridTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    const int node = parent.isValid() ? SourceRow(parent) : -1;
    return createIndex(row, column, quintptr(node + 1));
}

int TGridTreeModel::SourceRow(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const int node = int(index.internalId()) - 1;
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
    return IndexOfSourceRow(int(child.internalId()) - 1, 0);
}

int TGridTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return ChildCount(-1);
    if (parent.column() != 0)
        return 0;
    const int row = SourceRow(parent);
    return row >= 0 ? ChildCount(row) : 0;
}

int TGridTreeModel::columnCount(const QModelIndex&) const
{
    return m_source ? m_source->columnCount() : 0;
}

QVariant TGridTreeModel::data(const QModelIndex& index, int role) const
{
    const int row = SourceRow(index);
    if (row < 0 || !m_source)
        return {};
    if (role == SourceRowRole)
        return row;
    if (role == LevelRole)
        return m_tree.level[std::size_t(row)];
    return m_source->data(m_source->index(row, index.column()), role);
}

QVariant TGridTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return orientation == Qt::Horizontal && m_source ? m_source->headerData(section, orientation, role)
                                                     : QVariant();
}

Qt::ItemFlags TGridTreeModel::flags(const QModelIndex& index) const
{
    const int row = SourceRow(index);
    if (row < 0 || !m_source)
        return Qt::NoItemFlags;
    // Unlike the table's rows, a node may have children.
    return m_source->flags(m_source->index(row, index.column())) & ~Qt::ItemNeverHasChildren;
}

bool TGridTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int row = SourceRow(index);
    return row >= 0 && m_source && m_source->setData(m_source->index(row, index.column()), value, role);
}

} // namespace grid
