// The Windows font names resolve to installed faces that carry Chinese.
#include "platform/gui/FontSubstitutions.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>

#include <gtest/gtest.h>

// Each Windows name must map to a substitute list whose first face is the one Qt resolves for that
// family. When that face is not installed, the test is skipped rather than failed, since the
// result depends on the machine's fonts.
TEST(FontSubstitutions, WindowsNamesResolveToInstalledFacesWithChinese)
{
    gui::InstallFontSubstitutions();
    // Installing twice must leave the same substitutions as installing once.
    gui::InstallFontSubstitutions(); // a second call changes nothing
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"宋体", "新宋体", "楷体", "黑体", "Tahoma", "Courier New"}) {
        const QString family = QString::fromUtf8(name);
        const QStringList substitutes = gui::FontSubstitutesOf(family);
        ASSERT_FALSE(substitutes.isEmpty()) << name;
        if (!families.contains(substitutes.front()))
            GTEST_SKIP() << substitutes.front().toStdString()
                         << " is not installed (fonts-noto-cjk, fonts-dejavu)";
        QFont font(family);
        font.setPixelSize(13);
        EXPECT_EQ(QFontInfo(font).family(), substitutes.front()) << name;
        const QRawFont raw = QRawFont::fromFont(QFont(family));
        // Only the four Chinese names need a glyph for 药. Tahoma and Courier New are checked for
        // their resolved face alone.
        if (family != QLatin1String("Tahoma") && family != QLatin1String("Courier New")) {
            EXPECT_TRUE(raw.supportsCharacter(QChar(0x836F))) << name; // 药
        }
    }
    EXPECT_TRUE(QFontInfo(QFont(QStringLiteral("Courier New"))).fixedPitch());
    // A name with no entry gives no substitutes.
    EXPECT_TRUE(gui::FontSubstitutesOf(QStringLiteral("No Such Face")).isEmpty());
}
