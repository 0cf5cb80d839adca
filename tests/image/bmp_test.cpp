// Windows bitmaps: the subset, the pixel rules and every failure row, on small generated files.
#include <climits>

#include <gtest/gtest.h>

#include "image_builder_support.h"
#include "image_units_support.h"

namespace {

// Every decode call goes through a real file, written again under the same name, so a case does
// not depend on what an earlier one left in the list.
class BmpDecoder : public ::testing::Test {
protected:
    ImageUnitsScope units;
    PictureFolder folder;
    std::unique_ptr<DecodedList> decode(const Bytes& bytes)
    {
        return std::make_unique<DecodedList>(folder.write("picture.bmp", bytes));
    }
};

struct PixelCase {
    const char* what;
    BmpSpec desc;
    // The expected size is kept apart from the description because the two can differ: a stored
    // height of -2 must come out as 2.
    int width, height;
    std::vector<uint32_t> expected; // top row first
};

// Steps of 0x55 (255 / 3), so the indexes 0 to 3 of a 2-bit picture each have a distinct grey.
std::vector<uint32_t> Grey4() { return {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}; }

TEST_F(BmpDecoder, DecodesEveryDepthOfTheSubset)
{
    std::vector<PixelCase> cases;
    {
        BmpSpec s; // width 1: 3 data bytes and 1 padding byte per row
        s.width = 1, s.height = 2, s.depth = 24;
        s.pixelData = PackDibRows(1, 2, 24, {0x112233, 0x445566});
        cases.push_back({"24-bit width 1", s, 1, 2, {0x112233, 0x445566}});
    }
    {
        BmpSpec s; // width 9: 2 data bytes and 2 padding bytes per row
        s.width = 9, s.height = 2, s.depth = 1, s.palette = {0x000000, 0xFFFFFF};
        // The second row sets only its ninth pixel, which sits alone in the row's second data
        // byte, so a row step or bit order that is off shows up at once.
        const std::vector<uint32_t> v = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        s.pixelData = PackDibRows(9, 2, 1, v);
        std::vector<uint32_t> e;
        for (uint32_t i : v)
            e.push_back(i ? 0xFFFFFF : 0);
        cases.push_back({"1-bit width 9", s, 9, 2, e});
    }
    {
        BmpSpec s;
        s.width = 4, s.height = 1, s.depth = 2, s.palette = Grey4();
        // Four pixels share one byte, leftmost in the high bits: 3, 2, 1, 0 becomes 0xE4. The
        // descending order makes a reversed unpacking visible.
        s.pixelData = PackDibRows(4, 1, 2, {3, 2, 1, 0});
        cases.push_back({"2-bit", s, 4, 1, {0xFFFFFF, 0xAAAAAA, 0x555555, 0}});
    }
    {
        BmpSpec s; // a 108-byte header puts the colour table at 14 + 108 = 122
        // Three pixels of 4 bits leave the low half of the second byte unused, and the table holds
        // 3 of the 16 possible entries.
        s.width = 3, s.height = 1, s.depth = 4, s.headerSize = 108, s.coloursUsed = 3;
        s.palette = {0x102030, 0x405060, 0x708090};
        s.pixelData = PackDibRows(3, 1, 4, {2, 1, 0});
        cases.push_back({"4-bit, 108-byte header", s, 3, 1, {0x708090, 0x405060, 0x102030}});
    }
    {
        BmpSpec s; // two colours used: indexes 2 and up stay black in a new record
        s.width = 4, s.height = 1, s.depth = 8, s.coloursUsed = 2, s.palette = {0x0000FF, 0x00FF00};
        s.pixelData = PackDibRows(4, 1, 8, {0, 1, 2, 255});
        cases.push_back({"8-bit, 2 colours used", s, 4, 1, {0x0000FF, 0x00FF00, 0, 0}});
    }
    {
        BmpSpec s; // colours used is held in 8 bits: 258 reads 2 entries
        // 258 is 0x102, whose low byte is 2. Index 2 therefore has no entry and must come out
        // black.
        s.width = 3, s.height = 1, s.depth = 8, s.coloursUsed = 258, s.palette = {0x0000FF, 0x00FF00};
        s.pixelData = PackDibRows(3, 1, 8, {0, 1, 2});
        cases.push_back({"8-bit, 258 colours used", s, 3, 1, {0x0000FF, 0x00FF00, 0}});
    }
    {
        BmpSpec s; // no bit fields: 5 bits each, red in bits 10-14
        s.width = 4, s.height = 1, s.depth = 16;
        s.pixelData = PackDibRows(4, 1, 16, {0x7FFF, 0x7C00, 0x001F, 0x0010});
        // Components are scaled to 0-255 with the division rounding down: 0x0010 is blue 16 of 31,
        // and 16 * 255 / 31 gives 131.
        cases.push_back({"16-bit 5.5.5", s, 4, 1, {0xFFFFFF, 0xFF0000, 0x0000FF, 16 * 255 / 31}});
    }
    {
        BmpSpec s;
        s.width = 3, s.height = 1, s.depth = 16, s.compression = 3, s.masks = {0xF800, 0x07E0, 0x001F};
        s.pixelData = PackDibRows(3, 1, 16, {0x07E0, 0xF800, 0x0020});
        // 0x0020 is the lowest green bit, 1 of 63. 255 / 63 rounds down to 4, so the expected
        // pixel is 0x000400.
        cases.push_back({"16-bit bit fields 5.6.5", s, 3, 1, {0x00FF00, 0xFF0000, (255 / 63) << 8}});
    }
    {
        BmpSpec s; // a mask of 0 gives 0 for its component
        s.width = 1, s.height = 1, s.depth = 16, s.compression = 3, s.masks = {0xFF00, 0x00FF, 0};
        s.pixelData = PackDibRows(1, 1, 16, {0xABCD});
        cases.push_back({"16-bit bit fields 8.8.0", s, 1, 1, {0xABCD00}});
    }
    {
        BmpSpec s; // bit fields in a 124-byte header, read right after its first 40 bytes
        s.width = 1, s.height = 1, s.depth = 16, s.compression = 3, s.headerSize = 124;
        // With 4 bits per component, 0x0F80 has red 15, green 8 and blue 0; scaled by 255 / 15 =
        // 17 these become 255, 136 and 0, that is 0xFF8800.
        s.masks = {0x0F00, 0x00F0, 0x000F};
        s.pixelData = PackDibRows(1, 1, 16, {0x0F80});
        cases.push_back({"16-bit bit fields 4.4.4 in a V5 header", s, 1, 1, {0xFF8800}});
    }
    {
        BmpSpec s; // the fourth byte stays in bits 24-31; masks never apply at 32 bits
        // The masks name red and blue the other way round, so applying them by mistake would swap
        // the two and fail the comparison.
        s.width = 2, s.height = 1, s.depth = 32, s.compression = 3, s.masks = {0xFF, 0xFF00, 0xFF0000};
        s.pixelData = PackDibRows(2, 1, 32, {0x80112233, 0x00445566});
        cases.push_back({"32-bit", s, 2, 1, {0x80112233, 0x00445566}});
    }
    {
        BmpSpec s; // a negative height stores the rows from the top down
        s.width = 2, s.height = -2, s.depth = 24;
        // The last argument makes the packer store the top row first, to match the negative
        // height. The values themselves are listed top row first in either case.
        s.pixelData = PackDibRows(2, 2, 24, {1, 2, 3, 4}, true);
        cases.push_back({"top-down", s, 2, 2, {1, 2, 3, 4}});
    }
    for (const PixelCase& c : cases) {
        auto decoded = decode(MakeBmp(c.desc));
        const imageData& r = *decoded->first;
        EXPECT_FALSE(r.invalid) << c.what;
        EXPECT_TRUE(r.loaded) << c.what;
        EXPECT_EQ(r.width, c.width) << c.what;
        EXPECT_EQ(r.height, c.height) << c.what;
        EXPECT_EQ(r.bitsPerPixel, c.desc.depth) << c.what;
        // Compares the whole vector, so a wrong pixel count fails as well as a wrong colour or row
        // order.
        EXPECT_EQ(r.pixels, c.expected) << c.what;
    }
}

TEST_F(BmpDecoder, ColourTableFillsThePalette)
{
    BmpSpec s;
    s.width = 1, s.height = 1, s.depth = 2, s.palette = Grey4();
    s.pixelData = PackDibRows(1, 1, 2, {0});
    auto decoded = decode(MakeBmp(s));
    EXPECT_EQ(decoded->first->palette[2], 0xAAAAAAu);
    // Two bits address entries 0 to 3, so entry 4 is the first one behind the table and must still
    // be black.
    EXPECT_EQ(decoded->first->palette[4], 0u);
}

enum class Outcome { ErrorPicture, Decoded };

struct FailureCase {
    const char* what;
    Bytes file;
    Outcome outcome;
    int width = 0, height = 0;
};

// Width and height must not be negative here, since they are converted to size_t for the pixel
// count. Tests that need odd dimensions change the returned description instead, which leaves the
// pixel data at the original size.
BmpSpec Pal8(int width, int height)
{
    BmpSpec s;
    s.width = width, s.height = height, s.depth = 8, s.palette = {0x112233, 0x445566};
    s.pixelData = PackDibRows(width, height, 8, std::vector<uint32_t>(size_t(width) * size_t(height), 1));
    return s;
}

// The same colour everywhere, and not black, so a picture expected to be black proves that no
// stored pixel got into it.
BmpSpec Rgb24(int width, int height)
{
    BmpSpec s;
    s.width = width, s.height = height, s.depth = 24;
    s.pixelData = PackDibRows(width, height, 24, std::vector<uint32_t>(size_t(width) * size_t(height), 0x123456));
    return s;
}

// Every row must end in the same way, as a single 16x16 error picture, however far the decoder got
// before it found the fault.
TEST_F(BmpDecoder, FailureRows)
{
    std::vector<FailureCase> cases;
    {
        Bytes f = MakeBmp(Rgb24(2, 2));
        f[0] = 'B', f[1] = 'A';
        cases.push_back({"type not BM", f, Outcome::ErrorPicture});
    }
    cases.push_back({"header short", Bytes{'B', 'M', 0, 0}, Outcome::ErrorPicture});
    // 0 and 3 are left out: 0 is uncompressed, and 3 means bit fields, which the 16-bit and 32-bit
    // pictures above use successfully.
    for (uint32_t compression : {1u, 2u, 4u, 5u, 6u}) {
        BmpSpec s = Pal8(2, 2);
        s.compression = compression;
        cases.push_back({"compressed", MakeBmp(s), Outcome::ErrorPicture});
    }
    {
        BmpSpec s = Rgb24(1, 1);
        // Pixel bytes left in place would follow the header and could be taken for the third mask.
        s.depth = 16, s.compression = 3, s.pixelData.clear();
        Bytes f = MakeBmp(s);
        f = Concat({f, Bytes(8, 0)}); // two of the three masks
        cases.push_back({"bit-field masks short", f, Outcome::ErrorPicture});
    }
    {
        Bytes f = MakeBmp(Pal8(2, 2));
        // 54 bytes are the file header (14) and info header (40). The 5 bytes kept are one whole
        // table entry and a quarter of the next.
        f = Prefix(f, 54 + 5);
        cases.push_back({"colour table short", f, Outcome::ErrorPicture});
    }
    {
        Bytes f = MakeBmp(Pal8(5, 3));
        // A row is 5 bytes plus 3 of padding, 24 bytes for the picture. Taking off 9 removes the
        // last stored row and one byte of the row before it.
        f = WithoutLast(f, 9);
        cases.push_back({"8-bit pixel data short", f, Outcome::ErrorPicture});
    }
    {
        Bytes f = MakeBmp(Pal8(5, 3));
        // Only padding is lost and all 15 pixels are there, yet the picture fails: at this depth a
        // row has to be complete including its padding.
        f = WithoutLast(f, 3);
        cases.push_back({"8-bit padding of the last row missing", f, Outcome::ErrorPicture});
    }
    {
        BmpSpec s = Rgb24(2, 2);
        s.width = -2;
        cases.push_back({"negative width", MakeBmp(s), Outcome::ErrorPicture});
    }
    {
        BmpSpec s = Rgb24(1, 1);
        // Negating this height does not fit in an int, so it cannot be treated as a top-down
        // picture like other negative heights.
        s.height = INT_MIN;
        cases.push_back({"height -2^31", MakeBmp(s), Outcome::ErrorPicture});
    }
    {
        BmpSpec s = Rgb24(1, 1);
        // 16384 * 8192 is exactly 2^27, so this width exceeds the limit by 8192 pixels.
        s.width = 16385, s.height = 8192; // one row more than 2^27 pixels allow
        cases.push_back({"above the pixel limit", MakeBmp(s), Outcome::ErrorPicture});
    }
    {
        BmpSpec s = Rgb24(1, 1);
        // The product wraps to 0 in 32 bits, so a limit check done in that width would let the
        // picture through.
        s.width = 65536, s.height = 65536;
        cases.push_back({"2^32 pixels", MakeBmp(s), Outcome::ErrorPicture});
    }
    {
        BmpSpec s = Pal8(2, 2);
        // The same offset on a 24-bit picture gives a black picture instead of an error; see the
        // 24-bit case in the next test.
        s.pixelOffset = 0x7FFFFFF0;
        cases.push_back({"8-bit pixel data beyond the file", MakeBmp(s), Outcome::ErrorPicture});
    }
    {
        BmpSpec s = Pal8(2, 2);
        s.depth = 3; // outside the list, but still reads a colour table of 2^3 entries
        cases.push_back({"depth 3 with a short colour table", MakeBmp(s), Outcome::ErrorPicture});
    }
    for (const FailureCase& c : cases) {
        auto decoded = decode(c.file);
        const imageData& r = *decoded->first;
        EXPECT_TRUE(r.invalid) << c.what;
        EXPECT_EQ(r.width, 16) << c.what;
        EXPECT_EQ(r.pixels.size(), 256u) << c.what;
        // A rejected file leaves exactly one record, with no partial picture before or after it.
        EXPECT_EQ(decoded->count(), 1) << c.what;
    }
}

// Depths outside the list, and 16-32-bit data that end early or lie beyond the file, give a picture of
// the header's size, marked loaded; what fills the missing part is not fixed.
TEST_F(BmpDecoder, UnreadPixelsStillGiveAPictureOfTheHeadersSize)
{
    struct Case {
        const char* what;
        Bytes file;
        int width, height;
        uint8_t bitsPerPixel;
        // Set where no pixel at all can be read. Where some rows are present it is false, and only
        // the size and the flags are checked.
        bool black;
    };
    std::vector<Case> cases;
    {
        BmpSpec s = Rgb24(127, 64);
        s.depth = 30000;
        // The record keeps the depth in 8 bits: 30000 is 117 * 256 + 48, so 48 is expected.
        cases.push_back({"depth 30000", MakeBmp(s), 127, 64, uint8_t(30000 & 255), true});
    }
    {
        BmpSpec s = Pal8(4, 2);
        s.depth = 3;
        // Fills the table up to the 2^3 entries that depth 3 reads. Without this the file would be
        // the short-table failure of the previous test.
        s.palette.resize(8, 0x777777);
        cases.push_back({"depth 3 with its colour table", MakeBmp(s), 4, 2, 3, true});
    }
    {
        BmpSpec s = Rgb24(6, 4);
        s.pixelOffset = 0x7FFFFFF0;
        cases.push_back({"24-bit pixel data beyond the file", MakeBmp(s), 6, 4, 24, true});
    }
    {
        BmpSpec s = Rgb24(6, 4);
        // Read as a signed 32-bit number this offset is -16, so it covers the negative side that
        // 0x7FFFFFF0 does not.
        s.pixelOffset = 0xFFFFFFF0;
        cases.push_back({"24-bit pixel offset above 2^31", MakeBmp(s), 6, 4, 24, true});
    }
    {
        Bytes f = MakeBmp(Rgb24(6, 4));
        // A row takes 18 bytes plus 2 of padding, 80 in all. The 50 bytes left hold two full rows
        // and half of a third.
        f = WithoutLast(f, 30);
        cases.push_back({"24-bit pixel data short", f, 6, 4, 24, false});
    }
    {
        BmpSpec s = Rgb24(6, 4);
        s.depth = 32;
        Bytes f = MakeBmp(s);
        // 6 bytes remain behind the 54 header bytes: one whole 32-bit pixel and half of the next.
        f = Prefix(f, 60);
        cases.push_back({"32-bit pixel data short", f, 6, 4, 32, false});
    }
    for (const Case& c : cases) {
        auto decoded = decode(c.file);
        const imageData& r = *decoded->first;
        EXPECT_FALSE(r.invalid) << c.what;
        EXPECT_TRUE(r.loaded) << c.what;
        EXPECT_EQ(r.width, c.width) << c.what;
        EXPECT_EQ(r.height, c.height) << c.what;
        EXPECT_EQ(r.bitsPerPixel, c.bitsPerPixel) << c.what;
        // Has to stop the test on failure, because the black comparison below takes its length
        // from the decoded vector and would accept an empty one.
        ASSERT_EQ(r.pixels.size(), size_t(c.width) * size_t(c.height)) << c.what;
        if (c.black) {
            EXPECT_EQ(r.pixels, std::vector<uint32_t>(r.pixels.size(), 0)) << c.what;
        }
    }
}

TEST_F(BmpDecoder, ZeroWidthGivesAnEmptyPicture)
{
    BmpSpec s = Rgb24(1, 3);
    // Zero is set after the description was built, and the height stays 3. Unlike a negative width
    // it is not a failure: the record is valid and simply holds no pixels.
    s.width = 0;
    s.pixelData.clear();
    auto decoded = decode(MakeBmp(s));
    EXPECT_FALSE(decoded->first->invalid);
    EXPECT_EQ(decoded->first->width, 0);
    EXPECT_TRUE(decoded->first->pixels.empty());
}

// Cutting a file anywhere: depths 1 to 8 give the error picture for every cut; 24-bit pictures give
// the error picture only while the headers are incomplete.
TEST_F(BmpDecoder, TruncationAtEveryLength)
{
    // The last bytes are row padding, so even a cut of a single byte must fail.
    const Bytes indexed = MakeBmp(Pal8(5, 3));
    for (size_t n = 0; n < indexed.size(); ++n) {
        auto decoded = decode(Bytes(indexed.begin(), indexed.begin() + long(n)));
        EXPECT_TRUE(decoded->first->invalid) << n;
    }
    const Bytes direct = MakeBmp(Rgb24(5, 3));
    for (size_t n = 0; n < direct.size(); ++n) {
        auto decoded = decode(Bytes(direct.begin(), direct.begin() + long(n)));
        const imageData& r = *decoded->first;
        // The headers end at byte 54. From there on the size is known, and the record must hold
        // all 5 * 3 pixels even when no pixel byte follows.
        if (n < 54) {
            EXPECT_TRUE(r.invalid) << n;
        } else {
            EXPECT_FALSE(r.invalid) << n;
            EXPECT_EQ(r.width, 5) << n;
            EXPECT_EQ(r.pixels.size(), 15u) << n;
        }
    }
}

// Rows wider than one read piece are put together correctly.
TEST_F(BmpDecoder, WideRowsAreReadInPieces)
{
    // One row takes 5000, 10000, 20000 and 40000 bytes at 1, 2, 4 and 8 bits and 120000 at 24
    // bits, each a multiple of 4, so no padding is involved.
    const int width = 40000;
    std::vector<uint32_t> indexes(size_t(width) * 2);
    std::vector<uint32_t> colours(size_t(width) * 2);
    std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    for (size_t i = 0; i < indexes.size(); ++i) {
        // Both formulas avoid long runs of equal values, so a piece that is lost, repeated or
        // shifted changes the result.
        indexes[i] = uint32_t((i * 7 + i / 5) % 4);
        colours[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    }
    for (int depth : {1, 2, 4, 8}) {
        BmpSpec s;
        s.width = width, s.height = 2, s.depth = uint16_t(depth), s.palette = palette, s.coloursUsed = 4;
        std::vector<uint32_t> v(indexes);
        // Keeps each index within the depth: at 1 bit the values 2 and 3 become 0 and 1, while
        // from 2 bits up nothing changes.
        for (uint32_t& i : v)
            i &= (1u << depth) - 1;
        s.pixelData = PackDibRows(width, 2, depth, v);
        auto decoded = decode(MakeBmp(s));
        ASSERT_EQ(decoded->first->pixels.size(), v.size()) << depth;
        // Collected in one flag, so a faulty row gives one failure per depth and not up to 80000.
        bool same = true;
        for (size_t i = 0; i < v.size(); ++i)
            same = same && decoded->first->pixels[i] == palette[v[i]];
        EXPECT_TRUE(same) << depth;
    }
    BmpSpec s;
    s.width = width, s.height = 2, s.depth = 24;
    s.pixelData = PackDibRows(width, 2, 24, colours);
    auto decoded = decode(MakeBmp(s));
    EXPECT_EQ(decoded->first->pixels, colours);
}

} // namespace
