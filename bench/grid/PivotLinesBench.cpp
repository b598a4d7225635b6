// The pivot engine with subtotals: 100,000 charges by department and doctor (about 10,000
// key rows, 50 subtotals) against 12 months.

#include "bench/support/ChargeTable.h"
#include "platform/grid/PivotEngine.h"

#include <benchmark/benchmark.h>

namespace {

using namespace benchdata;
using namespace grid;

// Rows are keyed by department, then doctor, with a subtotal line per department. The table is
// built once on first use.
void BM_PivotWithSubtotals(benchmark::State& state)
{
    static const std::unique_ptr<da::TDADataTable> table = MakeChargeTable(100000);
    TPivotEngine engine;
    engine.SetFields({
        {cDept, TPivotArea::faRow, TPivotSummaryType::stSum, true, {}},
        {cDoctor, TPivotArea::faRow, TPivotSummaryType::stSum, true, {}},
        {cMonth, TPivotArea::faColumn, TPivotSummaryType::stSum, true, {}},
        {cFee, TPivotArea::faData, TPivotSummaryType::stSum, true, {}},
    });
    for (auto _ : state) {
        engine.Calculate(*table);
        // Each iteration recalculates the whole pivot from the table.
        benchmark::DoNotOptimize(engine.LineValue(0, 0, 0));
    }
    // The label reports the row and column line counts of the last calculation.
    state.SetLabel(QStringLiteral("%1 row lines x %2 column lines")
                       .arg(engine.RowLines().size())
                       .arg(engine.ColumnLines().size())
                       .toStdString());
}
BENCHMARK(BM_PivotWithSubtotals)->Unit(benchmark::kMillisecond);

} // namespace
