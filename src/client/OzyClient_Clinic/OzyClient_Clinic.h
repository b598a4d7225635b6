#pragma once
// The data-service object of the outpatient module on "OzyService_Clinic" and the hook through which the
// organizer registers the module's shared tables at start-up; the operations' hook is in the views
// library (views/ClinicOperations.h). The unit has no start-up work of its own.

#include "framework/App_DAModel/DataService.h"

class TDataContainer;

class TOzyClinService : public TCustomDataService
{
    Q_OBJECT
public:
    TOzyClinService(const QString& AServiceName, TDataConnection* ADataConnection);
    // Clears OzyClinService when it is this object.
    ~TOzyClinService() override;
};

// Set by the organizer when it makes the module's data-service object; nullptr before that
// and after the connection has freed its services.
extern TOzyClinService* OzyClinService;

// The module's shared table definitions in AContainer.
void RegisterClinicData(TDataContainer* AContainer);
