// Every GIF and JPEG file of the conformance corpus, loaded as the program loads pictures
// (LoadImage, so the extension decides), gives what the manifest says: GIF pixels exactly with
// binary transparency, JPEG pixels within the corpus' tolerance, and the error picture, the empty
// record or a picture of the header's size where the manifest expects them. Where the documents
// and the manifest disagree, the documents win: see kExceptions.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "image/fwkImage.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageJPG.h"
#include "image/jpeg_gif_conformance_support.h"

using namespace conformance_gifjpeg;

namespace {

// Files whose outcome by the documents differs from the manifest, with the reason.
const std::map<std::string, std::pair<std::string, std::string>> kExceptions = {
    {"jpeg/wuffs_peacock.default.truncated.jpeg",
     {"nothing", "the extension .jpeg is not dispatched, so the record stays empty (the manifest's \"partial\" "
                 "is about what DecodeJPEG itself does with the cut data)"}},
};

struct Loaded {
    int32_t width = 0, height = 0;
    bool invalid = false;
    uint8_t bitsPerPixel = 0;
    std::vector<uint32_t> pixels;
};

Loaded Load(const std::string& path)
{
    static const bool started = [] {
        StartImageJPG();
        StartImageGIF();
        return true;
    }();
    (void)started;
    imageData* list = nullptr;
    LoadImage(path, list);
    Loaded loaded;
    if (list) {
        loaded = {list->width, list->height, list->invalid, list->bitsPerPixel, list->pixels};
        FreeImage(list);
    }
    return loaded;
}

// The first image's rectangle, from its image descriptor; the whole screen when there is none.
struct Rectangle {
    int left = 0, top = 0, width = 0, height = 0;
};
Rectangle FirstFrame(const std::vector<uint8_t>& gif, int screenWidth, int screenHeight)
{
    Rectangle frame{0, 0, screenWidth, screenHeight};
    if (gif.size() < 13)
        return frame;
    size_t at = 13 + ((gif[10] & 0x80) ? size_t(3) << ((gif[10] & 7) + 1) : 0);
    while (at < gif.size()) {
        if (gif[at] == ',' && at + 9 <= gif.size()) {
            auto u16 = [&](size_t i) { return int(gif[i] | gif[i + 1] << 8); };
            return {u16(at + 1), u16(at + 3), u16(at + 5), u16(at + 7)};
        }
        if (gif[at] != '!' || at + 2 >= gif.size())
            break;
        at += 2;
        while (at < gif.size() && gif[at] != 0)
            at += size_t(gif[at]) + 1;
        ++at;
    }
    return frame;
}

std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void CheckGifPixels(const Row& row, const Loaded& loaded)
{
    const Rgba reference = ReadPng(Folder() + row.file + ".ref.png");
    ASSERT_EQ(reference.width, loaded.width);
    ASSERT_EQ(reference.height, loaded.height);
    Rectangle area{0, 0, loaded.width, loaded.height};
    if (row.notes.find("compare only inside the frame0 rectangle") != std::string::npos)
        area = FirstFrame(Bytes(Folder() + row.file), loaded.width, loaded.height);
    for (int y = area.top; y < std::min(area.top + area.height, loaded.height); ++y) {
        for (int x = area.left; x < std::min(area.left + area.width, loaded.width); ++x) {
            const uint32_t expected = reference.pixels[size_t(y * loaded.width + x)];
            const uint32_t actual = loaded.pixels[size_t(y * loaded.width + x)];
            // Transparency: with a transparent colour, the top byte is 0 for it and 255 otherwise.
            const bool opaque = loaded.bitsPerPixel != 32 || (actual >> 24) != 0;
            ASSERT_EQ(opaque, (expected >> 24) != 0) << "pixel " << x << ", " << y;
            if (opaque) {
                ASSERT_EQ(actual & 0xFFFFFF, expected & 0xFFFFFF) << "pixel " << x << ", " << y;
            }
        }
    }
}

void CheckJpegPixels(const Row& row, const Loaded& loaded)
{
    // Chroma is repeated, not smoothed: the reference with the same repetition where there is one.
    Rgba reference = ReadPng(Folder() + row.file + ".ref-nosmooth.png");
    if (reference.width == 0)
        reference = ReadPng(Folder() + row.file + ".ref.png");
    ASSERT_EQ(reference.width, loaded.width);
    ASSERT_EQ(reference.height, loaded.height);
    double sum = 0;
    for (size_t i = 0; i < reference.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            sum += std::abs(int((reference.pixels[i] >> shift) & 255) - int((loaded.pixels[i] >> shift) & 255));
    const double mean = sum / (3.0 * double(reference.pixels.size()));
    EXPECT_LE(mean, 8.0) << "mean difference per channel";
}

} // namespace

TEST(ConformanceGifJpeg, EveryFileGivesWhatTheManifestSays)
{
    int checked = 0;
    std::map<std::string, int> outcomes;
    for (const Row& row : ReadManifest()) {
        if (row.format != "gif" && row.format != "jpeg")
            continue;
        SCOPED_TRACE(row.file);
        std::string expected = row.expected;
        if (const auto exception = kExceptions.find(row.file); exception != kExceptions.end())
            expected = exception->second.first;
        const Loaded loaded = Load(Folder() + row.file);
        ++checked;
        ++outcomes[expected];
        ASSERT_EQ(loaded.pixels.size(), size_t(std::max(0, loaded.width)) * size_t(std::max(0, loaded.height)));
        if (expected == "decode") {
            ASSERT_FALSE(loaded.invalid);
            ASSERT_EQ(loaded.width, row.width);
            ASSERT_EQ(loaded.height, row.height);
            if (row.format == "gif")
                CheckGifPixels(row, loaded);
            else
                CheckJpegPixels(row, loaded);
        } else if (expected == "decode-differs") {
            EXPECT_FALSE(loaded.invalid);
            EXPECT_GT(loaded.width, 0);
            if (row.width >= 0 && row.height >= 0) {
                EXPECT_EQ(loaded.width, row.width);
                EXPECT_EQ(loaded.height, row.height);
            }
        } else if (expected == "error-picture") {
            EXPECT_TRUE(loaded.invalid);
            EXPECT_EQ(loaded.width, 16);
            EXPECT_EQ(loaded.height, 16);
        } else if (expected == "nothing") {
            EXPECT_LE(loaded.width, 0);
            EXPECT_FALSE(loaded.invalid);
        } else if (expected == "partial") {
            const bool errorPicture = loaded.invalid && loaded.width == 16 && loaded.height == 16;
            const bool headerSize = !loaded.invalid && loaded.width == row.width && loaded.height == row.height;
            EXPECT_TRUE(errorPicture || headerSize) << loaded.width << " x " << loaded.height;
        } else {
            ADD_FAILURE() << "unknown expectation " << expected;
        }
    }
    EXPECT_EQ(checked, 151 + 93);
    EXPECT_GT(outcomes["decode"], 100);
}

TEST(ConformanceGifJpeg, ExceptionsNameFilesOfTheManifest)
{
    std::map<std::string, std::string> manifest;
    for (const Row& row : ReadManifest())
        manifest[row.file] = row.expected;
    for (const auto& [file, exception] : kExceptions) {
        ASSERT_TRUE(manifest.count(file)) << file;
        EXPECT_NE(manifest[file], exception.first) << file << " no longer needs an exception";
    }
}
