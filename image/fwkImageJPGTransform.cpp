#include "image/fwkImageJPGTransform.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZEB_JPEG_AVX2 1
#endif

namespace jpeg {

namespace {

ReconstructionTables tables;
bool vectorKernels = false;

// Colour terms for chroma differences d = C - 128 in [-kColourRange, kColourRange). Each term is the
// exact decimal product rounded to the nearest whole number; a product that lies exactly halfway is
// marked, since only the double arithmetic itself can say how it rounds together with Y.
constexpr int32_t kColourRange = 1024;
struct ColourTables {
    int32_t red[2 * kColourRange];     // round(1.402 d)
    int32_t blue[2 * kColourRange];    // round(1.772 d)
    int32_t greenCb[2 * kColourRange]; // 34414 d
    int32_t greenCr[2 * kColourRange]; // 71414 d
    bool redHalf[2 * kColourRange];
    bool blueHalf[2 * kColourRange];
} colour;

// Luma values within +-kLumaRange keep every sum far from overflow and the doubles' errors far
// below the distance of a non-halfway decimal value from a rounding boundary.
constexpr int32_t kLumaRange = 1 << 20;

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

void BuildColourTables()
{
    for (int32_t d = -kColourRange; d < kColourRange; ++d) {
        const size_t i = size_t(d + kColourRange);
        colour.red[i] = int32_t(FloorDiv(1402 * int64_t(d) + 500, 1000));
        colour.redHalf[i] = FloorMod(1402 * int64_t(d), 1000) == 500;
        colour.blue[i] = int32_t(FloorDiv(1772 * int64_t(d) + 500, 1000));
        colour.blueHalf[i] = FloorMod(1772 * int64_t(d), 1000) == 500;
        colour.greenCb[i] = 34414 * d;
        colour.greenCr[i] = 71414 * d;
    }
}

int32_t RoundAndLimit(double value)
{
    const double rounded = std::nearbyint(value); // the default rounding mode: halves to even
    if (rounded <= 0)
        return 0;
    if (rounded >= 255)
        return 255;
    return int32_t(rounded);
}

int32_t Limit(int32_t value) { return std::clamp(value, 0, 255); }

uint32_t Pack(int32_t red, int32_t green, int32_t blue)
{
    return (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
}

void Fill(int32_t value, int32_t* out, ptrdiff_t stride)
{
    for (int y = 0; y < 8; ++y)
        std::fill_n(out + y * stride, 8, value);
}

int32_t LevelShift(int64_t sample) { return int32_t(uint32_t(uint64_t(sample)) + 128u); }

// Only F(0, 0): every sample is 70 * 70 * F(0, 0) / 40,000.
void FillDcOnly(int32_t dc, int32_t* out, ptrdiff_t stride) { Fill(LevelShift(4900 * int64_t(dc) / 40000), out, stride); }

// Every partial sum stays below 2^31 when the coefficients' magnitudes add up to at most this:
// |row sums| <= 100 * magnitude and |column sums| <= 100 * 100 * magnitude.
constexpr uint64_t kExactIn32Bits = 214748;

// Separable form of the transform with the common factor 100 taken out of every table product:
// P(x, y) = sum over v of f(v, y) * (sum over u of f(u, x) F(v, u)), and the sample is P / 40,000.
template <typename Sum>
void TransformSeparable(const int32_t* coefficients, uint32_t rowMask, int32_t* out, ptrdiff_t stride)
{
    Sum rows[8][8];
    int32_t rowFrequency[8];
    int rowCount = 0;
    for (int v = 0; v < 8; ++v) {
        if (!(rowMask & (1u << v)))
            continue;
        Sum* row = rows[rowCount];
        std::fill_n(row, 8, Sum(0));
        const int32_t* f = coefficients + v * 8;
        for (int u = 0; u < 8; ++u) {
            const Sum value = f[u];
            if (value == 0)
                continue;
            const int32_t* weight = tables.factor[u];
            for (int x = 0; x < 8; ++x)
                row[x] += Sum(weight[x]) * value;
        }
        rowFrequency[rowCount++] = v;
    }
    for (int y = 0; y < 8; ++y) {
        Sum column[8] = {};
        for (int i = 0; i < rowCount; ++i) {
            const Sum weight = tables.factor[rowFrequency[i]][y];
            const Sum* row = rows[i];
            for (int x = 0; x < 8; ++x)
                column[x] += weight * row[x];
        }
        int32_t* o = out + y * stride;
        for (int x = 0; x < 8; ++x)
            o[x] = LevelShift(int64_t(column[x] / 40000));
    }
}


#ifdef ZEB_JPEG_AVX2
// The 32-bit separable transform, eight samples at a time. Division by 40,000: a float estimate of
// the quotient of |P| (off by at most one, as |P| < 2^31), corrected with the exact remainder.
__attribute__((target("avx2"))) __m256i Divide40000(__m256i p)
{
    const __m256i magnitude = _mm256_abs_epi32(p);
    __m256i quotient = _mm256_cvttps_epi32(
        _mm256_mul_ps(_mm256_cvtepi32_ps(magnitude), _mm256_set1_ps(1.0f / 40000.0f)));
    const __m256i remainder = _mm256_sub_epi32(magnitude, _mm256_mullo_epi32(quotient, _mm256_set1_epi32(40000)));
    quotient = _mm256_sub_epi32(quotient, _mm256_cmpgt_epi32(remainder, _mm256_set1_epi32(39999)));
    quotient = _mm256_add_epi32(quotient, _mm256_cmpgt_epi32(_mm256_setzero_si256(), remainder));
    return _mm256_sign_epi32(quotient, p);
}

__attribute__((target("avx2"))) void TransformAvx2(const int32_t* coefficients, uint32_t rowMask, int32_t* out,
                                                   ptrdiff_t stride)
{
    // Branches on single coefficients mispredict more than the multiplications they save cost.
    __m256i weights[8];
    for (int u = 0; u < 8; ++u)
        weights[u] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tables.factor[u]));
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
                                      _mm256_mullo_epi32(_mm256_set1_epi32(tables.factor[rowFrequency[i]][y]), rows[i]));
        const __m256i samples = _mm256_add_epi32(Divide40000(column), _mm256_set1_epi32(128));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + y * stride), samples);
    }
}

// The weights of the 16-bit transform, as pairs of neighbouring frequencies for _mm256_madd_epi16:
// rowWeights[p] holds (f(2p, x), f(2p + 1, x)) for x = 0..7; columnWeights[y][p] holds
// (f(2p, y), f(2p + 1, y)) as one 32-bit value to broadcast.
struct PairedWeights {
    alignas(32) int16_t rowWeights[4][16];
    int32_t columnWeights[8][4];
} paired;

void BuildPairedWeights()
{
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 8; ++i) {
            paired.rowWeights[p][2 * i] = int16_t(tables.factor[2 * p][i]);
            paired.rowWeights[p][2 * i + 1] = int16_t(tables.factor[2 * p + 1][i]);
            paired.columnWeights[i][p] = int32_t(uint32_t(uint16_t(tables.factor[2 * p][i])) |
                                                 uint32_t(uint16_t(tables.factor[2 * p + 1][i])) << 16);
        }
    }
}

// The transform with 16-bit products, for blocks whose coefficients stay within +-2048. F(0, 0)
// weighs 70 * 70 on every sample, so it is added at the end and the row sums of the other
// coefficients are usually small enough for 16 bits too; false (nothing written) when they are not.
// Every product and partial sum is exact in 32 bits, so the result is the same as the other forms.
__attribute__((target("avx2"))) bool TransformPairedAvx2(const __m256i* rows, uint32_t rowMask, int32_t* out,
                                                         ptrdiff_t stride)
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
        _mm256_load_si256(reinterpret_cast<const __m256i*>(paired.rowWeights[0])),
        _mm256_load_si256(reinterpret_cast<const __m256i*>(paired.rowWeights[1])),
        _mm256_load_si256(reinterpret_cast<const __m256i*>(paired.rowWeights[2])),
        _mm256_load_si256(reinterpret_cast<const __m256i*>(paired.rowWeights[3])),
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
        const int32_t* w = paired.columnWeights[y];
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
__attribute__((target("avx2"))) void TransformBlockAvx2(const int32_t* coefficients, int32_t* out, ptrdiff_t stride)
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
        return Fill(128, out, stride);
    const bool acInRowZero = !_mm256_testz_si256(rows[0], _mm256_setr_epi32(0, -1, -1, -1, -1, -1, -1, -1));
    if (rowMask == 1 && !acInRowZero)
        return FillDcOnly(coefficients[0], out, stride);
    // |F| < 2048 for all 64 coefficients keeps their sum below kExactIn32Bits.
    if (_mm256_testz_si256(large, _mm256_set1_epi32(~2047))) {
        // Row 0 counts for the 16-bit row sums only when it holds more than F(0, 0).
        if (TransformPairedAvx2(rows, acInRowZero ? rowMask : rowMask & ~1u, out, stride))
            return;
        return TransformAvx2(coefficients, rowMask, out, stride);
    }
    TransformSeparable<int64_t>(coefficients, rowMask, out, stride);
}
#endif

} // namespace

void BuildReconstructionTables()
{
    for (int k = 0; k < 629; ++k)
        tables.cosine[size_t(k)] = int32_t(std::lround(100.0 * std::cos(k / 100.0)));
    for (int u = 0; u < 8; ++u) {
        for (int x = 0; x < 8; ++x) {
            tables.basis[u][x] = u == 0 ? 700 : 10 * tables.cosine[size_t((19 * (2 * x + 1) * u) % 629)];
            tables.factor[u][x] = tables.basis[u][x] / 10;
        }
    }
    // Zig-zag order of ITU-T T.81 Figure A.6: walk the anti-diagonals, alternating direction.
    int position = 0;
    for (int sum = 0; sum < 15; ++sum) {
        for (int i = 0; i < 8; ++i) {
            const int v = (sum % 2 == 0) ? sum - i : i;
            const int u = sum - v;
            if (v < 0 || v > 7 || u < 0 || u > 7)
                continue;
            tables.zigzag[v * 8 + u] = uint8_t(position);
            tables.natural[position] = uint8_t(v * 8 + u);
            ++position;
        }
    }
    BuildColourTables();
#ifdef ZEB_JPEG_AVX2
    BuildPairedWeights();
#endif
    UseVectorKernels(true);
}

bool VectorKernelsAvailable()
{
#ifdef ZEB_JPEG_AVX2
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

void UseVectorKernels(bool on) { vectorKernels = on && VectorKernelsAvailable(); }

const ReconstructionTables& Tables() { return tables; }

void TransformBlock(const int32_t* coefficients, int32_t* out, ptrdiff_t stride)
{
#ifdef ZEB_JPEG_AVX2
    if (vectorKernels)
        return TransformBlockAvx2(coefficients, out, stride);
#endif
    uint32_t rowMask = 0;
    uint64_t magnitude = 0;
    for (int i = 0; i < 64; ++i) {
        if (coefficients[i] != 0) {
            rowMask |= 1u << (i >> 3);
            magnitude += uint64_t(std::abs(int64_t(coefficients[i])));
        }
    }
    if (rowMask == 0) {
        Fill(128, out, stride);
    } else if (rowMask == 1 && std::all_of(coefficients + 1, coefficients + 8, [](int32_t c) { return c == 0; })) {
        FillDcOnly(coefficients[0], out, stride);
    } else if (magnitude <= kExactIn32Bits) {
        TransformSeparable<int32_t>(coefficients, rowMask, out, stride);
    } else {
        TransformSeparable<int64_t>(coefficients, rowMask, out, stride);
    }
}

uint32_t ConvertPixel(int32_t y, int32_t cb, int32_t cr)
{
    const int32_t blueDifference = int32_t(uint32_t(cb) - 128u);
    const int32_t redDifference = int32_t(uint32_t(cr) - 128u);
    const double red = y + 1.402 * redDifference;
    const double green = y - 0.34414 * blueDifference - 0.71414 * redDifference;
    const double blue = y + 1.772 * blueDifference;
    return Pack(RoundAndLimit(red), RoundAndLimit(green), RoundAndLimit(blue));
}

namespace {

// The colour terms of one chroma sample, shared by the pixels it covers.
struct ChromaTerm {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t cb = 0;
    int32_t cr = 0;
    bool exact = true; // the terms cannot stand in for the double arithmetic: use ConvertPixel
};

ChromaTerm MakeTerm(int32_t cb, int32_t cr)
{
    ChromaTerm term;
    term.cb = cb;
    term.cr = cr;
    const int64_t blueDifference = int64_t(cb) - 128;
    const int64_t redDifference = int64_t(cr) - 128;
    if (blueDifference < -kColourRange || blueDifference >= kColourRange || redDifference < -kColourRange ||
        redDifference >= kColourRange)
        return term;
    const size_t b = size_t(blueDifference + kColourRange);
    const size_t r = size_t(redDifference + kColourRange);
    const int32_t green = colour.greenCb[b] + colour.greenCr[r]; // 100,000 times the green term
    if (colour.redHalf[r] || colour.blueHalf[b] || FloorMod(green, 100000) == 50000)
        return term;
    term.red = colour.red[r];
    term.blue = colour.blue[b];
    term.green = int32_t(FloorDiv(int64_t(green) + 50000, 100000));
    term.exact = false;
    return term;
}

inline uint32_t Pixel(int32_t y, const ChromaTerm& term)
{
    if (term.exact || uint32_t(y) + uint32_t(kLumaRange) >= uint32_t(2 * kLumaRange))
        return ConvertPixel(y, term.cb, term.cr);
    return Pack(Limit(y + term.red), Limit(y - term.green), Limit(y + term.blue));
}

// Luma at full resolution and both chroma planes repeated RepeatX by RepeatY: the usual layouts.
template <int RepeatX, int RepeatY>
void ConvertShared(const Plane& luma, const Plane& blue, const Plane& red, int32_t rows, int32_t columns,
                   uint32_t* out, int32_t outStride)
{
    const int32_t termColumns = (columns + RepeatX - 1) / RepeatX;
    const int32_t termRows = (rows + RepeatY - 1) / RepeatY;
    ChromaTerm terms[16 * 16];
    for (int32_t cy = 0; cy < termRows; ++cy) {
        const int32_t* cbRow = blue.samples + cy * blue.stride;
        const int32_t* crRow = red.samples + cy * red.stride;
        for (int32_t cx = 0; cx < termColumns; ++cx)
            terms[cy * 16 + cx] = MakeTerm(cbRow[cx], crRow[cx]);
    }
    for (int32_t y = 0; y < rows; ++y) {
        const int32_t* lumaRow = luma.samples + y * luma.stride;
        const ChromaTerm* termRow = terms + (y / RepeatY) * 16;
        uint32_t* o = out + ptrdiff_t(y) * outStride;
        for (int32_t x = 0; x < columns; ++x)
            o[x] = Pixel(lumaRow[x], termRow[x / RepeatX]);
    }
}

#ifdef ZEB_JPEG_AVX2
// Floor division of eight values by a positive constant, with the remainder. The values stay below
// 2^27, so the float estimate is off by at most one and the exact remainder corrects it.
struct Quotient {
    __m256i quotient;
    __m256i remainder;
};

__attribute__((target("avx2"))) Quotient FloorDivide(__m256i n, int32_t divisor)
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
__attribute__((target("avx2"))) Quotient FloorDivideSmall(__m256i n, int32_t divisor)
{
    const __m256i quotient = _mm256_cvttps_epi32(_mm256_floor_ps(
        _mm256_mul_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(1.0f / float(divisor)))));
    return {quotient, _mm256_sub_epi32(n, _mm256_mullo_epi32(quotient, _mm256_set1_epi32(divisor)))};
}

// The same terms as MakeTerm for eight chroma samples; lanes that need the double arithmetic are
// set in the returned mask.
__attribute__((target("avx2"), always_inline)) inline __m256i MakeTermsAvx2(__m256i cb, __m256i cr, __m256i& red, __m256i& green,
                                                     __m256i& blue)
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

__attribute__((target("avx2"))) __m256i Limit8(__m256i v)
{
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// Chroma terms of the two-to-one layouts cover two neighbouring pixels.
template <int RepeatX>
__attribute__((target("avx2"))) __m256i LoadTerms(const int32_t* terms)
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
__attribute__((target("avx2"))) bool ConvertFullAvx2(const Plane& luma, const Plane& blue, const Plane& red,
                                                     int32_t rows, int32_t columns, uint32_t* out, int32_t outStride)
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
__attribute__((target("avx2"))) bool ConvertSharedAvx2(const Plane& luma, const Plane& blue, const Plane& red,
                                                       int32_t rows, int32_t columns, uint32_t* out,
                                                       int32_t outStride)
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
#endif

template <int RepeatX, int RepeatY>
void ConvertSharedBest(const Plane& luma, const Plane& blue, const Plane& red, int32_t rows, int32_t columns,
                       uint32_t* out, int32_t outStride)
{
#ifdef ZEB_JPEG_AVX2
    if (vectorKernels) {
        if constexpr (RepeatX == 1 && RepeatY == 1) {
            if (ConvertFullAvx2(luma, blue, red, rows, columns, out, outStride))
                return;
        } else if (ConvertSharedAvx2<RepeatX, RepeatY>(luma, blue, red, rows, columns, out, outStride)) {
            return;
        }
    }
#endif
    ConvertShared<RepeatX, RepeatY>(luma, blue, red, rows, columns, out, outStride);
}

int32_t SampleAt(const Plane& plane, int32_t x, int32_t y)
{
    return plane.samples[(y / plane.repeatY) * plane.stride + x / plane.repeatX];
}

} // namespace

void ConvertMcu(const Plane& luma, const Plane& blue, const Plane& red, int32_t mcuX, int32_t mcuY, int32_t mcuWidth,
                int32_t mcuHeight, uint32_t* out, int32_t width, int32_t height)
{
    const int32_t columns = std::min(mcuWidth, width - mcuX);
    const int32_t rows = std::min(mcuHeight, height - mcuY);
    if (columns <= 0 || rows <= 0)
        return;
    uint32_t* origin = out + ptrdiff_t(mcuY) * width + mcuX;
    const bool shared = luma.repeatX == 1 && luma.repeatY == 1 && blue.repeatX == red.repeatX &&
                        blue.repeatY == red.repeatY;
    if (shared && blue.repeatX == 1 && blue.repeatY == 1)
        return ConvertSharedBest<1, 1>(luma, blue, red, rows, columns, origin, width);
    if (shared && blue.repeatX == 2 && blue.repeatY == 1)
        return ConvertSharedBest<2, 1>(luma, blue, red, rows, columns, origin, width);
    if (shared && blue.repeatX == 2 && blue.repeatY == 2)
        return ConvertSharedBest<2, 2>(luma, blue, red, rows, columns, origin, width);
    if (shared && blue.repeatX == 1 && blue.repeatY == 2)
        return ConvertSharedBest<1, 2>(luma, blue, red, rows, columns, origin, width);
    for (int32_t y = 0; y < rows; ++y) {
        uint32_t* o = origin + ptrdiff_t(y) * width;
        for (int32_t x = 0; x < columns; ++x)
            o[x] = Pixel(SampleAt(luma, x, y), MakeTerm(SampleAt(blue, x, y), SampleAt(red, x, y)));
    }
}

void ConvertGreyMcu(const Plane& luma, int32_t mcuX, int32_t mcuY, uint32_t* out, int32_t width, int32_t height)
{
    const int32_t columns = std::min(8, width - mcuX);
    const int32_t rows = std::min(8, height - mcuY);
    for (int32_t y = 0; y < rows; ++y) {
        const int32_t* lumaRow = luma.samples + y * luma.stride;
        uint32_t* o = out + ptrdiff_t(mcuY + y) * width + mcuX;
        for (int32_t x = 0; x < columns; ++x)
            o[x] = uint32_t(Limit(lumaRow[x])) * 0x010101u;
    }
}

} // namespace jpeg
