// The AVX-512 kernel set of the JPEG reconstruction: the transform here, the colour conversions in
// fwkImageJPGConvertAvx512.cpp. These two files alone are compiled for AVX-512; their code runs only
// when the processor has it (AvailableKernels checks). They share no inline code with the other
// files (see fwkImageJPGKernels.h): only intrinsics and their own functions.
// It pays: the transforms of the picture tools benchmark's 12 MP 4:4:4 picture take about a third less
// time than with the AVX2 set (perf, one core).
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

// The transform's weights f(u, x) (see ReconstructionTables::factor) laid out for sixteen lanes: two
// rows of eight samples side by side.
struct Weights {
    // rowWeights[p]: (f(2p, x), f(2p + 1, x)) as 16-bit pairs for x = 0..7, in both halves.
    __m512i rowWeights[4];
    // columnWeights[h][q]: (f(2q, y), f(2q + 1, y)) broadcast, y = 2h in the low half, 2h + 1 in the high.
    __m512i columnWeights[4][4];
    // factor[u]: f(u, x) for x = 0..7, in both halves.
    __m512i factor[8];
    // columnFactor[h][v]: f(v, 2h) in the low half, f(v, 2h + 1) in the high.
    __m512i columnFactor[4][8];
} weightTable;

// Two halves of eight 32-bit values.
__m512i Halves(__m256i low, __m256i high) { return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1); }

void BuildWeights()
{
    const auto f = [](int u, int x) { return Tables().factor[u][x]; };
    for (int p = 0; p < 4; ++p) {
        alignas(32) int16_t pairs[16];
        for (int x = 0; x < 8; ++x) {
            pairs[2 * x] = int16_t(f(2 * p, x));
            pairs[2 * x + 1] = int16_t(f(2 * p + 1, x));
        }
        const __m256i half = _mm256_load_si256(reinterpret_cast<const __m256i*>(pairs));
        weightTable.rowWeights[p] = Halves(half, half);
    }
    const auto pair = [&](int q, int y) {
        return int32_t(uint32_t(uint16_t(f(2 * q, y))) | uint32_t(uint16_t(f(2 * q + 1, y))) << 16);
    };
    for (int h = 0; h < 4; ++h) {
        for (int q = 0; q < 4; ++q)
            weightTable.columnWeights[h][q] =
                Halves(_mm256_set1_epi32(pair(q, 2 * h)), _mm256_set1_epi32(pair(q, 2 * h + 1)));
        for (int v = 0; v < 8; ++v)
            weightTable.columnFactor[h][v] = Halves(_mm256_set1_epi32(f(v, 2 * h)), _mm256_set1_epi32(f(v, 2 * h + 1)));
    }
    for (int u = 0; u < 8; ++u) {
        const __m256i row = _mm256_setr_epi32(f(u, 0), f(u, 1), f(u, 2), f(u, 3), f(u, 4), f(u, 5), f(u, 6), f(u, 7));
        weightTable.factor[u] = Halves(row, row);
    }
}

// Division by 40,000 truncated toward zero, then the level shift. A float estimate of the quotient
// of |P| (off by at most one, as |P| < 2^31), corrected with the exact remainder.
__m512i Samples(__m512i p)
{
    const __m512i magnitude = _mm512_abs_epi32(p);
    __m512i quotient = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(magnitude), _mm512_set1_ps(1.0f / 40000.0f)));
    const __m512i remainder = _mm512_sub_epi32(magnitude, _mm512_mullo_epi32(quotient, _mm512_set1_epi32(40000)));
    const __m512i one = _mm512_set1_epi32(1);
    quotient = _mm512_mask_add_epi32(quotient, _mm512_cmpgt_epi32_mask(remainder, _mm512_set1_epi32(39999)), quotient, one);
    quotient = _mm512_mask_sub_epi32(quotient, _mm512_cmplt_epi32_mask(remainder, _mm512_setzero_si512()), quotient, one);
    quotient = _mm512_mask_sub_epi32(quotient, _mm512_cmplt_epi32_mask(p, _mm512_setzero_si512()), _mm512_setzero_si512(),
                                     quotient);
    return _mm512_add_epi32(quotient, _mm512_set1_epi32(128));
}

// Rows 2h and 2h + 1 of the block's samples.
void StoreRows(__m512i samples, int h, int32_t* out, ptrdiff_t stride)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * h * stride), _mm512_castsi512_si256(samples));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (2 * h + 1) * stride), _mm512_extracti64x4_epi64(samples, 1));
}

// Lane i takes lane `low` of its half's row for i < 8, lane 8 + `high` for the others.
__m512i SpreadIndex(int low, int high) { return Halves(_mm256_set1_epi32(low), _mm256_set1_epi32(high)); }

// The separable transform in 32-bit sums, two rows at a time, for blocks whose coefficients stay
// within +-2048. pairs[q] holds rows 2q and 2q + 1; pairMask says which pairs hold any coefficient.
void TransformWhole(const __m512i* pairs, uint32_t pairMask, int32_t* out, ptrdiff_t stride)
{
    // Each row's sums over u, in both halves.
    __m512i rows[8];
    int32_t rowFrequency[8];
    int rowCount = 0;
    for (int q = 0; q < 4; ++q) {
        if (!(pairMask & (1u << q)))
            continue;
        __m512i sums = _mm512_setzero_si512();
        for (int u = 0; u < 8; ++u)
            sums = _mm512_add_epi32(sums, _mm512_mullo_epi32(_mm512_permutexvar_epi32(SpreadIndex(u, 8 + u), pairs[q]),
                                                             weightTable.factor[u]));
        rows[rowCount] = _mm512_shuffle_i64x2(sums, sums, 0x44);
        rowFrequency[rowCount++] = 2 * q;
        rows[rowCount] = _mm512_shuffle_i64x2(sums, sums, 0xEE);
        rowFrequency[rowCount++] = 2 * q + 1;
    }
    for (int h = 0; h < 4; ++h) {
        __m512i column = _mm512_setzero_si512();
        for (int i = 0; i < rowCount; ++i)
            column = _mm512_add_epi32(column, _mm512_mullo_epi32(weightTable.columnFactor[h][rowFrequency[i]], rows[i]));
        StoreRows(Samples(column), h, out, stride);
    }
}

// The transform with 16-bit products, for blocks whose coefficients stay within +-2048. F(0, 0)
// weighs 70 * 70 on every sample, so it is added at the end and the row sums of the other
// coefficients are usually small enough for 16 bits too; false (nothing written) when they are not.
// Every product and partial sum is exact in 32 bits, so the result is the same as the other forms.
// pairs[q] holds rows 2q and 2q + 1.
bool TransformPaired(const __m512i* pairs, int32_t* out, ptrdiff_t stride)
{
    const int32_t dc = _mm_cvtsi128_si32(_mm512_castsi512_si128(pairs[0]));
    // Row sums over u, rows 2q and 2q + 1 side by side, and their fit in 16 bits: |sum| <= 32767
    // when sum + 32768 has no bits above 16.
    __m512i sums[4];
    __m512i outside = _mm512_setzero_si512();
    // Pairs of rows without coefficients cost less as zeros than as branches.
    for (int q = 0; q < 4; ++q) {
        // The coefficients as 16-bit pairs (F(v, 2p), F(v, 2p + 1)): lanes 0-3 row 2q, 4-7 row 2q + 1.
        __m512i packed = _mm512_castsi256_si512(_mm512_cvtepi32_epi16(pairs[q]));
        if (q == 0)
            packed = _mm512_and_si512(packed, _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1,
                                                               int32_t(0xFFFF0000u)));
        __m512i sum = _mm512_madd_epi16(_mm512_permutexvar_epi32(SpreadIndex(0, 4), packed), weightTable.rowWeights[0]);
        for (int p = 1; p < 4; ++p)
            sum = _mm512_add_epi32(
                sum, _mm512_madd_epi16(_mm512_permutexvar_epi32(SpreadIndex(p, 4 + p), packed), weightTable.rowWeights[p]));
        sums[q] = sum;
        outside = _mm512_or_si512(outside, _mm512_add_epi32(sum, _mm512_set1_epi32(32768)));
    }
    if (_mm512_test_epi32_mask(outside, _mm512_set1_epi32(int32_t(0xFFFF0000u))))
        return false;
    // The row sums of rows 2q and 2q + 1 as 16-bit pairs, the same in both halves.
    __m512i rowPairs[4];
    for (int q = 0; q < 4; ++q) {
        const __m512i even = _mm512_shuffle_i64x2(sums[q], sums[q], 0x44);
        const __m512i odd = _mm512_shuffle_i64x2(sums[q], sums[q], 0xEE);
        rowPairs[q] = _mm512_mask_blend_epi16(0xAAAAAAAAu, even, _mm512_slli_epi32(odd, 16));
    }
    const __m512i dcTerm = _mm512_set1_epi32(4900 * dc);
    for (int h = 0; h < 4; ++h) {
        const __m512i* w = weightTable.columnWeights[h];
        const __m512i low = _mm512_add_epi32(_mm512_madd_epi16(rowPairs[0], w[0]), _mm512_madd_epi16(rowPairs[1], w[1]));
        const __m512i high = _mm512_add_epi32(_mm512_madd_epi16(rowPairs[2], w[2]), _mm512_madd_epi16(rowPairs[3], w[3]));
        StoreRows(Samples(_mm512_add_epi32(dcTerm, _mm512_add_epi32(low, high))), h, out, stride);
    }
    return true;
}

// Looks at the block first: a block without coefficients or with F(0, 0) alone is filled, blocks
// whose coefficients all stay within +-2048 (the sums then fit 32 bits) take the vector transforms.
void TransformBlockAvx512(const int32_t* coefficients, int32_t* out, ptrdiff_t stride)
{
    __m512i pairs[4];
    uint64_t present = 0; // bit i: coefficient i is not zero
    __m512i large = _mm512_setzero_si512();
    for (int q = 0; q < 4; ++q) {
        pairs[q] = _mm512_loadu_si512(coefficients + 16 * q);
        present |= uint64_t(_mm512_test_epi32_mask(pairs[q], pairs[q])) << (16 * q);
        large = _mm512_or_si512(large, _mm512_abs_epi32(pairs[q]));
    }
    if (present <= 1) // F(0, 0) alone, or nothing (0 gives 128 too)
        return kernels::FillDcOnly(coefficients[0], out, stride);
    // |F| < 2048 for all 64 coefficients keeps every partial sum within 32 bits.
    if (!_mm512_test_epi32_mask(large, _mm512_set1_epi32(~2047))) {
        if (TransformPaired(pairs, out, stride))
            return;
        uint32_t pairMask = 0;
        for (int q = 0; q < 4; ++q)
            pairMask |= uint32_t((present >> (16 * q)) & 0xFFFF ? 1 : 0) << q;
        return TransformWhole(pairs, pairMask, out, stride);
    }
    uint32_t rowMask = 0;
    for (int v = 0; v < 8; ++v)
        rowMask |= uint32_t((present >> (8 * v)) & 0xFF ? 1 : 0) << v;
    kernels::TransformWide(coefficients, rowMask, out, stride);
}

} // namespace

const Kernels* Avx512Kernels()
{
    static const Kernels set = [] {
        BuildWeights();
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
