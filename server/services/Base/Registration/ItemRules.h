#pragma once
// Table rules of OzyService_Base: statistic-type IDs, item prices recomputed by the shared
// price routine, and drug price changes kept once carried out.

#include "core/DataService.h"

#include "platform/rtl/ItemPrices.h"

namespace ozyserver::base {

// "StatTypeRule", "ItemPriceRule", "ChangePriceRule".
void RegisterItemRules(DataServices& services);

// Whether every price fits the item table's NUMERIC(14, 4) columns (below 10^10 in size),
// which PostgreSQL enforces and SQLite does not.
bool PricesFitColumns(const rtl::ItemPrices& prices);

} // namespace ozyserver::base
