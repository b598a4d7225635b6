#include "platform/rtl/ItemPrices.h"

namespace rtl {

void UpdateItemPrices(ItemPrices& prices)
{
    const Currency zero;
    if (prices.CRatio <= zero)
        prices.CRatio = Currency(1);
    if (prices.HRatio <= zero)
        prices.HRatio = Currency(1);
    // A ratio of exactly 2 still doubles the price: only above 2 is it an amount.
    if (prices.AddRatio > Currency(2))
        prices.Price = prices.InPrice + prices.AddRatio;
    else
        prices.Price = prices.InPrice * prices.AddRatio;
    prices.CPrice = prices.Price / prices.CRatio;
    prices.HPrice = prices.Price / prices.HRatio;
}

} // namespace rtl
