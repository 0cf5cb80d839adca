// A plain baseline JPEG decoder that takes the decoder's steps one at a time: a pointer tree per
// Huffman table, a bit reader that handles one byte at a time, the 4096-entry transform table with
// its division by 4,000,000, block stores assembled into MCU buffers, and the colour equations in
// doubles. It is slow and obviously right; the program's decoder must give exactly its pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace jpeg_test {

struct ReferencePicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// Decodes a whole file held in memory, as DecodeJPEG does into a fresh record.
ReferencePicture ReferenceDecode(const std::vector<uint8_t>& file);

// The pieces, for tests of single blocks and pixels.
int32_t ReferenceCosine(int k);                // entry k of the 629-entry table
int32_t ReferenceBasis(int u, int x);          // the basis value of frequency u at position x
int ReferenceZigZag(int v, int u);             // position of F(v, u) in zig-zag order
// Samples (x, y) at index y * 8 + x, level-shifted, from dequantised coefficients in zig-zag order.
std::array<int32_t, 64> ReferenceTransform(const std::array<int32_t, 64>& zigzagCoefficients);
uint32_t ReferencePixel(int32_t y, int32_t cb, int32_t cr);

} // namespace jpeg_test
