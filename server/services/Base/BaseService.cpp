#include "services/Base/BaseService.h"

#include "services/Base/Registration/ChangePrice.h"
#include "services/Base/Registration/FeeGroupRules.h"
#include "services/Base/Registration/ItemRules.h"
#include "services/Base/Registration/RecipeGroupRules.h"

#include "core/procedures/WriteProcedure.h"

namespace ozyserver {

// The Base module's setup registers the item, charge-group and recipe-group table rules, then
// Pro_Base_Med_ChangePrice, its only procedure, through RegisterWriteProcedure so that it runs
// under the write lock.
ServiceModule BaseServiceModule()
{
    return {QStringLiteral("Base"), [](ServiceContext& c) {
                base::RegisterItemRules(c.Data);
                base::RegisterFeeGroupRules(c.Data);
                base::RegisterRecipeGroupRules(c.Data);
                RegisterWriteProcedure(c.Data, QStringLiteral("Pro_Base_Med_ChangePrice"),
                                       base::ChangePrices);
            }};
}

} // namespace ozyserver
