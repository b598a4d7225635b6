#pragma once
// The application log: entries (time, type, code, text) kept as lines in memory,
// appended to rotating files in batches, and announced to subscribers while the
// application runs. Write() may be called from any thread.

#include "framework/App_Common/Subject.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>

#include <atomic>

enum TLogType { mtDebug = 0, mtInfo = 1, mtWarning = 2, mtError = 3 };

// Level names used in log lines: "调试", "消息", "警告", "错误".
QString LogTypeName(TLogType type);
// Image names the status bar shows: "debug", "info", "warning", "error".
QString LogTypeImageName(TLogType type);

// One announced entry; reference counted so a record posted to a window outlives
// the announcement. It is the sender of the LogSubject notification.
class TLogInfo : public QObject
{
    Q_OBJECT
public:
    TLogInfo() = default;
    int AddRef();
    int ReleaseRef(); // deletes the record when the count reaches 0
    void Assign(const TLogInfo& other);

    QDateTime Time;
    TLogType LogType = mtInfo;
    int Code = 0;
    QString Text;

private:
    std::atomic<int> m_refCount{0};
};

// "YYYY-MM-DD hh:mm:ss <type name> <code> <text>"
QString FormatLogLine(const QDateTime& time, TLogType type, int code, const QString& text);

class TLogger
{
public:
    TLogger();
    ~TLogger();
    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

    void Write(const rtl::Variant& value, TLogType type, int code);
    void WriteFmt(const QString& format, const rtl::VariantArray& values, TLogType type, int code);
    void SaveLog(const QString& fileName);
    void LoadState(rtl::TIniFile* iniFile);
    void SaveState(rtl::TIniFile* iniFile);

    int MaxCount() const;
    void SetMaxCount(int v);
    int LogFileMaxCount() const;
    void SetLogFileMaxCount(int v);
    qint64 LogFileMaxSize() const;
    void SetLogFileMaxSize(qint64 v);
    bool Enabled() const;
    void SetEnabled(bool v);
    bool Rewrite() const;
    void SetRewrite(bool v);
    int LogLevel() const;
    void SetLogLevel(int v);

    // Lines not yet flushed; read it only while holding the lock.
    rtl::TStringList& LogList() { return m_logList; }
    QRecursiveMutex& LogCriticalSection() { return m_lock; }
    TSubject* LogSubject() { return &m_logSubject; }

    QDateTime Time() const;
    TLogType LogType() const;
    int Code() const;
    QString Text() const;
    QString SectionName() const { return QStringLiteral("Logger"); }

    // Base name used when MaxCount lines force a flush; empty (the default) means
    // AppCore's LogFileName. Lets a tool or a test keep its files elsewhere.
    QString FileName() const;
    void SetFileName(const QString& baseName);

private:
    void Rotate(const QString& baseName, int n);
    QString FlushFileName() const;

    QString m_fileName;

    mutable QRecursiveMutex m_lock;
    rtl::TStringList m_logList;
    TSubject m_logSubject;
    int m_maxCount = 1000;
    int m_logFileMaxCount = 5;
    qint64 m_logFileMaxSize = 3145728;
    bool m_enabled = true;
    bool m_rewrite = false;
    int m_logLevel = 1;
    QDateTime m_time;
    TLogType m_logType = mtInfo;
    int m_code = 0;
    QString m_text;
};
