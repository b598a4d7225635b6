// Report engine: render a 200-page report (a master band over 10,000 rows, a group of 50
// rows each with a header and a footer sum, page header and footer with [Page] of
// [TotalPages], so two passes) to prepared pages; paint those pages to a PDF; save and load
// the prepared stream. Targets: rendering under 1 s, the PDF under 2 s. 5 mm rows give 204 pages.
// The same report with the group totals in the group headers (summed before the rows print).
// The preview's first page: the stream as it arrives loaded and page 1 painted to an image
// at 100 % (96 dpi); target under 100 ms.
#include "platform/dataaccess/DADataTable.h"
#include "platform/gui/FontSubstitutions.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportTemplate.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<da::TDADataTable> MakeRows(int rows)
{
    auto t = std::make_unique<da::TDADataTable>();
    t->AddField(QStringLiteral("ID"), da::TDADataType::datInteger);
    t->AddField(QStringLiteral("Name"), da::TDADataType::datWideString, 40);
    t->AddField(QStringLiteral("Dept"), da::TDADataType::datInteger);
    t->AddField(QStringLiteral("Amount"), da::TDADataType::datCurrency);
    t->Open();
    for (int i = 0; i < rows; ++i) {
        t->Append();
        t->FieldByName(QStringLiteral("ID"))->SetAsInteger(i + 1);
        t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("收费项目%1").arg(i + 1));
        t->FieldByName(QStringLiteral("Dept"))->SetAsInteger(i / 50);
        t->FieldByName(QStringLiteral("Amount"))
            ->SetAsCurrency(rtl::Currency::FromRaw(qint64(i % 997) * 1250));
        t->Post();
    }
    return t;
}

const char* const Template = R"X(<report>
  <pageHeader height="10"><text x="0" y="0" width="190" height="8" align="center">费用明细</text></pageHeader>
  <data name="Rows" dataset="Items" height="5">
    <group condition='Items."Dept"'>
      <header height="5"><text x="0" y="0" width="80" height="5" bold="true">科室 [Items."Dept"]</text></header>
      <footer height="5"><text x="100" y="0" width="90" height="5" align="right">小计 [SUM(Items."Amount")]</text></footer>
    </group>
    <row><text x="0" y="0" width="20" height="5">[Line]</text>
         <text x="20" y="0" width="80" height="5">[Items."Name"]</text>
         <text x="150" y="0" width="40" height="5" align="right" format="number" picture="#,##0.00">[Items."Amount"]</text></row>
  </data>
  <reportSummary height="8"><text x="0" y="0" width="190" height="8">合计 [SUM(Items."Amount")]</text></reportSummary>
  <pageFooter height="8"><text x="0" y="0" width="190" height="8" align="center">第[Page]页 共[TotalPages]页</text></pageFooter>
</report>)X";

QByteArray WithHeaderTotals()
{
    QByteArray xml(Template);
    xml.replace(R"(科室 [Items."Dept"]</text>)",
                R"(科室 [Items."Dept"] [COUNT(Rows)]行 [SUM(Items."Amount")]</text>)");
    return xml;
}

struct Fixture
{
    std::unique_ptr<da::TDADataTable> rows = MakeRows(10000);
    report::TReportTemplate t = report::ReadTemplate(Template, QStringLiteral("bench.fr3"));
    report::TReportTemplate headerTotals =
        report::ReadTemplate(WithHeaderTotals(), QStringLiteral("totals.fr3"));
    report::TPreparedReport Render()
    {
        return report::RenderReport(t, {{QStringLiteral("Items"), rows.get()}});
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

void BM_RenderTenThousandRows(benchmark::State& state)
{
    Fixture& f = Shared();
    int pages = 0;
    for (auto _ : state) {
        const report::TPreparedReport r = f.Render();
        pages = r.PageCount();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_RenderTenThousandRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RenderWithHeaderTotals(benchmark::State& state)
{
    Fixture& f = Shared();
    int pages = 0;
    for (auto _ : state) {
        const report::TPreparedReport r =
            report::RenderReport(f.headerTotals, {{QStringLiteral("Items"), f.rows.get()}});
        pages = r.PageCount();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_RenderWithHeaderTotals)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the preview does when the server's answer arrives: read the whole stream, paint page 1.
// first_ms is the first run in the process (glyphs not yet cached).
void BM_PreviewFirstPage(benchmark::State& state)
{
    const QByteArray stream = Shared().Render().SaveToBytes();
    constexpr double pixelsPerMm = 96 / 25.4;
    double firstMs = -1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const report::TPreparedReport r = report::TPreparedReport::LoadFromBytes(stream);
        const auto& page = r.Pages.front();
        QImage image(int(page.Width * pixelsPerMm), int(page.Height * pixelsPerMm),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        report::PaintPage(painter, r, 0, pixelsPerMm);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        if (firstMs < 0)
            firstMs = double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["first_ms"] = firstMs;
    state.counters["stream_kb"] = double(stream.size()) / 1024;
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PreparedPagesToPdf(benchmark::State& state)
{
    const report::TPreparedReport r = Shared().Render();
    QTemporaryDir dir;
    for (auto _ : state)
        report::ExportPdf(r, dir.filePath(QStringLiteral("bench.pdf")));
    state.counters["pages"] = r.PageCount();
}
BENCHMARK(BM_PreparedPagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StreamSaveAndLoad(benchmark::State& state)
{
    const report::TPreparedReport r = Shared().Render();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray data = r.SaveToBytes();
        bytes = data.size();
        benchmark::DoNotOptimize(report::TPreparedReport::LoadFromBytes(data).PageCount());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_StreamSaveAndLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    gui::InstallFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
