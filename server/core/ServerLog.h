#pragma once
// The server's log: what a client sent is cut and kept on one line before it is logged, and
// the log file turns over every day (the client's daily trace files, LogYYYYMMDD.log) and
// again within a day when it grows past a size.

#include <QDateTime>
#include <QString>

#include <functional>

namespace rtl {
class TDailyLogFile;
}

namespace ozyserver {

// A value from a client as it may appear in a log line: control characters (line breaks
// among them, which could forge lines) become spaces, and text past maxLength is cut with
// a note of the full length.
QString LogField(const QString& value, int maxLength = 64);

// A line with the insurance platform's key masked: the value after "cainfo" (a JSON member
// or a key=value pair, in any case) becomes ***. Write masks every line with it.
QString MaskSecrets(const QString& line);

class ServerLog
{
public:
    // Files go to folder; a day's file that passes maxBytes is moved aside to
    // LogYYYYMMDD.1.log, .2.log, ... and a new one begun.
    ServerLog(const QString& folder, qint64 maxBytes);
    ~ServerLog();
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    void Write(const QString& text, int level);
    QString CurrentFile() const;
    // Tests date the lines themselves.
    void SetClock(std::function<QDateTime()> now);

    // Sends Qt's messages (qInfo, qWarning, ...) of the whole process to this log until it is
    // destroyed.
    void Install();

private:
    rtl::TDailyLogFile* m_logger;
    const qint64 m_maxBytes;
    bool m_installed = false;
};

} // namespace ozyserver
