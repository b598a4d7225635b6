#include "platform/rtl/DailyLogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rtl {

TDailyLogFile::TDailyLogFile(const QString& folder) : Clock([] { return QDateTime::currentDateTime(); })
{
    m_folder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString TDailyLogFile::FolderForProgram(const QString& programPath)
{
    // Computed from the path alone: changing the process's current folder would race
    // with every other thread that opens a relative path.
    const QString programDir = QFileInfo(programPath).absolutePath();
    QString parent = QFileInfo(programDir).path(); // "/" stays "/", as going up from the root does
    if (parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    return parent + QStringLiteral("/log/");
}

QString TDailyLogFile::LevelName(int level)
{
    static const char* const names[] = {"Debug", "Info", "Warn", "Error", "Fatal"};
    if (level >= 0 && level < 5)
        return QLatin1String(names[level]);
    return QString::number(level);
}

QString TDailyLogFile::FileNameFor(const QDate& date) const
{
    return m_folder + QStringLiteral("Log") + date.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".log");
}

void TDailyLogFile::Log(const QString& text, int level)
{
    QMutexLocker locker(&m_lock);
    try {
        const QDateTime now = Clock ? Clock() : QDateTime::currentDateTime();
        const QString line = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + QLatin1Char('\t') +
                             LevelName(level) + QLatin1Char('\t') + text + QStringLiteral("\r\n");
        // A fresh installation has no log folder yet; without it the line would be lost.
        if (!QFileInfo::exists(m_folder))
            QDir().mkpath(m_folder);
        QFile file(FileNameFor(now.date()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.write(line.toUtf8());
        file.close();
    } catch (...) {
        // A trace line is never worth failing the caller.
    }
}

} // namespace rtl
