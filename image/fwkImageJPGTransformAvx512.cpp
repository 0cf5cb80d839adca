// The AVX-512 kernel set of the JPEG reconstruction: the transform here, the colour conversions in
// fwkImageJPGConvertAvx512.cpp. These two files alone are compiled for AVX-512; their code runs only
// when the processor has it (AvailableKernels checks). They share no inline code with the other
// files (see fwkImageJPGKernels.h): only intrinsics and their own functions.
#include "image/fwkImageJPGKernels.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__) && defined(__AVX512DQ__)
#define ZEB_JPEG_AVX512 1
#include <immintrin.h>
#endif

namespace jpeg::kernels {

#ifndef ZEB_JPEG_AVX512

const Kernels* Avx512Kernels() { return nullptr; }

#else

namespace {

void TransformBlockAvx512(const int32_t* coefficients, int32_t* out, ptrdiff_t stride)
{
    uint32_t rowMask = 0;
    for (int v = 0; v < 8; ++v) {
        const __m256i row = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefficients + v * 8));
        if (!_mm256_testz_si256(row, row))
            rowMask |= 1u << v;
    }
    if (rowMask == 0)
        return kernels::FillBlock(128, out, stride);
    kernels::TransformWide(coefficients, rowMask, out, stride);
}

} // namespace

const Kernels* Avx512Kernels()
{
    static const Kernels set = [] {
        const ConvertKernels convert = Avx512Conversions();
        return Kernels{"AVX-512",
                       TransformBlockAvx512,
                       {{convert.shared[0][0], convert.shared[0][1]}, {convert.shared[1][0], convert.shared[1][1]}},
                       convert.grey};
    }();
    return &set;
}

#endif

} // namespace jpeg::kernels
