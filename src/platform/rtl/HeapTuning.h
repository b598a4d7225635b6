#pragma once
// The process heap, set for the large blocks that table reads move.

#include <cstddef>

namespace rtl {

// A table read of 100,000 rows builds and frees blocks of several to tens of megabytes per
// call. By default glibc gives each such block its own mapping and returns it on free, so
// every read faults in and zeroes fresh pages again. After this call blocks up to 32 MiB stay
// on the heap, and freed memory is returned to the system only beyond 256 MiB at its top.
// Programs call it first thing in main; it returns false where the C library refuses.
bool KeepLargeBlocksOnHeap();

// Hands the memory freed in every arena of the heap back to the system. It takes a few
// milliseconds on a large heap: call it after a rare request that built much more than usual
// (which the heap would otherwise keep for good), not after every one.
void ReturnFreedMemory();

// Asks the system for huge pages (2 MiB) for the whole huge pages inside [data, data + size),
// a large buffer about to be filled for the first time: it then faults once per 2 MiB instead
// of once per 4 KiB, which on a virtual machine is most of the cost of filling it. Does nothing
// for a buffer under 4 MiB or where the system has no such pages.
void AdviseHugePages(void* data, std::size_t size);

} // namespace rtl
