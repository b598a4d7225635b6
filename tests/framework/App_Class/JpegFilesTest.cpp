/*
 * Checks Bitmap32ToJpg by writing a 40x30 gradient to temporary files and reading them back. The
 * resolution is read back through GetJpgResolution, and the format and size through QImageReader;
 * file sizes are compared across qualities. A resolution is stored only when both values exceed
 * 72. Otherwise the file carries what a file written with 0, 0 carries.
 */
#include "framework/App_Class/JpegFiles.h"
#include "framework/App_Function/FunctionFiles.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

namespace {

QImage Sample()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    // The channels stay in range: x*6 reaches at most 234 and y*8 at most 232.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 6, y * 8, 128, 255));
    return image;
}

std::pair<int, int> Resolution(const QString& file)
{
    quint16 h = 0, v = 0;
    GetJpgResolution(file, h, v);
    return {h, v};
}

TEST(JpegFilesTest, ResolutionIsWrittenOnlyWhenBothAreAbove72)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // What the picture carries without a resolution of its own.
    const QString plain = dir.filePath(QStringLiteral("plain.jpg"));
    // Written with 0, 0, this file gives the baseline that refused resolutions must match.
    Bitmap32ToJpg(Sample(), plain, 90, 0, 0);
    const auto untouched = Resolution(plain);
    struct Case
    {
        int horz, vert;
        std::pair<int, int> expected;
    };
    // 72 on either side keeps the baseline, while 73 on both is written, so the limit is strictly
    // above 72.
    const Case cases[] = {
        {96, 96, {96, 96}},   {300, 600, {300, 600}}, {72, 300, untouched},
        {300, 72, untouched}, {73, 73, {73, 73}},
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath(QStringLiteral("r%1x%2.jpg").arg(c.horz).arg(c.vert));
        Bitmap32ToJpg(Sample(), file, 90, c.horz, c.vert);
        EXPECT_EQ(Resolution(file), c.expected) << c.horz << "x" << c.vert;
        QImageReader reader(file);
        EXPECT_EQ(QString::fromLatin1(reader.format()), QStringLiteral("jpeg"));
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << "a readable JPEG";
        EXPECT_EQ(back.size(), QSize(40, 30));
    }
}

TEST(JpegFilesTest, QualityChangesTheSizeAndAnUnwritablePathRaises)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString low = dir.filePath(QStringLiteral("low.jpg")),
                  high = dir.filePath(QStringLiteral("high.jpg"));
    Bitmap32ToJpg(Sample(), low, 10, 0, 0);
    Bitmap32ToJpg(Sample(), high, 100, 0, 0);
    EXPECT_LT(QFileInfo(low).size(), QFileInfo(high).size());
    EXPECT_THROW(Bitmap32ToJpg(Sample(), dir.filePath(QStringLiteral("no/such/folder.jpg")), 90, 96, 96),
                 rtl::EFCreateError);
    // A null image raises the same error as an unwritable path.
    EXPECT_THROW(Bitmap32ToJpg(QImage(), dir.filePath(QStringLiteral("empty.jpg")), 90, 96, 96),
                 rtl::EFCreateError);
}

} // namespace
