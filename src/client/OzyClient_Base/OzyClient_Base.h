#pragma once
// The data-service object of the base-data module on "OzyService_Base", with its plug-in slot for
// the drug catalogue's notices, and the hook through which the organizer registers the module's
// shared tables at start-up. The operations are registered by the widget half
// (views/BaseOperations.h). The unit has no start-up work of its own.

#include "framework/App_DAModel/DataService.h"

#include <memory>

class TDataContainer;

// What a plug-in hears from the drug catalogue: a drug saved as new, or saved after an edit.
class IMDISBaseItemMedicine
{
public:
    virtual ~IMDISBaseItemMedicine() = default;
    virtual void ItemInserted(int AFeeID) = 0;
    virtual void ItemEdited(int AFeeID) = 0;
};

class TOzyBaseService : public TCustomDataService
{
    Q_OBJECT
public:
    TOzyBaseService(const QString& AServiceName, TDataConnection* ADataConnection);
    // Clears OzyBaseService when it is this object.
    ~TOzyBaseService() override;

    // Empty unless a plug-in fills it; the drug view calls it after each save.
    std::shared_ptr<IMDISBaseItemMedicine> MDISBaseItemMedicine;
};

// Set by the organizer when it makes the module's data-service object; nullptr before that
// and after the connection has freed its services.
extern TOzyBaseService* OzyBaseService;

// The server service of the module's tables.
inline const QString OzyBaseServiceName = QStringLiteral("OzyService_Base");

// The module's 62 shared table definitions in AContainer, in their fixed order, all with flag 0
// on OzyConnection. A name registered already raises the container's duplicate error.
void RegisterBaseData(TDataContainer* AContainer);
