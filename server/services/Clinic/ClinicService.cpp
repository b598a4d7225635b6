#include "services/Clinic/ClinicService.h"

#include "services/Clinic/Charging/Charging.h"

#include "services/Clinic/Registration/BalanceReleases.h"
#include "services/Clinic/Registration/Balances.h"
#include "services/Clinic/Registration/Execution.h"
#include "services/Clinic/Registration/Payments.h"
#include "services/Clinic/Registration/RecipeRules.h"
#include "services/Clinic/Registration/Registrations.h"

namespace ozyserver {

ServiceModule ClinicServiceModule()
{
    return {QStringLiteral("Clinic"), [](ServiceContext& c) {
                clinic::RegisterRegistrations(c.Data);
                clinic::RegisterPayments(c.Data);
                clinic::BalanceReleases().Register(0, clinic::ReleaseRegistrations);
                clinic::RegisterRecipes(c.Data);   // prescriptions, invoices' prints, the centre
                clinic::RegisterExecution(c.Data); // patient list, execution, results, copies
                clinic::RegisterBalances(c.Data); // hand-ins, their check and release, the registration query
                clinic::RegisterCharging(c.Data, clinic::ChargingFor(c)); // charging and refunds
            }};
}

} // namespace ozyserver
