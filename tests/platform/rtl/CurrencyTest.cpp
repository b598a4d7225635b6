/*
 * Tests Currency, a fixed-point amount kept as a raw 64-bit count of ten-thousandths (0.1 is raw
 * 1000), and Decimal, an exact decimal of up to 38 digits. The cases check that sums and products
 * stay exact, that going past the 64-bit range raises EOverflow instead of wrapping, the rounding
 * modes, conversion from double, and parsing and formatting text. Each case builds its values
 * through the helper C. ExpectRaises checks the exception type and, when given a text, its message
 * too.
 */
#include "platform/rtl/Currency.h"
#include "platform/rtl/Decimal.h"
#include "tests/platform/rtl/ValuesFixture.h"

#include <functional>
#include <limits>
#include <optional>

using rtl::Currency;
using rtl::Decimal;

namespace {

// Parse raises EConvertError on text it can't read (see the "abc" case below), so a mistyped case
// fails loudly instead of becoming zero.
Currency C(const char* text)
{
    return Currency::Parse(QString::fromLatin1(text));
}

} // namespace

TEST(Currency, SumsAndProductsAreExact)
{
    Currency sum;
    // Each 0.1 adds exactly raw 1000, so ten of them make raw 10000, which is exactly 1 with no
    // binary drift.
    for (int i = 0; i < 10; ++i)
        sum += C("0.1");
    EXPECT_EQ(sum, Currency(1));
    EXPECT_EQ(C("0.1") + C("0.2"), C("0.3"));

    struct Case
    {
        const char* a;
        const char* b;
        const char* product;
        const char* quotient;
    };
    // Products and quotients are rounded to four decimals, half to even. For example 1.2345 ×
    // 1.0001 = 1.23462345 gives 1.2346, and 0.0003 × 0.5 = 0.00015 gives 0.0002 because 2 is even.
    const Case cases[] = {
        {"1.2345", "1.0001", "1.2346", "1.2344"}, // 1.23462345 / 1.23437656...
        {"0.0001", "0.5", "0", "0.0002"},         // 0.00005: half to even gives 0
        {"0.0003", "0.5", "0.0002", "0.0006"},    // 0.00015: half to even gives 0.0002
        {"-0.0003", "0.5", "-0.0002", "-0.0006"},
        {"1", "3", "3", "0.3333"},
        {"2", "3", "6", "0.6667"},
        {"100000000000", "1000", "100000000000000", "100000000"}, // intermediates beyond 64 bits
        {"922337203685477.5807", "1", "922337203685477.5807", "922337203685477.5807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " and " + c.b);
        EXPECT_EQ(C(c.a) * C(c.b), C(c.product));
        EXPECT_EQ(C(c.a) / C(c.b), C(c.quotient));
    }
    // 0.00015 rounds to the even 0.0002, and 0.00005 rounds to the even 0.
    EXPECT_EQ(C("0.0003") / std::int64_t(2), C("0.0002"));
    EXPECT_EQ(C("0.0001") / std::int64_t(2), Currency());

    // 1e11 × 1e5 = 1e16 is above the largest amount, 922337203685477.5807.
    ExpectRaises<rtl::EOverflow>([] { return C("100000000000") * C("100000"); });
    EXPECT_EQ(C("1.0001") * std::int64_t(3), C("3.0003"));
    ExpectRaises<rtl::EOverflow>([] { return C("100000000000") * std::int64_t(100000); });
    ExpectRaises<rtl::EZeroDivide>([] { return C("1") / Currency(); });
    ExpectRaises<rtl::EZeroDivide>([] { return C("1") / std::int64_t(0); });
}

// Sums wrapped around silently where products raised: two payments of 922,337,203,685,471.75
// "balanced" a bill of 389.07.
TEST(Currency, SumsRaiseOutsideTheRange)
{
    // The raw extremes are 922337203685477.5807 and -922337203685477.5808, so the range is one
    // tick wider on the negative side.
    const Currency max = Currency::FromRaw(std::numeric_limits<std::int64_t>::max());
    const Currency min = Currency::FromRaw(std::numeric_limits<std::int64_t>::min());
    // Twice this amount is past max, but the amount itself is 5.8307 below max.
    const Currency big = C("922337203685471.75");
    const Currency tick = C("0.0001");
    struct Case
    {
        const char* name;
        std::function<Currency()> op;
        std::optional<Currency> result; // empty: EOverflow
    };
    // "big + big - big" must raise even though the final value would fit, because the first sum
    // already overflows. "-min" raises because the negative range is one tick wider than the
    // positive one.
    const Case cases[] = {
        {"max + 0", [&] { return max + Currency(); }, max},
        {"max + tick", [&] { return max + tick; }, std::nullopt},
        {"big + big", [&] { return big + big; }, std::nullopt},
        {"big + big - big", [&] { return big + big - big; }, std::nullopt},
        {"min + tick", [&] { return min + tick; }, C("-922337203685477.5807")},
        {"min - tick", [&] { return min - tick; }, std::nullopt},
        {"max - -tick", [&] { return max - -tick; }, std::nullopt},
        {"-max", [&] { return -max; }, C("-922337203685477.5807")},
        {"-min", [&] { return -min; }, std::nullopt},
        {"+= past max",
         [&] {
             Currency sum = big;
             // 922337203685471.75 + 5.8308 is one tick past max, while 5.8307 below lands exactly
             // on max.
             sum += C("5.8308");
             return sum;
         },
         std::nullopt},
        {"+= up to max",
         [&] {
             Currency sum = big;
             sum += C("5.8307");
             return sum;
         },
         max},
        {"-= past min",
         [&] {
             Currency sum = -big;
             // -big - big is about -1.84e15, far below min.
             sum -= big;
             return sum;
         },
         std::nullopt},
        {"units past the range", [] { return Currency(std::int64_t(922337203685478)); }, std::nullopt},
        {"units at the range", [] { return Currency(std::int64_t(-922337203685477)); },
         C("-922337203685477")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case with no expected result must raise EOverflow carrying this exact message.
        if (c.result)
            EXPECT_EQ(c.op(), *c.result);
        else
            ExpectRaises<rtl::EOverflow>(c.op, QStringLiteral("Floating point overflow"));
    }
}

TEST(Currency, Rounding)
{
    struct Case
    {
        const char* value;
        std::int64_t round;
        const char* away2;
        const char* even2;
        const char* away0;
    };
    // Round() goes to a whole number half to even (2.5→2, 3.5→4). RoundTo(n) rounds half away from
    // zero, and with true it rounds half to even. So 1.005 gives 1.01 away from zero but 1 under
    // even, while 1.015 gives 1.02 either way.
    const Case cases[] = {
        {"2.5", 2, "2.5", "2.5", "3"},       {"3.5", 4, "3.5", "3.5", "4"},
        {"-2.5", -2, "-2.5", "-2.5", "-3"},  {"2.5001", 3, "2.5", "2.5", "3"},
        {"1.005", 1, "1.01", "1", "1"},      {"1.015", 1, "1.02", "1.02", "1"},
        {"-1.005", -1, "-1.01", "-1", "-1"}, {"1.0049", 1, "1", "1", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(C(c.value).Round(), c.round);
        EXPECT_EQ(C(c.value).RoundTo(2), C(c.away2));
        EXPECT_EQ(C(c.value).RoundTo(2, true), C(c.even2));
        EXPECT_EQ(C(c.value).RoundTo(0), C(c.away0));
    }
}

TEST(Currency, FromDoubleRoundsAtTheFourthDecimal)
{
    // FromDouble rounds the double to the nearest ten-thousandth: -2.71828 gives raw -27183.
    EXPECT_EQ(Currency::FromDouble(0.1).Raw(), 1000);
    EXPECT_EQ(Currency::FromDouble(-2.71828).Raw(), -27183);
    EXPECT_EQ(Currency::FromDouble(0.00015).Raw(), 1); // the double lies just below the half
    EXPECT_EQ(Currency::FromDouble(0.00005).Raw(), 1); // and this one just above
    // 1e15 is above the largest amount, and NaN is refused as an invalid operation instead of
    // being clamped.
    ExpectRaises<rtl::EOverflow>([] { return Currency::FromDouble(1e15); });
    ExpectRaises<rtl::EInvalidOp>(
        [] { return Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()); });
}

TEST(Currency, TextInAndOut)
{
    struct Out
    {
        std::int64_t raw;
        const char* text;
        const char* fixed2;
        const char* grouped2;
    };
    // ToString drops trailing zeros. ToFixed(2) rounds half away from zero (-0.005 → -0.01,
    // 1234567.895 → .90), and with true it adds comma grouping.
    const Out outs[] = {
        {12345000, "1234.5", "1234.50", "1,234.50"},
        {-100, "-0.01", "-0.01", "-0.01"},
        {0, "0", "0.00", "0.00"},
        {-50, "-0.005", "-0.01", "-0.01"},
        {12345678950, "1234567.895", "1234567.90", "1,234,567.90"},
    };
    for (const Out& o : outs) {
        SCOPED_TRACE(o.text);
        const Currency c = Currency::FromRaw(o.raw);
        EXPECT_EQ(c.ToString(), QString::fromLatin1(o.text));
        EXPECT_EQ(c.ToFixed(2), QString::fromLatin1(o.fixed2));
        EXPECT_EQ(c.ToFixed(2, true), QString::fromLatin1(o.grouped2));
        // Whatever ToString writes, Parse must read back to the same raw value.
        EXPECT_EQ(Currency::Parse(c.ToString()), c);
    }

    EXPECT_EQ(Currency::FromRaw(std::numeric_limits<std::int64_t>::min()).ToString(),
              QStringLiteral("-922337203685477.5808"));

    struct In
    {
        const char* text;
        std::int64_t raw;
    };
    // Accepted input includes comma groups, spaces around the number, zeros past the fourth
    // decimal, a leading "+." and a trailing ".".
    const In ins[] = {
        {"1,234.5", 12345000}, {" -0.0100 ", -100},
        {"1.23450", 12345},    {"+.5", 5000},
        {"7.", 70000},         {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min()}};
    for (const In& i : ins)
        EXPECT_EQ(C(i.text).Raw(), i.raw) << i.text;

    // Refused input includes a fifth nonzero decimal, exponents, a leading or doubled comma, one
    // tick past max, and a lone sign. TryParse reports the failure through its return value and
    // does not throw.
    for (const char* bad :
         {"", "abc", "1.23456", "1..2", "1e3", ",1", "1,,000", "922337203685477.5808", "-"}) {
        Currency c;
        EXPECT_FALSE(Currency::TryParse(QString::fromLatin1(bad), c)) << bad;
    }
    ExpectRaises<rtl::EConvertError>([] { return C("abc"); },
                                     QStringLiteral("'abc' is not a valid floating point value"));
    // StrToCurrDef gives back the default when the text does not parse.
    EXPECT_EQ(rtl::StrToCurrDef(QStringLiteral("x"), Currency(7)), Currency(7));
}

TEST(Decimal, ExactValuesAndScale)
{
    // Decimal keeps the scale it was written with, so the trailing zeros survive ToString, yet
    // 1.50 and 1.5 still compare equal.
    const Decimal a = Decimal::Parse(QStringLiteral("-123.4500"));
    EXPECT_EQ(a.ToString(), QStringLiteral("-123.4500"));
    EXPECT_EQ(a.Scale(), 4);
    EXPECT_EQ(Decimal::Parse(QStringLiteral("1.50")), Decimal::Parse(QStringLiteral("1.5")));
    EXPECT_EQ(Decimal::Parse(QStringLiteral("0.05")).ToString(), QStringLiteral("0.05"));

    // 38 digits survive where a double would not.
    const Decimal big = Decimal::Parse(QStringLiteral("12345678901234567890.123456789012345678"));
    const Decimal bigger = Decimal::Parse(QStringLiteral("12345678901234567890.123456789012345679"));
    EXPECT_LT(big, bigger);
    EXPECT_EQ(big.ToString(), QStringLiteral("12345678901234567890.123456789012345678"));
    EXPECT_GT(Decimal::Parse(QStringLiteral("-0.5")), Decimal::Parse(QStringLiteral("-1")));

    EXPECT_EQ((Decimal::Parse(QStringLiteral("0.1")) + Decimal::Parse(QStringLiteral("0.25"))).ToString(),
              QStringLiteral("0.35"));
    EXPECT_EQ((Decimal(1) - Decimal::Parse(QStringLiteral("0.001"))).ToString(), QStringLiteral("0.999"));

    // ToCurrency rounds half to even at the fourth decimal: 1.23455 gives 1.2346 and 1.23445 gives
    // 1.2344.
    EXPECT_EQ(Decimal::Parse(QStringLiteral("1.23455")).ToCurrency().Raw(), 12346); // half to even
    EXPECT_EQ(Decimal::Parse(QStringLiteral("1.23445")).ToCurrency().Raw(), 12344);
    EXPECT_EQ(Decimal(Currency::FromRaw(15)).ToString(), QStringLiteral("0.0015"));
    // Trunc cuts toward zero, so -7.9 gives -7, not -8.
    EXPECT_EQ(Decimal::Parse(QStringLiteral("-7.9")).Trunc(), -7);
    EXPECT_EQ(Decimal::FromDouble(0.1, 3).ToString(), QStringLiteral("0.100"));

    // 39 integer digits are too many, and so is a 19-digit fraction; the other inputs are
    // malformed.
    for (const char* bad :
         {"", "1.2.3", "abc", "1e5", "123456789012345678901234567890123456789", "0.1234567890123456789"}) {
        Decimal d;
        EXPECT_FALSE(Decimal::TryParse(QString::fromLatin1(bad), d)) << bad;
    }
    // 38 nines plus one needs a 39th digit. Separately, 1e30 fits in a Decimal but not in a
    // Currency.
    ExpectRaises<rtl::EOverflow>(
        [] { return Decimal::Parse(QStringLiteral("99999999999999999999999999999999999999")) + Decimal(1); });
    ExpectRaises<rtl::EOverflow>([] { return Decimal::Parse(u'1' + QString(30, u'0')).ToCurrency(); });
}
