/*
 * Writes server log lines through a daily log file, masking the cainfo value in each line and
 * moving a day's file aside once it reaches the size limit. Install routes every Qt message of the
 * process to one ServerLog through a process-wide pointer, which the destructor clears again.
 */
#include "core/ServerLog.h"

#include "platform/rtl/DailyLogFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>

namespace ozyserver {

namespace {

std::atomic<ServerLog*> g_installed{nullptr};

int LevelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 0;
    case QtInfoMsg:
        return 1;
    case QtWarningMsg:
        return 2;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        return 4;
    }
    // Any other message type is logged at info level.
    return 1;
}

void ToInstalledLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    ServerLog* log = g_installed.load();
    if (!log)
        return;
    // Messages without a category carry "default" and get no prefix; others read e.g.
    // "ozy.server.report: report ...".
    const QString category = context.category && qstrcmp(context.category, "default") != 0
                                 ? QString::fromLatin1(context.category) + QStringLiteral(": ")
                                 : QString();
    log->Write(category + message, LevelOf(type));
}

} // namespace

QString LogField(const QString& value, int maxLength)
{
    QString out = value.left(maxLength);
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    // Measured on the original: a 100-character value at the default 64 keeps 64 characters plus
    // "...(100 characters)".
    if (value.size() > maxLength)
        out += QStringLiteral("...(%1 characters)").arg(value.size());
    return out;
}

QString MaskSecrets(const QString& line)
{
    // A cheap test first, as case-insensitive as the pattern, so most lines pass through
    // unchanged.
    if (!line.contains(QLatin1String("cainfo"), Qt::CaseInsensitive))
        return line;
    // Group 2 is the value: a quoted string with escapes, or text up to whitespace, comma,
    // semicolon, &, | or }; e.g. {"cainfo": "k"} becomes {"cainfo": "***"} and cainfo=k&x=1
    // becomes cainfo=***&x=1.
    static const QRegularExpression secret(
        QStringLiteral(R"((cainfo"?\s*[:=]\s*)("(?:[^"\\]|\\.)*"|[^\s,;&|}]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    for (auto it = secret.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += line.mid(from, m.capturedStart(2) - from);
        out += m.captured(2).startsWith(QLatin1Char('"')) ? QStringLiteral("\"***\"") : QStringLiteral("***");
        from = m.capturedEnd(2);
    }
    return out + line.mid(from);
}

ServerLog::ServerLog(const QString& folder, qint64 maxBytes)
    : m_logger(new rtl::TDailyLogFile(folder)), m_maxBytes(maxBytes)
{
}

ServerLog::~ServerLog()
{
    if (m_installed) {
        ServerLog* self = this;
        // The pointer is cleared before m_logger is deleted, so the handler stops reaching this
        // log first.
        g_installed.compare_exchange_strong(self, nullptr);
        qInstallMessageHandler(nullptr);
    }
    delete m_logger;
}

void ServerLog::SetClock(std::function<QDateTime()> now)
{
    m_logger->Clock = std::move(now);
}

QString ServerLog::CurrentFile() const
{
    return m_logger->FileNameFor(m_logger->Clock().date());
}

void ServerLog::Write(const QString& text, int level)
{
    m_logger->Lock();
    // Lock and Unlock pair by hand; the catch-all keeps Unlock reached whatever rotation or
    // logging throws.
    try {
        const QString file = CurrentFile();
        if (m_maxBytes > 0 && QFileInfo(file).size() >= m_maxBytes) {
            QString base = file;
            base.chop(4); // ".log"
            // Takes the first free number: with .1.log and .2.log present, the full file becomes
            // .3.log.
            int n = 1;
            while (QFile::exists(base + QStringLiteral(".%1.log").arg(n)))
                ++n;
            QFile::rename(file, base + QStringLiteral(".%1.log").arg(n));
        }
        m_logger->Log(MaskSecrets(text), level);
    } catch (...) {
        // A log line is never worth failing the call that wrote it.
    }
    m_logger->Unlock();
}

void ServerLog::Install()
{
    // Set before the handler is installed, so the handler finds the log from its first message.
    g_installed = this;
    m_installed = true;
    qInstallMessageHandler(ToInstalledLog);
}

} // namespace ozyserver
