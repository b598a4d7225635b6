/*
 * Checks integer codes against the data type and parameter flag enums, names data types, and
 * builds DataParameter values as maps.
 */
#include "platform/remoting/Types.h"

#include <QVariantMap>

namespace remoting {

bool IsValidDataType(int code)
{
    // Codes run from 0 to rtLastDataType without gaps, so 17 passes and 18 fails.
    return code >= 0 && code <= rtLastDataType;
}
bool IsValidParamFlag(int code)
{
    return code >= 0 && code <= fLastParamFlag;
}

bool IsComplexDataType(TRODataType t)
{
    return t == rtStruct || t == rtArray || t == rtUserDefined;
}

QString DataTypeName(TRODataType t)
{
    // Indexed by type code, so the order must follow TRODataType: code 16 gives "UTF8String".
    static const char* const names[] = {"Integer", "DateTime",   "Double",  "Currency", "WideString",
                                        "String",  "Int64",      "Boolean", "Variant",  "Binary",
                                        "XML",     "Enum",       "Struct",  "Array",    "UserDefined",
                                        "Decimal", "UTF8String", "Guid"};
    if (!IsValidDataType(t))
        return QStringLiteral("Unknown(%1)").arg(int(t));
    return QString::fromLatin1(names[t]);
}

rtl::Variant MakeDataParameter(const QString& name, const rtl::Variant& value)
{
    QVariantMap m;
    m.insert(QStringLiteral("Name"), name);
    m.insert(QStringLiteral("Value"), value);
    return m;
}

} // namespace remoting
