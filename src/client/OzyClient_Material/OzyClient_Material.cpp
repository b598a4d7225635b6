/*
 * Defines the materials module's data-service object and its global pointer. Each method forwards
 * a carry-over or bill step to the shared pharmacy routine, passing this object with the materials
 * parameter set.
 */
#include "client/OzyClient_Material/OzyClient_Material.h"

#include "client/OzyClient_Material/InOutMatData.h"
#include "client/OzyClient_Material/StockData.h"

TOzyMatService* OzyMatService = nullptr;

TOzyMatService::TOzyMatService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

TOzyMatService::~TOzyMatService()
{
    // Clears the global only while it still points here, so freeing another instance leaves a live
    // OzyMatService as it was.
    if (OzyMatService == this)
        OzyMatService = nullptr;
}

int TOzyMatService::StockSnap(const QString& Param)
{
    return RunStockSnap(this, MatStockModule(), Param);
}

int TOzyMatService::InOutSubmit(const QString& AInOutID)
{
    return InOutSubmitOn(this, MatInOutModule(), AInOutID);
}

void TOzyMatService::InOutAccept(const QString& AInOutID)
{
    InOutAcceptOn(this, MatInOutModule(), AInOutID);
}

int TOzyMatService::InOutReceive(const QString& AInOutID)
{
    return InOutReceiveOn(this, MatInOutModule(), AInOutID);
}
