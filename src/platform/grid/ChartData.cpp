/*
 * Computes the numbers behind a chart from the view rows of a data table. LevelColumns turns the
 * visible groups into ordered drill levels. Calculate keeps the view rows that match the drill
 * path and gives each kept row a dense category index from its rank on the active level's column.
 * It then feeds each visible series' values into one accumulator per series and category, stored
 * in a flat array. Value and Number read that array, so they reflect the last Calculate. The
 * paging helpers are static arithmetic on a category count.
 */
#include "platform/grid/ChartData.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/grid/GridKeys.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace grid {

std::vector<int> TChartData::LevelColumns() const
{
    // The pairs carry each column with its sort key, and stable_sort keeps the given order on
    // equal keys. For example, groups with DataLevel -1, -1, 0 at positions 0, 1, 2 get keys 0, 1,
    // 0, so the column order is g0, g2, g1.
    std::vector<std::pair<int, int>> levels; // (order, column)
    for (int i = 0; i < int(m_groups.size()); ++i) {
        const TChartGroupDef& g = m_groups[std::size_t(i)];
        if (g.Visible && g.Column >= 0)
            levels.emplace_back(g.DataLevel >= 0 ? g.DataLevel : i, g.Column);
    }
    std::stable_sort(levels.begin(), levels.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> out;
    for (const auto& l : levels)
        out.push_back(l.second);
    return out;
}

void TChartData::Calculate(const da::TDADataTable& table)
{
    m_categories.clear();
    m_categoryTexts.clear();
    m_shownSeries.clear();
    m_cells.clear();
    // Only series whose column exists in this table are shown; m_shownSeries maps the series
    // numbers used by Value and Series to indexes in m_series.
    for (int s = 0; s < int(m_series.size()); ++s) {
        const TChartSeriesDef& d = m_series[std::size_t(s)];
        if (d.Visible && d.Column >= 0 && d.Column < table.FieldCount())
            m_shownSeries.push_back(s);
    }
    std::vector<int> levels = LevelColumns();
    std::erase_if(levels, [&](int c) { return c >= table.FieldCount(); });
    // A path as long as the level list would leave no active level, so it is cut to one value
    // short. For example, 3 levels and a 3-value path keep 2 values, which makes level 2 active.
    if (!levels.empty() && m_path.size() >= levels.size())
        m_path.resize(levels.size() - 1);
    // An inactive table gives no records, so every cell stays empty.
    const int n = table.Active() ? table.ViewCount() : 0;

    // The records inside the drill path.
    std::vector<int> records;
    records.reserve(std::size_t(n));
    std::vector<TKeyKind> kinds;
    for (int c : levels)
        kinds.push_back(KeyKindOfField(table, c));
    for (int p = 0; p < n; ++p) {
        bool inside = true;
        for (std::size_t l = 0; l < m_path.size() && inside; ++l)
            inside = CompareKeys(table.ViewValue(p, levels[l]), m_path[l], kinds[l]) == 0;
        if (inside)
            records.push_back(p);
    }

    // Category of each record: its value's rank on the active level, numbered densely.
    std::vector<int> categoryOf(std::size_t(n), 0);
    if (levels.empty()) {
        m_categories.push_back(rtl::Null());
        m_categoryTexts.push_back(QStringLiteral("总计"));
    } else {
        const int column = levels[m_path.size()];
        // RankColumn gives one rank per view row, and equal ranks stand for equal keys. Sorting
        // and deduplicating the kept rows' ranks numbers the categories in key order. For example,
        // ranks 7, 3, 7, 5 give distinct 3, 5, 7, so the rows fall in categories 2, 0, 2, 1.
        const std::vector<std::uint32_t> ranks = RankColumn(table, column);
        std::vector<std::uint32_t> distinct;
        for (int p : records)
            distinct.push_back(ranks[std::size_t(p)]);
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        std::unordered_map<std::uint32_t, int> index;
        for (int i = 0; i < int(distinct.size()); ++i)
            index.emplace(distinct[std::size_t(i)], i);
        m_categories.resize(distinct.size());
        std::vector<bool> seen(distinct.size(), false);
        const da::TDAField* field = table.Fields(column);
        for (int p : records) {
            const int c = index[ranks[std::size_t(p)]];
            categoryOf[std::size_t(p)] = c;
            // The first row met in a category supplies its value; any row of that rank would give
            // the same key.
            if (!seen[std::size_t(c)]) {
                seen[std::size_t(c)] = true;
                m_categories[std::size_t(c)] = table.ViewValue(p, column);
            }
        }
        for (const rtl::Variant& v : m_categories)
            m_categoryTexts.push_back(field->DisplayTextOf(v));
    }

    const std::size_t C = m_categories.size();
    // The cells are series-major: shown series s and category c sit at s * C + c, which Value
    // reads back the same way.
    m_cells.assign(m_shownSeries.size() * C, {});
    for (std::size_t s = 0; s < m_shownSeries.size(); ++s) {
        const int column = m_series[std::size_t(m_shownSeries[s])].Column;
        for (int p : records)
            m_cells[s * C + std::size_t(categoryOf[std::size_t(p)])].Add(
                SummaryNumber(table.ViewValue(p, column)));
    }
}

rtl::Variant TChartData::Value(int series, int category) const
{
    if (series < 0 || series >= SeriesCount() || category < 0 || category >= CategoryCount())
        return rtl::Null();
    return m_cells[std::size_t(series) * m_categories.size() + std::size_t(category)].Result(
        Series(series).Kind);
}

double TChartData::Number(int series, int category) const
{
    const rtl::Variant v = Value(series, category);
    return rtl::VarIsNull(v) ? 0.0 : rtl::VarToFloat(v);
}

int TChartData::PageCount(int categories, int perPage)
{
    if (perPage <= 0 || categories <= 0)
        return 1;
    // This is ceiling division: 25 categories at 10 per page give 3 pages.
    return (categories + perPage - 1) / perPage;
}

int TChartData::PageEnd(int page, int categories, int perPage)
{
    // The last page is clipped to the category count: page 2 of 25 categories at 10 per page ends
    // at 25, not 30.
    return perPage > 0 ? std::min(categories, (page + 1) * perPage) : categories;
}

} // namespace grid
