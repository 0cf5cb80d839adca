// A tiny writer of BMP, ICO/CUR, ANI, PCX and TGA files for the decoder tests, and a temporary folder
// to decode them from. Pixel values are given top row first; the writer lays them out as each format
// stores them, so a test states a picture and its expected decode side by side.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "image/fwkImage.h"
#include "support/scratch_support.h"

using Bytes = std::vector<uint8_t>;

// A record's pixels against the values a test expects.
inline bool operator==(const PictureBuffer<uint32_t>& pixels, const std::vector<uint32_t>& values)
{
    return std::equal(pixels.begin(), pixels.end(), values.begin(), values.end());
}

void Put16(Bytes& out, uint32_t value);
void Put32(Bytes& out, uint32_t value);
void PutText(Bytes& out, const std::string& text);
Bytes Concat(const std::vector<Bytes>& parts);
// The first count bytes (all of them when there are fewer), and all but the last count bytes.
Bytes Prefix(const Bytes& bytes, size_t count);
Bytes WithoutLast(const Bytes& bytes, size_t count);

// Rows of depth-bit values (indexes, or raw 16/24/32-bit pixels), given top row first, packed most
// significant bit first, each row padded to 4 bytes, stored bottom-up (or top-down).
Bytes PackDibRows(int width, int height, int depth, const std::vector<uint32_t>& values, bool topDown = false);

struct BmpSpec {
    int32_t width = 0;
    int32_t height = 0; // negative: rows stored top-down
    uint16_t depth = 24;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    uint32_t headerSize = 40; // bytes of information header written (40, or more with zero fill)
    std::vector<uint32_t> palette; // 0xRRGGBB entries
    std::vector<uint32_t> masks;   // written right after the 40-byte header part (bit fields)
    Bytes pixelData;
    int64_t pixelOffset = -1;      // -1: right after the palette
};
Bytes MakeBmp(const BmpSpec& desc);

struct IconPicture {
    int32_t width = 0;
    int32_t height = 0; // the picture's height; the header stores twice this
    uint16_t depth = 8;
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> palette;
    std::vector<uint32_t> values; // top row first
    std::vector<uint8_t> mask;    // top row first, 1 = transparent; empty: all 0
};
// The picture as stored in an icon file: 40-byte header, colour table, rows, mask.
Bytes MakeIconDib(const IconPicture& picture);
// An icon (type 1) or cursor (type 2) file whose directory points at each blob in turn.
Bytes MakeIco(const std::vector<Bytes>& pictures, uint16_t type = 1);
// Bytes that start with the PNG signature, as a compressed icon picture does.
Bytes PngBlob();

// A RIFF chunk: identifier, size, data and the pad byte of an odd size.
Bytes Chunk(const std::string& id, const Bytes& data);
// "LIST" chunk of the given type holding the chunks.
Bytes ListChunk(const std::string& type, const std::vector<Bytes>& chunks);
// "RIFF" .... "ACON" followed by the chunks.
Bytes MakeAni(const std::vector<Bytes>& chunks);

struct PcxSpec {
    uint8_t version = 5;
    uint8_t bitsPerPlane = 8;
    uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint8_t planes = 1;
    uint16_t bytesPerLine = 0;
};
Bytes PcxHeader(const PcxSpec& desc);
// Run-length encodes one line the simple way (runs of 2 or more and bytes of 192 and above as runs).
Bytes PcxEncode(const Bytes& line);
// The 769-byte trailer: marker 12 and 256 RGB entries.
Bytes PcxPalette(const std::vector<uint32_t>& colours);

Bytes TgaHeader(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor, uint8_t idLength = 0);

// A scratch folder for picture files: write() puts bytes in a file there and returns its path.
class PictureFolder : public ScratchFolder {
public:
    std::string write(const std::string& name, const Bytes& bytes) const;
};

// LoadImage on a new list; first is its first record (null when nothing was created).
struct DecodedList {
    explicit DecodedList(const std::string& path);
    ImageList list;
    imageData* first = nullptr;
    int count() const;
    const imageData& at(int index) const; // 0-based
};
