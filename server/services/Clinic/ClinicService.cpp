#include "services/Clinic/ClinicService.h"

#include "services/Clinic/Registration/BalanceReleases.h"
#include "services/Clinic/Registration/Balances.h"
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
                clinic::RegisterRecipes(c.Data);  // prescriptions, invoices' prints, the centre
                clinic::RegisterBalances(c.Data); // hand-ins, their check and release, the registration query
            }};
}

} // namespace ozyserver
