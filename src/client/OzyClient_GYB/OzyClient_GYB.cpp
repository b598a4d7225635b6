#include "client/OzyClient_GYB/OzyClient_GYB.h"

#include "client/OzyClient_Base/core/BaseGYB.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "framework/App_DAModel/DataContainer.h"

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

void RegisterGYBData(TDataContainer* AContainer)
{
    // The insurance catalogue first; the platform's code dictionaries follow it as the module comes.
    AContainer->RegisterData(OzyConnection, QStringLiteral("OzyService_GYB"),
                             QStringLiteral("Pro_Base_FeeGYB"), TCustomData::ClassOf<TcdBaseFeeGYB>(), 0,
                             QString());
}

void RegisterGYBOperations()
{
    // The module's operations are made here as the module comes.
}
