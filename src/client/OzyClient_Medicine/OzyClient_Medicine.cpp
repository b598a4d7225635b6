#include "client/OzyClient_Medicine/OzyClient_Medicine.h"

TOzyMedService* OzyMedService = nullptr;

TOzyMedService::TOzyMedService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

TOzyMedService::~TOzyMedService()
{
    if (OzyMedService == this)
        OzyMedService = nullptr;
}

void RegisterMedicineOperations()
{
    // The module's operations are made here as the module comes.
}

void LoadMedInOutOperations()
{
    // The module's operations are made here as the module comes.
}
