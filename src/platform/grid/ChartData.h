#pragma once
// The figures behind a chart view: series (a field and a summary kind) aggregated over the
// categories of data groups. Data groups are levels ordered by their data level; the
// categories are the distinct values of the active level among the records that match the
// values chosen on the levels above it (drilling down from a category of one level shows
// the next level's values inside it). Without a visible data group there is one category,
// "总计", over every record. Categories come in key order and can be paged.

#include "platform/grid/GridSummary.h"

#include <QString>

#include <vector>

namespace da {
class TDADataTable;
}

namespace grid {

struct TChartSeriesDef
{
    int Column = -1; // field index in the table
    QString Caption;
    TSummaryKind Kind = TSummaryKind::skSum;
    bool Visible = true;
};

struct TChartGroupDef
{
    int Column = -1;
    bool Visible = true;
    int DataLevel = -1; // order among the levels; -1: the group's own position
};

class TChartData
{
public:
    void SetSeries(std::vector<TChartSeriesDef> series) { m_series = std::move(series); }
    void SetGroups(std::vector<TChartGroupDef> groups) { m_groups = std::move(groups); }
    const std::vector<TChartSeriesDef>& AllSeries() const { return m_series; }
    const std::vector<TChartGroupDef>& AllGroups() const { return m_groups; }

    // The visible groups' columns in level order: by data level (a group without one takes
    // its position among the groups), ties in the order given.
    std::vector<int> LevelColumns() const;
    int LevelCount() const { return int(LevelColumns().size()); }
    // The values chosen on the levels above the active one; the active level is their count.
    // Calculate drops values beyond the last level.
    const std::vector<rtl::Variant>& DrillPath() const { return m_path; }
    void SetDrillPath(std::vector<rtl::Variant> path) { m_path = std::move(path); }
    int ActiveLevel() const { return int(m_path.size()); }
    // The path one level down into a category of the active level; false on the last level.
    bool CanDrillDown() const { return ActiveLevel() + 1 < LevelCount(); }

    void Calculate(const da::TDADataTable& table);

    int CategoryCount() const { return int(m_categories.size()); }
    const rtl::Variant& CategoryValue(int category) const { return m_categories[std::size_t(category)]; }
    QString CategoryText(int category) const { return m_categoryTexts[std::size_t(category)]; }
    // The visible series in the order given.
    int SeriesCount() const { return int(m_shownSeries.size()); }
    const TChartSeriesDef& Series(int series) const
    {
        return m_series[std::size_t(m_shownSeries[std::size_t(series)])];
    }
    // A series' summary over a category; Null where it has no number (count: 0).
    rtl::Variant Value(int series, int category) const;
    // Value as a number, 0 for Null.
    double Number(int series, int category) const;

    // Paging: perPage 0 or less is one page of everything.
    static int PageCount(int categories, int perPage);
    static int PageFirst(int page, int perPage) { return perPage > 0 ? page * perPage : 0; }
    static int PageEnd(int page, int categories, int perPage);

private:
    std::vector<TChartSeriesDef> m_series;
    std::vector<TChartGroupDef> m_groups;
    std::vector<rtl::Variant> m_path;
    std::vector<int> m_shownSeries;
    std::vector<rtl::Variant> m_categories;
    std::vector<QString> m_categoryTexts;
    std::vector<TSummaryAccumulator> m_cells; // [series * categories + category]
};

} // namespace grid
