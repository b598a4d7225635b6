// The table view over 1,000,000 records of 10 columns: building the view over the source
// (model reset, columns from the schema) to its first painted page, and scrolling a page.
// Build type: whatever the build tree uses (scripts/build makes RelWithDebInfo, -O2).

#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <memory>
#include <random>

namespace {

constexpr int kRows = 1000000;

da::TDADataTable* BigTable()
{
    // Built on first call and shared by both benchmarks, each of which calls it before its loop,
    // so the million-row fill is never timed.
    static std::unique_ptr<da::TDADataTable> table = [] {
        auto t = std::make_unique<da::TDADataTable>();
        t->AddField(QStringLiteral("ID"), da::TDADataType::datInteger);
        t->AddField(QStringLiteral("Dept"), da::TDADataType::datString, 20);
        t->AddField(QStringLiteral("Doctor"), da::TDADataType::datWideString, 20);
        t->AddField(QStringLiteral("Item"), da::TDADataType::datString, 20);
        t->AddField(QStringLiteral("Month"), da::TDADataType::datInteger);
        t->AddField(QStringLiteral("Qty"), da::TDADataType::datInteger);
        t->AddField(QStringLiteral("Price"), da::TDADataType::datCurrency);
        t->AddField(QStringLiteral("Fee"), da::TDADataType::datCurrency);
        t->AddField(QStringLiteral("Rate"), da::TDADataType::datFloat);
        t->AddField(QStringLiteral("Visit"), da::TDADataType::datDateTime);
        t->Open();
        // A fixed seed and a fixed draw order per row mean every run loads the same data.
        std::mt19937 rng(20240229);
        QStringList depts, doctors;
        for (int i = 0; i < 50; ++i)
            depts << QStringLiteral("科室%1").arg(i);
        for (int i = 0; i < 200; ++i)
            doctors << QStringLiteral("医生%1").arg(i);
        const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
        t->LoadColumns(std::size_t(kRows), [&](std::uint32_t first) {
            for (int r = 0; r < kRows; ++r) {
                const std::uint32_t row = first + std::uint32_t(r);
                t->BulkColumn(0).Set(row, r + 1);
                t->BulkColumn(1).Set(row, depts[int(rng() % 50)]);
                t->BulkColumn(2).Set(row, doctors[int(rng() % 200)]);
                // The Item text is formatted per row from rng() % 1000 rather than taken from a
                // prepared list.
                t->BulkColumn(3).Set(row, QStringLiteral("Item%1").arg(rng() % 1000));
                t->BulkColumn(4).Set(row, int(rng() % 12) + 1);
                t->BulkColumn(5).Set(row, int(rng() % 20));
                t->BulkColumn(6).Set(row,
                                     QVariant::fromValue(rtl::Currency::FromRaw(qint64(rng() % 10000000))));
                t->BulkColumn(7).Set(row,
                                     QVariant::fromValue(rtl::Currency::FromRaw(qint64(rng() % 100000000))));
                t->BulkColumn(8).Set(row, double(rng() % 1000) / 7.0);
                t->BulkColumn(9).Set(row, base.addSecs(qint64(rng() % 31536000)));
            }
        });
        // Leaves the cursor on the first record before a source is attached.
        t->First();
        return t;
    }();
    return table.get();
}

// Built by the view builder over the source (model reset, one column per field, options,
// style sheet) and painted once: what a list screen costs to come up.
void BM_TableViewBuildToFirstPaint(benchmark::State& state)
{
    da::TDADataSource source(nullptr, BigTable());
    // Each benchmark makes its own source over the shared table, with auto edit turned off.
    source.SetAutoEdit(false);
    for (auto _ : state) {
        // Creating, sizing, showing and settling the empty view are untimed, so what is measured
        // is BuildTableView, the pending layout and one synchronous repaint.
        state.PauseTiming();
        auto view = std::make_unique<TcxGridDBTableView>();
        view->resize(1000, 700);
        view->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        DevExpress->BuildTableView(view.get(), &source);
        QCoreApplication::processEvents(); // the pending layout
        view->Site()->viewport()->repaint();
        // Reading the record count through DoNotOptimize ties the timed work to a result that is
        // used.
        benchmark::DoNotOptimize(view->DataController()->RecordCount());
        state.PauseTiming();
        // Teardown is untimed, and its deferred events are flushed before the next view is made.
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_TableViewBuildToFirstPaint)->Unit(benchmark::kMillisecond);

// One page down and its paint, over the whole table and over a sorted view.
void BM_TableViewScrollPage(benchmark::State& state)
{
    da::TDADataSource source(nullptr, BigTable());
    source.SetAutoEdit(false);
    TcxGridDBTableView view;
    view.resize(1000, 700);
    view.show();
    DevExpress->BuildTableView(&view, &source);
    // Argument 1 sorts by Columns(1) before the loop, so each page is read through the sorted
    // order; argument 0 keeps the source order.
    if (state.range(0) != 0)
        view.SortByColumn(view.Columns(1), false);
    // Flushes the pending work of the build and the sort before the first timed page.
    QCoreApplication::processEvents();
    QScrollBar* bar = view.Site()->verticalScrollBar();
    for (auto _ : state) {
        // One page per iteration, wrapping to 0 once past the maximum: value 90, page 20 and
        // maximum 100 give 110, so the bar goes to 0.
        int next = bar->value() + bar->pageStep();
        if (next > bar->maximum())
            next = 0;
        bar->setValue(next);
        view.Site()->viewport()->repaint();
    }
    // Only the page step is reported, and it is read after the loop.
    state.counters["page"] = bar->pageStep();
}
BENCHMARK(BM_TableViewScrollPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
