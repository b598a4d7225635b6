#include "services/Hosp/HospService.h"

#include "services/Hosp/Fees/FeeLines.h"
#include "services/Hosp/Money/HospMoney.h"
#include "services/Hosp/Orders/HospOrders.h"
#include "services/Hosp/Patients/Admission.h"
#include "services/Hosp/Patients/PatientSigns.h"
#include "services/Hosp/Patients/PatientTables.h"
#include "services/Hosp/Pharmacy/HospPharmacy.h"
#include "services/Hosp/Ward/WardBusiness.h"

namespace ozyserver {

// Builds the "Hosp" service module. Its setup function registers, in this order, the admission,
// patient-sign, patient-table, fee-line, ward, money, pharmacy and order rules and procedures on
// the context's DataServices.
ServiceModule HospServiceModule()
{
    return {QStringLiteral("Hosp"), [](ServiceContext& c) {
                hosp::RegisterAdmission(c.Data);
                hosp::RegisterPatientSigns(c.Data);
                hosp::RegisterPatientTables(c.Data);
                hosp::RegisterFeeLines(c.Data);
                hosp::RegisterWardBusiness(c.Data);
                hosp::RegisterHospMoney(c.Data);
                hosp::RegisterHospPharmacy(c.Data);
                hosp::RegisterHospOrders(c.Data);
            }};
}

} // namespace ozyserver
