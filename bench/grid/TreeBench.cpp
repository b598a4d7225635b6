// The tree list's model over a self-referencing table of 100,000 records (ten children per
// node, five levels): building the tree, and the footer and group-footer sums after
// editing one value.
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridTreeModel.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace da;
using namespace grid;

namespace {

constexpr int kNodes = 100000;
// These indices follow the AddField order in BigTree.
enum { cCode, cParent, cName, cBeds };

// source is declared after table, so it never outlives it. The model is made only after the rows
// are loaded.
struct BigTree
{
    TDADataTable table;
    TDADataSource source{nullptr, &table};
    std::unique_ptr<TDATableModel> model;

    BigTree()
    {
        table.AddField(QStringLiteral("Code"), TDADataType::datString, 10);
        table.AddField(QStringLiteral("Parent"), TDADataType::datString, 10);
        table.AddField(QStringLiteral("Name"), TDADataType::datString, 20);
        table.AddField(QStringLiteral("Beds"), TDADataType::datInteger);
        table.Open();
        table.LoadColumns(std::size_t(kNodes), [&](std::uint32_t first) {
            for (int r = 0; r < kNodes; ++r) {
                const std::uint32_t row = first + std::uint32_t(r);
                // Codes run from "1" to "100000".
                table.BulkColumn(cCode).Set(row, QString::number(r + 1));
                // Node k's parent is k / 10: node 1..9 are roots (parent 0 matches no key).
                table.BulkColumn(cParent).Set(row, QString::number((r + 1) / 10));
                table.BulkColumn(cName).Set(row, QStringLiteral("科室%1").arg(r + 1));
                // Beds run from 0 to 49.
                table.BulkColumn(cBeds).Set(row, r % 50);
            }
        });
        model = std::make_unique<TDATableModel>(&source);
    }
};

BigTree& Big()
{
    static BigTree tree;
    return tree;
}

void BM_TreeBuild(benchmark::State& state)
{
    BigTree& t = Big();
    for (auto _ : state) {
        // A new tree model each iteration makes setting the key fields, and so building the
        // hierarchy, the measured work.
        TGridTreeModel tree(t.model.get());
        tree.SetKeyFields(QStringLiteral("Code"), QStringLiteral("Parent"));
        benchmark::DoNotOptimize(tree.rowCount());
    }
    state.SetLabel("100,000 nodes");
}
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond);

void BM_TreeFooterAfterEditingOneCell(benchmark::State& state)
{
    BigTree& t = Big();
    TGridTreeModel tree(t.model.get());
    tree.SetKeyFields(QStringLiteral("Code"), QStringLiteral("Parent"));
    // The tree has both a footer sum and a group sum on Beds, so each edit must update both
    // totals.
    tree.SetFooterSummary(cBeds, TSummaryKind::skSum);
    tree.SetGroupSummary(cBeds, TSummaryKind::skSum);
    TDAField* beds = t.table.Fields(cBeds);
    std::mt19937 rng(7);
    for (auto _ : state) {
        // Record numbers run from 1 to 100,000, and the new bed count from 0 to 99.
        t.table.SetRecNo(int(rng() % kNodes) + 1);
        t.table.Edit();
        beds->SetAsInteger(int(rng() % 100));
        t.table.Post();
        benchmark::DoNotOptimize(tree.FooterValue(cBeds));
    }
}
BENCHMARK(BM_TreeFooterAfterEditingOneCell)->Unit(benchmark::kMicrosecond);

} // namespace
