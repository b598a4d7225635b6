#include "platform/grid/PivotEngine.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridKeys.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace grid {

namespace {

constexpr std::pair<TPivotArea, const char*> kAreaNames[] = {
    {TPivotArea::faRow, "faRow"},
    {TPivotArea::faColumn, "faColumn"},
    {TPivotArea::faFilter, "faFilter"},
    {TPivotArea::faData, "faData"},
};
constexpr std::pair<TPivotSummaryType, const char*> kTypeNames[] = {
    {TPivotSummaryType::stSum, "stSum"},         {TPivotSummaryType::stCount, "stCount"},
    {TPivotSummaryType::stAverage, "stAverage"}, {TPivotSummaryType::stMin, "stMin"},
    {TPivotSummaryType::stMax, "stMax"},
};

TSummaryKind KindOf(TPivotSummaryType t)
{
    switch (t) {
    case TPivotSummaryType::stSum:
        return TSummaryKind::skSum;
    case TPivotSummaryType::stCount:
        return TSummaryKind::skCount;
    case TPivotSummaryType::stAverage:
        return TSummaryKind::skAverage;
    case TPivotSummaryType::stMin:
        return TSummaryKind::skMin;
    case TPivotSummaryType::stMax:
        return TSummaryKind::skMax;
    }
    return TSummaryKind::skNone;
}

// Dense ids of the records' combinations of values of the fields, numbered in key order;
// keys[id] holds the values of one record with that combination.
std::vector<int> KeyIds(const da::TDADataTable& table, const std::vector<TPivotField>& fields,
                        const std::vector<int>& records, std::vector<std::vector<rtl::Variant>>* keys)
{
    const std::size_t n = std::size_t(table.ViewCount());
    std::vector<std::vector<std::uint32_t>> ranks;
    for (const TPivotField& f : fields)
        ranks.push_back(RankColumn(table, f.column));
    std::vector<std::uint32_t> code(n, 0);
    std::uint32_t distinct = records.empty() ? 0 : 1;
    for (const auto& r : ranks) {
        std::unordered_map<std::uint64_t, std::uint32_t> dense;
        for (int p : records) {
            const std::uint64_t k = (std::uint64_t(code[std::size_t(p)]) << 32) | r[std::size_t(p)];
            code[std::size_t(p)] = dense.try_emplace(k, std::uint32_t(dense.size())).first->second;
        }
        distinct = std::uint32_t(dense.size());
    }
    std::vector<int> representative(distinct, -1);
    for (int p : records)
        if (representative[code[std::size_t(p)]] < 0)
            representative[code[std::size_t(p)]] = p;
    std::vector<std::uint32_t> order(distinct);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (const auto& r : ranks)
            if (r[std::size_t(representative[a])] != r[std::size_t(representative[b])])
                return r[std::size_t(representative[a])] < r[std::size_t(representative[b])];
        return false;
    });
    std::vector<int> idOfCode(distinct);
    keys->assign(distinct, {});
    for (std::uint32_t i = 0; i < distinct; ++i) {
        idOfCode[order[i]] = int(i);
        for (const TPivotField& f : fields)
            (*keys)[i].push_back(table.ViewValue(representative[order[i]], f.column));
    }
    std::vector<int> ids(n, -1);
    for (int p : records)
        ids[std::size_t(p)] = idOfCode[code[std::size_t(p)]];
    return ids;
}

} // namespace

bool PivotAreaFromName(const QString& name, TPivotArea* area)
{
    for (const auto& [a, n] : kAreaNames)
        if (name.trimmed().compare(QLatin1String(n), Qt::CaseInsensitive) == 0) {
            *area = a;
            return true;
        }
    return false;
}

bool PivotSummaryTypeFromName(const QString& name, TPivotSummaryType* type)
{
    for (const auto& [t, n] : kTypeNames)
        if (name.trimmed().compare(QLatin1String(n), Qt::CaseInsensitive) == 0) {
            *type = t;
            return true;
        }
    return false;
}

QString PivotAreaName(TPivotArea area)
{
    for (const auto& [a, n] : kAreaNames)
        if (a == area)
            return QLatin1String(n);
    return {};
}

QString PivotSummaryTypeName(TPivotSummaryType type)
{
    for (const auto& [t, n] : kTypeNames)
        if (t == type)
            return QLatin1String(n);
    return {};
}

std::vector<TPivotField> TPivotEngine::FieldsFromAttributes(const da::TDADataTable& table)
{
    std::vector<TPivotField> out;
    for (int c = 0; c < table.FieldCount(); ++c) {
        const da::TDAField* f = table.Fields(c);
        TPivotField p;
        p.column = c;
        p.visible = f->Visible();
        p.caption = f->DisplayLabel();
        PivotAreaFromName(f->CustomAttributes().Values(QStringLiteral("PivotArea")), &p.area);
        PivotSummaryTypeFromName(f->CustomAttributes().Values(QStringLiteral("PivotSummaryType")),
                                 &p.summary);
        out.push_back(p);
    }
    return out;
}

void TPivotEngine::SetFilterValues(int column, const QSet<QString>& shown)
{
    std::erase_if(m_filters, [&](const auto& f) { return f.first == column; });
    if (!shown.isEmpty())
        m_filters.emplace_back(column, shown);
}

QStringList TPivotEngine::DistinctValues(const da::TDADataTable& table, int column)
{
    QSet<QString> seen;
    for (int p = 0; p < table.ViewCount(); ++p)
        seen.insert(rtl::VarToStr(table.ViewValue(p, column)));
    QStringList out(seen.begin(), seen.end());
    out.sort(Qt::CaseInsensitive);
    return out;
}

void TPivotEngine::Calculate(const da::TDADataTable& table)
{
    m_rowFields.clear();
    m_columnFields.clear();
    m_dataFields.clear();
    for (const TPivotField& f : m_fields) {
        if (!f.visible || f.column < 0 || f.column >= table.FieldCount())
            continue;
        if (f.area == TPivotArea::faRow)
            m_rowFields.push_back(f);
        else if (f.area == TPivotArea::faColumn)
            m_columnFields.push_back(f);
        else if (f.area == TPivotArea::faData)
            m_dataFields.push_back(f);
    }
    const int n = table.Active() ? table.ViewCount() : 0;
    std::vector<int> records;
    records.reserve(std::size_t(n));
    for (int p = 0; p < n; ++p) {
        bool keep = true;
        for (const auto& [column, shown] : m_filters)
            if (column < table.FieldCount() && !shown.contains(rtl::VarToStr(table.ViewValue(p, column)))) {
                keep = false;
                break;
            }
        if (keep)
            records.push_back(p);
    }
    m_counted = int(records.size());
    const std::vector<int> rowIds = KeyIds(table, m_rowFields, records, &m_rowKeys);
    const std::vector<int> columnIds = KeyIds(table, m_columnFields, records, &m_columnKeys);
    const std::size_t R = m_rowKeys.size(), C = m_columnKeys.size(), D = m_dataFields.size();
    m_cells.assign((R + 1) * (C + 1) * D, {});
    for (std::size_t d = 0; d < D; ++d) {
        const int column = m_dataFields[d].column;
        for (int p : records) {
            const double v = SummaryNumber(table.ViewValue(p, column));
            const std::size_t r = std::size_t(rowIds[std::size_t(p)]),
                              c = std::size_t(columnIds[std::size_t(p)]);
            m_cells[(r * (C + 1) + c) * D + d].Add(v);
            m_cells[(r * (C + 1) + C) * D + d].Add(v);
            m_cells[(R * (C + 1) + c) * D + d].Add(v);
            m_cells[(R * (C + 1) + C) * D + d].Add(v);
        }
    }
}

rtl::Variant TPivotEngine::Value(int row, int column, int dataIndex) const
{
    const std::size_t R = m_rowKeys.size(), C = m_columnKeys.size(), D = m_dataFields.size();
    if (row < 0 || std::size_t(row) > R || column < 0 || std::size_t(column) > C || dataIndex < 0 ||
        std::size_t(dataIndex) >= D)
        return rtl::Null();
    const TSummaryAccumulator& a =
        m_cells[(std::size_t(row) * (C + 1) + std::size_t(column)) * D + std::size_t(dataIndex)];
    return a.Result(KindOf(m_dataFields[std::size_t(dataIndex)].summary));
}

// ----- the model

TPivotTableModel::TPivotTableModel(da::TDATableModel* source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source)
{
    if (m_source) {
        // Any change of the records recalculates the cross table.
        connect(m_source, &QAbstractItemModel::modelReset, this, &TPivotTableModel::Recalculate);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, &TPivotTableModel::Recalculate);
        connect(m_source, &QAbstractItemModel::rowsInserted, this, &TPivotTableModel::Recalculate);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, &TPivotTableModel::Recalculate);
        connect(m_source, &QAbstractItemModel::dataChanged, this, &TPivotTableModel::Recalculate);
        if (da::TDADataTable* t = m_source->DataTable())
            m_engine.SetFields(TPivotEngine::FieldsFromAttributes(*t));
    }
    Recalculate();
}

void TPivotTableModel::Recalculate()
{
    beginResetModel();
    da::TDADataTable* t = m_source ? m_source->DataTable() : nullptr;
    if (t)
        m_engine.Calculate(*t);
    else
        m_engine = TPivotEngine();
    endResetModel();
}

int TPivotTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_engine.DataCount() == 0 ? 0 : m_engine.RowCount() + 1;
}

int TPivotTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : (m_engine.ColumnCount() + 1) * m_engine.DataCount();
}

QVariant TPivotTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int D = m_engine.DataCount();
    const int d = index.column() % D;
    const rtl::Variant v = m_engine.Value(index.row(), index.column() / D, d);
    switch (role) {
    case Qt::DisplayRole: {
        const TPivotField& f = m_engine.DataFields()[std::size_t(d)];
        const da::TDADataTable* t = m_source ? m_source->DataTable() : nullptr;
        return SummaryText(KindOf(f.summary), v, t ? t->Fields(f.column) : nullptr, {});
    }
    case Qt::EditRole:
        return rtl::VariantToQt(v);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return {};
    }
}

QString TPivotTableModel::KeyText(const std::vector<rtl::Variant>& key,
                                  const std::vector<TPivotField>& fields) const
{
    const da::TDADataTable* t = m_source ? m_source->DataTable() : nullptr;
    QStringList parts;
    for (std::size_t i = 0; i < key.size(); ++i)
        parts << (t ? t->Fields(fields[i].column)->DisplayTextOf(key[i]) : rtl::VarToStr(key[i]));
    return parts.join(QStringLiteral(" / "));
}

QVariant TPivotTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    static const QString total = QStringLiteral("总计");
    if (orientation == Qt::Vertical) {
        if (section > m_engine.RowCount())
            return {};
        return section < m_engine.RowCount() ? KeyText(m_engine.RowKey(section), m_engine.RowFields())
                                             : total;
    }
    const int D = m_engine.DataCount();
    if (D == 0 || section >= columnCount())
        return {};
    const int key = section / D;
    QString text =
        key < m_engine.ColumnCount() ? KeyText(m_engine.ColumnKey(key), m_engine.ColumnFields()) : total;
    if (D > 1)
        text += QStringLiteral(" - ") + m_engine.DataFields()[std::size_t(section % D)].caption;
    return text;
}

} // namespace grid
