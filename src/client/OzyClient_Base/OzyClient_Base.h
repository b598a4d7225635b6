#pragma once
// The data-service object of the base-data module on "OzyService_Base" and the hooks through which the
// organizer registers the module's shared tables and operations at start-up. The unit has no
// start-up work of its own.

#include "framework/App_DAModel/DataService.h"

class TDataContainer;

class TOzyBaseService : public TCustomDataService
{
    Q_OBJECT
public:
    TOzyBaseService(const QString& AServiceName, TDataConnection* ADataConnection);
    // Clears OzyBaseService when it is this object.
    ~TOzyBaseService() override;
};

// Set by the organizer when it makes the module's data-service object; nullptr before that
// and after the connection has freed its services.
extern TOzyBaseService* OzyBaseService;

// The module's shared table definitions in AContainer.
void RegisterBaseData(TDataContainer* AContainer);

// The module's operations in the application's operation registry.
void RegisterBaseOperations();
