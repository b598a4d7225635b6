#pragma once
// The data-service object of the materials module on "OzyService_Medicine" and the hooks through which the
// organizer registers the module's shared tables and operations at start-up. The unit has no
// start-up work of its own.
// It is the second object on "OzyService_Medicine": looking that service up by name gives
// the pharmacy's object, so the materials module always goes through OzyMatService.

#include "framework/App_DAModel/DataService.h"

class TDataContainer;

class TOzyMatService : public TCustomDataService
{
    Q_OBJECT
public:
    TOzyMatService(const QString& AServiceName, TDataConnection* ADataConnection);
    // Clears OzyMatService when it is this object.
    ~TOzyMatService() override;

    // Stock: the carry-over of the user's office (the new CheckID).
    int StockSnap(const QString& Param);

    // In/out bills: "Pro_Mat_InOut_Submit", "_Accept", "_Receive" with the user's ID and
    // office; submit and receive give the bill's new state. A failing procedure raises.
    int InOutSubmit(const QString& AInOutID);
    void InOutAccept(const QString& AInOutID);
    int InOutReceive(const QString& AInOutID);
};

// Set by the organizer when it makes the module's data-service object; nullptr before that
// and after the connection has freed its services.
extern TOzyMatService* OzyMatService;

// The module's operations in the application's operation registry (defined with the views).
void RegisterMaterialOperations();

// LoadMatInOutOperations, which makes view operations, is in views/InOutViews.h.
