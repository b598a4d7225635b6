/*
 * Runs the pivot engine and its table model. Calculate sorts the visible fields into their areas,
 * keeps only the records that pass the filters, and gives each record dense row and column key ids
 * in key order. It then builds the line lists, with key lines, subtotals and the grand total. Each
 * record feeds one key cell per data field, and each line cell merges the key cells its row and
 * column ranges cover. TPivotTableModel recalculates on every change in the source model, then
 * picks which lines to show from its totals options.
 */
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
// Pairs each summary type with the name the "PivotSummaryType" attribute uses. Lookups in both
// directions scan this table and the area table above, so adding an enum value needs a pair here
// too.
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
    // Reached only for a value outside the enum; it gives skNone.
    return TSummaryKind::skNone;
}

// Dense ids of the records' combinations of values of the fields, numbered in key order;
// keys[id] holds the values of one record with that combination.
std::vector<int> KeyIds(const da::TDADataTable& table, const std::vector<TPivotField>& fields,
                        const std::vector<int>& records, std::vector<std::vector<rtl::Variant>>* keys,
                        std::vector<std::vector<std::uint32_t>>* keyRanks)
{
    // The id vectors are sized by every view row so they can be indexed by record position. Rows
    // that did not pass the filters keep id -1.
    const std::size_t n = std::size_t(table.ViewCount());
    std::vector<std::vector<std::uint32_t>> ranks;
    for (const TPivotField& f : fields)
        ranks.push_back(RankColumn(table, f.column));
    std::vector<std::uint32_t> code(n, 0);
    // With no fields the loops below don't run, so every kept record shares code 0. That makes one
    // key with an empty value list, or no key at all when no record is kept.
    std::uint32_t distinct = records.empty() ? 0 : 1;
    // Refines the codes one field at a time: the pair (previous code, rank) is packed into 64 bits
    // and renumbered densely in order of first appearance. For example, with ranks (2,1), (1,5),
    // (2,1), field A gives codes 0,1,0 and field B keeps them 0,1,0. Records end up with equal
    // codes exactly when they have equal ranks in every field.
    for (const auto& r : ranks) {
        std::unordered_map<std::uint64_t, std::uint32_t> dense;
        for (int p : records) {
            const std::uint64_t k = (std::uint64_t(code[std::size_t(p)]) << 32) | r[std::size_t(p)];
            code[std::size_t(p)] = dense.try_emplace(k, std::uint32_t(dense.size())).first->second;
        }
        distinct = std::uint32_t(dense.size());
    }
    // The first record of each code stands for the whole combination. Its ranks order the keys and
    // its values fill keys[id].
    std::vector<int> representative(distinct, -1);
    for (int p : records)
        if (representative[code[std::size_t(p)]] < 0)
            representative[code[std::size_t(p)]] = p;
    std::vector<std::uint32_t> order(distinct);
    std::iota(order.begin(), order.end(), 0u);
    // Orders the codes by their ranks field by field. In the example above, code 1 (A rank 1)
    // comes before code 0 (A rank 2), so the ids become 1,0,1.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (const auto& r : ranks)
            if (r[std::size_t(representative[a])] != r[std::size_t(representative[b])])
                return r[std::size_t(representative[a])] < r[std::size_t(representative[b])];
        return false;
    });
    std::vector<int> idOfCode(distinct);
    keys->assign(distinct, {});
    keyRanks->assign(distinct, {});
    for (std::uint32_t i = 0; i < distinct; ++i) {
        idOfCode[order[i]] = int(i);
        for (const TPivotField& f : fields)
            (*keys)[i].push_back(table.ViewValue(representative[order[i]], f.column));
        for (const auto& r : ranks)
            (*keyRanks)[i].push_back(r[std::size_t(representative[order[i]])]);
    }
    std::vector<int> ids(n, -1);
    for (int p : records)
        ids[std::size_t(p)] = idOfCode[code[std::size_t(p)]];
    return ids;
}

// The lines over keys sorted by their ranks: each key, each group's subtotal after its last
// key (inner groups first), the grand total last. keyLine gets each key's line and, last,
// the grand total's.
std::vector<TPivotLine> MakeLines(const std::vector<std::vector<std::uint32_t>>& keyRanks, int levels,
                                  std::vector<int>* keyLine)
{
    // Worked example with two fields and keys (A1,B1), (A1,B2), (A2,B1). The lines are K{2,0,1},
    // K{2,1,2}, S{1,0,2}, K{2,2,3}, S{1,2,3} and G{0,0,3}, and keyLine becomes [0,1,3,5].
    std::vector<TPivotLine> lines;
    const int keys = int(keyRanks.size());
    keyLine->assign(std::size_t(keys) + 1, -1);
    const auto samePrefix = [&](int a, int b, int length) {
        return std::equal(keyRanks[std::size_t(a)].begin(), keyRanks[std::size_t(a)].begin() + length,
                          keyRanks[std::size_t(b)].begin());
    };
    // groupStart[level] is the first key of the current group at that level. Index 0 is never
    // used; the size is at least 1 so the vector is valid even with no fields.
    std::vector<int> groupStart(std::size_t(std::max(levels, 1)), 0);
    for (int k = 0; k < keys; ++k) {
        // A key whose first `level` ranks differ from the previous key's starts a new group at
        // that level.
        for (int level = 1; level < levels; ++level)
            if (k == 0 || !samePrefix(k, k - 1, level))
                groupStart[std::size_t(level)] = k;
        (*keyLine)[std::size_t(k)] = int(lines.size());
        lines.push_back({levels, k, k + 1});
        // A subtotal closes each group whose prefix ends at this key. The inner level is pushed
        // first, so inner subtotals come before outer ones.
        for (int level = levels - 1; level >= 1; --level)
            if (k + 1 == keys || !samePrefix(k, k + 1, level))
                lines.push_back({level, groupStart[std::size_t(level)], k + 1});
    }
    (*keyLine)[std::size_t(keys)] = int(lines.size());
    // With no fields, the single key line also has Level 0 and covers the same range as this grand
    // total.
    lines.push_back({0, 0, keys});
    return lines;
}

// Combines two partial summaries. Min and max come from `from` only when it holds numbers, and an
// empty `into` takes them as they are, so a zero from an empty accumulator never leaks into min or
// max.
void Merge(TSummaryAccumulator& into, const TSummaryAccumulator& from)
{
    if (from.numbers > 0) {
        if (into.numbers == 0) {
            into.min = from.min;
            into.max = from.max;
        } else {
            into.min = std::min(into.min, from.min);
            into.max = std::max(into.max, from.max);
        }
    }
    into.sum += from.sum;
    into.records += from.records;
    into.numbers += from.numbers;
}

} // namespace

// The name is trimmed and compared without case. On no match *area is left untouched, so the
// caller's default stays.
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

// Relies on the no-match behaviour above: a missing or unknown attribute keeps TPivotField's
// defaults, faFilter and stSum.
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
    // Replaces any earlier filter on the same column, so each column has at most one set of shown
    // values.
    std::erase_if(m_filters, [&](const auto& f) { return f.first == column; });
    if (!shown.isEmpty())
        m_filters.emplace_back(column, shown);
}

QStringList TPivotEngine::DistinctValues(const da::TDADataTable& table, int column)
{
    QSet<QString> seen;
    // Reads every view row, ignoring the engine's filters. The set removes duplicates
    // case-sensitively, while the sort ignores case.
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
    // Fields that are hidden or that name a column the table lacks are dropped. Filter-area fields
    // join none of the three lists; they act only through SetFilterValues.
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
    // An inactive table counts as empty, which gives zero keys on both axes.
    const int n = table.Active() ? table.ViewCount() : 0;
    std::vector<int> records;
    records.reserve(std::size_t(n));
    for (int p = 0; p < n; ++p) {
        bool keep = true;
        // A record must pass every filter. Filters on columns beyond the table's field count are
        // skipped rather than excluding records.
        for (const auto& [column, shown] : m_filters)
            if (column < table.FieldCount() && !shown.contains(rtl::VarToStr(table.ViewValue(p, column)))) {
                keep = false;
                break;
            }
        if (keep)
            records.push_back(p);
    }
    m_counted = int(records.size());
    std::vector<std::vector<std::uint32_t>> rowRanks, columnRanks;
    const std::vector<int> rowIds = KeyIds(table, m_rowFields, records, &m_rowKeys, &rowRanks);
    const std::vector<int> columnIds = KeyIds(table, m_columnFields, records, &m_columnKeys, &columnRanks);
    m_rowLines = MakeLines(rowRanks, int(m_rowFields.size()), &m_rowKeyLine);
    m_columnLines = MakeLines(columnRanks, int(m_columnFields.size()), &m_columnKeyLine);
    const std::size_t R = m_rowKeys.size(), C = m_columnKeys.size(), D = m_dataFields.size();
    // One pass over the records into the key cells, then every line from its key cells.
    std::vector<TSummaryAccumulator> keyCells(R * C * D);
    for (std::size_t d = 0; d < D; ++d) {
        const int column = m_dataFields[d].column;
        for (int p : records) {
            const double v = SummaryNumber(table.ViewValue(p, column));
            const std::size_t r = std::size_t(rowIds[std::size_t(p)]),
                              c = std::size_t(columnIds[std::size_t(p)]);
            keyCells[(r * C + c) * D + d].Add(v);
        }
    }
    const std::size_t RL = m_rowLines.size(), CL = m_columnLines.size();
    m_cells.assign(RL * CL * D, {});
    // Each line cell merges every key cell in its row range times its column range. Subtotals and
    // the grand total are therefore merges of already-summed cells, not a second pass over the
    // records.
    for (std::size_t rl = 0; rl < RL; ++rl)
        for (std::size_t cl = 0; cl < CL; ++cl) {
            const TPivotLine& rowLine = m_rowLines[rl];
            const TPivotLine& columnLine = m_columnLines[cl];
            for (std::size_t d = 0; d < D; ++d) {
                TSummaryAccumulator& cell = m_cells[(rl * CL + cl) * D + d];
                for (int r = rowLine.First; r < rowLine.Last; ++r)
                    for (int c = columnLine.First; c < columnLine.Last; ++c)
                        Merge(cell, keyCells[(std::size_t(r) * C + std::size_t(c)) * D + d]);
            }
        }
}

rtl::Variant TPivotEngine::Value(int row, int column, int dataIndex) const
{
    // row == RowCount() and column == ColumnCount() are allowed. The last entry of each key-line
    // vector is the grand-total line, which gives the totals the header describes.
    if (row < 0 || row > RowCount() || column < 0 || column > ColumnCount() || m_rowKeyLine.empty() ||
        m_columnKeyLine.empty())
        return rtl::Null();
    return LineValue(m_rowKeyLine[std::size_t(row)], m_columnKeyLine[std::size_t(column)], dataIndex);
}

rtl::Variant TPivotEngine::LineValue(int rowLine, int columnLine, int dataIndex) const
{
    const std::size_t RL = m_rowLines.size(), CL = m_columnLines.size(), D = m_dataFields.size();
    if (rowLine < 0 || std::size_t(rowLine) >= RL || columnLine < 0 || std::size_t(columnLine) >= CL ||
        dataIndex < 0 || std::size_t(dataIndex) >= D)
        return rtl::Null();
    const TSummaryAccumulator& a =
        m_cells[(std::size_t(rowLine) * CL + std::size_t(columnLine)) * D + std::size_t(dataIndex)];
    // The result kind follows the data field's own summary type. An out-of-range line or data
    // index gives Null.
    return a.Result(KindOf(m_dataFields[std::size_t(dataIndex)].summary));
}

// ----- the model

TPivotTableModel::TPivotTableModel(da::TDATableModel* source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source)
{
    if (m_source) {
        // Any change of the records recalculates the cross table.
        connect(m_source, &QAbstractItemModel::modelReset, this, &TPivotTableModel::Recalculate);
        // Every one of these signals triggers a full Calculate and a model reset, including a
        // single cell's dataChanged.
        connect(m_source, &QAbstractItemModel::layoutChanged, this, &TPivotTableModel::Recalculate);
        connect(m_source, &QAbstractItemModel::rowsInserted, this, &TPivotTableModel::Recalculate);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, &TPivotTableModel::Recalculate);
        connect(m_source, &QAbstractItemModel::dataChanged, this, &TPivotTableModel::Recalculate);
        // Fields are read from the table's attributes only here. Later changes go through Engine()
        // followed by Recalculate.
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
    ChooseLines();
    endResetModel();
}

void TPivotTableModel::SetTotalsOptions(const TPivotTotalsOptions& options)
{
    beginResetModel();
    m_totals = options;
    ChooseLines();
    endResetModel();
}

void TPivotTableModel::ChooseLines()
{
    // The last line is the grand total and follows `grand`. Other lines show when they are key
    // lines (Level == levels) or when subtotals are on.
    const auto choose = [](const std::vector<TPivotLine>& lines, int levels, bool subtotals, bool grand,
                           std::vector<int>* shown) {
        shown->clear();
        for (int i = 0; i < int(lines.size()); ++i) {
            const TPivotLine& l = lines[std::size_t(i)];
            const bool isGrand = i + 1 == int(lines.size());
            if (isGrand ? grand : (l.Level == levels || subtotals))
                shown->push_back(i);
        }
    };
    // With no data field there is nothing to show, so both axes are emptied. This also keeps the
    // divisions by DataCount below from running with zero lines.
    if (m_engine.DataCount() == 0) {
        m_shownRows.clear();
        m_shownColumns.clear();
        return;
    }
    choose(m_engine.RowLines(), int(m_engine.RowFields().size()), m_totals.ShowRowTotals,
           m_totals.ShowRowGrandTotals, &m_shownRows);
    choose(m_engine.ColumnLines(), int(m_engine.ColumnFields().size()), m_totals.ShowColumnTotals,
           m_totals.ShowColumnGrandTotals, &m_shownColumns);
}

const TPivotLine& TPivotTableModel::RowLine(int row) const
{
    return m_engine.RowLines()[std::size_t(m_shownRows[std::size_t(row)])];
}

const TPivotLine& TPivotTableModel::ColumnLine(int column) const
{
    // Model columns come in runs of DataCount per line. With two data fields, columns 0 and 1 map
    // to the first shown line and columns 2 and 3 to the second.
    return m_engine.ColumnLines()[std::size_t(m_shownColumns[std::size_t(column / m_engine.DataCount())])];
}

int TPivotTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shownRows.size());
}

int TPivotTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shownColumns.size()) * m_engine.DataCount();
}

QVariant TPivotTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int D = m_engine.DataCount();
    // Within a run, the column's remainder picks the data field and the quotient picks the shown
    // line.
    const int d = index.column() % D;
    const int rowLine = m_shownRows[std::size_t(index.row())];
    const int columnLine = m_shownColumns[std::size_t(index.column() / D)];
    const bool rowGrand = rowLine + 1 == int(m_engine.RowLines().size());
    const bool columnGrand = columnLine + 1 == int(m_engine.ColumnLines().size());
    switch (role) {
    case Qt::DisplayRole: {
        const rtl::Variant v = m_engine.LineValue(rowLine, columnLine, d);
        const TPivotField& f = m_engine.DataFields()[std::size_t(d)];
        const da::TDADataTable* t = m_source ? m_source->DataTable() : nullptr;
        return SummaryText(KindOf(f.summary), v, t ? t->Fields(f.column) : nullptr, {});
    }
    case Qt::EditRole:
        return rtl::VariantToQt(m_engine.LineValue(rowLine, columnLine, d));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    case IsTotalRole:
        // A cell counts as a total if either axis's line is the grand total or fixes fewer fields
        // than its area has.
        return rowGrand || columnGrand ||
               m_engine.RowLines()[std::size_t(rowLine)].Level < int(m_engine.RowFields().size()) ||
               m_engine.ColumnLines()[std::size_t(columnLine)].Level < int(m_engine.ColumnFields().size());
    case IsGrandTotalRole:
        return rowGrand || columnGrand;
    default:
        return {};
    }
}

QString TPivotTableModel::KeyText(const std::vector<rtl::Variant>& key,
                                  const std::vector<TPivotField>& fields, int count) const
{
    const da::TDADataTable* t = m_source ? m_source->DataTable() : nullptr;
    QStringList parts;
    // Joins at most `count` values, so a subtotal lists only the fields its Level fixes. Without a
    // table, the plain text of each value is used.
    for (std::size_t i = 0; i < key.size() && int(i) < count; ++i)
        parts << (t ? t->Fields(fields[i].column)->DisplayTextOf(key[i]) : rtl::VarToStr(key[i]));
    return parts.join(QStringLiteral(" / "));
}

QString TPivotTableModel::LineText(const TPivotLine& line, bool rows) const
{
    const auto& lines = rows ? m_engine.RowLines() : m_engine.ColumnLines();
    const auto& fields = rows ? m_engine.RowFields() : m_engine.ColumnFields();
    // The grand total is recognised by its address as the last element of the engine's line list.
    if (&line == &lines.back())
        return QStringLiteral("总计");
    // A subtotal uses its first key's values. Every key in its range shares those first Level
    // values, so any key would give the same text.
    const auto& key = rows ? m_engine.RowKey(line.First) : m_engine.ColumnKey(line.First);
    const QString text = KeyText(key, fields, line.Level);
    return line.Level < int(fields.size()) ? text + QStringLiteral(" 合计") : text;
}

QString TPivotTableModel::RowLineText(int row, int level) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const TPivotLine& line = RowLine(row);
    if (level < 0)
        return LineText(line, true);
    const bool grand = &line == &m_engine.RowLines().back();
    if (grand)
        return level == 0 ? QStringLiteral("总计") : QString();
    // Past the line's Level the field isn't fixed, so the cell stays empty. For example, a Level-1
    // subtotal over two fields shows text only at level 0.
    if (level >= line.Level)
        return {};
    const auto& key = m_engine.RowKey(line.First);
    const da::TDADataTable* t = m_source ? m_source->DataTable() : nullptr;
    const TPivotField& f = m_engine.RowFields()[std::size_t(level)];
    const QString text = t ? t->Fields(f.column)->DisplayTextOf(key[std::size_t(level)])
                           : rtl::VarToStr(key[std::size_t(level)]);
    // A subtotal names its group in the group field's cell.
    const bool subtotal = line.Level < int(m_engine.RowFields().size());
    // In a subtotal, only the innermost fixed field's cell gets the suffix, so outer cells read as
    // plain group values.
    return subtotal && level == line.Level - 1 ? text + QStringLiteral(" 合计") : text;
}

QVariant TPivotTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0)
        return {};
    const bool rows = orientation == Qt::Vertical;
    if (rows ? section >= rowCount() : section >= columnCount())
        return {};
    const TPivotLine& line = rows ? RowLine(section) : ColumnLine(section);
    const auto& lines = rows ? m_engine.RowLines() : m_engine.ColumnLines();
    const int levels = int(rows ? m_engine.RowFields().size() : m_engine.ColumnFields().size());
    switch (role) {
    case Qt::DisplayRole: {
        QString text = LineText(line, rows);
        const int D = m_engine.DataCount();
        // With several data fields each column line spans several columns. The data field's
        // caption tells them apart, chosen by section % D as in data().
        if (!rows && D > 1)
            text += QStringLiteral(" - ") + m_engine.DataFields()[std::size_t(section % D)].caption;
        return text;
    }
    case LineLevelRole:
        return line.Level;
    case IsTotalRole:
        return &line == &lines.back() || line.Level < levels;
    case IsGrandTotalRole:
        return &line == &lines.back();
    default:
        return {};
    }
}

} // namespace grid
