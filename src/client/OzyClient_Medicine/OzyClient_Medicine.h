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
};

// Set by the organizer when it makes the module's data-service object; nullptr before that
// and after the connection has freed its services.
extern TOzyMedService* OzyMedService;

// The module's operations in the application's operation registry (defined with the views).
void RegisterMedicineOperations();

// The pharmacy's in/out operations of the user's office; the organizer calls it once at
// asBeginning, after the office choice and before the access step.
void LoadMedInOutOperations();
