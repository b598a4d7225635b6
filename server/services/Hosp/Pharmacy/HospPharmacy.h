#pragma once
// The pharmacy and form side of OzyService_Hosp (data/HospPharmacy.def): dispensing and
// return bills, application forms and surgery applications.

#include "core/DataService.h"

namespace ozyserver::hosp {

void RegisterHospPharmacy(DataServices& services);

} // namespace ozyserver::hosp
