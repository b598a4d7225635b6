// Script engine against Lua 5.4 on the same work, in the same run: recursive fib(27), a
// 10-million-iteration integer loop and a string-building loop; plus the compile time of a
// 5,000-line script. Both sides are timed by process CPU time, so a loaded machine does not favour
// either: our engine by the CPU clock of this process around each call, Lua (`lua5.4 -e`, a child
// process) by the CPU time the kernel reports for the child, less the CPU time of a child that only
// starts and loads the same functions. The ratio (ours / Lua) is printed at the end.
#include "platform/pascal/Console.h"
#include "platform/pascal/Program.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern char** environ;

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
        auto* prog = new pascal::Program(pascal::Registry::Global());
        if (!prog->Compile(QString::fromLatin1(kPascal)))
            qFatal("%s", qPrintable(prog->ErrorText()));
        prog->Run();
        return prog;
    }();
    return *p;
}

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Mean CPU seconds per run of each piece of work, by side; filled as the benchmarks run.
struct Mean
{
    double total = 0;
    int runs = 0;
    void add(double seconds)
    {
        total += seconds;
        ++runs;
    }
    double value() const { return runs ? total / runs : 0; }
};
std::map<std::string, Mean> g_pascal, g_lua;

void runPascal(benchmark::State& state, const char* work, const char* fn, int arg, int expected)
{
    pascal::Program& p = program();
    for (auto _ : state) {
        const double start = processCpuSeconds();
        const int r = p.Call(QString::fromLatin1(fn), {arg}).toInt();
        const double seconds = processCpuSeconds() - start;
        state.SetIterationTime(seconds);
        g_pascal[work].add(seconds);
        if (r != expected)
            state.SkipWithError("wrong result");
    }
}

struct LuaRun
{
    QByteArray output;
    double cpuSeconds = -1; // user + system time of the child; negative when it did not run
};

// Runs `lua5.4 -e chunk` and waits for it, reading the child's CPU time from wait4.
LuaRun runLuaChunk(const std::string& lua, const QByteArray& chunk)
{
    LuaRun result;
    int out[2];
    if (pipe(out) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(lua.c_str()), const_cast<char*>("-e"),
                            const_cast<char*>(chunk.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, lua.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return result;
    }
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, n);
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return result;
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return result;
}

// The CPU time of starting Lua and loading the functions, without the work: the least of a few runs.
double luaStartupSeconds(const std::string& lua)
{
    static double startup = -1;
    if (startup < 0) {
        startup = 1e9;
        for (int k = 0; k < 5; ++k)
            startup = std::min(startup, runLuaChunk(lua, kLuaPrelude).cpuSeconds);
    }
    return startup;
}

void runLua(benchmark::State& state, const char* work, const char* call, const char* expected)
{
    const std::string lua = QStandardPaths::findExecutable(QStringLiteral("lua5.4")).toStdString();
    if (lua.empty()) {
        state.SkipWithError("lua5.4 is not installed");
        return;
    }
    const double startup = luaStartupSeconds(lua);
    const QByteArray chunk = QByteArray(kLuaPrelude) + "print(" + call + ")";
    for (auto _ : state) {
        const LuaRun run = runLuaChunk(lua, chunk);
        if (run.cpuSeconds < 0 || run.output != QByteArray(expected) + "\n") {
            state.SkipWithError("lua failed");
            return;
        }
        const double seconds = std::max(run.cpuSeconds - startup, 1e-6);
        state.SetIterationTime(seconds);
        g_lua[work].add(seconds);
    }
}

void BM_Pascal_Fib27(benchmark::State& s)
{
    runPascal(s, "fib(27)", "Fib", 27, 196418);
}
void BM_Lua_Fib27(benchmark::State& s)
{
    runLua(s, "fib(27)", "fib(27)", "196418");
}
void BM_Pascal_Loop10M(benchmark::State& s)
{
    runPascal(s, "loop 10M", "Loop", 10000000, 435);
}
void BM_Lua_Loop10M(benchmark::State& s)
{
    runLua(s, "loop 10M", "loop(10000000)", "435");
}
void BM_Pascal_StringBuild(benchmark::State& s)
{
    runPascal(s, "string build", "Build", kStringN, kStringN);
}
void BM_Lua_StringBuild(benchmark::State& s)
{
    runLua(s, "string build", "build(20000)", "20000");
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
    pascal::Program p(pascal::Registry::Global());
    p.Compile(QStringLiteral("begin end.")); // the import table is checked once, on the first compile
    for (auto _ : state) {
        if (!p.Compile(src))
            state.SkipWithError(qPrintable(p.ErrorText().left(200)));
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
    pascal::RegisterConsole(pascal::Registry::Global(), [](const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%-14s %12s %12s %12s\n", "CPU time", "ours (ms)", "Lua (ms)", "ours / Lua");
    for (const auto& [work, ours] : g_pascal) {
        const auto lua = g_lua.find(work);
        if (lua == g_lua.end() || lua->second.runs == 0)
            continue;
        std::printf("%-14s %12.2f %12.2f %12.2f\n", work.c_str(), ours.value() * 1e3,
                    lua->second.value() * 1e3, ours.value() / lua->second.value());
    }
    benchmark::Shutdown();
    return 0;
}
