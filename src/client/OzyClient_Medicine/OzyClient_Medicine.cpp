#include "client/OzyClient_Medicine/OzyClient_Medicine.h"

#include "client/OzyClient_Medicine/InOutData.h"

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

void RegisterMedicineOperations()
{
    // The module's operations are made here as the module comes.
}
