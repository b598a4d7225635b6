/*
 * Maps Qt variant metatypes onto the class library's variant type codes, and converts, compares
 * and exchanges such values. VarType is the hub: each VarIs test, conversion and comparison
 * switches on its code, so a metatype it does not know reads as varUnknown and fails each scalar
 * conversion. Conversions raise EVariantTypeCastError for an unsupported kind or unparsable text,
 * and EVariantOverflowError when the value does not fit. Exact kinds (Boolean, integers, Currency,
 * Decimal) meet as Decimal through ExactValue, so their comparisons avoid double. The three value
 * types are registered during static initialization.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QStringList>

#include <cmath>
#include <limits>
#include <utility>

namespace rtl {

namespace {

// Registers our value types by name and lets Qt's generic code read them as numbers and text.
const bool registered = [] {
    qRegisterMetaType<Currency>("rtl::Currency");
    qRegisterMetaType<Decimal>("rtl::Decimal");
    qRegisterMetaType<ObjectRef>("rtl::ObjectRef");
    // Only Currency and Decimal get converters, to double and to QString; ObjectRef is registered
    // by name alone.
    QMetaType::registerConverter<Currency, double>(&Currency::ToDouble);
    QMetaType::registerConverter<Currency, QString>(&Currency::ToString);
    QMetaType::registerConverter<Decimal, double>(&Decimal::ToDouble);
    QMetaType::registerConverter<Decimal, QString>(&Decimal::ToString);
    return true;
}();

int TypeId(const Variant& v)
{
    return v.metaType().id();
}

bool Is(const Variant& v, QMetaType t)
{
    return v.metaType() == t;
}

const char* TypeName(TVarType t)
{
    // These names fill the cast and overflow messages. Any other code carrying the varArray bit
    // reads as "Array Variant".
    switch (t) {
    case varEmpty:
        return "Empty";
    case varNull:
        return "Null";
    case varSmallint:
        return "Smallint";
    case varInteger:
        return "Integer";
    case varSingle:
        return "Single";
    case varDouble:
        return "Double";
    case varCurrency:
        return "Currency";
    case varDate:
        return "Date";
    case varBoolean:
        return "Boolean";
    case varDecimal:
        return "Decimal";
    case varShortInt:
        return "ShortInt";
    case varByte:
        return "Byte";
    case varWord:
        return "Word";
    case varLongWord:
        return "LongWord";
    case varInt64:
        return "Int64";
    case varUInt64:
        return "UInt64";
    case varUString:
        return "UnicodeString";
    case varObject:
        return "Object";
    case varBytes:
        return "Array Byte";
    default:
        if (t & varArray)
            return "Array Variant";
        return "Unknown";
    }
}

[[noreturn]] void CastError(const Variant& v, TVarType target)
{
    // The source is described from the value itself and the target from the requested code. This
    // lets VarToInt report Integer even when the failure arose inside VarToInt64.
    throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                    .arg(VarTypeAsText(v), QLatin1StringView(TypeName(target))));
}

[[noreturn]] void OverflowError(const Variant& v, TVarType target)
{
    throw EVariantOverflowError(
        QStringLiteral("Arithmetic overflow converting variant of type (%1) into type (%2)")
            .arg(VarTypeAsText(v), QLatin1StringView(TypeName(target))));
}

bool IsIntegerType(TVarType t)
{
    // Boolean is left out, so VarIsInteger is false for it while VarIsOrdinal includes it.
    switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
        return true;
    default:
        return false;
    }
}

QDateTime AsDateTime(const Variant& v)
{
    // Dates and times are widened to QDateTime so the serial and wall-clock code sees a single
    // type.
    if (Is(v, QMetaType::fromType<QDate>()))
        return WallClockDateTime(v.toDate(), QTime(0, 0));
    if (Is(v, QMetaType::fromType<QTime>()))
        return WallClockDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

// Float to integer with banker's rounding; overflow raises for the target type.
qint64 RoundFloat(double d, const Variant& v, TVarType target)
{
    // Infinities and NaN count as overflow for the target, not as a cast error.
    if (!std::isfinite(d))
        OverflowError(v, target);
    // nearbyint follows the current rounding mode, half to even by default, so 2.5 gives 2 and 3.5
    // gives 4.
    const double r = std::nearbyint(d);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        OverflowError(v, target);
    return qint64(r);
}

// Every exact-number kind as a Decimal (Boolean True is -1, as the class library).
bool ExactValue(const Variant& v, Decimal& out)
{
    const TVarType t = VarType(v);
    if (t == varBoolean)
        out = Decimal(v.toBool() ? -1 : 0);
    else if (t == varUInt64)
        out = Decimal::FromParts(__int128(v.toULongLong()), 0);
    else if (IsIntegerType(t))
        out = Decimal(std::int64_t(v.toLongLong()));
    else if (t == varCurrency)
        out = Decimal(v.value<Currency>());
    else if (t == varDecimal)
        out = v.value<Decimal>();
    else
        return false;
    return true;
}

template <typename T> VarCompareResult Order(const T& a, const T& b)
{
    // Only operator< is used, so any strictly ordered type works, including pairs and Decimal.
    if (a < b)
        return VarCompareResult::LessThan;
    if (b < a)
        return VarCompareResult::GreaterThan;
    return VarCompareResult::Equal;
}

// Date-times compare as wall clocks (DateTime.h), as the table engine sorts them; a value
// without a wall clock comes first.
VarCompareResult OrderWallClock(const QDateTime& a, const QDateTime& b)
{
    return Order(std::pair(IsWallClock(a), DateTimeToWallClockMs(a)),
                 std::pair(IsWallClock(b), DateTimeToWallClockMs(b)));
}

} // namespace

Variant VarFromObject(QObject* object)
{
    // VariantFromQt rewraps raw QObject pointers the same way, so objects arriving from either
    // side end up as ObjectRef.
    return Variant::fromValue(ObjectRef{object});
}

Variant VarFromCurrency(Currency c)
{
    return Variant::fromValue(c);
}

Variant VarFromDecimal(const Decimal& d)
{
    return Variant::fromValue(d);
}

Variant VarArrayOf(const VariantArray& items)
{
    return Variant(items);
}

TVarType VarType(const Variant& v)
{
    // An invalid QVariant is varEmpty, while a held nullptr is varNull; the two stay distinct in
    // every test below.
    if (!v.isValid())
        return varEmpty;
    switch (TypeId(v)) {
    case QMetaType::Nullptr:
        return varNull;
    case QMetaType::Bool:
        return varBoolean;
    case QMetaType::Int:
        return varInteger;
    case QMetaType::Short:
        return varSmallint;
    case QMetaType::SChar:
    // Plain char is treated as the signed ShortInt.
    case QMetaType::Char:
        return varShortInt;
    case QMetaType::UChar:
        return varByte;
    case QMetaType::UShort:
        return varWord;
    case QMetaType::UInt:
        return varLongWord;
    case QMetaType::Long:
    case QMetaType::LongLong:
        return varInt64;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return varUInt64;
    case QMetaType::Float:
        return varSingle;
    case QMetaType::Double:
        return varDouble;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return varDate;
    case QMetaType::QString:
    case QMetaType::QChar:
        return varUString;
    case QMetaType::QByteArray:
        return varBytes;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        // Both list types become arrays of variants; VarIsArray tests only the varArray bit.
        return TVarType(varArray | varVariant);
    case QMetaType::QObjectStar:
        return varObject;
    default:
        break;
    }
    // Our own types have no builtin id, so they are matched by metatype after the switch. Any
    // pointer to a QObject-derived class counts as an object.
    const QMetaType t = v.metaType();
    if (t == QMetaType::fromType<Currency>())
        return varCurrency;
    if (t == QMetaType::fromType<Decimal>())
        return varDecimal;
    if (t == QMetaType::fromType<ObjectRef>() || (t.flags() & QMetaType::PointerToQObject))
        return varObject;
    return varUnknown;
}

QString VarTypeAsText(const Variant& v)
{
    return QLatin1StringView(TypeName(VarType(v)));
}

bool VarIsEmpty(const Variant& v)
{
    return !v.isValid();
}
bool VarIsNull(const Variant& v)
{
    return TypeId(v) == QMetaType::Nullptr;
}
bool VarIsEmptyOrNull(const Variant& v)
{
    return VarIsEmpty(v) || VarIsNull(v);
}
bool VarIsArray(const Variant& v)
{
    return VarType(v) & varArray;
}
bool VarIsStr(const Variant& v)
{
    return VarType(v) == varUString;
}
bool VarIsOrdinal(const Variant& v)
{
    return VarType(v) == varBoolean || IsIntegerType(VarType(v));
}
bool VarIsInteger(const Variant& v)
{
    return IsIntegerType(VarType(v));
}
bool VarIsFloat(const Variant& v)
{
    return VarType(v) == varDouble || VarType(v) == varSingle;
}
bool VarIsCurrency(const Variant& v)
{
    return VarType(v) == varCurrency;
}
bool VarIsDateTime(const Variant& v)
{
    return VarType(v) == varDate;
}
bool VarIsObject(const Variant& v)
{
    return VarType(v) == varObject;
}

bool VarIsNumeric(const Variant& v)
{
    // Booleans count as numeric through VarIsOrdinal; dates and strings do not.
    return VarIsOrdinal(v) || VarIsFloat(v) || VarIsCurrency(v) || VarType(v) == varDecimal;
}

QString VarToStr(const Variant& v)
{
    switch (VarType(v)) {
    case varEmpty:
    case varNull:
        return QString();
    case varBoolean:
        // Booleans become "True"/"False" here, not the "-1"/"0" that BoolToStr writes by default.
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case varSingle:
    case varDouble:
        return FloatToStr(v.toDouble());
    case varCurrency:
        return CurrToStr(v.value<Currency>());
    case varDecimal:
        return v.value<Decimal>().ToString();
    case varDate:
        if (Is(v, QMetaType::fromType<QDate>()))
            return DateToStr(v.toDate());
        if (Is(v, QMetaType::fromType<QTime>()))
            return TimeToStr(v.toTime());
        return DateTimeToStr(v.toDateTime());
    case varUString:
        return v.toString();
    case varUInt64:
        // UInt64 is read unsigned so values above the Int64 maximum print their true magnitude.
        return QString::number(v.toULongLong());
    default:
        if (IsIntegerType(VarType(v)))
            return QString::number(v.toLongLong());
        // Objects, bytes, arrays and unknown types have no text form.
        CastError(v, varUString);
    }
}

QString VarToStrDef(const Variant& v, const QString& def)
{
    // Only Empty and Null take the default; a value VarToStr cannot convert still throws.
    return VarIsEmptyOrNull(v) ? def : VarToStr(v);
}

qint64 VarToInt64(const Variant& v)
{
    const TVarType t = VarType(v);
    switch (t) {
    case varEmpty:
        // Empty gives 0, but Null has no case and reaches CastError.
        return 0;
    case varBoolean:
        return v.toBool() ? -1 : 0;
    case varSingle:
    case varDouble:
        return RoundFloat(v.toDouble(), v, varInt64);
    case varCurrency:
        return v.value<Currency>().Round();
    case varDecimal: {
        const Decimal d = v.value<Decimal>();
        try {
            // A failure raised as EMathError while going through Currency is reported as an
            // overflow. OverflowError never returns, so control cannot fall into the varDate case.
            return d.ToCurrency().Round();
        } catch (const EMathError&) {
            OverflowError(v, varInt64);
        }
    }
    case varDate:
        return RoundFloat(DateTimeToSerial(AsDateTime(v)), v, varInt64);
    case varUString: {
        const QString s = v.toString();
        qint64 i;
        // Integer syntax is tried first, so "$FF" converts and large integers keep full precision.
        // Otherwise the float grammar applies and the result is rounded: "2.5" gives 2.
        if (TryStrToInt64(s, i))
            return i;
        double d;
        if (TryStrToFloat(s, d))
            return RoundFloat(d, v, varInt64);
        CastError(v, varInt64);
    }
    case varUInt64:
        // Values above the Int64 maximum overflow instead of wrapping to negative.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            OverflowError(v, varInt64);
        return qint64(v.toULongLong());
    default:
        if (IsIntegerType(t))
            return v.toLongLong();
        CastError(v, varInt64);
    }
}

int VarToInt(const Variant& v)
{
    qint64 i;
    try {
        i = VarToInt64(v);
    } catch (const EVariantTypeCastError&) {
        CastError(v, varInteger);
    } catch (const EVariantOverflowError&) {
        OverflowError(v, varInteger);
    }
    // The 32-bit range is checked after conversion, so 3000000000 converts to Int64 but overflows
    // here.
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        OverflowError(v, varInteger);
    return int(i);
}

double VarToFloat(const Variant& v)
{
    const TVarType t = VarType(v);
    switch (t) {
    case varEmpty:
        return 0.0;
    case varBoolean:
        return v.toBool() ? -1.0 : 0.0;
    case varSingle:
    case varDouble:
        return v.toDouble();
    case varCurrency:
        return v.value<Currency>().ToDouble();
    case varDecimal:
        return v.value<Decimal>().ToDouble();
    case varDate:
        return DateTimeToSerial(AsDateTime(v));
    case varUString: {
        double d;
        // Strings go through the float grammar only, so "$FF" fails here even though VarToInt
        // accepts it.
        if (TryStrToFloat(v.toString(), d))
            return d;
        CastError(v, varDouble);
    }
    default:
        if (IsIntegerType(t))
            return t == varUInt64 ? double(v.toULongLong()) : double(v.toLongLong());
        CastError(v, varDouble);
    }
}

Currency VarToCurr(const Variant& v)
{
    const TVarType t = VarType(v);
    // An EMathError raised in any branch below is reported as an overflow into Currency.
    try {
        switch (t) {
        case varEmpty:
            return Currency();
        case varCurrency:
            return v.value<Currency>();
        case varDecimal:
            return v.value<Decimal>().ToCurrency();
        case varUString: {
            Currency c;
            // Currency's own parser runs first; text it refuses but the float grammar accepts goes
            // through double.
            if (Currency::TryParse(v.toString(), c))
                return c;
            double d;
            if (TryStrToFloat(v.toString(), d))
                return Currency::FromDouble(d);
            CastError(v, varCurrency);
        }
        case varBoolean:
        case varSingle:
        case varDouble:
        case varDate:
            return Currency::FromDouble(VarToFloat(v));
        default:
            if (IsIntegerType(t)) {
                // Integers go through Decimal so large values reach Currency without a detour
                // through double.
                Decimal d;
                ExactValue(v, d);
                return d.ToCurrency();
            }
            CastError(v, varCurrency);
        }
    } catch (const EMathError&) {
        OverflowError(v, varCurrency);
    }
}

Decimal VarToDecimal(const Variant& v)
{
    const TVarType t = VarType(v);
    Decimal d;
    // Empty gives a default-constructed Decimal. Null is not exact and ends in CastError below.
    if (t == varEmpty)
        return d;
    if (ExactValue(v, d))
        return d;
    try {
        if (t == varUString) {
            if (Decimal::TryParse(v.toString(), d))
                return d;
            double f;
            if (TryStrToFloat(v.toString(), f))
                return Decimal::FromDouble(f);
        } else if (t == varSingle || t == varDouble || t == varDate) {
            return Decimal::FromDouble(VarToFloat(v));
        }
    } catch (const EMathError&) {
        OverflowError(v, varDecimal);
    }
    // Reached for Null, objects, bytes, arrays and text that neither parser accepts.
    CastError(v, varDecimal);
}

bool VarToBool(const Variant& v)
{
    const TVarType t = VarType(v);
    switch (t) {
    case varEmpty:
        // Empty is false; Null and dates have no case and raise a cast error.
        return false;
    case varBoolean:
        return v.toBool();
    case varUString: {
        bool b;
        if (TryStrToBool(v.toString(), b))
            return b;
        CastError(v, varBoolean);
    }
    case varSingle:
    case varDouble:
        return v.toDouble() != 0.0;
    case varCurrency:
        // Any nonzero raw Currency amount or Decimal mantissa counts as true.
        return v.value<Currency>().Raw() != 0;
    case varDecimal:
        return v.value<Decimal>().Mantissa() != 0;
    default:
        if (IsIntegerType(t))
            return t == varUInt64 ? v.toULongLong() != 0 : v.toLongLong() != 0;
        CastError(v, varBoolean);
    }
}

QDateTime VarToDateTime(const Variant& v)
{
    const TVarType t = VarType(v);
    if (t == varEmpty)
        return SerialToDateTime(0);
    if (t == varDate)
        return AsDateTime(v);
    if (t == varUString) {
        QDateTime dt;
        if (TryStrToDateTime(v.toString(), dt))
            return dt;
        CastError(v, varDate);
    }
    // Booleans are numeric but refused here. Other numbers are read as serials through VarToFloat,
    // and an EConvertError from SerialToDateTime is reported as overflow.
    if (VarIsNumeric(v) && t != varBoolean) {
        try {
            return SerialToDateTime(VarToFloat(v));
        } catch (const EConvertError&) {
            OverflowError(v, varDate);
        }
    }
    CastError(v, varDate);
}

QByteArray VarToBytes(const Variant& v)
{
    switch (VarType(v)) {
    case varEmpty:
    case varNull:
        return QByteArray();
    case varBytes:
        return v.toByteArray();
    case varUString:
        // Strings are encoded as UTF-8.
        return v.toString().toUtf8();
    default:
        CastError(v, varBytes);
    }
}

QObject* VarToObject(const Variant& v)
{
    if (VarIsEmptyOrNull(v))
        return nullptr;
    if (Is(v, QMetaType::fromType<ObjectRef>()))
        return v.value<ObjectRef>().object.data();
    // Non-ObjectRef objects are raw QObject-derived pointers, read back as QObject*.
    if (VarType(v) == varObject)
        return v.value<QObject*>();
    CastError(v, varObject);
}

VariantArray VarToArray(const Variant& v)
{
    if (VarIsEmpty(v))
        return {};
    if (VarIsArray(v))
        return v.toList();
    // Any non-array value, Null included, becomes a one-element list.
    return {v};
}

VarCompareResult VarCompareValue(const Variant& a, const Variant& b)
{
    // Empty < Null < everything else.
    const auto rank = [](const Variant& v) { return VarIsEmpty(v) ? 0 : VarIsNull(v) ? 1 : 2; };
    // Empty and Null sort before everything else and compare by rank alone, so two Nulls are
    // Equal.
    if (rank(a) < 2 || rank(b) < 2)
        return Order(rank(a), rank(b));

    const TVarType ta = VarType(a), tb = VarType(b);
    if (ta == varBoolean && tb == varBoolean)
        return Order(a.toBool(), b.toBool());
    if (ta == varUString && tb == varUString) {
        // Two strings compare by UTF-16 code unit and are never read as numbers, so "10" sorts
        // before "9".
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return c < 0   ? VarCompareResult::LessThan
               : c > 0 ? VarCompareResult::GreaterThan
                       : VarCompareResult::Equal;
    }
    if (ta == varDate || tb == varDate) {
        if (ta == varDate && tb == varDate)
            return OrderWallClock(AsDateTime(a), AsDateTime(b));
        // A date against a string parses the string and compares wall clocks. Against anything
        // else, both sides become serial numbers through VarToFloat.
        const Variant& other = ta == varDate ? b : a;
        if (VarType(other) == varUString) {
            return OrderWallClock(VarToDateTime(a), VarToDateTime(b));
        }
        return Order(VarToFloat(a), VarToFloat(b));
    }
    if (ta == varBytes && tb == varBytes)
        return Order(a.toByteArray(), b.toByteArray());
    if (VarIsArray(a) && VarIsArray(b)) {
        const VariantArray x = a.toList(), y = b.toList();
        // Arrays compare element by element, recursively; on a tie the shorter array sorts first.
        for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i)
            if (const VarCompareResult r = VarCompareValue(x[i], y[i]); r != VarCompareResult::Equal)
                return r;
        return Order(x.size(), y.size());
    }
    // Objects can only be Equal; two different objects fall through to the numeric check and raise
    // a cast error.
    if (ta == varObject && tb == varObject && VarToObject(a) == VarToObject(b))
        return VarCompareResult::Equal;

    // Numbers; a string takes the type of the number it meets.
    if (!VarIsNumeric(a) && ta != varUString)
        CastError(a, tb);
    // The error names the other operand's type as the target.
    if (!VarIsNumeric(b) && tb != varUString)
        CastError(b, ta);
    Decimal x, y;
    const bool exactA = ExactValue(a, x), exactB = ExactValue(b, y);
    // Two exact values compare as Decimals, so Integer 10 equals Currency 10 and True (-1) is less
    // than 0.
    if (exactA && exactB)
        return Order(x, y);
    // A string meeting an exact number is read as a Decimal: Integer 10 and "10.0" compare Equal.
    if (exactA && tb == varUString)
        return Order(x, VarToDecimal(b));
    if (exactB && ta == varUString)
        return Order(VarToDecimal(a), y);
    // Any float, or a string against a float, compares as double.
    return Order(VarToFloat(a), VarToFloat(b));
}

bool VarSameValue(const Variant& a, const Variant& b)
{
    // Empty matches only Empty and Null matches only Null, without calling VarCompareValue.
    if (VarIsEmptyOrNull(a) || VarIsEmptyOrNull(b))
        return VarType(a) == VarType(b);
    try {
        return VarCompareValue(a, b) == VarCompareResult::Equal;
    } catch (const EVariantError&) {
        return false; // values that cannot be compared are not the same
    }
}

QVariant VariantToQt(const Variant& v)
{
    switch (VarType(v)) {
    case varEmpty:
    case varNull:
        // Both Empty and Null become an invalid QVariant, so the distinction is lost.
        return QVariant();
    case varCurrency:
        // Currency and Decimal leave as double.
        return v.value<Currency>().ToDouble();
    case varDecimal:
        return v.value<Decimal>().ToDouble();
    case varObject:
        return QVariant::fromValue(VarToObject(v));
    default:
        return v;
    }
}

Variant VariantFromQt(const QVariant& v)
{
    // Incoming raw QObject pointers are wrapped in ObjectRef; every other value passes through
    // unchanged.
    if (VarType(v) == varObject && !Is(v, QMetaType::fromType<ObjectRef>()))
        return VarFromObject(VarToObject(v));
    return v;
}

} // namespace rtl
