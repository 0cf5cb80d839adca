/*
 * Builds synthetic RGB pictures and encodes them as baseline JPEG byte streams, with a marker
 * search for inspecting the result. The encoder pads the picture to whole MCUs, converts it to
 * full-resolution component planes, writes the header segments, then transforms, quantises and
 * Huffman-codes block by block. The Huffman tables written to the header also yield the codes for
 * the scan, so the two agree even when tables are random or supplied by the caller. Headers and
 * entropy-coded bits go into one output vector, so the bit writer has to be flushed before a
 * marker is appended directly.
 */
#include "image/jpeg_encoder_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace jpeg_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ITU-T T.81 Annex K: the example quantisation tables (natural order) and Huffman tables.
constexpr uint8_t kLumaQuant[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t kChromaQuant[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                      24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// A Huffman table as the file stores it: counts[i] is the number of codes of length i + 1, and
// symbols lists their values in order of increasing code. The counts must add up to
// symbols.size(), because CodesOf walks both together.
struct TableSpec {
    std::array<uint8_t, 16> counts;
    std::vector<uint8_t> symbols;
};

// Here one code has 2 bits and five have 3, so symbol 0 gets 00, symbols 1 to 5 get 010 to 110,
// and symbol 6 gets 1110. A DC symbol is the bit size of the difference that follows it.
const TableSpec kDcLuma{{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const TableSpec kDcChroma{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
// An AC symbol holds the count of preceding zeros in its high four bits and the value's bit size
// in the low four. 0x00 ends the block and 0xf0 stands for sixteen zeros.
const TableSpec kAcLuma{
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
     0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
     0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
     0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
     0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
     0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
     0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
     0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
const TableSpec kAcChroma{
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 119},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
     0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
     0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
     0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
     0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
     0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
     0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
     0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

// A valid table holding every symbol from 0 to count - 1 with random lengths up to 16: lengths are
// raised until the codes leave the all-ones code of the longest length free.
TableSpec RandomTable(int count, std::mt19937& random)
{
    std::vector<int> lengths(static_cast<size_t>(count));
    for (int& length : lengths)
        length = std::uniform_int_distribution<int>(2, 16)(random);
    // Sum of 2^-length over all symbols, the share of the code space in use. Every term is a
    // multiple of 2^-16, so the double sum is exact and comparing it with 1.0 is reliable.
    auto kraft = [&] {
        double sum = 0;
        for (int length : lengths)
            sum += std::ldexp(1.0, -length);
        return sum;
    };
    // A sum strictly below 1 leaves at least one code of the longest length unused, and canonical
    // numbering makes that the all-ones one. The loop can end because even 256 symbols of length
    // 16 fill only 256/65536 of the space.
    while (kraft() >= 1.0) {
        int& length = lengths[size_t(std::uniform_int_distribution<int>(0, count - 1)(random))];
        if (length < 16)
            ++length;
    }
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    // Shuffling makes symbols of equal length appear in random order instead of ascending, so a
    // reader cannot get by with assuming sorted symbols.
    std::shuffle(order.begin(), order.end(), random);
    TableSpec table{};
    for (int length = 1; length <= 16; ++length) {
        for (int symbol : order) {
            if (lengths[size_t(symbol)] == length) {
                ++table.counts[size_t(length - 1)];
                table.symbols.push_back(uint8_t(symbol));
            }
        }
    }
    return table;
}

struct Code {
    uint32_t bits = 0;
    int length = 0;
};

// Assigns canonical codes, indexed by symbol: codes of one length are consecutive, and moving to
// the next length appends a zero bit. A symbol absent from the table keeps length 0, for which
// BitWriter writes nothing, so the table must list each symbol the picture needs.
std::array<Code, 256> CodesOf(const TableSpec& table)
{
    std::array<Code, 256> codes{};
    uint32_t code = 0;
    size_t next = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < table.counts[size_t(length - 1)]; ++i)
            codes[table.symbols[next++]] = {code++, length};
        code <<= 1;
    }
    return codes;
}

// Packs codes into bytes, most significant bit first, and appends them to a vector it only
// references. That vector must outlive the writer, and other code may append to it only when no
// partial byte is pending, that is, after flush().
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    // Writes the low count bits of the value; a count of 0 writes nothing, which is what a zero DC
    // difference relies on for its extra bits.
    void put(uint32_t bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            current_ = uint8_t((current_ << 1) | ((bits >> i) & 1));
            if (++filled_ == 8)
                emit();
        }
    }
    // Pads the last byte with one bits.
    void flush()
    {
        // Does nothing on a byte boundary. Since put() resets filled_ through emit(), the loop
        // stops as soon as the byte is complete.
        while (filled_ != 0)
            put(1, 1);
    }

private:
    void emit()
    {
        out_.push_back(current_);
        // Inside entropy-coded data a 0xFF byte must be followed by 0x00, or a decoder would take
        // it for the start of a marker.
        if (current_ == 0xFF)
            out_.push_back(0x00);
        current_ = 0;
        filled_ = 0;
    }
    std::vector<uint8_t>& out_;
    uint8_t current_ = 0;
    int filled_ = 0;
};

// Big-endian, as JPEG segment lengths and dimensions require; only the low 16 bits of the value
// survive.
void Put16(std::vector<uint8_t>& out, int value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// Maps zigzag position to row * 8 + column by walking the 15 anti-diagonals, where row + column is
// constant. Even diagonals run upwards and odd ones downwards, giving 0, 1, 8, 16, 9, 2 and so on;
// the range check drops cells outside the block.
std::array<int, 64> ZigZagNatural()
{
    std::array<int, 64> natural{};
    int position = 0;
    for (int sum = 0; sum < 15; ++sum) {
        for (int i = 0; i < 8; ++i) {
            const int v = (sum % 2 == 0) ? sum - i : i;
            const int u = sum - v;
            if (v >= 0 && v < 8 && u >= 0 && u < 8)
                natural[size_t(position++)] = v * 8 + u;
        }
    }
    return natural;
}

// Number of bits in the magnitude: 0 gives 0, 1 gives 1, and both 5 and -5 give 3.
int Category(int value)
{
    int magnitude = std::abs(value);
    int size = 0;
    while (magnitude > 0) {
        ++size;
        magnitude >>= 1;
    }
    return size;
}

// The bits sent after a size symbol. Negative values are offset by 2^size - 1 so that their top
// bit is 0: with size 3, 5 becomes 101 and -5 becomes -5 + 7 = 2, or 010. Size must come from
// Category(value).
uint32_t ExtraBits(int value, int size) { return uint32_t(value >= 0 ? value : value + (1 << size) - 1) & ((1u << size) - 1); }

} // namespace

// Returns row-major pixels packed as 0xRRGGBB, mixing waves, a checker pattern, a ramp and noise.
// The same seed repeats the picture with a given standard library, but the distributions may
// produce other values with a different one.
std::vector<uint32_t> TestPicture(int32_t width, int32_t height, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> rgb(size_t(width) * size_t(height));
    const double phase = std::uniform_real_distribution<double>(0, 6)(random);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            int r = int(128 + 110 * std::sin(x / 7.0 + phase) * std::cos(y / 11.0));
            int g = ((x / 5 + y / 3) % 2) ? 230 : 20; // hard edges
            // The ramp reaches 255 in the last column; the max keeps a picture one pixel wide from
            // dividing by zero.
            int b = (x * 255) / std::max(1, width - 1);
            // One draw per pixel shared by the three channels, so changing the loop order or
            // adding a draw changes the whole picture for a given seed.
            const int noise = std::uniform_int_distribution<int>(-30, 30)(random);
            r = std::clamp(r + noise, 0, 255);
            g = std::clamp(g - noise, 0, 255);
            b = std::clamp(b + noise / 2, 0, 255);
            rgb[size_t(y) * size_t(width) + size_t(x)] = uint32_t(r << 16 | g << 8 | b);
        }
    }
    return rgb;
}

// Uses no random numbers, so the result depends only on size and brightness. Channels stay within
// about 30 levels of brightness before clamping, with green and blue as shallow sawtooth ramps
// that jump back every 60 and 50 steps.
std::vector<uint32_t> SmoothPicture(int32_t width, int32_t height, int brightness)
{
    std::vector<uint32_t> rgb(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int r = std::clamp(int(brightness + 30 * std::sin(x / 9.0) * std::cos(y / 13.0)), 0, 255);
            const int g = std::clamp(brightness - 30 + (x + y) % 60, 0, 255);
            const int b = std::clamp(brightness + 25 - y % 50, 0, 255);
            rgb[size_t(y) * size_t(width) + size_t(x)] = uint32_t(r << 16 | g << 8 | b);
        }
    }
    return rgb;
}

// Expects 1 or 3 components, positive dimensions that fit 16 bits, and at least width * height
// pixels in rgb. The order matters: tables are settled first, then headers are written, then the
// scan is coded with those same tables.
std::vector<uint8_t> EncodeJpeg(int32_t width, int32_t height, const std::vector<uint32_t>& rgb,
                                const EncodeOptions& options)
{
    const int n = options.components;
    std::mt19937 random(options.seed);
    int hMax = 1, vMax = 1;
    for (int c = 0; c < n; ++c) {
        hMax = std::max<int>(hMax, options.sampling[c].h);
        vMax = std::max<int>(vMax, options.sampling[c].v);
    }
    // A single component is coded one block per MCU whatever its factors.
    const int mcuWidth = n == 1 ? 8 : 8 * hMax;
    const int mcuHeight = n == 1 ? 8 : 8 * vMax;
    // Rounds up to whole MCUs: a width of 17 with 16-pixel MCUs gives (17 + 15) / 16 = 2, so the
    // padded width is 32. The frame header still carries the real size, letting a decoder crop the
    // padding.
    const int mcusX = (width + mcuWidth - 1) / mcuWidth;
    const int mcusY = (height + mcuHeight - 1) / mcuHeight;
    const int paddedWidth = mcusX * mcuWidth;
    const int paddedHeight = mcusY * mcuHeight;

    // Full-resolution planes, edges repeated into the padding.
    std::vector<std::vector<double>> full(size_t(n), std::vector<double>(size_t(paddedWidth) * size_t(paddedHeight)));
    for (int y = 0; y < paddedHeight; ++y) {
        for (int x = 0; x < paddedWidth; ++x) {
            const uint32_t p = rgb[size_t(std::min(y, height - 1)) * size_t(width) + size_t(std::min(x, width - 1))];
            const double r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            const size_t i = size_t(y) * size_t(paddedWidth) + size_t(x);
            // BT.601 luma and colour-difference weights as used by JFIF; the chroma offset of 128
            // centres neutral grey in the byte range.
            full[0][i] = 0.299 * r + 0.587 * g + 0.114 * b;
            if (n == 3) {
                full[1][i] = -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
                full[2][i] = 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
            }
        }
    }

    int quant[2][64];
    // Quality must be at least 1, since the lower branch divides by it. Quality 50 gives 100 and
    // leaves the tables unchanged; 75 gives 50, turning 16 into (16 * 50 + 50) / 100 = 8. Clamping
    // avoids a zero divisor and keeps entries within the one byte written for each.
    const int scale = options.quality < 50 ? 5000 / options.quality : 200 - 2 * options.quality;
    for (int i = 0; i < 64; ++i) {
        quant[0][i] = std::clamp((kLumaQuant[i] * scale + 50) / 100, 1, 255);
        quant[1][i] = std::clamp((kChromaQuant[i] * scale + 50) / 100, 1, 255);
    }
    const std::array<int, 64> natural = ZigZagNatural();

    TableSpec dcTables[2] = {kDcLuma, kDcChroma};
    TableSpec acTables[2] = {kAcLuma, kAcChroma};
    if (options.randomHuffmanTables) {
        for (int t = 0; t < 2; ++t) {
            dcTables[t] = RandomTable(16, random);
            acTables[t] = RandomTable(256, random);
        }
    }
    // Applied after the random tables so that the caller's table wins for luma DC. The counts may
    // hold at most 16 entries, the size of the array they are copied into.
    if (!options.lumaDcCounts.empty()) {
        std::copy(options.lumaDcCounts.begin(), options.lumaDcCounts.end(), dcTables[0].counts.begin());
        dcTables[0].symbols = options.lumaDcSymbols;
    }
    const int tablesUsed = n == 1 ? 1 : 2;

    std::vector<uint8_t> out = {0xFF, 0xD8};
    // Quantisation tables.
    for (int t = 0; t < tablesUsed; ++t) {
        if (t == 0 || !options.tablesInOneSegment) {
            out.push_back(0xFF);
            out.push_back(0xDB);
            // Each table takes 65 bytes, an id plus 64 entries, and the length field counts its
            // own 2 bytes: 67 for one table, 132 for two sharing a segment.
            Put16(out, 2 + (options.tablesInOneSegment ? tablesUsed : 1) * 65);
        }
        out.push_back(uint8_t(t));
        // Entries are stored in zigzag order, while quant stays in natural order for use on the
        // coefficients.
        for (int k = 0; k < 64; ++k)
            out.push_back(uint8_t(quant[t][natural[size_t(k)]]));
    }
    // Frame.
    out.push_back(0xFF);
    out.push_back(0xC0);
    Put16(out, 8 + 3 * n);
    out.push_back(8);
    Put16(out, height);
    Put16(out, width);
    out.push_back(uint8_t(n));
    for (int c = 0; c < n; ++c) {
        out.push_back(uint8_t(c + 1));
        out.push_back(uint8_t(options.sampling[c].h << 4 | options.sampling[c].v));
        out.push_back(uint8_t(c == 0 ? 0 : 1));
    }
    // Huffman tables.
    int dhtLength = 2;
    // Each table needs 17 bytes, a class and id byte plus 16 counts, followed by its symbols. The
    // standard tables for three components total 2 + 2 * (34 + 12 + 162) = 418.
    for (int t = 0; t < tablesUsed; ++t)
        dhtLength += 2 * 17 + int(dcTables[t].symbols.size() + acTables[t].symbols.size());
    bool first = true;
    for (int t = 0; t < tablesUsed; ++t) {
        for (int cls = 0; cls < 2; ++cls) {
            const TableSpec& table = cls == 0 ? dcTables[t] : acTables[t];
            if (first || !options.tablesInOneSegment) {
                out.push_back(0xFF);
                out.push_back(0xC4);
                Put16(out, options.tablesInOneSegment ? dhtLength : 2 + 17 + int(table.symbols.size()));
            }
            first = false;
            out.push_back(uint8_t(cls << 4 | t));
            out.insert(out.end(), table.counts.begin(), table.counts.end());
            out.insert(out.end(), table.symbols.begin(), table.symbols.end());
        }
    }
    if (options.restartInterval > 0) {
        out.push_back(0xFF);
        out.push_back(0xDD);
        Put16(out, 4);
        Put16(out, options.restartInterval);
    }
    // Scan header.
    out.push_back(0xFF);
    out.push_back(0xDA);
    Put16(out, 6 + 2 * n);
    out.push_back(uint8_t(n));
    for (int c = 0; c < n; ++c) {
        out.push_back(uint8_t(c + 1));
        out.push_back(uint8_t(c == 0 ? 0x00 : 0x11));
    }
    out.push_back(0);
    out.push_back(63);
    out.push_back(0);

    std::array<Code, 256> dcCodes[2] = {CodesOf(dcTables[0]), CodesOf(dcTables[1])};
    std::array<Code, 256> acCodes[2] = {CodesOf(acTables[0]), CodesOf(acTables[1])};
    // Created after the last header byte, as it appends to the same vector from here on.
    BitWriter writer(out);
    int predictor[3] = {0, 0, 0};
    // Codes one 8x8 block of component c at the given block coordinates. Blocks must be coded in
    // scan order, because each DC value is stored as the difference from the component's previous
    // block.
    auto encodeBlock = [&](int c, int blockX, int blockY) {
        // The component's samples: full resolution averaged over the repeat box.
        const int repeatX = n == 1 ? 1 : hMax / options.sampling[c].h;
        const int repeatY = n == 1 ? 1 : vMax / options.sampling[c].v;
        double samples[64];
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                double sum = 0;
                for (int j = 0; j < repeatY; ++j)
                    for (int i = 0; i < repeatX; ++i)
                        sum += full[size_t(c)][size_t((blockY * 8 + y) * repeatY + j) * size_t(paddedWidth) +
                                               size_t((blockX * 8 + x) * repeatX + i)];
                // Subtracting 128 centres samples on zero, as the JPEG transform expects.
                samples[y * 8 + x] = sum / (repeatX * repeatY) - 128;
            }
        }
        const int t = c == 0 ? 0 : 1;
        int coefficients[64];
        for (int v = 0; v < 8; ++v) {
            for (int u = 0; u < 8; ++u) {
                // Direct evaluation of the two-dimensional DCT, 64 terms per coefficient. A flat
                // block of value 100 has samples of -28, giving a DC of 8 * -28 = -224, which a
                // divisor of 16 turns into -14.
                double sum = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        sum += samples[y * 8 + x] * std::cos((2 * x + 1) * u * kPi / 16) *
                               std::cos((2 * y + 1) * v * kPi / 16);
                const double cu = u == 0 ? 1 / std::sqrt(2.0) : 1, cv = v == 0 ? 1 / std::sqrt(2.0) : 1;
                coefficients[v * 8 + u] = int(std::lround(0.25 * cu * cv * sum / quant[t][v * 8 + u]));
            }
        }
        const int difference = coefficients[0] - predictor[c];
        predictor[c] = coefficients[0];
        const int dcSize = Category(difference);
        writer.put(dcCodes[t][size_t(dcSize)].bits, dcCodes[t][size_t(dcSize)].length);
        writer.put(ExtraBits(difference, dcSize), dcSize);
        int run = 0;
        for (int k = 1; k < 64; ++k) {
            const int value = coefficients[natural[size_t(k)]];
            if (value == 0) {
                ++run;
                continue;
            }
            // The run field holds at most 15, so longer runs emit 0xF0 for each sixteen zeros: a
            // run of 20 becomes one 0xF0 and a run of 4. Doing this only once a nonzero value
            // turns up keeps trailing zeros out of it.
            while (run > 15) {
                writer.put(acCodes[t][0xF0].bits, acCodes[t][0xF0].length);
                run -= 16;
            }
            const int size = Category(value);
            const int symbol = run << 4 | size;
            writer.put(acCodes[t][size_t(symbol)].bits, acCodes[t][size_t(symbol)].length);
            writer.put(ExtraBits(value, size), size);
            run = 0;
        }
        // Trailing zeros collapse into one end-of-block symbol. If coefficient 63 is nonzero the
        // block is already complete and the symbol must not be sent.
        if (run > 0)
            writer.put(acCodes[t][0].bits, acCodes[t][0].length);
    };

    int mcuCount = 0;
    int marker = 0;
    for (int my = 0; my < mcusY; ++my) {
        for (int mx = 0; mx < mcusX; ++mx) {
            // With an interval of 2 and five MCUs, markers precede MCUs 2 and 4, counted from 0;
            // none comes before the first or after the last.
            if (options.restartInterval > 0 && mcuCount > 0 && mcuCount % options.restartInterval == 0) {
                writer.flush();
                // Written past the bit writer, which would otherwise put a 0x00 after the 0xFF.
                // The marker number cycles through 0 to 7, and the DC predictors restart at zero
                // so that each interval decodes independently.
                out.push_back(0xFF);
                out.push_back(uint8_t(0xD0 + marker));
                marker = (marker + 1) % 8;
                std::fill_n(predictor, 3, 0);
            }
            // Interleaves components within the MCU: luma factors of 2x2 with 1x1 chroma give four
            // luma blocks, then one block for each chroma component.
            for (int c = 0; c < n; ++c) {
                const int h = n == 1 ? 1 : options.sampling[c].h;
                const int v = n == 1 ? 1 : options.sampling[c].v;
                for (int by = 0; by < v; ++by)
                    for (int bx = 0; bx < h; ++bx)
                        encodeBlock(c, mx * h + bx, my * v + by);
            }
            ++mcuCount;
        }
    }
    writer.flush();
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

// Returns the offset of the 0xFF byte of the first match, or -1 if there is none. It compares raw
// byte pairs without parsing segments, so a matching pair inside a table counts as well. Writing
// the bound as i + 1 < size() keeps an empty vector from wrapping around.
int64_t FindMarker(const std::vector<uint8_t>& file, uint8_t code)
{
    for (size_t i = 0; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == code)
            return int64_t(i);
    }
    return -1;
}

} // namespace jpeg_test
