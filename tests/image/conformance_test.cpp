// The peer conformance corpus for the BMP, ICO, CUR, ANI, PCX and TGA decoders, decoded through
// LoadImage exactly as the program loads a question's picture.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "conformance_support.h"
#include "image_builder_support.h"
#include "image_units_support.h"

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

class BitmapFamilyConformance : public ::testing::TestWithParam<std::string> {};

// Each file of the format, with fresh units. An empty list means the corpus lacks the format: a moved
// or partial corpus fails loudly rather than passing on nothing.
TEST_P(BitmapFamilyConformance, FollowsManifest)
{
    SKIP_WITHOUT_CONFORMANCE_CORPUS();
    const std::vector<ManifestRow> rows = ManifestRows({GetParam()});
    ASSERT_FALSE(rows.empty()) << "the manifest lists no " << GetParam() << " file";
    for (const ManifestRow& row : rows) {
        ImageUnitsScope units;
        const ConformanceVerdict verdict = CheckConformanceRow(row, RulesFor(row.format), DecodeWithLoadImage);
        EXPECT_TRUE(verdict.passed) << verdict.message;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, BitmapFamilyConformance, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Where the corpus is decides whether the tests above check anything, so it is checked without one.
// A variable that is set wins even when it names no corpus: a run asked to go without one must not
// quietly use the default.
TEST(ConformanceCorpus, TakenFromTheVariableElseBesideTheSources)
{
    PictureFolder folder;
    // Located folders come back with links resolved.
    const std::string base = std::filesystem::canonical(folder.path()).string() + "/";
    const std::string fallback = base + "shared/conformance";
    const std::string chosen = base + "chosen";
    const std::string chosenSlash = chosen + "/";
    const std::string empty = base + "empty";
    std::filesystem::create_directories(fallback);
    std::filesystem::create_directories(chosen);
    std::filesystem::create_directories(empty);
    folder.write("shared/conformance/MANIFEST.tsv", Bytes{'f', '\n'});
    folder.write("chosen/MANIFEST.tsv", Bytes{'f', '\n'});
    const struct {
        const char* variable;
        std::string defaultFolder;
        std::string folder; // empty: no corpus
        std::string namedInMessage;
    } cases[] = {
        {nullptr, fallback, fallback + "/", {}},
        {"", fallback, fallback + "/", {}},
        {chosen.c_str(), fallback, chosen + "/", {}},
        {chosenSlash.c_str(), fallback, chosenSlash, {}},
        {empty.c_str(), fallback, {}, empty + "/"},
        {nullptr, base + "missing", {}, base + "missing/"},
        {"", empty, {}, empty + "/"},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.variable ? c.variable : "(unset)") + " / " + c.defaultFolder;
        const ConformanceCorpus corpus = LocateConformanceCorpus(c.variable, c.defaultFolder);
        EXPECT_EQ(corpus.folder, c.folder) << label;
        if (c.folder.empty()) {
            EXPECT_NE(corpus.missing.find(c.namedInMessage), std::string::npos) << label << ": " << corpus.missing;
            EXPECT_NE(corpus.missing.find("ZEB_CONFORMANCE_DIR"), std::string::npos) << corpus.missing;
            EXPECT_EQ(corpus.missing.find('\n'), std::string::npos) << "one line: " << corpus.missing;
        } else {
            EXPECT_EQ(corpus.missing, "") << label;
        }
    }
}

} // namespace
