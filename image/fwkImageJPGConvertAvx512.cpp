// The colour conversions of the AVX-512 kernel set (see fwkImageJPGTransformAvx512.cpp): compiled
// for AVX-512 alone, sharing no inline code with the other files. Sixteen 32-bit lanes hold two
// rows of an MCU eight pixels wide, or one row of an MCU sixteen wide; the arithmetic is the AVX2
// set's, lane for lane.
// It pays: a 12 MP picture's conversions take 8.9 ms against 17.4 with AVX2 in 4:4:4, 5.4 against 10.0 in 4:2:2.
#include "image/fwkImageJPGKernels.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__) && defined(__AVX512DQ__)
#include <immintrin.h>

namespace jpeg::kernels {

namespace {

constexpr int kFloorRounding = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;

// The float estimate of floor(n / divisor), for |n| below 2^22: exact except at exact multiples of
// the divisor, where it may be one too small. Either case leaves a remainder of 0 or divisor, which
// marks the lane as halfway, so its quotient is never used.
__attribute__((always_inline)) inline __m512i FloorDivideSmall(__m512i n, int32_t divisor,
                                                               __m512i& remainder)
{
    const __m512i quotient = _mm512_cvt_roundps_epi32(
        _mm512_mul_ps(_mm512_cvtepi32_ps(n), _mm512_set1_ps(1.0f / float(divisor))), kFloorRounding);
    remainder = _mm512_sub_epi32(n, _mm512_mullo_epi32(quotient, _mm512_set1_epi32(divisor)));
    return quotient;
}

// floor(n / divisor) with its remainder for |n| below 2^27: the float estimate is then off by at
// most one, and the exact remainder corrects it.
__attribute__((always_inline)) inline __m512i FloorDivide(__m512i n, int32_t divisor, __m512i& remainder)
{
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i whole = _mm512_set1_epi32(divisor);
    __m512i quotient = FloorDivideSmall(n, divisor, remainder);
    const __mmask16 below = _mm512_cmplt_epi32_mask(remainder, _mm512_setzero_si512());
    quotient = _mm512_mask_sub_epi32(quotient, below, quotient, one);
    remainder = _mm512_mask_add_epi32(remainder, below, remainder, whole);
    const __mmask16 above = _mm512_cmpge_epi32_mask(remainder, whole);
    quotient = _mm512_mask_add_epi32(quotient, above, quotient, one);
    remainder = _mm512_mask_sub_epi32(remainder, above, remainder, whole);
    return quotient;
}

// The colour terms of sixteen chroma samples: round(1.402 (Cr - 128)), round(0.34414 (Cb - 128) +
// 0.71414 (Cr - 128)) and round(1.772 (Cb - 128)) from the exact decimal products.
struct Terms {
    __m512i red;
    __m512i green;
    __m512i blue;
};

// The lanes of `lanes` whose terms stand in for the double arithmetic: both differences within
// [-kColourRange, kColourRange) and no product exactly halfway between two whole numbers. The
// offsets of C - 128 are folded into the constants; lanes outside the range may wrap around and
// are left out anyway.
__attribute__((always_inline)) inline __mmask16 MakeTerms(__m512i cb, __m512i cr, __mmask16 lanes,
                                                          Terms& terms)
{
    // C - 128 + kColourRange below 2 kColourRange (a power of two) for both: no higher bit in either.
    const __m512i offset = _mm512_set1_epi32(kColourRange - 128);
    __mmask16 usable = _mm512_mask_testn_epi32_mask(
        lanes, _mm512_or_si512(_mm512_add_epi32(cb, offset), _mm512_add_epi32(cr, offset)),
        _mm512_set1_epi32(~(2 * kColourRange - 1)));
    __m512i redRemainder, blueRemainder, greenRemainder;
    terms.red = FloorDivideSmall( // 1402 (Cr - 128) + 500
        _mm512_add_epi32(_mm512_mullo_epi32(cr, _mm512_set1_epi32(1402)), _mm512_set1_epi32(500 - 128 * 1402)),
        1000, redRemainder);
    terms.blue = FloorDivideSmall( // 1772 (Cb - 128) + 500
        _mm512_add_epi32(_mm512_mullo_epi32(cb, _mm512_set1_epi32(1772)), _mm512_set1_epi32(500 - 128 * 1772)),
        1000, blueRemainder);
    terms.green = FloorDivide( // 34414 (Cb - 128) + 71414 (Cr - 128) + 50000
        _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(cb, _mm512_set1_epi32(34414)),
                                          _mm512_mullo_epi32(cr, _mm512_set1_epi32(71414))),
                         _mm512_set1_epi32(50000 - 128 * (34414 + 71414))),
        100000, greenRemainder);
    const __m512i thousand = _mm512_set1_epi32(1000);
    usable = _mm512_mask_test_epi32_mask(usable, redRemainder, redRemainder);
    usable = _mm512_mask_cmpneq_epi32_mask(usable, redRemainder, thousand);
    usable = _mm512_mask_test_epi32_mask(usable, blueRemainder, blueRemainder);
    usable = _mm512_mask_cmpneq_epi32_mask(usable, blueRemainder, thousand);
    return _mm512_mask_test_epi32_mask(usable, greenRemainder, greenRemainder);
}

// Luma outside [-kLumaRange, kLumaRange): Y + kLumaRange has a bit at 2 kLumaRange or above.
__attribute__((always_inline)) inline __mmask16 LumaOutside(__m512i luma, __mmask16 lanes)
{
    return _mm512_mask_test_epi32_mask(lanes, _mm512_add_epi32(luma, _mm512_set1_epi32(kLumaRange)),
                                       _mm512_set1_epi32(~(2 * kLumaRange - 1)));
}

__attribute__((always_inline)) inline __m512i Limit8(__m512i v)
{
    return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), _mm512_set1_epi32(255));
}

__attribute__((always_inline)) inline __m512i Pixels(__m512i luma, __m512i red, __m512i green, __m512i blue)
{
    const __m512i r = Limit8(_mm512_add_epi32(luma, red));
    const __m512i g = Limit8(_mm512_sub_epi32(luma, green));
    const __m512i b = Limit8(_mm512_add_epi32(luma, blue));
    return _mm512_ternarylogic_epi32(_mm512_slli_epi32(r, 16), _mm512_slli_epi32(g, 8), b, 0xFE); // r | g | b
}

__attribute__((always_inline)) inline __mmask16 LaneMask(int32_t count) // count in 0..16
{
    return __mmask16((1u << count) - 1u);
}

// Eight pixels of a row; only the first `columns` of them when the picture's right edge cuts it.
__attribute__((always_inline)) inline void StoreRow(uint32_t* row, __m256i pixels, int32_t columns)
{
    if (columns >= 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), pixels);
    else
        _mm256_mask_storeu_epi32(row, __mmask8(LaneMask(columns)), pixels);
}

// Luma vector `vector`: one row of an MCU sixteen wide, or two rows of one eight wide, the second
// left out below the picture's bottom edge.
__attribute__((always_inline)) inline void StoreLanes(uint32_t* out, int32_t outStride, int32_t vector, bool wide,
                                                      int32_t rows, int32_t columns, __m512i pixels)
{
    if (wide) {
        uint32_t* row = out + ptrdiff_t(vector) * outStride;
        if (columns == 16)
            _mm512_storeu_si512(row, pixels);
        else
            _mm512_mask_storeu_epi32(row, LaneMask(columns), pixels);
        return;
    }
    uint32_t* row = out + ptrdiff_t(2 * vector) * outStride;
    StoreRow(row, _mm512_castsi512_si256(pixels), columns);
    if (2 * vector + 1 < rows)
        StoreRow(row + outStride, _mm512_extracti64x4_epi64(pixels, 1), columns);
}

// The lanes of luma vector `vector` that hold pixels of the picture.
__attribute__((always_inline)) inline __mmask16 PictureLanes(int32_t vector, bool wide, int32_t rows,
                                                             int32_t columns)
{
    const __mmask16 row = LaneMask(columns);
    if (wide)
        return row;
    return __mmask16(2 * vector + 1 < rows ? row | row << 8 : row);
}

// One MCU of the usual layouts (luma at full resolution, both chroma planes alike, repeated RepeatX
// by RepeatY), sixteen pixels at a time. A luma vector is one row of an MCU sixteen wide or two
// rows of one eight wide; a chroma vector is sixteen chroma samples, two rows of eight or one of
// sixteen, and serves RepeatX * RepeatY luma vectors through a lane permutation each:
//   1:1 one vector, unchanged;
//   2:1 two, the first eight terms each doubled, then the last eight;
//   1:2 eight wide: two, each row of eight twice; sixteen wide: two, unchanged;
//   2:2 four, the first eight doubled twice, then the last eight twice.
// Lanes of pixels outside the picture are neither checked nor stored. False when a term is halfway
// or out of range, or a luma value out of range, in the picture; pixels written before are then
// written again by the portable form.
template <int RepeatX, int RepeatY>
bool ConvertSharedAvx512(const Plane& luma, const Plane& blue, const Plane& red, int32_t rows, int32_t columns,
                         uint32_t* out, int32_t outStride)
{
    constexpr int32_t group = RepeatX * RepeatY;
    const bool wide = luma.stride == 16;
    const int32_t chromaStride = wide ? 16 / RepeatX : 8;
    if (columns <= 0 || columns > luma.stride || rows <= 0 || (!wide && luma.stride != 8) ||
        (RepeatX == 2 && !wide) || blue.stride != chromaStride || red.stride != chromaStride)
        return false;

    __m512i permutation[group];
    if constexpr (RepeatX == 2) {
        for (int32_t g = 0; g < group; ++g)
            permutation[g] = g < group / 2
                                 ? _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7)
                                 : _mm512_setr_epi32(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
    } else if constexpr (RepeatY == 2) {
        permutation[0] = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
        permutation[1] = _mm512_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15, 8, 9, 10, 11, 12, 13, 14, 15);
    }
    const bool permute = RepeatX == 2 || (RepeatY == 2 && !wide);

    // Local copies: the stores below could otherwise be taken to change the planes.
    const int32_t* const lumaSamples = luma.samples;
    const int32_t* const blueSamples = blue.samples;
    const int32_t* const redSamples = red.samples;
    const int32_t lumaVectors = wide ? rows : (rows + 1) / 2;
    // The chroma samples in the picture: the rows its pixels reach, the columns they reach.
    const int32_t chromaRows = (rows + RepeatY - 1) / RepeatY;
    const __mmask16 chromaRow = LaneMask((columns + RepeatX - 1) / RepeatX);
    for (int32_t c = 0; c * group < lumaVectors; ++c) {
        __mmask16 chromaLanes = chromaRow;
        if (chromaStride == 8)
            chromaLanes = __mmask16(2 * c + 1 < chromaRows ? chromaRow | chromaRow << 8 : chromaRow);
        const __m512i cb = _mm512_maskz_loadu_epi32(chromaLanes, blueSamples + c * 16);
        const __m512i cr = _mm512_maskz_loadu_epi32(chromaLanes, redSamples + c * 16);
        Terms terms;
        if (MakeTerms(cb, cr, chromaLanes, terms) != chromaLanes)
            return false;
        for (int32_t g = 0; g < group && c * group + g < lumaVectors; ++g) {
            const int32_t vector = c * group + g;
            const __mmask16 lanes = PictureLanes(vector, wide, rows, columns);
            const __m512i y = _mm512_maskz_loadu_epi32(lanes, lumaSamples + vector * 16);
            if (LumaOutside(y, lanes) != 0)
                return false;
            __m512i pixels;
            if (permute)
                pixels = Pixels(y, _mm512_permutexvar_epi32(permutation[g], terms.red),
                                _mm512_permutexvar_epi32(permutation[g], terms.green),
                                _mm512_permutexvar_epi32(permutation[g], terms.blue));
            else
                pixels = Pixels(y, terms.red, terms.green, terms.blue);
            StoreLanes(out, outStride, vector, wide, rows, columns, pixels);
        }
    }
    return true;
}

__attribute__((always_inline)) inline __m512i GreyPixels(__m512i samples)
{
    const __m512i grey = Limit8(samples);
    return _mm512_ternarylogic_epi32(grey, _mm512_slli_epi32(grey, 8), _mm512_slli_epi32(grey, 16), 0xFE);
}

// Grey pixels two rows of a block at a time, the columns cut by the picture's right edge masked.
void ConvertGreyAvx512(const int32_t* samples, int32_t stride, int32_t rows, int32_t columns, uint32_t* out,
                       int32_t outStride)
{
    if (columns <= 0)
        return;
    columns = columns < 8 ? columns : 8;
    const __mmask16 row = LaneMask(columns);
    int32_t y = 0;
    if (stride == 8) {
        for (; y + 1 < rows; y += 2) {
            const __m512i pixels = GreyPixels(_mm512_maskz_loadu_epi32(__mmask16(row | row << 8), samples + y * 8));
            uint32_t* o = out + ptrdiff_t(y) * outStride;
            StoreRow(o, _mm512_castsi512_si256(pixels), columns);
            StoreRow(o + outStride, _mm512_extracti64x4_epi64(pixels, 1), columns);
        }
    }
    for (; y < rows; ++y) {
        const __m512i pixels = GreyPixels(_mm512_maskz_loadu_epi32(row, samples + ptrdiff_t(y) * stride));
        StoreRow(out + ptrdiff_t(y) * outStride, _mm512_castsi512_si256(pixels), columns);
    }
}

} // namespace

ConvertKernels Avx512Conversions()
{
    return {{{ConvertSharedAvx512<1, 1>, ConvertSharedAvx512<2, 1>},
             {ConvertSharedAvx512<1, 2>, ConvertSharedAvx512<2, 2>}},
            ConvertGreyAvx512};
}

} // namespace jpeg::kernels

#endif
