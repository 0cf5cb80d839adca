// ZSoft PCX (monochrome, 256 colours, three-plane true colour) and Truevision TGA (true-colour types 2
// and 10) into the list's first record.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/fwkImagePCXTGA.h"
#include "image/fwkImagePixels.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;

enum class PcxKind { Mono, Indexed, Rgb, Unsupported };

PcxKind PcxKindOf(int planes, int bitsPerPlane)
{
    if (planes == 1 && bitsPerPlane == 1)
        return PcxKind::Mono;
    if (planes == 1 && bitsPerPlane == 8)
        return PcxKind::Indexed;
    if (planes == 3)
        return PcxKind::Rgb;
    return PcxKind::Unsupported;
}

// The 256-colour palette at the end of a version 5 file (marker byte 12), or a grey ramp when the marker
// is something else. False when the marker or the palette cannot be read.
bool ReadPcxPalette(ImageReader& reader, imageData& record)
{
    if (!reader.seek(int64_t(reader.size()) - 769))
        return false;
    uint8_t marker = 0;
    if (!reader.readExact(&marker, 1))
        return false;
    if (marker == 12) {
        uint8_t table[768];
        if (!reader.readExact(table, 768))
            return false;
        for (int i = 0; i < 256; ++i)
            record.palette[size_t(i)] =
                (uint32_t(table[i * 3]) << 16) | (uint32_t(table[i * 3 + 1]) << 8) | table[i * 3 + 2];
    } else {
        for (uint32_t i = 0; i < 256; ++i)
            record.palette[i] = (i << 16) | (i << 8) | i;
    }
    return reader.seek(128);
}

// Room a line buffer needs beyond its line: runs are written 64 bytes at a time, whatever their length.
constexpr size_t kPcxRunSlack = 64;

// Writes 64 copies of value; shorter runs are completed by the bytes that follow them.
inline void FillRunBlock(uint8_t* out, uint8_t value)
{
    const uint64_t word = 0x0101010101010101ull * value;
    for (int i = 0; i < 8; ++i)
        std::memcpy(out + 8 * i, &word, 8);
}

// Fills one line (all planes) from the run-length data; `line` has kPcxRunSlack bytes of room after
// lineBytes, which may be overwritten. A run that would pass the line's end is cut there. False when
// the data end first.
bool FillPcxLine(BlockByteSource& source, uint8_t* line, size_t lineBytes)
{
    size_t pos = 0;
    while (pos < lineBytes) {
        source.ensure(2);
        const uint8_t* p = source.data();
        const uint8_t* const end = p + source.available();
        if (p == end)
            return false;
        // While two bytes are visible a run byte always has its value byte.
        while (pos < lineBytes && end - p >= 2) {
            // Eight plain bytes at once when none of them has both high bits set.
            if (end - p >= 8 && lineBytes - pos >= 8) {
                uint64_t word;
                std::memcpy(&word, p, 8);
                if ((word & (word << 1) & 0x8080808080808080ull) == 0) {
                    std::memcpy(line + pos, p, 8);
                    p += 8;
                    pos += 8;
                    continue;
                }
            }
            const uint8_t byte = *p++;
            if (byte >= 192) {
                const uint8_t value = *p++;
                FillRunBlock(line + pos, value);
                pos += std::min<size_t>(byte & 63u, lineBytes - pos);
            } else {
                line[pos++] = byte;
            }
        }
        if (pos < lineBytes && end - p == 1) {
            if (*p < 192)
                line[pos++] = *p++;
            else if (end - source.data() < 2)
                return false; // the data end between a run byte and its value
            // otherwise the run byte waits for the next window, which brings its value
        }
        source.advance(size_t(p - source.data()));
    }
    return true;
}

// A stored TGA pixel of bytesPerPixel bytes as a little-endian number; only the low four bytes count.
inline uint32_t TgaPixel(const uint8_t* p, int bytesPerPixel)
{
    switch (bytesPerPixel) {
    case 0:
        return 0;
    case 1:
        return p[0];
    case 2:
        return LoadU16le(p);
    case 3:
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    default:
        return LoadU32le(p);
    }
}

void ConvertTgaPixels(const uint8_t* in, uint32_t* out, int64_t count, int bytesPerPixel)
{
    if (bytesPerPixel == 3) {
        ExpandBgr24(in, out, count);
        return;
    }
    if (bytesPerPixel == 4) {
        CopyBgra32(in, out, count, 0xFFFFFFFFu);
        return;
    }
    for (int64_t i = 0; i < count; ++i, in += bytesPerPixel)
        out[i] = TgaPixel(in, bytesPerPixel);
}

// Places the pixels of a run-length TGA in storage order, each stored row where the row order puts it.
class TgaPixelSink {
public:
    TgaPixelSink(imageData& record, bool topDown)
        : record_(record), topDown_(topDown)
    {
        startRow();
    }

    bool full() const { return row_ >= record_.height; }
    void repeat(uint32_t value, int64_t times)
    {
        while (times > 0 && !full()) {
            const int64_t n = std::min<int64_t>(times, record_.width - column_);
            std::fill_n(current_ + column_, n, value);
            advance(n);
            times -= n;
        }
    }
    void copy(const uint8_t* in, int64_t count, int bytesPerPixel)
    {
        while (count > 0 && !full()) {
            const int64_t n = std::min<int64_t>(count, record_.width - column_);
            ConvertTgaPixels(in, current_ + column_, n, bytesPerPixel);
            in += n * bytesPerPixel;
            advance(n);
            count -= n;
        }
    }
    // Black for every pixel not produced yet.
    void clearRest()
    {
        while (!full())
            repeat(0, record_.width - column_);
    }

private:
    uint32_t* target() const
    {
        const int64_t y = topDown_ ? row_ : record_.height - 1 - row_;
        return record_.pixels.data() + y * record_.width;
    }
    void startRow()
    {
        if (!full())
            current_ = target();
    }
    void advance(int64_t n)
    {
        column_ += n;
        if (column_ == record_.width) {
            column_ = 0;
            ++row_;
            startRow();
        }
    }

    imageData& record_;
    bool topDown_;
    uint32_t* current_ = nullptr;
    int64_t row_ = 0;
    int64_t column_ = 0;
};

// Packets until the picture is complete; false when the data end first. Data that end early leave the
// rest of the picture as it is (black); a pixel cut short by the end of the data is not produced.
bool DecodeTgaRunLength(BlockByteSource& source, imageData& record, bool topDown, int bytesPerPixel)
{
    TgaPixelSink sink(record, topDown);
    const size_t largestPacket = 1 + 128 * size_t(bytesPerPixel);
    while (!sink.full()) {
        source.ensure(largestPacket);
        if (source.available() == 0)
            break;
        const uint8_t* p = source.data();
        const uint8_t header = p[0];
        const size_t pixels = header >= 128 ? 1 : size_t(header) + 1;
        const size_t wanted = pixels * size_t(bytesPerPixel);
        const size_t got = std::min(wanted, source.available() - 1);
        if (header >= 128) {
            if (got < wanted)
                break;
            sink.repeat(TgaPixel(p + 1, bytesPerPixel), header - 127);
        } else {
            // Only a packet cut short by the end of the data needs the division.
            const int64_t whole =
                got == wanted || bytesPerPixel == 0 ? int64_t(pixels) : int64_t(got) / bytesPerPixel;
            sink.copy(p + 1, whole, bytesPerPixel);
            if (got < wanted)
                break;
        }
        source.advance(1 + wanted);
    }
    if (sink.full())
        return true;
    sink.clearRest();
    return false;
}

} // namespace

void DecodePCX(ImageReader& reader, ImageList& list, int32_t, int32_t)
{
    imageData& record = *list;

    uint8_t header[128];
    if (!reader.readExact(header, 128)) {
        SetErrorImage(&record);
        return;
    }
    const int version = header[1];
    const int bitsPerPlane = header[3];
    const int64_t width = int64_t(LoadU16le(header + 8)) - LoadU16le(header + 4) + 1;
    const int64_t height = int64_t(LoadU16le(header + 10)) - LoadU16le(header + 6) + 1;
    const int planes = header[65];
    const size_t bytesPerLine = LoadU16le(header + 66);

    const int64_t count = CheckedPixelCountOrEmpty(width, height);
    const PcxKind kind = PcxKindOf(planes, bitsPerPlane);
    const size_t lineBytes = size_t(planes) * bytesPerLine;
    // Every data byte fills at most 63 bytes of a line, so a file too short for the lines it claims
    // ends in the error picture; it is turned away before the picture is sized.
    const int64_t leastData = height > 0 ? height * int64_t((lineBytes + 62) / 63) : 0;
    if (count < 0 || (height > 0 && kind == PcxKind::Unsupported) || !reader.holds(128, leastData)) {
        SetErrorImage(&record);
        return;
    }
    record.width = int32_t(width);
    record.height = int32_t(height);
    record.bitsPerPixel = uint8_t(bitsPerPlane * planes);
    PreparePixels(record, size_t(count));

    if (kind == PcxKind::Indexed && version == 5 && !ReadPcxPalette(reader, record)) {
        SetErrorImage(&record);
        return;
    }
    if (height <= 0) {
        // No row to read; the line buffer (and the planes inside it) may not even exist.
        record.loaded = true;
        return;
    }

    // Bytes a row's pixels are taken from; beyond the decoded line they read as 0, so a width larger
    // than the line reaches no byte outside the buffer.
    size_t needed = 0;
    if (kind == PcxKind::Mono)
        needed = size_t(width + 7) / 8;
    else if (kind == PcxKind::Indexed)
        needed = size_t(width);
    else if (kind == PcxKind::Rgb)
        needed = 2 * bytesPerLine + size_t(width);
    PictureBuffer<uint8_t> line(std::max(lineBytes, needed) + kPcxRunSlack, 0);

    BlockByteSource source(reader);
    const uint8_t* red = line.data();
    const uint8_t* green = line.data() + bytesPerLine;
    const uint8_t* blue = line.data() + 2 * bytesPerLine;
    for (int64_t y = 0; y < height; ++y) {
        if (!FillPcxLine(source, line.data(), lineBytes)) {
            SetErrorImage(&record);
            return;
        }
        if (needed > lineBytes) // a run's room reaches into the bytes that must read as 0
            std::memset(line.data() + lineBytes, 0, needed - lineBytes);
        uint32_t* const out = record.pixels.data() + y * width;
        switch (kind) {
        case PcxKind::Mono:
            for (int64_t x = 0; x < width; ++x)
                out[x] = ((line[size_t(x >> 3)] >> (7 - (x & 7))) & 1) ? kWhite : 0;
            break;
        case PcxKind::Indexed:
            for (int64_t x = 0; x < width; ++x)
                out[x] = record.palette[line[size_t(x)]];
            break;
        case PcxKind::Rgb:
            MergeRgbPlanes(red, green, blue, out, width);
            break;
        case PcxKind::Unsupported:
            break;
        }
    }
    record.loaded = true;
}

void DecodeTGA(ImageReader& reader, ImageList& list, int32_t, int32_t)
{
    imageData& record = *list;

    uint8_t header[18];
    if (!reader.readExact(header, 18) || (header[2] != 2 && header[2] != 10)) {
        SetErrorImage(&record);
        return;
    }
    const bool runLength = header[2] == 10;
    const int64_t width = LoadU16le(header + 12);
    const int64_t height = LoadU16le(header + 14);
    const int depth = header[16];
    const bool topDown = (header[17] & 0x20) != 0;

    const int64_t count = CheckedPixelCountOrEmpty(width, height);
    const int bytesPerPixel = depth / 8;
    // Uncompressed pixels must all be there; a short file is turned away before the picture is sized.
    if (count < 0 || (!runLength && !reader.holds(18, count * bytesPerPixel))) {
        SetErrorImage(&record);
        return;
    }
    record.width = int32_t(width);
    record.height = int32_t(height);
    record.bitsPerPixel = uint8_t(depth);
    PreparePixels(record, size_t(count));

    if (runLength) {
        const int64_t rest = int64_t(reader.size()) - 18;
        BlockByteSource source(reader);
        const bool complete = count == 0 || DecodeTgaRunLength(source, record, topDown, bytesPerPixel);
        // Data that end early are accepted; bytes the file claims to hold but will not give are not.
        if (!complete && source.fetched() < rest) {
            SetErrorImage(&record);
            return;
        }
    } else if (count > 0) {
        PictureBuffer<uint8_t> row(size_t(width) * size_t(bytesPerPixel));
        for (int64_t k = 0; k < height; ++k) {
            if (!reader.readExact(row.data(), int32_t(row.size()))) {
                SetErrorImage(&record);
                return;
            }
            const int64_t y = topDown ? k : height - 1 - k;
            ConvertTgaPixels(row.data(), record.pixels.data() + y * width, width, bytesPerPixel);
        }
    }
    record.loaded = true;
}
