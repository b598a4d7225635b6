#pragma once
// One service's home (server/services/<Name>/): its definition files, schema files, demo rows
// and templates travel in its library as resources under ":/ozy-server/services/<Name>/"
// (data/*.def, sql/NNNN_*.sql, demo/*.sql, templates/*), and Register adds its C++ (table
// handlers, procedures, methods of its own) once the engine is up. The server takes the
// services from one list, in service order (server/services/Services.h).

#include "core/DataService.h"
#include "core/ServerSettings.h"

#include "platform/remoting/Dispatcher.h"

#include <QString>

#include <memory>
#include <vector>

namespace ozyserver {

struct ServiceContext
{
    DataServices& Data;
    remoting::Dispatcher& Dispatcher;
    const ServerSettings& Settings;
    // Objects the service keeps for as long as the server runs.
    std::vector<std::shared_ptr<void>>& Keep;
};

struct ServiceModule
{
    QString Name; // the folder's name: "System", "Demo"
    void (*Register)(ServiceContext& context) = nullptr;

    QString Root() const { return QStringLiteral(":/ozy-server/services/") + Name; }
    QString DataFolder() const { return Root() + QStringLiteral("/data"); }
    QString SchemaFolder() const { return Root() + QStringLiteral("/sql"); }
    QString DemoFolder() const { return Root() + QStringLiteral("/demo"); }
};

} // namespace ozyserver
