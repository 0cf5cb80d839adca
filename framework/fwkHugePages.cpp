/*
 * Rounds the block's start up and its end down to 2 MB boundaries and advises only that range;
 * outside Linux it does nothing.
 */
#include "framework/fwkHugePages.h"

#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#endif

void AdviseHugePages(void* block, size_t bytes) noexcept
{
#if defined(__linux__)
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    // Size is tested first, as the subtraction would wrap below 2 MB. For 3 MB starting 0.5 MB
    // past a boundary, the gap 1.5 exceeds 1, so it returns.
    if (bytes < kHugePageBytes || first - start > bytes - kHugePageBytes)
        return; // no whole huge page inside
    const uintptr_t end = (start + bytes) / kHugePageBytes * kHugePageBytes;
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}
