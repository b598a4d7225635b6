#pragma once
// The main of a widget benchmark: an offscreen application (unless the caller chose a
// platform) with the view builder's module, around Google Benchmark's own run.

#include "framework/App_DevExpress/views/DevExpressModule.h"

#include <QApplication>

#include <benchmark/benchmark.h>

inline int RunWidgetBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitializeApp_DevExpress();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FinalizeApp_DevExpress();
    return 0;
}
