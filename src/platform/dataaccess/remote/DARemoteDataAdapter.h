#pragma once
// The adapter of a table bound to a data service of the application server: it speaks the
// data-service methods (GetSchema, GetData, UpdateData, ExecuteCommandEx) on a remote service
// whose message and channel it shares with the connection.

#include "platform/dataaccess/DADataAdapter.h"
#include "platform/dataaccess/remote/DAWire.h"

#include <QString>

#include <optional>
#include <vector>

namespace remoting {
class TRORemoteService;
}

namespace da {

class TDARemoteDataAdapter : public TDADataAdapter
{
public:
    TDARemoteDataAdapter() = default;
    explicit TDARemoteDataAdapter(remoting::TRORemoteService* service) : m_service(service) {}

    // The service the calls go to (not owned).
    remoting::TRORemoteService* RemoteService() const { return m_service; }
    void SetRemoteService(remoting::TRORemoteService* service) { m_service = service; }

    // Settings that Assign copies.
    QString GetSchemaCall = QStringLiteral("GetSchema");
    QString GetServiceSchemasCall = QStringLiteral("GetServiceSchemas");
    QString GetDataCall = QStringLiteral("GetData");
    QString UpdateDataCall = QStringLiteral("UpdateData");
    QString ExecuteCommandCall = QStringLiteral("ExecuteCommandEx");
    bool CacheSchema = true; // false: every Schema() asks the server again
    TDAWireLimits Limits;

    // Copies the settings of another adapter; the service and the cached schema stay.
    void Assign(const TDARemoteDataAdapter& source);

    const TDASchema& Schema() override;
    void ClearSchema() override { m_schema.reset(); }
    bool SchemaLoaded() const { return m_schema.has_value(); }
    // How many times this adapter fetched its schema from the server (LoadSchemas not counted).
    int SchemaFetchCount() const { return m_schemaFetches; }
    // Asks the first adapter's service for the schemas of all the adapters' services in one
    // call and gives each adapter its own. An adapter whose service the answer leaves out
    // fetches its schema on first use, as before. Raises what the call raises.
    static void LoadSchemas(const std::vector<TDARemoteDataAdapter*>& adapters);

    void FillSchema(TDADataTable& table) override;
    void Fill(TDADataTable& table) override;
    void ApplyUpdates(TDADataTable& table) override;
    int ExecuteCommand(const QString& commandName, const TDADataParameterArray& inputs,
                       TDADataParameterArray& outputs) override;

private:
    remoting::TRORemoteService& Service() const;

    remoting::TRORemoteService* m_service = nullptr;
    std::optional<TDASchema> m_schema;
    int m_schemaFetches = 0;
};

} // namespace da
