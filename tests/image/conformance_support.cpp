/*
 * Checks decoders against a corpus of sample pictures and reports for a file whether the result
 * fits its manifest row. The corpus folder is located once and shared; the rows are read from the
 * manifest in it. A row then goes, with a set of rules and a decoder, to the check, which decodes
 * the file, verifies the pixel counts and judges the first record by the expected outcome. Only
 * "decode" and "decode-rgb" go on to compare pixels with a reference picture loaded through Qt.
 * Problems are passed along as text, and an empty text means none.
 */
#include "conformance_support.h"
#include "platform/PathPieces.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QImage>
#include <QString>

namespace {

// Gives one field more than there are tabs, keeping empty ones: "a", tab, tab, "b" yields three
// fields. The manifest columns are picked by position, so dropping an empty field would shift the
// rest.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Accepts digits only, and at most nine of them, so the largest value, 999999999, fits in an int.
// Anything else, including an empty field, becomes -1, which the row check treats as a size not
// given.
int NumberOrMinusOne(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return -1;
    return std::atoi(text.c_str());
}

// Describes the first record alone, for messages such as "16x16 invalid". A null pointer means the
// list is empty.
std::string Describe(const imageData* first)
{
    if (!first)
        return "no record";
    std::ostringstream out;
    out << first->width << "x" << first->height << (first->invalid ? " invalid" : "")
        << (first->loaded ? " loaded" : "");
    return out.str();
}

bool IsErrorPicture(const imageData* first)
{
    return first && first->invalid && first->width == 16 && first->height == 16 && first->pixels.size() == 256;
}

// Every record holds exactly width * height pixels (or none at all when empty).
std::string CheckRecordSizes(const imageData* list)
{
    int index = 1;
    for (const imageData* r = list; r; r = r->next, ++index) {
        // Multiplied in 64 bits, since a product such as 65536 * 65536 does not fit in an int. A
        // zero or negative dimension calls for no pixels.
        const int64_t expected = r->width > 0 && r->height > 0 ? int64_t(r->width) * r->height : 0;
        if (int64_t(r->pixels.size()) != expected) {
            std::ostringstream out;
            out << "record " << index << " is " << r->width << "x" << r->height << " but holds "
                << r->pixels.size() << " pixels";
            return out.str();
        }
    }
    return {};
}

// Returns an empty text on a match. With a positive maxMeanDifference colours are judged by their
// average over the picture, otherwise pixel by pixel. The pixel count must have been checked
// before, because pixels are indexed without a bounds check, and compareAlpha requires
// rules.transparent to be set.
std::string ComparePixels(const ManifestRow& row, const ConformanceRules& rules, const imageData& first,
                          bool compareAlpha)
{
    const std::string base = ConformanceFolder() + row.file;
    std::string referencePath = base + ".ref.png";
    // Rules with a mean tolerance prefer the "nosmooth" reference where there is one; exact
    // comparisons use the plain one.
    if (rules.maxMeanDifference > 0 && std::filesystem::exists(base + ".ref-nosmooth.png"))
        referencePath = base + ".ref-nosmooth.png";
    RgbaImage reference;
    if (!LoadReferenceImage(referencePath, reference))
        return "cannot read the reference " + referencePath;
    // Must come before the loops, which use the same coordinates in both pictures.
    if (reference.width != first.width || reference.height != first.height) {
        std::ostringstream out;
        out << "decoded " << first.width << "x" << first.height << ", reference " << reference.width << "x"
            << reference.height;
        return out.str();
    }
    int left = 0, top = 0, width = first.width, height = first.height;
    if (rules.compareArea && rules.compareArea(row, left, top, width, height)) {
        left = std::max(0, left);
        top = std::max(0, top);
        // Uses the left edge already clamped above: at left 6 in a picture 10 wide, a width of 8
        // becomes 4. An area that starts beyond the right edge gets a negative width, and the loop
        // does not run.
        width = std::min(width, first.width - left);
        height = std::min(height, first.height - top);
    }
    // Rows with this note may be off by 1 per channel. It has no effect when the mean is judged.
    const int tolerance = row.notes.find("lowbit") != std::string::npos ? 1 : 0;
    int64_t rgbMismatches = 0;
    int64_t alphaMismatches = 0;
    double differenceSum = 0;
    int64_t compared = 0;
    std::string firstMismatch;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            const uint32_t pixel = first.pixels[size_t(y) * size_t(first.width) + size_t(x)];
            const uint8_t* ref = reference.rgba.data() + (size_t(y) * size_t(reference.width) + size_t(x)) * 4;
            const int got[3] = {int((pixel >> 16) & 255), int((pixel >> 8) & 255), int(pixel & 255)};
            // compareAlpha is tested first, so an unset transparent function is not called.
            // Transparency is yes or no: a reference alpha of 128 counts as opaque.
            if (compareAlpha && rules.transparent(first, pixel) != (ref[3] == 0)) {
                // Counts each mismatch but keeps the text of the first one only, whether it
                // concerns transparency or colour.
                if (alphaMismatches++ == 0 && firstMismatch.empty()) {
                    std::ostringstream out;
                    out << "transparency differs at (" << x << "," << y << "): reference alpha " << int(ref[3])
                        << ", decoded top byte " << (pixel >> 24);
                    firstMismatch = out.str();
                }
            }
            // The colour under a fully transparent reference pixel has no visible meaning, so it
            // enters neither the mismatches nor the mean.
            if (ref[3] == 0)
                continue;
            ++compared;
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(got[c] - int(ref[c]));
                differenceSum += d;
                worst = std::max(worst, d);
            }
            // The worst channel decides, so a pixel counts once even if all three channels are
            // off.
            if (rules.maxMeanDifference <= 0 && worst > tolerance) {
                if (rgbMismatches++ == 0 && firstMismatch.empty()) {
                    std::ostringstream out;
                    out << "colour differs at (" << x << "," << y << "): decoded " << got[0] << "," << got[1] << ","
                        << got[2] << ", reference " << int(ref[0]) << "," << int(ref[1]) << "," << int(ref[2]);
                    firstMismatch = out.str();
                }
            }
        }
    }
    std::ostringstream out;
    // The second condition avoids a division by zero when the reference is transparent throughout
    // the compared area.
    if (rules.maxMeanDifference > 0 && compared > 0) {
        // Three channels per pixel: differences of 3, 0 and 9 in a single pixel give a mean of 4.
        const double mean = differenceSum / double(compared * 3);
        if (mean > rules.maxMeanDifference)
            out << "mean channel difference " << mean << " above " << rules.maxMeanDifference << "; ";
    }
    if (rgbMismatches > 0)
        out << rgbMismatches << " pixels differ in colour; ";
    if (alphaMismatches > 0)
        out << alphaMismatches << " pixels differ in transparency; ";
    if (out.tellp() > 0)
        out << firstMismatch;
    return out.str();
}

} // namespace

// Returns either the folder or a message saying why there is none. A variable that is null or
// empty counts as not set. If it is set but wrong, the default folder is not tried, so a mistyped
// path is reported instead of being replaced by another corpus.
ConformanceCorpus LocateConformanceCorpus(const char* variable, const std::string& defaultFolder)
{
    const bool named = variable && *variable;
    std::error_code error;
    const std::filesystem::path folder = named ? std::filesystem::path(variable) : std::filesystem::path(defaultFolder);
    // Accepts a path that does not exist, so the message can show it in resolved form. If
    // resolving fails, the path is used as given.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, error);
    const std::string text = WithTrailingSlash((error ? folder : resolved).string());
    if (std::filesystem::is_regular_file(text + "MANIFEST.tsv", error))
        return {text, {}};
    if (named)
        return {{}, "no conformance corpus in " + text + " (named by ZEB_CONFORMANCE_DIR): point the variable "
                    "at the folder that holds MANIFEST.tsv"};
    return {{}, "no conformance corpus at " + text + ": put it there, or set ZEB_CONFORMANCE_DIR to its folder"};
}

const ConformanceCorpus& TheConformanceCorpus()
{
    // Evaluated at the first call and then kept, so a later change of the environment variable is
    // not noticed.
    static const ConformanceCorpus corpus =
        LocateConformanceCorpus(std::getenv("ZEB_CONFORMANCE_DIR"), ZEB_SOURCE_DIR "/../shared/conformance");
    return corpus;
}

// Empty when no corpus was found; otherwise callers append file names to it directly.
std::string ConformanceFolder() { return TheConformanceCorpus().folder; }

// An empty list of formats selects all rows. Without a corpus the result is empty as well, so a
// caller that needs rows has to check for that.
std::vector<ManifestRow> ManifestRows(const std::vector<std::string>& formats)
{
    std::vector<ManifestRow> rows;
    if (ConformanceFolder().empty())
        return rows;
    std::ifstream in(ConformanceFolder() + "MANIFEST.tsv");
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        // getline leaves the carriage return of a Windows line ending in place, and it would
        // become part of the last field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (header) {
            header = false;
            continue;
        }
        const std::vector<std::string> f = SplitTabs(line);
        // Passes over blank lines and incomplete rows; the nine fields below are read without
        // further checks.
        if (f.size() < 9)
            continue;
        // Filled by position, so the manifest columns and the members of ManifestRow must keep the
        // same order.
        ManifestRow row{f[0], f[1], NumberOrMinusOne(f[2]), NumberOrMinusOne(f[3]), f[4], f[5], f[6], f[7], f[8]};
        if (formats.empty() || std::find(formats.begin(), formats.end(), row.format) != formats.end())
            rows.push_back(std::move(row));
    }
    return rows;
}

bool LoadReferenceImage(const std::string& path, RgbaImage& image)
{
    QImage loaded(QString::fromStdString(path));
    if (loaded.isNull())
        return false;
    // This format stores the bytes as red, green, blue, alpha on every machine, which is the order
    // the comparison indexes.
    const QImage rgba = loaded.convertToFormat(QImage::Format_RGBA8888);
    image.width = rgba.width();
    image.height = rgba.height();
    image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
    // Copied row by row, so the result is tightly packed whatever line length Qt uses.
    for (int y = 0; y < image.height; ++y)
        std::copy_n(rgba.constScanLine(y), size_t(image.width) * 4, image.rgba.data() + size_t(y) * size_t(image.width) * 4);
    return true;
}

ImageList DecodeWithLoadImage(const std::string& path)
{
    ImageList list;
    LoadImage(path, list);
    return list;
}

// Judges one file. An exception listed for it replaces the manifest's expectation, and the verdict
// records the one that was applied.
ConformanceVerdict CheckConformanceRow(const ManifestRow& row, const ConformanceRules& rules,
                                       const ConformanceDecoder& decode)
{
    ConformanceVerdict verdict;
    verdict.expected = row.expected;
    const auto exception = rules.exceptions.find(row.file);
    if (exception != rules.exceptions.end())
        verdict.expected = exception->second.expected;

    // Must stay alive until the end, since first points into it.
    const ImageList list = decode(ConformanceFolder() + row.file);
    const imageData* first = list.first();
    // Comes before the expectation is looked at: wrong pixel counts are a fault in any case, and
    // the pixel comparison depends on them being right.
    std::string problem = CheckRecordSizes(first);
    const bool sizeMatches = first && first->width == row.width && first->height == row.height;
    const std::string outcome = Describe(first);

    if (!problem.empty()) {
        // already a fault whatever was expected
    } else if (verdict.expected == "decode" || verdict.expected == "decode-rgb") {
        if (!first || first->invalid || first->width <= 0)
            problem = "expected a picture, got " + outcome;
        else if (!sizeMatches)
            problem = "expected " + std::to_string(row.width) + "x" + std::to_string(row.height) + ", got " + outcome;
        else
            problem = ComparePixels(row, rules, *first,
                                    verdict.expected == "decode" && bool(rules.transparent));
    } else if (verdict.expected == "decode-differs") {
        // A size of -1 in the manifest means that any picture with positive dimensions will do.
        if (!first || first->invalid || first->width <= 0 || first->height <= 0)
            problem = "expected a picture, got " + outcome;
        else if (row.width >= 0 && row.height >= 0 && !sizeMatches)
            problem = "expected " + std::to_string(row.width) + "x" + std::to_string(row.height) + ", got " + outcome;
    } else if (verdict.expected == "error-picture") {
        if (!IsErrorPicture(first))
            problem = "expected the error picture, got " + outcome;
    } else if (verdict.expected == "nothing") {
        // Asks for a record that exists, is not invalid and has width 0. An empty list does not
        // pass.
        if (!first || first->invalid || first->width != 0)
            problem = "expected an empty record, got " + outcome;
    } else if (verdict.expected == "partial") {
        // Lenient on purpose of the outcome: no record, an invalid one or an empty one passes. It
        // fails only for a valid picture whose size differs from a size the manifest gives.
        if (first && !first->invalid && first->width > 0 && row.width >= 0 && !sizeMatches)
            problem = "expected the error picture or " + std::to_string(row.width) + "x" +
                      std::to_string(row.height) + ", got " + outcome;
    } else {
        // A misspelt expectation fails its row instead of passing unchecked.
        problem = "unknown expectation '" + verdict.expected + "'";
    }

    if (!problem.empty()) {
        // Written only on failure; a row without a problem keeps the verdict's initial value.
        verdict.passed = false;
        verdict.message = row.file + " (" + verdict.expected + "): " + problem;
    }
    return verdict;
}
