// Script engine against Lua 5.4 on the same work, in the same run: recursive fib(27), a
// 10-million-iteration integer loop and a string-building loop; plus the compile time of a
// 5,000-line script. Lua runs as `lua5.4 -e` and reports its own CPU time for the work only,
// so process start-up is not counted on either side.
#include "platform/pascal/Console.h"
#include "platform/pascal/Program.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

namespace {

const char* kPascal = R"(
function Fib(N: Integer): Integer;
begin
  if N < 2 then Result := N else Result := Fib(N - 1) + Fib(N - 2);
end;

function Loop(N: Integer): Integer;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to N do
    s := (s + i) mod 1000003;
  Result := s;
end;

function Build(N: Integer): Integer;
var i: Integer; s: string;
begin
  s := '';
  for i := 1 to N do
    s := s + IntToStr(i mod 10);
  Result := Length(s);
end;

begin
end.
)";

const char* kLuaPrelude = R"(
local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end
local function loop(n) local s = 0 for i = 1, n do s = (s + i) % 1000003 end return s end
local function build(n) local s = "" for i = 1, n do s = s .. tostring(i % 10) end return #s end
)";

constexpr int kStringN = 20000;

pascal::Program& program()
{
    static pascal::Program* p = [] {
        auto* prog = new pascal::Program(pascal::Registry::global());
        if (!prog->compile(QString::fromLatin1(kPascal)))
            qFatal("%s", qPrintable(prog->errorText()));
        prog->run();
        return prog;
    }();
    return *p;
}

void runPascal(benchmark::State& state, const char* fn, int arg, int expected)
{
    pascal::Program& p = program();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const int r = p.call(QString::fromLatin1(fn), {arg}).toInt();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (r != expected)
            state.SkipWithError("wrong result");
    }
}

void runLua(benchmark::State& state, const char* call, const char* expected)
{
    const QString lua = QStandardPaths::findExecutable(QStringLiteral("lua5.4"));
    if (lua.isEmpty()) {
        state.SkipWithError("lua5.4 is not installed");
        return;
    }
    const QString script = QString::fromLatin1(kLuaPrelude) +
                           QStringLiteral("local t = os.clock() local r = %1 local e = os.clock() - t "
                                          "print(r) print(string.format('%.9f', e))")
                               .arg(QString::fromLatin1(call));
    for (auto _ : state) {
        QProcess p;
        p.start(lua, {QStringLiteral("-e"), script});
        p.waitForFinished(600000);
        const QStringList lines =
            QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.size() != 2 || lines[0] != QLatin1String(expected)) {
            state.SkipWithError("lua failed");
            return;
        }
        state.SetIterationTime(lines[1].toDouble());
    }
}

void BM_Pascal_Fib27(benchmark::State& s)
{
    runPascal(s, "Fib", 27, 196418);
}
void BM_Lua_Fib27(benchmark::State& s)
{
    runLua(s, "fib(27)", "196418");
}
void BM_Pascal_Loop10M(benchmark::State& s)
{
    runPascal(s, "Loop", 10000000, 435);
}
void BM_Lua_Loop10M(benchmark::State& s)
{
    runLua(s, "loop(10000000)", "435");
}
void BM_Pascal_StringBuild(benchmark::State& s)
{
    runPascal(s, "Build", kStringN, kStringN);
}
void BM_Lua_StringBuild(benchmark::State& s)
{
    runLua(s, "build(20000)", "20000");
}

QString fiveThousandLines()
{
    QString src;
    int lines = 0;
    for (int k = 0; lines < 4990; ++k) {
        src += QStringLiteral("function Calc%1(A, B: Integer; const S: string): string;\n"
                              "var i, t: Integer; r: string;\n"
                              "begin\n"
                              "  t := 0; r := S;\n"
                              "  for i := A to B do\n"
                              "  begin\n"
                              "    if (i mod 3 = 0) and (t < 1000) then t := t + i * 2 else t := t - 1;\n"
                              "    case i mod 4 of 0: r := r + 'a'; 1: r := r + IntToStr(t); else r := "
                              "Copy(r, 1, 10); end;\n"
                              "  end;\n"
                              "  Result := Format('%s-%d', [r, t]);\n"
                              "end;\n\n")
                   .arg(k);
        lines += 12;
    }
    src += QStringLiteral("begin\n  WriteLn(Calc0(1, 10, 'x'));\nend.\n");
    return src;
}

void BM_Pascal_Compile5000Lines(benchmark::State& state)
{
    const QString src = fiveThousandLines();
    pascal::Program p(pascal::Registry::global());
    p.compile(QStringLiteral("begin end.")); // the import table is checked once, on the first compile
    for (auto _ : state) {
        if (!p.compile(src))
            state.SkipWithError(qPrintable(p.errorText().left(200)));
    }
    state.counters["lines"] = double(src.count(QLatin1Char('\n')));
}

BENCHMARK(BM_Pascal_Fib27)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Lua_Fib27)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Pascal_Loop10M)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Lua_Loop10M)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Pascal_StringBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Lua_StringBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Pascal_Compile5000Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    pascal::registerConsole(pascal::Registry::global(), [](const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
