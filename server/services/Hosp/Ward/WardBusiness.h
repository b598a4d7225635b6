#pragma once
// The ward's business on a stay, on the server's side:
// - "Pro_Hosp_CreditAdjust_Add": the caller's ward adds a signed amount with a reason to a
//   stay's credit, never leaving it below 0; the adjustment is recorded with the credit before
//   and after, and the new credit comes back.
// - Ward transfers: "Pro_Hosp_OfficeChange_Apply" (the patient's ward, from HospSign 1 to 2, one
//   pending transfer per stay), "_Accept" (only the receiving ward; the stay moves to it without
//   a bed, HospSign 1) and "_Cancel" (only the applying ward, HospSign 1 again). Each is a state
//   transition of the transfer row and of the stay, so of two workstations exactly one succeeds.
// - The rule of "Hosp_Baby": rows of a mother's stay are written by her ward or an
//   administrator; the key is the server's.

#include "core/DataService.h"

namespace ozyserver::hosp {

void RegisterWardBusiness(DataServices& services);

} // namespace ozyserver::hosp
