// Runs the program's JPEG decoder on bytes held in memory (through a reader over them) or on a file
// (through LoadImage), and returns what it left in a fresh record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jpeg_test {

struct Decoded {
    int32_t width = 0;
    int32_t height = 0;
    bool invalid = false;
    uint8_t bitsPerPixel = 0;
    std::vector<uint32_t> pixels;
};

// Starts the JPEG unit once (it builds its tables at start).
void StartJpegUnit();

// leftover: when not 0, the record first holds a larger picture of that colour, so its storage is
// reused with those pixels still in it.
Decoded DecodeJpegBytes(const std::vector<uint8_t>& bytes, uint32_t leftover = 0);
Decoded DecodeJpegFile(const std::string& path);
std::vector<uint8_t> ReadWholeFile(const std::string& path);

} // namespace jpeg_test
