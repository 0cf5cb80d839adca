// The shared conformance corpus for the BMP, ICO, CUR, ANI, PCX and TGA decoders, decoded through
// LoadImage exactly as the program loads a question's picture.
#include <gtest/gtest.h>

#include "conformance_support.h"

namespace {

const std::vector<std::string> kFormats = {"bmp", "ico", "cur", "ani", "pcx", "tga"};

// Icons, cursors and animated cursors mark a transparent pixel (mask bit 1) in bits 24-31; the other
// formats carry no transparency that the corpus compares.
bool IconTransparent(const imageData&, uint32_t pixel) { return (pixel >> 24) != 0; }

const ConformanceRules& RulesFor(const std::string& format)
{
    // 32-bit icon pictures: our decoders take transparency from the AND mask and drop the picture's own
    // alpha byte; the reference follows the alpha byte. Where the two disagree, only colours compare.
    static const std::map<std::string, ConformanceException> exceptions = {
        {"ico/imagers_bmp-32bpp-conflicting-and-mask.ico",
         {"decode-rgb", "32-bit picture whose AND mask disagrees with its alpha; transparency comes from the mask"}},
        {"ani/kde_test.ani",
         {"decode-rgb", "32-bit frames with alpha 1 where the AND mask is set; transparency comes from the mask"}},
    };
    static const ConformanceRules icons = [] {
        ConformanceRules rules;
        rules.transparent = IconTransparent;
        rules.exceptions = exceptions;
        return rules;
    }();
    static const ConformanceRules plain = [] {
        ConformanceRules rules;
        rules.exceptions = exceptions;
        return rules;
    }();
    return format == "ico" || format == "cur" || format == "ani" ? icons : plain;
}

class BitmapFamilyConformance : public ::testing::TestWithParam<ManifestRow> {
protected:
    ImageUnitsScope units;
};

TEST_P(BitmapFamilyConformance, FollowsManifest)
{
    const ManifestRow& row = GetParam();
    const ConformanceVerdict verdict = CheckConformanceRow(row, RulesFor(row.format), DecodeWithLoadImage);
    EXPECT_TRUE(verdict.passed) << verdict.message;
}

INSTANTIATE_TEST_SUITE_P(Corpus, BitmapFamilyConformance, ::testing::ValuesIn(ManifestRows(kFormats)),
                         ManifestRowName);

// A missing or moved corpus must fail loudly rather than leave the suite above empty.
TEST(BitmapFamilyCorpus, ManifestListsEveryFormat)
{
    for (const std::string& format : kFormats) {
        EXPECT_FALSE(ManifestRows({format}).empty()) << format;
    }
}

} // namespace
