/*
 * Maps each TDADataType to its enumerator's spelling and back through one table, and sorts types
 * into text, string, integer, numeric and auto-increment groups. The two error helpers raise
 * rtl::EDatabaseError and never return.
 */
#include "platform/dataaccess/DATypes.h"

#include <array>

namespace da {

namespace {
struct TypeName
{
    TDADataType type;
    const char* name;
};
// Both lookups scan this table linearly. A new TDADataType needs a row here, or DataTypeName
// reports it as datUnknown and DataTypeFromName cannot produce it.
constexpr std::array<TypeName, 24> kTypeNames{{
    {TDADataType::datUnknown, "datUnknown"},
    {TDADataType::datString, "datString"},
    {TDADataType::datWideString, "datWideString"},
    {TDADataType::datFixedChar, "datFixedChar"},
    {TDADataType::datMemo, "datMemo"},
    {TDADataType::datWideMemo, "datWideMemo"},
    {TDADataType::datInteger, "datInteger"},
    {TDADataType::datSmallInt, "datSmallInt"},
    {TDADataType::datShortInt, "datShortInt"},
    {TDADataType::datByte, "datByte"},
    {TDADataType::datWord, "datWord"},
    {TDADataType::datCardinal, "datCardinal"},
    {TDADataType::datLargeInt, "datLargeInt"},
    {TDADataType::datLargeUInt, "datLargeUInt"},
    {TDADataType::datAutoInc, "datAutoInc"},
    {TDADataType::datLargeAutoInc, "datLargeAutoInc"},
    {TDADataType::datBoolean, "datBoolean"},
    {TDADataType::datFloat, "datFloat"},
    {TDADataType::datSingleFloat, "datSingleFloat"},
    {TDADataType::datCurrency, "datCurrency"},
    {TDADataType::datDecimal, "datDecimal"},
    {TDADataType::datDateTime, "datDateTime"},
    {TDADataType::datGuid, "datGuid"},
    {TDADataType::datBlob, "datBlob"},
}};
} // namespace

QString DataTypeName(TDADataType t)
{
    for (const auto& n : kTypeNames)
        if (n.type == t)
            return QString::fromLatin1(n.name);
    // Reached only for a value with no row, such as an integer cast outside the enumeration.
    return QStringLiteral("datUnknown");
}

bool DataTypeFromName(const QString& name, TDADataType& out)
{
    // Matching ignores case, so "DATSTRING" gives datString. On no match, out is left as it was
    // and false is returned.
    for (const auto& n : kTypeNames)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            out = n.type;
            return true;
        }
    return false;
}

bool IsTextType(TDADataType t)
{
    switch (t) {
    case TDADataType::datString:
    case TDADataType::datWideString:
    case TDADataType::datFixedChar:
    case TDADataType::datMemo:
    case TDADataType::datWideMemo:
    // GUIDs count as text, so a where-clause literal compared with a GUID column is bound as a
    // string.
    case TDADataType::datGuid:
        return true;
    default:
        return false;
    }
}

bool IsStringType(TDADataType t)
{
    return t == TDADataType::datString || t == TDADataType::datWideString;
}

bool IsIntegerType(TDADataType t)
{
    switch (t) {
    case TDADataType::datInteger:
    case TDADataType::datSmallInt:
    case TDADataType::datShortInt:
    case TDADataType::datByte:
    case TDADataType::datWord:
    case TDADataType::datCardinal:
    case TDADataType::datLargeInt:
    case TDADataType::datLargeUInt:
    case TDADataType::datAutoInc:
    case TDADataType::datLargeAutoInc:
        return true;
    default:
        return false;
    }
}

bool IsNumericType(TDADataType t)
{
    // Builds on IsIntegerType, so the auto-increment kinds are numeric too; Boolean and DateTime
    // are not.
    return IsIntegerType(t) || t == TDADataType::datFloat || t == TDADataType::datSingleFloat ||
           t == TDADataType::datCurrency || t == TDADataType::datDecimal;
}

bool IsAutoIncType(TDADataType t)
{
    return t == TDADataType::datAutoInc || t == TDADataType::datLargeAutoInc;
}

void DatabaseError(const QString& message)
{
    throw rtl::EDatabaseError(message);
}

void DatabaseErrorFmt(const char* format, const QString& arg)
{
    // The format's %1 is filled with arg through QString::arg, and the format is read as UTF-8.
    throw rtl::EDatabaseError(QString::fromUtf8(format).arg(arg));
}

} // namespace da
