// PCX: the three supported layouts, the palette at the end of the file, run-length lines, and the
// failure rows.
#include <gtest/gtest.h>

#include "image_builder_support.h"
#include "image_units_support.h"

namespace {

// Builds small PCX files in memory, writes each to a scratch folder, decodes it and compares the
// resulting record with pixels worked out by hand. A test describes the header in a PcxSpec,
// encodes its rows with Lines or spells out the run-length bytes itself, and appends a palette
// where the layout needs one. The fixture's decode turns those bytes into a DecodedList, whose
// first record holds the size, pixels and flags to check. One test reads a stored fixture file
// instead.
class PcxDecoder : public ::testing::Test {
protected:
    ImageUnitsScope units;
    PictureFolder folder;
    std::unique_ptr<DecodedList> decode(const Bytes& bytes)
    {
        return std::make_unique<DecodedList>(folder.write("picture.pcx", bytes));
    }
};

// Width and height become inclusive maxima, so a width of 10 is stored as xMax 9; the minima keep
// the defaults of PcxSpec. bytesPerLine counts one plane only: 3 planes with 4 bytes per line need
// 12 bytes of data for each row.
PcxSpec MakePcxSpec(uint8_t planes, uint8_t bits, int width, int height, int bytesPerLine)
{
    PcxSpec s;
    s.planes = planes, s.bitsPerPlane = bits;
    s.xMax = uint16_t(width - 1), s.yMax = uint16_t(height - 1);
    s.bytesPerLine = uint16_t(bytesPerLine);
    return s;
}

// Each line is encoded by its own PcxEncode call, so no run carries over from one line into the
// next. A line here holds the bytes of all its planes, one plane after the other.
Bytes Lines(const std::vector<Bytes>& lines)
{
    Bytes out;
    for (const Bytes& line : lines) {
        const Bytes encoded = PcxEncode(line);
        out.insert(out.end(), encoded.begin(), encoded.end());
    }
    return out;
}

TEST_F(PcxDecoder, WidthAndHeightComeFromTheHeaderBounds)
{
    struct Case {
        uint16_t xMin, xMax, yMin, yMax;
        int width, height;
    };
    // Both bounds are inclusive: 3 to 17 is 17 - 3 + 1 = 15 columns, and 100 to 102 is 3 rows.
    for (const Case& c : {Case{0, 99, 0, 0, 100, 1}, Case{10, 10, 5, 6, 1, 2}, Case{3, 17, 100, 102, 15, 3}}) {
        // One bit per pixel, rounded up to whole bytes: 15 columns take (15 + 7) / 8 = 2. The size
        // of 1 by 1 given here is replaced by the bounds set next.
        PcxSpec s = MakePcxSpec(1, 1, 1, 1, (c.width + 7) / 8);
        s.xMin = c.xMin, s.xMax = c.xMax, s.yMin = c.yMin, s.yMax = c.yMax;
        Bytes data;
        for (int y = 0; y < c.height; ++y)
            data = Concat({data, PcxEncode(Bytes(s.bytesPerLine, 0xFF))});
        auto decoded = decode(Concat({PcxHeader(s), data}));
        EXPECT_EQ(decoded->first->width, c.width);
        EXPECT_EQ(decoded->first->height, c.height);
        EXPECT_FALSE(decoded->first->invalid);
    }
}

TEST_F(PcxDecoder, MonochromeIsWhiteForOneBits)
{
    PcxSpec s = MakePcxSpec(1, 1, 10, 1, 2);
    // The highest bit is the leftmost pixel. The first byte lights pixels 0 and 2, the second
    // lights pixel 8 + 1 = 9, and its low six bits lie beyond the width of 10.
    auto decoded = decode(Concat({PcxHeader(s), Lines({{0b10100000, 0b01000000}})}));
    const std::vector<uint32_t> expected = {0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0xFFFFFF};
    EXPECT_EQ(decoded->first->pixels, expected);
    EXPECT_EQ(decoded->first->bitsPerPixel, 1);
    EXPECT_TRUE(decoded->first->loaded);
}

TEST_F(PcxDecoder, IndexedColoursComeFromThePaletteAtTheEnd)
{
    // Three pixels in lines of four bytes: the fourth byte of each row is padding and must not
    // show up as a pixel.
    const PcxSpec s = MakePcxSpec(1, 8, 3, 2, 4);
    const Bytes rows = Lines({{0, 1, 2, 0}, {2, 1, 0, 0}});
    {
        auto decoded = decode(Concat({PcxHeader(s), rows, PcxPalette({0x102030, 0x405060, 0x708090})}));
        EXPECT_EQ(decoded->first->pixels, (std::vector<uint32_t>{0x102030, 0x405060, 0x708090, 0x708090, 0x405060, 0x102030}));
        EXPECT_EQ(decoded->first->palette[1], 0x405060u);
        EXPECT_EQ(decoded->first->bitsPerPixel, 8);
    }
    {
        // Another byte where the marker belongs: grey levels, index i as brightness i.
        Bytes palette = PcxPalette({});
        palette[0] = 11;
        // Values from 192 up would be read as run counts if written bare, so 200 and 255 have to
        // pass through the encoder. Index 200 is 0xC8, hence 0xC8C8C8.
        auto decoded = decode(Concat({PcxHeader(s), Lines({{0, 1, 200, 0}, {255, 1, 0, 0}}), palette}));
        EXPECT_EQ(decoded->first->pixels, (std::vector<uint32_t>{0, 0x010101, 0xC8C8C8, 0xFFFFFF, 0x010101, 0}));
    }
    {
        // Versions other than 5 read no palette: a new record's palette is black.
        PcxSpec v3 = s;
        v3.version = 3;
        auto decoded = decode(Concat({PcxHeader(v3), rows, PcxPalette({0x102030, 0x405060, 0x708090})}));
        EXPECT_FALSE(decoded->first->invalid);
        EXPECT_EQ(decoded->first->pixels, std::vector<uint32_t>(6, 0));
    }
}

TEST_F(PcxDecoder, ThreePlanesWithRunsCrossingPlanes)
{
    const PcxSpec s = MakePcxSpec(3, 8, 4, 1, 4);
    // Red 9 9 9 9, green 9 9 1 2, blue 3 4 5 6: the run of nine 9s crosses from red into green.
    const Bytes data = {192 + 6, 9, 1, 2, 3, 4, 5, 6};
    auto decoded = decode(Concat({PcxHeader(s), data}));
    // The count byte 192 + 6 yields six 9s: all four red bytes and the first two green ones. Pixel
    // x then takes byte x of each plane, so pixel 2 combines 9, 1 and 5 into 0x090105.
    EXPECT_EQ(decoded->first->pixels, (std::vector<uint32_t>{0x090903, 0x090904, 0x090105, 0x090206}));
    EXPECT_EQ(decoded->first->bitsPerPixel, 24);
}

TEST_F(PcxDecoder, RunLengthEdgeCases)
{
    const PcxSpec s = MakePcxSpec(1, 8, 4, 2, 4);
    // With 0 in place of the marker, the indexes come out as grey levels, so the expected pixels
    // show the decoded bytes directly.
    const Bytes greyPalette = [] {
        Bytes p = PcxPalette({});
        p[0] = 0;
        return p;
    }();
    struct Case {
        const char* what;
        Bytes data;
        std::vector<uint32_t> pixels;
    };
    // Count 0 still consumes its value byte, so 77 vanishes and the line starts with 1. In the
    // second case four of the ten 9s fill the first line and the other six are dropped, not
    // carried into the next line, which starts with 1.
    const Case cases[] = {
        {"a run of count 0 stores nothing", {192, 77, 1, 2, 3, 4, 5, 6, 7, 8}, {0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606, 0x070707, 0x080808}},
        {"a run longer than the line is cut at its end", {192 + 10, 9, 1, 2, 3, 4}, {0x090909, 0x090909, 0x090909, 0x090909, 0x010101, 0x020202, 0x030303, 0x040404}},
    };
    for (const Case& c : cases) {
        auto decoded = decode(Concat({PcxHeader(s), c.data, greyPalette}));
        EXPECT_EQ(decoded->first->pixels, c.pixels) << c.what;
    }
}

// A width beyond the bytes per line reads nothing outside the line: the missing bytes count as 0.
TEST_F(PcxDecoder, WidthLargerThanTheLineReadsZeros)
{
    {
        // One byte per line covers only pixels 0 to 7 of the 20.
        auto decoded = decode(Concat({PcxHeader(MakePcxSpec(1, 1, 20, 1, 1)), PcxEncode({0xFF})}));
        std::vector<uint32_t> expected(20, 0);
        std::fill_n(expected.begin(), 8, 0xFFFFFF);
        EXPECT_EQ(decoded->first->pixels, expected);
    }
    {
        // Entry 0 is black, so missing bytes, read as index 0, give pixel value 0.
        Bytes palette = PcxPalette({0x000000, 0x111111, 0x222222});
        auto decoded = decode(Concat({PcxHeader(MakePcxSpec(1, 8, 5, 1, 2)), Bytes{1, 2}, palette}));
        EXPECT_EQ(decoded->first->pixels, (std::vector<uint32_t>{0x111111, 0x222222, 0, 0, 0}));
    }
    {
        // Positions inside the line as the header lays it out are kept; beyond it they read 0.
        auto decoded = decode(Concat({PcxHeader(MakePcxSpec(3, 8, 3, 1, 1)), Bytes{1, 2, 3}}));
        // The planes start at bytes 0, 1 and 2 of a three-byte line. Pixel 1 reads bytes 1, 2 and
        // 3, and byte 3 is past the end, giving 2, 3, 0; pixel 2 finds only byte 2.
        EXPECT_EQ(decoded->first->pixels, (std::vector<uint32_t>{0x010203, 0x020300, 0x030000}));
    }
    {
        // With 0 bytes per line the rows need no data, so the header alone makes a valid black
        // picture.
        auto decoded = decode(Concat({PcxHeader(MakePcxSpec(3, 8, 3, 2, 0))}));
        EXPECT_EQ(decoded->first->pixels, std::vector<uint32_t>(6, 0));
    }
}

TEST_F(PcxDecoder, FailureRows)
{
    const PcxSpec rgb = MakePcxSpec(3, 8, 2, 2, 2);
    const Bytes rgbHeader = PcxHeader(rgb);
    const Bytes rgbData = Lines({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    struct Case {
        const char* what;
        Bytes file;
    };
    // The unsupported layouts come with enough data for their row, so it is the layout that fails
    // and not a short file. The 65535 by 65535 case has 0 bytes per line and so cannot run out of
    // data; its size has to be what is refused.
    std::vector<Case> cases = {
        {"header short", Bytes(rgbHeader.begin(), rgbHeader.begin() + 127)},
        {"data end before the picture", Concat({PcxHeader(rgb), Bytes(rgbData.begin(), rgbData.end() - 1)})},
        {"data end inside a run", Concat({PcxHeader(MakePcxSpec(1, 1, 8, 1, 1)), Bytes{193}})},
        {"four planes of 1 bit", Concat({PcxHeader(MakePcxSpec(4, 1, 8, 1, 1)), Bytes(4, 0)})},
        {"one plane of 4 bits", Concat({PcxHeader(MakePcxSpec(1, 4, 2, 1, 1)), Bytes(1, 0)})},
        {"two planes of 8 bits", Concat({PcxHeader(MakePcxSpec(2, 8, 1, 1, 1)), Bytes(2, 0)})},
        {"256 colours in a file too short for the marker", Concat({PcxHeader(MakePcxSpec(1, 8, 2, 1, 2)), Bytes{1, 2}})},
        {"65535 by 65535 pixels", PcxHeader(MakePcxSpec(3, 8, 65535, 65535, 0))},
    };
    {
        PcxSpec s = MakePcxSpec(1, 1, 8, 1, 1);
        s.xMin = 10, s.xMax = 5;
        cases.push_back({"x maximum below the minimum", Concat({PcxHeader(s), Bytes{0}})});
    }
    for (const Case& c : cases) {
        auto decoded = decode(c.file);
        EXPECT_TRUE(decoded->first->invalid) << c.what;
        // A failed decode leaves 256 pixels, whatever size the header asked for.
        EXPECT_EQ(decoded->first->pixels.size(), 256u) << c.what;
    }
}

TEST_F(PcxDecoder, EmptyPictureReadsNoRows)
{
    PcxSpec s = MakePcxSpec(4, 1, 8, 1, 1); // unsupported, but with no row it is never converted
    // 3 - 4 + 1 gives 0 rows, which is accepted, while the x bounds in FailureRows give 5 - 10 + 1
    // = -4 columns, which is not.
    s.yMin = 4, s.yMax = 3;
    auto decoded = decode(PcxHeader(s));
    EXPECT_FALSE(decoded->first->invalid);
    EXPECT_TRUE(decoded->first->loaded);
    EXPECT_EQ(decoded->first->height, 0);
    EXPECT_TRUE(decoded->first->pixels.empty());
}

// Found by fuzzing: no planes, 256 bytes per line and no rows. The decoder worked out plane positions
// inside an empty line buffer.
TEST_F(PcxDecoder, NoPlanesAndNoRowsFromAFuzzedFile)
{
    DecodedList decoded(std::string(ZEB_FIXTURES_DIR) + "/image/pcx-no-planes-no-rows.pcx");
    EXPECT_FALSE(decoded.first->invalid);
    EXPECT_TRUE(decoded.first->loaded);
    EXPECT_EQ(decoded.first->width, 1);
    EXPECT_EQ(decoded.first->height, 0);
    EXPECT_TRUE(decoded.first->pixels.empty());
}

TEST_F(PcxDecoder, TruncationAtEveryLength)
{
    // A line is 3 * 4 = 12 bytes although only three of each plane's four are shown. Even losing
    // just the final 12, a padding byte of the blue plane, must make the file invalid.
    const Bytes rgb = Concat({PcxHeader(MakePcxSpec(3, 8, 3, 2, 4)), Lines({Bytes(12, 200), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}})});
    for (size_t n = 0; n < rgb.size(); ++n) {
        auto decoded = decode(Bytes(rgb.begin(), rgb.begin() + long(n)));
        EXPECT_TRUE(decoded->first->invalid) << n;
    }
    // The palette is found from the end of the file, so a shortened file may have some other byte
    // where the marker belongs. The loop therefore asks for no particular verdict, only that the
    // pixel count agrees with the reported size.
    const Bytes indexed = Concat({PcxHeader(MakePcxSpec(1, 8, 3, 2, 4)), Lines({{1, 2, 3, 0}, {3, 2, 1, 0}}), PcxPalette({1, 2, 3, 4})});
    for (size_t n = 0; n < indexed.size(); ++n) {
        auto decoded = decode(Bytes(indexed.begin(), indexed.begin() + long(n)));
        const imageData& r = *decoded->first;
        EXPECT_EQ(r.pixels.size(), size_t(r.width) * size_t(r.height)) << n;
    }
}

} // namespace
