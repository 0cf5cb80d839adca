#include "image/PictureMemory.h"

#include <gtest/gtest.h>

#include <cstdint>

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
    PictureAllocator<uint32_t> allocator;
    EXPECT_THROW((void)allocator.allocate(size_t(-1) / 2), std::bad_alloc);
    EXPECT_THROW((void)AllocatePictureMemory(size_t(-1) - 10), std::bad_alloc);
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
