#include "platform/rtl/Cp936.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(Cp936Test, RoundTripsChineseText)
{
    const QString text = QStringLiteral("病人姓名: 张三 (男) 123");
    const QByteArray gbk = ToGBK(text);
    // 张 is D5C5 in GBK; ASCII stays one byte.
    EXPECT_TRUE(gbk.contains(QByteArray::fromHex("d5c5")));
    EXPECT_EQ(gbk.size(), 23);
    EXPECT_EQ(FromGBK(gbk), text);
    EXPECT_EQ(FromGBK(QByteArray::fromHex("d6d0cec4")), QStringLiteral("中文"));
}

TEST(Cp936Test, ByteLengthCountsChineseAsTwo)
{
    EXPECT_EQ(GBKLength(QString()), 0);
    EXPECT_EQ(GBKLength("abc"), 3);
    EXPECT_EQ(GBKLength(QStringLiteral("张三a")), 5);
    EXPECT_EQ(GBKLength(QStringLiteral("，。")), 4); // full-width punctuation
}

TEST(Cp936Test, CharactersOutsideGbk)
{
    // A character outside the BMP and one GBK lacks become '?'; the euro sign is 0x80.
    EXPECT_EQ(ToGBK(QString::fromUtf8("a\xF0\x9F\x98\x80"
                                      "b")),
              QByteArray("a?b"));
    EXPECT_EQ(ToGBK(QString(QChar(0x0E01))), QByteArray("?")); // Thai
    EXPECT_EQ(ToGBK(QString(QChar(0x20AC))), QByteArray("\x80"));
    EXPECT_EQ(FromGBK(QByteArray("\x80")), QString(QChar(0x20AC)));
    EXPECT_TRUE(GBKHasChar(U'张'));
    EXPECT_TRUE(GBKHasChar(U'A'));
    EXPECT_FALSE(GBKHasChar(0x0E01));
    EXPECT_FALSE(GBKHasChar(0x1F600));
    // A trail byte of 0x80 belongs to its lead byte, and a cut-off sequence is not dropped.
    EXPECT_EQ(FromGBK(QByteArray::fromHex("8180")).size(), 1);
    EXPECT_EQ(FromGBK(QByteArray("ab\xD5")), QString("ab") + QChar(QChar::ReplacementCharacter));
}

TEST(Cp936Test, Utf8Validity)
{
    const struct
    {
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xE4\xB8\xAD\xE6\x96\x87", true}, // 中文
        {"\xF0\x9F\x98\x80", true},         // U+1F600
        {"\xD6\xD0\xCE\xC4", false},        // 中文 in GBK
        {"\xE4\xB8", false},                // cut off
        {"\xC0\xAF", false},                // overlong '/'
        {"\xED\xA0\x80", false},            // surrogate
        {"\xF4\x90\x80\x80", false},        // past U+10FFFF
        {"\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes.toHex().toStdString();

    EXPECT_EQ(DecodeUtf8OrGBK(QByteArray::fromHex("efbbbf") + "\xE4\xB8\xAD"), QStringLiteral("中"));
    EXPECT_EQ(DecodeUtf8OrGBK("\xD6\xD0\xCE\xC4"), QStringLiteral("中文"));
}
