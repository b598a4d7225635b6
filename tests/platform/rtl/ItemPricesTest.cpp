/*
 * Runs UpdateItemPrices on every shared price case. The tests check the derived prices, that
 * inputs are left as given, and that a second run changes nothing. An overlarge product must raise
 * EOverflow.
 */
#include "platform/rtl/ItemPrices.h"
#include "platform/rtl/Exceptions.h"
#include "tests/platform/rtl/ItemPricesCases.h"

#include <gtest/gtest.h>

using rtl::Currency;
using rtl::ItemPrices;

namespace {

// Parses decimal text into an exact Currency.
Currency Money(const char* text)
{
    return Currency::Parse(QString::fromLatin1(text));
}

} // namespace

TEST(ItemPrices, DerivesSellingPrices)
{
    for (const itemprices::PriceCase& c : itemprices::PriceCases) {
        SCOPED_TRACE(c.Name);
        ItemPrices p;
        p.InPrice = Money(c.InPrice);
        p.AddRatio = Money(c.AddRatio);
        p.CRatio = Money(c.CRatio);
        p.HRatio = Money(c.HRatio);
        // Stale prices must be replaced, not added to.
        p.Price = p.CPrice = p.HPrice = Money("99.99");
        rtl::UpdateItemPrices(p);
        // The inputs must come through the update unchanged.
        EXPECT_EQ(p.InPrice, Money(c.InPrice));
        EXPECT_EQ(p.AddRatio, Money(c.AddRatio));
        EXPECT_EQ(p.Price, Money(c.Price));
        EXPECT_EQ(p.CRatio, Money(c.CRatioAfter));
        EXPECT_EQ(p.CPrice, Money(c.CPrice));
        EXPECT_EQ(p.HRatio, Money(c.HRatioAfter));
        EXPECT_EQ(p.HPrice, Money(c.HPrice));
    }
}

TEST(ItemPrices, RunningTwiceChangesNothing)
{
    for (const itemprices::PriceCase& c : itemprices::PriceCases) {
        SCOPED_TRACE(c.Name);
        ItemPrices p;
        p.InPrice = Money(c.InPrice);
        p.AddRatio = Money(c.AddRatio);
        p.CRatio = Money(c.CRatio);
        p.HRatio = Money(c.HRatio);
        rtl::UpdateItemPrices(p);
        // Copies the first result so the second run can be compared with it field by field.
        const ItemPrices once = p;
        rtl::UpdateItemPrices(p);
        EXPECT_EQ(p, once);
    }
}

TEST(ItemPrices, ProductOutOfRangeRaises)
{
    ItemPrices p;
    // 900000000000000 × 1.5 gives 1350000000000000, which is past the largest Currency,
    // 922337203685477.5807.
    p.InPrice = Money("900000000000000");
    p.AddRatio = Money("1.5");
    EXPECT_THROW(rtl::UpdateItemPrices(p), rtl::EOverflow);
}
