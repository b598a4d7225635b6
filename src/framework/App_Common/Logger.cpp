#include "framework/App_Common/Logger.h"

#include "framework/App_Common/AppCore.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char* const kLogTypeNames[] = {"调试", "消息", "警告", "错误"};
const char* const kLogTypeImageNames[] = {"debug", "info", "warning", "error"};

bool ValidType(TLogType type)
{
    return int(type) >= 0 && int(type) < 4;
}

// Logging must not fail because of the value it was handed: a value without a text
// form is logged by its type name.
QString ValueText(const rtl::Variant& value)
{
    try {
        return rtl::VarToStr(value);
    } catch (...) {
        // no text form: the type name below
    }
    try {
        return rtl::VarTypeAsText(value);
    } catch (...) {
        // an unknown type: Qt's own name for it
    }
    return QString::fromLatin1(value.typeName());
}

void MakeFolderOf(const QString& fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
}

} // namespace

QString LogTypeName(TLogType type)
{
    return ValidType(type) ? QString::fromUtf8(kLogTypeNames[type]) : QString::number(int(type));
}

QString LogTypeImageName(TLogType type)
{
    return ValidType(type) ? QString::fromLatin1(kLogTypeImageNames[type]) : QString();
}

QString FormatLogLine(const QDateTime& time, TLogType type, int code, const QString& text)
{
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char(' ') + LogTypeName(type) +
           QLatin1Char(' ') + QString::number(code) + QLatin1Char(' ') + text;
}

// --- TLogInfo ---

int TLogInfo::AddRef()
{
    return ++m_refCount;
}

int TLogInfo::ReleaseRef()
{
    const int count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

void TLogInfo::Assign(const TLogInfo& other)
{
    Time = other.Time;
    LogType = other.LogType;
    Code = other.Code;
    Text = other.Text;
}

// --- TLogger ---

TLogger::TLogger()
{
    // The log folder exists from the start: the daily trace files share it and do not
    // wait for the first flush of this log.
    if (AppCore && !AppCore->LogFileName().isEmpty())
        MakeFolderOf(AppCore->LogFileName());
}

TLogger::~TLogger() = default;

QString TLogger::FlushFileName() const
{
    if (!m_fileName.isEmpty())
        return m_fileName;
    return AppCore ? AppCore->LogFileName() : QString();
}

void TLogger::Write(const rtl::Variant& value, TLogType type, int code)
{
    QMutexLocker locker(&m_lock);
    try {
        m_time = QDateTime::currentDateTime();
        m_logType = type;
        m_code = code;
        m_text = ValueText(value);

        if (m_enabled && int(type) >= m_logLevel)
            m_logList.Add(FormatLogLine(m_time, type, code, m_text));

        if (m_maxCount > 0 && m_logList.Count() >= m_maxCount) {
            const QString fileName = FlushFileName();
            if (!fileName.isEmpty())
                SaveLog(fileName);
        }

        // Subscribers hear every entry, whatever Enabled and LogLevel say, but only while
        // the application runs.
        if (AppCore && AppCore->State() == asRunning) {
            auto* info = new TLogInfo;
            info->Time = m_time;
            info->LogType = m_logType;
            info->Code = m_code;
            info->Text = m_text;
            info->AddRef();
            try {
                m_logSubject.Notify(info);
            } catch (...) {
                // A failing subscriber must not turn a log call into a failure.
            }
            info->ReleaseRef();
        }
    } catch (...) {
        // A log call never fails its caller; the entry is lost at worst.
    }
}

void TLogger::WriteFmt(const QString& format, const rtl::VariantArray& values, TLogType type, int code)
{
    QString text;
    try {
        text = rtl::Format(format, values);
    } catch (...) {
        text = format; // keep the entry even when the caller's format does not fit
    }
    Write(text, type, code);
}

void TLogger::SaveLog(const QString& fileName)
{
    QMutexLocker locker(&m_lock);
    try {
        const QString current = fileName + QStringLiteral("0.log");
        MakeFolderOf(current);

        QFile file(current);
        QIODevice::OpenMode mode = QIODevice::WriteOnly;
        mode |= (!m_rewrite && file.exists()) ? QIODevice::Append : QIODevice::Truncate;
        if (!file.open(mode))
            return; // the lines wait for the next flush

        QByteArray data;
        for (int i = 0; i < m_logList.Count(); ++i) {
            data += m_logList.Strings(i).toUtf8();
            data += "\r\n";
        }
        if (file.write(data) != data.size())
            return;
        m_logList.Clear();

        const qint64 size = file.size();
        file.close();
        if (size > m_logFileMaxSize)
            Rotate(fileName, 0);
    } catch (...) {
        // Saving is best effort: lines not written wait for the next flush.
    }
}

void TLogger::Rotate(const QString& baseName, int n)
{
    // File n moves to n + 1 after the higher ones have made room; the highest is dropped.
    // Done from the top down instead of recursively, so a large LogFileMaxCount cannot
    // exhaust the stack.
    auto name = [&](int i) -> QString { return baseName + QString::number(i) + QStringLiteral(".log"); };
    const int top = std::max(n, m_logFileMaxCount);
    QFile::remove(name(top));
    for (int i = top - 1; i >= n; --i) {
        if (QFile::exists(name(i)))
            QFile::rename(name(i), name(i + 1));
    }
}

void TLogger::LoadState(rtl::TIniFile* iniFile)
{
    if (!iniFile)
        return;
    QMutexLocker locker(&m_lock);
    const QString section = SectionName();
    m_maxCount = iniFile->ReadInteger(section, QStringLiteral("MaxCount"), m_maxCount);
    m_logFileMaxCount = iniFile->ReadInteger(section, QStringLiteral("LogFileMaxCount"), m_logFileMaxCount);
    m_logFileMaxSize = rtl::StrToInt64Def(
        iniFile->ReadString(section, QStringLiteral("LogFileMaxSize"), QString::number(m_logFileMaxSize)),
        m_logFileMaxSize);
    m_enabled = iniFile->ReadBool(section, QStringLiteral("Enabled"), true);
    m_rewrite = iniFile->ReadBool(section, QStringLiteral("Rewrite"), false);
    m_logLevel = iniFile->ReadInteger(section, QStringLiteral("LogLevel"), 1);
}

void TLogger::SaveState(rtl::TIniFile* iniFile)
{
    if (!iniFile)
        return;
    QMutexLocker locker(&m_lock);
    const QString section = SectionName();
    iniFile->BeginUpdate();
    try {
        iniFile->WriteInteger(section, QStringLiteral("MaxCount"), m_maxCount);
        iniFile->WriteInteger(section, QStringLiteral("LogFileMaxCount"), m_logFileMaxCount);
        iniFile->WriteString(section, QStringLiteral("LogFileMaxSize"), QString::number(m_logFileMaxSize));
        iniFile->WriteBool(section, QStringLiteral("Enabled"), m_enabled);
        iniFile->WriteBool(section, QStringLiteral("Rewrite"), m_rewrite);
        iniFile->WriteInteger(section, QStringLiteral("LogLevel"), m_logLevel);
    } catch (...) {
        iniFile->EndUpdate();
        throw;
    }
    iniFile->EndUpdate();
}

#define OZY_LOGGER_PROPERTY(Type, Getter, Setter, member)                                                    \
    Type TLogger::Getter() const                                                                             \
    {                                                                                                        \
        QMutexLocker locker(&m_lock);                                                                        \
        return member;                                                                                       \
    }                                                                                                        \
    void TLogger::Setter(Type v)                                                                             \
    {                                                                                                        \
        QMutexLocker locker(&m_lock);                                                                        \
        member = v;                                                                                          \
    }

OZY_LOGGER_PROPERTY(int, MaxCount, SetMaxCount, m_maxCount)
OZY_LOGGER_PROPERTY(int, LogFileMaxCount, SetLogFileMaxCount, m_logFileMaxCount)
OZY_LOGGER_PROPERTY(qint64, LogFileMaxSize, SetLogFileMaxSize, m_logFileMaxSize)
OZY_LOGGER_PROPERTY(bool, Enabled, SetEnabled, m_enabled)
OZY_LOGGER_PROPERTY(bool, Rewrite, SetRewrite, m_rewrite)
OZY_LOGGER_PROPERTY(int, LogLevel, SetLogLevel, m_logLevel)
#undef OZY_LOGGER_PROPERTY

QString TLogger::FileName() const
{
    QMutexLocker locker(&m_lock);
    return m_fileName;
}

void TLogger::SetFileName(const QString& baseName)
{
    QMutexLocker locker(&m_lock);
    m_fileName = baseName;
}

QDateTime TLogger::Time() const
{
    QMutexLocker locker(&m_lock);
    return m_time;
}

TLogType TLogger::LogType() const
{
    QMutexLocker locker(&m_lock);
    return m_logType;
}

int TLogger::Code() const
{
    QMutexLocker locker(&m_lock);
    return m_code;
}

QString TLogger::Text() const
{
    QMutexLocker locker(&m_lock);
    return m_text;
}
