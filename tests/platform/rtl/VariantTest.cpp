/*
 * Tests of Variant, a tagged value that can be empty, null, boolean, integer, float, currency,
 * decimal, string, date, bytes or an array, and of the Var* functions that classify, convert and
 * compare it. Local helpers build currency and decimal variants from text, string and date
 * variants, and the expected type-cast message. Failed conversions are checked for
 * EVariantTypeCastError or EVariantOverflowError, matching the CastMessage text where given. The
 * last test passes these values through plain QVariants and weak object handles.
 */
#include "platform/rtl/Variant.h"
#include "tests/platform/rtl/ValuesFixture.h"

#include <QObject>

#include <functional>
#include <memory>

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
Variant Str(const char* text)
{
    return Variant(QString::fromUtf8(text));
}
Variant At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return Variant(QDateTime(QDate(y, m, d), QTime(h, n, s, ms)));
}

// Builds the text an EVariantTypeCastError carries, naming both types, e.g. "(Null) into type
// (Integer)".
QString CastMessage(const char* from, const char* to)
{
    return QStringLiteral("Could not convert variant of type (%1) into type (%2)")
        .arg(QLatin1StringView(from), QLatin1StringView(to));
}

} // namespace

TEST(Variant, EmptyAndNullAreDistinct)
{
    // Unassigned is varEmpty and Null is varNull; neither counts as the other, and only
    // VarIsEmptyOrNull covers both.
    EXPECT_TRUE(VarIsEmpty(Unassigned()));
    EXPECT_FALSE(VarIsNull(Unassigned()));
    EXPECT_TRUE(VarIsNull(Null()));
    EXPECT_FALSE(VarIsEmpty(Null()));
    EXPECT_TRUE(VarIsEmptyOrNull(Null()) && VarIsEmptyOrNull(Unassigned()));
    // Zero and the empty string are ordinary values, not empty.
    EXPECT_FALSE(VarIsEmptyOrNull(Variant(0)) || VarIsEmptyOrNull(Str("")));
    EXPECT_EQ(VarType(Unassigned()), varEmpty);
    EXPECT_EQ(VarType(Null()), varNull);

    struct Kind
    {
        Variant v;
        TVarType type;
        bool numeric, ordinal, str, date;
    };
    // Booleans count as numeric and ordinal; float, currency and decimal are numeric but not
    // ordinal. A QDate becomes varDate like a QDateTime, and bytes fall in no class.
    const Kind kinds[] = {
        {Variant(true), varBoolean, true, true, false, false},
        {Variant(5), varInteger, true, true, false, false},
        {Variant(qlonglong(5)), varInt64, true, true, false, false},
        {Variant(1.5), varDouble, true, false, false, false},
        {Cur("1"), varCurrency, true, false, false, false},
        {Dec("1.0"), varDecimal, true, false, false, false},
        {Str("x"), varUString, false, false, true, false},
        {At(2024, 1, 1), varDate, false, false, false, true},
        {Variant(QDate(2024, 1, 1)), varDate, false, false, false, true},
        {Variant(QByteArray("x")), varBytes, false, false, false, false},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(VarTypeAsText(k.v).toStdString());
        EXPECT_EQ(VarType(k.v), k.type);
        EXPECT_EQ(VarIsNumeric(k.v), k.numeric);
        EXPECT_EQ(VarIsOrdinal(k.v), k.ordinal);
        EXPECT_EQ(VarIsStr(k.v), k.str);
        EXPECT_EQ(VarIsDateTime(k.v), k.date);
    }
    EXPECT_TRUE(VarIsArray(VarArrayOf({1, 2})));
}

TEST(Variant, ToStrTable)
{
    // Floats print with at most 15 significant digits, so 0.1+0.2 shows 0.3, and very large or
    // small values use E notation. Currency drops trailing zeros, but decimal keeps its scale
    // (1.50). A date-time at midnight prints only the date.
    const std::pair<Variant, const char*> cases[] = {
        {Unassigned(), ""},
        {Null(), ""},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(-42), "-42"},
        {Variant(qlonglong(-9000000000)), "-9000000000"},
        {Variant(1.5), "1.5"},
        {Variant(0.1 + 0.2), "0.3"},
        {Variant(1.0 / 3.0), "0.333333333333333"},
        {Variant(1e20), "1E20"},
        {Variant(0.00001), "1E-5"},
        {Cur("1234.5000"), "1234.5"},
        {Cur("-0.01"), "-0.01"},
        {Dec("1.50"), "1.50"},
        {At(2024, 3, 5), "2024-03-05"},
        {At(2024, 3, 5, 13, 4, 5), "2024-03-05 13:04:05"},
        {Variant(QDate(2024, 3, 5)), "2024-03-05"},
        {Str("张三"), "张三"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(VarToStr(v), QString::fromUtf8(text)) << VarTypeAsText(v).toStdString() << " " << text;

    EXPECT_EQ(VarToStrDef(Null(), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(VarToStrDef(Variant(0), QStringLiteral("-")), QStringLiteral("0"));
    // An array has no text form and raises a cast error.
    ExpectRaises<EVariantTypeCastError>([] { return VarToStr(VarArrayOf({1})); });
}

TEST(Variant, NumberConversionTable)
{
    struct Case
    {
        Variant v;
        qint64 asInt;
        double asFloat;
        std::int64_t currRaw;
    };
    // currRaw is the currency value times 10000, and true converts as -1. Integer conversion
    // rounds half to even (2.5 to 2, "1.5" to 2), while 2.5001 gives 3. A date converts to its day
    // serial: 1900-01-01 noon is 2.5 days after 1899-12-30. "12.345678" rounds to four places, raw
    // 123457.
    const Case cases[] = {
        {Unassigned(), 0, 0.0, 0},           {Variant(true), -1, -1.0, -10000},
        {Variant(2.5), 2, 2.5, 25000},       {Variant(3.5), 4, 3.5, 35000},
        {Variant(-2.5), -2, -2.5, -25000},   {Str(" 12 "), 12, 12.0, 120000},
        {Str("1.5"), 2, 1.5, 15000},         {Str("12.345678"), 12, 12.345678, 123457},
        {Cur("2.5"), 2, 2.5, 25000},         {Cur("2.5001"), 3, 2.5001, 25001},
        {Dec("1.23455"), 1, 1.23455, 12346}, {Variant(qlonglong(7)), 7, 7.0, 70000},
        {At(1900, 1, 1, 12), 2, 2.5, 25000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VarToStr(c.v).toStdString());
        EXPECT_EQ(VarToInt(c.v), c.asInt);
        // VarToInt and VarToInt64 must agree on these in-range values.
        EXPECT_EQ(VarToInt64(c.v), c.asInt);
        EXPECT_DOUBLE_EQ(VarToFloat(c.v), c.asFloat);
        EXPECT_EQ(VarToCurr(c.v).Raw(), c.currRaw);
    }
    // Currency reaches the decimal type without passing through a double.
    EXPECT_EQ(VarToDecimal(Cur("0.1")), Decimal::Parse(QStringLiteral("0.1")));
    // 2^53+1 has no exact double, so this shows the int64 path never goes through a double.
    EXPECT_EQ(VarToInt64(Variant(qlonglong(9007199254740993))), 9007199254740993);

    ExpectRaises<EVariantTypeCastError>([] { return VarToInt(Null()); }, CastMessage("Null", "Integer"));
    ExpectRaises<EVariantTypeCastError>([] { return VarToFloat(Null()); }, CastMessage("Null", "Double"));
    ExpectRaises<EVariantTypeCastError>([] { return VarToCurr(Null()); }, CastMessage("Null", "Currency"));
    ExpectRaises<EVariantTypeCastError>([] { return VarToInt(Str("abc")); },
                                        CastMessage("UnicodeString", "Integer"));
    ExpectRaises<EVariantTypeCastError>([] { return VarToFloat(Str("1,5")); });
    // Values beyond 32 bits for VarToInt, or beyond the currency range, give an overflow error
    // rather than a cast error.
    ExpectRaises<EVariantOverflowError>([] { return VarToInt(Variant(3e9)); });
    ExpectRaises<EVariantOverflowError>([] { return VarToInt(Variant(qlonglong(5000000000))); });
    ExpectRaises<EVariantOverflowError>([] { return VarToCurr(Variant(1e16)); });
}

TEST(Variant, BoolDateAndOtherConversions)
{
    // Strings follow the StrToBool rules and numbers are true when non-zero, so even the smallest
    // currency step 0.0001 is true.
    const std::pair<Variant, bool> bools[] = {
        {Unassigned(), false}, {Str("true"), true},   {Str("FALSE"), false}, {Str("0"), false},
        {Str("2"), true},      {Variant(0.0), false}, {Variant(-3), true},   {Cur("0.0001"), true}};
    for (const auto& [v, b] : bools)
        EXPECT_EQ(VarToBool(v), b) << VarToStr(v).toStdString();
    ExpectRaises<EVariantTypeCastError>([] { return VarToBool(Str("yes")); });
    ExpectRaises<EVariantTypeCastError>([] { return VarToBool(Null()); }, CastMessage("Null", "Boolean"));

    // A float is a day serial, so 2.5 is noon two days after 1899-12-30; Unassigned converts as
    // serial 0.
    EXPECT_EQ(VarToDateTime(Variant(2.5)), QDateTime(QDate(1900, 1, 1), QTime(12, 0)));
    EXPECT_EQ(VarToDateTime(Str("2024-03-05 08:30")), QDateTime(QDate(2024, 3, 5), QTime(8, 30)));
    EXPECT_EQ(VarToDateTime(Unassigned()), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(VarToDateTime(Variant(QDate(2024, 3, 5))), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    ExpectRaises<EVariantTypeCastError>([] { return VarToDateTime(Str("soon")); });
    ExpectRaises<EVariantTypeCastError>([] { return VarToDateTime(Null()); }, CastMessage("Null", "Date"));

    // Strings convert to their UTF-8 bytes.
    EXPECT_EQ(VarToBytes(Str("é")), QByteArray("\xc3\xa9"));
    // Empty gives an empty array, and a scalar gives a one-element array.
    EXPECT_EQ(VarToArray(Unassigned()).size(), 0);
    EXPECT_EQ(VarToArray(Variant(5)), VariantArray{Variant(5)});
    EXPECT_EQ(VarToArray(VarArrayOf({1, 2})).size(), 2);
}

TEST(Variant, CompareTable)
{
    using R = VarCompareResult;
    struct Case
    {
        Variant a, b;
        R r;
    };
    // Mixed kinds compare after conversion, so 1 equals 1.0 and currency 0.1 equals decimal 0.1000
    // and float 0.1. Null sorts below any value, and Unassigned below Null.
    const Case cases[] = {
        {Variant(1), Variant(1.0), R::Equal},
        {Cur("0.1"), Dec("0.1000"), R::Equal},
        {Cur("0.1"), Variant(0), R::GreaterThan},
        {Cur("0.1"), Variant(0.1), R::Equal},
        {Variant(qlonglong(9007199254740993)), Variant(qlonglong(9007199254740992)), R::GreaterThan},
        {Str("10"), Variant(9), R::GreaterThan}, // the text takes the number's type
        {Str("10"), Str("9"), R::LessThan},      // two texts compare as texts
        {Str("a"), Str("B"), R::GreaterThan},    // case-sensitive
        {Str("abc"), Str("abd"), R::LessThan},
        {Null(), Variant(0), R::LessThan},
        {Unassigned(), Null(), R::LessThan},
        {Null(), Null(), R::Equal},
        {Variant(false), Variant(true), R::LessThan},
        {At(2024, 1, 1), At(2024, 1, 1, 0, 0, 0, 1), R::LessThan},
        {At(1900, 1, 1), Variant(2.0), R::Equal},
        {At(2024, 3, 5), Str("2024-03-05"), R::Equal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VarToStr(c.a).toStdString() + " vs " + VarToStr(c.b).toStdString());
        EXPECT_EQ(VarCompareValue(c.a, c.b), c.r);
        // Swapping the sides must negate the result, which needs Equal to be 0 and LessThan to be
        // the negation of GreaterThan.
        EXPECT_EQ(int(VarCompareValue(c.b, c.a)), -int(c.r));
    }
    // "abc" cannot take the number's type, so comparing it with 1 raises instead of falling back
    // to text order.
    ExpectRaises<EVariantTypeCastError>([] { return VarCompareValue(Str("abc"), Variant(1)); });

    // VarSameValue treats Null as equal to Null but never to Unassigned or 0, and matches 1 with
    // "1" by conversion. A failed conversion gives false here, not an exception.
    EXPECT_TRUE(VarSameValue(Null(), Null()));
    EXPECT_TRUE(VarSameValue(Unassigned(), Unassigned()));
    EXPECT_FALSE(VarSameValue(Unassigned(), Null()));
    EXPECT_FALSE(VarSameValue(Null(), Variant(0)));
    EXPECT_FALSE(VarSameValue(Unassigned(), Str("")));
    EXPECT_TRUE(VarSameValue(Variant(1), Str("1")));
    EXPECT_FALSE(VarSameValue(Str("abc"), Variant(1)));
}

TEST(Variant, QtInteropAndObjects)
{
    // Our types compare and convert inside plain QVariants.
    EXPECT_EQ(QVariant::fromValue(Currency(5)), QVariant::fromValue(Currency(5)));
    EXPECT_NE(QVariant::fromValue(Currency(5)), QVariant::fromValue(Currency(6)));
    // Decimal equality ignores trailing zeros, though VarToStr keeps them.
    EXPECT_EQ(QVariant::fromValue(Decimal::Parse(QStringLiteral("1.50"))),
              QVariant::fromValue(Decimal::Parse(QStringLiteral("1.5"))));
    EXPECT_DOUBLE_EQ(Cur("2.25").toDouble(), 2.25);
    // The type is registered under its namespace-qualified name.
    EXPECT_EQ(QMetaType::fromName("rtl::Currency"), QMetaType::fromType<Currency>());

    // Null and Unassigned both become an invalid QVariant, so the two are no longer told apart.
    EXPECT_FALSE(VariantToQt(Null()).isValid());
    EXPECT_FALSE(VariantToQt(Unassigned()).isValid());
    const QVariant shown = VariantToQt(Cur("2.25"));
    // Currency leaves Variant as a plain double.
    EXPECT_EQ(shown.metaType(), QMetaType::fromType<double>());
    EXPECT_DOUBLE_EQ(shown.toDouble(), 2.25);
    EXPECT_EQ(VariantToQt(Str("x")), QVariant(QStringLiteral("x")));

    auto object = std::make_unique<QObject>();
    // A QObject pointer coming from Qt is wrapped as an ObjectRef, a weak handle.
    const Variant ref = VariantFromQt(QVariant::fromValue(object.get()));
    EXPECT_TRUE(VarIsObject(ref));
    EXPECT_EQ(ref.metaType(), QMetaType::fromType<ObjectRef>());
    EXPECT_EQ(VarToObject(ref), object.get());
    EXPECT_EQ(VariantToQt(ref).value<QObject*>(), object.get());
    EXPECT_EQ(VarCompareValue(ref, VarFromObject(object.get())), VarCompareResult::Equal);
    object.reset();
    EXPECT_EQ(VarToObject(ref), nullptr); // the handle is weak
    // Null converts to no object, while an integer raises.
    EXPECT_EQ(VarToObject(Null()), nullptr);
    ExpectRaises<EVariantTypeCastError>([] { return VarToObject(Variant(1)); });
}
