// Huge pages for large fresh blocks. On a machine where every first touch of a small page is costly, a
// fresh block of a hundred megabytes takes tens of thousands of page faults; advised to use 2 MB pages,
// it takes a few dozen.
#pragma once

#include <cstddef>

inline constexpr size_t kHugePageBytes = size_t(2) << 20;

// Advises the whole 2 MB pages that lie inside the block to be huge pages. Only advice: the block is
// unchanged, and where the system refuses, its pages simply stay small. Best given before the block is
// first touched.
void AdviseHugePages(void* block, size_t bytes) noexcept;
