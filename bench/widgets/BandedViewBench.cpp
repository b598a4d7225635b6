// The banded view over 100,000 records of 10 columns in three bands, the first fixed, with
// records two lines high: building the view to its first painted page, and scrolling a page
// down and across. Build type: whatever the build tree uses (scripts/build: RelWithDebInfo).

#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "platform/dataaccess/DAAttributes.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Currency.h"
#include "platform/widgets/tableview/BandedTableView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <memory>
#include <random>

namespace {

// Used both to size the fill and to report the rows counter.
constexpr int kRows = 100000;

da::TDADataTable* BandedTable()
{
    // Built on first call and shared by both benchmarks; each calls it before its loop, so filling
    // 100,000 rows is not timed.
    static std::unique_ptr<da::TDADataTable> table = [] {
        auto t = std::make_unique<da::TDADataTable>();
        struct FieldSpec
        {
            const char* name;
            da::TDADataType type;
            QStringList attributes;
        };
        // The attribute lines, given through CustomAttributes().SetLines, carry what the view
        // builder lays the bands out from: three fields carry a BandCaption, one per band, and
        // Position.RowIndex/ColIndex entries place the others.
        const FieldSpec fields[] = {
            {"ID", da::TDADataType::datInteger, {"BandCaption=病人"}},
            {"Name", da::TDADataType::datWideString, {"Position.ColIndex=1"}},
            {"Dept", da::TDADataType::datString, {"Position.RowIndex=1"}},
            {"Doctor", da::TDADataType::datWideString, {"Position.RowIndex=1", "Position.ColIndex=1"}},
            {"Item", da::TDADataType::datString, {"BandCaption=项目"}},
            {"Qty", da::TDADataType::datInteger, {"Position.RowIndex=1"}},
            {"Price", da::TDADataType::datCurrency, {"BandCaption=费用"}},
            {"Fee", da::TDADataType::datCurrency, {"Position.ColIndex=1"}},
            {"Rate", da::TDADataType::datFloat, {"Position.RowIndex=1"}},
            {"Visit", da::TDADataType::datDateTime, {"Position.RowIndex=1", "Position.ColIndex=1"}},
        };
        for (const FieldSpec& f : fields) {
            // Each field is added with size 20, the numeric ones included.
            da::TDAField* field = t->AddField(QLatin1String(f.name), f.type, 20);
            field->CustomAttributes().SetLines(f.attributes);
        }
        t->Open();
        std::mt19937 rng(20240229);
        // BulkColumn indices 0..9 follow the order of the fields array, and rng() is drawn in a
        // fixed order per row, so every run loads the same data.
        t->LoadColumns(std::size_t(kRows), [&](std::uint32_t first) {
            for (int r = 0; r < kRows; ++r) {
                const std::uint32_t row = first + std::uint32_t(r);
                t->BulkColumn(0).Set(row, r + 1);
                t->BulkColumn(1).Set(row, QStringLiteral("病人%1").arg(rng() % 5000));
                t->BulkColumn(2).Set(row, QStringLiteral("科室%1").arg(rng() % 50));
                t->BulkColumn(3).Set(row, QStringLiteral("医生%1").arg(rng() % 200));
                t->BulkColumn(4).Set(row, QStringLiteral("Item%1").arg(rng() % 1000));
                t->BulkColumn(5).Set(row, int(rng() % 20));
                t->BulkColumn(6).Set(row,
                                     QVariant::fromValue(rtl::Currency::FromRaw(qint64(rng() % 10000000))));
                t->BulkColumn(7).Set(row,
                                     QVariant::fromValue(rtl::Currency::FromRaw(qint64(rng() % 100000000))));
                t->BulkColumn(8).Set(row, double(rng() % 1000) / 7.0);
                t->BulkColumn(9).Set(
                    row, QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(qint64(rng() % 31536000)));
            }
        });
        // Leaves the cursor on the first record before any source is attached.
        t->First();
        return t;
    }();
    return table.get();
}

// Built by the view builder over the source and painted once.
void BM_BandedViewBuildToFirstPaint(benchmark::State& state)
{
    da::TDADataSource source(nullptr, BandedTable());
    source.SetAutoEdit(false);
    for (auto _ : state) {
        // Creating, sizing and showing the empty view and flushing its events are untimed, so the
        // measured part is BuildBandView, the pending layout and one synchronous repaint.
        state.PauseTiming();
        auto view = std::make_unique<TcxGridDBBandedTableView>();
        view->resize(1000, 700);
        view->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        DevExpress->BuildBandView(view.get(), &source);
        QCoreApplication::processEvents(); // the pending layout
        view->Site()->viewport()->repaint();
        benchmark::DoNotOptimize(view->Layout().LineCount);
        state.PauseTiming();
        // Teardown is untimed too, and its deferred events are flushed before the next iteration
        // creates a view.
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_BandedViewBuildToFirstPaint)->Unit(benchmark::kMillisecond);

// A page down (argument 0) or across the scrolled bands (1), and its paint.
void BM_BandedViewScrollPage(benchmark::State& state)
{
    da::TDADataSource source(nullptr, BandedTable());
    source.SetAutoEdit(false);
    // One view is built and settled before the loop, and every iteration scrolls that same view.
    TcxGridDBBandedTableView view;
    view.resize(500, 700);
    view.show();
    DevExpress->BuildBandView(&view, &source);
    QCoreApplication::processEvents();
    // Argument 0 scrolls the vertical bar and 1 the horizontal; both are the site's own scroll
    // bars.
    QScrollBar* bar =
        state.range(0) == 0 ? view.Site()->verticalScrollBar() : view.Site()->horizontalScrollBar();
    for (auto _ : state) {
        // Steps one page and wraps to 0 past the maximum, so long runs keep paging: value 2600,
        // page 100 and maximum 2650 give 2700, so the bar goes to 0.
        int next = bar->value() + bar->pageStep();
        if (next > bar->maximum())
            next = 0;
        bar->setValue(next);
        view.Site()->viewport()->repaint();
    }
    // Reported after the loop: the bar's page step and the layout's line count.
    state.counters["page"] = bar->pageStep();
    state.counters["lines"] = view.Layout().LineCount;
}
BENCHMARK(BM_BandedViewScrollPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
