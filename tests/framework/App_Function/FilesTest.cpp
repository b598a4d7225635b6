/*
 * Exercises the file helpers: reading and rewriting the density fields of a JPEG's JFIF header,
 * inch and centimetre conversion, temporary file creation, and tree or wildcard deletion through
 * DelDirectory. Helpers in the anonymous namespace build small JFIF byte strings, write them into
 * a QTemporaryDir and read them back, so each test touches only its own temporary folder, which is
 * removed when the test ends. DelDirectory is judged by its errno-style result: 0 on success,
 * ENOENT when nothing matches and EINVAL for paths it refuses.
 */
#include "framework/App_Function/FunctionFiles.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cerrno>

namespace {

// Builds a minimal JFIF file from a fixed 13-byte prefix, then the unit byte at index 13, the X
// density at 14..15 and the Y density at 16..17, each with its high byte first, then four fixed
// closing bytes, 22 bytes in all; the densities end at byte 18.
QByteArray Jfif(quint8 unit, quint16 x, quint16 y)
{
    QByteArray b("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x02", 13);
    b.append(char(unit));
    b.append(char(x >> 8)).append(char(x & 0xFF)).append(char(y >> 8)).append(char(y & 0xFF));
    b.append("\x00\x00\xFF\xD9", 4);
    return b;
}

// Returns an empty string when the file can't be opened or fewer bytes than given were written,
// otherwise the full path of the new file.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates any missing parent folders, then an empty file; a failing ASSERT_TRUE here returns only
// from this helper, not from the calling test.
void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(JpgResolution, ReadsTheJfifDensity)
{
    QTemporaryDir dir;
    // Padding pushes the segment so that its densities end exactly at byte 50, or one past it.
    const struct
    {
        QByteArray bytes;
        quint16 h, v;
    } cases[] = {
        {Jfif(1, 300, 150), 300, 150},
        {Jfif(2, 28, 118), 71, 299}, // dots per centimetre, rounded down
        {Jfif(0, 1, 1), 1, 1},
        {QByteArray(32, '\0') + Jfif(1, 96, 96), 96, 96},
        {QByteArray(33, '\0') + Jfif(1, 96, 96), 200, 200},
        {QByteArray("\xFF\xD8\xFF\xE1\x00\x10"
                    "Exif\x00\x00",
                    12) +
             QByteArray(40, 'x'),
         200, 200},
        {QByteArray(), 200, 200},
        {QByteArray("JFIF\x00\x01", 6), 200, 200}, // cut off before the densities
    };
    // n is incremented when the file name is built, so a failure message shows the 1-based number
    // of the case.
    int n = 0;
    for (const auto& c : cases) {
        const QString path = Write(dir, QStringLiteral("p%1.jpg").arg(n++), c.bytes);
        // h and v start at 0, so an expected 200 is written by GetJpgResolution itself. Unit 2
        // means per centimetre: 28 × 2.54 = 71.12 gives 71 and 118 × 2.54 = 299.72 gives 299. With
        // 32 padding bytes the Y density ends at byte 32 + 18 = 50 and is read; with 33 it ends at
        // 51 and the default comes back.
        quint16 h = 0, v = 0;
        GetJpgResolution(path, h, v);
        EXPECT_EQ(h, c.h) << n;
        EXPECT_EQ(v, c.v) << n;
    }
    quint16 h, v;
    // A missing file raises EFOpenError for both reading and writing, and the writer must not
    // create it.
    EXPECT_THROW(GetJpgResolution(dir.filePath(QStringLiteral("missing.jpg")), h, v), rtl::EFOpenError);
    EXPECT_THROW(SetJpgResolution(dir.filePath(QStringLiteral("missing.jpg")), 1, 1), rtl::EFOpenError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.jpg"))));
}

TEST(JpgResolution, WritesTheDensityInPlace)
{
    QTemporaryDir dir;
    // The per-centimetre unit is replaced by 1 together with the new densities, and the whole file
    // must equal a freshly built header, so no other byte changes.
    const QString path = Write(dir, QStringLiteral("a.jpg"), Jfif(2, 28, 28));
    SetJpgResolution(path, 300, 600);
    EXPECT_EQ(Read(path), Jfif(1, 300, 600));

    // A file with no JFIF segment must come back byte for byte: nothing is inserted and nothing is
    // overwritten.
    const QByteArray noJfif = QByteArray("\xFF\xD8\xFF\xDB", 4) + QByteArray(60, 'q');
    const QString other = Write(dir, QStringLiteral("b.jpg"), noJfif);
    SetJpgResolution(other, 300, 300);
    EXPECT_EQ(Read(other), noJfif);
}

TEST(JpgResolution, AgreesWithTheJpegDecoder)
{
    if (!QImageWriter::supportedImageFormats().contains("jpeg"))
        GTEST_SKIP() << "no JPEG image plug-in";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("real.jpg"));
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(path, "JPEG"));
    // Writes into a file made by Qt's own JPEG encoder, then checks both this reader and QImage;
    // 300 dots per inch is 300 / 0.0254 ≈ 11811 dots per metre, allowed to differ by one.
    SetJpgResolution(path, 300, 150);
    quint16 h = 0, v = 0;
    GetJpgResolution(path, h, v);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(v, 150);
    const QImage back(path);
    ASSERT_FALSE(back.isNull());
    EXPECT_NEAR(back.dotsPerMeterX(), 300 / 0.0254, 1.0);
    EXPECT_NEAR(back.dotsPerMeterY(), 150 / 0.0254, 1.0);
}

TEST(Measures, InchesAndCentimetres)
{
    // 2 inches × 2.54 = 5.08 cm; the reverse conversion is compared with a tolerance.
    EXPECT_DOUBLE_EQ(Inch2Cm(2), 5.08);
    EXPECT_NEAR(Cm2Inch(2.54), 1.0, 1e-8);
}

TEST(TempFiles, EachCallMakesANewEmptyFile)
{
    QTemporaryDir dir;
    // Two calls with the same folder and prefix must give different names, and each must leave a
    // zero-byte file in that folder, named rpt….tmp.
    const QString a = GetTempFile(dir.path(), QStringLiteral("rpt-export"));
    const QString b = GetTempFile(dir.path(), QStringLiteral("rpt-export"));
    EXPECT_NE(a, b);
    for (const QString& f : {a, b}) {
        const QFileInfo info(f);
        EXPECT_TRUE(info.exists()) << f.toStdString();
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.absolutePath(), QDir(dir.path()).absolutePath());
        EXPECT_TRUE(info.fileName().startsWith(QLatin1String("rpt")));
        EXPECT_TRUE(info.fileName().endsWith(QLatin1String(".tmp")));
    }
    // The one-argument form places the file in GetTempDirectory, whose path ends with a slash; the
    // file lies outside the test folder, so the test removes it.
    const QString inTemp = GetTempFile(QStringLiteral("oz"));
    EXPECT_TRUE(inTemp.startsWith(GetTempDirectory()));
    EXPECT_TRUE(QFile::remove(inTemp));
    EXPECT_TRUE(GetTempDirectory().endsWith(QLatin1Char('/')));
    // A folder that does not exist raises EFCreateError instead of returning a name.
    EXPECT_THROW(GetTempFile(dir.filePath(QStringLiteral("no/such/folder")), QStringLiteral("x")),
                 rtl::EFCreateError);
}

TEST(DelDirectory, DeletesTheTreeItIsGiven)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("victim"));
    Touch(root + QStringLiteral("/a.txt"));
    Touch(root + QStringLiteral("/sub/deep/b.txt"));
    Touch(root + QStringLiteral("/.hidden"));
    // A link inside the tree to a folder outside it: the link goes, the folder stays.
    const QString outside = dir.filePath(QStringLiteral("keep"));
    Touch(outside + QStringLiteral("/precious.txt"));
    // The link sits inside the tree being deleted but points at a folder outside it.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/link")));

    // The path goes through sub/.. and still names the tree root, so the whole tree, hidden file
    // included, goes; deleting it a second time finds nothing and returns ENOENT.
    EXPECT_EQ(DelDirectory(root + QStringLiteral("/sub/..")), 0);
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/precious.txt")));
    EXPECT_EQ(DelDirectory(root), ENOENT);
}

TEST(DelDirectory, WildcardsDeleteOnlyMatchesBelowTheFolder)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("logs"));
    Touch(root + QStringLiteral("/1.log"));
    Touch(root + QStringLiteral("/2.log"));
    Touch(root + QStringLiteral("/keep.txt"));
    Touch(root + QStringLiteral("/old.log/inner.txt"));
    // *.log matches the entries directly in logs, including the folder old.log with its contents;
    // once none is left, the same pattern returns ENOENT.
    EXPECT_EQ(DelDirectory(root + QStringLiteral("/*.log")), 0);
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("keep.txt")});
    EXPECT_EQ(DelDirectory(root + QStringLiteral("/*.log")), ENOENT);
}

TEST(DelDirectory, RefusesEmptyPathsAndTheRoot)
{
    // Each of these is refused with EINVAL, and /tmp still existing afterwards shows that nothing
    // was removed.
    for (const char* path : {"", "   ", "/", "//", "/*", "/tmp/..", "/tmp/../*", "/*/x"})
        EXPECT_EQ(DelDirectory(QString::fromLatin1(path)), EINVAL) << path;
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/tmp")));
}
