#include "client/OzyClient_Material/OzyClient_Material.h"

#include "client/OzyClient_Material/StockData.h"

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

int TOzyMatService::StockSnap(const QString& Param)
{
    return RunStockSnap(this, MatStockModule(), Param);
}

void LoadMatInOutOperations()
{
    // The module's operations are made here as the module comes.
}
