#include "client/OzyClient_Base/OzyClient_Base.h"

TOzyBaseService* OzyBaseService = nullptr;

TOzyBaseService::TOzyBaseService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

TOzyBaseService::~TOzyBaseService()
{
    if (OzyBaseService == this)
        OzyBaseService = nullptr;
}

void RegisterBaseData(TDataContainer*)
{
    // The module's tables are registered here as the module comes.
}

void RegisterBaseOperations()
{
    // The module's operations are made here as the module comes.
}
