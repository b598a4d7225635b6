#include "platform/rtl/HeapTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace rtl {

bool KeepLargeBlocksOnHeap()
{
#if defined(__GLIBC__)
    // 32 MiB is the largest mapping threshold glibc accepts on 64-bit systems.
    return mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024) == 1 &&
           mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024) == 1;
#else
    return false;
#endif
}

} // namespace rtl
