#include "client/OzyClient_Clinic/OzyClient_Clinic.h"

TOzyClinService* OzyClinService = nullptr;

TOzyClinService::TOzyClinService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

TOzyClinService::~TOzyClinService()
{
    if (OzyClinService == this)
        OzyClinService = nullptr;
}

void RegisterClinicData(TDataContainer*)
{
    // The module's tables are registered here as the module comes.
}
