#pragma once
// Data services: one object per server data service, owned by the connection. Each has a
// remote service on the connection's message and channel, an adapter through which the
// tables of that service fetch schema and rows and send their changes, and a command
// request that runs the server's stored procedures by name.

#include "framework/App_DAModel/ROConnection.h"

#include "platform/dataaccess/DADataAdapter.h"
#include "platform/dataaccess/DAParams.h"

#include <functional>
#include <memory>
#include <vector>

class TDataConnection;
class TCustomDataService;

// The request of "ExecuteCommandEx": reused for every call of its service.
struct TDACommandRequest
{
    QString CommandName;                        // "aCommandName"
    da::TDADataParameterArray InputParameters;  // "aInputParameters"
    da::TDADataParameterArray OutputParameters; // "aOutputParameters"
    int Result = 0;                             // rows affected
};

// A data service class: how to make an object of it (the class's constructor).
using TCustomDataServiceClass = std::function<TCustomDataService*(const QString&, TDataConnection*)>;

class TCustomDataService : public QObject
{
    Q_OBJECT
public:
    TCustomDataService(const QString& AServiceName, TDataConnection* ADataConnection);
    ~TCustomDataService() override;

    template <class T> static TCustomDataServiceClass ClassOf()
    {
        return [](const QString& name, TDataConnection* connection) { return new T(name, connection); };
    }

    QString ServiceName() const { return m_service.ServiceName; }
    // Each reader first makes the service use the connection's current message and channel.
    remoting::TRORemoteService* DAService();
    da::TDADataAdapter* DAAdapter();
    TDACommandRequest* DACommand();
    TDataConnection* DAConnection() const { return m_connection; }
    // The server shows each session the tables and commands it may use: a schema fetched
    // before a login (or for another user) is asked for again on next use.
    void ForgetSchema();

    void BeginCommand(const QString& ACommandName);
    void SetCommandParam(const QString& AParamName, const rtl::Variant& AParamValue);
    // Raises "当前命令无效" without sending anything when the schema has no such command.
    void EndCommand();
    // Found ignoring ASCII case; Unassigned when the last answer has no such output.
    rtl::Variant GetCommandOutputParam(const QString& AParamName);

private:
    void FollowTarget();

    TDataConnection* m_connection;
    remoting::TRORemoteService m_service;
    int m_generation = -1;
    std::unique_ptr<da::TDADataAdapter> m_adapter;
    bool m_adapterMade = false;
    std::unique_ptr<TDACommandRequest> m_command;
};

// Makes the adapter of a service; the connection's DataAdapter holds the settings it copies.
using TDataAdapterFactory = std::function<std::unique_ptr<da::TDADataAdapter>(TCustomDataService&)>;

class TDataConnection : public TROConnection
{
    Q_OBJECT
public:
    TDataConnection(QObject* AOwner, const QString& ATargetUrl);
    ~TDataConnection() override;

    // nullptr for an empty name; otherwise the first service of that name (ignoring ASCII
    // case), registered on first request.
    TCustomDataService* GetDataService(const QString& AServiceName);
    // Appends a new service even when the name is taken: that second object is reachable
    // only through what this returns.
    TCustomDataService* RegisterDataService(const QString& AServiceName,
                                            const TCustomDataServiceClass& AServiceClass);
    TCustomDataService* RegisterDataService(const QString& AServiceName);
    int DataServiceCount() const { return int(m_services.size()); }
    // ForgetSchema on every service: called when a user logs in.
    void ForgetSchemas();
    // The schemas of every registered service not holding one, in one server call, so that
    // no first opening of a table waits for its service's schema. A server that cannot answer
    // leaves each service to fetch its own on first use.
    void LoadSchemas();

    // How services make their adapters: by default a remote adapter on the service that copies
    // DataAdapter's settings; without one a service has no adapter.
    TDataAdapterFactory AdapterFactory;

private:
    std::vector<std::unique_ptr<TCustomDataService>> m_services;
};
