// Every GIF and JPEG file of the conformance corpus, loaded as the program loads pictures
// (LoadImage, so the extension decides), gives what the manifest says: GIF pixels exactly with
// binary transparency inside the first frame's rectangle, JPEG pixels within the corpus' tolerance
// (a mean channel difference of at most 8), and the error picture, the empty record or a picture of
// the header's size where the manifest expects them. Where our decoders' rules and the manifest
// disagree, our rules win: see the exceptions below, each with its reason.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "image/conformance_support.h"
#include "image/image_units_support.h"

namespace {

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first image's rectangle, from its image descriptor (the decoder lays it out from the top left
// corner; the references are compared inside it where the notes ask for that).
bool FirstFrameArea(const ManifestRow& row, int& x, int& y, int& width, int& height)
{
    if (row.notes.find("compare only inside the frame0 rectangle") == std::string::npos)
        return false;
    const std::vector<uint8_t> gif = FileBytes(ConformanceFolder() + row.file);
    if (gif.size() < 13)
        return false;
    size_t at = 13 + ((gif[10] & 0x80) ? size_t(3) << ((gif[10] & 7) + 1) : 0);
    while (at < gif.size()) {
        if (gif[at] == ',' && at + 9 <= gif.size()) {
            const auto u16 = [&](size_t i) { return int(gif[i] | gif[i + 1] << 8); };
            x = u16(at + 1);
            y = u16(at + 3);
            width = u16(at + 5);
            height = u16(at + 7);
            return true;
        }
        if (gif[at] != '!' || at + 2 >= gif.size())
            return false;
        at += 2;
        while (at < gif.size() && gif[at] != 0)
            at += size_t(gif[at]) + 1;
        ++at;
    }
    return false;
}

const ConformanceRules& GifRules()
{
    static const ConformanceRules rules = [] {
        ConformanceRules r;
        // With a transparent colour (bitsPerPixel 32) it carries 0 in the top byte, opaque pixels 255.
        r.transparent = [](const imageData& record, uint32_t pixel) {
            return record.bitsPerPixel == 32 && (pixel >> 24) == 0;
        };
        r.compareArea = FirstFrameArea;
        return r;
    }();
    return rules;
}

const ConformanceRules& JpegRules()
{
    static const ConformanceRules rules = [] {
        ConformanceRules r;
        // Our integer transform is approximate and chroma is repeated: the corpus' tolerance.
        r.maxMeanDifference = 8;
        r.exceptions = {
            {"jpeg/wuffs_peacock.default.truncated.jpeg",
             {"nothing", "the extension .jpeg is not dispatched, so the record stays empty; the manifest's "
                         "\"partial\" describes DecodeJPEG itself on the cut data"}},
        };
        return r;
    }();
    return rules;
}

// Rows whose manifest size has a height of 0 are checked by the corpus README's own words below.
bool ZeroHeightRow(const ManifestRow& row) { return row.expected == "decode-differs" && row.height == 0; }

std::vector<ManifestRow> Rows(const std::string& format, bool zeroHeight)
{
    std::vector<ManifestRow> rows;
    for (const ManifestRow& row : ManifestRows({format}))
        if (ZeroHeightRow(row) == zeroHeight)
            rows.push_back(row);
    return rows;
}

// Each file of the format but the zero-height ones, with fresh units; the corpus must list some.
void ExpectEveryRowFollowsManifest(const std::string& format, const ConformanceRules& rules)
{
    const std::vector<ManifestRow> rows = Rows(format, false);
    ASSERT_FALSE(rows.empty()) << "the manifest lists no " << format << " file";
    for (const ManifestRow& row : rows) {
        ImageUnitsScope units;
        const ConformanceVerdict verdict = CheckConformanceRow(row, rules, DecodeWithLoadImage);
        EXPECT_TRUE(verdict.passed) << verdict.message;
    }
}

} // namespace

TEST(GifConformance, FollowsManifest)
{
    SKIP_WITHOUT_CONFORMANCE_CORPUS();
    ExpectEveryRowFollowsManifest("gif", GifRules());
}

TEST(JpegConformance, FollowsManifest)
{
    SKIP_WITHOUT_CONFORMANCE_CORPUS();
    ExpectEveryRowFollowsManifest("jpeg", JpegRules());
}

// "decode-differs" with a height of 0 in the manifest: the README asks for a decoded record (not the
// error picture, width above 0) of the manifest's size; the height stays 0 and no pixel is held.
TEST(GifJpegConformance, ZeroHeightPicturesKeepTheirWidth)
{
    SKIP_WITHOUT_CONFORMANCE_CORPUS();
    ImageUnitsScope units;
    std::vector<ManifestRow> rows = Rows("gif", true);
    const std::vector<ManifestRow> jpeg = Rows("jpeg", true);
    rows.insert(rows.end(), jpeg.begin(), jpeg.end());
    ASSERT_EQ(rows.size(), 2u);
    for (const ManifestRow& row : rows) {
        const ImageList list = DecodeWithLoadImage(ConformanceFolder() + row.file);
        ASSERT_NE(list.first(), nullptr) << row.file;
        EXPECT_FALSE(list->invalid) << row.file;
        EXPECT_EQ(list->width, row.width) << row.file;
        EXPECT_EQ(list->height, 0) << row.file;
        EXPECT_TRUE(list->pixels.empty()) << row.file;
    }
}

TEST(GifJpegConformance, ExceptionsNameFilesTheManifestExpectsOtherwise)
{
    SKIP_WITHOUT_CONFORMANCE_CORPUS();
    std::map<std::string, std::string> manifest;
    for (const ManifestRow& row : ManifestRows({"gif", "jpeg"}))
        manifest[row.file] = row.expected;
    EXPECT_EQ(manifest.size(), 151u + 93u);
    for (const ConformanceRules* rules : {&GifRules(), &JpegRules()}) {
        for (const auto& [file, exception] : rules->exceptions) {
            ASSERT_TRUE(manifest.count(file)) << file;
            EXPECT_NE(manifest[file], exception.expected) << file << " no longer needs an exception";
        }
    }
}
