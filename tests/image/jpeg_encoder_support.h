// A small baseline JPEG encoder for tests: any sampling factors of 1 or 2 per component, greyscale,
// restart intervals, the standard Huffman tables or random valid ones (with codes up to 16 bits),
// and tables in one segment or in several. Enough to make files for every layout the decoder takes.
#pragma once

#include <cstdint>
#include <vector>

namespace jpeg_test {

struct Sampling {
    uint8_t h = 1;
    uint8_t v = 1;
};

struct EncodeOptions {
    int components = 3;                           // 1 (greyscale) or 3 (YCbCr)
    Sampling sampling[3] = {{2, 2}, {1, 1}, {1, 1}}; // per component
    int quality = 75;                             // 1-100, as the IJG scaling
    uint16_t restartInterval = 0;                 // MCUs per interval, 0 for none
    bool randomHuffmanTables = false;             // valid tables with random code lengths
    bool tablesInOneSegment = false;              // all DQT tables in one segment, all DHT tables in one
    uint32_t seed = 1;
    std::vector<uint8_t> lumaDcCounts, lumaDcSymbols; // when given: the luma DC table
};

// The picture is width * height pixels of 0xRRGGBB, row by row.
std::vector<uint8_t> EncodeJpeg(int32_t width, int32_t height, const std::vector<uint32_t>& rgb,
                                const EncodeOptions& options);

// A picture with smooth areas, edges and noise, the same for the same seed.
std::vector<uint32_t> TestPicture(int32_t width, int32_t height, uint32_t seed);
// Gentle gradients only, around the given brightness.
std::vector<uint32_t> SmoothPicture(int32_t width, int32_t height, int brightness = 128);

// The offset of the first marker with this code (the 0xFF byte), or -1.
int64_t FindMarker(const std::vector<uint8_t>& file, uint8_t code);

} // namespace jpeg_test
