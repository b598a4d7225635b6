#pragma once
// Programs started by the client: started and waited for, or started detached and hidden and
// later ended.
//
// Contract:
// - RunAndWait starts the program with its arguments as they are (no shell), waits without
//   limit and gives its exit code; -1 when it could not be started or did not end by itself
//   (a crash, a signal).
// - StartDetached starts it hidden (no window, no console, standard channels on the null
//   device), not waited for; gives its process ID, 0 when it could not be started.
// - Terminate ends a process only when this runner started it detached and it is still that
//   process (an ID reused by another process since is left alone): true when it was ours and
//   runs no more, also when it had ended by itself. Every other ID, a foreign process of the
//   same program included, is left alone and gives false; so does an ID already ended once. Ending by program
//   name, which would also end another user's copy, is deliberately not offered.
// The runner is replaceable (SetProcessRunner), so callers' tests can record what would start.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace os {

enum class TShowMode { Hidden, Normal };

class IProcessRunner
{
public:
    virtual ~IProcessRunner();
    virtual int RunAndWait(const QString& AProgram, const QStringList& AArguments, TShowMode AShow) = 0;
    virtual qint64 StartDetached(const QString& AProgram, const QStringList& AArguments) = 0;
    virtual bool Terminate(qint64 AProcessID) = 0;
    // Whether the process of that ID runs (a finished one not yet reaped does not).
    virtual bool IsRunning(qint64 AProcessID) const = 0;
};

// The current runner: the system's unless replaced.
IProcessRunner& ProcessRunner();
// Replaces the runner (the caller keeps it alive while set); nullptr restores the system's.
void SetProcessRunner(IProcessRunner* ARunner);

} // namespace os
