// The blocks of a dropped table serve the next table: the next table holds only its own values
// (new cells Null, nothing of the old table shows through), and the cache stays bounded.
#include "tests/platform/dataaccess/TableFixture.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace dafix;

namespace {

std::unique_ptr<TDADataTable> BlockTable()
{
    auto t = std::make_unique<TDADataTable>();
    t->AddField(QStringLiteral("ID"), TDADataType::datInteger);
    t->AddField(QStringLiteral("Name"), TDADataType::datWideString, 40);
    t->AddField(QStringLiteral("Rate"), TDADataType::datFloat);
    t->Open();
    return t;
}

} // namespace

TEST(TableStorageBlocks, ReusedBlocksHoldOnlyTheNewTablesValues)
{
    constexpr int kRows = 40000; // columns of several cached blocks each
    {
        auto old = BlockTable();
        old->DisableControls();
        for (int r = 0; r < kRows; ++r) {
            old->Append();
            old->Fields(0)->SetAsInteger(r);
            old->Fields(1)->SetAsString(QStringLiteral("旧记录%1").arg(r).repeated(3));
            old->Fields(2)->SetAsFloat(r * 0.5);
            old->Post();
        }
    }
    const std::size_t cached = da::storage::CachedBytes();
    EXPECT_GT(cached, 0u);
    EXPECT_LE(cached, da::storage::kCachedBytesMax);

    auto t = BlockTable();
    t->DisableControls();
    for (int r = 0; r < kRows; ++r) {
        t->Append();
        if (r % 2 == 0) {
            t->Fields(0)->SetAsInteger(r + 1);
            t->Fields(1)->SetAsString(QStringLiteral("新%1").arg(r));
        }
        t->Post();
    }
    EXPECT_LT(da::storage::CachedBytes(), cached) << "the new table took blocks of the old one";
    ASSERT_EQ(t->RecordCount(), kRows);
    for (int r = 0; r < kRows; ++r) {
        const bool set = r % 2 == 0;
        ASSERT_EQ(rtl::VarIsNull(t->ViewValue(r, 0)), !set) << r;
        ASSERT_EQ(rtl::VarIsNull(t->ViewValue(r, 1)), !set) << r;
        ASSERT_TRUE(rtl::VarIsNull(t->ViewValue(r, 2))) << r;
        if (set) {
            ASSERT_EQ(t->ViewValue(r, 0).toInt(), r + 1);
            ASSERT_EQ(t->ViewValue(r, 1).toString(), QStringLiteral("新%1").arg(r));
        }
    }
}

TEST(TableStorageBlocks, TheCacheKeepsItsBoundAndOnlyItsSizes)
{
    using namespace da::storage;
    EXPECT_EQ(BlockSize(1), kCachedBlockMin);
    EXPECT_EQ(BlockSize(kCachedBlockMin + 1), 2 * kCachedBlockMin);
    EXPECT_EQ(TakeBlock(kCachedBlockMin + 8), nullptr) << "not a cached size";
    // Five blocks of a quarter of the bound: four are kept (smaller blocks give way to them),
    // the fifth is freed. Large untouched blocks cost address space only.
    const std::size_t big = kCachedBytesMax / 4;
    for (int i = 0; i < 5; ++i)
        ReleaseBlock(std::malloc(big), big);
    EXPECT_LE(CachedBytes(), kCachedBytesMax);
    int taken = 0;
    while (void* p = TakeBlock(big)) {
        std::free(p);
        ++taken;
    }
    EXPECT_EQ(taken, 4);
}

TEST(TableStorageBlocks, BlocksTheCacheGivesUpServeAgain)
{
    using namespace da::storage;
    const std::size_t big = kCachedBytesMax / 4;
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i) {
        blocks.push_back(NewBlock(big));
        std::memset(blocks.back(), 0x5a, big);
    }
    for (void* p : blocks)
        ReleaseBlock(p, big); // four cached, one given back to the system
    EXPECT_LE(CachedBytes(), kCachedBytesMax);

    // Four come back from the cache with their contents; the fifth is a usable block again.
    std::vector<void*> again;
    while (void* p = TakeBlock(big))
        again.push_back(p);
    ASSERT_EQ(again.size(), 4u);
    void* fifth = NewBlock(big);
    ASSERT_NE(fifth, nullptr);
    std::memset(fifth, 0x33, big);
    EXPECT_EQ(static_cast<unsigned char*>(fifth)[big - 1], 0x33);
    for (void* p : again)
        EXPECT_NE(p, fifth);
    again.push_back(fifth);
    for (void* p : again)
        ReleaseBlock(p, big);
}
