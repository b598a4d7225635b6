// Program start to the login form shown: the client runs offscreen from a throw-away
// installation, the login is cancelled at once, and the time is read from the program's own
// trace file (the "程序启动" and "登录窗口显示" lines, in milliseconds). Each iteration is one
// start of the program; the reported time is that interval, not the process's whole life.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The interval of the last start recorded in the trace, in seconds; negative when missing.
double LastStartToLoginForm(const QString& traceFile)
{
    QFile f(traceFile);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    QDateTime start, shown;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"))) {
        const QString time = line.section(QLatin1Char('\t'), 0, 0);
        const QString text = line.section(QLatin1Char('\t'), 2);
        const QDateTime at = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        if (text == QStringLiteral("程序启动")) {
            start = at;
            shown = {};
        } else if (text == QStringLiteral("登录窗口显示")) {
            shown = at;
        }
    }
    if (!start.isValid() || !shown.isValid())
        return -1;
    return start.msecsTo(shown) / 1000.0;
}

void BM_ProgramStartToLoginForm(benchmark::State& state)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/bin"));
    const QString program = dir.path() + QStringLiteral("/bin/ozy");
    if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/ozy"), program)) {
        state.SkipWithError("the client program is not built");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OZY_LOGIN_FROM_STDIN"), QStringLiteral("1"));
    for (auto _ : state) {
        QProcess ozy;
        ozy.setProcessEnvironment(env);
        ozy.start(program, {});
        ozy.write("cancel\n");
        ozy.closeWriteChannel();
        if (!ozy.waitForFinished(120000) || ozy.exitCode() != 0) {
            state.SkipWithError("the program did not end cleanly");
            return;
        }
        const QString trace = dir.path() + QStringLiteral("/log/Log") +
                              QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                              QStringLiteral(".log");
        const double seconds = LastStartToLoginForm(trace);
        if (seconds < 0) {
            state.SkipWithError("no start or login form in the trace");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ProgramStartToLoginForm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
