// Memory for pictures and for a decoder's large temporaries. A block of 2 MB or more is 2 MB-aligned and
// advised to use huge pages, so the advice covers all of it: a fresh 48 MB picture then takes a couple
// of dozen page faults instead of twelve thousand, which would cost more than decoding it. Smaller
// blocks are ordinary heap memory. Where the system refuses the advice the memory is simply plain.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

inline constexpr size_t kHugePageBytes = size_t(2) << 20;

// Throws std::bad_alloc like operator new; bytes is given again to free the block.
void* AllocatePictureMemory(size_t bytes);
void FreePictureMemory(void* block, size_t bytes) noexcept;

template <class T>
struct PictureAllocator {
    using value_type = T;
    PictureAllocator() = default;
    template <class U>
    PictureAllocator(const PictureAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t count)
    {
        if (count > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocatePictureMemory(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { FreePictureMemory(block, count * sizeof(T)); }
    friend bool operator==(PictureAllocator, PictureAllocator) { return true; }
};

template <class T>
using PictureBuffer = std::vector<T, PictureAllocator<T>>;
