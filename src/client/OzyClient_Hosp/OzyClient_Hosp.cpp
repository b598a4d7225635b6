#include "client/OzyClient_Hosp/OzyClient_Hosp.h"

TOzyHospService* OzyHospService = nullptr;

TOzyHospService::TOzyHospService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

TOzyHospService::~TOzyHospService()
{
    if (OzyHospService == this)
        OzyHospService = nullptr;
}

void RegisterHospData(TDataContainer*)
{
    // The module's tables are registered here as the module comes.
}

void RegisterHospOperations()
{
    // The module's operations are made here as the module comes.
}
