#include "services/Clinic/ClinicService.h"

#include "services/Clinic/Registration/RecipeRules.h"

namespace ozyserver {

ServiceModule ClinicServiceModule()
{
    return {QStringLiteral("Clinic"), [](ServiceContext& c) {
                clinic::RegisterRecipes(c.Data); // prescriptions, invoices' prints, the centre
            }};
}

} // namespace ozyserver
