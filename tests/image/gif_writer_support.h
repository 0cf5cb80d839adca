// Builds GIF files for tests: screen, colour tables, graphic control, images with standard LZW data
// or hand-made code streams, sub-blocks of any size. Also runs the program's decoder on bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gif_test {

struct Image {
    uint16_t left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<uint32_t> localTable; // 2, 4, ... 256 colours; empty for none
    std::vector<uint8_t> indexes;     // width * height, rows from the top (reordered when interlaced)
    int minimumCodeSize = 8;
    bool clearWhenFull = true;        // a clear code when the dictionary fills up, else keep going
    std::vector<uint8_t> data;        // when not empty: the LZW data as it stands, instead of indexes
    int subBlockSize = 255;
};

struct File {
    std::string signature = "GIF89a";
    uint16_t width = 0, height = 0;
    std::vector<uint32_t> globalTable; // empty: no global table
    int globalSizeField = -1;          // packed bits 0-2; -1: from the table's size
    struct Control {
        bool transparent = true;
        uint8_t index = 0;
        int extraBytes = 0; // bytes after the first four of the sub-block
    };
    std::optional<Control> control;
    std::vector<Image> images;
    bool trailer = true;
};

std::vector<uint8_t> WriteGif(const File& file);

// Standard GIF LZW: a clear code first, the end code last.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indexes, int minimumCodeSize, bool clearWhenFull = true);

// A hand-made code stream: each code with its own width, least significant bit first.
struct Code {
    int value;
    int width;
};
std::vector<uint8_t> PackCodes(const std::vector<Code>& codes);

struct Decoded {
    int32_t width = 0;
    int32_t height = 0;
    bool invalid = false;
    uint8_t bitsPerPixel = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> palette;
};
Decoded DecodeGifBytes(const std::vector<uint8_t>& bytes);
Decoded DecodeGifFile(const std::string& path);

} // namespace gif_test
