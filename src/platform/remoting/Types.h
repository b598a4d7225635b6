#pragma once
// Data types, parameter flags and parameters of remote calls.
// The integer codes are part of the wire and of the script interface (SetMethodParam):
// never renumber them. docs/protocol.md publishes the same table.

#include "platform/rtl/Variant.h"

#include <QList>
#include <QString>

namespace remoting {

enum TRODataType : int {
    rtInteger = 0,
    rtDateTime = 1,
    rtDouble = 2,
    rtCurrency = 3,
    rtWidestring = 4,
    rtString = 5,
    rtInt64 = 6,
    rtBoolean = 7,
    rtVariant = 8,
    rtBinary = 9,
    rtXML = 10,
    rtEnum = 11,
    rtStruct = 12,
    rtArray = 13,
    rtUserDefined = 14,
    rtDecimal = 15,
    rtUTF8String = 16,
    rtGuid = 17,
};
constexpr int rtLastDataType = rtGuid;

enum TRODLParamFlag : int {
    fIn = 0,
    fOut = 1,
    fInOut = 2,
    fResult = 3,
};
constexpr int fLastParamFlag = fResult;

bool IsValidDataType(int code);
bool IsValidParamFlag(int code);
bool IsComplexDataType(TRODataType t); // rtStruct, rtArray, rtUserDefined: need a type name
QString DataTypeName(TRODataType t);   // "Integer", "UTF8String", ...

// One parameter of a call. `TypeName` names the registered complex type for complex data types
// ("StringArray", "DataParameterArray", ...); empty otherwise.
struct Param
{
    QString Name;
    TRODataType DataType = rtVariant;
    TRODLParamFlag Flag = fIn;
    rtl::Variant Value;
    QString TypeName;
};
using ParamList = QList<Param>;

// In memory, a struct value is a QVariantMap (field name -> value) and an array value a
// QVariantList (QStringList is accepted for StringArray). A DataParameter is {"Name", "Value"}.
rtl::Variant MakeDataParameter(const QString& name, const rtl::Variant& value);

} // namespace remoting
