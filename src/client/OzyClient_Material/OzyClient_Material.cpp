#include "client/OzyClient_Material/OzyClient_Material.h"

TOzyMatService* OzyMatService = nullptr;

TOzyMatService::TOzyMatService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

TOzyMatService::~TOzyMatService()
{
    if (OzyMatService == this)
        OzyMatService = nullptr;
}

void RegisterMaterialOperations()
{
    // The module's operations are made here as the module comes.
}

void LoadMatInOutOperations()
{
    // The module's operations are made here as the module comes.
}
