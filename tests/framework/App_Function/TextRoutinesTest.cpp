#include "framework/App_Function/FunctionText.h"

#include "platform/rtl/Cp936.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

using rtl::Currency;

TEST(RMB, WritesAmountsInCapitalNumerals)
{
    // Each run of zeros inside the number reads as one 零 (1005.07 gives 壹仟零伍元零柒分), a whole amount
    // ends in 整, and an amount under one yuan has no digit before 元.
    const struct
    {
        const char* amount;
        const char16_t* words;
    } cases[] = {
        {"1234.50", u"壹仟贰佰叁拾肆元伍角"},
        {"100", u"壹佰元整"},
        {"10000", u"壹万元整"},
        {"1005.07", u"壹仟零伍元零柒分"},
        {"10010", u"壹万零壹拾元整"},
        {"120000000", u"壹亿贰仟万元整"},
        {"0.5", u"元伍角"},
        {"0.05", u"元零伍分"},
        {"0", u"元整"},
        {"-12.3", u"负壹拾贰元叁角"},
        // Rounded to the fen, half away from zero.
        {"0.125", u"元壹角叁分"},
        {"-0.005", u"负元零壹分"},
        {"100000000", u"壹亿元整"},
        {"100010000", u"壹亿零壹万元整"},
        {"999999999999.99", u"玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RMB(Currency::Parse(QString::fromLatin1(c.amount))), QString::fromUtf16(c.words))
            << c.amount;
}

TEST(RMB, RefusesAmountsBeyondTheUnits)
{
    // 999999999999.99 is the largest accepted amount; 999999999999.995 rounds half away from zero
    // to 1000000000000 and is refused like the larger amounts.
    for (const char* amount : {"1000000000000", "-1000000000000", "999999999999.995", "900000000000000"})
        EXPECT_THROW(RMB(Currency::Parse(QString::fromLatin1(amount))), rtl::EArgumentOutOfRangeException)
            << amount;
}

TEST(TextRoutines, StrToXmlEscapesMarkupAndLineBreaks)
{
    // <, &, ", >, CR and LF become decimal character references, while the apostrophe and
    // non-ASCII text pass through unchanged.
    EXPECT_EQ(StrToXML(QStringLiteral("a<b&\"c\"")), QStringLiteral("a&#60;b&#38;&#34;c&#34;"));
    EXPECT_EQ(StrToXML(QStringLiteral("x>\r\n中'")), QStringLiteral("x&#62;&#13;&#10;中'"));
}

TEST(TextRoutines, HexRoundTripsEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Two upper-case digits per byte, so 256 bytes make 512 characters; HexToBytes accepts lower
    // case as well.
    const QString hex = StringToHex(all);
    EXPECT_EQ(hex.size(), 512);
    EXPECT_TRUE(hex.startsWith(QLatin1String("000102")));
    EXPECT_TRUE(hex.endsWith(QLatin1String("FDFEFF")));
    EXPECT_EQ(HexToBytes(hex), all);
    EXPECT_EQ(HexToBytes(hex.toLower()), all);
}

TEST(TextRoutines, HexUsesCodePage936BytesAndIgnoresALastSingleDigit)
{
    // 中 is D6 D0 in code page 936 and a is 61, so the two characters give six digits.
    EXPECT_EQ(StringToHex(QStringLiteral("中a")), QStringLiteral("D6D061"));
    EXPECT_EQ(HexToString(QStringLiteral("D6D061")), QStringLiteral("中a"));
    // A trailing odd digit is dropped: 4142F gives 41 42, which is AB, and F alone gives nothing.
    // Any non-hex character, full-width digits included, raises EConvertError.
    EXPECT_EQ(HexToBytes(QStringLiteral("4142F")), QByteArray("AB"));
    EXPECT_EQ(HexToBytes(QStringLiteral("F")), QByteArray());
    EXPECT_THROW(HexToBytes(QStringLiteral("4G")), rtl::EConvertError);
    EXPECT_THROW(HexToBytes(QStringLiteral("１２")), rtl::EConvertError); // full-width digits
}

TEST(TextRoutines, CommandLineSwitches)
{
    // Switches start with - or / and match regardless of case. Text glued to the switch comes back
    // in lower case (-USERA gives a, /USERX gives x). Otherwise the next argument comes back as
    // typed, unless it is another switch. Otherwise the name itself comes back (-user gives user),
    // and the result is empty when the switch is absent.
    const struct
    {
        QStringList args;
        const char* param;
        const char* expected;
    } cases[] = {
        {{"-useradmin"}, "user", "admin"},
        {{"-user:admin"}, "user", ":admin"},
        {{"-user", "admin"}, "user", "admin"},
        {{"-user"}, "user", "user"},
        {{"/USERX"}, "user", "x"},
        {{"-user", "-pwd"}, "user", "user"},
        {{"-user", "Admin"}, "user", "Admin"},
        {{"user", "admin"}, "user", ""},
        {{"-other", "-USERA"}, "user", "a"},
        {{}, "user", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetCmdLineParam(QLatin1String(c.param), c.args), QLatin1String(c.expected))
            << c.args.join(' ').toStdString();
}

TEST(TextRoutines, RestrictedEditDistanceOnBytes)
{
    const struct
    {
        const char16_t* a;
        const char16_t* b;
        // Distances count code page 936 bytes and allow a swap only of adjacent bytes that are not
        // edited again, so ca to abc costs 3, not 2; each pair is checked both ways because the
        // distance must not depend on the order.
        int distance;
    } cases[] = {
        {u"abcd", u"acbd", 1},      {u"ab", u"xa", 2},         {u"same", u"same", 0},
        {u"", u"abc", 3},           {u"abc", u"", 3},          {u"ca", u"abc", 3},
        {u"kitten", u"sitting", 3}, {u"中国", u"中华", 2}, // two bytes of the second character differ
        {u"ab", u"ba", 1},          {u"abcdef", u"abdcef", 1},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
        EXPECT_EQ(DamerauLevenshteinDistance(a, b), c.distance)
            << a.toStdString() << " / " << b.toStdString();
        EXPECT_EQ(DamerauLevenshteinDistance(b, a), c.distance)
            << b.toStdString() << " / " << a.toStdString();
    }
}

TEST(TextRoutines, SimilarityRatio)
{
    // The ratio is 1 − distance / longer byte length: abcd against acbd gives 1 − 1/4 = 0.75, 中国
    // against 中华 gives 1 − 2/4 = 0.5, and two empty strings give 1. The third argument true
    // ignores case; with false, ABC and abc differ in all 3 bytes and give 0.
    EXPECT_DOUBLE_EQ(StringSimilarityRatio(QStringLiteral("ABC"), QStringLiteral("abc"), true), 1.0);
    EXPECT_DOUBLE_EQ(StringSimilarityRatio(QStringLiteral("ABC"), QStringLiteral("abc"), false), 0.0);
    EXPECT_DOUBLE_EQ(StringSimilarityRatio(QString(), QString(), false), 1.0);
    EXPECT_DOUBLE_EQ(StringSimilarityRatio(QStringLiteral("abcd"), QStringLiteral("acbd"), false), 0.75);
    EXPECT_DOUBLE_EQ(StringSimilarityRatio(QStringLiteral("中国"), QStringLiteral("中华"), false), 0.5);
}

TEST(TextRoutines, UnicodeEscapes)
{
    // Hex digits of either case are read, and an escaped surrogate pair joins into one character.
    EXPECT_EQ(UnicodeEscapeToStr(QStringLiteral("\\u4e2d\\u56FD:ok")), QStringLiteral("中国:ok"));
    // Characters code page 936 lacks are kept, pairs included.
    EXPECT_EQ(UnicodeEscapeToStr(QStringLiteral("\\u20a9\\ud83d\\ude00")), QStringLiteral("₩😀"));
    // Anything that is not "\u" and four hexadecimal digits stays as it is.
    EXPECT_EQ(UnicodeEscapeToStr(QStringLiteral("\\u12 \\u12g4 \\x \\")),
              QStringLiteral("\\u12 \\u12g4 \\x \\"));
}

TEST(TextRoutines, DateTimeText)
{
    EXPECT_EQ(FormatDateTimeText(QString()), QString());
    // Date and time parts are padded to two digits, a midnight time is dropped, and text that is
    // not a date raises EConvertError.
    EXPECT_EQ(FormatDateTimeText(QStringLiteral("2023/2/7")), QStringLiteral("2023-02-07"));
    EXPECT_EQ(FormatDateTimeText(QStringLiteral("2023-02-07 8:05:09")),
              QStringLiteral("2023-02-07 08:05:09"));
    EXPECT_EQ(FormatDateTimeText(QStringLiteral("2023-02-07 00:00:00")), QStringLiteral("2023-02-07"));
    EXPECT_THROW(FormatDateTimeText(QStringLiteral("yesterday")), rtl::EConvertError);
}

TEST(TextRoutines, ListsAndDelimitedText)
{
    // The default delimiter is ';', and spaces outside quotes also split, so d e gives d and e
    // while the quoted b c stays whole.
    EXPECT_EQ(DelimitedTextToArray(QStringLiteral("a;\"b c\";d e")), (QStringList{"a", "b c", "d", "e"}));
    EXPECT_EQ(DelimitedTextToArray(QStringLiteral("x,y"), QLatin1Char(',')), (QStringList{"x", "y"}));
    rtl::TStringList list;
    list.Add(QStringLiteral("one"));
    list.Add(QStringLiteral("二"));
    EXPECT_EQ(StringListToArray(list), (QStringList{"one", "二"}));
}

TEST(TextRoutines, CharactersBytesAndReferences)
{
    // Counts characters, not bytes: 3 for 中a国.
    EXPECT_EQ(GetCharCount(QStringLiteral("中a国")), 3);
    EXPECT_EQ(WideStrToUTF8(QStringLiteral("中")), QByteArray("\xE4\xB8\xAD"));
    EXPECT_TRUE(WideStrToUTF8(QString()).isEmpty());

    QString text = QStringLiteral("病人");
    // The referenced text must survive clearing the source string, and stays valid until
    // ReleaseString.
    void* ref = RefString(text);
    text.clear();
    EXPECT_EQ(*static_cast<QString*>(ref), QStringLiteral("病人"));
    ReleaseString(ref);

    int anchor = 0;
    // MakeMethod puts the pointer in Code and leaves Data null.
    const TMethod m = MakeMethod(&anchor);
    EXPECT_EQ(m.Code, &anchor);
    EXPECT_EQ(m.Data, nullptr);
}
