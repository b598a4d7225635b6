/*
 * Drives THttpDownloadThread, DownloadImage, HttpGet and DownloadTargetError against a loopback
 * server whose routes SetUp fills, on a core whose settings give a 400 ms connect timeout. Each
 * download thread is waited on right after it is constructed, with no start call. The tests then
 * check the target file, the temp folder for leftovers, the reported error and the logger's error
 * lines. The failing cases cover bad server replies, transport failures, non-HTTP schemes and
 * targets outside the folders a download accepts.
 */
#include "tests/framework/App_Class/LoopbackHttpServer.h"
#include "tests/framework/App_Common/CoreFixture.h"

#include "framework/App_Class/HttpDownload.h"
#include "framework/App_Common/Logger.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace {

// A 4x3 image of one colour, encoded in memory. Downloaded bytes are compared with a second call
// of this function.
QByteArray PngBytes()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // The marker keeps a missing file from comparing equal to empty expected content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class HttpDownloadTest : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        // A short timeout keeps the stalled-server case quick.
        WriteConfig("[Download]\nConnectTimeout=400\n");
        MakeCore();
        m_server.SetRoute(QStringLiteral("/pic.png"), {200, "image/png", PngBytes()});
        m_server.SetRoute(QStringLiteral("/page"), {200, "text/html", "<html>hello</html>"});
        // /stall sends headers and then nothing. /cut declares 100000 bytes but sends the 9 of its
        // body. /to-file and /to-pic answer 302 with a Location header.
        m_server.SetRoute(QStringLiteral("/stall"), {200, "text/plain", "never", true});
        m_server.SetRoute(QStringLiteral("/cut"), {200, "text/plain", "only part", false, 100000});
        m_server.SetRoute(QStringLiteral("/error"), {500, "text/plain", "server error"});
        m_server.SetRoute(QStringLiteral("/to-file"),
                          {302, "text/plain", "", false, -1, "file:///etc/passwd"});
        m_server.SetRoute(QStringLiteral("/to-pic"),
                          {302, "text/plain", "", false, -1, m_server.Url("/pic.png").toLatin1()});
    }

    QString Temp(const QString& name) const { return m_root + QStringLiteral("temp/") + name; }
    // Everything in the temp folder: no temporary file may stay behind.
    QStringList TempEntries() const
    {
        // Hidden is included so that dot-named temporary files are counted too.
        return QDir(m_root + QStringLiteral("temp"))
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    int ErrorLogLines(const QString& part)
    {
        // The lock the logger exposes for its list is held while the list is scanned.
        QMutexLocker lock(&m_core->Logger()->LogCriticalSection());
        int count = 0;
        const rtl::TStringList& lines = m_core->Logger()->LogList();
        // A line counts only if it carries both the error type name and the given message.
        for (int i = 0; i < lines.Count(); ++i)
            if (lines.Strings(i).contains(LogTypeName(mtError)) && lines.Strings(i).contains(part))
                ++count;
        return count;
    }

    testsupport::LoopbackHttpServer m_server;
};

TEST_F(HttpDownloadTest, ThreadWritesTheWholeReplyIntoTheFile)
{
    const QString targets[] = {Temp(QStringLiteral("a.png")), m_root + QStringLiteral("image/b.png"),
                               m_root + QStringLiteral("data/c.png")};
    for (const QString& target : targets) {
        // /to-pic redirects to /pic.png, so each download follows one redirect. The three targets
        // lie in the temp, image and data folders.
        THttpDownloadThread thread(m_server.Url(QStringLiteral("/to-pic")), target);
        ASSERT_TRUE(thread.wait(10000));
        EXPECT_FALSE(thread.Failed()) << thread.ErrorMessage().toStdString();
        EXPECT_EQ(ReadFile(target), PngBytes()) << target.toStdString();
    }
    // Only a.png was aimed at temp, so any other entry would be a file left behind by one of the
    // three downloads.
    EXPECT_EQ(TempEntries(), QStringList{QStringLiteral("a.png")});
}

TEST_F(HttpDownloadTest, AFailedDownloadLeavesNoPartialFileAndIsLoggedAndReported)
{
    struct Case
    {
        const char* what;
        QString url;
    };
    // /nothing-here has no route, so the server gives its default 404.
    const Case cases[] = {
        {"server error", m_server.Url(QStringLiteral("/error"))},
        {"missing page", m_server.Url(QStringLiteral("/nothing-here"))},
        {"reply cut off", m_server.Url(QStringLiteral("/cut"))},
        {"server stalls", m_server.Url(QStringLiteral("/stall"))},
        {"redirect to a file URL", m_server.Url(QStringLiteral("/to-file"))},
        {"unreachable server",
         QStringLiteral("http://127.0.0.1:%1/x").arg(testsupport::ClosedLoopbackPort())},
        {"file URL", QStringLiteral("file:///etc/hostname")},
        {"ftp URL", QStringLiteral("ftp://127.0.0.1/x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString fresh = Temp(QStringLiteral("fresh.bin"));
        const QString existing = Temp(QStringLiteral("existing.bin"));
        // Each case runs against a target that does not exist and one that does, to show that
        // neither is created nor overwritten.
        WriteFile(existing, "old content");
        for (const QString& target : QStringList{fresh, existing}) {
            THttpDownloadThread thread(c.url, target);
            QString reported;
            // DirectConnection runs the slot in whichever thread emits, so no event loop is needed
            // on the test thread. reported is read only after wait returns.
            QObject::connect(
                &thread, &THttpDownloadThread::DownloadFailed, &thread,
                [&reported](const QString& m) { reported = m; }, Qt::DirectConnection);
            ASSERT_TRUE(thread.wait(10000));
            EXPECT_TRUE(thread.Failed());
            EXPECT_FALSE(thread.ErrorMessage().isEmpty());
            EXPECT_EQ(reported, thread.ErrorMessage());
            EXPECT_GE(ErrorLogLines(thread.ErrorMessage()), 1) << thread.ErrorMessage().toStdString();
        }
        EXPECT_FALSE(QFile::exists(fresh)) << "no partial file";
        EXPECT_EQ(ReadFile(existing), "old content") << "an existing file stays as it was";
        EXPECT_EQ(TempEntries(), QStringList{QStringLiteral("existing.bin")}) << "no temporary file left";
        // Removed so that the next case starts from an empty temp folder before WriteFile.
        QFile::remove(existing);
    }
}

TEST_F(HttpDownloadTest, TargetsOutsideTheApplicationFoldersAreRefused)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // A link inside temp that leads outside is outside.
    ASSERT_TRUE(QFile::link(outside.path(), Temp(QStringLiteral("escape"))));
    // victim-link points at a file outside that does not exist yet. The outside directory staying
    // empty shows it was never created through the link.
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/victim"), Temp(QStringLiteral("victim-link"))));
    // Also refused: the user folder, a path that climbs from temp into bin, a missing subfolder of
    // temp, and an empty path.
    const QString targets[] = {
        outside.path() + QStringLiteral("/x.png"),
        Temp(QStringLiteral("escape/x.png")),
        Temp(QStringLiteral("victim-link")),
        m_root + QStringLiteral("user/x.png"),
        m_root + QStringLiteral("temp/../bin/x.png"),
        Temp(QStringLiteral("no-such-folder/x.png")),
        QString(),
    };
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_FALSE(DownloadTargetError(target).isEmpty());
        THttpDownloadThread thread(m_server.Url(QStringLiteral("/pic.png")), target);
        ASSERT_TRUE(thread.wait(10000));
        EXPECT_TRUE(thread.Failed());
    }
    // Every refusal happens before any connection: the server counted no request for /pic.png.
    EXPECT_EQ(m_server.Requests(QStringLiteral("/pic.png")), 0) << "refused before any request";
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    EXPECT_TRUE(DownloadTargetError(Temp(QStringLiteral("fine.png"))).isEmpty());
}

TEST_F(HttpDownloadTest, DownloadImageReadsPicturesAndGivesNullForText)
{
    const QImage picture = DownloadImage(m_server.Url(QStringLiteral("/pic.png")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(4, 3));
    EXPECT_EQ(QColor(picture.pixel(1, 1)), QColor(10, 200, 30));
    // A text reply is not an error; it gives a null image rather than an exception.
    EXPECT_TRUE(DownloadImage(m_server.Url(QStringLiteral("/page"))).isNull());
}

TEST_F(HttpDownloadTest, DownloadImageRaisesForFailedRequests)
{
    const QString urls[] = {
        m_server.Url(QStringLiteral("/error")),
        m_server.Url(QStringLiteral("/stall")),
        QStringLiteral("http://127.0.0.1:%1/x").arg(testsupport::ClosedLoopbackPort()),
        QStringLiteral("file:///etc/hostname"),
    };
    // The stalled route fails through the 400 ms timeout set in SetUp.
    for (const QString& url : urls)
        EXPECT_THROW(DownloadImage(url), EHttpDownloadError) << url.toStdString();
}

TEST_F(HttpDownloadTest, HttpGetStopsAtTheLimit)
{
    QByteArray bytes;
    QBuffer sink(&bytes);
    sink.open(QIODevice::WriteOnly);
    // A 10-byte limit is below the PNG's size, so HttpGet throws, and the sink has received at
    // most 10 bytes.
    EXPECT_THROW(HttpGet(QUrl(m_server.Url(QStringLiteral("/pic.png"))), sink, 2000, 10), EHttpDownloadError);
    EXPECT_LE(bytes.size(), 10);
    // Clearing the array does not move the buffer's position, hence the seek back to 0.
    bytes.clear();
    sink.seek(0);
    // A limit equal to the body size is enough, so a body exactly at the limit succeeds.
    HttpGet(QUrl(m_server.Url(QStringLiteral("/pic.png"))), sink, 2000, PngBytes().size());
    EXPECT_EQ(bytes, PngBytes());
}

TEST_F(HttpDownloadTest, ConnectTimeoutComesFromTheSettings)
{
    EXPECT_EQ(DownloadConnectTimeoutMs(), 400);
}

} // namespace
