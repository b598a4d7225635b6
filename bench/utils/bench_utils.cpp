// Pinyin initials of drug-name-like texts (typed into pinyin filters) and money in words.
#include "framework/App_Function/FunctionText.h"
#include "framework/App_Function/Pinyin.h"

#include "platform/rtl/Cp936.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>

#include <vector>

namespace {

// 100,000 texts of six characters drawn from GB2312's first level.
const std::vector<QString>& DrugNames()
{
    // Built on first call and kept for the life of the process; BM_GetPyHeadOfHzs calls it before
    // its loop, so building the texts is never timed.
    static const std::vector<QString> names = [] {
        std::vector<QString> v;
        v.reserve(100000);
        QRandomGenerator gen(7);
        for (int n = 0; n < 100000; ++n) {
            QByteArray bytes;
            for (int c = 0; c < 6; ++c) {
                // Each character is two GBK bytes: a lead byte in 0xB0..0xD6 (bounded's limit is
                // exclusive) and a trail byte in 0xA1..0xFE; seed 7 makes the same texts on each
                // run.
                bytes.append(char(0xB0 + gen.bounded(0xD7 - 0xB0)));
                bytes.append(char(0xA1 + gen.bounded(0xFE - 0xA1 + 1)));
            }
            v.push_back(rtl::FromGBK(bytes));
        }
        return v;
    }();
    return names;
}

void BM_GetPyHeadOfHzs_100000Names(benchmark::State& state)
{
    const auto& names = DrugNames();
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QString& name : names)
            total += GetPyHeadOfHzs(name).size();
        // The summed lengths go to DoNotOptimize so the conversions cannot be dropped.
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_GetPyHeadOfHzs_100000Names)->Unit(benchmark::kMillisecond);

void BM_RMB(benchmark::State& state)
{
    const rtl::Currency amounts[] = {rtl::Currency::Parse(QStringLiteral("1234.50")),
                                     rtl::Currency::Parse(QStringLiteral("1005.07")),
                                     rtl::Currency::Parse(QStringLiteral("120000000")),
                                     rtl::Currency::Parse(QStringLiteral("-987654321.99"))};
    // i++ % 4 cycles through the four amounts: one with cents, one with zeros inside, a large
    // round sum and a negative.
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(RMB(amounts[i++ % 4]));
}
BENCHMARK(BM_RMB);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
