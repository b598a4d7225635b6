// The pivot grid and the chart view over 100,000 charges: a pivot into a 50 x 12 cross table
// as the grid shows it (engine, model reset, area bars, column widths), the same with the
// doctors as a second row field (subtotals), and a chart of 50 department categories.

#include "bench/support/ChargeTable.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/widgets/chartview/ChartView.h"
#include "platform/widgets/pivotgrid/PivotGrid.h"

#include <benchmark/benchmark.h>

namespace {

using namespace benchdata;
constexpr int kRows = 100000;

struct Charges
{
    // The table is declared before the source, so it is built first and table.get() is already
    // valid when the source is initialised.
    std::unique_ptr<da::TDADataTable> table = MakeChargeTable(kRows);
    da::TDADataSource source{nullptr, table.get()};
};

Charges& Data()
{
    // A function-local static, built on the first call and shared by both benchmarks, so the
    // 100,000-row table is made once and its build is never timed.
    static Charges c;
    return c;
}

void BM_PivotGridCrossTable(benchmark::State& state)
{
    TcxDBPivotGrid pivot;
    pivot.SetDataSource(&Data().source);
    // Field areas are set between BeginUpdate and EndUpdate, before the timed loop, so each
    // iteration measures Recalculate on an unchanged layout.
    pivot.BeginUpdate();
    pivot.CreateAllFields();
    pivot.FieldByName(QStringLiteral("Dept"))->SetArea(TcxPivotGridFieldArea::faRow);
    // With Arg(1), Doctor becomes a second row field under Dept, which adds the subtotal rows.
    if (state.range(0))
        pivot.FieldByName(QStringLiteral("Doctor"))->SetArea(TcxPivotGridFieldArea::faRow);
    pivot.FieldByName(QStringLiteral("Month"))->SetArea(TcxPivotGridFieldArea::faColumn);
    pivot.FieldByName(QStringLiteral("Fee"))->SetArea(TcxPivotGridFieldArea::faData);
    pivot.EndUpdate();
    for (auto _ : state) {
        pivot.Recalculate();
        benchmark::DoNotOptimize(pivot.Model().rowCount());
    }
    // Checked once after the loop. Columns must be the 12 months in both cases; rows are checked
    // against 50 only for Arg(0), because with doctors added the row count follows the data.
    if (pivot.Model().Engine().ColumnCount() != 12 ||
        (!state.range(0) && pivot.Model().Engine().RowCount() != 50))
        state.SkipWithError("not a 50 x 12 cross table");
    state.SetLabel(state.range(0) ? "100,000 records, dept/doctor x 12 with subtotals"
                                  : "100,000 records, 50 x 12");
}
// Arg(0) runs the plain cross table and Arg(1) the one with doctors.
BENCHMARK(BM_PivotGridCrossTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ChartOfFiftyCategories(benchmark::State& state)
{
    TcxGridDBChartView chart;
    chart.BeginUpdate();
    chart.SetDataSource(&Data().source);
    chart.CreateSeries()->SetFieldName(QStringLiteral("Fee"));
    // The second series averages Qty within each group, while the Fee series keeps the default
    // summary kind.
    TcxGridDBChartSeries* qty = chart.CreateSeries();
    qty->SetFieldName(QStringLiteral("Qty"));
    qty->SetGroupSummaryKind(grid::TSummaryKind::skAverage);
    // Grouping by Dept gives the categories, which the check after the loop expects to number 50.
    chart.CreateDataGroup()->SetFieldName(QStringLiteral("Dept"));
    chart.EndUpdate();
    for (auto _ : state) {
        chart.Refresh();
        benchmark::DoNotOptimize(chart.Data().CategoryCount());
    }
    if (chart.Data().CategoryCount() != 50)
        state.SkipWithError("not 50 categories");
    state.SetLabel("100,000 records, 2 series, 50 categories");
}
BENCHMARK(BM_ChartOfFiftyCategories)->Unit(benchmark::kMillisecond);

} // namespace
