#include "platform/rtl/HeapTuning.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QFile>
#include <QString>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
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

#if defined(__linux__) && defined(MADV_HUGEPAGE)
namespace {

// The kernel's flags of the mapping that holds `address` ("hg": huge pages advised).
QStringList MappingFlags(std::uintptr_t address)
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    bool inside = false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int blank = line.indexOf(' ');
        if (dash > 0 && blank > dash && !line.startsWith("VmFlags")) {
            bool fromOk = false;
            bool toOk = false;
            const std::uintptr_t from = line.left(dash).toULongLong(&fromOk, 16);
            const std::uintptr_t to = line.mid(dash + 1, blank - dash - 1).toULongLong(&toOk, 16);
            if (fromOk && toOk)
                inside = from <= address && address < to;
        }
        if (inside && line.startsWith("VmFlags:"))
            return QString::fromLatin1(line.mid(8)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return {};
}

} // namespace

TEST(HeapTuning, HugePagesAreAskedForTheWholeHugePagesOfALargeBuffer)
{
    constexpr std::size_t HugePage = 2 * 1024 * 1024;
    // An 8 MiB mapping aligned to a huge page, so the advised part is a mapping of its own.
    void* raw = mmap(nullptr, 5 * HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(raw, MAP_FAILED);
    const auto base = (reinterpret_cast<std::uintptr_t>(raw) + HugePage - 1) & ~(HugePage - 1);
    char* buffer = reinterpret_cast<char*>(base);

    // From inside its first huge page to the end of its fourth: pages two to four.
    rtl::AdviseHugePages(buffer + 4096, 4 * HugePage - 4096);
    EXPECT_TRUE(MappingFlags(base + HugePage).contains(QStringLiteral("hg")));
    EXPECT_TRUE(MappingFlags(base + 3 * HugePage).contains(QStringLiteral("hg")));
    const QStringList first = MappingFlags(base);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_FALSE(first.contains(QStringLiteral("hg"))) << "a part page was advised";

    // A small buffer is left alone.
    char* small = buffer + 4 * HugePage;
    rtl::AdviseHugePages(small, HugePage);
    EXPECT_FALSE(MappingFlags(base + 4 * HugePage).contains(QStringLiteral("hg")));
    munmap(raw, 5 * HugePage);
}
#endif
