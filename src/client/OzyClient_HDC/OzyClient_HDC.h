#pragma once
// The data-service object of the settlement-list module on "OzyService_HDC" and the hooks through which the
// organizer registers the module's shared tables and operations at start-up. The unit has no
// start-up work of its own.

#include "framework/App_DAModel/DataService.h"

class TDataContainer;

class THDCService : public TCustomDataService
{
    Q_OBJECT
public:
    THDCService(const QString& AServiceName, TDataConnection* ADataConnection);
    // Clears HDCService when it is this object.
    ~THDCService() override;
};

// Set by the organizer when it makes the module's data-service object; nullptr before that
// and after the connection has freed its services.
extern THDCService* HDCService;

// The module's shared table definitions in AContainer.
void RegisterHDCData(TDataContainer* AContainer);

// The module's operations in the application's operation registry.
void RegisterHDCOperations();
