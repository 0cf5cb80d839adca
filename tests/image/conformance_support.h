// Conformance checks against the peer corpus (real files from other projects' decoder suites, with
// reference decodes): where it is, reading MANIFEST.tsv, loading the reference PNGs with QImage, and the
// comparison rules of the corpus README, applied to the list a decoder produced. The decoder under test
// never sees Qt; only the references are read with it.
//
// The corpus is not part of the repository. ZEB_CONFORMANCE_DIR names its folder at run time; unset, the
// folder "shared/conformance" beside the source tree is used when it is there. Without a corpus the tests
// that need it skip, each with one line saying where to put it (SKIP_WITHOUT_CONFORMANCE_CORPUS). Test
// names must not depend on the corpus: CTest lists them when the tests are built, and the corpus is
// looked up when they run. So a test covers a format and checks every row of it in turn.
//
// Use, one test file per decoder family:
//
//     const ConformanceRules& Rules() {
//         static const ConformanceRules rules = [] {
//             ConformanceRules r;
//             r.transparent = [](const imageData&, uint32_t pixel) { return (pixel >> 24) == 0; }; // or leave empty
//             r.exceptions = {{"gif/some_file.gif", {"error-picture", "why our decoder differs"}}};
//             return r;
//         }();
//         return rules;
//     }
//     TEST(GifConformance, FollowsManifest) {
//         SKIP_WITHOUT_CONFORMANCE_CORPUS();
//         const std::vector<ManifestRow> rows = ManifestRows({"gif"});
//         ASSERT_FALSE(rows.empty());
//         for (const ManifestRow& row : rows) {
//             ImageUnitsScope units; // fresh units for each file
//             const ConformanceVerdict verdict = CheckConformanceRow(row, Rules(), DecodeWithLoadImage);
//             EXPECT_TRUE(verdict.passed) << verdict.message;
//         }
//     }
//
// DecodeWithLoadImage goes through LoadImage (dispatch by extension); pass another callback to call a
// decoder directly (for example DecodeJPEG on a ".jpeg" file). For lossy formats set maxMeanDifference;
// a "<file>.ref-nosmooth.png" is then preferred to "<file>.ref.png" when it exists. compareArea limits
// the pixel comparison to a rectangle (GIF frames smaller than the screen).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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

struct ConformanceCorpus {
    std::string folder;  // ending with '/'; empty when there is no corpus
    std::string missing; // without a corpus: one line saying where to put it or which variable to set
};

// The corpus named by variable (the value of ZEB_CONFORMANCE_DIR, nullptr when unset; empty counts as
// unset), else the one at defaultFolder. A folder holds the corpus when it holds MANIFEST.tsv.
ConformanceCorpus LocateConformanceCorpus(const char* variable, const std::string& defaultFolder);

// The corpus of this run, located once from the environment.
const ConformanceCorpus& TheConformanceCorpus();

// The corpus folder, ending with '/'; empty when there is no corpus.
std::string ConformanceFolder();

// Ends the test as skipped, with its one line, when there is no corpus.
#define SKIP_WITHOUT_CONFORMANCE_CORPUS()                                                                  \
    do {                                                                                                   \
        if (ConformanceFolder().empty())                                                                   \
            GTEST_SKIP() << TheConformanceCorpus().missing;                                                \
    } while (false)

// Every manifest row whose format is one of formats (all rows when formats is empty). Empty when the
// manifest cannot be read.
std::vector<ManifestRow> ManifestRows(const std::vector<std::string>& formats);

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // 4 bytes per pixel, rows from the top, alpha not premultiplied
};

// Loads a PNG (or anything QImage reads) as 8-bit RGBA; false when it cannot be read.
bool LoadReferenceImage(const std::string& path, RgbaImage& image);

// Where our decoders' rules and the manifest disagree: the outcome our rules give instead, and why.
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

using ConformanceDecoder = std::function<ImageList(const std::string& path)>;

// LoadImage on a new list.
ImageList DecodeWithLoadImage(const std::string& path);

// Decodes the row's file with decode and checks the outcome against the manifest (or the exception).
// Every record of the list must also hold exactly width * height pixels.
ConformanceVerdict CheckConformanceRow(const ManifestRow& row, const ConformanceRules& rules,
                                       const ConformanceDecoder& decode);
