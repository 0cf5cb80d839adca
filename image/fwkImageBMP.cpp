// Windows bitmaps (".BMP"): uncompressed and bit-field bodies at depths 1, 2, 4, 8, 16, 24 and 32.
#include <algorithm>
#include <cstdint>

#include "image/fwkImageBMP.h"
#include "image/fwkImageBMPBody.h"
#include "image/fwkImagePixels.h"

namespace {

constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;

bool IsSupportedDepth(int depth)
{
    return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

} // namespace

void DecodeBMP(ImageReader& reader, ImageList& list, int32_t, int32_t)
{
    imageData& record = *list;

    uint8_t fileHeader[14];
    uint8_t infoHeader[40];
    if (!reader.readExact(fileHeader, 14) || !reader.readExact(infoHeader, 40) || fileHeader[0] != 'B' ||
        fileHeader[1] != 'M') {
        SetErrorImage(&record);
        return;
    }
    const uint32_t pixelOffset = LoadU32le(fileHeader + 10);
    const uint32_t headerSize = LoadU32le(infoHeader);
    const int32_t storedWidth = LoadS32le(infoHeader + 4);
    const int32_t storedHeight = LoadS32le(infoHeader + 8);
    const int depth = LoadU16le(infoHeader + 14);
    const uint32_t compression = LoadU32le(infoHeader + 16);
    const uint32_t coloursUsed = LoadU32le(infoHeader + 32);

    Rgb16Layout layout;
    if (compression == kCompressionBitFields) {
        uint8_t masks[12];
        if (!reader.readExact(masks, 12)) {
            SetErrorImage(&record);
            return;
        }
        layout.red = BitFieldFromMask(LoadU32le(masks));
        layout.green = BitFieldFromMask(LoadU32le(masks + 4));
        layout.blue = BitFieldFromMask(LoadU32le(masks + 8));
    } else if (compression != kCompressionNone) {
        SetErrorImage(&record);
        return;
    }

    // The colour table follows the information header, whatever its size; depths above 8 have none.
    bool dataReachable = true;
    if (depth <= 8) {
        if (!reader.seek(14 + int64_t(headerSize)) ||
            !ReadColourTable(reader, record, ColourTableCount(coloursUsed, depth))) {
            SetErrorImage(&record);
            return;
        }
    }
    dataReachable = reader.seek(pixelOffset);

    // A negative height means rows stored from the top down.
    const bool topDown = storedHeight < 0;
    const int64_t height = topDown ? -int64_t(storedHeight) : int64_t(storedHeight);
    const int64_t count = CheckedPixelCountOrEmpty(storedWidth, height);
    const bool indexed = depth <= 8 && IsSupportedDepth(depth);
    // Indexed rows must all be there; a file too short for them is turned away before the picture is
    // sized.
    if (count < 0 ||
        (indexed && (!dataReachable || !reader.holds(pixelOffset, DibRowsBytes(storedWidth, height, depth))))) {
        SetErrorImage(&record);
        return;
    }
    record.width = storedWidth;
    record.height = int32_t(height);
    record.bitsPerPixel = uint8_t(depth);
    const bool zeroed = PreparePixels(record, size_t(count));

    const DibRows rows{storedWidth, height, depth, topDown, zeroed};
    if (indexed) {
        if (!ReadIndexedRows(reader, record, rows)) {
            SetErrorImage(&record);
            return;
        }
    } else if (IsSupportedDepth(depth) && dataReachable) {
        ReadDirectRows(reader, record, rows, layout, true);
    } else if (!zeroed) {
        // Any other depth leaves the picture black, as does pixel data that cannot be reached at all.
        std::fill(record.pixels.begin(), record.pixels.end(), 0u);
    }
    record.loaded = true;
}
