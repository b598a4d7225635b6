// A table grid data view over a local table of 100,000 records: binding to its first painted
// page, one keystroke of the filter edit (the grid's filter over the loaded rows), and the
// loop over 1,000 selected records. Runs offscreen unless a platform is given.

#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>
#include <random>

namespace {

constexpr int kRows = 100000;

// Patients: ID, Name, Dept, Doctor, Fee, Selected; names and departments repeat.
std::unique_ptr<TCustomData> MakeData()
{
    auto data = std::make_unique<TCustomData>(nullptr, nullptr, QString(), QStringLiteral("BenchPatients"));
    data->CreateLocalTableFields(
        QStringLiteral("KeyFieldNames=ID;MultiSelectField=Selected;ShowFilterEdit=True"),
        {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Dept"), QStringLiteral("Doctor"),
         QStringLiteral("Fee"), QStringLiteral("Selected")},
        {da::TDADataType::datInteger, da::TDADataType::datWideString, da::TDADataType::datString,
         da::TDADataType::datWideString, da::TDADataType::datFloat, da::TDADataType::datBoolean},
        {0, 20, 20, 20, 0, 0}, {QString(), QString(), QString(), QString(), QString(), QString()});
    data->ApplyTableAttributes();
    data->Open();
    da::TDADataTable* t = data->Table();
    std::mt19937 rng(20240301);
    t->LoadColumns(std::size_t(kRows), [&](std::uint32_t first) {
        for (int r = 0; r < kRows; ++r) {
            const std::uint32_t row = first + std::uint32_t(r);
            t->BulkColumn(0).Set(row, r + 1);
            t->BulkColumn(1).Set(row, QStringLiteral("病人%1").arg(rng() % 50000));
            t->BulkColumn(2).Set(row, QStringLiteral("科室%1").arg(rng() % 40));
            t->BulkColumn(3).Set(row, QStringLiteral("医生%1").arg(rng() % 300));
            t->BulkColumn(4).Set(row, double(rng() % 100000) / 100.0);
            t->BulkColumn(5).Set(row, false);
        }
    });
    t->First();
    return data;
}

TCustomData* SharedData()
{
    static std::unique_ptr<TCustomData> data = MakeData();
    return data.get();
}

// Binding (columns built from the schema, layout restored, attributes applied) to the first
// painted page of a shown view.
void BM_TableGridDataViewBindToFirstPaint(benchmark::State& state)
{
    TCustomData* data = SharedData();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TTableGridDataView> view(CreateView<TTableGridDataView>(nullptr));
        view->resize(1000, 700);
        view->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        view->SetViewData(data);
        QCoreApplication::processEvents(); // the pending layout
        view->TableView()->Site()->viewport()->repaint();
        benchmark::DoNotOptimize(view->DataController()->RecordCount());
        state.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_TableGridDataViewBindToFirstPaint)->Unit(benchmark::kMillisecond);

// One character typed into the filter edit, alternating between a two- and a three-character
// text, with the page painted after it.
void BM_TableGridDataViewFilterKeystroke(benchmark::State& state)
{
    std::unique_ptr<TTableGridDataView> view(CreateView<TTableGridDataView>(nullptr));
    view->resize(1000, 700);
    view->show();
    view->SetViewData(SharedData());
    QCoreApplication::processEvents();
    bool longer = false;
    int shown = 0;
    for (auto _ : state) {
        longer = !longer;
        view->SetFilterText(longer ? QStringLiteral("病人12") : QStringLiteral("病人1"));
        view->TableView()->Site()->viewport()->repaint();
        shown = view->DataController()->RecordCount();
    }
    state.counters["shown"] = shown;
}
BENCHMARK(BM_TableGridDataViewFilterKeystroke)->Unit(benchmark::kMillisecond);

// ForEachSelected over 1,000 records selected all over the table.
void BM_TableGridDataViewForEachSelected(benchmark::State& state)
{
    std::unique_ptr<TTableGridDataView> view(CreateView<TTableGridDataView>(nullptr));
    view->SetViewData(SharedData());
    TcxGridDBDataController* controller = view->DataController();
    controller->ClearSelection();
    for (int i = 0; i < 1000; ++i)
        controller->SelectRecord((i * 97) % kRows);
    int visited = 0;
    for (auto _ : state) {
        visited = 0;
        view->ForEachSelected([&](QObject*) { ++visited; });
    }
    state.counters["visited"] = visited;
}
BENCHMARK(BM_TableGridDataViewForEachSelected)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/bin"));
    auto core = std::make_unique<TAppCore>(dir.path() + QStringLiteral("/bin/bench"));
    InitializeApp_DevExpress();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FinalizeApp_DevExpress();
    return 0;
}
