#include "platform/rtl/DisplayFormat.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "tests/platform/rtl/ValuesFixture.h"

using namespace rtl;

namespace {

Variant Cur(const char* text)
{
    return VarFromCurrency(Currency::Parse(QString::fromLatin1(text)));
}

Variant Dec(const char* text)
{
    return VarFromDecimal(Decimal::Parse(QString::fromLatin1(text)));
}

Variant Stamp(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return Variant(WallClockDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

} // namespace

// The pictures the schemas and editors use, over every kind of value a cell, footer or
// report field holds. Number results follow the class library's FormatFloat/FormatCurr
// documentation: sections "pos;neg;zero", an empty section falls back to the first, ","
// anywhere before the point groups thousands, "0" forces a digit and "#" only shows one.
TEST(DisplayFormat, PicturesOverEveryValueKind)
{
    struct Case
    {
        const char* picture;
        Variant value;
        TDisplayKind kind;
        const char* text;
    };
    const Case cases[] = {
        {",0.00;-,0.00", Variant(1234.5), TDisplayKind::Auto, "1,234.50"},
        {",0.00;-,0.00", Variant(-1234.5), TDisplayKind::Auto, "-1,234.50"},
        {",0.00;-,0.00", Cur("-1234567.005"), TDisplayKind::Auto, "-1,234,567.01"},
        {"#,##0.00;(#,##0.00);零", Cur("-12.3"), TDisplayKind::Auto, "(12.30)"},
        {"#,##0.00;(#,##0.00);零", Cur("0"), TDisplayKind::Auto, "零"},
        {"#,##0.00;;Zero", Variant(0.004), TDisplayKind::Auto, "Zero"}, // zero after rounding
        {"0.00\"元\"", Variant(qint64(12)), TDisplayKind::Auto, "12.00元"},
        {"'No.'000", Variant(7), TDisplayKind::Auto, "No.007"},
        {"#.##", Variant(0.5), TDisplayKind::Auto, ".5"},
        {"0.0#", Variant(2.345), TDisplayKind::Auto, "2.35"},
        {"0.000E+00", Variant(1234.0), TDisplayKind::Auto, "1.234E+03"},
        // Decimal and 64-bit integers keep every digit a double would lose.
        {"#,##0.00", Dec("12345678901234567.895"), TDisplayKind::Auto, "12,345,678,901,234,567.90"},
        {"0", Variant(qint64(9007199254740993)), TDisplayKind::Auto, "9007199254740993"},
        {"yyyy-mm-dd hh:nn", Stamp(2024, 3, 5, 13, 4), TDisplayKind::Auto, "2024-03-05 13:04"},
        {"yyyy'年'm'月'd'日'", Stamp(2024, 3, 5), TDisplayKind::Auto, "2024年3月5日"},
        {"hh:mm:ss", Stamp(2024, 3, 5, 8, 9, 10), TDisplayKind::Auto, "08:09:10"},
        // Texts and Booleans ignore a picture under Auto.
        {"0.00", Variant(QStringLiteral("12.5")), TDisplayKind::Auto, "12.5"},
        {"0.00", Variant(true), TDisplayKind::Auto, "True"},
        // A kind reads the value as a field of that type would.
        {"0.00", Variant(QStringLiteral("12.5")), TDisplayKind::Number, "12.50"},
        {",0.00", Variant(QStringLiteral("1234.5")), TDisplayKind::Currency, "1,234.50"},
        {"0.00", Cur("2.345"), TDisplayKind::Number, "2.35"},
        {"yyyy/mm/dd", Variant(QStringLiteral("2024-03-05")), TDisplayKind::DateTime, "2024/03/05"},
        {"yyyy-mm-dd", Variant(45356.0), TDisplayKind::DateTime, "2024-03-05"},
        // No picture: the plain text, amounts with two decimals; Null and Empty: nothing.
        {"", Variant(1234.5), TDisplayKind::Number, "1234.5"},
        {"", Cur("580.9735"), TDisplayKind::Auto, "580.97"},
        {"", Cur("-781.5575"), TDisplayKind::Auto, "-781.56"},
        {"", Cur("19.0265"), TDisplayKind::Number, "19.03"},
        {"", Variant(1.0), TDisplayKind::Currency, "1.00"},
        {"0.00", Null(), TDisplayKind::Number, ""},
        {"yyyy", Unassigned(), TDisplayKind::DateTime, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDisplayValue(QString::fromUtf8(c.picture), c.value, c.kind),
                  QString::fromUtf8(c.text))
            << c.picture << " with " << VarToStr(c.value).toStdString();
}

TEST(DisplayFormat, UnreadableValueUnderAKindRaisesTheVariantCastError)
{
    EXPECT_THROW(
        FormatDisplayValue(QStringLiteral("0.00"), Variant(QStringLiteral("abc")), TDisplayKind::Number),
        EVariantTypeCastError);
    EXPECT_THROW(
        FormatDisplayValue(QStringLiteral("yyyy"), Variant(QStringLiteral("x")), TDisplayKind::DateTime),
        EVariantTypeCastError);
}
