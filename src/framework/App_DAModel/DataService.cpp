/*
 * Each data service holds a remote service whose message and channel follow the connection's
 * current target through a generation number. It builds its adapter lazily through the
 * connection's AdapterFactory. It reuses one command request across BeginCommand, SetCommandParam,
 * EndCommand and GetCommandOutputParam, which must be called in that order. The connection owns
 * its services, creates one the first time a name is looked up, and can drop or batch-load their
 * schemas.
 */
#include "framework/App_DAModel/DataService.h"

#include "platform/rtl/Exceptions.h"

TCustomDataService::TCustomDataService(const QString& AServiceName, TDataConnection* ADataConnection)
    : m_connection(ADataConnection)
{
    m_service.ServiceName = AServiceName;
    FollowTarget();
    // Follow at once: the adapter and the tables call through this service between readers,
    // and the connection frees the old channel when it switches.
    if (m_connection)
        connect(m_connection, &TROConnection::TargetChanged, this, &TCustomDataService::FollowTarget);
}

TCustomDataService::~TCustomDataService() = default;

void TCustomDataService::FollowTarget()
{
    // Returns at once when the generation is unchanged, so each reader pays one comparison; after
    // a target switch the message and channel are copied again.
    if (!m_connection || m_generation == m_connection->TargetGeneration())
        return;
    m_service.Message = m_connection->ROMessage();
    m_service.Channel = m_connection->Channel();
    m_generation = m_connection->TargetGeneration();
}

remoting::TRORemoteService* TCustomDataService::DAService()
{
    FollowTarget();
    return &m_service;
}

da::TDADataAdapter* TCustomDataService::DAAdapter()
{
    FollowTarget();
    if (!m_adapterMade) {
        // The flag is set before the factory runs, so a missing factory or a null result is not
        // retried and the service stays without an adapter.
        m_adapterMade = true;
        if (m_connection && m_connection->AdapterFactory)
            m_adapter = m_connection->AdapterFactory(*this);
    }
    return m_adapter.get();
}

void TCustomDataService::ForgetSchema()
{
    // Only an adapter that already exists is cleared; none is created here.
    if (m_adapter)
        m_adapter->ClearSchema();
}

TDACommandRequest* TCustomDataService::DACommand()
{
    FollowTarget();
    if (!m_command)
        m_command = std::make_unique<TDACommandRequest>();
    return m_command.get();
}

void TCustomDataService::BeginCommand(const QString& ACommandName)
{
    TDACommandRequest* command = DACommand();
    command->CommandName = ACommandName;
    // Clearing the inputs keeps parameters of the previous command out of this one.
    command->InputParameters.clear();
}

void TCustomDataService::SetCommandParam(const QString& AParamName, const rtl::Variant& AParamValue)
{
    DACommand()->InputParameters.push_back(da::TDADataParameter{AParamName, AParamValue});
}

void TCustomDataService::EndCommand()
{
    TDACommandRequest* command = DACommand();
    da::TDADataAdapter* adapter = DAAdapter();
    // Both checks throw before anything is sent to the server.
    if (!adapter)
        throw rtl::Exception(QStringLiteral("没有设置数据适配器:%1").arg(ServiceName()));
    if (!adapter->Schema().FindCommand(command->CommandName))
        throw rtl::Exception(QStringLiteral("当前命令无效"));
    // Cleared so that GetCommandOutputParam sees only this call's outputs.
    command->OutputParameters.clear();
    command->Result =
        adapter->ExecuteCommand(command->CommandName, command->InputParameters, command->OutputParameters);
}

rtl::Variant TCustomDataService::GetCommandOutputParam(const QString& AParamName)
{
    for (const auto& p : DACommand()->OutputParameters)
        if (p.Name.compare(AParamName, Qt::CaseInsensitive) == 0)
            return p.Value;
    // Also returned before any EndCommand, since the request then has no outputs.
    return rtl::Unassigned();
}

TDataConnection::TDataConnection(QObject* AOwner, const QString& ATargetUrl)
    : TROConnection(AOwner, ATargetUrl)
{
    // The adapter copies DataAdapter's settings as they stand when the service first asks for its
    // adapter, not when the connection is built.
    AdapterFactory = [this](TCustomDataService& service) {
        auto adapter = std::make_unique<da::TDARemoteDataAdapter>(service.DAService());
        adapter->Assign(*DataAdapter());
        return std::unique_ptr<da::TDADataAdapter>(std::move(adapter));
    };
}

TDataConnection::~TDataConnection()
{
    m_services.clear(); // the services go before the connection they follow
}

TCustomDataService* TDataConnection::GetDataService(const QString& AServiceName)
{
    // An empty name registers nothing.
    if (AServiceName.isEmpty())
        return nullptr;
    for (const auto& s : m_services)
        if (s->ServiceName().compare(AServiceName, Qt::CaseInsensitive) == 0)
            return s.get();
    // An unknown name gets a plain TCustomDataService.
    return RegisterDataService(AServiceName);
}

TCustomDataService* TDataConnection::RegisterDataService(const QString& AServiceName,
                                                         const TCustomDataServiceClass& AServiceClass)
{
    if (!AServiceClass)
        throw rtl::EAssertionFailed(QStringLiteral("RegisterDataService: no service class"));
    // The new object is owned by the connection from here on.
    m_services.emplace_back(AServiceClass(AServiceName, this));
    return m_services.back().get();
}

void TDataConnection::ForgetSchemas()
{
    for (const auto& service : m_services)
        service->ForgetSchema();
}

void TDataConnection::LoadSchemas()
{
    std::vector<da::TDARemoteDataAdapter*> adapters;
    // Calling DAAdapter here creates any adapter not made yet; services without an adapter, or
    // with a non-remote one, are skipped because the cast gives nullptr.
    for (const auto& service : m_services)
        if (auto* adapter = dynamic_cast<da::TDARemoteDataAdapter*>(service->DAAdapter()))
            if (!adapter->SchemaLoaded() && adapter->CacheSchema)
                adapters.push_back(adapter);
    try {
        // All the collected adapters are fetched in a single call.
        da::TDARemoteDataAdapter::LoadSchemas(adapters);
    } catch (const rtl::Exception&) {
        // Not fatal: each service asks for its schema on first use and reports the error then.
    }
}

TCustomDataService* TDataConnection::RegisterDataService(const QString& AServiceName)
{
    return RegisterDataService(AServiceName, TCustomDataService::ClassOf<TCustomDataService>());
}
