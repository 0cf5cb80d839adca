// The scan of a baseline JPEG: Huffman decoding of the blocks, the MCU loop with restart intervals,
// and each finished MCU turned into pixels. Errors end the scan; MCUs finished before stay in the
// picture, the rest is made black.
#pragma once

#include <cstdint>

#include "image/ImageReader.h"
#include "image/fwkImageJPGHuffman.h"

namespace jpeg {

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

// Large pictures are decoded on several threads: the calling thread reads the entropy-coded data
// and hands rows of MCUs to threads that turn them into pixels. The picture is the same either way,
// damaged files included; the threads end with the decoding.
struct ScanThreading {
    int threads = 0; // at most this many, the calling thread included; 0: one per processor, up to 4
    // Measured on two cores, whole processes, 4:2:0: pictures of 1 to 3 MP take as long or longer on
    // two threads as on one (the medians 1.1 to 1.2 times), 4.7 MP 0.92, 6.75 MP 0.89, 12 MP 0.83.
    int64_t minimumPixels = 1 << 22; // smaller pictures are decoded on the calling thread alone
};
void SetScanThreading(const ScanThreading& setting);
ScanThreading CurrentScanThreading();

// Decodes the scan whose entropy-coded data starts at the reader's position into record, which
// already has its size; every pixel is written, black where the data do not reach.
void DecodeScan(ImageReader& in, const ScanSetup& setup, imageData& record);

} // namespace jpeg
