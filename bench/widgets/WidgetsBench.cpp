// Building a page to its first show, and one idle pass of the action updater.
// Runs offscreen unless a platform is given.

#include "bench/support/WidgetBenchMain.h"
#include "framework/App_Common/Action.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <memory>
#include <vector>

namespace {

// A view with a tool bar of 17 actions and 60 captioned editors in 6 groups, shown once.
void BM_BuildViewToFirstShow(benchmark::State& state)
{
    // Each iteration builds, shows and destroys a fresh view. Only the build and the first show
    // are timed; the teardown sits between PauseTiming and ResumeTiming.
    for (auto _ : state) {
        auto view = std::make_unique<QWidget>();
        auto* layout = new TdxLayoutControl(view.get());
        auto* actions = new TActionList(view.get());
        layout->BeginUpdate();
        layout->SetLookAndFeel(DevExpress->dxLayoutPage());
        TdxLayoutGroup* toolBar = layout->CreateGroup();
        toolBar->SetLayoutDirection(ldHorizontal);
        toolBar->SetShowBorder(false);
        // Every third action (i = 0, 3, …, 15, so 6 of the 17) is given BTN_SHOWCAPTION, which
        // mixes captioned and uncaptioned buttons on the tool bar.
        for (int i = 0; i < 17; ++i)
            BuildAction(actions, QStringLiteral("操作%1").arg(i), QString(), QString(), nullptr, nullptr, {},
                        i % 3 == 0 ? BTN_SHOWCAPTION : 0);
        BuildLayoutToolBar(toolBar, actions);
        // 6 groups of 10 captioned mask editors each give the 60 editors.
        for (int g = 0; g < 6; ++g) {
            TdxLayoutGroup* group = layout->CreateGroup(QStringLiteral("分组 %1").arg(g));
            for (int i = 0; i < 10; ++i)
                group->CreateItem(new TcxMaskEdit, QStringLiteral("项目 %1:").arg(i));
        }
        layout->EndUpdate();
        view->resize(900, 1400);
        view->show();
        // Runs the events queued by resize and show inside the timed region, so the first layout
        // and paint count toward the build.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(layout->sizeHint());
        state.PauseTiming();
        // The destruction and the events it queues are handled while timing is paused.
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildViewToFirstShow)->Unit(benchmark::kMillisecond);

// One pass over 1,000 live actions whose update handlers enable and check them.
void BM_ActionUpdaterPass(benchmark::State& state)
{
    TActionUpdater& updater = TActionUpdater::Instance();
    // Idle updates are turned off so that only the explicit UpdateActions calls run handlers
    // during timing. They are turned back on at the end.
    updater.SetIdleUpdates(false);
    std::vector<std::unique_ptr<TAction>> actions;
    bool flag = false;
    for (int i = 0; i < 1000; ++i) {
        actions.push_back(std::make_unique<TAction>());
        actions.back()->setCheckable(true);
        // The handler captures flag by reference, so every pass sees the value toggled just before
        // it. flag is declared before actions, so it outlives every action.
        actions.back()->OnUpdate = [&flag](QObject* sender) {
            auto* a = static_cast<TAction*>(sender);
            a->setEnabled(flag);
            a->setChecked(!flag);
        };
    }
    for (auto _ : state) {
        // Toggling each iteration makes every handler actually change enabled and checked, rather
        // than setting the same values again.
        flag = !flag;
        updater.UpdateActions();
    }
    // Read while the 1,000 actions still exist, before the vector is destroyed.
    state.counters["actions"] = updater.Count();
    updater.SetIdleUpdates(true);
}
BENCHMARK(BM_ActionUpdaterPass)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
