// The grouped table grid's pieces over 1,000,000 records of 10 columns, in a tree view with
// its group-by box and footer: grouping by one column through the box (the view reset
// included), and a footer sum's text after editing one cell (the table's post, the
// incremental sums and the footer's text).
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridGroupModel.h"
#include "platform/widgets/gridparts/GridFooter.h"
#include "platform/widgets/gridparts/GridGroupByBox.h"
#include "platform/widgets/gridparts/GridGroupRows.h"

#include <QHeaderView>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int kRows = 1000000;
// Positions follow the AddField order and are used for BulkColumn, Fields and the grouping and
// summary calls; a reorder must change both.
enum { cID, cDept, cDoctor, cItem, cMonth, cQty, cPrice, cFee, cRate, cVisit };

std::unique_ptr<da::TDADataTable> MakeChargeTable()
{
    using da::TDADataType;
    auto t = std::make_unique<da::TDADataTable>();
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
    // A fixed seed and a fixed draw order per row mean every run loads the same million rows.
    std::mt19937 rng(20240301);
    QStringList depts, doctors, items;
    for (int i = 0; i < 50; ++i)
        depts << QStringLiteral("科室%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < 200; ++i)
        doctors << QStringLiteral("医生%1").arg(i);
    for (int i = 0; i < 1000; ++i)
        items << QStringLiteral("Item%1").arg(i);
    const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
    t->LoadColumns(std::size_t(kRows), [&](std::uint32_t first) {
        for (int r = 0; r < kRows; ++r) {
            const std::uint32_t row = first + std::uint32_t(r);
            t->BulkColumn(cID).Set(row, r + 1);
            t->BulkColumn(cDept).Set(row, depts[int(rng() % 50)]);
            t->BulkColumn(cDoctor).Set(row, doctors[int(rng() % 200)]);
            // Each rng() % n indexes a list of exactly n names (50, 200 or 1,000), so no index
            // goes past its list.
            t->BulkColumn(cItem).Set(row, items[int(rng() % 1000)]);
            t->BulkColumn(cMonth).Set(row, int(rng() % 12) + 1);
            t->BulkColumn(cQty).Set(row, int(rng() % 20));
            t->BulkColumn(cPrice).Set(row,
                                      QVariant::fromValue(rtl::Currency::FromRaw(qint64(rng() % 10000000))));
            t->BulkColumn(cFee).Set(row,
                                    QVariant::fromValue(rtl::Currency::FromRaw(qint64(rng() % 100000000))));
            t->BulkColumn(cRate).Set(row, double(rng() % 1000) / 7.0);
            t->BulkColumn(cVisit).Set(row, base.addSecs(qint64(rng() % 31536000)));
        }
    });
    return t;
}

// Members are built in declaration order: the table, the source over it, the table model, the
// group model, the window, then the view parented to the window. The box and footer need the
// view's header, so the constructor body makes them.
struct GroupedGrid
{
    std::unique_ptr<da::TDADataTable> table = MakeChargeTable();
    da::TDADataSource source{nullptr, table.get()};
    da::TDATableModel tableModel{&source};
    grid::TGridGroupModel model{&tableModel};
    QWidget window;
    QTreeView* view = new QTreeView(&window);
    TcxGroupByBox* box = nullptr;
    TcxGridFooter* footer = nullptr;

    GroupedGrid()
    {
        view->setUniformRowHeights(true);
        view->setModel(&model);
        view->setItemDelegate(new TcxGroupRowDelegate(&model, nullptr, view));
        box = new TcxGroupByBox(&model, view->header(), &window);
        footer = new TcxGridFooter(&model, view->header(), view, &window);
        SyncGroupExpansion(view, &model);
        window.resize(1000, 700);
    }
};

// One grid serves the whole process and is made at first call; both benchmarks change it and undo
// the change, so each starts ungrouped with no summaries.
GroupedGrid& Grid()
{
    static GroupedGrid g;
    return g;
}

void BM_GroupByBoxOneColumn(benchmark::State& state)
{
    GroupedGrid& g = Grid();
    const int column = int(state.range(0));
    for (auto _ : state) {
        // Timed: grouping through the box and reading the grouped model's row count. ClearGrouping
        // runs untimed to restore the flat grid for the next iteration.
        g.box->GroupByColumn(column);
        benchmark::DoNotOptimize(g.view->model()->rowCount());
        state.PauseTiming();
        g.box->ClearGrouping();
        state.ResumeTiming();
    }
    state.SetLabel(column == cDept ? "50 text groups" : "12 number groups");
}
// The arguments are column positions: Dept has 50 distinct values and Month has 12, which the
// labels name. Iterations(5) fixes the run count.
BENCHMARK(BM_GroupByBoxOneColumn)->Arg(cDept)->Arg(cMonth)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FooterSumTextAfterEditingOneCell(benchmark::State& state)
{
    GroupedGrid& g = Grid();
    // Untimed setup groups by Dept and puts a Fee sum both in the footer and in each group, so
    // every edit has both sums to keep.
    g.box->GroupByColumn(cDept);
    g.model.SetFooterSummary(cFee, grid::TSummaryKind::skSum, QStringLiteral("合计:0.00"));
    g.model.SetGroupSummary(cFee, grid::TSummaryKind::skSum);
    da::TDAField* fee = g.table->Fields(cFee);
    std::mt19937 rng(13);
    for (auto _ : state) {
        // rng() % kRows + 1 picks a record number from 1 to 1,000,000; the timed cycle is move,
        // Edit, set Fee, Post, then read the footer's Fee text.
        g.table->SetRecNo(int(rng() % kRows) + 1);
        g.table->Edit();
        // The new fee runs from 0.00 to 999.99 in steps of 0.01.
        fee->SetAsFloat(double(rng() % 100000) / 100.0);
        g.table->Post();
        benchmark::DoNotOptimize(g.footer->CellText(cFee));
    }
    // Clears both summaries and the grouping, so the shared grid is left as BM_GroupByBoxOneColumn
    // expects.
    g.model.SetFooterSummary(cFee, grid::TSummaryKind::skNone);
    g.model.SetGroupSummary(cFee, grid::TSummaryKind::skNone);
    g.box->ClearGrouping();
}
BENCHMARK(BM_FooterSumTextAfterEditingOneCell)->Unit(benchmark::kMicrosecond);

} // namespace
