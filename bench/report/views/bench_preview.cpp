// The preview: from a prepared stream of 200 pages as the server sends it to the first page
// painted in the preview window (load the stream, show it, paint). Target: under 100 ms.
#include "platform/dataaccess/DADataTable.h"
#include "platform/gui/FontSubstitutions.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/views/ReportPreview.h"

#include <QApplication>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Only a row band, with no group and no report summary, so rendering computes no group sums; the
// footer's [Page] of [TotalPages] is kept.
const char* const Template = R"X(<report>
  <pageHeader height="10"><text x="0" y="0" width="190" height="8" align="center">费用明细</text></pageHeader>
  <data name="Rows" dataset="Items" height="5">
    <row><text x="0" y="0" width="20" height="5">[Line]</text>
         <text x="20" y="0" width="80" height="5">[Items."Name"]</text>
         <text x="150" y="0" width="40" height="5" align="right">[Items."Amount"]</text></row>
  </data>
  <pageFooter height="8"><text x="0" y="0" width="190" height="8" align="center">第[Page]页 共[TotalPages]页</text></pageFooter>
</report>)X";

// A 200-page report as a stream.
QByteArray MakeStream()
{
    // The table exists only inside this function, and the rendered report is saved to bytes here,
    // so only the stream leaves it.
    da::TDADataTable t;
    t.AddField(QStringLiteral("Name"), da::TDADataType::datWideString, 40);
    t.AddField(QStringLiteral("Amount"), da::TDADataType::datCurrency);
    t.Open();
    for (int i = 0; i < 10000; ++i) {
        t.Append();
        t.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("收费项目%1").arg(i + 1));
        t.FieldByName(QStringLiteral("Amount"))
            ->SetAsCurrency(rtl::Currency::FromRaw(qint64(i % 997) * 1250));
        t.Post();
    }
    const report::TReportTemplate layout = report::ReadTemplate(Template, QStringLiteral("bench.fr3"));
    return report::RenderReport(layout, {{QStringLiteral("Items"), &t}}).SaveToBytes();
}

void BM_StreamToFirstPageShown(benchmark::State& state)
{
    // Built once outside the timed loop; each iteration times only loading, showing and painting
    // these same bytes.
    const QByteArray stream = MakeStream();
    int pages = 0;
    for (auto _ : state) {
        // A new preview every iteration, resized to 1000 by 800, so no widget or page state from
        // an earlier run is reused.
        report::TReportPreview preview;
        preview.resize(1000, 800);
        preview.SetReport(report::TPreparedReport::LoadFromBytes(stream));
        // grab() on the scroll area's content widget renders it off screen, which is what makes
        // the first page paint. The pixmap's cache key is passed to DoNotOptimize so the grab is
        // kept.
        auto* scroll = preview.findChild<QScrollArea*>();
        const QPixmap shown = scroll->widget()->grab(); // paints the first page
        pages = preview.Report().PageCount();
        benchmark::DoNotOptimize(shown.cacheKey());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_StreamToFirstPageShown)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    // A QT_QPA_PLATFORM already in the environment is kept; otherwise offscreen lets the widgets
    // paint without a display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // QApplication rather than QGuiApplication, because the preview is a widget.
    QApplication app(argc, argv);
    gui::InstallFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
