#pragma once
// Table rules of OzyService_Base: statistic-type IDs, item prices recomputed by the shared
// price routine, and drug price changes kept once carried out.

#include "core/DataService.h"

namespace ozyserver::base {

// "StatTypeRule", "ItemPriceRule", "ChangePriceRule".
void RegisterItemRules(DataServices& services);

} // namespace ozyserver::base
