#pragma once
// The data-service object of the pharmacy module on "OzyService_Medicine" and the hooks through which the
// organizer registers the module's shared tables and operations at start-up. The unit has no
// start-up work of its own.

#include "framework/App_DAModel/DataService.h"

class TDataContainer;

class TOzyMedService : public TCustomDataService
{
    Q_OBJECT
public:
    TOzyMedService(const QString& AServiceName, TDataConnection* ADataConnection);
    // Clears OzyMedService when it is this object.
    ~TOzyMedService() override;

    // Stock: the carry-over of the user's office (the new CheckID), and one item put on the
    // stock list of an office (the caller's target; the server checks it is a pharmacy).
    int StockSnap(const QString& Param);
    void StockAssignItem(int FeeID, const QString& OfficeID);

    // In/out bills: "Pro_Med_InOut_Submit", "_Accept", "_Receive" with the user's ID and
    // office; submit and receive give the bill's new state. A failing procedure raises.
    int InOutSubmit(const QString& AInOutID);
    void InOutAccept(const QString& AInOutID);
    int InOutReceive(const QString& AInOutID);
};

// Set by the organizer when it makes the module's data-service object; nullptr before that
// and after the connection has freed its services.
extern TOzyMedService* OzyMedService;

// The module's operations in the application's operation registry (defined with the views).
void RegisterMedicineOperations();

// LoadMedInOutOperations, which makes view operations, is in views/InOutViews.h.
