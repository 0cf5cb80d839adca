// What DecodeJPEG leaves in the record for the layouts it decodes, the layouts it refuses, and the
// faults that end a decoding. Exact pixels are checked against the reference decoder in
// jpeg_identical_test; here pictures are compared with what was encoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "image/fwkImageJPGHuffman.h"
#include "image/jpeg_decode_support.h"
#include "image/jpeg_encoder_support.h"
#include "image/jpeg_reference_support.h"

using namespace jpeg_test;

namespace {

// A file as its marker segments (up to and including SOS) and the entropy-coded data after them.
struct Segments {
    // Marker and payload in file order. The payload excludes the marker and the two length bytes,
    // and join() works the length out again, so a test may resize it.
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> list;
    std::vector<uint8_t> data;

    // Expects a well-formed file: it steps from segment to segment by their lengths until it meets
    // SOS, and checks no bounds on the way.
    explicit Segments(const std::vector<uint8_t>& file)
    {
        size_t at = 2;
        for (;;) {
            const uint8_t marker = file[at + 1];
            // The length is stored high byte first and counts its own two bytes: a length of 17
            // means 15 bytes of payload, from at + 4 up to at + 19.
            const size_t length = size_t(file[at + 2] << 8 | file[at + 3]);
            list.push_back({marker, std::vector<uint8_t>(file.begin() + ptrdiff_t(at + 4),
                                                         file.begin() + ptrdiff_t(at + 2 + length))});
            at += 2 + length;
            if (marker == 0xDA)
                break;
        }
        // Everything after the SOS segment, the end marker included.
        data.assign(file.begin() + ptrdiff_t(at), file.end());
    }
    // Gives the first segment with that marker. The reference is good until list itself is
    // changed. A missing marker throws, so a test cannot go on with an unchanged file.
    std::vector<uint8_t>& payload(uint8_t marker)
    {
        for (auto& segment : list)
            if (segment.first == marker)
                return segment.second;
        throw std::runtime_error("no such segment");
    }
    void insertBefore(uint8_t marker, uint8_t newMarker, std::vector<uint8_t> payload)
    {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].first == marker) {
                list.insert(list.begin() + ptrdiff_t(i), {newMarker, std::move(payload)});
                // The insertion moves the marker searched for to i + 1, so without the return the
                // loop would find it again on each step.
                return;
            }
        }
    }
    std::vector<uint8_t> join() const
    {
        std::vector<uint8_t> out = {0xFF, 0xD8};
        for (const auto& [marker, payload] : list) {
            out.insert(out.end(), {0xFF, marker, uint8_t((payload.size() + 2) >> 8), uint8_t(payload.size() + 2)});
            out.insert(out.end(), payload.begin(), payload.end());
        }
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

// Mean absolute difference per pixel: for colour the average over the three channels, for grey the
// low byte against the luma of the source. The decoded picture must have at least as many pixels
// as source, so callers check its size first.
double MeanDifference(const Decoded& decoded, const std::vector<uint32_t>& source, bool grey = false)
{
    double sum = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const uint32_t a = decoded.pixels[i], b = source[i];
        if (grey) {
            // Usual luma weights, which add up to 1: pure green (255) gives about 149.7.
            const double luma = 0.299 * ((b >> 16) & 255) + 0.587 * ((b >> 8) & 255) + 0.114 * (b & 255);
            sum += std::abs(double(a & 255) - luma);
        } else {
            for (int shift : {0, 8, 16})
                sum += std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) / 3.0;
        }
    }
    return sum / double(source.size());
}

// Compares the whole value, bits 24-31 included. An empty picture passes as well, so the size
// needs its own check.
bool AllBlack(const Decoded& decoded)
{
    for (uint32_t pixel : decoded.pixels)
        if (pixel != 0)
            return false;
    return true;
}

// Neither side is a multiple of 8 or 16, so the right and bottom blocks hang over the edge. With
// MCUs of 16 x 16 the picture takes 3 x 3 of them, covering 48 x 48.
const int32_t kWidth = 45, kHeight = 37;

std::vector<uint8_t> Sample(EncodeOptions options = {})
{
    return EncodeJpeg(kWidth, kHeight, TestPicture(kWidth, kHeight, 9), options);
}

} // namespace

TEST(JpegDecoder, DecodesTheBaselineLayoutsCloseToWhatWasEncoded)
{
    // The decoder's integer transform is an approximation (mean differences of 2 to 4 on photographs, more
    // on noise), so the picture is smooth and the limit generous; a misplaced block costs far more.
    const std::vector<uint32_t> source = SmoothPicture(kWidth, kHeight);
    const struct {
        const char* what;
        Sampling luma;
        uint16_t restart;
    } cases[] = {{"4:4:4", {1, 1}, 0}, {"4:2:2", {2, 1}, 0}, {"4:2:0", {2, 2}, 0},
                 {"4:4:0", {1, 2}, 0}, {"4:2:0 with restarts", {2, 2}, 2}, {"4:4:4 restart every MCU", {1, 1}, 1}};
    for (const auto& c : cases) {
        EncodeOptions options;
        options.quality = 95;
        // Just the first component's factors change, so the chroma resolution relative to luma is
        // what differs between the cases.
        options.sampling[0] = c.luma;
        options.restartInterval = c.restart;
        // The case with a restart after every MCU also puts the tables into one segment, so that
        // form is read too.
        options.tablesInOneSegment = c.restart == 1;
        const Decoded decoded = DecodeJpegBytes(EncodeJpeg(kWidth, kHeight, source, options));
        ASSERT_EQ(decoded.width, kWidth) << c.what;
        ASSERT_EQ(decoded.height, kHeight) << c.what;
        EXPECT_EQ(decoded.bitsPerPixel, 24) << c.what;
        EXPECT_FALSE(decoded.invalid) << c.what;
        EXPECT_LT(MeanDifference(decoded, source), 4) << c.what;
        // Bits 24-31 must be clear: a pixel is plain 0xRRGGBB.
        for (uint32_t pixel : decoded.pixels)
            ASSERT_EQ(pixel >> 24, 0u) << c.what;
    }
}

TEST(JpegDecoder, GreyscaleIsDecodedAsGrey)
{
    EncodeOptions options;
    options.components = 1;
    options.quality = 95;
    options.restartInterval = 3;
    const std::vector<uint32_t> source = SmoothPicture(kWidth, kHeight);
    const Decoded decoded = DecodeJpegBytes(EncodeJpeg(kWidth, kHeight, source, options));
    ASSERT_EQ(decoded.width, kWidth);
    ASSERT_EQ(decoded.height, kHeight);
    // With all three channels equal, the comparison below can do with the low byte.
    for (uint32_t pixel : decoded.pixels)
        ASSERT_TRUE((pixel & 255) == ((pixel >> 8) & 255) && (pixel & 255) == ((pixel >> 16) & 255)) << std::hex << pixel;
    EXPECT_LT(MeanDifference(decoded, source, true), 3);
}

TEST(JpegDecoder, LayoutsThatCannotGiveAWholePictureLeaveTheRecordEmpty)
{
    // Frame components come as triples of identifier, sampling factors (horizontal in the high
    // four bits, vertical in the low) and quantisation table. Scan components are pairs of
    // identifier and Huffman tables, DC in the high four bits and AC in the low.
    const struct {
        const char* what;
        std::vector<uint8_t> frameComponents; // replaces the SOF0 component list; empty: unchanged
        std::vector<uint8_t> scanComponents;  // replaces the SOS component list; empty: unchanged
    } cases[] = {
        {"four components", {1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1, 4, 0x11, 1}, {}},
        {"identifier 4 instead of 3", {1, 0x22, 0, 2, 0x11, 1, 4, 0x11, 1}, {1, 0x00, 2, 0x11, 4, 0x11}},
        {"identifiers R, G, B", {'R', 0x22, 0, 'G', 0x11, 1, 'B', 0x11, 1}, {'R', 0x00, 'G', 0x11, 'B', 0x11}},
        {"two components", {1, 0x22, 0, 2, 0x11, 1}, {1, 0x00, 2, 0x11}},
        {"no component", {}, {}},
        {"a sampling factor of 0", {1, 0x20, 0, 2, 0x11, 1, 3, 0x11, 1}, {}},
        {"greyscale component 5", {5, 0x11, 0}, {5, 0x00}},
        {"one scan per component", {}, {1, 0x00}},
        {"a scan component the frame lacks", {}, {1, 0x00, 2, 0x11, 5, 0x11}},
    };
    for (const auto& c : cases) {
        Segments file(Sample());
        std::vector<uint8_t>& frame = file.payload(0xC0);
        // An empty list means unchanged, so the case that wants no components is picked out by its
        // text. Changing that text means changing it here too.
        if (!c.frameComponents.empty() || std::string(c.what) == "no component") {
            // The first six bytes are precision, height, width and the number of components, which
            // is then set to match: 9 bytes make 3 components.
            frame.resize(6);
            frame[5] = uint8_t(c.frameComponents.size() / 3);
            frame.insert(frame.end(), c.frameComponents.begin(), c.frameComponents.end());
        }
        if (!c.scanComponents.empty()) {
            std::vector<uint8_t>& scan = file.payload(0xDA);
            scan = {uint8_t(c.scanComponents.size() / 2)};
            scan.insert(scan.end(), c.scanComponents.begin(), c.scanComponents.end());
            // A baseline scan ends with these three bytes: coefficients 0 to 63, with no
            // successive approximation.
            scan.insert(scan.end(), {0, 63, 0});
        }
        const Decoded decoded = DecodeJpegBytes(file.join());
        EXPECT_EQ(decoded.width, 0) << c.what;
        EXPECT_TRUE(decoded.pixels.empty()) << c.what;
        // A refused layout is not an error picture: the record stays empty and is not marked
        // invalid.
        EXPECT_FALSE(decoded.invalid) << c.what;
    }
}

TEST(JpegDecoder, WithoutABaselineFrameNothingIsSet)
{
    // Progressive, extended and lossless frames are skipped like any other segment.
    for (uint8_t marker : {0xC1, 0xC2, 0xC3, 0xC9}) {
        Segments file(Sample());
        // Just the marker changes. The payload stays a valid frame, so it is the marker that makes
        // the decoder pass over it.
        for (auto& segment : file.list)
            if (segment.first == 0xC0)
                segment.first = marker;
        EXPECT_EQ(DecodeJpegBytes(file.join()).width, 0) << std::hex << int(marker);
    }
    // A scan before the frame.
    Segments file(Sample());
    // A copy, because the segment is erased next. The frame is then put back behind the data, so
    // the scan arrives while no size is known.
    std::vector<uint8_t> frame = file.payload(0xC0);
    file.list.erase(std::find_if(file.list.begin(), file.list.end(), [](auto& s) { return s.first == 0xC0; }));
    std::vector<uint8_t> bytes = file.join();
    bytes.insert(bytes.end(), {0xFF, 0xC0, uint8_t((frame.size() + 2) >> 8), uint8_t(frame.size() + 2)});
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    EXPECT_EQ(DecodeJpegBytes(bytes).width, 0);
    // Not a JPEG at all, and no file.
    EXPECT_EQ(DecodeJpegBytes({'G', 'I', 'F', '8', '9', 'a'}).width, 0);
    EXPECT_EQ(DecodeJpegBytes({}).width, 0);
    EXPECT_EQ(DecodeJpegFile("/nonexistent/folder/picture.jpg").width, 0);
}

TEST(JpegDecoder, PicturesBeyondThePixelLimitLeaveTheRecordEmpty)
{
    // 65535 x 65535 does not fit a signed 32-bit product, and 16384 x 8193 is a single row above
    // 2^27 pixels.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{65535, 65535}, {16384, 8193}}) {
        Segments file(Sample());
        std::vector<uint8_t>& frame = file.payload(0xC0);
        // The frame holds the height before the width, each high byte first, after one byte of
        // precision.
        frame[1] = uint8_t(height >> 8);
        frame[2] = uint8_t(height);
        frame[3] = uint8_t(width >> 8);
        frame[4] = uint8_t(width);
        const Decoded decoded = DecodeJpegBytes(file.join());
        EXPECT_EQ(decoded.width, 0) << width << " x " << height;
        EXPECT_TRUE(decoded.pixels.empty());
    }
}

TEST(JpegDecoder, ManyFramesLeaveTheLastOnesBlackPicture)
{
    // Each frame sets the size; the pixels are laid out once, for the last one.
    std::vector<uint8_t> file = {0xFF, 0xD8};
    for (int i = 0; i < 300; ++i) {
        // The size changes with every frame. At 16 million pixels each, laying out all 300 would
        // mean touching about 5 billion.
        const int side = i % 2 ? 4096 : 4095;
        file.insert(file.end(), {0xFF, 0xC0, 0, 17, 8, uint8_t(side >> 8), uint8_t(side), uint8_t(side >> 8),
                                 uint8_t(side), 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    }
    // 30 high and 40 wide, hence the 1200 pixels expected. No scan follows, so they stay black.
    file.insert(file.end(), {0xFF, 0xC0, 0, 17, 8, 0, 30, 0, 40, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    const Decoded decoded = DecodeJpegBytes(file);
    EXPECT_EQ(decoded.width, 40);
    EXPECT_EQ(decoded.height, 30);
    EXPECT_EQ(decoded.pixels, std::vector<uint32_t>(1200, 0));
}

TEST(JpegDecoder, ErrorsAfterTheFrameLeaveABlackPictureOfTheRightSize)
{
    // Builds a Huffman table segment: a byte with class and number, the number of codes of each
    // length from 1 to 16, then the symbols. Missing counts are filled with 0, so {0, 1} means a
    // single code of 2 bits.
    const auto dht = [](uint8_t tableClass, std::vector<uint8_t> counts, std::vector<uint8_t> symbols) {
        std::vector<uint8_t> payload = {tableClass};
        counts.resize(16);
        payload.insert(payload.end(), counts.begin(), counts.end());
        payload.insert(payload.end(), symbols.begin(), symbols.end());
        return payload;
    };
    // In the frame payload, byte 7 holds the first component's sampling factors, byte 8 its
    // quantisation table, and bytes 9 and 10 the second component's identifier and factors. In the
    // scan payload, bytes 2 and 4 name the tables of the first and second component.
    const struct {
        const char* what;
        std::function<void(Segments&)> change;
    } cases[] = {
        {"a sampling factor of 4", [](Segments& f) { f.payload(0xC0)[7] = 0x41; }},
        {"a sampling factor of 3 for chroma", [](Segments& f) { f.payload(0xC0)[10] = 0x13; }},
        {"quantisation table 4 in the frame", [](Segments& f) { f.payload(0xC0)[8] = 4; }},
        {"a second table for the same class and number",
         [&](Segments& f) { f.insertBefore(0xDA, 0xC4, dht(0x00, {0, 1}, {0})); }},
        {"a table whose codes use up the code space",
         [&](Segments& f) { f.insertBefore(0xDA, 0xC4, dht(0x02, {2}, {0, 1})); }},
        {"an over-subscribed table", [&](Segments& f) { f.insertBefore(0xDA, 0xC4, dht(0x12, {3}, {0, 1, 2})); }},
        {"a table number above 3", [&](Segments& f) { f.insertBefore(0xDA, 0xC4, dht(0x04, {0, 1}, {0})); }},
        {"a count of codes above 256",
         [&](Segments& f) { f.insertBefore(0xDA, 0xC4, dht(0x03, {0, 0, 0, 0, 0, 0, 0, 0, 255, 2}, {})); }},
        {"a DC size above 15", [&](Segments& f) {
             // Swaps luma's DC table for one whose single code, the bit 0, means a size of 16. A
             // segment is recognised by its first byte and replaced whole, so this relies on each
             // table having a segment of its own.
             for (auto& s : f.list)
                 if (s.first == 0xC4 && s.second[0] == 0x00)
                     s.second = dht(0x00, {1}, {16});
         }},
        {"runs of zeros past the 64th coefficient", [&](Segments& f) {
             // In both new tables the bit 0 is the single code: a DC difference of 0, then a run
             // of 16 zeros. From coefficient 1, four such runs lead to 17, 33, 49 and 65, past the
             // end of the block.
             for (auto& s : f.list) {
                 if (s.first == 0xC4 && s.second[0] == 0x00)
                     s.second = dht(0x00, {1}, {0});
                 if (s.first == 0xC4 && s.second[0] == 0x10)
                     s.second = dht(0x10, {1}, {0xF0});
             }
         }},
        {"a scan naming a table that was never defined", [](Segments& f) { f.payload(0xDA)[2] = 0x22; }},
        {"a scan naming table number 5", [](Segments& f) { f.payload(0xDA)[4] = 0x51; }},
        {"arithmetic coding conditioning", [](Segments& f) { f.insertBefore(0xDA, 0xCC, {0x00, 0x10}); }},
        {"no entropy-coded data", [](Segments& f) { f.data.clear(); }},
        {"a marker that does not belong in the data", [](Segments& f) { f.data.insert(f.data.begin(), {0xFF, 0xC4}); }},
        {"a restart marker as the first byte", [](Segments& f) { f.data.insert(f.data.begin(), {0xFF, 0xD0}); }},
    };
    for (const auto& c : cases) {
        // Built anew for each case, since change alters it.
        Segments file(Sample());
        c.change(file);
        // Storage reused from a larger picture must not show through.
        for (uint32_t leftover : {0u, 0xFF123456u}) {
            // The second leftover value is non-zero in every byte, so a stale pixel in any place
            // fails AllBlack.
            const Decoded decoded = DecodeJpegBytes(file.join(), leftover);
            EXPECT_EQ(decoded.width, kWidth) << c.what;
            EXPECT_EQ(decoded.height, kHeight) << c.what;
            EXPECT_EQ(decoded.pixels.size(), size_t(kWidth * kHeight)) << c.what;
            EXPECT_TRUE(AllBlack(decoded)) << c.what;
        }
    }
    // An identifier outside 1-5 in the frame is a layout that cannot be drawn: nothing at all.
    Segments file(Sample());
    file.payload(0xC0)[9] = 6;
    EXPECT_EQ(DecodeJpegBytes(file.join()).width, 0);
    // DQT ends the decoding before the frame arrives: nothing is set.
    Segments quant(Sample());
    // Names quantisation table 4, while the valid numbers are 0 to 3.
    quant.payload(0xDB)[0] = 0x04;
    EXPECT_EQ(DecodeJpegBytes(quant.join()).width, 0);
}

TEST(JpegDecoder, DataThatEndsEarlyKeepsTheFinishedMcus)
{
    EncodeOptions options;
    options.quality = 95;
    const std::vector<uint8_t> whole = Sample(options);
    const Decoded complete = DecodeJpegBytes(whole);
    const Segments segments(whole);
    // The end of the bytes and an end marker must both stop the decoder in the same way.
    for (bool withEoi : {false, true}) {
        Segments cut = segments;
        cut.data.resize(cut.data.size() / 2);
        // An 0xFF at the cut has lost the byte that gives it its meaning, and would join up with
        // the marker added below.
        if (cut.data.back() == 0xFF)
            cut.data.pop_back();
        if (withEoi)
            cut.data.insert(cut.data.end(), {0xFF, 0xD9});
        const Decoded decoded = DecodeJpegBytes(cut.join());
        ASSERT_EQ(decoded.width, kWidth);
        // The first MCU row matches the whole file's; the last rows are black.
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                ASSERT_EQ(decoded.pixels[size_t(y * kWidth + x)], complete.pixels[size_t(y * kWidth + x)]);
        // The last 5 rows, 32 to 36, are the third row of MCUs, which half of the data does not
        // reach.
        for (size_t i = size_t((kHeight - 5) * kWidth); i < decoded.pixels.size(); ++i)
            ASSERT_EQ(decoded.pixels[i], 0u);
        // Over storage that held a larger picture: the same pixels, black where the data stopped
        // part-way through an MCU row as well.
        const Decoded reused = DecodeJpegBytes(cut.join(), 0xFF123456u);
        EXPECT_EQ(reused.pixels, decoded.pixels);
    }
}

TEST(JpegDecoder, RestartMarkersNeedNotComeInOrder)
{
    EncodeOptions options;
    // One marker after every MCU gives the most markers to renumber.
    options.restartInterval = 1;
    const std::vector<uint8_t> file = Sample(options);
    std::vector<uint8_t> renumbered = file;
    const size_t scanStart = size_t(FindMarker(file, 0xDA));
    int changed = 0;
    // Skips the SOS segment of a three-component scan: 2 bytes of marker, 2 of length and 10 of
    // payload.
    for (size_t i = scanStart + 14; i + 1 < renumbered.size(); ++i) {
        // Inside the data an 0xFF that belongs to the picture is followed by 0, so a pair FF D0 to
        // FF D7 can be nothing but a restart marker.
        if (renumbered[i] == 0xFF && renumbered[i + 1] >= 0xD0 && renumbered[i + 1] <= 0xD7) {
            // Mirrors the numbering: D0 becomes D7 and D3 becomes D4. No marker keeps its number.
            renumbered[i + 1] = uint8_t(0xD7 - (renumbered[i + 1] - 0xD0));
            ++changed;
        }
    }
    // Without enough markers changed, the comparison below would prove nothing.
    ASSERT_GT(changed, 4);
    EXPECT_EQ(DecodeJpegBytes(renumbered).pixels, DecodeJpegBytes(file).pixels);
}

TEST(JpegDecoder, StuffedByteRightAfterARestartMarker)
{
    // The byte after a restart marker is read like any other byte of the data, so a stuffed 0xFF
    // there is data. A luma DC table whose codes for large values start with eight one bits, and a
    // bright picture, put one after every restart marker.
    EncodeOptions options;
    options.restartInterval = 1;
    options.quality = 95;
    // One code for each length from 1 to 8, the last being 11111110, then four of 12 bits starting
    // at 111111110000. Sizes 8 to 11 get those long codes. A restart sets the DC prediction back
    // to 0, so in a bright picture each first difference is large enough to need one.
    options.lumaDcCounts = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 4};
    options.lumaDcSymbols = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::vector<uint32_t> source = SmoothPicture(64, 32, 220);
    const std::vector<uint8_t> file = EncodeJpeg(64, 32, source, options);
    int stuffed = 0;
    // Counts places where a restart marker is followed at once by FF 00.
    for (size_t i = size_t(FindMarker(file, 0xDA)) + 14; i + 3 < file.size(); ++i)
        stuffed += file[i] == 0xFF && file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7 && file[i + 2] == 0xFF &&
                   file[i + 3] == 0x00;
    // 64 x 32 pixels in MCUs of 16 x 16 are 8 MCUs, with 7 restart markers between them. Every one
    // must show the pattern, or the test would miss its subject.
    ASSERT_EQ(stuffed, 7);
    const Decoded decoded = DecodeJpegBytes(file);
    ASSERT_EQ(decoded.width, 64);
    EXPECT_LT(MeanDifference(decoded, source), 4);
}

TEST(JpegDecoder, HuffmanPositionsWithoutASymbol)
{
    jpeg::HuffmanTable table;
    // Codes 00 and 01; 1 is the unassigned all-ones position and reads as the symbol 0xFF.
    const uint8_t counts[16] = {0, 2};
    const uint8_t symbols[2] = {0x11, 0x22};
    ASSERT_TRUE(table.build(counts, symbols));
    // Moves a code of the given length to the top of the lookup index and leaves the bits below it
    // 0, so it reads the entry for that code followed by zeros.
    const auto at = [&](uint32_t prefix, int bits) {
        return table.lookup(prefix << (jpeg::HuffmanTable::kLookupBits - bits));
    };
    EXPECT_EQ(at(0b00, 2).value, 0x11);
    EXPECT_EQ(at(0b01, 2).value, 0x22);
    EXPECT_EQ(at(0b1, 1).kind, jpeg::HuffmanTable::kSymbol);
    // After 00 and 01 everything that starts with 1 is free, so one bit is enough to reach the
    // unassigned position.
    EXPECT_EQ(at(0b1, 1).length, 1);
    EXPECT_EQ(at(0b1, 1).value, 0xFF);

    // One code of length 3 (000): 001 is the free position, 01 and 1 leave the tree.
    const uint8_t single[16] = {0, 0, 1};
    ASSERT_TRUE(table.build(single, symbols));
    EXPECT_EQ(at(0b000, 3).value, 0x11);
    EXPECT_EQ(at(0b001, 3).value, 0xFF);
    // Here the free position is 001 alone. Prefixes that branch off higher up belong to no code
    // and are invalid rather than 0xFF.
    EXPECT_EQ(at(0b01, 2).kind, jpeg::HuffmanTable::kInvalid);
    EXPECT_EQ(at(0b1, 1).kind, jpeg::HuffmanTable::kInvalid);

    // No codes at all: the root itself is the symbol 0xFF, taking no bits.
    const uint8_t none[16] = {};
    ASSERT_TRUE(table.build(none, symbols));
    EXPECT_EQ(at(0, 0).length, 0);
    EXPECT_EQ(at(0, 0).value, 0xFF);

    // Codes that take the all-ones position are refused.
    const uint8_t full[16] = {2};
    // Two codes of 1 bit are 0 and 1, which leaves no free position.
    EXPECT_FALSE(table.build(full, symbols));
    const uint8_t over[16] = {1, 2};
    const uint8_t three[3] = {1, 2, 3};
    // The codes would be 0, 10 and 11: half the space plus two quarters, again nothing left over.
    EXPECT_FALSE(table.build(over, three));
}
