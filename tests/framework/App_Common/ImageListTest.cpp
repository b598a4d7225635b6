/*
 * Tests the image lists that load pictures from a folder on demand, and the image center that
 * caches single pictures. TFileImageList finds a file by its name plus a size suffix, makes the
 * top-left colour transparent, takes its size from the first image and builds a greyed copy beside
 * each image. Lookups are cached ignoring case, for hits and misses alike, and names may use
 * backslashes.
 */
#include "tests/framework/App_Common/CoreFixture.h"

#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/ImageCenter.h"

#include <QDir>
#include <QFile>

namespace {

// A small picture: the top-left pixel is the key colour, then white, black and a mid colour.
QImage Sample(QSize size, QRgb key, QRgb fill = qRgb(10, 200, 30))
{
    // Format_RGB32 has no alpha, so any transparency seen later is produced by the list, not by
    // the saved file.
    QImage img(size, QImage::Format_RGB32);
    img.fill(fill);
    img.setPixel(0, 0, key);
    img.setPixel(1, 0, qRgb(255, 255, 255));
    img.setPixel(2, 0, qRgb(0, 0, 0));
    img.setPixel(3, 0, key);
    return img;
}

} // namespace

TEST(FileImageList, DisabledCopyIsLightGreyExceptTheTransparentColour)
{
    const QRgb key = qRgb(255, 0, 255);
    const QImage grey = TFileImageList::MakeDisabled(Sample({4, 4}, key));
    EXPECT_EQ(grey.pixel(0, 0), key);
    EXPECT_EQ(grey.pixel(3, 0), key);
    EXPECT_EQ(grey.pixel(1, 0), qRgb(255, 255, 255));
    // Each channel becomes (r + g + b + 765) / 6, an average with white. Black gives 765 / 6 = 127
    // and white stays 255, while the key colour is copied unchanged.
    EXPECT_EQ(grey.pixel(2, 0), qRgb(127, 127, 127));
    const int g = (10 + 200 + 30 + 765) / 6; // 167
    EXPECT_EQ(grey.pixel(0, 1), qRgb(g, g, g));
}

class ImageListFixture : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        m_dir16 = m_root + "image/16/";
        QDir().mkpath(m_dir16);
    }
    QString m_dir16;
};

TEST_F(ImageListFixture, NamesLoadOnceMissingFilesStayMissingAndBitmapComesFirst)
{
    const QRgb key = qRgb(255, 0, 255);
    ASSERT_TRUE(Sample({20, 18}, key).save(m_dir16 + "log16.png"));
    ASSERT_TRUE(Sample({16, 16}, key).save(m_dir16 + "both16.png"));
    ASSERT_TRUE(Sample({20, 18}, qRgb(0, 0, 255), qRgb(50, 60, 70)).save(m_dir16 + "both16.bmp"));
    QFile broken(m_dir16 + "broken16.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    // No default16 file exists in the folder, so the default name resolves to no index.
    TFileImageList list(nullptr, m_dir16, "16", "default", 16, 16);
    EXPECT_EQ(list.DefaultIndex(), -1);

    const int log = list.IndexOf("log");
    EXPECT_EQ(log, 0);
    EXPECT_EQ(list.ImageList().Width(), 20); // the first image decides the size
    EXPECT_EQ(list.ImageList().Height(), 18);
    EXPECT_EQ(list.DisabledImages().Width(), 20);
    // Alpha 0 at the top-left shows the key colour was made transparent in the normal image as
    // well as in the disabled copy.
    EXPECT_EQ(qAlpha(list.ImageList().Image(log).pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(list.DisabledImages().Image(log).pixel(3, 0)), 0);
    EXPECT_EQ(list.DisabledImages().Image(log).pixel(2, 0), qRgb(127, 127, 127));
    EXPECT_FALSE(list.Icon(log).isNull());

    QFile::remove(m_dir16 + "log16.png");
    // The file is gone, yet the upper-case name returns the cached index, so lookups ignore case
    // and never reread a loaded image.
    EXPECT_EQ(list.IndexOf("LOG"), log); // not read again

    EXPECT_EQ(list.IndexOf("missing"), -1);
    // A file that is not a valid picture counts as missing and takes no slot.
    EXPECT_EQ(list.IndexOf("broken"), -1);
    ASSERT_TRUE(Sample({20, 18}, key).save(m_dir16 + "missing16.png"));
    EXPECT_EQ(list.IndexOf("missing"), -1); // never looked for again

    const int both = list.IndexOf("both");
    EXPECT_EQ(both, 1);
    EXPECT_EQ(qAlpha(list.ImageList().Image(both).pixel(0, 0)), 0);
    // With both extensions present the .bmp is used; its own top-left blue becomes transparent and
    // its fill colour survives.
    EXPECT_EQ(list.ImageList().Image(both).pixel(5, 5), qRgb(50, 60, 70)); // the bitmap's content
    // Only log and both hold slots; missing and broken added nothing.
    EXPECT_EQ(list.ImageList().Count(), 2);
    EXPECT_EQ(list.DisabledImages().Count(), 2);
}

TEST_F(ImageListFixture, CoreListsUseTheirFoldersAndDefaultImage)
{
    ASSERT_TRUE(Sample({16, 16}, qRgb(1, 2, 3)).save(m_dir16 + "default16.bmp"));
    TAppCore* core = MakeCore();
    // The core's small list finds default16.bmp at index 0, while the large list, reading
    // image/24/, has no default.
    EXPECT_EQ(core->SmallImage()->DefaultIndex(), 0);
    EXPECT_EQ(core->LargeImage()->DefaultIndex(), -1);
    EXPECT_EQ(core->SmallImage()->ImagePath(), m_dir16);
    EXPECT_EQ(core->LargeImage()->ImagePath(), m_root + "image/24/");
}

TEST_F(CoreFixture, ImageCenterCachesPicturesAndMisses)
{
    TAppCore* core = MakeCore();
    ASSERT_TRUE(Sample({8, 6}, qRgb(0, 0, 0)).save(m_root + "image/logo.png"));
    TImageCenter* center = core->ImageCenter();
    const QImage* logo = center->Get("logo.png");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), QSize(8, 6));
    QFile::remove(m_root + "image/logo.png");
    // The file was removed, yet the name in other case returns the same pointer, so the center
    // serves its cached picture.
    EXPECT_EQ(center->Get("LOGO.PNG"), logo);
    EXPECT_FALSE(center->GetBitmap("logo.png").isNull());

    EXPECT_EQ(center->Get("none.png"), nullptr);
    ASSERT_TRUE(Sample({8, 6}, qRgb(0, 0, 0)).save(m_root + "image/none.png"));
    // A miss is remembered too: saving the file afterwards does not make it found.
    EXPECT_EQ(center->Get("none.png"), nullptr);
    EXPECT_TRUE(center->GetBitmap("none.png").isNull());
}

// Names are written as on Windows: a backslash separates folders and letter case does not count.
TEST_F(ImageListFixture, WindowsStyleNamesFindTheirFiles)
{
    TAppCore* core = MakeCore();
    QDir().mkpath(m_root + "image/misc");
    ASSERT_TRUE(Sample({8, 6}, qRgb(0, 0, 0)).save(m_root + "image/misc/key.png"));
    ASSERT_TRUE(Sample({16, 16}, qRgb(1, 2, 3)).save(m_dir16 + "dict16.png"));

    struct Case
    {
        const char* name;
        bool found;
    };
    const Case pictures[] = {
        {"misc\\key.png", true},   {"MISC\\Key.PNG", true},  {"misc/key.png", true},
        {"misc\\none.png", false}, {"none\\key.png", false}, {"misc\\", false},
    };
    for (const Case& c : pictures)
        EXPECT_EQ(core->ImageCenter()->Get(c.name) != nullptr, c.found) << c.name;
    // IndexOf matches the whole name ignoring case, so "Dict" finds dict16.png but "Dictionary"
    // finds nothing.
    EXPECT_GE(core->SmallImage()->IndexOf("Dict"), 0);
    EXPECT_EQ(core->SmallImage()->IndexOf("Dict"), core->SmallImage()->IndexOf("dict"));
    EXPECT_EQ(core->SmallImage()->IndexOf("Dictionary"), -1);
}
