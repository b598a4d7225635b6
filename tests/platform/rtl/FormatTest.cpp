/*
 * Checks the formatting routines Format, FloatToStr, FormatFloat and FormatCurr against tables of
 * input values and expected text. Format takes a pattern and a VariantArray. Its cases cover
 * width, precision, argument index and star arguments, and each bad case must raise EConvertError
 * with a message naming the pattern. FormatFloat pictures are each run against the same four
 * values. A loop over 150 new pictures, done twice, checks that pictures kept from earlier calls
 * never give another picture's text. Currency and decimal values show rounding on exact digits
 * where a double would round the other way.
 */
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/rtl/ValuesFixture.h"

#include <limits>

using namespace rtl;

namespace {

// Builds a currency variant from decimal text, so a case can hold values such as 1.005 exactly,
// which no double can.
Variant Cur(const char* text)
{
    return VarFromCurrency(Currency::Parse(QString::fromLatin1(text)));
}

} // namespace

TEST(Format, Table)
{
    // One Format call: the pattern and the expected text are UTF-8 source text, and args are taken
    // in order unless the pattern gives an index.
    struct Case
    {
        const char* format;
        VariantArray args;
        const char* text;
    };
    // Hex width follows the integer's own width: -1 as int gives 8 digits, as qlonglong 16. "%.3d"
    // pads the digits after the sign, so -5 gives -005. "%f" and "%n" default to 2 decimals. "%e"
    // defaults to 15 significant digits and a signed three-digit exponent. In "%1:s %0:s %s" the
    // plain %s takes the argument after the last indexed one, so it gives b. Each "*" takes the
    // next argument as width or precision before the value: 5 then 42. In "%m" the currency sign
    // comes before the minus.
    const Case cases[] = {
        {"%s-%d", {QStringLiteral("a"), 5}, "a-5"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%.3d %.3d", {7, -5}, "007 -005"},
        {"%d", {qlonglong(-9000000000)}, "-9000000000"},
        {"%x %.4x %X", {255, 255, 3054}, "FF 00FF BEE"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%x", {qlonglong(-1)}, "FFFFFFFFFFFFFFFF"},
        {"%u", {-1}, "4294967295"},
        {"%f", {1.5}, "1.50"},
        {"%f", {3}, "3.00"},
        {"%.2f %.2f", {0.125, -0.125}, "0.13 -0.13"}, // half away from zero on an exact half
        {"%.2f", {1.005}, "1.00"},                    // the double lies below 1.005
        {"%.2f", {Cur("1.005")}, "1.01"},             // the currency is exact
        {"%.0f", {2.5}, "3"},
        {"%.2f", {-0.001}, "0.00"},
        {"%.4f", {Cur("-922337203685477.5808")}, "-922337203685477.5808"},
        {"%.1f",
         {VarFromDecimal(Decimal::Parse(QStringLiteral("12345678901234567890.25")))},
         "12345678901234567890.3"},
        {"%8.2f|", {3.14159}, "    3.14|"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {1234.5}, "1,235"},
        {"%m", {Cur("-1234.5")}, "\u00a5-1,234.50"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {-0.00012345}, "-1.23E-004"},
        {"%g", {0.5}, "0.5"},
        {"%s|%s|%s|%s", {Null(), 1.5, true, Cur("2.5")}, "|1.5|True|2.5"},
        {"%.2s", {QStringLiteral("abcdef")}, "ab"},
        {"%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b")}, "b a b"},
        {"%*d|%-*d|", {5, 42, 4, 7}, "   42|7   |"},
        {"%.*f", {1, 2.25}, "2.3"},
        {"100%%", {}, "100%"},
        {"姓名:%s 年龄:%d", {QStringLiteral("张三"), 30}, "姓名:张三 年龄:30"},
    };
    // Streaming c.format names the failing pattern in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.text)) << c.format;
}

TEST(Format, InvalidOrIncompatible)
{
    // "%d" accepts no float, string, bool or currency. Also refused: too few arguments, an unknown
    // type letter, a trailing lone %, an array argument, a string star width, and an index past
    // the last argument.
    const std::pair<const char*, VariantArray> bad[] = {
        {"%d", {1.5}},
        {"%d", {QStringLiteral("5")}},
        {"%d", {true}},
        {"%d", {Cur("1")}},
        {"%d", {}},
        {"%s %s", {QStringLiteral("a")}},
        {"%f", {QStringLiteral("x")}},
        {"%x", {2.0}},
        {"%k", {1}},
        {"abc%", {}},
        {"%s", {VarArrayOf({1})}},
        {"%*d", {QStringLiteral("5"), 1}},
        {"%2:s", {1, 2}},
    };
    for (const auto& [format, args] : bad) {
        SCOPED_TRACE(format);
        const QString f = QString::fromUtf8(format);
        // Every fault gives the same message, so only the pattern inside it tells the cases apart.
        ExpectRaises<EConvertError>(
            [&] { return Format(f, args); },
            QStringLiteral("Format '%1' invalid or incompatible with argument").arg(f));
    }
}

TEST(Format, FloatToStrTable)
{
    // Output keeps 15 significant digits, so 0.1 + 0.2 prints 0.3. Fixed notation holds up to 15
    // integer digits. The 16-digit 1234567890123456 switches to an exponent and rounds to 15
    // digits. Small values switch at 0.00001. Exponents carry no plus sign and no leading zeros.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {100.0, "100"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e20, "1E20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-1.5e-10, "-1.5E-10"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(FloatToStr(v), QString::fromLatin1(text)) << text;
}

TEST(Format, FormatFloatPictures)
{
    // Each picture against 1234, -1234, 0.5 and 0.
    struct Case
    {
        const char* picture;
        const char* texts[4];
    };
    // "#" digits print nothing for zero, so "#.##" on 0 gives an empty string. "0" rounds 0.5 away
    // from zero to 1. An empty negative section, as in ";;Zero", falls back to the positive one
    // with a minus. A comma anywhere in a section turns on grouping. "E-" shows the exponent's
    // sign only when it is negative. Quoted text is copied as it stands.
    const Case cases[] = {
        {"", {"1234", "-1234", "0.5", "0"}},
        {"0", {"1234", "-1234", "1", "0"}},
        {"0.00", {"1234.00", "-1234.00", "0.50", "0.00"}},
        {"#.##", {"1234", "-1234", ".5", ""}},
        {"#,##0.00", {"1,234.00", "-1,234.00", "0.50", "0.00"}},
        {"#,##0.00;(#,##0.00)", {"1,234.00", "(1,234.00)", "0.50", "0.00"}},
        {"#,##0.00;;Zero", {"1,234.00", "-1,234.00", "0.50", "Zero"}},
        {",0.00;-,0.00", {"1,234.00", "-1,234.00", "0.50", "0.00"}},
        {"0.000E+00", {"1.234E+03", "-1.234E+03", "5.000E-01", "0.000E+00"}},
        {"#.###E-0", {"1.234E3", "-1.234E3", "5E-1", "0E0"}},
        {"0.0#", {"1234.0", "-1234.0", "0.5", "0.0"}},
        {"000000", {"001234", "-001234", "000001", "000000"}},
        {"0.00\" 元\"", {"1234.00 元", "-1234.00 元", "0.50 元", "0.00 元"}},
    };
    const double values[4] = {1234, -1234, 0.5, 0};
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(FormatFloat(QString::fromUtf8(c.picture), values[i]), QString::fromUtf8(c.texts[i]))
                << c.picture << " with " << values[i];

    // Digits beyond the picture's places go before the first placeholder and the literal dash
    // stays in place: 12345 gives 123-45.
    EXPECT_EQ(FormatFloat(QStringLiteral("00-00"), 12345), QStringLiteral("123-45"));
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234567.891), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), -0.001), QStringLiteral("0.00"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 0.125), QStringLiteral("0.13"));
    // Rounding 999.999 to two places carries into a fourth integer digit.
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 999.999), QStringLiteral("1000.00"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), std::numeric_limits<double>::quiet_NaN()),
              QStringLiteral("NAN"));
}

// A picture is read once and kept; many pictures in turn (past what is kept) and one picture
// with all three sections between them still give each its own text.
TEST(Format, KeptPicturesGiveTheTextsOfFreshOnes)
{
    // Three sections: positive, negative in brackets, and a quoted text for zero.
    const QString sections = QStringLiteral("#,##0.00;(#,##0.00);'nil'");
    for (int round = 0; round < 2; ++round)
        for (int n = 0; n < 150; ++n) {
            SCOPED_TRACE(n);
            // Each n gives a picture text not seen before, so a kept picture mixed up with another
            // would show the wrong suffix.
            const QString own = QStringLiteral("0.00' u%1'").arg(n);
            EXPECT_EQ(FormatFloat(own, 12.5), QStringLiteral("12.50 u%1").arg(n));
            EXPECT_EQ(FormatCurr(own, Currency::Parse(QStringLiteral("-3"))),
                      QStringLiteral("-3.00 u%1").arg(n));
            // The three-section picture runs between the fresh ones, so its kept form has to
            // survive all the others.
            EXPECT_EQ(FormatFloat(sections, -1234.5), QStringLiteral("(1,234.50)"));
            EXPECT_EQ(FormatFloat(sections, 0), QStringLiteral("nil"));
            // arg(n, 3, 10, '0') pads to three digits, so n = 7 expects 1,000,007.00.
            EXPECT_EQ(FormatFloat(sections, 1e6 + n),
                      QStringLiteral("1,000,%1.00").arg(n, 3, 10, QLatin1Char('0')));
        }
}

TEST(Format, FormatCurrIsExact)
{
    // The digits are exact: -0.005 rounds away from zero to -0.01, while -0.0049 gives 0.00 with
    // no minus. 922337203685477.5807 prints with all four decimals.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"#,##0.00", "1234567.005", "1,234,567.01"},
        {"0.00", "-0.005", "-0.01"},
        {"0.00", "-0.0049", "0.00"},
        {"0.####", "1.23", "1.23"},
        {"0.0000", "922337203685477.5807", "922337203685477.5807"},
        {"", "1.5", "1.5"},
        {",0.00;-,0.00", "-1234.5", "-1,234.50"},
    };
    for (const auto& [picture, value, text] : cases)
        EXPECT_EQ(FormatCurr(QString::fromLatin1(picture), Currency::Parse(QString::fromLatin1(value))),
                  QString::fromUtf8(text))
            << picture << " with " << value;
}
