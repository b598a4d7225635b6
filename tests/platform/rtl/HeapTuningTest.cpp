#include "platform/rtl/HeapTuning.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__GLIBC__)
TEST(HeapTuning, BlocksOfMegabytesStayOnTheHeap)
{
    ASSERT_TRUE(rtl::KeepLargeBlocksOnHeap()) << "the C library refused the settings";
    const std::size_t mapped = mallinfo2().hblks;
    void* block = std::malloc(16 * 1024 * 1024);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 16 * 1024 * 1024);
    EXPECT_EQ(mallinfo2().hblks, mapped) << "a 16 MiB block got a mapping of its own";
    std::free(block);
}
#endif
