#pragma once
// Daily trace files: each call appends one line at once to <log folder>/LogYYYYMMDD.log,
// so a trace survives a crash line by line. Independent of the application core: the
// folder is worked out from the program's own path. Log() may be called from any thread.

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>

class TLoggerImpl : public QObject
{
    Q_OBJECT
public:
    // The folder beside the program's folder: <parent of the program's folder>/log/.
    explicit TLoggerImpl(QObject* owner = nullptr);
    // A logger writing into the given folder (tests, tools).
    TLoggerImpl(const QString& folder, QObject* owner);

    // One line: time, tab, level name, tab, text, CRLF. Failures are swallowed.
    void Log(const QString& text, int level);
    void Info(const QString& text) { Log(text, 1); }

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

    QString Folder() const { return m_folder; } // with a trailing '/'
    QString FileNameFor(const QDate& date) const;

    // The clock that dates each line and chooses the day's file; the local time by default.
    std::function<QDateTime()> Clock;

    // "Debug" "Info" "Warn" "Error" "Fatal" for 0..4; the number for any other level.
    static QString LevelName(int level);
    // <parent of the folder that holds programPath>/log/
    static QString FolderForProgram(const QString& programPath);

private:
    QString m_folder;
    QRecursiveMutex m_lock;
};

// The one instance, made on first use.
TLoggerImpl* LoggerImpl();

void InitializeApp_LoggerImpl();
void FinalizeApp_LoggerImpl();
