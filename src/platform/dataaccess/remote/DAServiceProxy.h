#pragma once
// The data-service interface as typed methods (docs/protocol.md, "Data service methods"), and
// the one proxy base every data-service proxy shares. The structures travel as the wire gives
// them (Binary for schema, row sets, delta and change results); DAWire.h reads and writes them.

#include "platform/dataaccess/DAParams.h"
#include "platform/remoting/RemoteService.h"

#include <QByteArray>
#include <QStringList>

namespace da {

// The fourteen data-service methods in interface order.
class IDataAbstractService : public remoting::IROInterface
{
public:
    virtual QByteArray GetSchema(const QString& aFilter) = 0;
    // aTableRequestInfoArray is an encoded table-request stream, as written by
    // EncodeTableRequests, rather than a decoded vector.
    virtual QByteArray GetData(const QStringList& aTableNames, const QByteArray& aTableRequestInfoArray) = 0;
    // aDelta is an encoded delta stream. The QByteArray returned is an encoded change-result
    // stream.
    virtual QByteArray UpdateData(const QByteArray& aDelta) = 0;
    virtual int ExecuteCommand(const QString& aCommandName,
                               const TDADataParameterArray& aInputParameters) = 0;
    // aOutputParameters is the only non-const reference in the interface, so it is the only
    // argument through which results can come back besides the return value.
    virtual int ExecuteCommandEx(const QString& aCommandName, const TDADataParameterArray& aInputParameters,
                                 TDADataParameterArray& aOutputParameters) = 0;
    virtual QByteArray GetTableSchema(const QStringList& aTableNameArray) = 0;
    virtual QByteArray GetCommandSchema(const QStringList& aCommandNameArray) = 0;
    // aMaxRecords and aIncludeSchema are passed on as given; the interface sets no range on them.
    virtual QByteArray SQLGetData(const QString& aSQLText, bool aIncludeSchema, int aMaxRecords) = 0;
    virtual QByteArray SQLGetDataEx(const QString& aSQLText, bool aIncludeSchema, int aMaxRecords,
                                    const QString& aDynamicWhereXML) = 0;
    virtual int SQLExecuteCommand(const QString& aSQLText) = 0;
    virtual int SQLExecuteCommandEx(const QString& aSQLText, const QString& aDynamicWhereXML) = 0;
    virtual QString GetDatasetScripts(const QString& DatasetNames) = 0;
    // Registration is per table name. The interface pairs it with
    // UnregisterForDataChangeNotification but enforces no order between the two.
    virtual void RegisterForDataChangeNotification(const QString& aTableName) = 0;
    virtual void UnregisterForDataChangeNotification(const QString& aTableName) = 0;
};

// The calls of the data-service methods on the proxy's own service name.
class TDAServiceCalls : public remoting::TROProxy
{
public:
    using TROProxy::TROProxy;

protected:
    // Protected, so only derived proxies reach these; outside code goes through the interface
    // methods.
    QByteArray CallGetSchema(const QString& aFilter);
    QByteArray CallGetData(const QStringList& aTableNames, const QByteArray& aTableRequestInfoArray);
    QByteArray CallUpdateData(const QByteArray& aDelta);
    int CallExecuteCommand(const QString& aCommandName, const TDADataParameterArray& aInputParameters);
    int CallExecuteCommandEx(const QString& aCommandName, const TDADataParameterArray& aInputParameters,
                             TDADataParameterArray& aOutputParameters);
    QByteArray CallGetTableSchema(const QStringList& aTableNameArray);
    QByteArray CallGetCommandSchema(const QStringList& aCommandNameArray);
    QByteArray CallSQLGetData(const QString& aSQLText, bool aIncludeSchema, int aMaxRecords);
    QByteArray CallSQLGetDataEx(const QString& aSQLText, bool aIncludeSchema, int aMaxRecords,
                                const QString& aDynamicWhereXML);
    int CallSQLExecuteCommand(const QString& aSQLText);
    int CallSQLExecuteCommandEx(const QString& aSQLText, const QString& aDynamicWhereXML);
    QString CallGetDatasetScripts(const QString& DatasetNames);
    void CallRegisterForDataChangeNotification(const QString& aTableName);
    void CallUnregisterForDataChangeNotification(const QString& aTableName);
};

// The shared base of data-service proxies: I is the service's interface (derived from
// IDataAbstractService); the proxy adds the service's own methods, if any.
template <class I> class TDataAbstractServiceProxy : public I, public TDAServiceCalls
{
public:
    TDataAbstractServiceProxy(const QString& AServiceName, remoting::TROMessage* AMessage,
                              remoting::TROTransportChannel* AChannel)
        : TDAServiceCalls(AServiceName, AMessage, AChannel)
    {
    }

    // Each override below is a one-line delegation. Changing an interface signature means changing
    // it here, in TDAServiceCalls and in IDataAbstractService together.
    QByteArray GetSchema(const QString& aFilter) override { return CallGetSchema(aFilter); }
    QByteArray GetData(const QStringList& aTableNames, const QByteArray& aTableRequestInfoArray) override
    {
        return CallGetData(aTableNames, aTableRequestInfoArray);
    }
    QByteArray UpdateData(const QByteArray& aDelta) override { return CallUpdateData(aDelta); }
    int ExecuteCommand(const QString& aCommandName, const TDADataParameterArray& aInputParameters) override
    {
        return CallExecuteCommand(aCommandName, aInputParameters);
    }
    int ExecuteCommandEx(const QString& aCommandName, const TDADataParameterArray& aInputParameters,
                         TDADataParameterArray& aOutputParameters) override
    {
        // The caller's output array is passed straight through, so it receives whatever
        // CallExecuteCommandEx writes into it.
        return CallExecuteCommandEx(aCommandName, aInputParameters, aOutputParameters);
    }
    QByteArray GetTableSchema(const QStringList& aTableNameArray) override
    {
        return CallGetTableSchema(aTableNameArray);
    }
    QByteArray GetCommandSchema(const QStringList& aCommandNameArray) override
    {
        return CallGetCommandSchema(aCommandNameArray);
    }
    QByteArray SQLGetData(const QString& aSQLText, bool aIncludeSchema, int aMaxRecords) override
    {
        return CallSQLGetData(aSQLText, aIncludeSchema, aMaxRecords);
    }
    QByteArray SQLGetDataEx(const QString& aSQLText, bool aIncludeSchema, int aMaxRecords,
                            const QString& aDynamicWhereXML) override
    {
        return CallSQLGetDataEx(aSQLText, aIncludeSchema, aMaxRecords, aDynamicWhereXML);
    }
    int SQLExecuteCommand(const QString& aSQLText) override { return CallSQLExecuteCommand(aSQLText); }
    int SQLExecuteCommandEx(const QString& aSQLText, const QString& aDynamicWhereXML) override
    {
        return CallSQLExecuteCommandEx(aSQLText, aDynamicWhereXML);
    }
    QString GetDatasetScripts(const QString& DatasetNames) override
    {
        return CallGetDatasetScripts(DatasetNames);
    }
    void RegisterForDataChangeNotification(const QString& aTableName) override
    {
        CallRegisterForDataChangeNotification(aTableName);
    }
    void UnregisterForDataChangeNotification(const QString& aTableName) override
    {
        CallUnregisterForDataChangeNotification(aTableName);
    }
};

} // namespace da
