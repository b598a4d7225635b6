// The grid's data core over a table of 1,000,000 records of 10 columns: a model reset with
// the first page of cells, one scrolled page, grouping by one column, and a footer sum after
// editing one cell. Then a pivot of 100,000 records into a 50 x 12 cross table.
// Build type: whatever the build tree uses (scripts/build makes RelWithDebInfo, -O2).
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridGroupModel.h"
#include "platform/grid/PivotEngine.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <random>

using namespace da;
using namespace grid;

namespace {

constexpr int kRows = 1000000;
// ReadPage reads this many rows per call, reading every column of each.
constexpr int kPage = 40; // rows a grid page shows
// These indices follow the AddField order in MakeTable and are used with BulkColumn and Fields.
enum { cID, cDept, cDoctor, cItem, cMonth, cQty, cPrice, cFee, cRate, cVisit };

// One table, loaded once straight into column storage.
std::unique_ptr<TDADataTable> MakeTable(int rows)
{
    auto t = std::make_unique<TDADataTable>();
    t->AddField(QStringLiteral("ID"), TDADataType::datInteger);
    t->AddField(QStringLiteral("Dept"), TDADataType::datString, 20);
    t->AddField(QStringLiteral("Doctor"), TDADataType::datWideString, 20);
    t->AddField(QStringLiteral("Item"), TDADataType::datString, 20);
    t->AddField(QStringLiteral("Month"), TDADataType::datInteger);
    t->AddField(QStringLiteral("Qty"), TDADataType::datInteger);
    t->AddField(QStringLiteral("Price"), TDADataType::datCurrency);
    t->AddField(QStringLiteral("Fee"), TDADataType::datCurrency);
    t->AddField(QStringLiteral("Rate"), TDADataType::datFloat);
    t->AddField(QStringLiteral("Visit"), TDADataType::datDateTime);
    t->Open();
    // The fixed seed gives identical data on every run and for every table MakeTable builds with
    // the same row count.
    std::mt19937 rng(20240229);
    QStringList depts, doctors, items;
    // This makes 50 departments, Dept00 to Dept49, then 200 doctors and 1,000 items.
    for (int i = 0; i < 50; ++i)
        depts << QStringLiteral("Dept%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < 200; ++i)
        doctors << QStringLiteral("医生%1").arg(i);
    for (int i = 0; i < 1000; ++i)
        items << QStringLiteral("Item%1").arg(i);
    const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
    t->LoadColumns(std::size_t(rows), [&](std::uint32_t first) {
        for (int r = 0; r < rows; ++r) {
            const std::uint32_t row = first + std::uint32_t(r);
            t->BulkColumn(cID).Set(row, r + 1);
            t->BulkColumn(cDept).Set(row, depts[int(rng() % 50)]);
            t->BulkColumn(cDoctor).Set(row, doctors[int(rng() % 200)]);
            t->BulkColumn(cItem).Set(row, items[int(rng() % 1000)]);
            // Month runs from 1 to 12 and Qty from 0 to 19.
            t->BulkColumn(cMonth).Set(row, int(rng() % 12) + 1);
            t->BulkColumn(cQty).Set(row, int(rng() % 20));
            // Raw Price values run up to 9,999,999 and raw Fee values up to 99,999,999.
            t->BulkColumn(cPrice).Set(row,
                                      QVariant::fromValue(rtl::Currency::FromRaw(qint64(rng() % 10000000))));
            t->BulkColumn(cFee).Set(row,
                                    QVariant::fromValue(rtl::Currency::FromRaw(qint64(rng() % 100000000))));
            t->BulkColumn(cRate).Set(row, double(rng() % 1000) / 7.0);
            // Visits spread over 31,536,000 seconds, which is 365 days, from the base time.
            t->BulkColumn(cVisit).Set(row, base.addSecs(qint64(rng() % 31536000)));
        }
    });
    return t;
}

// Members are built in declaration order: table, then source, then table model, then group model,
// each wrapping the one before.
struct BigGrid
{
    std::unique_ptr<TDADataTable> table = MakeTable(kRows);
    TDADataSource source{nullptr, table.get()};
    TDATableModel tableModel{&source};
    TGridGroupModel grid{&tableModel};
};

// The million-row grid is built on first use, before any timed loop, and every Big() benchmark
// shares it. That is why each one resets grouping and summaries it depends on.
BigGrid& Big()
{
    static BigGrid g;
    return g;
}

// A page of cells as a view paints them: every column's display text.
void ReadPage(const TGridGroupModel& m, int firstRow, benchmark::State& state)
{
    // The rows firstRow through firstRow + kPage - 1 must exist.
    for (int r = firstRow; r < firstRow + kPage; ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            benchmark::DoNotOptimize(m.data(m.index(r, c)));
    (void)state;
}

void BM_ResetAndFirstPage(benchmark::State& state)
{
    BigGrid& g = Big();
    g.grid.SetGroupColumns({});
    // An argument of 1 adds a footer sum on Fee, so the reset also pays for that sum.
    g.grid.SetFooterSummary(cFee, state.range(0) ? TSummaryKind::skSum : TSummaryKind::skNone);
    TDAField* note = g.table->Fields(cRate);
    for (auto _ : state) {
        // The Rate field is toggled, so two iterations bring it back to its starting visibility.
        note->SetVisible(!note->Visible()); // the table announces a new layout: every model resets
        ReadPage(g.grid, 0, state);
    }
    // The footer sum is removed so later benchmarks start without it.
    g.grid.SetFooterSummary(cFee, TSummaryKind::skNone);
    state.SetLabel(state.range(0) ? "with a footer sum" : "plain");
}
BENCHMARK(BM_ResetAndFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ScrollPage(benchmark::State& state)
{
    BigGrid& g = Big();
    g.grid.SetGroupColumns({});
    std::mt19937 rng(7);
    for (auto _ : state)
        ReadPage(g.grid, int(rng() % (kRows - kPage)), state);
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMicrosecond);

void BM_GroupByOneColumn(benchmark::State& state)
{
    BigGrid& g = Big();
    const int column = int(state.range(0));
    for (auto _ : state) {
        // Only building the groups is timed; clearing them is paused.
        g.grid.SetGroupColumns({column});
        benchmark::DoNotOptimize(g.grid.rowCount());
        state.PauseTiming();
        g.grid.SetGroupColumns({});
        state.ResumeTiming();
    }
    state.SetLabel(column == cDept ? "50 text groups" : "12 number groups");
}
BENCHMARK(BM_GroupByOneColumn)->Arg(cDept)->Arg(cMonth)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FooterSumAfterEditingOneCell(benchmark::State& state)
{
    BigGrid& g = Big();
    // Grouping by department with footer and group sums means each edit must update both totals.
    g.grid.SetGroupColumns({cDept});
    g.grid.SetFooterSummary(cFee, TSummaryKind::skSum);
    g.grid.SetGroupSummary(cFee, TSummaryKind::skSum);
    TDAField* fee = g.table->Fields(cFee);
    std::mt19937 rng(11);
    for (auto _ : state) {
        // SetRecNo is given 1 to 1,000,000, which is rng() % kRows + 1.
        g.table->SetRecNo(int(rng() % kRows) + 1);
        g.table->Edit();
        // The new Fee value runs from 0.00 to 999.99.
        fee->SetAsFloat(double(rng() % 100000) / 100.0);
        g.table->Post();
        benchmark::DoNotOptimize(g.grid.FooterValue(cFee));
    }
    // Summaries and grouping are cleared so the shared grid is left plain.
    g.grid.SetFooterSummary(cFee, TSummaryKind::skNone);
    g.grid.SetGroupSummary(cFee, TSummaryKind::skNone);
    g.grid.SetGroupColumns({});
}
BENCHMARK(BM_FooterSumAfterEditingOneCell)->Unit(benchmark::kMicrosecond);

// A new record typed into a grid grouped by one column: it arrives empty (a group of its own
// for the Null key), takes its group value, and is posted.
void BM_AppendIntoGroupedTable(benchmark::State& state)
{
    BigGrid& g = Big();
    g.grid.SetGroupColumns({cDept});
    g.grid.SetFooterSummary(cFee, TSummaryKind::skSum);
    g.grid.SetGroupSummary(cFee, TSummaryKind::skSum);
    // IDs continue past kRows. Each iteration adds one record that stays in the shared table.
    int id = kRows;
    for (auto _ : state) {
        g.table->Append();
        g.table->Fields(cID)->SetAsInteger(++id);
        g.table->Fields(cDept)->SetAsString(QStringLiteral("Dept07"));
        g.table->Fields(cFee)->SetAsFloat(12.5);
        g.table->Post();
        benchmark::DoNotOptimize(g.grid.FooterValue(cFee));
    }
    g.grid.SetFooterSummary(cFee, TSummaryKind::skNone);
    g.grid.SetGroupSummary(cFee, TSummaryKind::skNone);
    g.grid.SetGroupColumns({});
}
BENCHMARK(BM_AppendIntoGroupedTable)->Unit(benchmark::kMillisecond);

// The same appends into a table no view watches: what of the time above is the table's own.
void BM_AppendTableAlone(benchmark::State& state)
{
    // This table is separate and has no source or model, so no view reacts to the posts.
    static const std::unique_ptr<TDADataTable> table = MakeTable(kRows);
    int id = kRows;
    for (auto _ : state) {
        table->Append();
        table->Fields(cID)->SetAsInteger(++id);
        table->Fields(cDept)->SetAsString(QStringLiteral("Dept07"));
        table->Fields(cFee)->SetAsFloat(12.5);
        table->Post();
    }
}
BENCHMARK(BM_AppendTableAlone)->Unit(benchmark::kMillisecond);

void BM_PivotCrossTable(benchmark::State& state)
{
    // A 100,000-row table of its own, built on first use, with the same seed as the shared table.
    static const std::unique_ptr<TDADataTable> table = MakeTable(100000);
    TPivotEngine engine;
    // Departments form the rows, months form the columns, and Fee is summed while Qty is averaged.
    engine.SetFields({
        {cDept, TPivotArea::faRow, TPivotSummaryType::stSum, true, {}},
        {cMonth, TPivotArea::faColumn, TPivotSummaryType::stSum, true, {}},
        {cFee, TPivotArea::faData, TPivotSummaryType::stSum, true, {}},
        {cQty, TPivotArea::faData, TPivotSummaryType::stAverage, true, {}},
    });
    for (auto _ : state) {
        engine.Calculate(*table);
        benchmark::DoNotOptimize(engine.Value(0, 0, 0));
    }
    // The shape is checked after the loop, from the last calculation.
    if (engine.RowCount() != 50 || engine.ColumnCount() != 12)
        state.SkipWithError("not a 50 x 12 cross table");
    state.SetLabel("100,000 records, 50 x 12, sum and average");
}
BENCHMARK(BM_PivotCrossTable)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application object exists for the whole benchmark run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
