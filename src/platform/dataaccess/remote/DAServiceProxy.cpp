/*
 * Gives each data-service method a typed call: the inputs go out as parameters in a fixed order
 * with their wire types, the reply comes back through Call, and the answer is read by name through
 * Out and converted through the rtl conversions. Byte results go through BytesOf; counts through
 * VarToInt; the script text through VarToStr. Method names are fixed here, unlike the settable
 * names of the data adapter, and no result's type is checked before conversion. The notification
 * calls send and read nothing back.
 */
#include "platform/dataaccess/remote/DAServiceProxy.h"

#include "platform/dataaccess/remote/DAWire.h"

using namespace remoting;

namespace da {

namespace {

// Names shared by several calls: the result parameter and the wire type names of string and
// data-parameter arrays.
const QString kResult = QStringLiteral("Result");
const QString kStringArray = QStringLiteral("StringArray");
const QString kDataParameterArray = QStringLiteral("DataParameterArray");

// Every byte-array result of this file is converted here, so a change of conversion touches them
// all.
QByteArray BytesOf(const Param& p)
{
    return rtl::VarToBytes(p.Value);
}

} // namespace

QByteArray TDAServiceCalls::CallGetSchema(const QString& aFilter)
{
    return BytesOf(Out(
        Call(QStringLiteral("GetSchema"), {In(QStringLiteral("aFilter"), rtUTF8String, aFilter)}), kResult));
}

QByteArray TDAServiceCalls::CallGetData(const QStringList& aTableNames,
                                        const QByteArray& aTableRequestInfoArray)
{
    const Reply reply =
        Call(QStringLiteral("GetData"),
             {In(QStringLiteral("aTableNames"), rtArray, aTableNames, kStringArray),
              In(QStringLiteral("aTableRequestInfoArray"), rtBinary, aTableRequestInfoArray)});
    return BytesOf(Out(reply, kResult));
}

QByteArray TDAServiceCalls::CallUpdateData(const QByteArray& aDelta)
{
    return BytesOf(
        Out(Call(QStringLiteral("UpdateData"), {In(QStringLiteral("aDelta"), rtBinary, aDelta)}), kResult));
}

// Sends the same inputs as CallExecuteCommandEx but reads only the Result count, not the output
// parameters.
int TDAServiceCalls::CallExecuteCommand(const QString& aCommandName,
                                        const TDADataParameterArray& aInputParameters)
{
    const Reply reply = Call(QStringLiteral("ExecuteCommand"),
                             {In(QStringLiteral("aCommandName"), rtUTF8String, aCommandName),
                              In(QStringLiteral("aInputParameters"), rtArray,
                                 ToDataParameterArray(aInputParameters), kDataParameterArray)});
    return rtl::VarToInt(Out(reply, kResult).Value);
}

int TDAServiceCalls::CallExecuteCommandEx(const QString& aCommandName,
                                          const TDADataParameterArray& aInputParameters,
                                          TDADataParameterArray& aOutputParameters)
{
    const Reply reply = Call(QStringLiteral("ExecuteCommandEx"),
                             {In(QStringLiteral("aCommandName"), rtUTF8String, aCommandName),
                              In(QStringLiteral("aInputParameters"), rtArray,
                                 ToDataParameterArray(aInputParameters), kDataParameterArray)});
    // The outputs are read before Result, so aOutputParameters is already replaced when reading
    // Result fails.
    aOutputParameters = FromDataParameterArray(Out(reply, QStringLiteral("aOutputParameters")).Value);
    return rtl::VarToInt(Out(reply, kResult).Value);
}

QByteArray TDAServiceCalls::CallGetTableSchema(const QStringList& aTableNameArray)
{
    return BytesOf(Out(Call(QStringLiteral("GetTableSchema"),
                            {In(QStringLiteral("aTableNameArray"), rtArray, aTableNameArray, kStringArray)}),
                       kResult));
}

QByteArray TDAServiceCalls::CallGetCommandSchema(const QStringList& aCommandNameArray)
{
    return BytesOf(
        Out(Call(QStringLiteral("GetCommandSchema"),
                 {In(QStringLiteral("aCommandNameArray"), rtArray, aCommandNameArray, kStringArray)}),
            kResult));
}

// aIncludeSchema and aMaxRecords go out as Boolean and integer; the answer is the encoded rows as
// bytes.
QByteArray TDAServiceCalls::CallSQLGetData(const QString& aSQLText, bool aIncludeSchema, int aMaxRecords)
{
    return BytesOf(Out(
        Call(QStringLiteral("SQLGetData"), {In(QStringLiteral("aSQLText"), rtUTF8String, aSQLText),
                                            In(QStringLiteral("aIncludeSchema"), rtBoolean, aIncludeSchema),
                                            In(QStringLiteral("aMaxRecords"), rtInteger, aMaxRecords)}),
        kResult));
}

// The SQL text goes out as UTF-8 while the dynamic where XML goes out as a wide string; the two
// types differ on the wire.
QByteArray TDAServiceCalls::CallSQLGetDataEx(const QString& aSQLText, bool aIncludeSchema, int aMaxRecords,
                                             const QString& aDynamicWhereXML)
{
    return BytesOf(Out(Call(QStringLiteral("SQLGetDataEx"),
                            {In(QStringLiteral("aSQLText"), rtUTF8String, aSQLText),
                             In(QStringLiteral("aIncludeSchema"), rtBoolean, aIncludeSchema),
                             In(QStringLiteral("aMaxRecords"), rtInteger, aMaxRecords),
                             In(QStringLiteral("aDynamicWhereXML"), rtWidestring, aDynamicWhereXML)}),
                       kResult));
}

int TDAServiceCalls::CallSQLExecuteCommand(const QString& aSQLText)
{
    return rtl::VarToInt(Out(Call(QStringLiteral("SQLExecuteCommand"),
                                  {In(QStringLiteral("aSQLText"), rtUTF8String, aSQLText)}),
                             kResult)
                             .Value);
}

int TDAServiceCalls::CallSQLExecuteCommandEx(const QString& aSQLText, const QString& aDynamicWhereXML)
{
    return rtl::VarToInt(Out(Call(QStringLiteral("SQLExecuteCommandEx"),
                                  {In(QStringLiteral("aSQLText"), rtUTF8String, aSQLText),
                                   In(QStringLiteral("aDynamicWhereXML"), rtWidestring, aDynamicWhereXML)}),
                             kResult)
                             .Value);
}

// DatasetNames travels as one string, not as an array like the schema calls' names.
QString TDAServiceCalls::CallGetDatasetScripts(const QString& DatasetNames)
{
    return rtl::VarToStr(Out(Call(QStringLiteral("GetDatasetScripts"),
                                  {In(QStringLiteral("DatasetNames"), rtUTF8String, DatasetNames)}),
                             kResult)
                             .Value);
}

// The reply is discarded: registering gives nothing back to read.
void TDAServiceCalls::CallRegisterForDataChangeNotification(const QString& aTableName)
{
    Call(QStringLiteral("RegisterForDataChangeNotification"),
         {In(QStringLiteral("aTableName"), rtUTF8String, aTableName)});
}

void TDAServiceCalls::CallUnregisterForDataChangeNotification(const QString& aTableName)
{
    Call(QStringLiteral("UnregisterForDataChangeNotification"),
         {In(QStringLiteral("aTableName"), rtUTF8String, aTableName)});
}

} // namespace da
