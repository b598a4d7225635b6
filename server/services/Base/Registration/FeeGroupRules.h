#pragma once
// Table rules of OzyService_Base for recipe types and charge groups: recipe-type IDs two
// characters a level under an existing parent, and charge groups and their lines written only
// by administrators or by the office that carries out the group's recipe type.

#include "core/DataService.h"

namespace ozyserver::base {

// "RecipeTypeRule", "FeeGroupMasterRule", "FeeGroupDetailRule".
void RegisterFeeGroupRules(DataServices& services);

} // namespace ozyserver::base
