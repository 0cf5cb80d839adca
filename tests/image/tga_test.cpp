// TGA: uncompressed and run-length true colour, row order, stored pixel forms, and data that end early.
#include <gtest/gtest.h>

#include "image_builder_support.h"
#include "image_units_support.h"

namespace {

// Builds TGA files from a header and hand-written pixel data, decodes them through a scratch
// folder and checks the first record of the list. Uncompressed data (type 2) and run-length data
// (type 10) are often given the same picture, so that both paths must agree. They differ when the
// data end early: uncompressed pictures become invalid, while run-length ones keep what was
// decoded and stay black after it.
class TgaDecoder : public ::testing::Test {
protected:
    ImageUnitsScope units;
    PictureFolder folder;
    std::unique_ptr<DecodedList> decode(const Bytes& bytes)
    {
        return std::make_unique<DecodedList>(folder.write("picture.tga", bytes));
    }
};

// Writes three bytes per pixel, lowest first, so 0xAABBCC is stored as CC BB AA; bits above 23 are
// dropped.
Bytes Bgr(std::initializer_list<uint32_t> pixels)
{
    Bytes out;
    for (uint32_t p : pixels)
        out.insert(out.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
    return out;
}

TEST_F(TgaDecoder, RowOrderFollowsDescriptorBitFive)
{
    // Two stored rows: 1 2 then 3 4.
    const Bytes raw = Bgr({1, 2, 3, 4});
    // The low seven bits of a packet byte are the count less one, and the top bit marks a run.
    // 0x01 copies two pixels and 0x81 repeats one pixel twice, which stores the rows 1 2 and 3 3.
    const Bytes packed = Concat({Bytes{0x01}, Bgr({1, 2}), Bytes{0x81}, Bgr({3})});
    struct Case {
        uint8_t type, descriptor;
        Bytes data;
        std::vector<uint32_t> pixels;
    };
    // Without 0x20 the first stored row is the bottom one, so rows 1 2 and 3 4 come out as 3 4 1
    // 2.
    const Case cases[] = {
        {2, 0x00, raw, {3, 4, 1, 2}},
        {2, 0x20, raw, {1, 2, 3, 4}},
        {2, 0x10, raw, {3, 4, 1, 2}}, // the right-to-left bit is not examined
        {10, 0x00, packed, {3, 3, 1, 2}},
        {10, 0x20, packed, {1, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        auto decoded = decode(Concat({TgaHeader(c.type, 2, 2, 24, c.descriptor), c.data}));
        EXPECT_EQ(decoded->first->pixels, c.pixels) << int(c.type) << " " << int(c.descriptor);
        EXPECT_TRUE(decoded->first->loaded);
        EXPECT_EQ(decoded->first->bitsPerPixel, 24);
    }
}

TEST_F(TgaDecoder, PacketsRepeatOrCopyAndRunAcrossRows)
{
    // In rows of three, the run of four fills row 0 and one pixel of row 1; the four copied pixels
    // finish row 1 and start row 2. The closing 0x80 is a run of one for the last pixel, 4 + 4 + 1
    // = 9.
    const Bytes data = Concat({Bytes{0x83}, Bgr({0xAABBCC}), Bytes{0x03}, Bgr({1, 2, 3, 4})});
    auto decoded = decode(Concat({TgaHeader(10, 3, 3, 24, 0x20), data, Bytes{0x80}, Bgr({9})}));
    EXPECT_EQ(decoded->first->pixels,
              (std::vector<uint32_t>{0xAABBCC, 0xAABBCC, 0xAABBCC, 0xAABBCC, 1, 2, 3, 4, 9}));
}

TEST_F(TgaDecoder, StoredPixelsAreLittleEndianNumbers)
{
    struct Case {
        const char* what;
        uint8_t depth;
        Bytes data;
        uint32_t pixel;
    };
    // The bytes per pixel are the depth divided by 8, rounded down: 15 gives 1, 40 gives 5 and 7
    // gives 0. The number read is kept as it is, so a 16-bit pixel is not spread out into 8-bit
    // channels.
    const Case cases[] = {
        {"32 bits keep alpha", 32, {0x11, 0x22, 0x33, 0x80}, 0x80332211},
        {"24 bits", 24, {0x11, 0x22, 0x33}, 0x00332211},
        {"16 bits raw", 16, {0x34, 0x12}, 0x1234},
        {"15 bits: depth div 8 is one byte", 15, {0xFF}, 0xFF},
        {"8 bits raw", 8, {0x7A}, 0x7A},
        {"40 bits: the low four bytes", 40, {1, 2, 3, 4, 5}, 0x04030201},
        {"7 bits: no bytes per pixel", 7, {}, 0},
    };
    for (const Case& c : cases) {
        for (uint8_t type : {2, 10}) {
            // 0x80 is a run of one, so type 10 decodes the same stored pixel. At 7 bits the packet
            // byte stands alone, with no pixel bytes after it.
            const Bytes body = type == 2 ? c.data : Concat({Bytes{0x80}, c.data});
            auto decoded = decode(Concat({TgaHeader(type, 1, 1, c.depth, 0), body}));
            ASSERT_EQ(decoded->first->pixels.size(), 1u) << c.what;
            EXPECT_EQ(decoded->first->pixels[0], c.pixel) << c.what << " type " << int(type);
            EXPECT_EQ(decoded->first->bitsPerPixel, c.depth) << c.what;
        }
    }
}

TEST_F(TgaDecoder, ImageIdBytesAreReadAsPixels)
{
    // The header announces three ID bytes, yet pixel 0 is taken straight after the header.
    // Skipping them would give 0x010203 and 0x040506 instead.
    auto decoded = decode(Concat({TgaHeader(2, 2, 1, 24, 0x20, 3), Bgr({0x0A0B0C, 0x010203, 0x040506})}));
    EXPECT_EQ(decoded->first->pixels, (std::vector<uint32_t>{0x0A0B0C, 0x010203}));
}

TEST_F(TgaDecoder, RunLengthDataEndingEarlyLeavesTheRestBlack)
{
    struct Case {
        const char* what;
        Bytes data;
        std::vector<uint32_t> pixels;
    };
    // A pixel is stored only when all its bytes are there, so two bytes of three leave black, and
    // the raw packet of four keeps its two whole pixels. 0xFF is a run of 128, cut off at the four
    // pixels of the picture; the packet after it has no effect.
    const Case cases[] = {
        {"no data", {}, {0, 0, 0, 0}},
        {"before a run's pixel", Bytes{0x81}, {0, 0, 0, 0}},
        {"inside a run's pixel", Bytes{0x81, 5, 5}, {0, 0, 0, 0}},
        {"inside a raw packet", Concat({Bytes{0x03}, Bgr({1, 2}), Bytes{3}}), {1, 2, 0, 0}},
        {"after a packet", Concat({Bytes{0x80}, Bgr({7})}), {7, 0, 0, 0}},
        {"more pixels than the picture", Concat({Bytes{0xFF}, Bgr({7}), Bytes{0x7F}, Bytes(128 * 3, 1)}), {7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        auto decoded = decode(Concat({TgaHeader(10, 4, 1, 24, 0), c.data}));
        EXPECT_FALSE(decoded->first->invalid) << c.what;
        EXPECT_TRUE(decoded->first->loaded) << c.what;
        EXPECT_EQ(decoded->first->pixels, c.pixels) << c.what;
    }
}

TEST_F(TgaDecoder, FailureRows)
{
    struct Case {
        const char* what;
        Bytes file;
    };
    // The header is 18 bytes, so 17 is one short. The 2 by 2 picture needs 12 bytes and gets 9 + 2
    // = 11. Missing run-length data alone would not fail, so the 65535 by 65535 case must be
    // refused for its size.
    std::vector<Case> cases = {
        {"header short", Bytes(17, 0)},
        {"uncompressed pixels short", Concat({TgaHeader(2, 2, 2, 24, 0), Bgr({1, 2, 3}), Bytes{4, 4}})},
        {"65535 by 65535 pixels", TgaHeader(10, 65535, 65535, 24, 0)},
    };
    for (uint8_t type : {0, 1, 3, 9, 11, 32, 33}) {
        cases.push_back({"unsupported type", Concat({TgaHeader(type, 1, 1, 8, 0), Bytes{1, 2, 3}})});
    }
    for (const Case& c : cases) {
        auto decoded = decode(c.file);
        EXPECT_TRUE(decoded->first->invalid) << c.what;
        EXPECT_EQ(decoded->first->pixels.size(), 256u) << c.what;
    }
}

TEST_F(TgaDecoder, EmptyPicture)
{
    for (uint8_t type : {2, 10}) {
        // The 30 bytes after the header belong to no pixel and must not cause a failure.
        auto decoded = decode(Concat({TgaHeader(type, 0, 5, 24, 0), Bytes(30, 1)}));
        EXPECT_FALSE(decoded->first->invalid);
        EXPECT_TRUE(decoded->first->loaded);
        EXPECT_TRUE(decoded->first->pixels.empty());
    }
}

// Found by fuzzing: an uncompressed 38-bit picture of width 0. Its empty rows were converted from and
// into buffers that do not exist.
TEST_F(TgaDecoder, ZeroWidthFromAFuzzedFile)
{
    DecodedList decoded(std::string(ZEB_FIXTURES_DIR) + "/image/tga-zero-width-38-bit.tga");
    EXPECT_FALSE(decoded.first->invalid);
    EXPECT_TRUE(decoded.first->loaded);
    EXPECT_EQ(decoded.first->width, 0);
    EXPECT_EQ(decoded.first->height, 4);
    // The depth is reported as the header gives it, not rounded to whole bytes.
    EXPECT_EQ(decoded.first->bitsPerPixel, 38);
    EXPECT_TRUE(decoded.first->pixels.empty());
}

TEST_F(TgaDecoder, TruncationAtEveryLength)
{
    const Bytes raw = Concat({TgaHeader(2, 3, 2, 32, 0), Bytes(24, 0x41)});
    // A run of three pixels and a raw packet of three, 12 bytes at 32 bits, fill the 3 by 2
    // picture exactly.
    const Bytes packed = Concat({TgaHeader(10, 3, 2, 32, 0), Bytes{0x82, 1, 2, 3, 4, 0x02}, Bytes(12, 0x41)});
    for (size_t n = 0; n < raw.size(); ++n) {
        auto decoded = decode(Bytes(raw.begin(), raw.begin() + long(n)));
        EXPECT_TRUE(decoded->first->invalid) << n;
    }
    for (size_t n = 0; n < packed.size(); ++n) {
        auto decoded = decode(Bytes(packed.begin(), packed.begin() + long(n)));
        const imageData& r = *decoded->first;
        // Only a cut inside the 18-byte header is a failure here; from there on the full six
        // pixels exist, however few were decoded.
        EXPECT_EQ(r.invalid, n < 18) << n;
        if (n >= 18) {
            EXPECT_EQ(r.pixels.size(), 6u) << n;
        }
    }
}

} // namespace
