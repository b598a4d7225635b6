/*
 * Downloads over http or https. HttpGet runs a nested event loop around one reply, streams each
 * chunk into the caller's device and turns a refused redirect, a size overrun, a short write or a
 * network error into EHttpDownloadError. THttpDownloadThread checks the address and the target
 * file when it is constructed. Its run() writes through a QSaveFile limited to the free disk
 * space, and it records each failure under a mutex, then logs and signals it. DownloadImage reads
 * into memory with a fixed byte limit and decodes the result.
 */
#include "framework/App_Class/HttpDownload.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"

#include "platform/rtl/IniFile.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStorageInfo>

#include <memory>

namespace {

constexpr int kDefaultConnectTimeoutMs = 10000;

bool IsHttpScheme(const QUrl& AUrl)
{
    const QString scheme = AUrl.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The folder's path with links resolved; empty when it does not exist.
QString CanonicalFolder(const QString& APath)
{
    return QFileInfo(APath).canonicalFilePath();
}

bool IsInside(const QString& APath, const QString& AFolder)
{
    // The separator check keeps /data/app2 from counting as inside /data/app. An empty folder,
    // which means it does not exist, matches nothing.
    return !AFolder.isEmpty() && (APath == AFolder || APath.startsWith(AFolder + QLatin1Char('/')));
}

} // namespace

int DownloadConnectTimeoutMs()
{
    int value = kDefaultConnectTimeoutMs;
    if (AppCore && AppCore->Config())
        value = AppCore->Config()->ReadInteger(QStringLiteral("Download"), QStringLiteral("ConnectTimeout"),
                                               kDefaultConnectTimeoutMs);
    // A zero or negative configured value falls back to the default, so ConnectTimeout=0 gives
    // 10000.
    return value > 0 ? value : kDefaultConnectTimeoutMs;
}

QString DownloadUrlError(const QUrl& AUrl)
{
    if (!AUrl.isValid() || !IsHttpScheme(AUrl))
        return QStringLiteral("只能下载 http 或 https 地址: %1").arg(AUrl.toString());
    if (AUrl.host().isEmpty())
        return QStringLiteral("下载地址没有主机名: %1").arg(AUrl.toString());
    return {};
}

QString DownloadTargetError(const QString& AFileName)
{
    if (AFileName.isEmpty())
        return QStringLiteral("没有指定下载文件名");
    if (!AppCore)
        return QStringLiteral("下载文件必须位于程序的临时、图片或数据目录: %1").arg(AFileName);
    const QFileInfo info(AFileName);
    // The folder's links are resolved before comparing, so a path through a link counts by where
    // it really lands.
    const QString folder = CanonicalFolder(info.absolutePath());
    if (folder.isEmpty())
        return QStringLiteral("下载目录不存在: %1").arg(info.absolutePath());
    // An existing file may itself be a link: the file written is where it points.
    QString target = folder + QLatin1Char('/') + info.fileName();
    if (info.isSymLink() || info.exists()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty())
            target = resolved;
        else if (info.isSymLink())
            target = QFileInfo(info.symLinkTarget()).absoluteFilePath(); // a dangling link
    }
    for (const QString& allowed : {AppCore->TempPath(), AppCore->ImagePath(), AppCore->DataPath()}) {
        // Only paths strictly below one of the three folders pass; the folder itself is refused as
        // a target.
        if (IsInside(target, CanonicalFolder(allowed)) && target != CanonicalFolder(allowed))
            return {};
    }
    return QStringLiteral("下载文件必须位于程序的临时、图片或数据目录: %1").arg(AFileName);
}

void HttpGet(const QUrl& AUrl, QIODevice& ASink, int AConnectTimeoutMs, qint64 AMaxBytes)
{
    const QString urlError = DownloadUrlError(AUrl);
    if (!urlError.isEmpty())
        throw EHttpDownloadError(urlError);

    QNetworkAccessManager manager;
    QNetworkRequest request(AUrl);
    request.setTransferTimeout(AConnectTimeoutMs);
    // Each redirect is looked at below: only http(s), never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    // Declared after the manager, so the reply is deleted first on every exit, including throws.
    std::unique_ptr<QNetworkReply> owner(reply);

    QString failure;
    qint64 received = 0;
    // Keeps only the first failure message and aborts the reply, which ends the event loop below.
    auto fail = [&](const QString& message) {
        if (failure.isEmpty())
            failure = message;
        reply->abort();
    };
    auto take = [&] {
        // Nothing more is read once a failure is set or the aborted reply is closed.
        if (!failure.isEmpty() || !reply->isOpen())
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        received += chunk.size();
        // A negative AMaxBytes means no limit. The chunk is counted before it is written: with a
        // limit of 100 and 80 bytes already received, a 30-byte chunk gives 110 and fails without
        // reaching the sink.
        if (AMaxBytes >= 0 && received > AMaxBytes)
            return fail(QStringLiteral("下载内容超过 %1 字节: %2").arg(AMaxBytes).arg(AUrl.toString()));
        if (ASink.write(chunk) != chunk.size())
            return fail(QStringLiteral("下载内容写入失败(%1): %2").arg(ASink.errorString(), AUrl.toString()));
    };

    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& next) {
        // The comparison is against the first address, so an https start may only move to https,
        // while an http start may go to either.
        const bool downgrade = AUrl.scheme().toLower() == QLatin1String("https") &&
                               next.scheme().toLower() != QLatin1String("https");
        if (!DownloadUrlError(next).isEmpty() || downgrade)
            fail(QStringLiteral("下载地址被转向不允许的地址: %1").arg(next.toString()));
        else
            Q_EMIT reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // This rejects a download early from Content-Length, before any body is read; without the
        // header, only the running count applies.
        if (AMaxBytes >= 0 && length.isValid() && length.toLongLong() > AMaxBytes)
            fail(QStringLiteral("下载内容(%1 字节)超过 %2 字节: %3")
                     .arg(length.toLongLong())
                     .arg(AMaxBytes)
                     .arg(AUrl.toString()));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not quit the loop, so the loop runs only while the
    // reply is pending; user input is held back meanwhile.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Reads whatever arrived after the last readyRead.
    take();

    // A failure set here is reported before the reply's error, since the abort that follows it
    // also leaves an error on the reply.
    if (!failure.isEmpty())
        throw EHttpDownloadError(failure);
    if (reply->error() != QNetworkReply::NoError) {
        const QString reason = reply->error() == QNetworkReply::OperationCanceledError
                                   ? QStringLiteral("超时(%1 毫秒)").arg(AConnectTimeoutMs)
                                   : reply->errorString();
        throw EHttpDownloadError(QStringLiteral("下载失败: %1 (%2)").arg(AUrl.toString(), reason));
    }
}

// --- THttpDownloadThread ---

THttpDownloadThread::THttpDownloadThread(const QString& Url, const QString& FileName, quintptr PrograssHandle,
                                         bool AStartNow)
    : m_url(Url), m_fileName(FileName), m_progressHandle(PrograssHandle)
{
    // Checked up front, so a bad address or target fails in run() before any file is created or
    // request sent.
    m_precheckError = DownloadUrlError(QUrl(Url));
    if (m_precheckError.isEmpty())
        m_precheckError = DownloadTargetError(FileName);
    m_timeoutMs = DownloadConnectTimeoutMs();
    m_logger = AppCore ? AppCore->Logger() : nullptr;
    if (AStartNow)
        start();
}

THttpDownloadThread::~THttpDownloadThread()
{
    // Blocks until run() returns, so the thread object never goes away while it runs.
    wait();
}

bool THttpDownloadThread::Failed() const
{
    QMutexLocker lock(&m_lock);
    return m_failed;
}

QString THttpDownloadThread::ErrorMessage() const
{
    QMutexLocker lock(&m_lock);
    return m_errorMessage;
}

void THttpDownloadThread::Fail(const QString& message)
{
    {
        QMutexLocker lock(&m_lock);
        m_failed = true;
        m_errorMessage = message;
    }
    // Logging and the signal happen after the lock is released.
    if (m_logger)
        m_logger->Write(message, mtError, 0);
    Q_EMIT DownloadFailed(message);
}

void THttpDownloadThread::run()
{
    if (!m_precheckError.isEmpty())
        return Fail(m_precheckError);
    // The temporary file is dropped unless committed, so no partial file stays behind.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("无法创建下载文件 %1: %2").arg(m_fileName, file.errorString()));
    const QStorageInfo storage(QFileInfo(m_fileName).absolutePath());
    // An invalid volume gives -1, which HttpGet reads as no size limit.
    const qint64 room = storage.isValid() ? storage.bytesAvailable() : -1;
    try {
        HttpGet(QUrl(m_url), file, m_timeoutMs, room);
    } catch (const EHttpDownloadError& e) {
        // Drops the temporary file so no partial download stays behind.
        file.cancelWriting();
        return Fail(e.Message());
    }
    // The target file is replaced only by a successful commit.
    if (!file.commit())
        Fail(QStringLiteral("无法保存下载文件 %1: %2").arg(m_fileName, file.errorString()));
}

// --- DownloadImage ---

QImage DownloadImage(const QString& URL)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    HttpGet(QUrl(URL), buffer, DownloadConnectTimeoutMs(), kMaxDownloadImageBytes);
    buffer.close();
    // A body that cannot be decoded gives a null image rather than an exception; network and size
    // errors have already thrown from HttpGet.
    return QImage::fromData(bytes);
}
