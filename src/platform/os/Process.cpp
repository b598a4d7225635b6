/*
 * Implements the system process runner on Linux with QProcess, the /proc file system and POSIX
 * signals. Each detached start records the child's PID with its start time, read from
 * /proc/<pid>/stat, in a mutex-guarded hash. Terminate consumes that record and sends a signal
 * only while the live process at that PID still shows the same start time. IsRunning and the
 * polling in WaitGone read the same stat file and count zombie and dead states as ended.
 * ProcessRunner returns this static runner unless SetProcessRunner installed another.
 */
#include "platform/os/Process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QThread>

#include <signal.h>
#include <sys/types.h>

namespace os {

IProcessRunner::~IProcessRunner() = default;

namespace {

struct TProcStat
{
    bool Exists = false;
    char State = 0;
    QByteArray StartTicks; // field 22 of /proc/<pid>/stat: when the process started
};

TProcStat ReadProcStat(qint64 APid)
{
    TProcStat st;
    QFile f(QStringLiteral("/proc/%1/stat").arg(APid));
    if (!f.open(QIODevice::ReadOnly))
        return st;
    const QByteArray line = f.readAll();
    // The command name (field 2) is in parentheses and may hold spaces: fields follow the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return st;
    // Skipping ") " puts field 3 (the state) at index 0, so index n holds field n+3; fewer than 20
    // pieces means field 22 is missing and the result stays Exists false.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return st;
    st.Exists = true;
    st.State = fields[0].isEmpty() ? 0 : fields[0][0];
    st.StartTicks = fields[19]; // field 22 counted from 1, here from field 3
    return st;
}

bool Alive(const TProcStat& AStat)
{
    // Z (zombie) and X (dead) entries still have a /proc entry but no longer run, so they count as
    // gone.
    return AStat.Exists && AStat.State != 'Z' && AStat.State != 'X';
}

class TSystemRunner : public IProcessRunner
{
public:
    int RunAndWait(const QString& AProgram, const QStringList& AArguments, TShowMode AShow) override
    {
        QProcess p;
        if (AShow == TShowMode::Normal)
            p.setProcessChannelMode(QProcess::ForwardedChannels);
        else {
            p.setStandardInputFile(QProcess::nullDevice());
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
        }
        p.start(AProgram, AArguments);
        if (!p.waitForStarted(-1))
            return -1;
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit)
            return -1;
        return p.exitCode();
    }

    qint64 StartDetached(const QString& AProgram, const QStringList& AArguments) override
    {
        QProcess p;
        p.setProgram(AProgram);
        p.setArguments(AArguments);
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        qint64 pid = 0;
        if (!p.startDetached(&pid) || pid <= 0)
            return 0;
        const TProcStat st = ReadProcStat(pid);
        QMutexLocker lock(&m_mutex);
        // The start time is stored with the PID so that Terminate can tell this child apart from a
        // later process that reuses the number.
        m_ours.insert(pid, st.StartTicks);
        return pid;
    }

    bool Terminate(qint64 AProcessID) override
    {
        QByteArray started;
        {
            QMutexLocker lock(&m_mutex);
            auto it = m_ours.find(AProcessID);
            if (it == m_ours.end())
                return false;
            started = it.value();
            // The record is erased before any signal, so a second Terminate of the same ID finds
            // nothing and gives false.
            m_ours.erase(it);
        }
        TProcStat st = ReadProcStat(AProcessID);
        if (!Alive(st) || st.StartTicks != started)
            return true; // ours ended by itself; the ID may now be someone else's: left alone
        ::kill(static_cast<pid_t>(AProcessID), SIGTERM);
        // SIGTERM first gives the program up to 2000 ms to exit; the stat is read again before
        // SIGKILL because the PID may have been reused while waiting.
        if (WaitGone(AProcessID, 2000))
            return true;
        st = ReadProcStat(AProcessID);
        if (Alive(st) && st.StartTicks == started)
            ::kill(static_cast<pid_t>(AProcessID), SIGKILL);
        return WaitGone(AProcessID, 2000);
    }

    bool IsRunning(qint64 AProcessID) const override
    {
        return AProcessID > 0 && Alive(ReadProcStat(AProcessID));
    }

private:
    bool WaitGone(qint64 APid, int AMs) const
    {
        QElapsedTimer t;
        t.start();
        // Polls /proc every 10 ms until the process is gone or more than AMs milliseconds have
        // passed.
        while (IsRunning(APid)) {
            if (t.elapsed() > AMs)
                return false;
            QThread::msleep(10);
        }
        return true;
    }

    QMutex m_mutex;
    QHash<qint64, QByteArray> m_ours;
};

TSystemRunner& SystemRunner()
{
    static TSystemRunner runner;
    return runner;
}

IProcessRunner* g_runner = nullptr;

} // namespace

IProcessRunner& ProcessRunner()
{
    return g_runner ? *g_runner : SystemRunner();
}

void SetProcessRunner(IProcessRunner* ARunner)
{
    g_runner = ARunner;
}

} // namespace os
