/*
 * Checks how a picture is scaled to fit an area, centred there and blended into a pixel buffer.
 * Helpers build a picture, draw it over a whole buffer and read back single pixels; drawPlainly
 * works out the expected bytes by a slow, separate route, and the random tests demand equality to
 * the last bit. Further tests compare one draw with another, inside a larger buffer and in bands
 * of rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "app/core/DrawImage.h"

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;

// pixels holds w * h values row by row, 0xRRGGBB each. The name must not be empty, or only the
// fill colour would be drawn.
imageData picture(int32_t w, int32_t h, std::vector<uint32_t> pixels)
{
    imageData p;
    p.name = "picture.bmp";
    p.width = w;
    p.height = h;
    p.pixels.assign(pixels.begin(), pixels.end());
    return p;
}

// The buffer starts at zero and DrawImage leaves the fourth byte alone, so pixelAt gives plain
// 0xRRGGBB values for these results.
std::vector<uint8_t> draw(const imageData* list, int32_t aw, int32_t ah, uint32_t fill = kWhite)
{
    std::vector<uint8_t> buffer(size_t(aw) * size_t(ah) * 4, 0);
    DrawImage(list, 0, 0, aw, ah, fill, buffer.data(), aw, 4);
    return buffer;
}

uint32_t pixelAt(const std::vector<uint8_t>& buffer, int32_t aw, int32_t x, int32_t y)
{
    const uint8_t* p = &buffer[(size_t(y) * size_t(aw) + size_t(x)) * 4];
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The drawing rule written out step by step, one pixel at a time, to check the fast version against.
std::vector<uint8_t> drawPlainly(const imageData& pic, int32_t aw, int32_t ah)
{
    std::vector<uint8_t> buffer(size_t(aw) * size_t(ah) * 4, 0);
    for (size_t i = 0; i < buffer.size(); i += 4)
        buffer[i] = buffer[i + 1] = buffer[i + 2] = 255;
    const int64_t w = pic.width, h = pic.height;
    int64_t dw, dh;
    // The side that is relatively longer fills the area, a tie goes to the height, and the other
    // side is cut to a whole number: 100 x 50 into 200 x 200 compares 0.25 with 0.5, so dw = 200
    // and dh = 50 * 200 / 100 = 100.
    if (double(h) / ah >= double(w) / aw) {
        dh = ah;
        dw = w * ah / h;
    } else {
        dw = aw;
        dh = h * aw / w;
    }
    const int64_t ox = (aw - dw) / 2, oy = (ah - dh) / 2;
    auto comp = [&](int64_t x, int64_t y, int shift) { return double((pic.pixels[size_t(y * w + x)] >> shift) & 0xFF); };
    for (int64_t v = 0; v < dh; ++v) {
        for (int64_t u = 0; u < dw; ++u) {
            // Position in the source, whose fraction weighs the two neighbours: 50 rows drawn as
            // 100 put v = 3 at 1.5, halfway between rows 1 and 2.
            const double fy = double(h * v) / double(dh), fx = double(w * u) / double(dw);
            const double ty = fy - std::floor(fy), tx = fx - std::floor(fx);
            int64_t y0 = int64_t(std::floor(fy)), y1 = ty > 0 ? y0 + 1 : y0;
            int64_t x0 = int64_t(std::floor(fx)), x1 = tx > 0 ? x0 + 1 : x0;
            // The last drawn pixels can point past the edge: 50 rows drawn as 100 put v = 99 at
            // 49.5, so y1 becomes 50 and is pulled back to 49.
            y0 = std::min(y0, h - 1), y1 = std::min(y1, h - 1), x0 = std::min(x0, w - 1), x1 = std::min(x1, w - 1);
            for (int shift = 0; shift <= 16; shift += 8) {
                // Rounding happens after the vertical blend and again after the horizontal one.
                // Blending in one go could differ by one, and the tests compare bytes exactly.
                const double c0 = std::nearbyint((1 - ty) * comp(x0, y0, shift) + ty * comp(x0, y1, shift));
                const double c1 = std::nearbyint((1 - ty) * comp(x1, y0, shift) + ty * comp(x1, y1, shift));
                buffer[size_t(((oy + v) * aw + ox + u) * 4 + shift / 8)] = uint8_t(std::nearbyint((1 - tx) * c0 + tx * c1));
            }
        }
    }
    return buffer;
}
} // namespace

TEST(DrawImage, WidePictureIsEnlargedAndCentredVertically)
{
    // 100 x 50 into 200 x 200: drawn 200 x 100, starting 50 rows down.
    std::vector<uint32_t> red(100 * 50, 0xFF0000);
    const imageData pic = picture(100, 50, red);
    const auto buffer = draw(&pic, 200, 200);
    EXPECT_EQ(pixelAt(buffer, 200, 0, 49), 0xFFFFFFu);
    EXPECT_EQ(pixelAt(buffer, 200, 0, 50), 0xFF0000u);
    EXPECT_EQ(pixelAt(buffer, 200, 199, 149), 0xFF0000u);
    EXPECT_EQ(pixelAt(buffer, 200, 199, 150), 0xFFFFFFu);
}

TEST(DrawImage, PlacementFollowsTheFitRule)
{
    struct Row {
        const char* name;
        int32_t w, h, aw, ah;
        DrawnPlacement expected;
    } rows[] = {
        {"square into square ties to height", 7, 7, 50, 50, {50, 50, 0, 0}},
        {"tall picture", 10, 40, 100, 100, {25, 100, 37, 0}},
        {"one pixel fills the area", 1, 1, 196, 196, {196, 196, 0, 0}},
        {"thin line draws nothing", 1000, 1, 196, 196, {196, 0, 0, 98}},
    };
    for (const Row& row : rows) {
        const DrawnPlacement p = FitPicture(row.w, row.h, row.aw, row.ah);
        EXPECT_EQ(p.width, row.expected.width) << row.name;
        EXPECT_EQ(p.height, row.expected.height) << row.name;
        EXPECT_EQ(p.offsetX, row.expected.offsetX) << row.name;
        EXPECT_EQ(p.offsetY, row.expected.offsetY) << row.name;
    }
}

TEST(DrawImage, NothingIsDrawnWithoutANameOrIntoAnEmptyArea)
{
    imageData pic = picture(1, 1, {0x123456});
    EXPECT_EQ(pixelAt(draw(&pic, 4, 4), 4, 1, 1), 0x123456u);
    pic.name.clear();
    EXPECT_EQ(pixelAt(draw(&pic, 4, 4, 0x0000FF), 4, 1, 1), 0xFF0000u); // fill colour red, stored as B,G,R

    // The buffer is exactly 2 x 2 pixels. Its bytes all staying 7 shows that not even the fill
    // colour is written for an empty area.
    std::vector<uint8_t> buffer(16, 7);
    DrawImage(&pic, 2, 0, 2, 2, kWhite, buffer.data(), 2, 4); // zero width
    DrawImage(&pic, 0, 2, 2, 1, kWhite, buffer.data(), 2, 4); // negative height
    EXPECT_EQ(buffer, std::vector<uint8_t>(16, 7));
}

TEST(DrawImage, FourthByteIsLeftAlone)
{
    const imageData pic = picture(2, 2, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000});
    std::vector<uint8_t> buffer(3 * 3 * 4, 0xAB);
    DrawImage(&pic, 0, 0, 3, 3, kWhite, buffer.data(), 3, 4);
    for (size_t i = 3; i < buffer.size(); i += 4)
        EXPECT_EQ(buffer[i], 0xAB);
    EXPECT_EQ(pixelAt(buffer, 3, 1, 1) & 0xFFFFFF, 0u); // source top byte plays no part
}

TEST(DrawImage, MatchesTheStepByStepRuleOnRandomPictures)
{
    // A fixed seed gives the same pictures on each run, so a failure can be repeated. Sizes start
    // at 1, as drawPlainly divides by them.
    std::mt19937 random(42);
    for (int round = 0; round < 60; ++round) {
        const int32_t w = 1 + int32_t(random() % 40), h = 1 + int32_t(random() % 40);
        const int32_t aw = 1 + int32_t(random() % 90), ah = 1 + int32_t(random() % 90);
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        for (uint32_t& p : pixels)
            p = random();
        const imageData pic = picture(w, h, pixels);
        ASSERT_EQ(draw(&pic, aw, ah), drawPlainly(pic, aw, ah)) << w << "x" << h << " into " << aw << "x" << ah;
    }
}

// Wider than one blended piece of a row (256 pixels), enlarged and reduced, to reach the piece seams.
TEST(DrawImage, MatchesTheStepByStepRuleOnWideAreas)
{
    std::mt19937 random(7);
    // 700 columns cross the seams at 256 and 512, 1100 columns are reduced to 600, and 513 drawn
    // at 513 leaves a last piece of a single pixel.
    const struct {
        int32_t w, h, aw, ah;
    } sizes[] = {{13, 3, 700, 200}, {1100, 40, 600, 300}, {513, 257, 513, 300}};
    for (const auto& s : sizes) {
        std::vector<uint32_t> pixels(size_t(s.w) * size_t(s.h));
        for (uint32_t& p : pixels)
            p = random();
        const imageData pic = picture(s.w, s.h, pixels);
        ASSERT_EQ(draw(&pic, s.aw, s.ah), drawPlainly(pic, s.aw, s.ah)) << s.w << "x" << s.h << " into " << s.aw
                                                                         << "x" << s.ah;
    }
}

// Into a rectangle inside a larger buffer: the rectangle as drawn on its own, everything around it untouched.
TEST(DrawImage, DrawsOnlyInsideItsRectangle)
{
    const imageData pic = picture(3, 2, {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203});
    constexpr int32_t kBufferWidth = 40, kBufferHeight = 30, kLeft = 5, kTop = 7, kWidth = 21, kHeight = 17;
    std::vector<uint8_t> buffer(size_t(kBufferWidth) * kBufferHeight * 4, 0x5A);
    DrawImage(&pic, kLeft, kTop, kLeft + kWidth, kTop + kHeight, kWhite, buffer.data(), kBufferWidth, 4);
    const auto alone = draw(&pic, kWidth, kHeight);
    for (int32_t y = 0; y < kBufferHeight; ++y) {
        for (int32_t x = 0; x < kBufferWidth; ++x) {
            const bool inside = x >= kLeft && x < kLeft + kWidth && y >= kTop && y < kTop + kHeight;
            // alone has 0 in its fourth bytes, so adding 5A there gives what the larger buffer
            // must still hold.
            const uint32_t expected =
                inside ? (pixelAt(alone, kWidth, x - kLeft, y - kTop) | 0x5A000000u) : 0x5A5A5A5Au;
            ASSERT_EQ(pixelAt(buffer, kBufferWidth, x, y), expected) << x << "," << y;
        }
    }
}

// Bands of rows, each into a buffer of its own, put together give what DrawImage draws, whatever the band
// height: one row, bands that end inside the picture or its margins, a last band cut short, more than all.
TEST(FittedPicture, BandsOfRowsAddUpToTheWholeDraw)
{
    std::mt19937 random(3);
    std::vector<uint32_t> pixels(9 * 4);
    for (uint32_t& p : pixels)
        p = random();
    const imageData pic = picture(9, 4, pixels);
    constexpr int32_t kWidth = 300, kHeight = 130;
    const auto whole = draw(&pic, kWidth, kHeight);
    const FittedPicture fitted(&pic, kWidth, kHeight);
    for (const int32_t band : {1, 7, 33, 64, kHeight, kHeight + 5}) {
        std::vector<uint8_t> joined;
        for (int32_t y = 0; y < kHeight; y += band) {
            // Sized for the full band even when fewer rows remain, so that writing past the area
            // lands in zeros and is seen.
            std::vector<uint8_t> part(size_t(kWidth) * size_t(band) * 4, 0);
            fitted.drawRows(y, band, kWhite, part.data(), kWidth, 4);
            // With bands of 7 the last one starts at row 126 and has min(7, 130 - 126) = 4 rows.
            const int32_t rows = std::min(band, kHeight - y);
            for (size_t i = size_t(kWidth) * size_t(rows) * 4; i < part.size(); ++i)
                ASSERT_EQ(part[i], 0) << "row past the area written, band " << band;
            joined.insert(joined.end(), part.begin(), part.begin() + ptrdiff_t(kWidth) * rows * 4);
        }
        EXPECT_EQ(joined, whole) << "bands of " << band;
    }
}
