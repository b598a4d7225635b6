#pragma once
// Carry-over, stocktaking and the assignment of items to a pharmacy's stock, one
// implementation for both modules; operator and office come from the session.
//
// Snap: a carry-over of the session office: per item the opening (the last closing), what came
// in and went out since (the journal), the closing and its money; lots too where the module
// keeps batches. The office's stock waits meanwhile.
// InsertStock: an item's book quantity in the office (0 when it holds none).
// InsertAll: a line for every item the office holds that the counting bill lacks.
// UpdateStock: confirms a counting bill once (state 0 to 1, its operator and office only): per
// line the count minus the noted book quantity comes in as a lot at the item's last price or
// goes out oldest lots first, so a movement between counting and confirming stays counted.
// AssignItem: gives a pharmacy (office use "4…") a stock row for an active drug; twice is once.

#include "services/Medicine/Registration/StockModules.h"

namespace ozyserver::medicine {

void StockSnap(ProcedureCall& call, const ModuleTables& module);
void InventoryInsertStock(ProcedureCall& call, const ModuleTables& module);
void InventoryInsertAll(ProcedureCall& call, const ModuleTables& module);
void InventoryUpdateStock(ProcedureCall& call, const ModuleTables& module);
void StockAssignItem(ProcedureCall& call, const ModuleTables& module);

} // namespace ozyserver::medicine
