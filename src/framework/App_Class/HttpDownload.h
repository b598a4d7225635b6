#pragma once
// Downloads over HTTP: a synchronous GET (HttpGet), the worker thread that downloads one file
// (THttpDownloadThread) and a picture download (DownloadImage). Only http and https URLs are
// accepted, redirects included; a download that fails leaves nothing half-written behind.

#include "platform/rtl/Exceptions.h"

#include <QImage>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QUrl>

class QIODevice;
class TLogger;

namespace rtl {
RTL_DECLARE_EXCEPTION(EHttpDownloadError, Exception)
}
using rtl::EHttpDownloadError;

// Settings (AppCore's shared configuration): section "Download", key "ConnectTimeout", in
// milliseconds; 10000 when absent or not positive. A download with no byte moving for that
// long (connecting included) fails.
int DownloadConnectTimeoutMs();

// Empty when the URL may be downloaded (http or https with a host), otherwise the reason.
QString DownloadUrlError(const QUrl& AUrl);
// Empty when AFileName, after resolving links, lies inside the application's temporary, image
// or data folder (an existing folder), otherwise the reason.
QString DownloadTargetError(const QString& AFileName);

// GET of AUrl written into ASink as it arrives, on the calling thread (a local event loop
// that leaves user input alone). At most AMaxBytes are taken (-1: no limit). Raises
// EHttpDownloadError for a refused URL, a connection or HTTP failure, a timeout, a reply
// over the limit or a sink that cannot be written; ASink may then hold part of the reply.
void HttpGet(const QUrl& AUrl, QIODevice& ASink, int AConnectTimeoutMs, qint64 AMaxBytes = -1);

// Downloads Url into FileName on a thread of its own, started by the constructor; its
// creator waits for it and frees it. The reply goes to a temporary file beside FileName that
// replaces it only when the whole reply arrived, so a failure leaves FileName as it was. A
// failure is written to the application log as an error and reported by Failed(),
// ErrorMessage() and the DownloadFailed signal.
class THttpDownloadThread : public QThread
{
    Q_OBJECT
public:
    // The URL and target are checked here, on the creator's thread; the progress handle is
    // kept for callers that pass one and not used by the download. AStartNow false leaves
    // the start to the caller (who connects to DownloadFailed first).
    THttpDownloadThread(const QString& Url, const QString& FileName, quintptr PrograssHandle = 0,
                        bool AStartNow = true);
    ~THttpDownloadThread() override; // waits for the download to end

    QString Url() const { return m_url; }
    QString FileName() const { return m_fileName; }
    quintptr ProgressHandle() const { return m_progressHandle; }
    // Meaningful once the thread has finished.
    bool Failed() const;
    QString ErrorMessage() const;

Q_SIGNALS:
    // Emitted on the worker thread before it ends.
    void DownloadFailed(const QString& message);

protected:
    void run() override;

private:
    void Fail(const QString& message);

    const QString m_url;
    const QString m_fileName;
    const quintptr m_progressHandle;
    QString m_precheckError; // found before start
    int m_timeoutMs = 10000;
    TLogger* m_logger = nullptr;
    mutable QMutex m_lock;
    bool m_failed = false;
    QString m_errorMessage;
};

// The most a picture download takes.
constexpr qint64 kMaxDownloadImageBytes = 64 * 1024 * 1024;
// GET of URL into memory (failures raise EHttpDownloadError), read as a picture; a null
// image when the reply is no readable picture (a text page, for instance).
QImage DownloadImage(const QString& URL);
