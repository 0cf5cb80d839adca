/*
 * Checks the GIF decoder by building small GIF files in memory, decoding them and comparing
 * pixels, depth and palette with values worked out beforehand. A test fills a File with the help
 * of Screen and Frame, WriteGif turns it into bytes, and DecodeGifBytes hands back a Decoded to
 * compare. Colour tables are made from ColourOf, so the expected pixel follows from its index
 * alone. Code streams that a regular encoder would not write go into Image::data, which takes the
 * place of the encoded indexes.
 */
#include <gtest/gtest.h>

#include <random>

#include "image/gif_writer_support.h"

using namespace gif_test;

namespace {

// Multiplying by an odd number modulo 256 gives each index from 0 to 255 its own value in every
// channel, so no two of these colours are equal. None is black either: red is 0 only for index
// 145, whose green is 144. Index 0 gives 0x0B0501 and index 1 gives 0x306036. From 256 on the
// colours repeat.
uint32_t ColourOf(int i) { return uint32_t(((i * 37 + 11) & 255) << 16 | ((i * 91 + 5) & 255) << 8 | ((i * 53 + 1) & 255)); }

std::vector<uint32_t> Palette(int entries)
{
    std::vector<uint32_t> table;
    for (int i = 0; i < entries; ++i)
        table.push_back(ColourOf(i));
    return table;
}

File Screen(uint16_t width, uint16_t height, int colours)
{
    File file;
    file.width = width;
    file.height = height;
    file.globalTable = Palette(colours);
    return file;
}

// The default code size of 8 can carry any byte as an index, even one beyond a small colour table.
// Tests that set Image::data afterwards may pass too few indexes or none, because the writer then
// doesn't encode them.
Image Frame(uint16_t width, uint16_t height, std::vector<uint8_t> indexes, int minimumCodeSize = 8)
{
    Image image;
    image.width = width;
    image.height = height;
    image.indexes = std::move(indexes);
    image.minimumCodeSize = minimumCodeSize;
    return image;
}

// The colours of the first row of a decoded picture, as indexes of Palette (-1 for black).
std::vector<int> FirstRow(const Decoded& decoded, int colours = 256)
{
    std::vector<int> row;
    for (int32_t x = 0; x < decoded.width; ++x) {
        // Dropping the top byte lets the same comparison serve pictures with and without
        // transparency.
        const uint32_t pixel = decoded.pixels[size_t(x)] & 0xFFFFFF;
        int index = -1;
        for (int i = 0; i < colours && index < 0; ++i)
            if (pixel == ColourOf(i))
                index = i;
        // A colour that is not among the first entries of Palette also comes out as -1, so colours
        // has to cover the table in use.
        row.push_back(pixel == 0 ? -1 : index);
    }
    return row;
}

} // namespace

TEST(GifDecoder, DecodesEveryPixelWithItsColourTable)
{
    // The fixed seed repeats the same 1000 pixels on each run, so a failure can be reproduced.
    std::mt19937 random(1);
    std::vector<uint8_t> indexes(40 * 25);
    for (uint8_t& i : indexes)
        i = uint8_t(random());
    File file = Screen(40, 25, 256);
    file.images.push_back(Frame(40, 25, indexes));
    const Decoded decoded = DecodeGifBytes(WriteGif(file));
    ASSERT_EQ(decoded.width, 40);
    ASSERT_EQ(decoded.height, 25);
    EXPECT_FALSE(decoded.invalid);
    EXPECT_EQ(decoded.bitsPerPixel, 8);
    for (size_t i = 0; i < indexes.size(); ++i)
        ASSERT_EQ(decoded.pixels[i], ColourOf(indexes[i])) << i; // top byte 0 without transparency
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(decoded.palette[size_t(i)], ColourOf(i));
}

// Transparency raises the depth to 32 and puts 255 in the top byte of the opaque pixels. A
// transparent pixel keeps its red, green and blue and differs only by its top byte of 0, which is
// why pixels 0 and 3 still compare equal to ColourOf(0).
TEST(GifDecoder, TransparentIndexLeavesTopByteZeroAndOpaquePixels255)
{
    File file = Screen(4, 1, 4);
    file.control = File::Control{true, 0, 0};
    file.images.push_back(Frame(4, 1, {0, 1, 2, 0}, 2));
    Decoded decoded = DecodeGifBytes(WriteGif(file));
    ASSERT_EQ(decoded.pixels.size(), 4u);
    EXPECT_EQ(decoded.bitsPerPixel, 32);
    EXPECT_EQ(decoded.pixels[0], ColourOf(0));
    EXPECT_EQ(decoded.pixels[1], 0xFF000000u | ColourOf(1));
    EXPECT_EQ(decoded.pixels[2], 0xFF000000u | ColourOf(2));
    EXPECT_EQ(decoded.pixels[3], ColourOf(0));

    // A graphic control sub-block longer than four bytes: the rest is skipped.
    file.control = File::Control{true, 2, 3};
    // The three extra bytes make a sub-block of seven. If they were not skipped, the image after
    // them would not be found; index 2 is now the transparent one and index 0 has become opaque.
    decoded = DecodeGifBytes(WriteGif(file));
    ASSERT_EQ(decoded.pixels.size(), 4u);
    EXPECT_EQ(decoded.pixels[0], 0xFF000000u | ColourOf(0));
    EXPECT_EQ(decoded.pixels[2], ColourOf(2));

    // The flag cleared: no transparency, depth from the table.
    file.control = File::Control{false, 0, 0};
    decoded = DecodeGifBytes(WriteGif(file));
    EXPECT_EQ(decoded.bitsPerPixel, 2);
    EXPECT_EQ(decoded.pixels[1], ColourOf(1));
}

TEST(GifDecoder, BitsPerPixelIsTheBaseTwoLogarithmOfTheColourCount)
{
    for (const auto& [colours, bits] : std::vector<std::pair<int, int>>{{2, 1}, {4, 2}, {16, 4}, {128, 7}, {256, 8}}) {
        File file = Screen(2, 1, colours);
        // Two colours need one bit, but GIF's LZW codes start from a minimum code size of 2, hence
        // the clamp. The expected depth of 1 therefore has to come from the colour table and not
        // from the code size.
        file.images.push_back(Frame(2, 1, {0, 1}, std::max(2, bits)));
        EXPECT_EQ(DecodeGifBytes(WriteGif(file)).bitsPerPixel, bits) << colours;
    }
}

TEST(GifDecoder, LocalColourTableReplacesTheGlobalOne)
{
    File file = Screen(3, 1, 2);
    Image image = Frame(3, 1, {0, 200, 255});
    image.localTable = Palette(256);
    // Reversing the table sends index i to ColourOf(255 - i), so index 200 must show ColourOf(55).
    // With an unreversed table the test could not tell the local colours from the global ones for
    // index 0.
    std::reverse(image.localTable.begin(), image.localTable.end());
    file.images.push_back(image);
    const Decoded decoded = DecodeGifBytes(WriteGif(file));
    ASSERT_EQ(decoded.pixels.size(), 3u);
    EXPECT_EQ(decoded.pixels[0], ColourOf(255));
    EXPECT_EQ(decoded.pixels[1], ColourOf(55));
    EXPECT_EQ(decoded.pixels[2], ColourOf(0));
    EXPECT_EQ(decoded.bitsPerPixel, 8);
    EXPECT_EQ(decoded.palette[0], ColourOf(255));
}

TEST(GifDecoder, IndexesWithoutAColourAreBlack)
{
    File file = Screen(4, 1, 4);
    // The table has four colours, while a code size of 8 lets the indexes 4 and 200 into the
    // stream.
    file.images.push_back(Frame(4, 1, {3, 4, 200, 1}));
    Decoded decoded = DecodeGifBytes(WriteGif(file));
    ASSERT_EQ(decoded.pixels.size(), 4u);
    EXPECT_EQ(decoded.pixels[0], ColourOf(3));
    EXPECT_EQ(decoded.pixels[1], 0u);
    EXPECT_EQ(decoded.pixels[2], 0u);
    EXPECT_EQ(decoded.pixels[3], ColourOf(1));

    // Index 1 is the transparent one here, so pixel 3 keeps its colour with a top byte of 0, while
    // index 4 has no colour but still counts as opaque.
    file.control = File::Control{true, 1, 0}; // black, but opaque
    decoded = DecodeGifBytes(WriteGif(file));
    EXPECT_EQ(decoded.pixels[1], 0xFF000000u);
    EXPECT_EQ(decoded.pixels[3], ColourOf(1));

    // No colour table at all: every index is black.
    File bare;
    bare.width = 2;
    bare.height = 1;
    bare.images.push_back(Frame(2, 1, {0, 1}, 2));
    decoded = DecodeGifBytes(WriteGif(bare));
    EXPECT_EQ(decoded.pixels, (std::vector<uint32_t>{0, 0}));
}

TEST(GifDecoder, InterlacedRowsArriveInTheFourPasses)
{
    // Low heights leave passes without rows: the second pass starts at row 4, so pictures of one
    // to four rows have nothing in it. A height of 17 gives the first pass a third row, 16.
    for (uint16_t height : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17}) {
        std::vector<uint8_t> indexes;
        // Each row is filled with its own number, so a row that lands in the wrong place shows
        // which one it was.
        for (int y = 0; y < height; ++y)
            indexes.insert(indexes.end(), 3, uint8_t(y));
        File file = Screen(3, height, 32);
        Image image = Frame(3, height, indexes);
        image.interlaced = true;
        file.images.push_back(image);
        const Decoded decoded = DecodeGifBytes(WriteGif(file));
        ASSERT_EQ(decoded.pixels.size(), size_t(3 * height));
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(decoded.pixels[size_t(y * 3 + 1)], ColourOf(y)) << "height " << height << " row " << y;
    }

    // The order itself: ten rows are filled 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. Three rows of data fill
    // the first three of them.
    File file = Screen(1, 10, 16);
    Image image = Frame(1, 10, {1, 2, 3});
    image.interlaced = true;
    // Setting data keeps the writer from reordering the rows, so the three indexes reach the
    // decoder in exactly this order and land in rows 0, 8 and 4.
    image.data = LzwEncode({1, 2, 3}, 8);
    file.images.push_back(image);
    const Decoded decoded = DecodeGifBytes(WriteGif(file));
    const std::vector<uint32_t> expected = {ColourOf(1), 0, 0, 0, ColourOf(3), 0, 0, 0, ColourOf(2), 0};
    EXPECT_EQ(decoded.pixels, expected);
}

TEST(GifDecoder, RowsPastTheLastPassStartAgainAtTheTop)
{
    File file = Screen(1, 3, 16);
    Image image = Frame(1, 3, {});
    image.interlaced = true;
    image.data = LzwEncode({1, 2, 3, 4, 5}, 8); // rows 0, 2, 1, then 0 and 1 again
    file.images.push_back(image);
    const Decoded decoded = DecodeGifBytes(WriteGif(file));
    // Five indexes meet three rows. The second round runs row by row and not in interlaced order,
    // so 4 overwrites row 0, 5 overwrites row 1, and row 2 keeps its 2.
    EXPECT_EQ(decoded.pixels, (std::vector<uint32_t>{ColourOf(4), ColourOf(5), ColourOf(2)}));
}

// The position and size in the image descriptor do not affect the layout. The 3 x 2 image at (2,
// 1) fills the first six pixels of the 8-pixel screen row, instead of two rows of three further
// down.
TEST(GifDecoder, ImageIsLaidOutFromTheTopLeftWithTheScreenRowLength)
{
    File file = Screen(8, 3, 16);
    Image image = Frame(3, 2, {1, 2, 3, 4, 5, 6});
    image.left = 2;
    image.top = 1;
    file.images.push_back(image);
    // It covers the whole screen with index 7, so reading it would show up in every pixel.
    Image second = Frame(8, 3, std::vector<uint8_t>(24, 7));
    file.images.push_back(second); // never read
    const Decoded decoded = DecodeGifBytes(WriteGif(file));
    ASSERT_EQ(decoded.width, 8);
    ASSERT_EQ(decoded.height, 3);
    const std::vector<int> row = FirstRow(decoded, 16);
    EXPECT_EQ(row, (std::vector<int>{1, 2, 3, 4, 5, 6, -1, -1}));
    for (size_t i = 8; i < decoded.pixels.size(); ++i)
        EXPECT_EQ(decoded.pixels[i], 0u) << i;
}

TEST(GifDecoder, ExtensionsBeforeTheImageAreSkipped)
{
    File file = Screen(2, 1, 4);
    file.images.push_back(Frame(2, 1, {1, 2}, 2));
    std::vector<uint8_t> bytes = WriteGif(file);
    const std::vector<uint8_t> extensions = {0x21, 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0,    // comment
                                             0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                                             3, 1, 0, 0, 0,                                    // application
                                             0x21, 0x01, 0};                                   // empty plain text
    // The first block starts after 13 bytes of signature and screen descriptor and 12 bytes of
    // colour table, four colours of three bytes each.
    bytes.insert(bytes.begin() + 13 + 12, extensions.begin(), extensions.end());
    const Decoded decoded = DecodeGifBytes(bytes);
    EXPECT_FALSE(decoded.invalid);
    EXPECT_EQ(FirstRow(decoded, 4), (std::vector<int>{1, 2}));
}

// An unusable file is reported through invalid and a replacement picture 16 pixels wide, not
// through the 2-pixel width the file states. The signature check is exact: case matters, and the
// five-character "GIF89" moves each later field one byte forward.
TEST(GifDecoder, BadSignatureOrBlockGivesTheErrorPicture)
{
    File file = Screen(2, 1, 4);
    file.images.push_back(Frame(2, 1, {1, 2}, 2));
    for (const char* signature : {"gif89a", "GIF88a", "GIF89", "JFIF00"}) {
        file.signature = signature;
        const Decoded decoded = DecodeGifBytes(WriteGif(file));
        EXPECT_TRUE(decoded.invalid) << signature;
        EXPECT_EQ(decoded.width, 16) << signature;
    }
    file.signature = "GIF87a";
    EXPECT_FALSE(DecodeGifBytes(WriteGif(file)).invalid);

    file.signature = "GIF89a";
    std::vector<uint8_t> bytes = WriteGif(file);
    // The byte lands where the decoder expects the first block's introducer, right after the
    // colour table.
    bytes.insert(bytes.begin() + 13 + 12, 0x2A); // neither ',', '!' nor ';'
    EXPECT_TRUE(DecodeGifBytes(bytes).invalid);
}

TEST(GifDecoder, TrailerWithoutImageGivesABlackScreen)
{
    const Decoded decoded = DecodeGifBytes(WriteGif(Screen(5, 4, 2)));
    EXPECT_FALSE(decoded.invalid);
    EXPECT_EQ(decoded.width, 5);
    EXPECT_EQ(decoded.height, 4);
    EXPECT_EQ(decoded.pixels, std::vector<uint32_t>(20, 0));
}

TEST(GifDecoder, ScreensBeyondThePixelLimitGiveTheErrorPicture)
{
    // The product of the first pair, 4,294,836,225, does not fit a signed 32-bit integer. The
    // second pair gives 134,234,112 pixels, one row of 16384 more than 2^27, so it tests the limit
    // without such an overflow.
    for (const auto& [width, height] : std::vector<std::pair<uint16_t, uint16_t>>{{65535, 65535}, {16384, 8193}}) {
        File file = Screen(width, height, 2);
        file.images.push_back(Frame(1, 1, {1}, 2));
        const Decoded decoded = DecodeGifBytes(WriteGif(file));
        EXPECT_TRUE(decoded.invalid) << width << " x " << height;
        EXPECT_EQ(decoded.pixels.size(), 256u);
    }
    // An empty screen allocates nothing and decodes nothing.
    File empty = Screen(0, 7, 2);
    empty.images.push_back(Frame(1, 1, {1}, 2));
    const Decoded decoded = DecodeGifBytes(WriteGif(empty));
    EXPECT_FALSE(decoded.invalid);
    EXPECT_EQ(decoded.width, 0);
    EXPECT_TRUE(decoded.pixels.empty());
}

TEST(GifDecoder, MissingFileLeavesTheRecordEmpty)
{
    const Decoded decoded = DecodeGifFile("/nonexistent/folder/picture.gif");
    EXPECT_EQ(decoded.width, 0);
    EXPECT_FALSE(decoded.invalid);
}

TEST(GifDecoder, FullDictionaryDecodesOnWithoutNewEntries)
{
    std::mt19937 random(2);
    // At this code size the codes 258 to 4095 are free for strings, 3838 in all. The noise in
    // every seventh pixel keeps strings short enough to use them up within 60,000 pixels.
    std::vector<uint8_t> indexes(300 * 200);
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = uint8_t(i % 7 == 0 ? random() : (i / 300) * 5 + (i % 300) / 40); // runs and noise
    // With clear set the encoder starts a new dictionary; without it both sides must go on with
    // the full one and 12-bit codes.
    for (bool clear : {true, false}) {
        File file = Screen(300, 200, 256);
        Image image = Frame(300, 200, indexes);
        image.clearWhenFull = clear;
        file.images.push_back(image);
        const Decoded decoded = DecodeGifBytes(WriteGif(file));
        ASSERT_EQ(decoded.pixels.size(), indexes.size());
        for (size_t i = 0; i < indexes.size(); ++i)
            ASSERT_EQ(decoded.pixels[i], ColourOf(indexes[i])) << (clear ? "with" : "without") << " clear, " << i;
    }
}

TEST(GifDecoder, CodesRunOnAcrossSubBlocksOfAnySize)
{
    // Noise fills the dictionary, so codes grow to 12 bits and stay there (no clear code); with
    // sub-blocks of one byte a 12-bit code spreads over three of them.
    std::mt19937 random(3);
    for (const int minimumCodeSize : {2, 8}) {
        // Noise over the full range of the code size, 4 or 256 colours, makes every root code
        // occur.
        const int colours = 1 << minimumCodeSize;
        std::vector<uint8_t> indexes(200 * 150);
        for (uint8_t& i : indexes)
            i = uint8_t(random() % unsigned(colours));
        for (const int subBlockSize : {1, 2, 3, 7, 8, 9, 17, 254, 255}) {
            File file = Screen(200, 150, colours);
            Image image = Frame(200, 150, indexes, minimumCodeSize);
            image.clearWhenFull = false;
            image.subBlockSize = subBlockSize;
            file.images.push_back(image);
            const Decoded decoded = DecodeGifBytes(WriteGif(file));
            ASSERT_EQ(decoded.pixels.size(), indexes.size());
            for (size_t i = 0; i < indexes.size(); ++i)
                ASSERT_EQ(decoded.pixels[i], ColourOf(indexes[i]))
                    << "minimum code size " << minimumCodeSize << ", sub-blocks of " << subBlockSize << ", pixel " << i;
        }
    }
}

// Feeds chosen codes to the decoder to pin down what it does with streams that break the usual
// rules. Each row is eight pixels wide, and pixels that no code reaches must stay black, shown as
// -1.
TEST(GifDecoder, HandMadeCodeStreams)
{
    // Minimum code size 8 unless stated: clear 256, end 257, codes 9 bits wide.
    struct Case {
        const char* what;
        // The table gets 2 << globalSizeField colours: 0 gives 2 and 7 gives 256.
        int globalSizeField;
        int minimumCodeSize;
        std::vector<Code> codes;
        std::vector<int> row; // expected first row, -1 black
    };
    // Two traces show the method. In the first case the clear code resets the last code to 5, so
    // after the 1, code 6 is not yet known and stands for {1, 1}. In the fourth, 1, 2, 2 assign
    // 258 = {1, 2} and 259 = {2, 2}; after the clear, 259 still yields 2, 2. With a minimum code
    // size of 9, root 300 becomes 300 & 255 = 44.
    const std::vector<Case> cases = {
        {"clear code in the middle of a two-colour screen: last code is clear + 1", 0, 2,
         {{4, 3}, {0, 3}, {0, 3}, {4, 3}, {1, 3}, {6, 3}, {5, 3}},
         {0, 0, 1, 1, 1, -1, -1, -1}},
        {"a code above the last code stands for the previous string and its first index", 7, 8,
         {{256, 9}, {1, 9}, {2, 9}, {259, 9}, {257, 9}},
         {1, 2, 2, 2, -1, -1, -1, -1}},
        {"a second code above the last code stops the decoding", 7, 8,
         {{256, 9}, {1, 9}, {2, 9}, {300, 9}, {301, 9}, {5, 9}, {257, 9}},
         {1, 2, 2, 2, -1, -1, -1, -1}},
        {"after a clear, an entry keeps the string it had until it is assigned again", 7, 8,
         {{256, 9}, {1, 9}, {2, 9}, {2, 9}, {256, 9}, {259, 9}, {257, 9}},
         {1, 2, 2, 2, 2, -1, -1, -1}},
        {"the end code ends the data", 7, 8, {{256, 9}, {3, 9}, {257, 9}, {4, 9}}, {3, -1, -1, -1, -1, -1, -1, -1}},
        {"codes without a clear code first", 7, 8, {{6, 9}, {7, 9}, {258, 9}, {257, 9}},
         {6, 7, 6, 7, -1, -1, -1, -1}},
        {"minimum code size 9: roots hold the low 8 bits of their code", 7, 9,
         {{512, 10}, {300, 10}, {5, 10}, {513, 10}}, {44, 5, -1, -1, -1, -1, -1, -1}},
        {"minimum code size above 11 decodes nothing", 7, 12, {{4096, 13}, {1, 13}}, {-1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        File file = Screen(8, 1, 256);
        // Replaces the 256 colours from Screen, so that each case decides the table size, and
        // FirstRow searches the same number of colours.
        file.globalTable = Palette(2 << c.globalSizeField);
        Image image = Frame(8, 1, {}, c.minimumCodeSize);
        image.data = PackCodes(c.codes);
        file.images.push_back(image);
        const Decoded decoded = DecodeGifBytes(WriteGif(file));
        ASSERT_EQ(decoded.width, 8) << c.what;
        EXPECT_EQ(FirstRow(decoded, 2 << c.globalSizeField), c.row) << c.what;
    }
}

TEST(GifDecoder, DecodingStopsWhenTheFileIsAtItsEnd)
{
    // 9-bit codes, 8 to a 9-byte sub-block: a clear code and 40 single pixels.
    std::vector<Code> codes = {{256, 9}};
    // Pixel i holds index i + 1, so a value in the row tells how far decoding got. The 39 strings
    // added on the way stay below code 512, so all codes remain 9 bits wide.
    for (int i = 0; i < 40; ++i)
        codes.push_back({1 + i % 200, 9});
    codes.push_back({257, 9});
    File file = Screen(64, 1, 256);
    Image image = Frame(64, 1, {});
    image.data = PackCodes(codes);
    image.subBlockSize = 9;
    file.images.push_back(image);
    const std::vector<uint8_t> whole = WriteGif(file);
    EXPECT_EQ(FirstRow(DecodeGifBytes(whole))[39], 40);

    // The file ends right after the third sub-block: it is read as soon as the second one is used
    // up, the file is then at its end, and none of its codes is decoded.
    const size_t dataStart = 13 + 3 * 256 + 10 + 1;
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + ptrdiff_t(dataStart + 3 * 10));
    std::vector<int> row = FirstRow(DecodeGifBytes(cut));
    // The first sub-block holds the clear code and 7 pixels, the second 8 more, so the last
    // decoded pixel is number 14 with index 15.
    EXPECT_EQ(row[14], 15);
    EXPECT_EQ(row[15], -1);

    // Cut anywhere: never more pixels than the data holds, and never a crash.
    for (size_t length = 0; length <= whole.size(); ++length) {
        const Decoded decoded = DecodeGifBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(length)));
        ASSERT_EQ(decoded.pixels.size(), size_t(decoded.width) * size_t(decoded.height)) << length;
    }
}
