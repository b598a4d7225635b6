/*
 * Gathers the pharmacy side's registrations into one call, handing the same service registry to
 * dispensing, application forms and operations in turn.
 */
#include "services/Hosp/Pharmacy/HospPharmacy.h"

#include "services/Hosp/Forms/ApplyForms.h"
#include "services/Hosp/Forms/Operations.h"
#include "services/Hosp/Pharmacy/Dispensing.h"

namespace ozyserver::hosp {

void RegisterHospPharmacy(DataServices& services)
{
    pharmacy::RegisterDispensing(services);
    forms::RegisterApplyForms(services);
    forms::RegisterOperations(services);
}

} // namespace ozyserver::hosp
