#include "image/fwkImageGIF.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "framework/fwkLog.h"
#include "image/ImageReader.h"
#include "image/fwkImagePixels.h"

namespace {

constexpr int kDictionarySize = 4096;
constexpr int kMaxCodeWidth = 12;

// Reads count bytes; bytes the file no longer holds read as 0.
void ReadPadded(ImageReader& in, uint8_t* buffer, int32_t count)
{
    std::memset(buffer, 0, size_t(count));
    in.readSome(buffer, count);
}

// Copies n bytes 8 at a time: up to 7 bytes past the end are read and written too. Where the ranges
// overlap, only those extra bytes can differ from a plain copy.
inline void CopyPieces(uint8_t* destination, const uint8_t* source, uint32_t n)
{
    for (uint32_t i = 0; i < n; i += 8) {
        uint64_t piece;
        std::memcpy(&piece, source + i, 8);
        std::memcpy(destination + i, &piece, 8);
    }
}

// Moves the live strings of the dictionary to a fresh pool with room for n more bytes and plenty
// to spare: every entry first, then the last emission, so that it still ends the pool. Returns
// where the last emission now starts.
size_t CompactPool(PictureBuffer<uint8_t>& pool, std::vector<uint32_t>& offset, const std::vector<uint32_t>& size,
                   size_t lastStart, uint32_t lastSize, uint32_t n)
{
    size_t live = size_t(lastSize) + n;
    for (uint32_t s : size)
        live += s;
    PictureBuffer<uint8_t> fresh(std::max(size_t(1) << 20, 4 * live));
    size_t at = 0;
    for (size_t code = 0; code < size.size(); ++code) {
        if (size[code] == 0)
            continue;
        std::memcpy(&fresh[at], &pool[offset[code]], size[code]);
        offset[code] = uint32_t(at);
        at += size[code];
    }
    std::memcpy(&fresh[at], &pool[lastStart], lastSize);
    pool.swap(fresh);
    return at;
}

// LZW decoding of the first image's data, laid out on the logical screen: rows of the screen's
// width from the top left, interlaced or not. Rows past the bottom are dropped, and decoding stops
// as soon as nothing more could be stored.
//
// The dictionary keeps every entry as a run of bytes in one pool. Each emitted string is appended to
// the pool, so the usual new entry, "previous string + first index of this one", is the previous
// emission extended by one byte and needs no copy. Entries keep their strings across clear codes
// until they are assigned again, as the decoding rules read them.
//
// The image data comes in sub-blocks of at most 255 bytes, codes packed least significant bit
// first. The next sub-block is read as soon as the last bit of the current one is used, since the
// loop ends when the file is at its end and that depends on when the read happens. A code that the
// data ends inside of is dropped.
void DecodeImageData(ImageReader& in, int32_t minimumCodeSize, imageData& record,
                     const std::array<uint32_t, 256>& colours, bool interlaced)
{
    const int32_t width = record.width;
    const int32_t height = record.height;
    if (width <= 0 || height <= 0)
        return; // no pixel could ever be stored

    // Placement: indexes collect in a row buffer, and a row becomes pixels when it is complete (or
    // when decoding ends in it).
    uint32_t* const pixels = record.pixels.data();
    int32_t x = 0, y = 0, step = interlaced ? 8 : 1, pass = 1;
    PictureBuffer<uint8_t> rowIndexes(size_t(width) + 16);
    bool full = false; // past the last row of the last pass
    const auto flushRow = [&](int32_t count) {
        uint32_t* out = pixels + size_t(y) * size_t(width);
        const uint8_t* indexes = rowIndexes.data();
        for (int32_t i = 0; i < count; ++i)
            out[i] = colours[indexes[i]];
    };
    const auto nextRow = [&]() {
        flushRow(width);
        x = 0;
        y += step;
        // Interlace passes start at rows 0, 4, 2, 1 with steps 8, 8, 4, 2; a pass that starts below
        // the picture is skipped. After the fourth pass the step is 1 and rows start again at the top.
        while (y >= height && step > 1) {
            if (pass != 1)
                step /= 2;
            ++pass;
            y = step / 2;
        }
        full = y >= height;
    };
    const auto place = [&](const uint8_t* indexes, int32_t count) {
        while (count > 0 && !full) {
            const int32_t run = std::min(count, width - x);
            std::memcpy(rowIndexes.data() + x, indexes, size_t(run));
            x += run;
            indexes += run;
            count -= run;
            if (x == width)
                nextRow();
        }
    };

    // Sub-blocks and codes.
    uint8_t block[256];
    int32_t length = 0, arrived = 0, position = 0;
    bool atEnd = false;
    const auto readSubBlock = [&]() __attribute__((always_inline)) {
        uint8_t next = 0;
        in.readSome(&next, 1);
        length = next;
        arrived = length > 0 ? in.readSome(block, length) : 0;
        position = 0;
        atEnd = in.eof();
    };
    uint64_t buffer = 0; // bits of the current sub-block not yet used, least significant first
    int32_t bits = 0;

    // Dictionary.
    const int32_t clearCode = 1 << minimumCodeSize;
    const int32_t endCode = clearCode + 1;
    PictureBuffer<uint8_t> pool(size_t(1) << 20);
    std::vector<uint32_t> offset(kDictionarySize, 0), size(kDictionarySize, 0);
    for (int32_t code = 0; code < clearCode; ++code) {
        pool[size_t(code)] = uint8_t(code & 0xFF);
        offset[size_t(code)] = uint32_t(code);
        size[size_t(code)] = 1;
    }
    size_t end = size_t(clearCode);
    size_t lastStart = 0, beforeStart = 0; // where the last emission and the one before it start
    uint32_t lastSize = 0, beforeSize = 0;
    // Strings are copied in 8-byte pieces, so the pool and the row buffer keep 16 bytes to spare.
    const auto reserve = [&](uint32_t n) __attribute__((always_inline)) {
        if (end + n + 16 > pool.size()) {
            lastStart = CompactPool(pool, offset, size, lastStart, lastSize, n + 16);
            beforeStart = beforeSize = 0;
            end = lastStart + lastSize;
        }
    };
    // Appends n bytes from `from` in the pool (plus `extra` when asked) and places them.
    const auto emit = [&](size_t from, uint32_t n, int extra) __attribute__((always_inline)) {
        uint8_t* destination = pool.data() + end;
        CopyPieces(destination, pool.data() + from, n);
        const uint32_t total = n + (extra >= 0 ? 1 : 0);
        if (extra >= 0)
            destination[n] = uint8_t(extra);
        if (int64_t(x) + total < width) {
            CopyPieces(rowIndexes.data() + x, destination, total);
            x += int32_t(total);
        } else {
            place(destination, int32_t(total));
        }
        beforeStart = lastStart;
        beforeSize = lastSize;
        lastStart = end;
        lastSize = total;
        end += total;
    };

    int32_t codeWidth = minimumCodeSize + 1;
    int32_t lastCode = endCode;
    int32_t previousCode = 0;
    bool first = true;
    // False only after a code above the last code that was not stored under its own number: then
    // the previous code's dictionary string is not what was emitted for it.
    bool previousWasEmitted = true;

    const auto decodeCodes = [&] {
    readSubBlock();
    while (length != 0 && !atEnd && !full) {
        if (bits < codeWidth) {
            while (bits <= 56 && position < arrived) {
                buffer |= uint64_t(block[position++]) << bits;
                bits += 8;
            }
            while (bits < codeWidth) {
                // The code goes on in the next sub-block.
                if (arrived < length)
                    return;
                readSubBlock();
                if (length == 0 || arrived == 0)
                    return;
                while (bits <= 56 && position < arrived) {
                    buffer |= uint64_t(block[position++]) << bits;
                    bits += 8;
                }
            }
        }
        const int32_t code = int32_t(buffer & ((1u << codeWidth) - 1));
        buffer >>= codeWidth;
        bits -= codeWidth;
        if (bits == 0 && position == length && arrived == length)
            readSubBlock();

        if (code == endCode)
            return;
        if (code == clearCode) {
            lastCode = clearCode + 1;
            codeWidth = minimumCodeSize + 1;
            first = true;
            continue;
        }
        if (first) {
            previousCode = code;
            first = false;
            previousWasEmitted = true;
            reserve(size[size_t(code)]);
            emit(offset[size_t(code)], size[size_t(code)], -1);
            continue;
        }
        const bool room = lastCode < kDictionarySize - 1;
        if (code <= lastCode) {
            reserve(size[size_t(code)] + size[size_t(previousCode)] + 1);
            emit(offset[size_t(code)], size[size_t(code)], -1);
            if (room) {
                // New entry: the previous code's string and the first index just emitted.
                const uint32_t n = size[size_t(previousCode)];
                const size_t newCode = size_t(lastCode + 1);
                if (previousWasEmitted && beforeSize == n && beforeStart + n == lastStart) {
                    offset[newCode] = uint32_t(beforeStart);
                } else {
                    pool[end + n] = pool[lastStart];
                    std::memcpy(&pool[end], &pool[offset[size_t(previousCode)]], n);
                    offset[newCode] = uint32_t(end);
                    end += n + 1;
                }
                size[newCode] = n + 1;
            }
            previousWasEmitted = true;
        } else {
            if (previousCode > lastCode)
                return;
            // A code above the last one stands for the previous string plus its own first index.
            const size_t newCode = size_t(lastCode + 1); // always room: codes never exceed 4095
            const uint32_t n = size[size_t(previousCode)];
            reserve(n + 1);
            const size_t from = offset[size_t(previousCode)];
            emit(from, n, n > 0 ? pool[from] : 0);
            offset[newCode] = uint32_t(lastStart);
            size[newCode] = n + 1;
            previousWasEmitted = code == int32_t(newCode);
        }
        if (room) {
            ++lastCode;
            if (lastCode == (1 << codeWidth) - 1 && codeWidth < kMaxCodeWidth)
                ++codeWidth;
        }
        previousCode = code;
    }
    };
    decodeCodes();
    if (!full && x > 0)
        flushRow(x);
}

void SkipSubBlocks(ImageReader& in, uint8_t length)
{
    uint8_t skipped[256];
    while (length != 0) {
        if (in.readSome(skipped, length) < length)
            return;
        length = 0;
        in.readSome(&length, 1);
    }
}

void ReadColourTable(ImageReader& in, int32_t entries, std::array<uint32_t, 256>& table)
{
    uint8_t rgb[256 * 3];
    ReadPadded(in, rgb, entries * 3);
    for (int32_t i = 0; i < entries; ++i)
        table[size_t(i)] = (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
}

void DecodeFirstImage(ImageReader& in, imageData& record, const std::array<uint32_t, 256>& globalTable,
                      int32_t globalCount, bool transparent, uint8_t transparentIndex)
{
    uint8_t descriptor[9];
    ReadPadded(in, descriptor, 9);
    const uint8_t packed = descriptor[8];

    std::array<uint32_t, 256> imageTable{};
    int32_t colourCount = globalCount;
    if (packed & 0x80) {
        colourCount = 1 << ((packed & 7) + 1);
        ReadColourTable(in, colourCount, imageTable);
    } else {
        imageTable = globalTable;
    }
    for (int32_t i = 0; i < colourCount; ++i)
        record.palette[size_t(i)] = imageTable[size_t(i)];
    record.bitsPerPixel = transparent ? 32 : uint8_t(IntLog(2, colourCount));

    // Indexes the file gives no colour for are black; opaque pixels carry 255 in the top byte when
    // the file has a transparent colour.
    std::array<uint32_t, 256> colours{};
    for (int32_t i = 0; i < 256; ++i) {
        colours[size_t(i)] = i < colourCount ? imageTable[size_t(i)] : 0;
        if (transparent && i != transparentIndex)
            colours[size_t(i)] |= 0xFF000000u;
    }

    uint8_t minimumCodeSize = 0;
    in.readSome(&minimumCodeSize, 1);
    // Codes are at most 12 bits wide, so a larger minimum code size cannot be decoded.
    if (minimumCodeSize > 11)
        return;
    DecodeImageData(in, minimumCodeSize, record, colours, (packed & 0x40) != 0);
}

} // namespace

void StartImageGIF() { RegisterVersion("fwkImageGIF - Version Alpha.0"); }

void StopImageGIF() {}

void DecodeGIF(ImageReader& in, ImageList& list, int32_t, int32_t)
{
    if (!list)
        return;
    imageData& record = *list;

    uint8_t signature[6];
    ReadPadded(in, signature, 6);
    if (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0) {
        SetErrorImage(&record);
        return;
    }

    uint8_t screen[7];
    ReadPadded(in, screen, 7);
    const int32_t width = LoadU16le(screen);
    const int32_t height = LoadU16le(screen + 2);
    const uint8_t packed = screen[4];
    const int32_t globalCount = 1 << ((packed & 7) + 1);
    std::array<uint32_t, 256> globalTable{};
    if (packed & 0x80)
        ReadColourTable(in, globalCount, globalTable);

    const int64_t count = int64_t(width) * height;
    if (count > kMaxImagePixels) {
        SetErrorImage(&record);
        return;
    }
    record.width = width;
    record.height = height;
    ZeroFillPixels(record.pixels, size_t(count));

    bool transparent = false;
    uint8_t transparentIndex = 0;
    uint8_t introducer = 0;
    in.readSome(&introducer, 1);
    while (introducer != ';' && !in.eof()) {
        if (introducer == ',') {
            DecodeFirstImage(in, record, globalTable, globalCount, transparent, transparentIndex);
            break;
        }
        if (introducer != '!') {
            SetErrorImage(&record);
            break;
        }
        uint8_t header[2] = {0, 0}; // label, first sub-block length
        ReadPadded(in, header, 2);
        uint8_t length = header[1];
        if (header[0] == 0xF9 && length >= 4) {
            uint8_t control[4];
            ReadPadded(in, control, 4);
            if (control[0] & 1)
                transparent = true;
            transparentIndex = control[3];
            uint8_t rest[256];
            in.readSome(rest, length - 4);
            length = 0;
            in.readSome(&length, 1);
        }
        SkipSubBlocks(in, length);
        introducer = 0;
        in.readSome(&introducer, 1);
    }
}
