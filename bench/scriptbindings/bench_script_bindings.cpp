// The script bindings under load: compiling and running a 2,000-line script operation that uses
// every bound namespace, and a loop of 1,000,000 calls of a bound host method against the same
// loop calling a script method. The script is generated from blocks, one per namespace, each
// used only when the registry knows the names it calls, so the namespaces bound later join in
// without a change here.
#include "framework/ScriptBindings/App_Class/IMPORT_App_Class.h"
#include "framework/ScriptBindings/App_Common/IMPORT_App_Common.h"
#include "framework/ScriptBindings/App_DAModel/IMPORT_App_DAModel.h"
#include "framework/ScriptBindings/App_DAView/IMPORT_App_DAView.h"
#include "framework/ScriptBindings/App_DevExpress/IMPORT_App_DevExpress.h"
#include "framework/ScriptBindings/App_FastReport/IMPORT_App_FastReport.h"
#include "framework/ScriptBindings/App_Function/IMPORT_App_Function.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Program.h"

#include <QApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace pascal;

// One namespace's share of the generated script: its body goes into every Step procedure, but only
// when every name in needs is registered.
struct NamespaceBlock
{
    const char* ns;
    const char* needs; // the names the block calls, all registered
    const char* body;  // statements; N: Integer, S: string, R: Double, A: TStringDynArray
};

// Calls that reach no server and open no window; the others are compiled but not run (N < 0).
const NamespaceBlock kBlocks[] = {
    {"App_Function",
     "GetPyHeadOfHzs StringSimilarityRatio RMB DelimitedTextToArray StrToXML DamerauLevenshteinDistance "
     "StringToHex GetPyOfHzs HexToString",
     "  S := GetPyHeadOfHzs('挂号收费' + IntToStr(N));\n"
     "  R := StringSimilarityRatio(S, 'ghsf', True);\n"
     "  S := RMB(1234.5 + N) + StrToXML('<a>');\n"
     "  A := DelimitedTextToArray('a;b;c;' + S);\n"
     "  if Length(A) > 3 then N := N + DamerauLevenshteinDistance(A[0], A[1]);\n"
     "  S := StringToHex(GetPyOfHzs('门诊', ' ')) + HexToString('41');\n"},
    {"App_Common", "AppCore", "  if AppCore = nil then N := N + 1;\n"},
    {"App_DAModel", "DataContainer DataTable_GetXmlText",
     "  if DataContainer = nil then N := N + 1;\n"
     "  if N < 0 then S := DataTable_GetXmlText(nil);\n"},
    {"App_DAView", "GetDataViewClass", "  if N < 0 then GetDataViewClass(dvGrid);\n"},
    {"App_DevExpress", "DevExpress",
     "  if (N < 0) and (DevExpress <> nil) then N := DevExpress.GetSkinIndex;\n"},
    {"App_Class", "BusinessPrinters",
     "  if (N < 0) and (BusinessPrinters <> nil) then S := BusinessPrinters.GetBusinessPrinter('门诊');\n"},
    {"App_FastReport", "FastReport", "  if N < 0 then S := FastReport.ReportFilePath;\n"},
};

// Built once, on first use, by a static initializer and kept for the whole process. All seven
// namespaces are registered first, and Resolve runs once at the end.
Registry& BoundRegistry()
{
    static Registry* reg = [] {
        auto* r = new Registry;
        Register_App_Function(*r);
        Register_App_Common(*r);
        Register_App_DAModel(*r);
        Register_App_DAView(*r);
        Register_App_DevExpress(*r);
        Register_App_Class(*r);
        Register_App_FastReport(*r);
        r->Resolve();
        return r;
    }();
    return *reg;
}

// Splits needs on single spaces and looks each name up lowercased in Symbols(); one missing name
// drops the whole block.
bool Registered(Registry& reg, const char* names)
{
    for (const QString& n : QString::fromLatin1(names).split(QLatin1Char(' ')))
        if (!reg.Symbols().contains(n.toLower()))
            return false;
    return true;
}

// Routines of about twenty lines over the blocks in use, until the script has `lines` lines.
QString OperationScript(int lines, QStringList* namespacesUsed)
{
    // The same registry the benchmarks compile against, so the blocks chosen here are the ones
    // whose names it holds.
    Registry& reg = BoundRegistry();
    QStringList bodies;
    for (const NamespaceBlock& b : kBlocks)
        if (Registered(reg, b.needs)) {
            bodies << QString::fromUtf8(b.body);
            if (namespacesUsed)
                *namespacesUsed << QString::fromLatin1(b.ns);
        }
    QString src;
    QString calls;
    // The stop test counts only procedure text. Each procedure adds 3 header lines, one line per
    // body statement and 3 closing lines (the if, end and a blank), so the last one can overshoot
    // lines - 4. The main block then adds begin, one call line per Step and end on top of that.
    for (int k = 0; src.count(QLatin1Char('\n')) < lines - 4; ++k) {
        src += QStringLiteral(
                   "procedure Step%1(N: Integer);\nvar S: string; R: Double; A: TStringDynArray;\nbegin\n")
                   .arg(k);
        for (const QString& body : bodies)
            src += body;
        src += QStringLiteral("  if R < 0 then S := '';\nend;\n\n");
        // Each Step gets its own index k as N, so N starts at zero or above and the N < 0 branches
        // are compiled but not taken.
        calls += QStringLiteral("  Step%1(%1);\n").arg(k);
    }
    return src + QStringLiteral("begin\n") + calls + QStringLiteral("end.\n");
}

const QString& Script()
{
    // Generated once and cached; the text depends only on which blocks the fixed registry accepts.
    static const QString s = OperationScript(2000, nullptr);
    return s;
}

void BM_CompileOperation(benchmark::State& state)
{
    Registry& reg = BoundRegistry();
    for (auto _ : state) {
        // A fresh Program per iteration, so each one compiles from scratch. On a compile error the
        // benchmark is marked skipped with the compiler's text and the loop is left.
        Program p(reg);
        if (!p.Compile(Script())) {
            state.SkipWithError(p.ErrorText().toStdString().c_str());
            return;
        }
    }
    state.counters["lines"] = double(Script().count(QLatin1Char('\n')));
}
BENCHMARK(BM_CompileOperation)->Unit(benchmark::kMillisecond);

void BM_RunOperation(benchmark::State& state)
{
    // Compiled once before the loop, so only Run is timed.
    Program p(BoundRegistry());
    if (!p.Compile(Script())) {
        state.SkipWithError(p.ErrorText().toStdString().c_str());
        return;
    }
    for (auto _ : state)
        p.Run();
}
BENCHMARK(BM_RunOperation)->Unit(benchmark::kMillisecond);

// The host method: a counter bound like every framework method (BindMethod on the C++ object).
struct BenchCounter
{
    // Running sum; Add returns its low 16 bits, e.g. a total of 70000 gives 70000 & 0xFFFF = 4464.
    qint64 total = 0;
};

Registry& CallRegistry()
{
    // Separate from BoundRegistry, so the call loops compile against just the Bench namespace and
    // its one class.
    static Registry* reg = [] {
        auto* r = new Registry;
        r->BeginNamespace(QStringLiteral("Bench"));
        HostClassOps ops;
        // The hook the registry is given for deleting the BenchCounter behind a wrapped
        // THostCounter.
        ops.destroy = [](void* p) { delete static_cast<BenchCounter*>(p); };
        auto cls = r->AddClass(QStringLiteral("THostCounter"), QStringLiteral("TObject"), ops);
        // Ties THostCounter to the C++ BenchCounter type that the method bound below receives as a
        // pointer.
        r->SetClassType(cls.Info(), std::type_index(typeid(BenchCounter)));
        // Create allocates a BenchCounter and wraps it with the THostCounter class, found again by
        // name.
        cls.AddMethod(QStringLiteral("constructor Create;"), BindFunction([](HostCall& hc) {
                          Registry& reg = hc.program->GetRegistry();
                          return reg.Wrap(new BenchCounter, reg.FindClass(QStringLiteral("THostCounter")),
                                          false);
                      }))
            .AddMethod(
                QStringLiteral("function Add(Step: Integer): Integer;"),
                BindMethod([](BenchCounter* c, int step) { return int((c->total += step) & 0xFFFF); }));
        r->Resolve();
        return r;
    }();
    return *reg;
}

// The main block is empty: the script is compiled only for its routines, which CallLoop invokes by
// name.
const char* kCallLoops = R"(
type
  TScriptCounter = class
    Total: Int64;
    function Add(Step: Integer): Integer;
  end;

function TScriptCounter.Add(Step: Integer): Integer;
begin
  Total := Total + Step;
  Result := Total and $FFFF;
end;

function HostLoop(Count: Integer): Integer;
var H: THostCounter; I, X: Integer;
begin
  H := THostCounter.Create;
  X := 0;
  for I := 1 to Count do
    X := X + H.Add(I);
  H.Free;
  Result := X;
end;

function ScriptLoop(Count: Integer): Integer;
var C: TScriptCounter; I, X: Integer;
begin
  C := TScriptCounter.Create;
  X := 0;
  for I := 1 to Count do
    X := X + C.Add(I);
  C.Free;
  Result := X;
end;

begin
end.
)";

// Compiles the shared script once per benchmark, then times calls of one routine with Count =
// 1,000,000. A compile error skips the benchmark with the compiler's text.
void CallLoop(benchmark::State& state, const char* routine)
{
    Program p(CallRegistry());
    if (!p.Compile(QString::fromLatin1(kCallLoops))) {
        state.SkipWithError(p.ErrorText().toStdString().c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(p.Call(QString::fromLatin1(routine), {1000000}));
    // kIsIterationInvariantRate multiplies 1e6 by the iteration count and divides by elapsed
    // seconds, giving calls per second; 1e6 has to match the Count passed to Call.
    state.counters["calls/s"] = benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoopCallingHostMethod(benchmark::State& state)
{
    CallLoop(state, "HostLoop");
}
BENCHMARK(BM_LoopCallingHostMethod)->Unit(benchmark::kMillisecond);

void BM_LoopCallingScriptMethod(benchmark::State& state)
{
    CallLoop(state, "ScriptLoop");
}
BENCHMARK(BM_LoopCallingScriptMethod)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Sets offscreen unconditionally, whatever the environment holds.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList used;
    // Generated again only to collect the namespaces in use; it builds the same text that Script()
    // caches.
    const QString script = OperationScript(2000, &used);
    std::printf("operation script: %lld lines, namespaces used: %s\n",
                static_cast<long long>(script.count(QLatin1Char('\n'))),
                used.join(QLatin1Char(',')).toUtf8().constData());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
