// The chart's figures: series summaries over the categories of the data groups' levels,
// drilling down, hidden series and groups, and paging, against values worked out by hand
// from the fixture's charges.
#include "platform/grid/ChartData.h"
#include "tests/platform/grid/GridFixture.h"

using namespace gridfix;

namespace {

// Every shown series' values per category as "category:v1,v2,..." (Null as "-").
QStringList Figures(const TChartData& chart)
{
    QStringList out;
    // Categories are the outer loop and series the inner, so each text holds one category's value
    // from every shown series, in series order.
    for (int c = 0; c < chart.CategoryCount(); ++c) {
        QStringList values;
        for (int s = 0; s < chart.SeriesCount(); ++s) {
            const rtl::Variant v = chart.Value(s, c);
            // QString::number prints up to six significant digits with no trailing zeros, so a sum
            // of 84.75 reads "84.75" and an average of 12 over 5 reads "2.4".
            values << (rtl::VarIsNull(v) ? QStringLiteral("-") : QString::number(rtl::VarToFloat(v)));
        }
        out << chart.CategoryText(c) + QLatin1Char(':') + values.join(QLatin1Char(','));
    }
    return out;
}

} // namespace

// Hand figures: Internal's fees 10.5+5+12 make 27.5 and its quantities 2, 3 and 1 average 2.
// Pediatrics' one quantity is Null, so its average is Null, shown as "-". Over everything, fees
// sum to 84.75 and five quantities sum to 12, an average of 2.4.
TEST_F(GridFixture, ChartSeriesOverDataGroups)
{
    // Series: Fee summed, Qty averaged, records counted, Fee's maximum hidden.
    const std::vector<TChartSeriesDef> series = {
        {cFee, QStringLiteral("金额"), TSummaryKind::skSum, true},
        {cQty, QStringLiteral("数量"), TSummaryKind::skAverage, true},
        {cID, QStringLiteral("人次"), TSummaryKind::skCount, true},
        {cFee, QStringLiteral("最高"), TSummaryKind::skMax, false},
    };
    // One chart setup: the groups as column, shown flag and data level; the drill path of category
    // values from the top level; and the expected figures, categories in ascending text order.
    struct Case
    {
        const char* name;
        std::vector<TChartGroupDef> groups;
        std::vector<rtl::Variant> path;
        QStringList expected;
    };
    // With Doctor as the first level, Zhang collects IDs 1, 4 and 6: fees 10.5+7.25+12 = 29.75,
    // quantities 2 and 1 averaging 1.5 past the Null, three records.
    const std::vector<Case> cases = {
        {"no data group: one category over everything", {}, {}, {"总计:84.75,2.4,6"}},
        {"by department",
         {{cDept, true, 0}, {cDoctor, true, 1}},
         {},
         {"Internal:27.5,2,3", "Pediatrics:7.25,-,1", "Surgery:50,3,2"}},
        {"drilled into Internal",
         {{cDept, true, 0}, {cDoctor, true, 1}},
         {QStringLiteral("Internal")},
         {"Li:5,3,1", "Zhang:22.5,1.5,2"}},
        {"drilled into Surgery",
         {{cDept, true, 0}, {cDoctor, true, 1}},
         {QStringLiteral("Surgery")},
         {"Wang:50,3,2"}},
        {"data levels reverse the order",
         {{cDept, true, 1}, {cDoctor, true, 0}},
         {},
         {"Li:5,3,1", "Wang:50,3,2", "Zhang:29.75,1.5,3"}},
        {"a hidden group is no level",
         {{cDept, false, 0}, {cDoctor, true, 1}},
         {},
         {"Li:5,3,1", "Wang:50,3,2", "Zhang:29.75,1.5,3"}},
        {"groups without data level keep their order",
         {{cDoctor, true, -1}, {cDept, true, -1}},
         {QStringLiteral("Zhang")},
         {"Internal:22.5,1.5,2", "Pediatrics:7.25,-,1"}},
        {"a path as deep as the levels stops at the last level",
         {{cDept, true, 0}, {cDoctor, true, 1}},
         {QStringLiteral("Internal"), QStringLiteral("Li")},
         {"Li:5,3,1", "Zhang:22.5,1.5,2"}},
        {"a value no record has leaves no category",
         {{cDept, true, 0}, {cDoctor, true, 1}},
         {QStringLiteral("Dental")},
         {}},
    };
    // Each case builds its chart afresh, with series, groups and drill path set before Calculate
    // reads the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChartData chart;
        chart.SetSeries(series);
        chart.SetGroups(c.groups);
        chart.SetDrillPath(c.path);
        chart.Calculate(table);
        // The hidden maximum series is left out, so three series count and the count series sits
        // at index 2.
        ASSERT_EQ(chart.SeriesCount(), 3);
        EXPECT_EQ(chart.Series(2).Caption, QStringLiteral("人次"));
        EXPECT_EQ(Figures(chart), c.expected);
    }
}

// Without series, the categories still come from the first level, and Value for a series that is
// not there reads Null.
TEST_F(GridFixture, ChartWithoutSeriesAndDrillingState)
{
    TChartData chart;
    chart.SetGroups({{cDept, true, 0}, {cDoctor, true, 1}});
    chart.Calculate(table);
    EXPECT_EQ(chart.SeriesCount(), 0);
    EXPECT_EQ(chart.CategoryCount(), 3) << "categories stand without series";
    EXPECT_TRUE(rtl::VarIsNull(chart.Value(0, 0)));
    EXPECT_EQ(chart.ActiveLevel(), 0);
    EXPECT_TRUE(chart.CanDrillDown());
    // Drilling into the first category, Internal, makes Doctor the active level; with two levels
    // that is the last one, so no further drilling is offered.
    chart.SetDrillPath({chart.CategoryValue(0)});
    chart.Calculate(table);
    EXPECT_EQ(chart.ActiveLevel(), 1);
    EXPECT_FALSE(chart.CanDrillDown());
    EXPECT_EQ(chart.CategoryText(1), QStringLiteral("Zhang"));

    // The table changes; the next calculation follows it.
    SetText(1, "Doctor", "Zhou");
    // Record 1 leaves Zhang for Zhou, so Internal's doctors become Li, Zhang (record 6) and Zhou,
    // in that order.
    chart.Calculate(table);
    EXPECT_EQ(chart.CategoryCount(), 3);
    EXPECT_EQ(chart.CategoryText(2), QStringLiteral("Zhou"));
}

// A zero or negative page size makes one page of every category, and no categories still make one
// page, whose range is empty.
TEST(ChartPaging, PagesOfCategories)
{
    struct Case
    {
        int categories, perPage, pages;
        int lastFirst, lastEnd; // the last page's range
    };
    const Case cases[] = {
        {5, 2, 3, 4, 5},   {4, 2, 2, 2, 4}, {1, 200, 1, 0, 1},
        {0, 200, 1, 0, 0}, {7, 0, 1, 0, 7}, {7, -3, 1, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.categories << " by " << c.perPage);
        EXPECT_EQ(TChartData::PageCount(c.categories, c.perPage), c.pages);
        // PageEnd is bounded by the category count: 5 categories by 2 give three pages, and the
        // last starts at 4 and ends at 5, not 6.
        EXPECT_EQ(TChartData::PageFirst(c.pages - 1, c.perPage), c.lastFirst);
        EXPECT_EQ(TChartData::PageEnd(c.pages - 1, c.categories, c.perPage), c.lastEnd);
    }
}
