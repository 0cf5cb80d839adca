/*
 * Turns blocks of dequantised coefficients into samples and planes of samples into packed 0xRRGGBB
 * pixels. BuildReconstructionTables has to run first: it fills the cosine, zig-zag and colour
 * tables and then picks a kernel set, through whose function pointers TransformBlock, ConvertMcu
 * and ConvertGreyMcu do their work. The portable kernels here use integer arithmetic and turn to
 * ConvertPixel's doubles for the chroma or luma values where table terms could round differently.
 * A vector kernel may refuse an MCU, which ConvertMcu then gives to the portable form. The tables
 * and the active set are shared by all callers without a lock, so they must be settled before
 * decoding begins.
 */
#include "image/fwkImageJPGTransform.h"

#include <algorithm>
#include <cmath>

#include "image/fwkImageJPGKernels.h"

namespace jpeg {

using kernels::kColourRange;
using kernels::kLumaRange;

namespace {

ReconstructionTables tables;

// Colour terms for chroma differences d = C - 128 in [-kColourRange, kColourRange). Each term is the
// exact decimal product rounded to the nearest whole number; a product that lies exactly halfway is
// marked, since only the double arithmetic itself can say how it rounds together with Y.
struct ColourTables {
    int32_t red[2 * kColourRange];     // round(1.402 d)
    int32_t blue[2 * kColourRange];    // round(1.772 d)
    int32_t greenCb[2 * kColourRange]; // 34414 d
    int32_t greenCr[2 * kColourRange]; // 71414 d
    bool redHalf[2 * kColourRange];
    bool blueHalf[2 * kColourRange];
} colour;

// Rounds toward minus infinity, where plain division truncates toward zero; b must be positive.
// FloorDiv(-902, 1000) is -((902 + 999) / 1000) = -1, while -902 / 1000 would give 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

void BuildColourTables()
{
    for (int32_t d = -kColourRange; d < kColourRange; ++d) {
        const size_t i = size_t(d + kColourRange);
        // Adding half the divisor before the floor rounds to nearest on both sides of zero: d = 1
        // gives 1902 / 1000 = 1, and d = -1 gives -902 / 1000, floored to -1.
        colour.red[i] = int32_t(FloorDiv(1402 * int64_t(d) + 500, 1000));
        colour.redHalf[i] = FloorMod(1402 * int64_t(d), 1000) == 500;
        colour.blue[i] = int32_t(FloorDiv(1772 * int64_t(d) + 500, 1000));
        // The first positive d that lands halfway here is 125: 1772 * 125 = 221,500, which leaves
        // 500.
        colour.blueHalf[i] = FloorMod(1772 * int64_t(d), 1000) == 500;
        // The green parts stay unrounded because a pixel needs the rounded sum of both; rounding
        // each one first could be off by one.
        colour.greenCb[i] = 34414 * d;
        colour.greenCr[i] = 71414 * d;
    }
}

int32_t RoundAndLimit(double value)
{
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. The limits are tested on
    // the double, so a value too large for int32_t is never cast.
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

// Keeps the low 32 bits and adds in unsigned arithmetic, so a sum past the int32_t range wraps
// instead of being undefined.
int32_t LevelShift(int64_t sample) { return int32_t(uint32_t(uint64_t(sample)) + 128u); }

// Every partial sum stays below 2^31 when the coefficients' magnitudes add up to at most this:
// |row sums| <= 100 * magnitude and |column sums| <= 100 * 100 * magnitude.
constexpr uint64_t kExactIn32Bits = 214748;

// Separable form of the transform with the common factor 100 taken out of every table product:
// P(x, y) = sum over v of f(v, y) * (sum over u of f(u, x) F(v, u)), and the sample is P / 40,000.
template <typename Sum>
void TransformSeparable(const int32_t* coefficients, uint32_t rowMask, int32_t* out, ptrdiff_t stride)
{
    // Only rows with coefficients are stored, packed from index 0; rowFrequency remembers which
    // vertical frequency each one came from, for the weight in the second pass.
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
        // The division must come before the level shift, because it truncates toward zero: a sum
        // of -39,999 gives 0 and so 128, whereas shifting first would give 127.
        for (int x = 0; x < 8; ++x)
            o[x] = LevelShift(int64_t(column[x] / 40000));
    }
}

// Looks at the block first: a block without coefficients or with F(0, 0) alone is filled, and the
// 32-bit sums are taken where the coefficients' magnitudes allow.
void TransformBlockPortable(const int32_t* coefficients, int32_t* out, ptrdiff_t stride)
{
    // Bit v is set when row v holds a coefficient that is not zero; TransformSeparable skips the
    // other rows.
    uint32_t rowMask = 0;
    uint64_t magnitude = 0;
    for (int i = 0; i < 64; ++i) {
        if (coefficients[i] != 0) {
            rowMask |= 1u << (i >> 3);
            // Widened before abs, since the magnitude of the smallest int32_t does not fit in 32
            // bits.
            magnitude += uint64_t(std::abs(int64_t(coefficients[i])));
        }
    }
    if (rowMask == 0) {
        kernels::FillBlock(128, out, stride);
    } else if (rowMask == 1 && std::all_of(coefficients + 1, coefficients + 8, [](int32_t c) { return c == 0; })) {
        kernels::FillDcOnly(coefficients[0], out, stride);
    } else if (magnitude <= kExactIn32Bits) {
        // At the limit, 214,748 * 10,000 = 2,147,480,000, still below 2^31 - 1 = 2,147,483,647.
        // Larger weights in the factor table would need a lower limit.
        TransformSeparable<int32_t>(coefficients, rowMask, out, stride);
    } else {
        TransformSeparable<int64_t>(coefficients, rowMask, out, stride);
    }
}

} // namespace

namespace kernels {

void FillBlock(int32_t value, int32_t* out, ptrdiff_t stride)
{
    for (int y = 0; y < 8; ++y)
        std::fill_n(out + y * stride, 8, value);
}

// Only F(0, 0): every sample is 70 * 70 * F(0, 0) / 40,000.
void FillDcOnly(int32_t dc, int32_t* out, ptrdiff_t stride)
{
    // With dc = 80 this is 392,000 / 40,000 = 9 after truncation, so each sample is 137. The
    // product is formed in 64 bits because dc may be any 32-bit value.
    FillBlock(LevelShift(4900 * int64_t(dc) / 40000), out, stride);
}

// Gives the separately compiled kernel sets a way to the 64-bit sums; the AVX2 set comes here when
// a coefficient's magnitude goes beyond 2047.
void TransformWide(const int32_t* coefficients, uint32_t rowMask, int32_t* out, ptrdiff_t stride)
{
    TransformSeparable<int64_t>(coefficients, rowMask, out, stride);
}

} // namespace kernels

void BuildReconstructionTables()
{
    for (int k = 0; k < 629; ++k)
        tables.cosine[size_t(k)] = int32_t(std::lround(100.0 * std::cos(k / 100.0)));
    for (int u = 0; u < 8; ++u) {
        for (int x = 0; x < 8; ++x) {
            // The table covers one turn in steps of 0.01 radian, so the angle wraps modulo 629.
            // For u = 1, x = 0 the index is 19 and the entry 98, giving basis 980 and factor 98;
            // for u = 7, x = 7 it is 1995 % 629 = 108. More precise cosines would change the
            // decoded samples.
            tables.basis[u][x] = u == 0 ? 700 : 10 * tables.cosine[size_t((19 * (2 * x + 1) * u) % 629)];
            tables.factor[u][x] = tables.basis[u][x] / 10;
        }
    }
    // Zig-zag order of ITU-T T.81 Figure A.6: walk the anti-diagonals, alternating direction.
    int position = 0;
    for (int sum = 0; sum < 15; ++sum) {
        for (int i = 0; i < 8; ++i) {
            // Even diagonals run upwards and odd ones downwards: sum 1 visits natural indices 1
            // and 8, sum 2 then visits 16, 9 and 2.
            const int v = (sum % 2 == 0) ? sum - i : i;
            const int u = sum - v;
            // Diagonals also pass through places outside the block; these must neither be stored
            // nor take up a position.
            if (v < 0 || v > 7 || u < 0 || u > 7)
                continue;
            tables.zigzag[v * 8 + u] = uint8_t(position);
            tables.natural[position] = uint8_t(v * 8 + u);
            ++position;
        }
    }
    BuildColourTables();
    // Must come after the factor table is filled: the first call of Avx2Kernels copies the factors
    // into its own weights and does not read them again.
    UseKernels(*AvailableKernels().back());
}

const ReconstructionTables& Tables() { return tables; }

uint32_t ConvertPixel(int32_t y, int32_t cb, int32_t cr)
{
    // Subtracted as unsigned so that extreme samples wrap rather than overflow.
    const int32_t blueDifference = int32_t(uint32_t(cb) - 128u);
    const int32_t redDifference = int32_t(uint32_t(cr) - 128u);
    const double red = y + 1.402 * redDifference;
    // The order of these operations is part of the result: regrouping them can change the last bit
    // of the double and, near a half, the rounded colour.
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

// Starts from a term marked for ConvertPixel and clears the mark only once all three colour terms
// are known to be usable with every luma value in range.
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
    // A halfway term has no single rounded value: with cb = 253 the blue term is 221.5, so y = 10
    // gives 231.5, rounded to 232, and y = 11 gives 232.5, also 232. The term would have to be 222
    // once and 221 the other time.
    if (colour.redHalf[r] || colour.blueHalf[b] || FloorMod(green, 100000) == 50000)
        return term;
    term.red = colour.red[r];
    term.blue = colour.blue[b];
    // Pixel subtracts this. For cb = cr = 138 the sum is 1,058,280 and the term 11; y = 100 gives
    // 89, just as 100 - 10.5828 rounds to 89.
    term.green = int32_t(FloorDiv(int64_t(green) + 50000, 100000));
    term.exact = false;
    return term;
}

inline uint32_t Pixel(int32_t y, const ChromaTerm& term)
{
    // One unsigned comparison checks both ends: y = -kLumaRange becomes 0 and passes, while
    // anything lower wraps to a huge number and fails.
    if (term.exact || uint32_t(y) + uint32_t(kLumaRange) >= uint32_t(2 * kLumaRange))
        return ConvertPixel(y, term.cb, term.cr);
    return Pack(Limit(y + term.red), Limit(y - term.green), Limit(y + term.blue));
}

// Luma at full resolution and both chroma planes repeated RepeatX by RepeatY: the usual layouts.
template <int RepeatX, int RepeatY>
void ConvertShared(const Plane& luma, const Plane& blue, const Plane& red, int32_t rows, int32_t columns,
                   uint32_t* out, int32_t outStride)
{
    // Rounded up so that a cut MCU still gets its last chroma sample: 5 columns at RepeatX 2 need
    // 3 terms.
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

template <int RepeatX, int RepeatY>
bool ConvertSharedPortable(const Plane& luma, const Plane& blue, const Plane& red, int32_t rows, int32_t columns,
                           uint32_t* out, int32_t outStride)
{
    // Handles every MCU, whatever its values, which is why ConvertMcu can rely on it after another
    // kernel has returned false.
    ConvertShared<RepeatX, RepeatY>(luma, blue, red, rows, columns, out, outStride);
    return true;
}

// Indexed [repeatY - 1][repeatX - 1], the reverse of the template argument order: entry [0][1] is
// <2, 1>.
constexpr ConvertSharedKernel kPortableConvert[2][2] = {
    {ConvertSharedPortable<1, 1>, ConvertSharedPortable<2, 1>},
    {ConvertSharedPortable<1, 2>, ConvertSharedPortable<2, 2>},
};

void ConvertGreyPortable(const int32_t* samples, int32_t stride, int32_t rows, int32_t columns, uint32_t* out,
                        int32_t outStride)
{
    for (int32_t y = 0; y < rows; ++y) {
        const int32_t* row = samples + y * stride;
        uint32_t* o = out + ptrdiff_t(y) * outStride;
        // The multiplication copies the grey value into all three colour bytes: 0xC8 becomes
        // 0xC8C8C8.
        for (int32_t x = 0; x < columns; ++x)
            o[x] = uint32_t(Limit(row[x])) * 0x010101u;
    }
}

const Kernels kPortableKernels = {
    "portable",
    TransformBlockPortable,
    {{kPortableConvert[0][0], kPortableConvert[0][1]}, {kPortableConvert[1][0], kPortableConvert[1][1]}},
    ConvertGreyPortable,
};

// Points at a valid set from the start. It is a plain pointer, so it must not change while another
// thread transforms or converts.
const Kernels* activeKernels = &kPortableKernels;

int32_t SampleAt(const Plane& plane, int32_t x, int32_t y)
{
    // With a repeat of 2, pixels 4 and 5 both read sample 2.
    return plane.samples[(y / plane.repeatY) * plane.stride + x / plane.repeatX];
}

} // namespace

void ConvertMcu(const Plane& luma, const Plane& blue, const Plane& red, int32_t mcuX, int32_t mcuY, int32_t mcuWidth,
                int32_t mcuHeight, uint32_t* out, int32_t width, int32_t height)
{
    // Cuts the MCU at the picture's edge: at width 20, an MCU 16 wide at mcuX 16 keeps 4 columns.
    const int32_t columns = std::min(mcuWidth, width - mcuX);
    const int32_t rows = std::min(mcuHeight, height - mcuY);
    if (columns <= 0 || rows <= 0)
        return;
    uint32_t* origin = out + ptrdiff_t(mcuY) * width + mcuX;
    const bool shared = luma.repeatX == 1 && luma.repeatY == 1 && blue.repeatX == red.repeatX &&
                        blue.repeatY == red.repeatY;
    if (shared) {
        const int32_t y = blue.repeatY - 1;
        const int32_t x = blue.repeatX - 1;
        // A kernel may return false after writing some pixels, so the portable form redoes the
        // whole MCU rather than the remainder.
        if (!activeKernels->convertShared[y][x](luma, blue, red, rows, columns, origin, width))
            kPortableConvert[y][x](luma, blue, red, rows, columns, origin, width);
        return;
    }
    // Other layouts, such as repeated luma or chroma planes that differ, look up every pixel by
    // itself; slower, but with the same Pixel and MakeTerm rules.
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
    if (columns <= 0 || rows <= 0)
        return;
    activeKernels->convertGrey(luma.samples, luma.stride, rows, columns, out + ptrdiff_t(mcuY) * width + mcuX, width);
}

void TransformBlock(const int32_t* coefficients, int32_t* out, ptrdiff_t stride)
{
    activeKernels->transformBlock(coefficients, out, stride);
}

std::vector<const Kernels*> AvailableKernels()
{
    // The portable set is always present, so the list is never empty and back() is valid. New sets
    // belong in order of speed, since BuildReconstructionTables takes the last.
    std::vector<const Kernels*> sets = {&kPortableKernels};
#if defined(__x86_64__) || defined(__i386__)
    // The processor is asked first: Avx2Kernels is itself compiled for AVX2 and must not be called
    // without it. It returns null when the build lacks AVX2.
    if (__builtin_cpu_supports("avx2") && kernels::Avx2Kernels())
        sets.push_back(kernels::Avx2Kernels());
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") && kernels::Avx512Kernels())
        sets.push_back(kernels::Avx512Kernels());
#endif
    return sets;
}

const Kernels& ActiveKernels() { return *activeKernels; }

// Keeps only the address, so the set must outlive its use.
void UseKernels(const Kernels& set) { activeKernels = &set; }

} // namespace jpeg
