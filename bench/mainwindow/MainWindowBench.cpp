// The client's main window made and shown with 300 registered operations: the menu bar
// built from them, the states run (the core sorts and starts the operations), the settings
// read and the window laid out, until the event loop is idle again.

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_Common/views/AppCoreViews.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Dev_Main/views/DevMain.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void RegisterOperations(int count)
{
    const char* modules[] = {"系统", "门诊", "住院", "药库", "物资", "基础数据", "医保", "查询"};
    for (int i = 0; i < count; ++i) {
        auto* op = new TProcOperation(QStringLiteral("op_%1").arg(i));
        op->SetCaption(QStringLiteral("功能%1").arg(i));
        // Three levels deep for a third of them, as the module menus are.
        QString category = QString::fromUtf8(modules[i % 8]);
        if (i % 3 == 0)
            category += QStringLiteral(",分组%1,子组%2").arg(i % 5).arg(i % 2);
        else if (i % 3 == 1)
            category += QStringLiteral(",分组%1").arg(i % 5);
        op->SetCategory(category);
        op->SetOrder(QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')));
    }
}

void BM_ShowMainWindow(benchmark::State& state)
{
    const int operations = int(state.range(0));
    RegisterOperations(operations);
    for (auto _ : state) {
        TDevMain* form = CreateDevMain();
        form->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form->MenuBar());
        state.PauseTiming();
        form->close();
        delete form;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    for (int i = AppCore->Operations()->Count() - 1; i >= 0; --i)
        delete AppCore->Operations()->Items(i);
    state.counters["operations"] = operations;
}
BENCHMARK(BM_ShowMainWindow)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/bin"));
    QDir().mkpath(dir.path() + QStringLiteral("/log"));
    new TAppCore(dir.path() + QStringLiteral("/bin/bench"));
    InitializeApp_Common_Views();
    InitializeApp_DevExpress();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FinalizeApp_DevExpress();
    FinalizeApp_Common_Views();
    delete AppCore;
    return 0;
}
