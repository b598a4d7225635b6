#pragma once
// Carrying out the pending drug price changes.

#include "core/DataService.h"

namespace ozyserver::base {

// Pro_Base_Med_ChangePrice: in the call's transaction, every pending change (ChangeResult
// "0", in ChangeID order) gives its item the new purchase price and mark-up, with selling
// prices from rtl::UpdateItemPrices, and moves to "1"; a change whose item is gone or
// stopped, or whose prices leave the range, moves to "2" instead. RETURN_VALUE is the number
// of "2" rows. A change is applied once: concurrent calls find it no longer pending.
void ChangePrices(ProcedureCall& call);

} // namespace ozyserver::base
