#include "framework/App_Function/Pinyin.h"

#include "platform/rtl/Cp936.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QString U(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Reading of one code page 936 code given as two bytes.
QString PyOfCode(unsigned lead, unsigned trail)
{
    const char bytes[3] = {char(lead), char(trail), 0};
    return GetPyOfHz(bytes);
}

} // namespace

TEST(Pinyin, ReadingsOfCommonCharacters)
{
    EXPECT_EQ(GetPyOfHzs(U(u"中国人医院挂号收费零"), QStringLiteral(" ")),
              QStringLiteral("zhong guo ren yi yuan gua hao shou fei ling"));
    EXPECT_EQ(GetPyOfHzs(U(u"挂号"), QStringLiteral(" ")), QStringLiteral("gua hao"));
    EXPECT_EQ(GetPyHeadOfHzs(U(u"挂号收费")), QStringLiteral("ghsf"));
    const QByteArray zhong = rtl::ToGBK(U(u"中"));
    EXPECT_EQ(GetPyOfHz(zhong.constData()), QStringLiteral("zhong"));
    EXPECT_EQ(GetPyHeadOfHz(zhong.constData()), QStringLiteral("z"));
}

TEST(Pinyin, AsciiStaysInPlaceAndSeparatorsDisappear)
{
    EXPECT_EQ(GetPyHeadOfHzs(U(u"维C银翘片, 0.25g;x=y_{z}'")), QStringLiteral("wCyqp0.25gxyz"));
    // A trailing ASCII letter is a reading; a character without one adds no separator.
    EXPECT_EQ(GetPyOfHzs(U(u"挂号A"), QStringLiteral("-")), QStringLiteral("gua-hao-A"));
    EXPECT_EQ(GetPyOfHzs(U(u"挂、号 "), QStringLiteral("|")), QStringLiteral("gua|hao"));
    EXPECT_EQ(GetPyOfHzs(QString(), QStringLiteral(" ")), QString());
}

TEST(Pinyin, SingleBytesAndBrokenPairs)
{
    EXPECT_EQ(GetPyOfHz("a"), QStringLiteral("a"));
    EXPECT_EQ(GetPyOfHz("'x"), QString());
    EXPECT_EQ(GetPyOfHz(""), QString());
    EXPECT_EQ(GetPyOfHz(nullptr), QString());
    EXPECT_EQ(GetPyOfHz("\xD6"), QString()); // lead byte at the end of the text
    EXPECT_EQ(GetPyOfHz("\xD6"
                        "1"),
              QString()); // trail byte below 64: not a pair
    EXPECT_EQ(GetPyHeadOfHzs(QByteArray("\xD6\xD0\xD6")), QStringLiteral("z"));
    EXPECT_TRUE(IsDouByte('\x81'));
    EXPECT_FALSE(IsDouByte('\x80'));
    EXPECT_FALSE(IsDouByte('a'));
}

TEST(Pinyin, RowsWithTheirOwnTables)
{
    const struct
    {
        const char16_t* ch;
        const char* py;
    } cases[] = {
        {u"Ａ", "A"}, {u"ｚ", "z"}, {u"０", "0"}, {u"（", "("}, {u"］", "]"},  {u"＃", ""},  {u"＝", ""},
        {u"①", "1"},  {u"⑩", "10"}, {u"⒛", "20"}, {u"⑴", "1"},  {u"㈩", "10"}, {u"Ⅻ", "12"}, {u"ⅰ", "1"},
        {u"Θ", "th"}, {u"α", "a"},  {u"Ψ", "ps"}, {u"ω", "o"},  {u"Χ", "kh"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPyOfHzs(U(c.ch), QString()), QLatin1String(c.py))
            << QString::fromUtf16(c.ch).toStdString();
}

// The three hand-made rows agree with what their codes stand for in Unicode.
TEST(Pinyin, HandMadeRowsMatchTheCodePage)
{
    auto numberOf = [](char32_t u) -> QString {
        const struct
        {
            char32_t first;
            int count;
        } runs[] = {{0x2170, 10}, {0x2488, 20}, {0x2474, 20}, {0x2460, 10}, {0x3220, 10}, {0x2160, 12}};
        for (const auto& r : runs)
            if (u >= r.first && u < r.first + char32_t(r.count))
                return QString::number(int(u - r.first) + 1);
        return {};
    };
    const QString greek = QStringLiteral("ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ");
    const QStringList greekNames =
        QStringLiteral("a b g d e z e th i k l m n x o p r s t u ph kh ps o").split(' ');
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        const char pair[2] = {'\xA2', char(trail)};
        const QString a2 = rtl::FromGBK(QByteArray(pair, 2));
        EXPECT_EQ(PyOfCode(0xA2, trail),
                  trail > 160 && a2.size() == 1 ? numberOf(a2[0].unicode()) : QString())
            << std::hex << trail;

        const char pair3[2] = {'\xA3', char(trail)};
        const QString a3 = rtl::FromGBK(QByteArray(pair3, 2));
        QString expected3;
        if (a3.size() == 1 && a3[0].unicode() >= 0xFF01 && a3[0].unicode() <= 0xFF5E) {
            const char ascii = char(a3[0].unicode() - 0xFF01 + 0x21);
            if (QByteArray("()[]").contains(ascii) || QChar(ascii).isLetterOrNumber())
                expected3 = QString(QLatin1Char(ascii));
        }
        EXPECT_EQ(PyOfCode(0xA3, trail), expected3) << std::hex << trail;

        const char pair6[2] = {'\xA6', char(trail)};
        const QString a6 = rtl::FromGBK(QByteArray(pair6, 2));
        QString expected6;
        if (a6.size() == 1 && greek.contains(a6[0].toUpper()))
            expected6 = greekNames[greek.indexOf(a6[0].toUpper())];
        EXPECT_EQ(PyOfCode(0xA6, trail), expected6) << std::hex << trail;
    }
}

TEST(Pinyin, EveryCharacterOfTheFirstLevelHasAReading)
{
    int missing = 0;
    for (unsigned lead = 0xB0; lead <= 0xD7; ++lead)
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail > 0xF9)
                break;
            const QString py = PyOfCode(lead, trail);
            if (py.isEmpty() || py.size() > 6 || py != py.toLower())
                ++missing;
        }
    EXPECT_EQ(missing, 0);
}

// The Unicode overloads give exactly what the code page 936 bytes of the text give.
TEST(Pinyin, UnicodeTextMatchesItsCodePageBytes)
{
    QString all;
    for (char32_t ch = 1; ch < 0x10000; ++ch)
        if (ch < 0xD800 || ch > 0xDFFF)
            all += QChar(char16_t(ch));
    all += U(u"😀x");
    for (qsizetype start = 0; start < all.size(); start += 4096) {
        const QString chunk = all.mid(start, 4096);
        const QByteArray bytes = rtl::ToGBK(chunk);
        ASSERT_EQ(GetPyHeadOfHzs(chunk), GetPyHeadOfHzs(bytes)) << start;
        ASSERT_EQ(GetPyOfHzs(chunk, QStringLiteral(",")), GetPyOfHzs(bytes, QStringLiteral(","))) << start;
    }
}

TEST(Pinyin, InitialsByCollation)
{
    EXPECT_EQ(GetPY(U(u"中国")), QStringLiteral("ZG"));
    EXPECT_EQ(GetPY(U(u"医院挂号abc,1")), QStringLiteral("YYGHabc,1"));
    // The boundary characters of the Windows collation: this collation files some of them
    // elsewhere: 腂 (lei), 穒 (he), 囕 (lan) and 桛 (no reading, after every letter).
    const QString boundaries = U(u"驁簿錯鵽樲鰒腂夻攈穒鱳旀桛漚曝囕鶸蜶籜鶩鑂韻咗");
    EXPECT_EQ(GetPY(boundaries), U(u"ABCDEFLHJHLM桛OPLRSTWXYZ"));
    // Those four do not drag their neighbours along.
    EXPECT_EQ(GetPY(U(u"过海话开凯欧偶六面坐")), QStringLiteral("GHHKKOOLMZ"));
    EXPECT_EQ(GetPY(U(u"啊")), QStringLiteral("A"));
    EXPECT_EQ(GetPY(U(u"八")), QStringLiteral("B"));
    // Outside U+4E00..U+9FA5 a character stays itself, or '?' when code page 936 lacks it.
    EXPECT_EQ(GetPY(U(u"Ａ€😀₩")), U(u"Ａ€??"));
}

// GB2312's first level (B0A1..D7F9) holds the common characters; its first 3,500 stand in for
// the common-character list. Both ways of finding initials should nearly always agree.
TEST(Pinyin, HeadsAndCollationAgreeOnCommonCharacters)
{
    int compared = 0, same = 0;
    QStringList differences;
    for (unsigned lead = 0xB0; lead <= 0xD7 && compared < 3500; ++lead)
        for (unsigned trail = 0xA1; trail <= 0xFE && compared < 3500; ++trail) {
            const char pair[2] = {char(lead), char(trail)};
            const QString ch = rtl::FromGBK(QByteArray(pair, 2));
            const QString head = GetPyHeadOfHzs(ch).toUpper();
            const QString py = GetPY(ch);
            ++compared;
            if (head == py)
                ++same;
            else
                differences << ch + QLatin1Char(' ') + GetPyOfHzs(ch, QString()) + QLatin1Char(' ') + py;
        }
    std::printf("common characters: %d of %d agree; differences (char reading collation): %s\n", same,
                compared, qPrintable(differences.join(QLatin1String("; "))));
    EXPECT_EQ(compared, 3500);
    EXPECT_GE(same, 3490);
}
