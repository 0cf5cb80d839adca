// What the kernel sets of the JPEG reconstruction share, for the files that implement them (the
// portable set in fwkImageJPGTransform.cpp, the AVX2 set in fwkImageJPGTransformAvx2.cpp, the
// AVX-512 set in fwkImageJPGTransformAvx512.cpp and fwkImageJPGConvertAvx512.cpp). The decoder
// itself uses fwkImageJPGTransform.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/fwkImageJPGTransform.h"

namespace jpeg::kernels {

// Chroma differences d = C - 128 in [-kColourRange, kColourRange) have whole-number colour terms
// (see MakeTerm); others take the double arithmetic.
constexpr int32_t kColourRange = 1024;

// Luma values within +-kLumaRange keep every sum far from overflow and the doubles' errors far
// below the distance of a non-halfway decimal value from a rounding boundary.
constexpr int32_t kLumaRange = 1 << 20;

// The portable pieces the vector set falls back to. They are out of line so that the file compiled
// for AVX2 shares no inline code with the rest of the program: a copy of a shared inline function
// compiled there could be the one the linker keeps, and run on a processor without AVX2.
void FillBlock(int32_t value, int32_t* out, ptrdiff_t stride);
void FillDcOnly(int32_t dc, int32_t* out, ptrdiff_t stride);
// The separable transform in 64-bit sums, for blocks whose sums may leave 32 bits.
void TransformWide(const int32_t* coefficients, uint32_t rowMask, int32_t* out, ptrdiff_t stride);

// The AVX2 set, or nullptr when the program was built without it. Only for a processor that has
// AVX2 (AvailableKernels checks).
const Kernels* Avx2Kernels();

// The AVX-512 set (F, BW, VL and DQ), or nullptr when the program was built without it. Only for a
// processor that has them (AvailableKernels checks).
const Kernels* Avx512Kernels();

// The colour conversions of the AVX-512 set, from the file that holds them.
struct ConvertKernels {
    ConvertSharedKernel shared[2][2]; // as Kernels::convertShared
    void (*grey)(const int32_t* samples, int32_t stride, int32_t rows, int32_t columns, uint32_t* out,
                 int32_t outStride);
};
ConvertKernels Avx512Conversions();

} // namespace jpeg::kernels
