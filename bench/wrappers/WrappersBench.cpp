// Row colouring of a table view over 100,000 records: one page painted while scrolling,
// without (0) and with (1) the colour wrapper's decoration ("ColorField" with two nodes).
// The difference of the two is what the colouring adds to a page's paint.

#include "bench/support/WidgetBenchMain.h"
#include "framework/App_Class/views/ControlWrappers.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QTableView>

#include <memory>
#include <random>

namespace {

constexpr int kRows = 100000;

da::TDADataTable* ScoreTable()
{
    // Built on the first call and shared by every benchmark in this file, so no benchmark's timing
    // includes filling 100,000 rows.
    static std::unique_ptr<da::TDADataTable> table = [] {
        auto t = std::make_unique<da::TDADataTable>();
        t->AddField(QStringLiteral("ID"), da::TDADataType::datInteger);
        t->AddField(QStringLiteral("Name"), da::TDADataType::datString, 20);
        t->AddField(QStringLiteral("Dept"), da::TDADataType::datString, 20);
        t->AddField(QStringLiteral("Score"), da::TDADataType::datInteger);
        t->AddField(QStringLiteral("Fee"), da::TDADataType::datFloat);
        t->AddField(QStringLiteral("Note"), da::TDADataType::datString, 40);
        t->Open();
        // A fixed seed gives the same data on every run, so results compare across runs.
        std::mt19937 rng(20261215);
        // The callback receives the index of the first new row and writes each row at first + r.
        // IDs run from 1 to 100,000.
        t->LoadColumns(std::size_t(kRows), [&](std::uint32_t first) {
            for (int r = 0; r < kRows; ++r) {
                const std::uint32_t row = first + std::uint32_t(r);
                t->BulkColumn(0).Set(row, r + 1);
                t->BulkColumn(1).Set(row, QStringLiteral("病人%1").arg(r));
                t->BulkColumn(2).Set(row, QStringLiteral("科室%1").arg(rng() % 40));
                t->BulkColumn(3).Set(row, int(rng() % 120));
                // For example, rng() % 100000 = 12345 gives a Fee of 123.45, so fees range from
                // 0.00 to 999.99.
                t->BulkColumn(4).Set(row, double(rng() % 100000) / 100.0);
                t->BulkColumn(5).Set(row, QStringLiteral("备注%1").arg(rng() % 1000));
            }
        });
        // The field to colour by, its nodes and its colours are stored as table attributes. With
        // Arg(0) the view is never wrapped, so these attributes go unused.
        t->CustomAttributes().SetValues(QStringLiteral("ColorField"), QStringLiteral("Score"));
        t->CustomAttributes().SetValues(QStringLiteral("ColorNodes"), QStringLiteral("60;90"));
        t->CustomAttributes().SetValues(QStringLiteral("ColorArray"), QStringLiteral("clRed;clYellow"));
        t->First();
        return t;
    }();
    return table.get();
}

void BM_PagePaint(benchmark::State& state)
{
    da::TDADataSource source(nullptr, ScoreTable());
    TcxGridDBTableView view;
    // The view is given a real size and shown, so the viewport has a page height and the scroll
    // bar a non-zero pageStep.
    view.resize(1000, 700);
    view.show();
    DevExpress->BuildTableView(&view, &source);
    TTableViewColorWrapper wrapper;
    // Only Arg(1) wraps the view. If wrapping fails, the benchmark is reported as an error instead
    // of being timed unwrapped.
    if (state.range(0) != 0 && !wrapper.Wrap(&view))
        state.SkipWithError("the view was not wrapped");
    // Layout and first paint happen here, before timing starts.
    QCoreApplication::processEvents();
    QScrollBar* bar = view.Site()->verticalScrollBar();
    for (auto _ : state) {
        // Advances one page per iteration and returns to the top once past the maximum. For
        // example, with pageStep 30 and maximum 99,980, the value 99,960 would become 99,990, so
        // it becomes 0 instead.
        int next = bar->value() + bar->pageStep();
        if (next > bar->maximum())
            next = 0;
        bar->setValue(next);
        // repaint paints synchronously, so the paint of the new page falls inside the iteration.
        view.Site()->viewport()->repaint();
    }
    state.counters["page"] = bar->pageStep();
    state.counters["decorations"] = view.CellDecorations().Count();
}
// Five repetitions of each argument, reporting only the aggregates, smooth the noise of real
// paints so the two arguments can be compared.
BENCHMARK(BM_PagePaint)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What the colouring adds per page by itself: the decoration of every cell of 31 rows of
// six columns, as the painter asks for it.
void BM_DecoratePage(benchmark::State& state)
{
    // This view is never shown. Decorate is called directly, so no painting is timed, only the
    // colouring.
    da::TDADataSource source(nullptr, ScoreTable());
    TcxGridDBTableView view;
    DevExpress->BuildTableView(&view, &source);
    TTableViewColorWrapper wrapper;
    if (!wrapper.Wrap(&view))
        state.SkipWithError("the view was not wrapped");
    int firstRow = 0;
    int coloured = 0;
    for (auto _ : state) {
        // 31 rows of 6 columns gives 186 cells per iteration, matching the cells counter.
        for (int row = firstRow; row < firstRow + 31; ++row) {
            for (int column = 0; column < 6; ++column) {
                TcxCellContext cell;
                cell.Row = row;
                cell.Column = column;
                TcxCellStyle style;
                view.CellDecorations().Decorate(cell, style);
                // Counting the cells that received a background gives the loop a result for
                // DoNotOptimize to keep.
                coloured += style.Background.isValid() ? 1 : 0;
            }
        }
        // Moves on by 31 rows, taken modulo kRows - 31 = 99,969, so the last row read is at most
        // 99,998. For example, 99,944 becomes 99,975 % 99,969 = 6.
        firstRow = (firstRow + 31) % (kRows - 31);
    }
    benchmark::DoNotOptimize(coloured);
    state.counters["cells"] = 31 * 6;
}
BENCHMARK(BM_DecoratePage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
