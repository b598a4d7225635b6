// Grid export of a grouped table to each format, and the display formatter over a column
// of amounts: what a cashier's "export" and a grid's repaint cost.

#include "platform/gui/GridExport.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DisplayFormat.h"

#include <benchmark/benchmark.h>

#include <QStandardItemModel>
#include <QTemporaryDir>

#include <memory>

namespace {

// `rows` records of 8 columns in groups of 50.
std::unique_ptr<QStandardItemModel> GroupedModel(int rows)
{
    // The model starts with no rows and 8 columns. Group rows sit at the top level and records
    // become their children, so the export gets a two-level tree.
    auto model = std::make_unique<QStandardItemModel>(0, 8);
    QStandardItem* group = nullptr;
    for (int r = 0; r < rows; ++r) {
        // A group opens at r = 0, 50, 100 and so on, which gives 100 groups for 5000 rows. Because
        // r = 0 always opens one, group is set before the first record is appended.
        if (r % 50 == 0) {
            group = new QStandardItem(QStringLiteral("科室 %1").arg(r / 50));
            model->appendRow(group);
        }
        QList<QStandardItem*> cells;
        cells << new QStandardItem(QStringLiteral("病人 %1").arg(r));
        for (int c = 1; c < 8; ++c)
            cells << new QStandardItem(QString::number(r * 10 + c) + QStringLiteral(".50"));
        group->appendRow(cells);
    }
    return model;
}

void BM_Export(benchmark::State& state, gui::TExportFormat format, const char* suffix)
{
    // The model and the file path are built once outside the timed loop, so only the export is
    // measured. Every iteration overwrites the same file, which lives in a temporary directory
    // removed when dir goes out of scope.
    const auto model = GroupedModel(int(state.range(0)));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.") + QLatin1String(suffix));
    for (auto _ : state) {
        // The source is built inside the loop, so its construction counts toward each export.
        gui::TItemModelExportSource source(model.get(), QStringLiteral("收费明细"));
        gui::ExportTo(format, source, file);
    }
    // One item is one record, so the items-per-second figure reads as records exported per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_CAPTURE(BM_Export, xlsx, gui::TExportFormat::Excel, "xlsx")
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, text, gui::TExportFormat::Text, "txt")->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, html, gui::TExportFormat::Html, "html")
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, xml, gui::TExportFormat::Xml, "xml")->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FormatAmounts(benchmark::State& state)
{
    std::vector<rtl::Variant> values;
    for (int i = 0; i < 1000; ++i)
        values.push_back(rtl::VarFromCurrency(rtl::Currency::FromRaw(qint64(i) * 123457)));
    const QString picture = QStringLiteral(",0.00;-,0.00");
    for (auto _ : state)
        for (const rtl::Variant& v : values)
            benchmark::DoNotOptimize(rtl::FormatDisplayValue(picture, v));
    state.SetItemsProcessed(state.iterations() * qint64(values.size()));
}
BENCHMARK(BM_FormatAmounts);

} // namespace

BENCHMARK_MAIN();
