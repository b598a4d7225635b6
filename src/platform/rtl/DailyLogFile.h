#pragma once
// Daily trace files: each call appends one line at once to <folder>/LogYYYYMMDD.log, so a
// trace survives a crash line by line. The client's logger and the server's log write
// through it. Log() may be called from any thread.

#include <QDate>
#include <QDateTime>
#include <QMutex>
#include <QString>

#include <functional>

namespace rtl {

class TDailyLogFile
{
public:
    explicit TDailyLogFile(const QString& folder);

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

} // namespace rtl
