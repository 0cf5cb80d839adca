// Conformance checks against the shared corpus (ZEB_SHARED_DIR/conformance): reading MANIFEST.tsv,
// loading the reference PNGs with QImage, and the comparison rules of the corpus README, applied to the
// list a decoder produced. The decoder under test never sees Qt; only the references are read with it.
//
// Use, one test file per decoder family:
//
//     const ConformanceRules& Rules() {
//         static const ConformanceRules rules = [] {
//             ConformanceRules r;
//             r.transparent = [](const imageData&, uint32_t pixel) { return (pixel >> 24) == 0; }; // or leave empty
//             r.exceptions = {{"gif/some_file.gif", {"error-picture", "why the documents differ"}}};
//             return r;
//         }();
//         return rules;
//     }
//     class GifConformance : public ::testing::TestWithParam<ManifestRow> {
//     protected:
//         ImageUnitsScope units; // starts the data file and image units for the test
//     };
//     TEST_P(GifConformance, FollowsManifest) {
//         const ConformanceVerdict verdict = CheckConformanceRow(GetParam(), Rules(), DecodeWithLoadImage);
//         EXPECT_TRUE(verdict.passed) << verdict.message;
//     }
//     INSTANTIATE_TEST_SUITE_P(Gif, GifConformance, ::testing::ValuesIn(ManifestRows({"gif"})), ManifestRowName);
//
// DecodeWithLoadImage goes through LoadImage (dispatch by extension); pass another callback to call a
// decoder directly (for example DecodeJPEG on a ".jpeg" file). For lossy formats set maxMeanDifference;
// a "<file>.ref-nosmooth.png" is then preferred to "<file>.ref.png" when it exists. compareArea limits
// the pixel comparison to a rectangle (GIF frames smaller than the screen).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/fwkImage.h"

struct ManifestRow {
    std::string file; // relative to the conformance folder, e.g. "bmp/bmpsuite_g_pal8.bmp"
    std::string format;
    int width = -1; // -1 where the manifest gives no number
    int height = -1;
    std::string variant;
    std::string expected; // decode, decode-differs, error-picture, nothing, partial
    std::string source;
    std::string licence;
    std::string notes;
};

// Prints a row as its file name in test output.
void PrintTo(const ManifestRow& row, std::ostream* os);

// The conformance folder, ending with '/'.
std::string ConformanceFolder();

// Every manifest row whose format is one of formats (all rows when formats is empty). Empty when the
// manifest cannot be read.
std::vector<ManifestRow> ManifestRows(const std::vector<std::string>& formats);

// A test name made of the row's file name (letters, digits and '_').
std::string ManifestRowName(const ::testing::TestParamInfo<ManifestRow>& info);

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // 4 bytes per pixel, rows from the top, alpha not premultiplied
};

// Loads a PNG (or anything QImage reads) as 8-bit RGBA; false when it cannot be read.
bool LoadReferenceImage(const std::string& path, RgbaImage& image);

// Where the documents and the manifest disagree: the outcome the documents give instead, and why.
// expected is one of the manifest's words, or "decode-rgb" (decode and compare RGB, but not alpha).
struct ConformanceException {
    std::string expected;
    std::string reason;
};

struct ConformanceRules {
    // Whether a decoded pixel is transparent; empty: alpha is not compared. Transparency is compared as
    // binary: reference alpha 0 against a transparent pixel.
    std::function<bool(const imageData& record, uint32_t pixel)> transparent;
    // 0: lossless rules (exact RGB, +-1 where the notes say "lowbit"). Above 0: the mean absolute
    // channel difference allowed (lossy formats).
    double maxMeanDifference = 0;
    // Optional rectangle the pixels are compared in; return false to compare the whole picture.
    std::function<bool(const ManifestRow& row, int& x, int& y, int& width, int& height)> compareArea;
    // Keyed by the manifest's file column.
    std::map<std::string, ConformanceException> exceptions;
};

struct ConformanceVerdict {
    bool passed = true;
    std::string expected; // the outcome checked (the manifest's, or the exception's)
    std::string message;  // what went wrong, for the test's output
};

using ConformanceDecoder = std::function<imageData*(const std::string& path)>;

// LoadImage on a new list; the caller releases the list with FreeImage.
imageData* DecodeWithLoadImage(const std::string& path);

// Decodes the row's file with decode and checks the outcome against the manifest (or the exception).
// Every record of the list must also hold exactly width * height pixels.
ConformanceVerdict CheckConformanceRow(const ManifestRow& row, const ConformanceRules& rules,
                                       const ConformanceDecoder& decode);

// Starts the units a decoder needs (data files on an empty temporary data folder, JPEG, GIF, image) and
// stops them again when it goes out of scope.
class ImageUnitsScope {
public:
    ImageUnitsScope();
    ~ImageUnitsScope();
    ImageUnitsScope(const ImageUnitsScope&) = delete;
    ImageUnitsScope& operator=(const ImageUnitsScope&) = delete;

private:
    std::string dataFolder_;
};
