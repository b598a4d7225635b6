// The picture table laid by the build tool into an installation, and every name in it found
// by the image code the way the program asks for it.

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/ImageCenter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <utility>

TEST(LayPicturesTest, EveryNameOfTheTableIsLaidAndFoundByTheProgram)
{
    const QString table = testsupport::SourceDir() + QStringLiteral("/src/app/pictures/pictures.csv");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = testsupport::MakeAppTree(dir);

    QProcess lay;
    lay.start(testsupport::BuiltProgram("ozy-lay-pictures"),
              {table, QStringLiteral("/usr/share/icons/Tango"), root + QStringLiteral("image")});
    // Reading stops short with a failed assertion when the tool has not finished within 60 seconds
    // or could not be started, before any exit code is read.
    ASSERT_TRUE(lay.waitForFinished(60000));
    ASSERT_EQ(lay.exitCode(), 0) << lay.readAllStandardError().toStdString();

    // The core is made only after the tool has finished, and from a program path under the same
    // root the tool laid its images into.
    TAppCore core(root + QStringLiteral("bin/x"));
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    int rows = 0;
    bool header = true;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // std::exchange hands back the old flag and clears it, so only the first line that is
        // neither blank nor a comment, the header, is skipped, and only once.
        if (std::exchange(header, false))
            continue;
        const QStringList cells = line.split(QLatin1Char(','));
        // The split is on bare commas with no quoting, so a cell holding a comma fails the row
        // here.
        ASSERT_EQ(cells.size(), 4) << line.toStdString();
        const QString &name = cells[0], &kind = cells[1];
        ++rows;
        SCOPED_TRACE(name.toStdString());
        // A "list" name must be in both image lists, a "cursor" name is a file under image/icon
        // that QImage can read, and any other kind must be served by the image center.
        if (kind == QLatin1String("list")) {
            EXPECT_GE(core.SmallImage()->IndexOf(name), 0);
            EXPECT_GE(core.LargeImage()->IndexOf(name), 0);
        } else if (kind == QLatin1String("cursor")) {
            EXPECT_FALSE(QImage(root + QStringLiteral("image/icon/") + name).isNull());
        } else {
            EXPECT_NE(core.ImageCenter()->Get(name), nullptr);
        }
    }
    // Guards against a loop that quietly checked almost nothing, such as a table read as only its
    // header.
    EXPECT_GT(rows, 100);
    EXPECT_EQ(core.SmallImage()->ImageList().Width(), 16);
    EXPECT_EQ(core.LargeImage()->ImageList().Width(), 24);
    // The program also asks with a backslash path and with different letter case, and both must
    // still be found.
    EXPECT_NE(core.ImageCenter()->Get(QStringLiteral("misc\\key.png")), nullptr) << "a backslash name";
    EXPECT_GE(core.SmallImage()->IndexOf(QStringLiteral("Dict")), 0) << "a name in other letter case";
}
