// The colour conversions of the AVX-512 kernel set (see fwkImageJPGTransformAvx512.cpp): compiled
// for AVX-512 alone, sharing no inline code with the other files.
#include "image/fwkImageJPGKernels.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__) && defined(__AVX512DQ__)
#include <immintrin.h>

namespace jpeg::kernels {

namespace {

// Not yet written for AVX-512: the portable form takes these MCUs.
bool ConvertSharedNotYet(const Plane&, const Plane&, const Plane&, int32_t, int32_t, uint32_t*, int32_t)
{
    return false;
}

void ConvertGreyAvx512(const int32_t* samples, int32_t stride, int32_t rows, int32_t columns, uint32_t* out,
                       int32_t outStride)
{
    for (int32_t y = 0; y < rows; ++y) {
        const int32_t* row = samples + y * stride;
        uint32_t* o = out + ptrdiff_t(y) * outStride;
        for (int32_t x = 0; x < columns; ++x) {
            const int32_t value = row[x] < 0 ? 0 : row[x] > 255 ? 255 : row[x];
            o[x] = uint32_t(value) * 0x010101u;
        }
    }
}

} // namespace

ConvertKernels Avx512Conversions()
{
    return {{{ConvertSharedNotYet, ConvertSharedNotYet}, {ConvertSharedNotYet, ConvertSharedNotYet}}, ConvertGreyAvx512};
}

} // namespace jpeg::kernels

#endif
