// Memory for pictures and for a decoder's large temporaries. A block of 2 MB or more is 2 MB-aligned and
// advised to use huge pages, so the advice covers all of it: a fresh 48 MB picture then takes a couple
// of dozen page faults instead of twelve thousand, which would cost more than decoding it. Smaller
// blocks are ordinary heap memory. Where the system refuses the advice the memory is simply plain.
#pragma once

#include <cstddef>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "framework/fwkHugePages.h"


// Throws std::bad_alloc like operator new; bytes is given again to free the block.
void* AllocatePictureMemory(size_t bytes);
void FreePictureMemory(void* block, size_t bytes) noexcept;

// Constructing an element from this leaves it uninitialised (see SizeWithoutClearing); the conversion
// is only there for library code paths that assign instead, which SizeWithoutClearing never takes.
struct LeaveUncleared {
    template <class U>
    operator U() const
    {
        return U();
    }
};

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
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    template <class U>
    void construct(U* at, LeaveUncleared)
    {
        ::new (static_cast<void*>(at)) U;
    }
    friend bool operator==(PictureAllocator, PictureAllocator) { return true; }
};

template <class T>
using PictureBuffer = std::vector<T, PictureAllocator<T>>;

// count values of LeaveUncleared, as a range to append.
class UnclearedRange {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = LeaveUncleared;
        using difference_type = std::ptrdiff_t;
        using pointer = const LeaveUncleared*;
        using reference = LeaveUncleared;
        iterator() = default;
        explicit iterator(size_t at) : at_(at) {}
        LeaveUncleared operator*() const { return {}; }
        iterator& operator++()
        {
            ++at_;
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++at_;
            return before;
        }
        friend bool operator==(iterator a, iterator b) { return a.at_ == b.at_; }
        friend difference_type operator-(iterator a, iterator b) { return difference_type(a.at_ - b.at_); }

    private:
        size_t at_ = 0;
    };
    explicit UnclearedRange(size_t count) : count_(count) {}
    iterator begin() const { return iterator(0); }
    iterator end() const { return iterator(count_); }

private:
    size_t count_;
};

// Sizes buffer to count elements without writing them: for a caller that goes on to write every one
// of them, clearing a large picture first would cost as much as a good part of decoding it. Elements
// kept from before keep their values, new ones are undefined until written. Storage too small is
// replaced without copying the old elements over.
template <class T>
void SizeWithoutClearing(PictureBuffer<T>& buffer, size_t count)
{
    if (count <= buffer.size()) {
        buffer.resize(count);
        return;
    }
    if (count > buffer.capacity()) {
        buffer.clear();
        buffer.reserve(count);
    }
    const UnclearedRange added(count - buffer.size());
    buffer.insert(buffer.end(), added.begin(), added.end());
}
