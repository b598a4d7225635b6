#include "platform/rtl/ItemPrices.h"
#include "platform/rtl/Exceptions.h"
#include "tests/platform/rtl/ItemPricesCases.h"

#include <gtest/gtest.h>

using rtl::Currency;
using rtl::ItemPrices;

namespace {

Currency C(const char* text)
{
    return Currency::Parse(QString::fromLatin1(text));
}

} // namespace

TEST(ItemPrices, DerivesSellingPrices)
{
    for (const itemprices::PriceCase& c : itemprices::PriceCases) {
        SCOPED_TRACE(c.Name);
        ItemPrices p;
        p.InPrice = C(c.InPrice);
        p.AddRatio = C(c.AddRatio);
        p.CRatio = C(c.CRatio);
        p.HRatio = C(c.HRatio);
        // Stale prices must be replaced, not added to.
        p.Price = p.CPrice = p.HPrice = C("99.99");
        rtl::UpdateItemPrices(p);
        EXPECT_EQ(p.InPrice, C(c.InPrice));
        EXPECT_EQ(p.AddRatio, C(c.AddRatio));
        EXPECT_EQ(p.Price, C(c.Price));
        EXPECT_EQ(p.CRatio, C(c.CRatioAfter));
        EXPECT_EQ(p.CPrice, C(c.CPrice));
        EXPECT_EQ(p.HRatio, C(c.HRatioAfter));
        EXPECT_EQ(p.HPrice, C(c.HPrice));
    }
}

TEST(ItemPrices, RunningTwiceChangesNothing)
{
    for (const itemprices::PriceCase& c : itemprices::PriceCases) {
        SCOPED_TRACE(c.Name);
        ItemPrices p;
        p.InPrice = C(c.InPrice);
        p.AddRatio = C(c.AddRatio);
        p.CRatio = C(c.CRatio);
        p.HRatio = C(c.HRatio);
        rtl::UpdateItemPrices(p);
        const ItemPrices once = p;
        rtl::UpdateItemPrices(p);
        EXPECT_EQ(p, once);
    }
}

TEST(ItemPrices, ProductOutOfRangeRaises)
{
    ItemPrices p;
    p.InPrice = C("900000000000000");
    p.AddRatio = C("1.5");
    EXPECT_THROW(rtl::UpdateItemPrices(p), rtl::EOverflow);
}
