/*
 * Creates a single process-wide daily-log writer, with its folder derived from the running
 * program's path. LoggerImpl creates it on first use under a mutex, and InitializeApp_LoggerImpl
 * forces that creation. FinalizeApp_LoggerImpl deletes it and clears the pointer, so a later
 * LoggerImpl call builds a new one.
 */
#include "framework/App_LoggerImpl/LoggerImpl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {

QString ProgramPath()
{
    // The kernel's link names the running image even before an application object exists.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // An empty link target falls back to the application's path, and that fallback is empty while
    // no application object exists.
    if (!exe.isEmpty())
        return exe;
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QMutex g_instanceLock;
TLoggerImpl* g_instance = nullptr;

} // namespace

TLoggerImpl::TLoggerImpl(QObject* owner) : TLoggerImpl(FolderForProgram(ProgramPath()), owner) {}

TLoggerImpl::TLoggerImpl(const QString& folder, QObject* owner) : QObject(owner), rtl::TDailyLogFile(folder)
{
}

TLoggerImpl* LoggerImpl()
{
    QMutexLocker locker(&g_instanceLock);
    if (!g_instance)
        g_instance = new TLoggerImpl();
    return g_instance;
}

void InitializeApp_LoggerImpl()
{
    LoggerImpl();
}

void FinalizeApp_LoggerImpl()
{
    QMutexLocker locker(&g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}
