#pragma once
// The data-service object of the inpatient module on "OzyService_Hosp" and the hooks through which the
// organizer registers the module's shared tables and operations at start-up. The unit has no
// start-up work of its own.

#include "framework/App_DAModel/DataService.h"

class TDataContainer;

class TOzyHospService : public TCustomDataService
{
    Q_OBJECT
public:
    TOzyHospService(const QString& AServiceName, TDataConnection* ADataConnection);
    // Clears OzyHospService when it is this object.
    ~TOzyHospService() override;
};

// Set by the organizer when it makes the module's data-service object; nullptr before that
// and after the connection has freed its services.
extern TOzyHospService* OzyHospService;

// The module's shared table definitions in AContainer.
void RegisterHospData(TDataContainer* AContainer);

// The module's operations in the application's operation registry.
void RegisterHospOperations();
