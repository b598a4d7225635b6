// Each call a counter dialog makes on the terminal device, with the terminal library's stand-in
// (which appends every command to its log file and reads its evaluation script at every poll).

#include "client/OzyClient_Plugin_Voice/VoiceDevice.h"

#include "framework/App_Common/AppCore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Points at the device on main's stack and is set only after the library has loaded, so every
// benchmark runs with it valid.
TVoiceDevice* Device = nullptr;
const rtl::Currency Amount = rtl::Currency::Parse(QStringLiteral("1234.56"));

void BM_Screen(benchmark::State& state)
{
    for (auto _ : state)
        Device->SendScreen();
}
BENCHMARK(BM_Screen);

void BM_TextLine(benchmark::State& state)
{
    const QString text = QStringLiteral("请到3号窗口交费，谢谢");
    for (auto _ : state)
        Device->SendText(3, text);
}
BENCHMARK(BM_TextLine);

void BM_Label(benchmark::State& state)
{
    const QString text = QStringLiteral("姓名：张三");
    for (auto _ : state)
        Device->SendLabel(2, text);
}
BENCHMARK(BM_Label);

void BM_Picture(benchmark::State& state)
{
    const QString path = QStringLiteral("/opt/ozy/user/sf01/photo.jpg");
    for (auto _ : state)
        Device->SendPicture(path);
}
BENCHMARK(BM_Picture);

void BM_Amount(benchmark::State& state)
{
    for (auto _ : state)
        Device->SendToPay(Amount);
}
BENCHMARK(BM_Amount);

void BM_PrepayChanged(benchmark::State& state)
{
    for (auto _ : state)
        Device->SendPrepayChanged(Amount);
}
BENCHMARK(BM_PrepayChanged);

void BM_StartEvaluation(benchmark::State& state)
{
    for (auto _ : state)
        Device->StartEvaluation();
}
BENCHMARK(BM_StartEvaluation);

// One tick of a running cycle: the stand-in reads its (empty) script and answers 0.
void BM_Poll(benchmark::State& state)
{
    // Turned off only for the poll loop and turned back on after it, so the benchmarks that follow
    // see it as before.
    Device->Enabled = false;
    for (auto _ : state) {
        // Once PollCount reaches MaxPolls - 1, the cycle is restarted with StartEvaluation outside
        // the timing, so the loop can run any number of iterations and only Tick is measured.
        if (Device->PollCount() >= TVoiceDevice::MaxPolls - 1) {
            state.PauseTiming();
            Device->StartEvaluation();
            state.ResumeTiming();
        }
        Device->Tick();
    }
    Device->Enabled = true;
}
BENCHMARK(BM_Poll);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin")) + QLatin1Char('/');
    QDir().mkpath(bin);
    if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/libTdBjq_server.so"),
                     bin + QStringLiteral("libTdBjq_server.so"))) {
        std::fprintf(stderr, "bench_voice_device: libTdBjq_server.so is not beside the benchmark\n");
        return 1;
    }
    // core and device are declared after dir, so they are destroyed before the temporary directory
    // is removed.
    TAppCore core(bin + QStringLiteral("ozy"));
    TVoiceDevice device;
    if (!device.LoadDeviceLibrary()) {
        std::fprintf(stderr, "bench_voice_device: the stand-in did not load\n");
        return 1;
    }
    // Set once before any benchmark runs; none of the benchmarks changes it.
    device.SetEvaluateEnabled(true);
    Device = &device;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
