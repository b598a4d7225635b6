#include "client/OzyClient_Base/OzyClient_Base.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "framework/App_DAModel/DataContainer.h"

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

void RegisterBaseData(TDataContainer* AContainer)
{
    // The stock bills' item look-ups, at their places among the module's definitions; the
    // others come with the administration views. The materials look-up keeps its create
    // parameter for its data object; it is never sent to the server.
    const QString base = QStringLiteral("OzyService_Base");
    const TCustomDataClass plain = TCustomData::ClassOf<TCustomData>();
    AContainer->RegisterData(OzyConnection, base, QStringLiteral("Base_MatStockInOutItem"), plain, 0,
                             QStringLiteral("bmi.MaterialID = 1"));
    AContainer->RegisterData(OzyConnection, base, QStringLiteral("Base_StockInOutItem"), plain, 0, QString());
}

void RegisterBaseOperations()
{
    // The module's operations are made here as the module comes.
}
