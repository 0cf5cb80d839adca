// The AVX2 kernel set of the JPEG reconstruction. This file alone is compiled for AVX2; its code runs
// only when the processor has it (AvailableKernels checks). It shares no inline code with the other
// files (see fwkImageJPGKernels.h): only intrinsics and its own functions.
#include "image/fwkImageJPGKernels.h"

#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace jpeg::kernels {

#ifndef __AVX2__

const Kernels* Avx2Kernels() { return nullptr; }

#else

namespace {

// The transform's weights f(u, x) (see ReconstructionTables::factor), and the same as pairs of
// neighbouring frequencies for _mm256_madd_epi16 in the 16-bit transform: rowWeights[p] holds
// (f(2p, x), f(2p + 1, x)) for x = 0..7; columnWeights[y][p] holds (f(2p, y), f(2p + 1, y)) as one
// 32-bit value to broadcast.
struct Weights {
    alignas(32) int32_t factor[8][8];
    alignas(32) int16_t rowWeights[4][16];
    int32_t columnWeights[8][4];
} weightTable;

// The 32-bit separable transform, eight samples at a time. Division by 40,000: a float estimate of
// the quotient of |P| (off by at most one, as |P| < 2^31), corrected with the exact remainder.
__m256i Divide40000(__m256i p)
{
    const __m256i magnitude = _mm256_abs_epi32(p);
    __m256i quotient = _mm256_cvttps_epi32(
        _mm256_mul_ps(_mm256_cvtepi32_ps(magnitude), _mm256_set1_ps(1.0f / 40000.0f)));
    const __m256i remainder = _mm256_sub_epi32(magnitude, _mm256_mullo_epi32(quotient, _mm256_set1_epi32(40000)));
    quotient = _mm256_sub_epi32(quotient, _mm256_cmpgt_epi32(remainder, _mm256_set1_epi32(39999)));
    quotient = _mm256_add_epi32(quotient, _mm256_cmpgt_epi32(_mm256_setzero_si256(), remainder));
    return _mm256_sign_epi32(quotient, p);
}

void TransformAvx2(const int32_t* coefficients, uint32_t rowMask, int32_t* out, ptrdiff_t stride)
{
    // Branches on single coefficients mispredict more than the multiplications they save cost.
    __m256i weights[8];
    for (int u = 0; u < 8; ++u)
        weights[u] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weightTable.factor[u]));
    __m256i rows[8];
    int32_t rowFrequency[8];
    int rowCount = 0;
    for (uint32_t mask = rowMask; mask != 0; mask &= mask - 1) {
        const int v = __builtin_ctz(mask);
        const int32_t* f = coefficients + v * 8;
        __m256i row = _mm256_mullo_epi32(_mm256_set1_epi32(f[0]), weights[0]);
        for (int u = 1; u < 8; ++u)
            row = _mm256_add_epi32(row, _mm256_mullo_epi32(_mm256_set1_epi32(f[u]), weights[u]));
        rows[rowCount] = row;
        rowFrequency[rowCount++] = v;
    }
    for (int y = 0; y < 8; ++y) {
        __m256i column = _mm256_setzero_si256();
        for (int i = 0; i < rowCount; ++i)
            column = _mm256_add_epi32(column,
                                      _mm256_mullo_epi32(_mm256_set1_epi32(weightTable.factor[rowFrequency[i]][y]), rows[i]));
        const __m256i samples = _mm256_add_epi32(Divide40000(column), _mm256_set1_epi32(128));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + y * stride), samples);
    }
}

void BuildWeights()
{
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x)
            weightTable.factor[u][x] = Tables().factor[u][x];
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 8; ++i) {
            weightTable.rowWeights[p][2 * i] = int16_t(Tables().factor[2 * p][i]);
            weightTable.rowWeights[p][2 * i + 1] = int16_t(Tables().factor[2 * p + 1][i]);
            weightTable.columnWeights[i][p] = int32_t(uint32_t(uint16_t(Tables().factor[2 * p][i])) |
                                                 uint32_t(uint16_t(Tables().factor[2 * p + 1][i])) << 16);
        }
    }
}

// The transform with 16-bit products, for blocks whose coefficients stay within +-2048. F(0, 0)
// weighs 70 * 70 on every sample, so it is added at the end and the row sums of the other
// coefficients are usually small enough for 16 bits too; false (nothing written) when they are not.
// Every product and partial sum is exact in 32 bits, so the result is the same as the other forms.
// It pays: without it the picture tools benchmark's 12 MP pictures take 11% longer in 4:4:4 and 7%
// longer in 4:2:0 (102.5 against 92.0 ms, 72.6 against 68.1 ms).
bool TransformPairedAvx2(const __m256i* rows, uint32_t rowMask, int32_t* out, ptrdiff_t stride)
{
    // The coefficients as 16-bit pairs (F(v, 2p), F(v, 2p + 1)), four 32-bit values per row.
    alignas(32) int32_t pairs[32];
    for (int v = 0; v < 8; v += 2) {
        const __m256i packed = _mm256_packs_epi32(rows[v], rows[v + 1]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(pairs + v * 4), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    const int32_t dc = int16_t(uint16_t(uint32_t(pairs[0]) & 0xFFFF));
    pairs[0] &= int32_t(0xFFFF0000u);
    const __m256i weights[4] = {
        _mm256_load_si256(reinterpret_cast<const __m256i*>(weightTable.rowWeights[0])),
        _mm256_load_si256(reinterpret_cast<const __m256i*>(weightTable.rowWeights[1])),
        _mm256_load_si256(reinterpret_cast<const __m256i*>(weightTable.rowWeights[2])),
        _mm256_load_si256(reinterpret_cast<const __m256i*>(weightTable.rowWeights[3])),
    };
    // Row sums over u, then their fit in 16 bits: |sum| <= 32767 when sum + 32768 has no bits above 16.
    __m256i sums[8];
    __m256i outside = _mm256_setzero_si256();
    for (int v = 0; v < 8; ++v) {
        if (!(rowMask & (1u << v))) {
            sums[v] = _mm256_setzero_si256();
            continue;
        }
        const int32_t* f = pairs + v * 4;
        const __m256i low = _mm256_add_epi32(_mm256_madd_epi16(_mm256_set1_epi32(f[0]), weights[0]),
                                             _mm256_madd_epi16(_mm256_set1_epi32(f[1]), weights[1]));
        const __m256i high = _mm256_add_epi32(_mm256_madd_epi16(_mm256_set1_epi32(f[2]), weights[2]),
                                              _mm256_madd_epi16(_mm256_set1_epi32(f[3]), weights[3]));
        sums[v] = _mm256_add_epi32(low, high);
        outside = _mm256_or_si256(outside, _mm256_add_epi32(sums[v], _mm256_set1_epi32(32768)));
    }
    if (!_mm256_testz_si256(outside, _mm256_set1_epi32(int32_t(0xFFFF0000u))))
        return false;
    // The row sums of rows 2q and 2q + 1 side by side as 16-bit pairs. Empty rows cost less as
    // zeros than as branches.
    __m256i rowPairs[4];
    for (int q = 0; q < 4; ++q)
        rowPairs[q] = _mm256_blend_epi16(sums[2 * q], _mm256_slli_epi32(sums[2 * q + 1], 16), 0xAA);
    const __m256i dcTerm = _mm256_set1_epi32(4900 * dc);
    for (int y = 0; y < 8; ++y) {
        const int32_t* w = weightTable.columnWeights[y];
        const __m256i low = _mm256_add_epi32(_mm256_madd_epi16(rowPairs[0], _mm256_set1_epi32(w[0])),
                                             _mm256_madd_epi16(rowPairs[1], _mm256_set1_epi32(w[1])));
        const __m256i high = _mm256_add_epi32(_mm256_madd_epi16(rowPairs[2], _mm256_set1_epi32(w[2])),
                                              _mm256_madd_epi16(rowPairs[3], _mm256_set1_epi32(w[3])));
        const __m256i column = _mm256_add_epi32(dcTerm, _mm256_add_epi32(low, high));
        const __m256i samples = _mm256_add_epi32(Divide40000(column), _mm256_set1_epi32(128));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + y * stride), samples);
    }
    return true;
}

// Looks at the block first: empty rows are skipped, a lone F(0, 0) fills the block, and blocks
// whose coefficients all stay within +-2048 (the sums then fit 32 bits) take the vector transform.
void TransformBlockAvx2(const int32_t* coefficients, int32_t* out, ptrdiff_t stride)
{
    uint32_t rowMask = 0;
    __m256i rows[8];
    __m256i large = _mm256_setzero_si256();
    for (int v = 0; v < 8; ++v) {
        rows[v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefficients + v * 8));
        if (!_mm256_testz_si256(rows[v], rows[v]))
            rowMask |= 1u << v;
        large = _mm256_or_si256(large, _mm256_abs_epi32(rows[v]));
    }
    if (rowMask == 0)
        return kernels::FillBlock(128, out, stride);
    const bool acInRowZero = !_mm256_testz_si256(rows[0], _mm256_setr_epi32(0, -1, -1, -1, -1, -1, -1, -1));
    if (rowMask == 1 && !acInRowZero)
        return kernels::FillDcOnly(coefficients[0], out, stride);
    // |F| < 2048 for all 64 coefficients keeps every partial sum within 32 bits.
    if (_mm256_testz_si256(large, _mm256_set1_epi32(~2047))) {
        // Row 0 counts for the 16-bit row sums only when it holds more than F(0, 0).
        if (TransformPairedAvx2(rows, acInRowZero ? rowMask : rowMask & ~1u, out, stride))
            return;
        return TransformAvx2(coefficients, rowMask, out, stride);
    }
    kernels::TransformWide(coefficients, rowMask, out, stride);
}
// Floor division of eight values by a positive constant, with the remainder. The values stay below
// 2^27, so the float estimate is off by at most one and the exact remainder corrects it.
struct Quotient {
    __m256i quotient;
    __m256i remainder;
};

Quotient FloorDivide(__m256i n, int32_t divisor)
{
    __m256i quotient = _mm256_cvttps_epi32(_mm256_floor_ps(
        _mm256_mul_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(1.0f / float(divisor)))));
    __m256i remainder = _mm256_sub_epi32(n, _mm256_mullo_epi32(quotient, _mm256_set1_epi32(divisor)));
    const __m256i below = _mm256_cmpgt_epi32(_mm256_setzero_si256(), remainder);
    quotient = _mm256_add_epi32(quotient, below);
    remainder = _mm256_add_epi32(remainder, _mm256_and_si256(below, _mm256_set1_epi32(divisor)));
    const __m256i above = _mm256_cmpgt_epi32(remainder, _mm256_set1_epi32(divisor - 1));
    quotient = _mm256_sub_epi32(quotient, above);
    remainder = _mm256_sub_epi32(remainder, _mm256_and_si256(above, _mm256_set1_epi32(divisor)));
    return {quotient, remainder};
}

// The float estimate alone, for values below 2^22 in magnitude: it is then exact except at exact
// multiples of the divisor, where it may be one too small. Both cases leave a remainder of 0 or
// divisor, which marks the lane as halfway, so the quotient is never used there.
Quotient FloorDivideSmall(__m256i n, int32_t divisor)
{
    const __m256i quotient = _mm256_cvttps_epi32(_mm256_floor_ps(
        _mm256_mul_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(1.0f / float(divisor)))));
    return {quotient, _mm256_sub_epi32(n, _mm256_mullo_epi32(quotient, _mm256_set1_epi32(divisor)))};
}

// The same terms as MakeTerm for eight chroma samples; lanes that need the double arithmetic are
// set in the returned mask.
__attribute__((always_inline)) inline __m256i MakeTermsAvx2(__m256i cb, __m256i cr, __m256i& red, __m256i& green, __m256i& blue)
{
    const __m256i blueDifference = _mm256_sub_epi32(cb, _mm256_set1_epi32(128));
    const __m256i redDifference = _mm256_sub_epi32(cr, _mm256_set1_epi32(128));
    const __m256i low = _mm256_set1_epi32(-kColourRange - 1);
    const __m256i high = _mm256_set1_epi32(kColourRange);
    const __m256i inside = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi32(blueDifference, low), _mm256_cmpgt_epi32(high, blueDifference)),
        _mm256_and_si256(_mm256_cmpgt_epi32(redDifference, low), _mm256_cmpgt_epi32(high, redDifference)));
    const Quotient r = FloorDivideSmall(
        _mm256_add_epi32(_mm256_mullo_epi32(redDifference, _mm256_set1_epi32(1402)), _mm256_set1_epi32(500)), 1000);
    const Quotient b = FloorDivideSmall(
        _mm256_add_epi32(_mm256_mullo_epi32(blueDifference, _mm256_set1_epi32(1772)), _mm256_set1_epi32(500)), 1000);
    const Quotient g = FloorDivide(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(blueDifference, _mm256_set1_epi32(34414)),
                                          _mm256_mullo_epi32(redDifference, _mm256_set1_epi32(71414))),
                         _mm256_set1_epi32(50000)),
        100000);
    red = r.quotient;
    green = g.quotient;
    blue = b.quotient;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i thousand = _mm256_set1_epi32(1000);
    const __m256i halfway = _mm256_or_si256(
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(r.remainder, zero), _mm256_cmpeq_epi32(r.remainder, thousand)),
                        _mm256_or_si256(_mm256_cmpeq_epi32(b.remainder, zero), _mm256_cmpeq_epi32(b.remainder, thousand))),
        _mm256_cmpeq_epi32(g.remainder, zero));
    return _mm256_or_si256(halfway, _mm256_andnot_si256(inside, _mm256_set1_epi32(-1)));
}

__m256i Limit8(__m256i v)
{
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// Chroma terms of the two-to-one layouts cover two neighbouring pixels.
template <int RepeatX>
__m256i LoadTerms(const int32_t* terms)
{
    if (RepeatX == 1)
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(terms));
    const __m256i four = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(terms)));
    return _mm256_permutevar8x32_epi32(four, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
}

// ConvertShared eight pixels at a time. False (nothing to trust in out yet) when the MCU has a
// halfway term, a luma value outside the table range, or a row that is not a multiple of eight.
// One chroma sample per pixel: the terms are used as soon as they are made. Pixels may be written
// before a lane turns out to need the double arithmetic; the caller then writes the MCU again.
bool ConvertFullAvx2(const Plane& luma, const Plane& blue, const Plane& red, int32_t rows, int32_t columns,
                     uint32_t* out, int32_t outStride)
{
    if (columns % 8 != 0)
        return false;
    const __m256i low = _mm256_set1_epi32(-kLumaRange - 1);
    const __m256i high = _mm256_set1_epi32(kLumaRange - 1);
    __m256i exact = _mm256_setzero_si256();
    for (int32_t y = 0; y < rows; ++y) {
        const int32_t* lumaRow = luma.samples + y * luma.stride;
        const int32_t* blueRow = blue.samples + y * blue.stride;
        const int32_t* redRow = red.samples + y * red.stride;
        uint32_t* o = out + ptrdiff_t(y) * outStride;
        for (int32_t x = 0; x < columns; x += 8) {
            const __m256i cb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blueRow + x));
            const __m256i cr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(redRow + x));
            const __m256i yv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lumaRow + x));
            __m256i rt, gt, bt;
            exact = _mm256_or_si256(exact, MakeTermsAvx2(cb, cr, rt, gt, bt));
            exact = _mm256_or_si256(exact, _mm256_or_si256(_mm256_cmpgt_epi32(low, yv), _mm256_cmpgt_epi32(yv, high)));
            const __m256i r = Limit8(_mm256_add_epi32(yv, rt));
            const __m256i g = Limit8(_mm256_sub_epi32(yv, gt));
            const __m256i b = Limit8(_mm256_add_epi32(yv, bt));
            const __m256i pixels = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(g, 8)), b);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x), pixels);
        }
    }
    return _mm256_testz_si256(exact, exact);
}

template <int RepeatX, int RepeatY>
bool ConvertSharedAvx2(const Plane& luma, const Plane& blue, const Plane& red, int32_t rows, int32_t columns,
                       uint32_t* out, int32_t outStride)
{
    if (columns % 8 != 0 || blue.stride % 8 != 0 || blue.stride > 16)
        return false;
    alignas(32) int32_t redTerms[16 * 16];
    alignas(32) int32_t greenTerms[16 * 16];
    alignas(32) int32_t blueTerms[16 * 16];
    const int32_t termRows = (rows + RepeatY - 1) / RepeatY;
    __m256i exact = _mm256_setzero_si256();
    for (int32_t cy = 0; cy < termRows; ++cy) {
        for (int32_t cx = 0; cx < blue.stride; cx += 8) {
            const __m256i cb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blue.samples + cy * blue.stride + cx));
            const __m256i cr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(red.samples + cy * red.stride + cx));
            __m256i r, g, b;
            exact = _mm256_or_si256(exact, MakeTermsAvx2(cb, cr, r, g, b));
            _mm256_store_si256(reinterpret_cast<__m256i*>(redTerms + cy * 16 + cx), r);
            _mm256_store_si256(reinterpret_cast<__m256i*>(greenTerms + cy * 16 + cx), g);
            _mm256_store_si256(reinterpret_cast<__m256i*>(blueTerms + cy * 16 + cx), b);
        }
    }
    if (!_mm256_testz_si256(exact, exact))
        return false;
    const __m256i low = _mm256_set1_epi32(-kLumaRange - 1);
    const __m256i high = _mm256_set1_epi32(kLumaRange);
    for (int32_t y = 0; y < rows; ++y) {
        const int32_t* lumaRow = luma.samples + y * luma.stride;
        const int32_t termOffset = (y / RepeatY) * 16;
        uint32_t* o = out + ptrdiff_t(y) * outStride;
        for (int32_t x = 0; x < columns; x += 8) {
            const __m256i yv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lumaRow + x));
            const __m256i outside =
                _mm256_or_si256(_mm256_cmpgt_epi32(low, yv), _mm256_cmpgt_epi32(yv, _mm256_sub_epi32(high, _mm256_set1_epi32(1))));
            if (!_mm256_testz_si256(outside, outside))
                return false;
            const int32_t t = termOffset + x / RepeatX;
            const __m256i r = Limit8(_mm256_add_epi32(yv, LoadTerms<RepeatX>(redTerms + t)));
            const __m256i g = Limit8(_mm256_sub_epi32(yv, LoadTerms<RepeatX>(greenTerms + t)));
            const __m256i b = Limit8(_mm256_add_epi32(yv, LoadTerms<RepeatX>(blueTerms + t)));
            const __m256i pixels = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(g, 8)), b);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x), pixels);
        }
    }
    return true;
}

// Eight grey pixels a row for whole rows of a block; the columns of a block cut by the picture's
// right edge one by one.
void ConvertGreyAvx2(const int32_t* samples, int32_t stride, int32_t rows, int32_t columns, uint32_t* out,
                     int32_t outStride)
{
    for (int32_t y = 0; y < rows; ++y) {
        const int32_t* row = samples + y * stride;
        uint32_t* o = out + ptrdiff_t(y) * outStride;
        if (columns == 8) {
            const __m256i grey = Limit8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)));
            const __m256i pixels = _mm256_or_si256(_mm256_or_si256(grey, _mm256_slli_epi32(grey, 8)),
                                                   _mm256_slli_epi32(grey, 16));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), pixels);
            continue;
        }
        for (int32_t x = 0; x < columns; ++x) {
            const int32_t value = row[x] < 0 ? 0 : row[x] > 255 ? 255 : row[x];
            o[x] = uint32_t(value) * 0x010101u;
        }
    }
}

} // namespace

const Kernels* Avx2Kernels()
{
    static const Kernels set = [] {
        BuildWeights();
        return Kernels{"AVX2",
                       TransformBlockAvx2,
                       {{ConvertFullAvx2, ConvertSharedAvx2<2, 1>}, {ConvertSharedAvx2<1, 2>, ConvertSharedAvx2<2, 2>}},
                       ConvertGreyAvx2};
    }();
    return &set;
}

#endif

} // namespace jpeg::kernels
