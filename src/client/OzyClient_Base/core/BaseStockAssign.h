#pragma once
// Puts a drug on an office's stock list: one call of the pharmacy service's "Pro_Med_Stock_AssignItem".
// Kept here until the pharmacy module's data service offers the call itself; then that one
// replaces this.

#include "framework/App_DAModel/DataService.h"

// Runs "Pro_Med_Stock_AssignItem" on AMedService with "FeeID", "OfficeID" and "OpID" (the logged-in
// user's ID). Raises the server's error.
void BaseStockAssignItem(TCustomDataService* AMedService, int AFeeID, const QString& AOfficeID);
