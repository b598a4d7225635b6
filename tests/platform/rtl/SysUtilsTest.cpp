/*
 * Tests of the text, number and path helpers. They cover integer, float and boolean parsing with
 * error messages and default-taking forms, rounding and hex output, thousand grouping, quoting,
 * trimming, case-insensitive comparison, flag-driven replacement and file-name splitting. Each
 * test is a table of inputs with expected outputs. Conversion errors go through ExpectRaises,
 * which also matches the message.
 */
#include "platform/rtl/SysUtils.h"
#include "tests/platform/rtl/ValuesFixture.h"

#include <limits>

using namespace rtl;

TEST(SysUtils, StrToIntTable)
{
    // Accepted forms include surrounding blanks, a sign, '$' or '0x' hex and leading zeros. Hex is
    // read into 32 bits, so $FFFFFFFF is -1, while decimal 2147483648 is out of range.
    const std::pair<const char*, qint64> good[] = {
        {"123", 123},
        {" -42 ", -42},
        {"+7", 7},
        {"$FF", 255},
        {"0x1f", 31},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648LL},
        {"007", 7},
    };
    for (const auto& [text, value] : good)
        EXPECT_EQ(StrToInt(QString::fromLatin1(text)), value) << text;

    // Rejected: empty or blank text, trailing junk, decimal values outside 32 bits, hex wider than
    // 32 bits, a fraction, a lone '$' and blanks inside the number, among others.
    for (const char* bad :
         {"", " ", "12a", "2147483648", "-2147483649", "1.0", "$", "- 1", "$1FFFFFFFF", "1 2", "١٢"}) {
        int v = 0;
        EXPECT_FALSE(TryStrToInt(QString::fromUtf8(bad), v)) << bad;
    }
    ExpectRaises<EConvertError>([] { return StrToInt(QStringLiteral("12a")); },
                                QStringLiteral("'12a' is not a valid integer value"));
    EXPECT_EQ(StrToIntDef(QStringLiteral("x"), -3), -3);

    EXPECT_EQ(StrToInt64(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(StrToInt64(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    // The 64-bit form wraps hex the same way at 64 bits.
    EXPECT_EQ(StrToInt64(QStringLiteral("$FFFFFFFFFFFFFFFF")), -1);
    EXPECT_EQ(StrToInt64(QStringLiteral("5000000000")), 5000000000LL);
    // One past the 64-bit maximum fails, so the default comes back.
    EXPECT_EQ(StrToInt64Def(QStringLiteral("9223372036854775808"), 1), 1);
}

TEST(SysUtils, StrToFloatAndBool)
{
    const std::pair<const char*, double> floats[] = {
        {"1.5", 1.5}, {" -2.5e3 ", -2500}, {".5", 0.5}, {"1.", 1.0}, {"+1E-2", 0.01}};
    for (const auto& [text, value] : floats)
        EXPECT_DOUBLE_EQ(StrToFloat(QString::fromLatin1(text)), value) << text;
    // "1e400" fails because it overflows a double; "nan" and a comma as decimal mark are refused
    // too.
    for (const char* bad : {"", "abc", "1e", "1,5", ".", "1e400", "nan", "1.5x"}) {
        double v = 0;
        EXPECT_FALSE(TryStrToFloat(QString::fromLatin1(bad), v)) << bad;
    }
    ExpectRaises<EConvertError>([] { return StrToFloat(QStringLiteral("abc")); },
                                QStringLiteral("'abc' is not a valid floating point value"));

    // Numeric texts are read as numbers: any non-zero value is true, and "0.0" is false.
    const std::pair<const char*, bool> bools[] = {{"true", true}, {"FALSE", false}, {"1", true},
                                                  {"0", false},   {"-1", true},     {"0.0", false}};
    for (const auto& [text, value] : bools)
        EXPECT_EQ(StrToBool(QString::fromLatin1(text)), value) << text;
    ExpectRaises<EConvertError>([] { return StrToBool(QStringLiteral("yes")); },
                                QStringLiteral("'yes' is not a valid boolean value"));
    EXPECT_TRUE(StrToBoolDef(QStringLiteral("yes"), true));
    // BoolToStr gives -1 for true by default; the second argument switches to the words.
    EXPECT_EQ(BoolToStr(true), QStringLiteral("-1"));
    EXPECT_EQ(BoolToStr(false), QStringLiteral("0"));
    EXPECT_EQ(BoolToStr(true, true), QStringLiteral("True"));
}

TEST(SysUtils, Rounding)
{
    // Round goes half to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and 0.5 gives 0.
    const std::pair<double, qint64> rounds[] = {{2.5, 2},    {3.5, 4}, {-2.5, -2}, {-3.5, -4},
                                                {2.4999, 2}, {0.5, 0}, {1.5, 2}};
    for (const auto& [v, r] : rounds)
        EXPECT_EQ(Round(v), r) << v;
    EXPECT_EQ(Trunc(-2.7), -2);
    EXPECT_EQ(Trunc(2.7), 2);
    // Results outside the 64-bit range raise ERangeError instead of wrapping.
    ExpectRaises<ERangeError>([] { return Round(1e19); });
    ExpectRaises<ERangeError>([] { return Trunc(-1e19); });

    struct Case
    {
        double v;
        int digits;
        double r;
    };
    // digits is the power of ten to round at: -2 is hundredths and 2 is hundreds, so 1250 gives
    // 1300. Unlike Round, halves go away from zero, even for 1.005 and 2.675, whose doubles lie
    // just below the half.
    const Case cases[] = {{1.005, -2, 1.01}, {2.675, -2, 2.68}, {-1.005, -2, -1.01},  {1.004, -2, 1.0},
                          {1234.5, 0, 1235}, {1250, 2, 1300},   {0.12345, -4, 0.1235}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SimpleRoundTo(c.v, c.digits), c.r) << c.v << " at " << c.digits;
    // The width is a minimum: 0xABCDE needs five digits and gets them.
    EXPECT_EQ(IntToHex(255, 4), QStringLiteral("00FF"));
    EXPECT_EQ(IntToHex(0xABCDE, 2), QStringLiteral("ABCDE"));
}

TEST(SysUtils, GroupThousandsCountsFromTheRight)
{
    // Groups of three are counted from the last digit, so 1234567 becomes 1,234,567.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"0", "0"},
        {"12", "12"},
        {"123", "123"},
        {"1234", "1,234"},
        {"12345", "12,345"},
        {"123456", "123,456"},
        {"1234567", "1,234,567"},
        {"9223372036854775807", "9,223,372,036,854,775,807"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(GroupThousands(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(SysUtils, TextRoutines)
{
    EXPECT_EQ(QuotedStr(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    // Only a run starting with the quote char is dequoted. Text after the closing quote is
    // dropped, so 'a'b gives a. An unclosed quote runs to the end, text not starting with a quote
    // comes back as is, and '' comes back unchanged.
    const std::pair<const char*, const char*> dequoted[] = {
        {"'it''s'", "it's"}, {"abc", "abc"}, {"'abc", "abc"}, {"'a'b", "a"}, {"''", "''"}};
    for (const auto& [in, out] : dequoted)
        EXPECT_EQ(AnsiDequotedStr(QString::fromLatin1(in), u'\''), QString::fromLatin1(out)) << in;

    EXPECT_EQ(Trim(QStringLiteral("\t a b \n")), QStringLiteral("a b"));
    EXPECT_EQ(TrimLeft(QStringLiteral("  a ")), QStringLiteral("a "));
    EXPECT_EQ(TrimRight(QStringLiteral("  a ")), QStringLiteral("  a"));
    EXPECT_EQ(Trim(QStringLiteral("\u3000a")), QStringLiteral("\u3000a")); // only control chars and space

    EXPECT_TRUE(SameText(QStringLiteral("Abc"), QStringLiteral("aBC")));
    // Case folding covers ASCII letters only, so é and É differ.
    EXPECT_FALSE(SameText(QStringLiteral("é"), QStringLiteral("É")));
    EXPECT_FALSE(SameText(QStringLiteral("ab"), QStringLiteral("abc")));
    EXPECT_LT(CompareText(QStringLiteral("a"), QStringLiteral("B")), 0);
    // "abc" is greater than "AB" because the shorter equal prefix sorts first.
    EXPECT_GT(CompareText(QStringLiteral("abc"), QStringLiteral("AB")), 0);
    EXPECT_EQ(CompareText(QStringLiteral("X"), QStringLiteral("x")), 0);

    struct Case
    {
        const char* s;
        const char* from;
        const char* to;
        int flags;
        const char* out;
    };
    // Without rfReplaceAll only the first match changes. Inserted text is not searched again, so
    // aaa becomes aaaaaa, and an empty pattern changes nothing.
    const Case cases[] = {
        {"aXbxcx", "x", "-", rfReplaceAll, "aXb-c-"},
        {"aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase, "a-b-c"},
        {"aXbxc", "x", "-", rfIgnoreCase, "a-bxc"},
        {"aaa", "a", "aa", rfReplaceAll, "aaaaaa"},
        {"abc", "", "-", rfReplaceAll, "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringReplace(QString::fromLatin1(c.s), QString::fromLatin1(c.from),
                                QString::fromLatin1(c.to), c.flags),
                  QString::fromLatin1(c.out))
            << c.s;
}

TEST(SysUtils, PathRoutines)
{
    const QString f = QStringLiteral("/opt/app.d/conf/client.ini");
    EXPECT_EQ(ExtractFilePath(f), QStringLiteral("/opt/app.d/conf/"));
    EXPECT_EQ(ExtractFileName(f), QStringLiteral("client.ini"));
    EXPECT_EQ(ExtractFileExt(f), QStringLiteral(".ini"));
    // The dot in the directory name app.d is not taken as an extension of conf.
    EXPECT_EQ(ExtractFileExt(QStringLiteral("/opt/app.d/conf")), QString());
    EXPECT_EQ(ChangeFileExt(f, QStringLiteral(".bak")), QStringLiteral("/opt/app.d/conf/client.bak"));
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/opt/app.d/run"), QStringLiteral(".log")),
              QStringLiteral("/opt/app.d/run.log"));
    // A bare name has an empty path.
    EXPECT_EQ(ExtractFilePath(QStringLiteral("name")), QString());
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/a/")), QStringLiteral("/a/"));
    EXPECT_EQ(ExcludeTrailingPathDelimiter(QStringLiteral("/a/")), QStringLiteral("/a"));
}
