/*
 * Serves small blocks from operator new and large ones from aligned_alloc, chosen by byte count
 * alone, so freeing must pass the count used to allocate.
 */
#include "image/PictureMemory.h"

#include <cstdlib>

namespace {
size_t roundedToHugePages(size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }
} // namespace

void* AllocatePictureMemory(size_t bytes)
{
    if (bytes < kHugePageBytes)
        return ::operator new(bytes);
    // Keeps the round-up's addition from wrapping to a tiny size.
    if (bytes > size_t(-1) - kHugePageBytes)
        throw std::bad_alloc();
    // With 2 MB pages, 3 MB becomes 4 MB.
    const size_t rounded = roundedToHugePages(bytes);
    void* const block = std::aligned_alloc(kHugePageBytes, rounded);
    if (!block)
        throw std::bad_alloc();
    AdviseHugePages(block, rounded);
    return block;
}

void FreePictureMemory(void* block, size_t bytes) noexcept
{
    if (bytes < kHugePageBytes)
        ::operator delete(block);
    else
        std::free(block);
}
