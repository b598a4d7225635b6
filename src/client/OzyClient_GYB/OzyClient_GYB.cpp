#include "client/OzyClient_GYB/OzyClient_GYB.h"

TGYBService* GYBService = nullptr;

TGYBService::TGYBService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

TGYBService::~TGYBService()
{
    if (GYBService == this)
        GYBService = nullptr;
}

void RegisterGYBData(TDataContainer*)
{
    // The module's tables are registered here as the module comes.
}

void RegisterGYBOperations()
{
    // The module's operations are made here as the module comes.
}
