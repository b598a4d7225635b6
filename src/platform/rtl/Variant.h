#pragma once
// Variant: QVariant with the class library's rules.
//
//   Empty (Unassigned)  = an invalid QVariant()                   VarIsEmpty
//   Null                = QVariant holding std::nullptr_t         VarIsNull
//   Boolean, Integer (int), Int64 (qlonglong), Double, Currency (rtl::Currency),
//   Decimal (rtl::Decimal), date-time (QDateTime; QDate is accepted on input),
//   string (QString), bytes (QByteArray), array (QVariantList), object (rtl::ObjectRef)
//
// All conversions follow the class library in one place, so the rest of the code
// (and the script engine) never converts a variant by hand.

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Decimal.h"
#include "platform/rtl/Exceptions.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>

namespace rtl {

using Variant = QVariant;

// A number that does not fit the type it is converted to.
RTL_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)

using VariantArray = QVariantList; // `array of Variant` and `array of const`

// A weak handle to an object: becomes nil when the object is destroyed.
struct ObjectRef
{
    QPointer<QObject> object;
    bool operator==(const ObjectRef& o) const { return object == o.object; }
};

// The class library's variant type codes (VarType).
enum TVarType : int {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002,
    varInteger = 0x0003,
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,
    varOleStr = 0x0008,
    varDispatch = 0x0009,
    varError = 0x000A,
    varBoolean = 0x000B,
    varVariant = 0x000C,
    varUnknown = 0x000D,
    varDecimal = 0x000E, // not a class-library code for us: our Decimal
    varShortInt = 0x0010,
    varByte = 0x0011,
    varWord = 0x0012,
    varLongWord = 0x0013,
    varInt64 = 0x0014,
    varUInt64 = 0x0015,
    varString = 0x0100,
    varUString = 0x0102,
    varObject = 0x0200, // our weak object handle
    varBytes = 0x0201,  // our byte array
    varArray = 0x2000,
};

inline Variant Unassigned()
{
    return Variant();
}
inline Variant Null()
{
    return Variant::fromValue(nullptr);
}
Variant VarFromObject(QObject* object);
Variant VarFromCurrency(Currency c);
Variant VarFromDecimal(const Decimal& d);
Variant VarArrayOf(const VariantArray& items);

bool VarIsEmpty(const Variant& v);
bool VarIsNull(const Variant& v);
inline bool VarIsClear(const Variant& v)
{
    return VarIsEmpty(v);
}
bool VarIsEmptyOrNull(const Variant& v);
bool VarIsArray(const Variant& v);
bool VarIsStr(const Variant& v);
bool VarIsNumeric(const Variant& v); // ordinal, float, currency or decimal
bool VarIsOrdinal(const Variant& v); // boolean and integer kinds
bool VarIsInteger(const Variant& v); // integer kinds only (not Boolean)
bool VarIsFloat(const Variant& v);   // double (and single)
bool VarIsCurrency(const Variant& v);
bool VarIsDateTime(const Variant& v);
bool VarIsObject(const Variant& v);
TVarType VarType(const Variant& v);

// Conversions. Empty converts to "" / 0 / false / 0.0; Null raises EVariantTypeCastError
// ("Could not convert variant of type (Null) into type (X)") except VarToStr, which gives "".
// Texts convert with the class library's rules (StrToInt, StrToFloat, StrToBool:
// "True"/"False" any case, or a number where nonzero is true), else EVariantTypeCastError.
// Floats convert to integers with banker's rounding (as the class library does); Boolean True
// converts to -1. A number out of range for the target raises EVariantOverflowError.
QString VarToStr(const Variant& v);
QString VarToStrDef(const Variant& v, const QString& def); // def for Empty and Null
int VarToInt(const Variant& v);
qint64 VarToInt64(const Variant& v);
double VarToFloat(const Variant& v);
Currency VarToCurr(const Variant& v);
Decimal VarToDecimal(const Variant& v);
bool VarToBool(const Variant& v);
QDateTime VarToDateTime(const Variant& v); // numbers are serials; texts go through StrToDateTime
QByteArray VarToBytes(const Variant& v);
QObject*
VarToObject(const Variant& v); // nullptr for Empty/Null/a freed object; EVariantTypeCastError otherwise
VariantArray VarToArray(const Variant& v); // a non-array gives a one-element array; Empty gives an empty one

// Comparison as the class library does for variants: numbers as numbers (currency and decimal
// exactly), strings case-sensitively, dates by time; Null and Empty sort first and equal only
// themselves. Mixed string/number compares the string converted to the number's type.
enum class VarCompareResult { LessThan = -1, Equal = 0, GreaterThan = 1 };
VarCompareResult VarCompareValue(const Variant& a, const Variant& b);
bool VarSameValue(const Variant& a, const Variant& b); // Null = Null and Empty = Empty are true

// Text form of a variant type for messages ("Null", "Integer", "String", ...).
QString VarTypeAsText(const Variant& v);

// Qt model interop: Empty/Null become an invalid QVariant (Qt's "no data"), Currency and
// Decimal become double for display roles, objects become QObject*; the reverse keeps types.
QVariant VariantToQt(const Variant& v);
Variant VariantFromQt(const QVariant& v);

} // namespace rtl

Q_DECLARE_METATYPE(rtl::ObjectRef)
