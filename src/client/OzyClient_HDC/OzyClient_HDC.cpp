#include "client/OzyClient_HDC/OzyClient_HDC.h"

THDCService* HDCService = nullptr;

THDCService::THDCService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

THDCService::~THDCService()
{
    if (HDCService == this)
        HDCService = nullptr;
}

void RegisterHDCData(TDataContainer*)
{
    // The module's tables are registered here as the module comes.
}

void RegisterHDCOperations()
{
    // The module's operations are made here as the module comes.
}
