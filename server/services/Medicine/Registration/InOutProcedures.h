#pragma once
// The in/out bills' procedures, one implementation for both modules. Each begins with its
// state transition, so that a second submit, accept or receive (a double click, a second
// workstation) is refused before anything moves; operator and office come from the session.
//
// Submit (the applicant, state 0): a direct bill is booked and goes to 20, a requisition to 1.
// Accept (the accept office, 1 to 10): moves each line's Quan between the two offices.
// Receive (the applying office, 10 to 20): stamps who signed for the goods and when.
// Hint (a line): "库存不足…" with flag 1 when the giving office holds less than the line asks,
// "… 已停用" with flag 0 for a stopped item, else an empty text.

#include "services/Medicine/Registration/StockModules.h"

namespace ozyserver::medicine {

void InOutSubmit(ProcedureCall& call, const ModuleTables& module);
void InOutAccept(ProcedureCall& call, const ModuleTables& module);
void InOutReceive(ProcedureCall& call, const ModuleTables& module);
void InOutDetailHint(ProcedureCall& call, const ModuleTables& module);

} // namespace ozyserver::medicine
