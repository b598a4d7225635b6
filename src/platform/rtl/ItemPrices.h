#pragma once
// Selling prices of a charge item derived from its purchase price and mark-up. The client's
// item editor and the server's batch price change both call this, so a price changed either
// way is the same to the last decimal.

#include "platform/rtl/Currency.h"

namespace rtl {

struct ItemPrices
{
    Currency InPrice;  // purchase price
    Currency AddRatio; // above 2 a fixed mark-up amount, otherwise a mark-up factor
    Currency Price;    // selling price
    Currency CRatio;   // outpatient unit ratio, not above 0 means 1
    Currency CPrice;   // Price / CRatio
    Currency HRatio;   // inpatient unit ratio, not above 0 means 1
    Currency HPrice;   // Price / HRatio

    friend bool operator==(const ItemPrices&, const ItemPrices&) = default;
};

// Fills Price, CPrice and HPrice from InPrice and AddRatio, and sets a ratio that is not
// above 0 to 1. Every result is rounded half to even at the fourth decimal. Raises
// EOverflow when a product leaves the range of Currency.
void UpdateItemPrices(ItemPrices& prices);

} // namespace rtl
