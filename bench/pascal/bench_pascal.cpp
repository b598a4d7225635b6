// Script engine against Lua 5.4 on the same work, in the same run: recursive fib(27), a
// 10-million-iteration integer loop and a string-building loop; plus the compile time of a
// 5,000-line script. Both sides are timed by process CPU time, so a loaded machine does not favour
// either: our engine by the CPU clock of this process around each call, Lua (`lua5.4 -e`, a child
// process) by the CPU time the kernel reports for the child, less the CPU time of a child that only
// starts and loads the same functions. The closing table runs the two sides in turns, one run each
// per round, so both meet the same load, and compares the medians (ours / Lua).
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

// CPU seconds of one call of a script routine; negative when the result is wrong.
double pascalRunSeconds(const char* fn, int arg, int expected)
{
    pascal::Program& p = program();
    const double start = processCpuSeconds();
    const int r = p.Call(QString::fromLatin1(fn), {arg}).toInt();
    const double seconds = processCpuSeconds() - start;
    return r == expected ? seconds : -1;
}

void runPascal(benchmark::State& state, const char* fn, int arg, int expected)
{
    for (auto _ : state) {
        const double seconds = pascalRunSeconds(fn, arg, expected);
        if (seconds < 0) {
            state.SkipWithError("wrong result");
            return;
        }
        state.SetIterationTime(seconds);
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

std::string luaPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("lua5.4")).toStdString();
}

// CPU seconds of one Lua run of the work, its start-up taken off; negative when it failed.
double luaRunSeconds(const std::string& lua, const char* call, const char* expected)
{
    const LuaRun run = runLuaChunk(lua, QByteArray(kLuaPrelude) + "print(" + call + ")");
    if (run.cpuSeconds < 0 || run.output != QByteArray(expected) + "\n")
        return -1;
    return std::max(run.cpuSeconds - luaStartupSeconds(lua), 1e-6);
}

void runLua(benchmark::State& state, const char* call, const char* expected)
{
    const std::string lua = luaPath();
    if (lua.empty()) {
        state.SkipWithError("lua5.4 is not installed");
        return;
    }
    for (auto _ : state) {
        const double seconds = luaRunSeconds(lua, call, expected);
        if (seconds < 0) {
            state.SkipWithError("lua failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// The same work on both sides: our routine and argument, the Lua call, the expected result.
struct Work
{
    const char* name;
    const char* fn;
    int arg;
    int expected;
    const char* luaCall;
    const char* luaExpected;
};
const Work kFib{"fib(27)", "Fib", 27, 196418, "fib(27)", "196418"};
const Work kLoop{"loop 10M", "Loop", 10000000, 435, "loop(10000000)", "435"};
const Work kStrings{"string build", "Build", kStringN, kStringN, "build(20000)", "20000"};

void BM_Pascal_Fib27(benchmark::State& s)
{
    runPascal(s, kFib.fn, kFib.arg, kFib.expected);
}
void BM_Lua_Fib27(benchmark::State& s)
{
    runLua(s, kFib.luaCall, kFib.luaExpected);
}
void BM_Pascal_Loop10M(benchmark::State& s)
{
    runPascal(s, kLoop.fn, kLoop.arg, kLoop.expected);
}
void BM_Lua_Loop10M(benchmark::State& s)
{
    runLua(s, kLoop.luaCall, kLoop.luaExpected);
}
void BM_Pascal_StringBuild(benchmark::State& s)
{
    runPascal(s, kStrings.fn, kStrings.arg, kStrings.expected);
}
void BM_Lua_StringBuild(benchmark::State& s)
{
    runLua(s, kStrings.luaCall, kStrings.luaExpected);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Rounds of one run on each side in turn: a load that comes and goes falls on both alike. The
// median and the least of each side; on a busy machine the least is the steadier of the two.
void printSideBySide(int rounds)
{
    const std::string lua = luaPath();
    std::printf("\nCPU time of %d rounds taken in turns (%ld cores), ms\n", rounds,
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-14s %9s %9s %7s %9s %9s %7s\n", "work", "ours med", "Lua med", "ratio", "ours min",
                "Lua min", "ratio");
    if (lua.empty()) {
        std::printf("lua5.4 is not installed\n");
        return;
    }
    for (const Work* w : {&kFib, &kLoop, &kStrings}) {
        std::vector<double> ours, theirs;
        for (int k = 0; k < rounds; ++k) {
            ours.push_back(pascalRunSeconds(w->fn, w->arg, w->expected));
            theirs.push_back(luaRunSeconds(lua, w->luaCall, w->luaExpected));
        }
        if (*std::min_element(ours.begin(), ours.end()) < 0 ||
            *std::min_element(theirs.begin(), theirs.end()) < 0) {
            std::printf("%-14s wrong result\n", w->name);
            continue;
        }
        const double a = median(ours), b = median(theirs);
        const double c = *std::min_element(ours.begin(), ours.end());
        const double d = *std::min_element(theirs.begin(), theirs.end());
        std::printf("%-14s %9.2f %9.2f %7.2f %9.2f %9.2f %7.2f\n", w->name, a * 1e3, b * 1e3, a / b, c * 1e3,
                    d * 1e3, c / d);
    }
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
    printSideBySide(21);
    benchmark::Shutdown();
    return 0;
}
