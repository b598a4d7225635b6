/*
 * Round-trips QObject properties through an INI file with WriteToIni and ReadFromIni. Settings
 * declares one property of each kind the persister meets: int, bool, enum, flags, double, string,
 * QVariant, qint64, QChar, a string list, a nested QObject and a read-only constant; Font is the
 * nested object reached through TitleFont. The tests write one object, inspect the stored text,
 * then read it into a fresh object, and also read from a file that holds only some of the keys.
 * Both classes are declared in this .cpp, so its moc output is included at the end.
 */
#include "framework/App_Function/IniPersist.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace initest {

// Nested object: its properties go into a section named after the parent's section and the
// property, here View.TitleFont.
class Font : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER m_name)
    Q_PROPERTY(int Size MEMBER m_size)
public:
    QString m_name = QStringLiteral("宋体");
    int m_size = 9;
};

class Settings : public QObject
{
    Q_OBJECT
public:
    enum Align { alLeft, alCenter, alRight };
    Q_ENUM(Align)
    enum Side { sTop = 1, sBottom = 2, sLeft = 4 };
    // Sides combines Side bits and is stored as their integer sum: sTop | sLeft is 1 + 4 = 5.
    Q_DECLARE_FLAGS(Sides, Side)
    Q_FLAG(Sides)

    Q_PROPERTY(int Count MEMBER m_count)
    Q_PROPERTY(bool Visible MEMBER m_visible)
    Q_PROPERTY(Align Alignment MEMBER m_align)
    Q_PROPERTY(Sides Borders READ Borders WRITE SetBorders)
    Q_PROPERTY(double Ratio MEMBER m_ratio)
    Q_PROPERTY(QString Caption MEMBER m_caption)
    Q_PROPERTY(QVariant Tag MEMBER m_tag)
    Q_PROPERTY(qint64 Big MEMBER m_big)
    Q_PROPERTY(QChar Mark MEMBER m_mark)
    Q_PROPERTY(QStringList Skipped MEMBER m_list)
    Q_PROPERTY(QObject* TitleFont READ TitleFont CONSTANT)
    Q_PROPERTY(int Fixed READ Fixed CONSTANT)

    QObject* TitleFont() const { return const_cast<Font*>(&m_font); }
    // Read-only constant: it is still written, as 7, though nothing can set it back when reading.
    int Fixed() const { return 7; }
    Sides Borders() const { return m_sides; }
    void SetBorders(Sides s) { m_sides = s; }

    int m_count = 0;
    bool m_visible = false;
    Align m_align = alLeft;
    Sides m_sides;
    double m_ratio = 0;
    QString m_caption;
    QVariant m_tag;
    qint64 m_big = 0;
    QChar m_mark = QLatin1Char('-');
    QStringList m_list;
    Font m_font;
};

// Lets sTop | sLeft produce a Sides value rather than a plain int.
Q_DECLARE_OPERATORS_FOR_FLAGS(Settings::Sides)

} // namespace initest

using initest::Settings;

TEST(IniPersist, WritesPropertiesAndReadsThemBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.ini"));
    {
        Settings s;
        // objectName is a QObject property too, but it must not appear in the file.
        s.setObjectName(QStringLiteral("notWritten"));
        s.m_count = 42;
        s.m_visible = true;
        s.m_align = Settings::alRight;
        s.m_sides = Settings::sTop | Settings::sLeft;
        s.m_ratio = 0.25;
        s.m_caption = QStringLiteral("挂号 = 收费");
        s.m_tag = QStringLiteral("t1");
        // 5000000001 does not fit in 32 bits; it is stored as 5000000001 − 2^32 = 705032705, and
        // that is also the value read back.
        s.m_big = 5000000001LL;
        // A QChar is stored as its code: 0x4E2D is 20013.
        s.m_mark = QChar(u'中');
        s.m_list = QStringList{QStringLiteral("x")};
        s.m_font.m_name = QStringLiteral("黑体");
        s.m_font.m_size = 12;
        rtl::TIniFile ini(file);
        WriteToIni(&s, ini, QStringLiteral("View"));
    }
    // The writing object and its TIniFile have gone out of scope; a second TIniFile on the same
    // file must see every value.
    rtl::TIniFile ini(file);
    const QString v = QStringLiteral("View");
    EXPECT_EQ(ini.ReadString(v, QStringLiteral("Count"), {}), QStringLiteral("42"));
    EXPECT_EQ(ini.ReadString(v, QStringLiteral("Visible"), {}), QStringLiteral("1"));
    // The enum is stored as its numeric value: alRight is 2.
    EXPECT_EQ(ini.ReadString(v, QStringLiteral("Alignment"), {}), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString(v, QStringLiteral("Borders"), {}), QStringLiteral("5"));
    EXPECT_EQ(ini.ReadString(v, QStringLiteral("Big"), {}), QStringLiteral("705032705")); // kept to 32 bits
    EXPECT_EQ(ini.ReadString(v, QStringLiteral("Mark"), {}), QString::number(0x4E2D));
    EXPECT_EQ(ini.ReadString(v, QStringLiteral("Fixed"), {}), QStringLiteral("7"));
    // The QStringList property is skipped when writing, and reading leaves the current list as it
    // is.
    EXPECT_FALSE(ini.ValueExists(v, QStringLiteral("Skipped")));
    EXPECT_FALSE(ini.ValueExists(v, QStringLiteral("objectName")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("View.TitleFont"), QStringLiteral("Name"), {}),
              QStringLiteral("黑体"));

    Settings back;
    // Set beforehand so the test can see that reading does not touch the skipped list.
    back.m_list = QStringList{QStringLiteral("untouched")};
    ReadFromIni(&back, ini, v);
    EXPECT_EQ(back.m_count, 42);
    EXPECT_TRUE(back.m_visible);
    EXPECT_EQ(back.m_align, Settings::alRight);
    EXPECT_EQ(back.m_sides, Settings::sTop | Settings::sLeft);
    EXPECT_DOUBLE_EQ(back.m_ratio, 0.25);
    EXPECT_EQ(back.m_caption, QStringLiteral("挂号 = 收费"));
    EXPECT_EQ(back.m_tag.toString(), QStringLiteral("t1"));
    EXPECT_EQ(back.m_big, 705032705);
    EXPECT_EQ(back.m_mark, QChar(u'中'));
    EXPECT_EQ(back.m_list, QStringList{QStringLiteral("untouched")});
    EXPECT_EQ(back.m_font.m_name, QStringLiteral("黑体"));
    EXPECT_EQ(back.m_font.m_size, 12);
}

TEST(IniPersist, MissingKeysKeepTheCurrentValues)
{
    QTemporaryDir dir;
    rtl::TIniFile ini(dir.filePath(QStringLiteral("empty.ini")));
    // Only Count exists, so every other property, the nested font's size included, must keep the
    // value it had before reading.
    ini.WriteString(QStringLiteral("View"), QStringLiteral("Count"), QStringLiteral("3"));
    Settings s;
    s.m_caption = QStringLiteral("keep");
    s.m_ratio = 1.5;
    s.m_font.m_size = 11;
    ReadFromIni(&s, ini, QStringLiteral("View"));
    EXPECT_EQ(s.m_count, 3);
    EXPECT_EQ(s.m_caption, QStringLiteral("keep"));
    EXPECT_DOUBLE_EQ(s.m_ratio, 1.5);
    EXPECT_EQ(s.m_font.m_size, 11);
}

#include "SettingsTest.moc"
