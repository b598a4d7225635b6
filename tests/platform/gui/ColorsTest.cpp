#include "platform/gui/Colors.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

using namespace gui;

// Texts as the schemas and settings files give them, read the way the class library reads
// them: names first, then decimal or hexadecimal numbers (BGR: the lowest byte is red).
TEST(Colors, SchemaTextsGiveTheClassLibraryColours)
{
    const std::pair<const char*, QColor> cases[] = {
        {"11579647", QColor(255, 176, 176)}, // the default odd-row colour, a light red
        {"16772812", QColor(204, 238, 255)}, // the focused editor, a light blue
        {"16777215", QColor(255, 255, 255)}, {"clRed", QColor(255, 0, 0)},
        {"CLNAVY", QColor(0, 0, 128)},       {"clMoneyGreen", QColor(192, 220, 192)},
        {"$000080FF", QColor(255, 128, 0)},  {"0x00FF0000", QColor(0, 0, 255)},
        {" 255 ", QColor(255, 0, 0)},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SchemaColor(QString::fromLatin1(text)), expected) << text;
}

TEST(Colors, SystemColoursFollowThePalette)
{
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Text, QColor(4, 5, 6));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(7, 8, 9));
    palette.setColor(QPalette::Active, QPalette::Button, QColor(10, 11, 12));
    EXPECT_EQ(ColorFromTColor(StringToColor(QStringLiteral("clWindow")), palette), QColor(1, 2, 3));
    EXPECT_EQ(ColorFromTColor(StringToColor(QStringLiteral("clWindowText")), palette), QColor(4, 5, 6));
    EXPECT_EQ(ColorFromTColor(StringToColor(QStringLiteral("clHighlight")), palette), QColor(7, 8, 9));
    EXPECT_EQ(ColorFromTColor(StringToColor(QStringLiteral("clBtnFace")), palette), QColor(10, 11, 12));
    // The numeric form of a system colour (clWindow = $FF000005, -16777211) is the same colour.
    EXPECT_EQ(StringToColor(QStringLiteral("$FF000005")), clWindow);
    EXPECT_EQ(StringToColor(QStringLiteral("-16777211")), clWindow);
    // Without a palette the application's is used.
    EXPECT_EQ(ColorFromTColor(clWindow), QGuiApplication::palette().color(QPalette::Active, QPalette::Base));
}

TEST(Colors, NamesAndNumbersRoundTrip)
{
    for (TColor c : {clRed, clWindow, clNone, TColor(11579647), TColor(0x123456)}) {
        const QString text = ColorToString(c);
        EXPECT_EQ(StringToColor(text), c) << text.toStdString();
    }
    EXPECT_EQ(ColorToString(TColor(11579647)), QStringLiteral("$00B0B0FF"));
    EXPECT_EQ(ColorToString(clLime), QStringLiteral("clLime"));
    EXPECT_EQ(TColorFromColor(QColor(255, 176, 176)), 11579647);
    EXPECT_EQ(TColorFromColor(ColorFromTColor(16772812)), 16772812);
}

TEST(Colors, BadTextsGiveTheFallback)
{
    const QColor fallback(9, 9, 9);
    for (const char* text : {"", "clRedish", "12abc", "#FF0000", "99999999999"})
        EXPECT_EQ(SchemaColor(QString::fromLatin1(text), fallback), fallback) << text;
    EXPECT_EQ(SchemaColor(QStringLiteral("clNone"), fallback), fallback); // nothing to paint
    EXPECT_THROW(StringToColor(QStringLiteral("clRedish")), rtl::EConvertError);
}
