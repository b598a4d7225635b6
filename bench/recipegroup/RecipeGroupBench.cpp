// The prescription-group bracket on a page of 50 grouped lines: the whole page painted without
// (0) and with (1) the bracket painter on "GroupNum", the painter the wrapper installs. The
// difference of the two is what the brackets add to a page's paint; BM_PaintBracketCell is one
// cell by itself.

#include "bench/support/WidgetBenchMain.h"
#include "client/OzyClient_Classes/views/RecipeGroupWrapper.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <memory>

namespace {

// The number of lines in the table, and the number of rows the page check below expects to see.
constexpr int kLines = 50;

// 50 lines in groups of 1 to 5 lines, every fifth group taken out (990000).
da::TDADataTable* RecipeTable()
{
    // Built once and kept in a function-local static, so every benchmark and every argument paints
    // the same table.
    static std::unique_ptr<da::TDADataTable> table = [] {
        auto t = std::make_unique<da::TDADataTable>();
        t->AddField(QStringLiteral("LineID"), da::TDADataType::datInteger);
        t->AddField(QStringLiteral("GroupNum"), da::TDADataType::datInteger);
        t->AddField(QStringLiteral("DrugName"), da::TDADataType::datString, 40);
        t->AddField(QStringLiteral("Spec"), da::TDADataType::datString, 20);
        t->AddField(QStringLiteral("Dosage"), da::TDADataType::datString, 20);
        t->AddField(QStringLiteral("Quantity"), da::TDADataType::datInteger);
        t->Open();
        int line = 0, group = 0;
        t->LoadColumns(std::size_t(kLines), [&](std::uint32_t first) {
            while (line < kLines) {
                ++group;
                // The group size is group % 5 + 1, capped by the lines left. Groups 1 to 5 have 2,
                // 3, 4, 5 and 1 lines, 15 lines in all; the pattern repeats, and group 17 ends
                // with 3 lines to reach 50.
                const int size = std::min(group % 5 + 1, kLines - line);
                for (int p = 1; p <= size; ++p, ++line) {
                    const std::uint32_t row = first + std::uint32_t(line);
                    t->BulkColumn(0).Set(row, line + 1);
                    // Column 1 is GroupNum. Every group whose number is divisible by 5 gets 990000
                    // instead of an encoded value.
                    t->BulkColumn(1).Set(row, group % 5 == 0 ? 990000 : EncodeRecipeGroup(group, size, p));
                    t->BulkColumn(2).Set(row, QStringLiteral("注射用头孢呋辛钠%1").arg(line));
                    t->BulkColumn(3).Set(row, QStringLiteral("0.75g"));
                    t->BulkColumn(4).Set(row, QStringLiteral("1.5g"));
                    t->BulkColumn(5).Set(row, 1 + line % 6);
                }
            }
        });
        // Moves the cursor to the first row once the columns are loaded.
        t->First();
        return t;
    }();
    return table.get();
}

void BM_PagePaint(benchmark::State& state)
{
    da::TDADataSource source(nullptr, RecipeTable());
    TcxGridDBTableView view;
    DevExpress->BuildTableView(&view, &source);
    view.resize(900, 1400);
    view.show();
    // The painter is added only for argument 1, and only on column 1 (GroupNum). It draws the cell
    // from its edit-role value.
    if (state.range(0) != 0)
        view.CellDecorations().AddPainter(
            1, [](QPainter* painter, const QStyleOptionViewItem& option, const TcxCellContext& cell) {
                PaintRecipeGroupCell(painter, option.rect, option.font, cell.Index.data(Qt::EditRole));
                return true;
            });
    // Lets the shown view lay out, so that rowAt below sees the final geometry.
    QCoreApplication::processEvents();
    QTableView* site = view.Site();
    // rowAt on the last pixel of the viewport. It returns -1 when that pixel is below the last
    // row, meaning every line is shown; otherwise the row there must be the last one, index 49.
    const int shown = site->rowAt(site->viewport()->height() - 1);
    if (shown >= 0 && shown < kLines - 1)
        state.SkipWithError("the page does not show all 50 lines");
    // repaint paints synchronously, so each iteration times one full paint of the viewport.
    for (auto _ : state)
        site->viewport()->repaint();
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_PagePaint)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_PaintBracketCell(benchmark::State& state)
{
    // A bare 60 by 24 image stands in for one cell. The bracket painter is timed with no view
    // around it.
    QImage image(60, 24, QImage::Format_RGB32);
    QPainter painter(&image);
    const QFont font;
    int value = 10301;
    for (auto _ : state) {
        PaintRecipeGroupCell(&painter, image.rect(), font, value);
        // Cycles through three values, 10301, 10302 and 10303, and starts again.
        value = value == 10303 ? 10301 : value + 1;
    }
}
BENCHMARK(BM_PaintBracketCell)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
