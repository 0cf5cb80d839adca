#include "image/fwkImageBMPBody.h"

#include "image/fwkImagePixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace {

// Rows wider than this are read in several pieces, so no buffer grows with a hostile width.
constexpr int64_t kPiecePixels = 16384;

// Reads the rows of a body piece by piece and hands each piece to convert(bytes, firstOutput, count);
// the first byte of a piece is always the first byte of its first pixel. Strict: a short read stops
// the walk with false. Not strict: the piece that meets the end of the file keeps what the buffer held
// before for its missing bytes, and the pixels after it become black.
template <class Convert>
bool WalkRows(ImageReader& reader, imageData& record, const DibRows& rows, int depth, bool strict, Convert convert)
{
    if (rows.width <= 0 || rows.height <= 0)
        return true;
    const int64_t dataBytes = (depth * rows.width + 7) / 8;
    const int64_t rowBytes = (dataBytes + 3) / 4 * 4;
    const int64_t piecePixels = std::min(rows.width, kPiecePixels);
    PictureBuffer<uint8_t> buffer(size_t(piecePixels * depth / 8 + 8), 0);
    for (int64_t k = 0; k < rows.height; ++k) {
        const int64_t y = rows.topDown ? k : rows.height - 1 - k;
        uint32_t* out = record.pixels.data() + y * rows.width;
        for (int64_t x = 0; x < rows.width; x += kPiecePixels) {
            const int64_t count = std::min(kPiecePixels, rows.width - x);
            const int64_t firstByte = x * depth / 8;
            // The last piece of a row takes the row's padding with it.
            const int64_t bytes = x + count == rows.width ? rowBytes - firstByte : count * depth / 8;
            if (strict) {
                if (!reader.readExact(buffer.data(), int32_t(bytes)))
                    return false;
                convert(buffer.data(), out + x, count);
            } else {
                const bool complete = reader.readSome(buffer.data(), int32_t(bytes)) == bytes;
                convert(buffer.data(), out + x, count);
                if (!complete) {
                    // The data ended: what was not reached is black.
                    std::fill(out + x + count, out + rows.width, 0u);
                    if (rows.zeroed)
                        return true;
                    for (int64_t later = k + 1; later < rows.height; ++later) {
                        const int64_t row = rows.topDown ? later : rows.height - 1 - later;
                        std::fill_n(record.pixels.data() + row * rows.width, rows.width, 0u);
                    }
                    return true;
                }
            }
        }
    }
    return true;
}

// Scaled component values c * 255 / maximum for every value an 8-bit field can hold. Values above the
// maximum only come from masks with gaps; they are held at 255, the largest a component can be.
std::array<uint8_t, 256> ScaleTable(const BitField& field)
{
    std::array<uint8_t, 256> table{};
    if (field.maximum == 0)
        return table;
    for (uint32_t c = 0; c < 256; ++c)
        table[c] = uint8_t(std::min<uint32_t>(255, c * 255 / field.maximum));
    return table;
}

} // namespace

BitField BitFieldFromMask(uint32_t channelMask)
{
    if (channelMask == 0)
        return {0, 0, 0};
    const uint32_t shift = uint32_t(std::countr_zero(channelMask));
    const uint32_t shifted = channelMask >> shift;
    const int ones = std::countr_one(shifted);
    const uint32_t maximum = ones >= 8 ? 255u : (1u << ones) - 1u;
    return {shift, shifted & 0xFFu, maximum};
}

int64_t DibRowsBytes(int64_t width, int64_t height, int depth)
{
    if (width <= 0 || height <= 0)
        return 0;
    return ((depth * width + 7) / 8 + 3) / 4 * 4 * height;
}

int ColourTableCount(uint32_t coloursUsed, int depth)
{
    const uint32_t count = coloursUsed > 0 ? coloursUsed : uint32_t(IntPower(2, depth));
    const uint32_t held = count & 0xFFu;
    return held == 0 ? 256 : int(held);
}

bool ReadColourTable(ImageReader& reader, imageData& record, int count)
{
    uint8_t table[256 * 4];
    if (!reader.readExact(table, count * 4))
        return false;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = table + i * 4;
        record.palette[size_t(i)] = (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
    }
    return true;
}

bool ReadIndexedRows(ImageReader& reader, imageData& record, const DibRows& rows)
{
    const auto& palette = record.palette;
    const int depth = rows.depth;
    if (depth == 8) {
        return WalkRows(reader, record, rows, 8, true, [&](const uint8_t* in, uint32_t* out, int64_t count) {
            for (int64_t i = 0; i < count; ++i)
                out[i] = palette[in[i]];
        });
    }
    const int perByte = 8 / depth;
    const unsigned indexMask = (1u << depth) - 1u;
    return WalkRows(reader, record, rows, depth, true, [&](const uint8_t* in, uint32_t* out, int64_t count) {
        for (int64_t i = 0; i < count; ++i) {
            const int slot = int(i % perByte);
            const unsigned index = (in[i / perByte] >> (8 - depth * (slot + 1))) & indexMask;
            out[i] = palette[index];
        }
    });
}

void ReadDirectRows(ImageReader& reader, imageData& record, const DibRows& rows, const Rgb16Layout& layout,
                    bool keepFourthByte)
{
    switch (rows.depth) {
    case 16: {
        const auto red = ScaleTable(layout.red);
        const auto green = ScaleTable(layout.green);
        const auto blue = ScaleTable(layout.blue);
        WalkRows(reader, record, rows, 16, false, [&](const uint8_t* in, uint32_t* out, int64_t count) {
            for (int64_t i = 0; i < count; ++i) {
                const uint32_t v = LoadU16le(in + 2 * i);
                const uint32_t r = red[(v >> layout.red.shift) & layout.red.mask];
                const uint32_t g = green[(v >> layout.green.shift) & layout.green.mask];
                const uint32_t b = blue[(v >> layout.blue.shift) & layout.blue.mask];
                out[i] = (r << 16) | (g << 8) | b;
            }
        });
        break;
    }
    case 24:
        WalkRows(reader, record, rows, 24, false,
                 [](const uint8_t* in, uint32_t* out, int64_t count) { ExpandBgr24(in, out, count); });
        break;
    case 32: {
        const uint32_t keep = keepFourthByte ? 0xFFFFFFFFu : 0x00FFFFFFu;
        WalkRows(reader, record, rows, 32, false,
                 [keep](const uint8_t* in, uint32_t* out, int64_t count) { CopyBgra32(in, out, count, keep); });
        break;
    }
    default:
        break;
    }
}

bool ReadMaskRows(ImageReader& reader, imageData& record, const DibRows& rows, uint32_t topByte)
{
    return WalkRows(reader, record, rows, 1, true, [topByte](const uint8_t* in, uint32_t* out, int64_t count) {
        for (int64_t i = 0; i < count; ++i)
            if ((in[i >> 3] >> (7 - (i & 7))) & 1)
                out[i] |= topByte;
    });
}

bool IsPngSignature(const uint8_t* header)
{
    return header[0] == 0x89 && header[1] == 'P' && header[2] == 'N' && header[3] == 'G';
}

bool DecodeIconPicture(ImageReader& reader, const uint8_t* header, imageData& record, uint32_t maskTopByte,
                       int64_t& allPixels)
{
    const int32_t width = LoadS32le(header + 4);
    const int32_t height = LoadS32le(header + 8) / 2; // colour rows and mask rows are counted together
    const int depth = LoadU16le(header + 14);
    const uint32_t coloursUsed = LoadU32le(header + 32);
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return false;
    const int64_t others = allPixels - int64_t(record.pixels.size());
    const int64_t count = CheckedPixelCountOrEmpty(width, height, others);
    if (count < 0)
        return false;
    // Colour table, rows and mask are read one after another and the mask must be complete, so a file
    // that cannot hold them all is a fault whatever the depth; it is found before the picture is sized.
    const int64_t tableBytes = depth <= 8 ? int64_t(ColourTableCount(coloursUsed, depth)) * 4 : 0;
    if (!reader.holds(reader.position(),
                      tableBytes + DibRowsBytes(width, height, depth) + DibRowsBytes(width, height, 1)))
        return false;
    record.width = width;
    record.height = height;
    record.bitsPerPixel = uint8_t(depth);
    const bool zeroed = PreparePixels(record, size_t(count));
    allPixels = others + count;

    const DibRows rows{width, height, depth, false, zeroed};
    if (depth <= 8) {
        if (!ReadColourTable(reader, record, ColourTableCount(coloursUsed, depth)))
            return false;
        if (!ReadIndexedRows(reader, record, rows))
            return false;
    } else {
        ReadDirectRows(reader, record, rows, Rgb16Layout{}, false);
    }
    return ReadMaskRows(reader, record, DibRows{width, height, 1, false}, maskTopByte);
}

void MarkError(imageData& record, int64_t& allPixels)
{
    allPixels -= int64_t(record.pixels.size());
    SetErrorImage(&record);
    allPixels += int64_t(record.pixels.size());
}

int64_t ListPixelCount(const imageData* list)
{
    int64_t total = 0;
    for (const imageData* r = list; r; r = r->next)
        total += int64_t(r->pixels.size());
    return total;
}
