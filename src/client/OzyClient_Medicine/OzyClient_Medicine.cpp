/*
 * Implements the pharmacy's data-service object. Each stock and in/out method forwards to the
 * shared helpers, passing this object and the pharmacy's module parameters. The exception is
 * StockAssignItem, which runs its procedure directly on this service.
 */
#include "client/OzyClient_Medicine/OzyClient_Medicine.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Medicine/InOutData.h"
#include "client/OzyClient_Medicine/StockData.h"

TOzyMedService* OzyMedService = nullptr;

TOzyMedService::TOzyMedService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

TOzyMedService::~TOzyMedService()
{
    // Clears the global only while it still points at this object, so destroying some other
    // instance leaves the registered one in place.
    if (OzyMedService == this)
        OzyMedService = nullptr;
}

int TOzyMedService::StockSnap(const QString& Param)
{
    return RunStockSnap(this, MedStockModule(), Param);
}

void TOzyMedService::StockAssignItem(int FeeID, const QString& OfficeID)
{
    BeginCommand(QStringLiteral("Pro_Med_Stock_AssignItem"));
    SetCommandParam(QStringLiteral("FeeID"), FeeID);
    SetCommandParam(QStringLiteral("OfficeID"), OfficeID);
    // With no logged-in user, OpID is sent as an empty string here instead of raising, unlike the
    // shared stock helpers.
    SetCommandParam(QStringLiteral("OpID"), OzyUser ? OzyUser->ID() : QString());
    EndCommand();
}

int TOzyMedService::InOutSubmit(const QString& AInOutID)
{
    return InOutSubmitOn(this, MedInOutModule(), AInOutID);
}

void TOzyMedService::InOutAccept(const QString& AInOutID)
{
    InOutAcceptOn(this, MedInOutModule(), AInOutID);
}

int TOzyMedService::InOutReceive(const QString& AInOutID)
{
    return InOutReceiveOn(this, MedInOutModule(), AInOutID);
}
