// Memory for pictures and for a decoder's large temporaries. A block of 2 MB or more is 2 MB-aligned and
// advised to use huge pages, so the advice covers all of it: a fresh 48 MB picture then takes a couple
// of dozen page faults instead of twelve thousand, which would cost more than decoding it. Smaller
// blocks are ordinary heap memory. Where the system refuses the advice the memory is simply plain.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#include "framework/fwkHugePages.h"


// Throws std::bad_alloc like operator new; bytes is given again to free the block.
void* AllocatePictureMemory(size_t bytes);
void FreePictureMemory(void* block, size_t bytes) noexcept;

// An owning array of plain values (pixels, bytes) in picture memory: the part of std::vector the
// decoders use, plus SizeWithoutClearing. Storage is kept when the buffer shrinks or is cleared, so a
// record that receives a smaller picture reuses it. Sizes that cannot be allocated throw std::bad_alloc.
template <class T>
class PictureBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "elements are moved with memcpy and never destroyed");

public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;

    PictureBuffer() noexcept = default;
    // count value-initialised (zero) elements, or count copies of value.
    explicit PictureBuffer(size_t count) : PictureBuffer(count, T()) {}
    PictureBuffer(size_t count, T value) { assign(count, value); }
    PictureBuffer(const PictureBuffer& other) { assignCopy(other.data_, other.size_); }
    PictureBuffer(PictureBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0))
    {
    }
    PictureBuffer& operator=(const PictureBuffer& other)
    {
        if (this != &other)
            assignCopy(other.data_, other.size_);
        return *this;
    }
    PictureBuffer& operator=(PictureBuffer&& other) noexcept
    {
        PictureBuffer(std::move(other)).swap(*this);
        return *this;
    }
    ~PictureBuffer() { release(); }

    void swap(PictureBuffer& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    size_t size() const noexcept { return size_; }
    size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }
    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + size_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + size_; }
    T& operator[](size_t i) noexcept { return data_[i]; }
    const T& operator[](size_t i) const noexcept { return data_[i]; }
    T& front() noexcept { return data_[0]; }
    const T& front() const noexcept { return data_[0]; }
    T& back() noexcept { return data_[size_ - 1]; }
    const T& back() const noexcept { return data_[size_ - 1]; }

    // Sets the size to count; the elements kept keep their values, new ones are undefined until
    // written. Storage too small is replaced without copying the old elements over.
    void resizeUncleared(size_t count)
    {
        if (count > capacity_)
            replaceStorage(count);
        size_ = count;
    }
    // As std::vector: new elements are value-initialised (zero) or copies of value, old ones are kept.
    // Values are taken by copy, so an element of the buffer itself may be passed.
    void resize(size_t count, T value = T())
    {
        if (count > capacity_)
            grow(std::max(count, 2 * size_));
        if (count > size_)
            std::fill(data_ + size_, data_ + count, value);
        size_ = count;
    }
    void reserve(size_t count)
    {
        if (count > capacity_)
            grow(count);
    }
    void push_back(T value)
    {
        if (size_ == capacity_)
            grow(std::max<size_t>(1, 2 * size_));
        data_[size_++] = value;
    }
    void clear() noexcept { size_ = 0; }
    // Gives back storage beyond the size (all of it when empty).
    void shrink_to_fit()
    {
        if (capacity_ > size_)
            PictureBuffer(*this).swap(*this);
    }

    void assign(size_t count, T value)
    {
        resizeUncleared(count);
        std::fill(data_, data_ + count, value);
    }
    template <std::forward_iterator It>
    void assign(It first, It last)
    {
        resizeUncleared(size_t(std::distance(first, last)));
        std::copy(first, last, data_);
    }

    friend bool operator==(const PictureBuffer& a, const PictureBuffer& b)
    {
        return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    static T* allocate(size_t count)
    {
        if (count > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocatePictureMemory(count * sizeof(T)));
    }
    void release() noexcept
    {
        if (data_)
            FreePictureMemory(data_, capacity_ * sizeof(T));
    }
    void adopt(T* block, size_t capacity) noexcept
    {
        release();
        data_ = block;
        capacity_ = capacity;
    }
    // New storage of exactly count elements; the old elements are dropped (the size is the caller's).
    void replaceStorage(size_t count)
    {
        T* const block = allocate(count);
        adopt(block, count);
    }
    // New storage of capacity elements holding the current ones.
    void grow(size_t capacity)
    {
        T* const block = allocate(capacity);
        if (size_ > 0)
            std::memcpy(block, data_, size_ * sizeof(T));
        adopt(block, capacity);
    }
    void assignCopy(const T* from, size_t count)
    {
        resizeUncleared(count);
        if (count > 0)
            std::memcpy(data_, from, count * sizeof(T));
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Sizes buffer to count elements without writing them: for a caller that goes on to write every one
// of them, clearing a large picture first would cost as much as a good part of decoding it. Elements
// kept from before keep their values, new ones are undefined until written. Storage too small is
// replaced without copying the old elements over.
template <class T>
void SizeWithoutClearing(PictureBuffer<T>& buffer, size_t count)
{
    buffer.resizeUncleared(count);
}
