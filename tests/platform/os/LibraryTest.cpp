/*
 * Tests library loading by exact path. OpenLibrary resolves exports by name and gives null for any
 * path it cannot load. A replaceable loader hook lets a test put in a fake library and then
 * restore the system loader by passing an empty function.
 */
#include "platform/os/Library.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using TAdd = int (*)(int, int);

TEST(LibraryTest, LoadsByPathAndResolvesExports)
{
    std::unique_ptr<os::TLibrary> lib = os::OpenLibrary(QStringLiteral(OZY_SAMPLE_LIBRARY));
    ASSERT_NE(lib, nullptr);
    const TAdd add = lib->Function<TAdd>("ozy_sample_add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 40), 42);
    EXPECT_EQ(lib->Resolve("ozy_sample_missing"), nullptr);
}

TEST(LibraryTest, MissingOrUnloadableFilesGiveNull)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notALibrary = dir.filePath(QStringLiteral("text.so"));
    QFile f(notALibrary);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library");
    f.close();
    const QString sample = QStringLiteral(OZY_SAMPLE_LIBRARY);
    // No name variants: the sample's base name without its suffix names no file.
    const QString withoutSuffix =
        QFileInfo(sample).absolutePath() + QLatin1Char('/') + QFileInfo(sample).baseName();
    // An empty path, a missing file, a file of plain text, a directory and a path without its
    // suffix must each give null, not an exception.
    for (const QString& path :
         {QString(), dir.filePath(QStringLiteral("absent.so")), notALibrary, dir.path(), withoutSuffix})
        EXPECT_EQ(os::OpenLibrary(path), nullptr) << path.toStdString();
}

class TFakeLibrary : public os::TLibrary
{
public:
    QString Path() const override { return QStringLiteral("fake"); }
    QFunctionPointer Resolve(const QByteArray& AName) const override
    {
        // The add export is mapped to multiplication so the fake is told from the real library: 6
        // and 7 give 42 here, where real addition would give 13.
        return AName == "ozy_sample_add" ? reinterpret_cast<QFunctionPointer>(&Mul) : nullptr;
    }
    static int Mul(int a, int b) { return a * b; }
};

TEST(LibraryTest, TheLoaderCanBeReplacedAndRestored)
{
    QStringList asked;
    os::SetLibraryLoader([&asked](const QString& APath) -> std::unique_ptr<os::TLibrary> {
        asked << APath;
        return std::make_unique<TFakeLibrary>();
    });
    std::unique_ptr<os::TLibrary> fake = os::OpenLibrary(QStringLiteral("C:/any/KNRTClient.dll"));
    // The default is restored before any ASSERT, so a failing check cannot leave the fake loader
    // in place for later tests.
    os::SetLibraryLoader({});
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(asked, QStringList{QStringLiteral("C:/any/KNRTClient.dll")});
    EXPECT_EQ(fake->Function<TAdd>("ozy_sample_add")(6, 7), 42);
    // Restored: the system loader finds no such file.
    EXPECT_EQ(os::OpenLibrary(QStringLiteral("C:/any/KNRTClient.dll")), nullptr);
    ASSERT_NE(os::OpenLibrary(QStringLiteral(OZY_SAMPLE_LIBRARY)), nullptr);
}

} // namespace
