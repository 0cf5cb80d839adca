// Sample reconstruction of the baseline JPEG decoder: the fixed cosine and zig-zag tables, the
// integer inverse transform and the YCbCr to RGB conversion. Everything here reproduces one exact
// arithmetic (the 629-entry cosine table, sums divided by 4,000,000 and truncated, the JFIF
// constants in doubles rounded half to even); the fast paths are checked against a plain
// implementation of that arithmetic in the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace jpeg {

struct ReconstructionTables {
    std::array<int32_t, 629> cosine{}; // round(100 cos(k / 100))
    int32_t basis[8][8] = {};          // [frequency u][position x]: 700, or 10 times a cosine entry
    int32_t factor[8][8] = {};         // basis / 10: every basis value is a multiple of 10
    uint8_t zigzag[64] = {};           // natural index v * 8 + u -> position in zig-zag order
    uint8_t natural[64] = {};          // position in zig-zag order -> natural index
};

// Built by StartImageJPG; the decoder only reads them.
void BuildReconstructionTables();
const ReconstructionTables& Tables();

// Transforms one block of dequantised coefficients in natural order (row v = vertical frequency)
// and writes the 64 level-shifted samples, 8 per row, rows `stride` entries apart. The result is
// the sum over u, v of basis(u, x) basis(v, y) F(v, u), divided by 4,000,000 and truncated toward
// zero, formed without overflow; then 128 is added (both in 32-bit two's complement).
void TransformBlock(const int32_t* coefficients, int32_t* out, ptrdiff_t stride);

// One pixel by the JFIF equations in doubles, rounded half to even, limited to 0..255.
uint32_t ConvertPixel(int32_t y, int32_t cb, int32_t cr);

// A component's samples for one MCU and how many MCU pixels each sample covers.
struct Plane {
    const int32_t* samples = nullptr;
    int32_t stride = 0;   // entries between rows
    int32_t repeatX = 1;  // 1 or 2
    int32_t repeatY = 1;  // 1 or 2
};

// Converts the MCU at (mcuX, mcuY) of mcuWidth by mcuHeight pixels into out (a picture width by
// height, row by row); pixels outside the picture are dropped.
void ConvertMcu(const Plane& luma, const Plane& blue, const Plane& red, int32_t mcuX, int32_t mcuY, int32_t mcuWidth,
                int32_t mcuHeight, uint32_t* out, int32_t width, int32_t height);
void ConvertGreyMcu(const Plane& luma, int32_t mcuX, int32_t mcuY, uint32_t* out, int32_t width, int32_t height);

// One MCU of the usual layouts (luma at full resolution, both chroma planes repeated alike, by the
// plane's repeatX and repeatY) into rows by columns pixels, rows outStride pixels apart. False when
// the kernel cannot take this MCU; whatever it wrote is then written again by the portable form.
using ConvertSharedKernel = bool (*)(const Plane& luma, const Plane& blue, const Plane& red, int32_t rows,
                                     int32_t columns, uint32_t* out, int32_t outStride);

// The transform and the colour conversion of one instruction set. Every set gives exactly the
// results of the plain arithmetic above.
struct Kernels {
    const char* name;
    void (*transformBlock)(const int32_t* coefficients, int32_t* out, ptrdiff_t stride);
    ConvertSharedKernel convertShared[2][2]; // [repeatY - 1][repeatX - 1]
    // Greyscale samples, limited to 0..255, into rows by columns grey pixels (columns at most 8).
    void (*convertGrey)(const int32_t* samples, int32_t stride, int32_t rows, int32_t columns, uint32_t* out,
                        int32_t outStride);
};

// The sets this processor can run: the portable one first, the fastest last.
std::vector<const Kernels*> AvailableKernels();
// The set the decoder uses. BuildReconstructionTables chooses the fastest; tests switch between them.
const Kernels& ActiveKernels();
void UseKernels(const Kernels& set);

} // namespace jpeg
