#pragma once
// The rules of the module's writable tables, run by UpdateData per change in its transaction,
// so that a modified client cannot do what the client would not:
// - bill headers: inserted only for a type the session's office may use (not as its accept
//   office), with number, state 0, names, sign, accept office and time from the server; changed
//   and deleted only by their applicant in state 0 (deleting takes the lines along);
// - bill lines: inserted, changed and deleted by the applicant in state 0; in state 1 the accept
//   office changes Quan only; names and sale prices from the dictionary, amounts computed, the
//   purchase price kept only on a direct in-bill;
// - stock rows: the session office's only, quantities and money never, no delete while stocked;
// - stocktaking: its operator's bill in state 0 only; the book quantity is the server's.

#include "services/Medicine/Registration/StockModules.h"

namespace ozyserver::medicine {

void RegisterBillRules(DataServices& services, const ModuleTables& module);

} // namespace ozyserver::medicine
