// The scan of a baseline JPEG: Huffman decoding of the blocks, the MCU loop with restart intervals,
// and each finished MCU turned into pixels. Errors end the scan; MCUs finished before stay in the
// picture, the rest stays black.
#pragma once

#include <cstdint>

#include "image/ImageReader.h"
#include "image/fwkImageJPGHuffman.h"

namespace jpeg {

// The file as the decoder reads it: the data file handle plus the position of the next byte, so the
// scan can return to the end of a byte after reading ahead.
class ByteSource {
public:
    explicit ByteSource(ImageReader& in) : in_(in) {}

    bool opened() const { return in_.opened(); }
    bool atEnd() const { return in_.eof(); }
    int64_t position() const { return position_; }

    bool byte(uint8_t& value) { return bytes(&value, 1) == 1; }
    bool u16(uint16_t& value)
    {
        uint8_t b[2];
        if (bytes(b, 2) != 2)
            return false;
        value = uint16_t((b[0] << 8) | b[1]);
        return true;
    }
    // Reads up to count bytes; returns how many arrived.
    int32_t bytes(void* buffer, int32_t count)
    {
        const int32_t got = count > 0 ? in_.readSome(buffer, count) : 0;
        position_ += got > 0 ? got : 0;
        return got > 0 ? got : 0;
    }
    bool seek(int64_t position)
    {
        if (position < 0 || position > INT32_MAX || !in_.seek(int32_t(position)))
            return false;
        position_ = position;
        return true;
    }

private:
    ImageReader& in_;
    int64_t position_ = 0;
};

// One component as the frame and scan headers describe it.
struct ComponentSpec {
    uint8_t h = 0;
    uint8_t v = 0;
    uint8_t quantTable = 0;
    uint8_t dcTable = 0;
    uint8_t acTable = 0;
};

struct ScanSetup {
    const ComponentSpec* components = nullptr; // indexed by identifier 1-5
    const HuffmanTable* dcTables = nullptr;    // 4 each
    const HuffmanTable* acTables = nullptr;
    const uint16_t (*quantTables)[64] = nullptr; // 4 tables in zig-zag order
    uint16_t restartInterval = 0;
    int greyComponent = 0; // the single component of a greyscale frame, or 0 for components 1-3
};

// Decodes the scan whose entropy-coded data starts at the source's position into record, which
// already has its size and black pixels.
void DecodeScan(ByteSource& in, const ScanSetup& setup, imageData& record);

} // namespace jpeg
