#include "image/PictureMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(PictureMemoryTest, LargeBlocksAreHugePageAlignedAndSmallOnesOrdinary)
{
    for (size_t count : {size_t(0), size_t(1), size_t(1000), kHugePageBytes / 4 - 1, kHugePageBytes / 4,
                         kHugePageBytes / 4 * 3 + 5}) {
        PictureBuffer<uint32_t> pixels(count, 7u);
        if (count * 4 >= kHugePageBytes) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(pixels.data()) % kHugePageBytes, 0u) << count;
        }
        if (count > 0) {
            EXPECT_EQ(pixels.front(), 7u);
            EXPECT_EQ(pixels.back(), 7u);
        }
        // Growing across the threshold moves the pixels into the other kind of block and frees the old one.
        pixels.resize(count + kHugePageBytes / 4, 9u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pixels.data()) % kHugePageBytes, 0u) << count;
        EXPECT_EQ(pixels.back(), 9u);
    }
}

TEST(PictureMemoryTest, ImpossibleSizesThrowInsteadOfWrapping)
{
    EXPECT_THROW((void)AllocatePictureMemory(size_t(-1) - 10), std::bad_alloc);
    // A failed allocation leaves the buffer as it was, whichever way it was asked to grow.
    PictureBuffer<uint32_t> pixels(3, 5u);
    const uint32_t* const storage = pixels.data();
    for (size_t count : {size_t(-1), size_t(-1) / 4 + 1, (size_t(-1) - kHugePageBytes) / 4 + 1}) {
        EXPECT_THROW(SizeWithoutClearing(pixels, count), std::bad_alloc) << count;
        EXPECT_THROW(pixels.resize(count), std::bad_alloc) << count;
        EXPECT_THROW(pixels.assign(count, 0u), std::bad_alloc) << count;
        EXPECT_THROW(pixels.reserve(count), std::bad_alloc) << count;
        EXPECT_THROW(PictureBuffer<uint32_t>{count}, std::bad_alloc) << count;
        EXPECT_EQ(pixels.data(), storage);
        EXPECT_EQ(pixels, PictureBuffer<uint32_t>(3, 5u));
    }
}

TEST(PictureMemoryTest, SizingWithoutClearingKeepsWhatItCanAndClearingStaysTheDefault)
{
    for (size_t count : {size_t(1000), kHugePageBytes / 4 * 3}) {
        PictureBuffer<uint32_t> pixels(count, 7u);
        const uint32_t* const storage = pixels.data();
        // Smaller, then back within the same storage: the elements kept are untouched and nothing moves.
        SizeWithoutClearing(pixels, count / 2);
        EXPECT_EQ(pixels.size(), count / 2);
        SizeWithoutClearing(pixels, count);
        EXPECT_EQ(pixels.size(), count);
        EXPECT_EQ(pixels.data(), storage);
        EXPECT_EQ(pixels[count / 2 - 1], 7u);
        // Larger than the storage: new storage of the full size.
        SizeWithoutClearing(pixels, count * 2);
        EXPECT_EQ(pixels.size(), count * 2);
        EXPECT_GE(pixels.capacity(), count * 2);
        pixels.back() = 1u;
        // An ordinary resize still gives zeros.
        pixels.clear();
        pixels.resize(count);
        EXPECT_EQ(pixels.front(), 0u);
        EXPECT_EQ(pixels.back(), 0u);
    }
    PictureBuffer<uint8_t> empty;
    SizeWithoutClearing(empty, 0);
    EXPECT_TRUE(empty.empty());
}

TEST(PictureMemoryTest, MovingHandsOverTheStorageAndCopyingMakesItsOwn)
{
    PictureBuffer<uint32_t> pixels(kHugePageBytes / 4, 3u);
    pixels.back() = 4u;
    const uint32_t* const storage = pixels.data();

    PictureBuffer<uint32_t> moved(std::move(pixels));
    EXPECT_EQ(moved.data(), storage);
    EXPECT_TRUE(pixels.empty());
    EXPECT_EQ(pixels.capacity(), 0u);

    PictureBuffer<uint32_t> copy(moved);
    EXPECT_NE(copy.data(), moved.data());
    EXPECT_EQ(copy, moved);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.data()) % kHugePageBytes, 0u);

    // Move assignment frees what the target held; the source may be used again.
    PictureBuffer<uint32_t> target(10, 1u);
    target = std::move(moved);
    EXPECT_EQ(target.data(), storage);
    EXPECT_EQ(target.back(), 4u);
    moved.push_back(8u);
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved.front(), 8u);

    // Copy assignment into storage large enough reuses it.
    PictureBuffer<uint32_t> small(5, 6u);
    const uint32_t* const targetStorage = target.data();
    target = small;
    EXPECT_EQ(target.data(), targetStorage);
    EXPECT_EQ(target, small);
    target = target;
    EXPECT_EQ(target, small);
}

TEST(PictureMemoryTest, SmallerContentsKeepTheStorageUntilShrunk)
{
    PictureBuffer<uint32_t> pixels(kHugePageBytes / 2, 1u);
    const uint32_t* const storage = pixels.data();
    const size_t capacity = pixels.capacity();
    // A smaller picture, a cleared one, or new contents that fit: the same storage each time.
    pixels.assign(100, 2u);
    EXPECT_EQ(pixels.data(), storage);
    pixels.clear();
    EXPECT_TRUE(pixels.empty());
    SizeWithoutClearing(pixels, capacity);
    EXPECT_EQ(pixels.data(), storage);
    EXPECT_EQ(pixels[99], 2u); // written before, never cleared since
    EXPECT_EQ(pixels[100], 1u);
    const std::vector<uint32_t> values{7, 8, 9};
    pixels.assign(values.begin(), values.end());
    EXPECT_EQ(pixels.data(), storage);
    EXPECT_EQ(pixels.capacity(), capacity);
    EXPECT_EQ(std::vector<uint32_t>(pixels.begin(), pixels.end()), values);

    pixels.shrink_to_fit();
    EXPECT_EQ(pixels.capacity(), 3u);
    EXPECT_EQ(pixels[2], 9u);
    pixels.clear();
    pixels.shrink_to_fit();
    EXPECT_EQ(pixels.capacity(), 0u);
    EXPECT_EQ(pixels.data(), nullptr);
}

TEST(PictureMemoryTest, GrowingOneAtATimeKeepsEveryValue)
{
    PictureBuffer<uint8_t> bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.push_back(uint8_t(i));
    ASSERT_EQ(bytes.size(), 5000u);
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], uint8_t(i)) << i;
    // An element of the buffer itself may be the value that is appended or filled in.
    bytes.push_back(bytes[0]);
    bytes.resize(bytes.capacity() + 1, bytes[1]);
    EXPECT_EQ(bytes[5000], 0u);
    EXPECT_EQ(bytes.back(), 1u);
}
