#include "services/Clinic/ClinicService.h"

#include "services/Clinic/Registration/BalanceReleases.h"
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
            }};
}

} // namespace ozyserver
