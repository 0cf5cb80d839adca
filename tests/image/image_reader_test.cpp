// The decoders' reader: over bytes in memory it must behave exactly as over a data file of the same
// bytes, so a decoder gives the same picture whichever it is handed.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/fwkDataFile.h"
#include "image/ImageReader.h"
#include "image_builder_support.h"
#include "image_units_support.h"

namespace {

TEST(ImageReader, ASpanReadsLikeADataFileOfTheSameBytes)
{
    ImageUnitsScope units;
    PictureFolder folder;
    std::mt19937 random(99);
    Bytes content(20000);
    for (uint8_t& b : content)
        b = uint8_t(random());
    const int32_t handle = OpenDataFile(folder.write("content.bin", content));
    ASSERT_GT(handle, 0);
    ImageReader file = ImageReader::overDataFile(handle);
    ImageReader span(content);
    EXPECT_EQ(span.size(), file.size());
    std::vector<uint8_t> a(9000), b(9000);
    for (int step = 0; step < 2000; ++step) {
        const int kind = int(random() % 10);
        if (kind == 0) {
            const int64_t to = int64_t(random() % (content.size() + 100)) - 50; // some before and past the ends
            ASSERT_EQ(span.seek(to), file.seek(to)) << step;
        } else if (kind == 1) {
            ASSERT_EQ(span.u16be(), file.u16be()) << step;
            ASSERT_EQ(span.u32le(), file.u32le()) << step;
        } else {
            const int32_t count = int32_t(random() % 9000) - 2;
            const int32_t got = span.readSome(a.data(), count);
            ASSERT_EQ(got, file.readSome(b.data(), count)) << step;
            ASSERT_TRUE(std::equal(a.begin(), a.begin() + std::max(got, 0), b.begin())) << step;
        }
        ASSERT_EQ(span.position(), file.position()) << step;
        ASSERT_EQ(span.eof(), file.eof()) << step;
        ASSERT_EQ(span.ok(), file.ok()) << step;
    }
    CloseDataFile(handle);
}

// Mostly small reads in order, with skips and seeks back now and then: the reader's window over the
// data file grows, moves and is reused, and must always hand out the file's own bytes.
TEST(ImageReader, SmallReadsAcrossALargeFileReadLikeItsBytes)
{
    ImageUnitsScope units;
    PictureFolder folder;
    std::mt19937 random(7);
    Bytes content(3 << 20);
    for (uint8_t& b : content)
        b = uint8_t(random());
    const int32_t handle = OpenDataFile(folder.write("large.bin", content));
    ASSERT_GT(handle, 0);
    ImageReader file = ImageReader::overDataFile(handle);
    ImageReader span(content);
    std::vector<uint8_t> a(300000), b(300000);
    for (int step = 0; step < 200000 && !span.eof(); ++step) {
        const int kind = int(random() % 1000);
        if (kind == 0) {
            const int64_t to = span.position() - int64_t(random() % 400000); // back, maybe before the window
            ASSERT_EQ(span.seek(to), file.seek(to)) << step;
        } else if (kind < 5) {
            const int64_t by = int64_t(random() % 100000);
            ASSERT_EQ(span.skip(by), file.skip(by)) << step;
        } else {
            const int32_t count = kind < 8 ? int32_t(random() % 300000) : int32_t(random() % 40);
            const int32_t got = span.readSome(a.data(), count);
            ASSERT_EQ(got, file.readSome(b.data(), count)) << step;
            ASSERT_TRUE(std::equal(a.begin(), a.begin() + got, b.begin())) << step;
        }
        ASSERT_EQ(span.position(), file.position()) << step;
        ASSERT_EQ(span.eof(), file.eof()) << step;
    }
    EXPECT_TRUE(file.eof());
    CloseDataFile(handle);
}

TEST(ImageReader, ShortReadsYieldZeroAndAreRemembered)
{
    const Bytes bytes{0x12, 0x34, 0x56};
    ImageReader in(bytes);
    EXPECT_EQ(in.u16be(), 0x1234);
    uint16_t value = 7;
    EXPECT_FALSE(in.u16be(value)); // one byte left
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(in.ok());
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(in.seek(0));
    uint8_t byte = 0;
    EXPECT_TRUE(in.byte(byte)); // a later read succeeds on its own; ok() keeps the earlier failure
    EXPECT_EQ(byte, 0x12);
    EXPECT_FALSE(in.ok());
    EXPECT_TRUE(in.seek(100)); // past the end, as a data file allows; nothing is read there
    EXPECT_EQ(in.readSome(&byte, 1), 0);
    EXPECT_FALSE(in.skip(1));
}

} // namespace
