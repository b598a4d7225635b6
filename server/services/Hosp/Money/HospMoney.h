#pragma once
// The inpatient money procedures and tables (data/HospMoney.def): prepayments and payment
// lines, the discharge settlement with its refund split, cancel and on-account signing, the
// fee-line query and the cash hand-ins of prepayments (type 2) and settlements (type 3).

#include "core/DataService.h"

namespace ozyserver::hosp {

// Registers the procedures and handler tables, and the hand-in release routines of types 2
// and 3 in the outpatient service's registry.
void RegisterHospMoney(DataServices& services);

} // namespace ozyserver::hosp
