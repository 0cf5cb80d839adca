// The decoders read rows in blocks, convert several pixels per step and stream large pictures out; each
// fast path is checked here against a plain, byte-by-byte version of the same rule on many random
// inputs, including pictures large enough to take the streaming path.
#include <memory>
#include <optional>
#include <random>

#include <gtest/gtest.h>

#include "image_builder_support.h"
#include "image_units_support.h"

namespace {

// Google Test builds a new fixture for each test, so the generator restarts from its fixed seed
// and a test draws the same inputs whether it runs alone or with the others. Adding, removing or
// reordering a draw changes the inputs drawn after it in that test.
class FastPaths : public ::testing::Test {
protected:
    ImageUnitsScope units;
    PictureFolder folder;
    std::mt19937 random{20240601};

    // top is exclusive and must be at least 1, since it is the divisor; the default covers the
    // whole byte range.
    Bytes randomBytes(size_t count, int top = 256)
    {
        Bytes out(count);
        for (uint8_t& b : out)
            b = uint8_t(random() % unsigned(top));
        return out;
    }
};

// PCX lines: runs cut at the line's end, bytes beyond the line read as 0; nullopt when the data end.
std::optional<std::vector<uint32_t>> PlainPcx(const Bytes& data, int planes, int width, int height, int bytesPerLine)
{
    // A stored line holds its planes one after another, and a run may cross from one plane into
    // the next. With bytesPerLine 0 the line is empty: it consumes no data and its pixels are
    // black.
    const size_t lineBytes = size_t(planes) * size_t(bytesPerLine);
    std::vector<uint32_t> pixels;
    size_t at = 0;
    for (int y = 0; y < height; ++y) {
        Bytes line(lineBytes, 0);
        size_t pos = 0;
        while (pos < lineBytes) {
            if (at >= data.size())
                return std::nullopt;
            const uint8_t b = data[at++];
            // From 192 up, the low six bits are a count and the next byte is the value. With 3
            // bytes of the line left, 0xC5 0x07 writes three 7s and the other two are dropped, not
            // carried into the next line. A count of 0 (0xC0) still consumes its value byte.
            if (b >= 192) {
                if (at >= data.size())
                    return std::nullopt;
                const uint8_t v = data[at++];
                for (int i = 0; i < (b & 63) && pos < lineBytes; ++i)
                    line[pos++] = v;
            } else {
                line[pos++] = b;
            }
        }
        // Only the end of the whole line is checked, not the end of a plane. With 3 planes of 6
        // bytes and width 9, pixel 7 takes red from byte 7 (in the second plane), green from byte
        // 13 (in the third) and blue from byte 19, past the 18 bytes, so 0.
        auto byteAt = [&](size_t i) -> uint32_t { return i < line.size() ? line[i] : 0; };
        for (int x = 0; x < width; ++x) {
            // One bit per pixel, highest bit first: pixel 10 is bit 5 of byte 1.
            if (planes == 1)
                pixels.push_back(((byteAt(size_t(x) / 8) >> (7 - x % 8)) & 1) ? 0xFFFFFF : 0);
            else
                pixels.push_back((byteAt(size_t(x)) << 16) | (byteAt(size_t(bytesPerLine + x)) << 8) |
                                 byteAt(size_t(2 * bytesPerLine + x)));
        }
    }
    return pixels;
}

// Run-length TGA: pixel n goes to stored row n / width; data that end early leave black.
std::vector<uint32_t> PlainTgaRunLength(const Bytes& data, int width, int height, int bytesPerPixel, bool topDown)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
    const size_t total = pixels.size();
    // n counts pixels in file order over the whole picture, so a packet may run on from one row
    // into the next.
    size_t n = 0, at = 0;
    // A pixel counts only when all its bytes are there. The low byte comes first; at 5 bytes per
    // pixel the fifth must be present but does not enter the value.
    auto pixelAt = [&](size_t i, uint32_t& value) {
        if (i + size_t(bytesPerPixel) > data.size())
            return false;
        value = 0;
        for (int b = 0; b < bytesPerPixel && b < 4; ++b)
            value |= uint32_t(data[i + size_t(b)]) << (8 * b);
        return true;
    };
    // In a 4x3 picture, pixel 2 is row 0, column 2: index 2 when top-down, but index 10 when
    // bottom-up, where the first stored row is the lowest.
    auto place = [&](uint32_t value) {
        const size_t row = n / size_t(width), column = n % size_t(width);
        const size_t y = topDown ? row : size_t(height) - 1 - row;
        pixels[y * size_t(width) + column] = value;
        ++n;
    };
    while (n < total && at < data.size()) {
        const uint8_t h = data[at++];
        uint32_t value;
        // 128 stands for a run of 1 and 131 for a run of 4; below 128, h + 1 separate pixels
        // follow. The n < total test cuts a packet that reaches past the picture.
        if (h >= 128) {
            if (!pixelAt(at, value))
                break;
            at += size_t(bytesPerPixel);
            for (int i = 0; i < h - 127 && n < total; ++i)
                place(value);
        } else {
            for (int i = 0; i <= h && n < total; ++i) {
                // Each pixel is checked on its own, so those before the point where the data end
                // keep their colours.
                if (!pixelAt(at, value))
                    return pixels;
                at += size_t(bytesPerPixel);
                place(value);
            }
        }
    }
    return pixels;
}

TEST_F(FastPaths, PcxMatchesThePlainRules)
{
    struct Size {
        int planes, bits, width, height, bytesPerLine;
    };
    // For both layouts these include lines shorter and longer than the width needs; the last is
    // the large picture. The index < 6 test below relies on there being six of them, placed first.
    std::vector<Size> sizes = {{3, 8, 5, 4, 5}, {3, 8, 9, 3, 6}, {1, 1, 21, 5, 3}, {1, 1, 70, 2, 4},
                               {3, 8, 33, 7, 40}, {3, 8, 1500, 1500, 1500}};
    // Odd rounds use three 8-bit planes, even rounds one 1-bit plane. bytesPerLine is drawn
    // independently of the width, from 0 to 11, so lines too short for the width and empty lines
    // can occur.
    for (int round = 0; round < 60; ++round)
        sizes.push_back({round % 2 ? 3 : 1, round % 2 ? 8 : 1, 1 + int(random() % 40), 1 + int(random() % 6),
                         int(random() % 12)});
    for (size_t index = 0; index < sizes.size(); ++index) {
        const Size& s = sizes[index];
        PcxSpec desc;
        desc.planes = uint8_t(s.planes), desc.bitsPerPlane = uint8_t(s.bits);
        // xMax and yMax are the last column and row, hence one less than the size.
        desc.xMax = uint16_t(s.width - 1), desc.yMax = uint16_t(s.height - 1), desc.bytesPerLine = uint16_t(s.bytesPerLine);
        // Plenty of runs, plain bytes and runs that cross the line's end.
        const size_t lineBytes = size_t(s.planes) * size_t(s.bytesPerLine);
        // Every byte fills at least one line byte, so the data suffice unless they are cut.
        Bytes data = randomBytes(lineBytes * size_t(s.height) + 16);
        // About three in four of the bytes that would start a run become plain bytes instead; 255,
        // for example, turns into 127.
        for (uint8_t& b : data)
            if (b >= 192 && random() % 4 != 0)
                b = uint8_t(b % 128);
        const bool fixedSize = index < 6;
        if (!fixedSize && random() % 3 == 0)
            data = Prefix(data, data.size() / 3);
        auto decoded = std::make_unique<DecodedList>(folder.write("random.pcx", Concat({PcxHeader(desc), data})));
        // Cut data may still suffice, since runs expand, so the plain decoder decides which
        // outcome is expected.
        const auto expected = PlainPcx(data, s.planes, s.width, s.height, s.bytesPerLine);
        // Guards the test itself: a fixed size whose data ran out would check only the invalid
        // flag, and the large picture's pixels would go uncompared.
        EXPECT_TRUE(expected || !fixedSize);
        if (!expected) {
            EXPECT_TRUE(decoded->first->invalid) << s.width << "x" << s.height;
        } else {
            EXPECT_FALSE(decoded->first->invalid) << s.width << "x" << s.height;
            EXPECT_TRUE(decoded->first->pixels == *expected) << s.width << "x" << s.height << " planes " << s.planes;
        }
    }
}

TEST_F(FastPaths, TgaRunLengthMatchesThePlainRules)
{
    struct Size {
        int width, height, depth;
        bool topDown;
    };
    std::vector<Size> sizes = {{1500, 1500, 24, true}, {1600, 1400, 32, false}};
    // Depths run from 8 to 40 bits; 40 is there for pixels with more bytes than a 32-bit value
    // holds.
    for (int round = 0; round < 80; ++round)
        sizes.push_back({1 + int(random() % 30), 1 + int(random() % 8), 8 * (1 + int(random() % 5)), random() % 2 == 0});
    for (const Size& s : sizes) {
        const int bytesPerPixel = s.depth / 8;
        Bytes data;
        const size_t pixels = size_t(s.width) * size_t(s.height);
        size_t produced = 0;
        // Packets go on for 20 pixels past the picture, so the surplus must be ignored. The size
        // limit only stops small pictures early: a pixel costs at most 1 + bytesPerPixel bytes, so
        // by then the data cover the picture at least four times.
        while (produced < pixels + 20 && data.size() < 8 * pixels * size_t(bytesPerPixel)) {
            const uint8_t h = uint8_t(random() % 256);
            data.push_back(h);
            // A run stores one pixel whatever its length: h = 130 stores 1 and produces 3, while h
            // = 2 stores 3 and produces 3.
            const size_t count = h >= 128 ? 1 : size_t(h) + 1;
            const Bytes px = randomBytes(count * size_t(bytesPerPixel));
            data.insert(data.end(), px.begin(), px.end());
            produced += h >= 128 ? size_t(h) - 127 : size_t(h) + 1;
        }
        // The cut can fall anywhere, inside a pixel or before the first packet.
        if (random() % 3 == 0)
            data = Prefix(data, size_t(random() % (data.size() + 1)));
        const Bytes file = Concat({TgaHeader(10, uint16_t(s.width), uint16_t(s.height), uint8_t(s.depth),
                                             s.topDown ? 0x20 : 0),
                                   data});
        auto decoded = std::make_unique<DecodedList>(folder.write("random.tga", file));
        // Unlike PCX, TGA data that end early, even at once, must not give the error picture.
        EXPECT_FALSE(decoded->first->invalid);
        EXPECT_TRUE(decoded->first->pixels == PlainTgaRunLength(data, s.width, s.height, bytesPerPixel, s.topDown))
            << s.width << "x" << s.height << " depth " << s.depth << " data " << data.size();
    }
}

TEST_F(FastPaths, UncompressedRowsMatchThePlainRules)
{
    struct Size {
        int width, height, depth;
    };
    std::vector<Size> sizes = {{1500, 1500, 24}, {1500, 1500, 32}};
    for (int round = 0; round < 40; ++round)
        sizes.push_back({1 + int(random() % 37), 1 + int(random() % 5), random() % 2 ? 24 : 32});
    for (const Size& s : sizes) {
        const size_t count = size_t(s.width) * size_t(s.height);
        std::vector<uint32_t> values(count);
        // A 24-bit file has no fourth byte, so the expected value has 0 there; at 32 bits the
        // fourth byte must survive decoding.
        for (uint32_t& v : values)
            v = uint32_t(random()) & (s.depth == 24 ? 0xFFFFFFu : 0xFFFFFFFFu);
        BmpSpec bmp;
        bmp.width = s.width, bmp.height = s.height, bmp.depth = uint16_t(s.depth);
        // DIB rows are padded to a multiple of 4 bytes (5 pixels of 24 bits take 15 bytes, stored
        // as 16), while the TGA rows below follow each other without padding.
        bmp.pixelData = PackDibRows(s.width, s.height, s.depth, values);
        auto fromBmp = std::make_unique<DecodedList>(folder.write("random.bmp", MakeBmp(bmp)));
        EXPECT_TRUE(fromBmp->first->pixels == values) << "bmp " << s.width << "x" << s.height << " " << s.depth;

        // 0x20 marks the rows as top-down, so values are written in their own order, low byte
        // first: 0x123456 becomes 56 34 12.
        Bytes tga = TgaHeader(2, uint16_t(s.width), uint16_t(s.height), uint8_t(s.depth), 0x20);
        for (uint32_t v : values)
            for (int b = 0; b < s.depth / 8; ++b)
                tga.push_back(uint8_t(v >> (8 * b)));
        auto fromTga = std::make_unique<DecodedList>(folder.write("random.tga", tga));
        EXPECT_TRUE(fromTga->first->pixels == values) << "tga " << s.width << "x" << s.height << " " << s.depth;
    }
}

// A record that already holds a picture of the same size is overwritten in place; whatever the new
// file does not supply is black, never the old picture.
TEST_F(FastPaths, ReusedRecordKeepsNothingOfTheOldPicture)
{
    // The old picture is all 0x123456 and the new files use other colours, so a pixel left over
    // from it can be recognised.
    BmpSpec full;
    full.width = 6, full.height = 4, full.depth = 24;
    full.pixelData = PackDibRows(6, 4, 24, std::vector<uint32_t>(24, 0x123456));
    const std::string oldPicture = folder.write("old.bmp", MakeBmp(full));
    struct Case {
        const char* name;
        Bytes file;
    };
    BmpSpec other = full;
    other.pixelData = PackDibRows(6, 4, 24, std::vector<uint32_t>(24, 0x654321));
    BmpSpec odd = other;
    odd.depth = 30000;
    Bytes shortBmp = MakeBmp(other);
    // A row of 6 pixels takes 18 bytes, padded to 20, so the 48 bytes after the headers hold two
    // full rows and 8 bytes of a third.
    shortBmp = Prefix(shortBmp, 54 + 24 * 2);
    // The TGA holds a single run packet of one pixel, which leaves 23 of the 24 without data.
    const Case cases[] = {
        {"short.bmp", shortBmp},
        {"odd.bmp", MakeBmp(odd)},
        {"short.tga", Concat({TgaHeader(10, 6, 4, 24, 0x20), Bytes{0x80, 1, 1, 1}})},
    };
    for (const Case& c : cases) {
        ImageList list;
        LoadImage(oldPicture, list);
        // Without the old picture in place, the search for its colour below would prove nothing.
        ASSERT_EQ(list->pixels.size(), 24u);
        LoadImage(folder.write(c.name, c.file), list);
        EXPECT_FALSE(list->invalid) << c.name;
        for (uint32_t pixel : list->pixels)
            EXPECT_NE(pixel, 0x123456u) << c.name;
    }
}

// A smaller picture reuses the storage of the larger one it replaces; whatever the new file does not
// supply is black there too.
TEST_F(FastPaths, SmallerPictureReusesTheStorageAndKeepsNothingOfTheOldPicture)
{
    BmpSpec full;
    full.width = 6, full.height = 4, full.depth = 24;
    full.pixelData = PackDibRows(6, 4, 24, std::vector<uint32_t>(24, 0x123456));
    const std::string oldPicture = folder.write("old.bmp", MakeBmp(full));
    BmpSpec small;
    small.width = 4, small.height = 3, small.depth = 24;
    small.pixelData = PackDibRows(4, 3, 24, std::vector<uint32_t>(12, 0x654321));
    BmpSpec odd = small;
    odd.depth = 30000;
    // A 4x3 screen with no colour table, followed directly by the trailer: the size is known but
    // no image comes.
    const Bytes gifWithoutImage = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 3, 0, 0, 0, 0, ';'};
    // The frame header gives 8-bit samples, height 3, width 4 and one component, and the end
    // marker follows without a scan.
    const Bytes jpegWithoutScan = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 3, 0, 4, 1, 1, 0x11, 0, 0xFF, 0xD9};
    struct Case {
        const char* name;
        Bytes file;
    };
    // The cut BMP keeps one of its three rows, as 4 pixels of 24 bits take exactly 12 bytes.
    const Case cases[] = {
        {"short.bmp", Prefix(MakeBmp(small), 54 + 12)},
        {"odd.bmp", MakeBmp(odd)},
        {"short.tga", Concat({TgaHeader(10, 4, 3, 24, 0x20), Bytes{0x80, 1, 1, 1}})},
        {"empty.gif", gifWithoutImage},
        {"empty.jpg", jpegWithoutScan},
    };
    for (const Case& c : cases) {
        ImageList list;
        LoadImage(oldPicture, list);
        ASSERT_EQ(list->pixels.size(), 24u);
        // Shrinking a vector from 24 to 12 elements keeps its buffer, so an unchanged address
        // shows that the decoder resized the old storage instead of replacing it.
        const uint32_t* const storage = list->pixels.data();
        LoadImage(folder.write(c.name, c.file), list);
        EXPECT_FALSE(list->invalid) << c.name;
        EXPECT_EQ(list->pixels.size(), 12u) << c.name;
        EXPECT_EQ(list->pixels.data(), storage) << c.name;
        for (uint32_t pixel : list->pixels)
            EXPECT_NE(pixel, 0x123456u) << c.name;
    }
}

} // namespace
