#pragma once
// The data-service object of the insurance module on "OzyService_GYB" and the hook through which the
// organizer registers the module's shared tables at start-up (its operations are registered by
// the views library, views/GYBOperations.h).

#include "framework/App_DAModel/DataService.h"

class TDataContainer;

class TGYBService : public TCustomDataService
{
    Q_OBJECT
public:
    TGYBService(const QString& AServiceName, TDataConnection* ADataConnection);
    // Clears GYBService when it is this object.
    ~TGYBService() override;
};

// Set by the organizer when it makes the module's data-service object; nullptr before that
// and after the connection has freed its services.
extern TGYBService* GYBService;

// The module's shared table definitions in AContainer: the insurance catalogue, then the
// platform's 36 code dictionaries ("d_base_dict" searched on the server), all with flag 0.
void RegisterGYBData(TDataContainer* AContainer);
